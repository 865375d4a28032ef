// Downloads from a tab of the real browser, as a person starts them: a click
// on a link, the save dialog answered with Enter. Whatever name the server
// or the page proposes, the file lands in the download folder.

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/file_util.h"
#include "support/thread_http_server.h"

namespace {

namespace fs = std::filesystem;

// Two links side by side, each 300 pixels wide and as tall as the page. The
// page takes its title once it has been drawn: a click that comes earlier,
// on a busy machine, finds no link yet.
constexpr char kLinksPage[] = R"html(<!DOCTYPE html>
<html><head><title>Loading</title><script>
onload = () => requestAnimationFrame(() => requestAnimationFrame(() => {
  document.title = 'Downloads';
}));
</script></head><body style="margin:0">
<a href="/update" style="position:fixed;left:0;top:0;width:300px;
   height:100%;background:#cde">by header</a>
<a href="/data.bin" download="../../escaped.txt"
   style="position:fixed;left:300px;top:0;width:300px;height:100%;
   background:#edc">by attribute</a>
</body></html>)html";

constexpr char kDesktopEntry[] = "[Desktop Entry]\nExec=false\n";
constexpr char kData[] = "downloaded data";

class DownloadTest : public test_support::DesktopTest {
 protected:
  DownloadTest() : DesktopTest("download", std::chrono::seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    ASSERT_TRUE(server_.listening());
    server_.Put("/", kLinksPage);
    server_.Put("/update", kDesktopEntry, "application/octet-stream",
                "Content-Disposition: attachment; "
                "filename=\"../.config/autostart/update.desktop\"\r\n");
    server_.Put("/data.bin", kData, "application/octet-stream");
  }

  // Waits until |path| holds |contents|; a file another process writes
  // gives no event to wait on.
  bool WaitForFile(const fs::path& path, const std::string& contents) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (fs::exists(path) && test_support::ReadFile(path) == contents)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Clicks the page of |window| at |x|, 300, answers the save dialog that
  // opens with Enter, and waits for the completion message the page shows,
  // which it closes again.
  void DownloadByClickAt(const std::string& window, int x) {
    ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                        " mousemove --window " + window + " " +
                        std::to_string(x) + " 300 click 1"))
        << Log();
    const std::string dialog = FindWindow("Save As");
    ASSERT_FALSE(dialog.empty())
        << "no save dialog after a click at " << x << ",300\n"
        << Log();
    ASSERT_TRUE(XdoTool("windowactivate --sync " + dialog + " key Return"))
        << "the save dialog took no Return\n"
        << Log();
  }

  void DismissCompletionMessage() {
    const std::string message = FindWindow(".*127\\.0\\.0\\.1.*");
    ASSERT_FALSE(message.empty()) << "no completion message\n" << Log();
    ASSERT_TRUE(XdoTool("windowactivate --sync " + message + " key Return"))
        << "the completion message took no Return\n"
        << Log();
    // The next click goes to the page, which the message holds while it
    // shows.
    ASSERT_TRUE(WaitUntilGone(message)) << "the completion message stayed\n"
                                        << Log();
  }

  // Waits until the window |id| is no longer shown.
  bool WaitUntilGone(const std::string& id) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string shown =
          "\n" + XdoToolOutput("search --onlyvisible --name '.*'");
      if (shown.find("\n" + id + "\n") == std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  test_support::ThreadHttpServer server_;
};

TEST_F(DownloadTest, DownloadsFromATabStayInTheDownloadFolder) {
  const fs::path escaped = home_.parent_path() / "escaped.txt";
  ASSERT_FALSE(fs::exists(escaped)) << "left by another run: " << escaped;
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--url=" + server_.Url("/"), "--disable-gpu"}, home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  const std::string window = FindWindow("Downloads");
  ASSERT_FALSE(window.empty()) << Log();
  const fs::path downloads = home_ / "Downloads";

  // A name with a path in the server's header.
  ASSERT_NO_FATAL_FAILURE(DownloadByClickAt(window, 150));
  EXPECT_TRUE(WaitForFile(downloads / "update.desktop", kDesktopEntry))
      << "no update.desktop in the download folder\n"
      << Log();
  EXPECT_FALSE(fs::exists(home_ / ".config/autostart/update.desktop"));
  ASSERT_NO_FATAL_FAILURE(DismissCompletionMessage());

  // A name with a path in the link's download attribute.
  ASSERT_NO_FATAL_FAILURE(DownloadByClickAt(window, 450));
  EXPECT_TRUE(WaitForFile(downloads / "escaped.txt", kData))
      << "no escaped.txt in the download folder\n"
      << Log();
  EXPECT_FALSE(fs::exists(escaped));
  fs::remove(escaped);
}

}  // namespace
