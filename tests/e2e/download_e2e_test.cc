// Downloads from a tab of the real browser, as a person starts them: a click
// on a link, the save dialog answered with Enter. Whatever name the server
// or the page proposes, the file lands in the download folder, a name too
// long for it shortened. Downloads a page starts by itself hold only their
// own window, and only the user answers their dialogs. A finished download
// is never lost: answered after its transfer ended it lands, and where the
// chosen folder can't take it, it is kept and the message says where. A
// window's downloads share one message, closed with Return or Escape. What a
// killed browser left of a download waiting for its dialog is removed at the
// next start.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/child_process.h"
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
<a href="/long" style="position:fixed;left:600px;top:0;width:200px;
   height:100%;background:#dec">long name</a>
</body></html>)html";

// Three hidden frames, each starting a download as it loads: no click.
constexpr char kThreeDownloadsPage[] = R"html(<!DOCTYPE html>
<html><head><title>Three</title></head><body>
<iframe src="/file1" style="display:none"></iframe>
<iframe src="/file2" style="display:none"></iframe>
<iframe src="/file3" style="display:none"></iframe>
</body></html>)html";

// Counts ticks of its timer and the keys it gets, in its title.
constexpr char kTickerPage[] = R"html(<!DOCTYPE html>
<html><head><title>Ticker 0 0</title><script>
let ticks = 0, keys = 0;
const show = () => { document.title = 'Ticker ' + ticks + ' ' + keys; };
setInterval(() => { ++ticks; show(); }, 100);
addEventListener('keydown', () => { ++keys; show(); });
</script></head><body>ticking</body></html>)html";

constexpr char kDesktopEntry[] = "[Desktop Entry]\nExec=false\n";
constexpr char kData[] = "downloaded data";
constexpr char kLongNameData[] = "data under a long name";
// Longer than a file name may be.
constexpr int kLongNameCharacters = 304;
// The web engine writes a download under its name and ".download".
constexpr size_t kMaxSavedNameBytes = 255 - 9;

// A name of |kLongNameCharacters| characters, two-byte ones among them, as
// a server proposes it.
std::string LongProposedName() {
  const std::string piece =
      "Gr\xC3\xB6\xC3\x9F"
      "en\xC3\xBC"
      "bersicht-";  // "Größenübersicht-".
  constexpr int kPieceCharacters = 16;
  std::string name;
  int characters = 0;
  while (characters + kPieceCharacters <= kLongNameCharacters - 4) {
    name += piece;
    characters += kPieceCharacters;
  }
  for (; characters < kLongNameCharacters - 4; ++characters)
    name += 'x';
  return name + ".pdf";
}

