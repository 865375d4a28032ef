// Look-alike names as a user meets them in the real browser: the user types
// a site's address into the omnibar, the site's page asks with a dialog, and
// the dialog names the site in ASCII when its name could pass for another
// site's, in Unicode when it is an ordinary international name. The names
// reach a loopback server through the host resolver rules given on the
// command line (kept beside the engine's own rule for its test origin).

#include <sys/types.h>

#include <chrono>
#include <string>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/file_util.h"
#include "support/thread_http_server.h"

namespace {

constexpr char kAlertingPage[] = R"html(<!DOCTYPE html>
<html><head><title>Alerting</title></head><body>
<script>window.onload = () => { alert('Hello'); document.title = 'Done'; };
</script></body></html>)html";

struct NamedSite {
  const char* typed;   // The address typed, ASCII as xdotool types it.
  const char* dialog;  // The dialog's whole title.
};

const NamedSite kSites[] = {
    {"http://xn--80ak6aa92e.com/alert", "http://xn--80ak6aa92e.com"},
    {"http://xn--pypal-4ve.com/alert", "http://xn--pypal-4ve.com"},
    {"http://xn--bcher-kva.de/alert", "http://bücher.de"},
    {"http://xn--r8jz45g.jp/alert", "http://例え.jp"},
};

// A title as a whole-title pattern for xdotool: its dots taken literally.
std::string Literal(const std::string& title) {
  std::string pattern;
  for (char c : title) {
    if (c == '.')
      pattern += '\\';
    pattern += c;
  }
  return pattern;
}

class LookAlikeNamesE2eTest : public test_support::DesktopTest {
 protected:
  LookAlikeNamesE2eTest()
      : DesktopTest("look-alike-names", std::chrono::seconds(40)) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DesktopTest::SetUp());
    ASSERT_TRUE(display_.StartWindowManager()) << "openbox did not start";
    ASSERT_TRUE(server_.listening());
    server_.Put("/alert", kAlertingPage);
    test_support::WriteFile(home_ / "start.html",
                            "<!DOCTYPE html><title>Start</title>");
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }

  test_support::ThreadHttpServer server_;
};

TEST_F(LookAlikeNamesE2eTest, DialogsNameTheSiteAsTheUserCanTrustIt) {
  const std::string server = server_.Url("");
  pid_ = test_support::LaunchBrowser(
      PENNYLOOM_BINARY_PATH, display_.name(), home_,
      {"--url=file://" + (home_ / "start.html").string(), "--disable-gpu",
       "--host-resolver-rules=MAP xn--* " +
           server.substr(server.find("127.0.0.1"))},
      home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  const std::string window = FindWindow("Start");
  ASSERT_FALSE(window.empty()) << Log();

  for (const NamedSite& site : kSites) {
    SCOPED_TRACE(site.typed);
    // Ctrl+L hands the keys to the omnibar page; keys typed before it has
    // the focus go elsewhere, so the whole entry goes again until the page
    // asks.
    bool asked = false;
    for (int attempt = 0; attempt < 4 && !asked; ++attempt) {
      ASSERT_TRUE(XdoTool("windowactivate --sync " + window + " key ctrl+l"));
      ASSERT_TRUE(XdoTool("type --delay 5 '" + std::string(site.typed) + "'"));
      ASSERT_TRUE(XdoTool("key Return"));
      asked = WindowTitled("Alerting", std::chrono::seconds(20));
    }
    ASSERT_TRUE(asked) << Log();
    EXPECT_TRUE(WindowTitled(Literal(site.dialog)))
        << "the dialog's title: "
        << RunOnDisplay(
               "xdotool search --onlyvisible --name '^http' "
               "getwindowname %@");
    // The user answers with Return in the dialog, again while it is up: a
    // dialog takes no key in its first moments (a busy machine stretches
    // them).
    const std::string dialog = FindWindowMatching("--name '^http'");
    ASSERT_FALSE(dialog.empty()) << Log();
    bool answered = false;
    for (int attempt = 0; attempt < 10 && !answered; ++attempt) {
      XdoTool("windowactivate --sync " + dialog + " key Return");
      answered = WindowTitled("Done", std::chrono::seconds(5));
    }
    ASSERT_TRUE(answered) << Log();
  }
}

}  // namespace