// |text| as a header parameter's percent-encoded UTF-8.
std::string PercentEncoded(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : text) {
    if (isalnum(c) || c == '-' || c == '.' || c == '_') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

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
    server_.Put("/long", kLongNameData, "application/octet-stream",
                "Content-Disposition: attachment; filename*=UTF-8''" +
                    PercentEncoded(LongProposedName()) + "\r\n");
    server_.Put("/three", kThreeDownloadsPage);
    server_.Put("/ticker", kTickerPage);
    for (const char* name : {"file1", "file2", "file3"}) {
      server_.Put(std::string("/") + name, std::string("contents of ") + name,
                  "application/octet-stream",
                  std::string("Content-Disposition: attachment; filename=\"") +
                      name + ".txt\"\r\n");
    }
  }

  // The ids of the visible windows whose whole title matches |pattern|.
  std::vector<std::string> WindowsNamed(const std::string& pattern) {
    std::istringstream lines(
        XdoToolOutput("search --onlyvisible --name '^" + pattern + "$'"));
    std::vector<std::string> ids;
    for (std::string id; std::getline(lines, id);) {
      if (!id.empty())
        ids.push_back(id);
    }
    return ids;
  }

  // Waits until |count| save dialogs show; their ids.
  std::vector<std::string> WaitForSaveDialogs(size_t count) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<std::string> dialogs;
    while (std::chrono::steady_clock::now() < deadline) {
      dialogs = WindowsNamed("Save As.*");
      if (dialogs.size() >= count)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return dialogs;
  }

  // The title of the window |id|.
  std::string TitleOf(const std::string& id) {
    std::string title = XdoToolOutput("getwindowname " + id);
    while (!title.empty() && title.back() == '\n')
      title.pop_back();
    return title;
  }

  // Waits until the title of |id| differs from |title|; the new one.
  std::string WaitForNewTitle(const std::string& id, const std::string& title) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string now = TitleOf(id);
      if (!now.empty() && now != title)
        return now;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::string();
  }

  // Presses |key| in the dialog |id| as a person does until it goes: a
  // dialog that has only just come up lets no key save.
  bool AnswerDialog(const std::string& id, const std::string& key) {
    bool sent = false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      // An earlier try's key answered it when it went meanwhile: on a
      // loaded machine a dialog can take longer than a second to go.
      if (!XdoTool("windowactivate --sync " + id + " key " + key))
        return sent && WaitUntilGone(id, std::chrono::seconds(1));
      sent = true;
      if (WaitUntilGone(id, std::chrono::seconds(1)))
        return true;
    }
    return false;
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
    const std::string dialog = FindWindow("Save As.*");
    ASSERT_FALSE(dialog.empty())
        << "no save dialog after a click at " << x << ",300\n"
        << Log();
    ASSERT_TRUE(AnswerDialog(dialog, "Return"))
        << "the save dialog took no Return\n"
        << Log();
  }

  // The browser's own message, titled as the browser's (not the site's),
  // closed with |key| as the user does: it comes up in front, and they
  // press the key.
  void DismissCompletionMessage(const std::string& key) {
    const std::string message = FindWindow("Pennyloom");
    ASSERT_FALSE(message.empty()) << "no completion message\n" << Log();
    ASSERT_TRUE(WaitUntilActive(message))
        << "the completion message is not in front\n"
        << Log();
    ASSERT_TRUE(XdoTool("key " + key))
        << "the completion message took no " << key << "\n"
        << Log();
    // The next click goes to the page, which the message holds while it
    // shows.
    ASSERT_TRUE(WaitUntilGone(message))
        << "the completion message stayed after " << key << "\n"
        << Log();
  }

  // Waits until the window |id| is the active one.
  bool WaitUntilActive(const std::string& id) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (ActiveWindow() == id)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Waits until the window |id| is no longer shown.
  bool WaitUntilGone(const std::string& id,
                     std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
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

  // Starts the browser on the server's downloads page, logging into
  // |log_name|; the id of its window, empty when none came.
  std::string StartOnDownloadsPage(const std::string& log_name) {
    pid_ = test_support::LaunchBrowser(
        PENNYLOOM_BINARY_PATH, display_.name(), home_,
        {"--url=" + server_.Url("/"), "--disable-gpu"}, home_ / log_name);
    return pid_ > 0 ? FindWindow("Downloads") : std::string();
  }

  // Starts the browser there and clicks the page's link as the user would;
  // the id of the save dialog that comes, empty when a step failed.
  std::string StartAndClickTheDownload() {
    const std::string window = StartOnDownloadsPage("browser.log");
    if (window.empty() ||
        !XdoTool("windowactivate --sync " + window + " mousemove --window " +
                 window + " 450 300 click 1")) {
      return std::string();
    }
    return FindWindow("Save As.*");
  }

  test_support::ThreadHttpServer server_;
};

TEST_F(DownloadTest, DownloadsFromATabStayInTheDownloadFolder) {
  const fs::path escaped = home_.parent_path() / "escaped.txt";
  ASSERT_FALSE(fs::exists(escaped)) << "left by another run: " << escaped;
  const std::string window = StartOnDownloadsPage("browser.log");
  ASSERT_FALSE(window.empty()) << Log();
  const fs::path downloads = home_ / "Downloads";

  // A name with a path in the server's header.
  ASSERT_NO_FATAL_FAILURE(DownloadByClickAt(window, 150));
  EXPECT_TRUE(WaitForFile(downloads / "update.desktop", kDesktopEntry))
      << "no update.desktop in the download folder\n"
      << Log();
  EXPECT_FALSE(fs::exists(home_ / ".config/autostart/update.desktop"));
  ASSERT_NO_FATAL_FAILURE(DismissCompletionMessage("Return"));

  // A name with a path in the link's download attribute.
  ASSERT_NO_FATAL_FAILURE(DownloadByClickAt(window, 450));
  EXPECT_TRUE(WaitForFile(downloads / "escaped.txt", kData))
      << "no escaped.txt in the download folder\n"
      << Log();
  EXPECT_FALSE(fs::exists(escaped));
  fs::remove(escaped);
  ASSERT_NO_FATAL_FAILURE(DismissCompletionMessage("Escape"));
}

// The files in |folder| (names only); none when it is missing.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file())
      names.push_back(entry.path().filename().string());
  }
  return names;
}

// A name longer than the file system takes is saved shortened, its
// extension kept and no character cut in two, and the user is told.
TEST_F(DownloadTest, ALongNameIsSavedShortened) {
  const std::string window = StartOnDownloadsPage("browser.log");
  ASSERT_FALSE(window.empty()) << Log();
  ASSERT_NO_FATAL_FAILURE(DownloadByClickAt(window, 700));
  const fs::path downloads = home_ / "Downloads";
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<std::string> saved;
  while ((saved = FilesIn(downloads)).empty() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(1u, saved.size()) << "nothing saved\n" << Log();
  const std::string& name = saved.front();
  EXPECT_EQ(kLongNameData, test_support::ReadFile(downloads / name));
  EXPECT_LE(name.size(), kMaxSavedNameBytes);
  ASSERT_GT(name.size(), 4u);
  EXPECT_EQ(".pdf", name.substr(name.size() - 4));
  // The start of the proposed name, cut between characters.
  const std::string proposed = LongProposedName();
  const std::string stem = name.substr(0, name.size() - 4);
  ASSERT_EQ(proposed.substr(0, stem.size()), stem);
  EXPECT_NE(0x80, static_cast<unsigned char>(proposed[stem.size()]) & 0xC0)
      << "a character was cut in two";
  ASSERT_NO_FATAL_FAILURE(DismissCompletionMessage("Escape"));
}

// The staging folders in |parent| named after the process |pid|.
std::vector<fs::path> StagingFoldersOf(const fs::path& parent, pid_t pid) {
  const std::string prefix = "pennyloom-download-" + std::to_string(pid) + "-";
  std::vector<fs::path> found;
  std::error_code error;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(parent, error)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      found.push_back(entry.path());
  }
  return found;
}

// Makes the browsers started meanwhile use |folder| as their temporary
// folder, where downloads wait for their dialog.
class ScopedTemporaryFolder {
 public:
  explicit ScopedTemporaryFolder(const fs::path& folder) {
    const char* outer = getenv("TMPDIR");
    if (outer)
      saved_ = outer;
    fs::create_directories(folder);
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~ScopedTemporaryFolder() {
    if (saved_)
      setenv("TMPDIR", saved_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> saved_;
};

// A page starts three downloads from hidden frames, with no click. Their
// save dialogs hold the page's window only: another window's page keeps
// ticking and takes keys while all three show, and each dialog saves or
// cancels as the user says.
TEST_F(DownloadTest, DownloadsAPageStartsHoldOnlyTheirWindow) {
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--url=" + server_.Url("/ticker"), "--disable-gpu"},
      home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  const std::string ticker = FindWindow("Ticker .*");
  ASSERT_FALSE(ticker.empty()) << Log();

  // A second window (on the address the browser started with), sent to the
  // downloading page through its omnibar.
  ASSERT_TRUE(XdoTool("windowactivate --sync " + ticker + " key ctrl+n"));
  std::string second;
  const auto window_deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (second.empty() && std::chrono::steady_clock::now() < window_deadline) {
    for (const std::string& id : WindowsNamed("Ticker .*")) {
      if (id != ticker)
        second = id;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(second.empty()) << Log();
  ASSERT_TRUE(XdoTool("windowactivate --sync " + second + " key ctrl+l"));
  ASSERT_TRUE(XdoTool("windowactivate --sync " + second + " type --delay 20 '" +
                      server_.Url("/three") + "'"));
  ASSERT_TRUE(XdoTool("windowactivate --sync " + second + " key Return"));
  // One dialog at a time in the page's window; the others wait their turn.
  const std::vector<std::string> first = WaitForSaveDialogs(1);
  ASSERT_EQ(1u, first.size()) << Log();

  // With a dialog up, the other window's page runs and takes keys.
  const std::string before = TitleOf(ticker);
  EXPECT_NE("", WaitForNewTitle(ticker, before)) << "the timer stopped";
  const std::string keys_before = before.substr(before.rfind(' ') + 1);
  ASSERT_TRUE(XdoTool("windowactivate --sync " + ticker +
                      " mousemove --window " + ticker + " 300 300 click 1" +
                      " key a"));
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool took_key = false;
  while (!took_key && std::chrono::steady_clock::now() < deadline) {
    const std::string title = TitleOf(ticker);
    took_key = title.substr(title.rfind(' ') + 1) != keys_before;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(took_key) << "the other window took no key: " << TitleOf(ticker);

  // Two saved, one cancelled, each by the user's own key, one after another.
  const char* const keys[] = {"Return", "Escape", "Return"};
  std::string dialog = first.front();
  for (size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_EQ(1u, WindowsNamed("Save As.*").size()) << "one at a time";
    ASSERT_TRUE(AnswerDialog(dialog, keys[i])) << keys[i] << "\n" << Log();
    if (i + 1 == std::size(keys))
      break;
    const std::vector<std::string> next = WaitForSaveDialogs(1);
    ASSERT_EQ(1u, next.size()) << "no dialog after " << i + 1 << "\n" << Log();
    dialog = next.front();
  }
  const fs::path downloads = home_ / "Downloads";
  const auto saved_deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int saved = 0;
  while (std::chrono::steady_clock::now() < saved_deadline) {
    saved = 0;
    for (const char* name : {"file1", "file2", "file3"}) {
      const fs::path file = downloads / (std::string(name) + ".txt");
      if (fs::exists(file) &&
          test_support::ReadFile(file) == std::string("contents of ") + name)
        ++saved;
    }
    if (saved == 2)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(2, saved) << Log();
  EXPECT_TRUE(WindowsNamed("Save As.*").empty());
}

// A browser killed while a download waits for its save dialog leaves the
// download's staging folder; the next start removes it, and keeps the one
// of an instance that still runs.
TEST_F(DownloadTest, AKilledBrowsersStagingFolderGoesAtTheNextStart) {
  const fs::path temp = home_ / "tmp";
  // The browsers started here make their temporary files in |temp|.
  ScopedTemporaryFolder temporary(temp);
  // A live instance's (this test process stands in for it).
  const fs::path live =
      temp / ("pennyloom-download-" + std::to_string(getpid()) + "-LiVe01");
  test_support::WriteFile(live / "data.bin", "still downloading");

  ASSERT_FALSE(StartAndClickTheDownload().empty()) << "no save dialog\n"
                                                   << Log();
  const pid_t killed = pid_;
  const auto staged_deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (StagingFoldersOf(temp, killed).empty() &&
         std::chrono::steady_clock::now() < staged_deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::vector<fs::path> staged = StagingFoldersOf(temp, killed);
  ASSERT_EQ(1u, staged.size()) << Log();
  // Killed while the dialog is up: nothing of it cleans up.
  test_support::KillAndReap(killed);
  pid_ = -1;
  ASSERT_TRUE(fs::is_directory(staged.front()));

  ASSERT_FALSE(StartOnDownloadsPage("browser2.log").empty())
      << test_support::ReadFile(home_ / "browser2.log");
  const auto removed_deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (fs::exists(staged.front()) &&
         std::chrono::steady_clock::now() < removed_deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(fs::exists(staged.front()))
      << test_support::ReadFile(home_ / "browser2.log");
  EXPECT_EQ("still downloading", test_support::ReadFile(live / "data.bin"));
}

// The user answers the save dialog only after the transfer has ended, its
// file waiting whole in the staging folder: it lands where they chose, and
// the staging folder goes.
TEST_F(DownloadTest, ADownloadAnsweredAfterItsTransferEndedLands) {
  const fs::path temp = home_ / "tmp";
  ScopedTemporaryFolder temporary(temp);
  const std::string dialog = StartAndClickTheDownload();
  ASSERT_FALSE(dialog.empty()) << "no save dialog\n" << Log();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<fs::path> staged;
  auto transfer_ended = [&] {
    staged = StagingFoldersOf(temp, pid_);
    return staged.size() == 1 &&
           !fs::exists(staged[0] / "escaped.txt.download") &&
           fs::exists(staged[0] / "escaped.txt") &&
           test_support::ReadFile(staged[0] / "escaped.txt") == kData;
  };
  while (!transfer_ended() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(transfer_ended()) << "the transfer did not end\n" << Log();

  ASSERT_TRUE(AnswerDialog(dialog, "Return")) << Log();
  EXPECT_TRUE(WaitForFile(home_ / "Downloads" / "escaped.txt", kData)) << Log();
  ASSERT_NO_FATAL_FAILURE(DismissCompletionMessage("Return"));
  EXPECT_FALSE(fs::exists(staged[0]));
}

// The user clicks the page beside the save dialog: the window comes in
// front, and the dialog takes the keys back, so Return saves. A name the
// download folder has already is offered with the next free number, and
// the question a taken name typed in the dialog asks takes the keys back
// the same way.
TEST_F(DownloadTest, AClickBesideTheSaveDialogLeavesItTheKeys) {
  const fs::path downloads = home_ / "Downloads";
  fs::create_directories(downloads);
  test_support::WriteFile(downloads / "escaped.txt", "the user's own");
  const std::string window = StartOnDownloadsPage("browser.log");
  ASSERT_FALSE(window.empty()) << Log();
  // Left of the dialog and below it, on the page.
  const std::string beside = "mousemove --window " + window + " 20 560 click 1";
  // Presses Return, as the user does, until the window |id| goes.
  auto return_until_gone = [&](const std::string& id) {
    for (int i = 0; i < 30; ++i) {
      if (!XdoTool("key Return"))
        return false;
      if (WaitUntilGone(id, std::chrono::seconds(1)))
        return true;
    }
    return false;
  };

  ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                      " mousemove --window " + window + " 450 300 click 1"));
  std::string dialog = FindWindow("Save As.*");
  ASSERT_FALSE(dialog.empty()) << "no save dialog\n" << Log();
  ASSERT_TRUE(XdoTool(beside));
  ASSERT_TRUE(return_until_gone(dialog)) << "the dialog took no Return\n"
                                         << Log();
  EXPECT_TRUE(WaitForFile(downloads / "escaped (1).txt", kData)) << Log();
  EXPECT_EQ("the user's own",
            test_support::ReadFile(downloads / "escaped.txt"));
  ASSERT_NO_FATAL_FAILURE(DismissCompletionMessage("Return"));

  // The taken name typed into the dialog: the question over it.
  ASSERT_TRUE(XdoTool("windowactivate --sync " + window +
                      " mousemove --window " + window + " 450 300 click 1"));
  dialog = FindWindow("Save As.*");
  ASSERT_FALSE(dialog.empty()) << "no second save dialog\n" << Log();
  ASSERT_TRUE(XdoTool("windowactivate --sync " + dialog +
                      " key ctrl+a type --delay 30 'escaped.txt'"));
  std::string question;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (question.empty() && std::chrono::steady_clock::now() < deadline) {
    // A dialog that has only just come up lets no key save.
    ASSERT_TRUE(XdoTool("windowactivate --sync " + dialog + " key Return"));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (const std::string& id : WindowsNamed("Save As.*")) {
      if (id != dialog)
        question = id;
    }
  }
  ASSERT_FALSE(question.empty()) << "no question for the taken name\n" << Log();
  ASSERT_TRUE(XdoTool(beside));
  // Return is the question's No: it goes, the dialog stays.
  ASSERT_TRUE(return_until_gone(question)) << "the question took no Return\n"
                                           << Log();
  EXPECT_EQ(1u, WindowsNamed("Save As.*").size());
  EXPECT_EQ("the user's own",
            test_support::ReadFile(downloads / "escaped.txt"));
}

// The user types a name in a folder that isn't there: the finished file
// can't go where they chose, so it is kept in the download folder, and the
// message names it there.
TEST_F(DownloadTest, AFileTheChosenFolderCantTakeIsKept) {
  const std::string dialog = StartAndClickTheDownload();
  ASSERT_FALSE(dialog.empty()) << "no save dialog\n" << Log();
  ASSERT_TRUE(XdoTool("windowactivate --sync " + dialog +
                      " key ctrl+a type --delay 30 'no-such-folder/kept.txt'"))
      << Log();
  ASSERT_TRUE(AnswerDialog(dialog, "Return")) << Log();
  const fs::path downloads = home_ / "Downloads";
  EXPECT_TRUE(WaitForFile(downloads / "kept.txt", kData))
      << "the file was not kept\n"
      << Log();
  EXPECT_FALSE(fs::exists(downloads / "no-such-folder"));
  ASSERT_NO_FATAL_FAILURE(DismissCompletionMessage("Return"));
}

// Three downloads a page starts: their messages are one, listing the
// files as they finish, never one box over another; Return closes it.
TEST_F(DownloadTest, AWindowsDownloadsShareOneMessage) {
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--url=" + server_.Url("/three"), "--disable-gpu"},
      home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  const fs::path downloads = home_ / "Downloads";
  for (const char* name : {"file1", "file2", "file3"}) {
    const std::vector<std::string> dialogs = WaitForSaveDialogs(1);
    ASSERT_EQ(1u, dialogs.size()) << "no dialog for " << name << "\n" << Log();
    ASSERT_TRUE(AnswerDialog(dialogs.front(), "Return")) << name << "\n"
                                                         << Log();
    EXPECT_LE(WindowsNamed("Pennyloom").size(), 1u) << "messages stacked";
  }
  for (const char* name : {"file1", "file2", "file3"}) {
    EXPECT_TRUE(WaitForFile(downloads / (std::string(name) + ".txt"),
                            std::string("contents of ") + name))
        << name << "\n"
        << Log();
  }
  // A file is announced as it lands: all three are, in one message.
  ASSERT_FALSE(FindWindow("Pennyloom").empty()) << "no message\n" << Log();
  EXPECT_EQ(1u, WindowsNamed("Pennyloom").size()) << "messages stacked";
  ASSERT_NO_FATAL_FAILURE(DismissCompletionMessage("Return"));
  EXPECT_TRUE(WindowsNamed("Pennyloom").empty());
}

}  // namespace
