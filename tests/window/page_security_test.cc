// What the omnibar says about the page on screen: the padlock only over a
// certificate that passed the checks, in words when the site's certificate
// failed them, never for a page that did not load; the browser's own pages
// keep theirs. Pages of each kind, loaded in a real tabbed window.

#include <string>

#include "gtest/gtest.h"
#include "pennyloom/browser/client/page_security.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "support/untrusted_tls_server.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr char kPlainPage[] = "<title>Plain</title><p>plain";

class PageSecurityTest : public TabbedWindowTest {
 protected:
  // Loads |url| in the active tab and waits until its load has ended, as a
  // page or an error page.
  void Load(const std::string& url) {
    tabs_->NavigateActiveTab(url);
    ASSERT_TRUE(RunUntil([&] {
      CefRefPtr<CefBrowser> tab = tabs_->GetActiveBrowser();
      return tab && !tab->IsLoading() &&
             tab->GetMainFrame()->GetURL().ToString() == url;
    })) << url;
  }

  std::string State() { return views_->GetOmnibarHtml()->BuildStateJSON(); }

  // The omnibar page shows |state|'s padlock and warning.
  bool OmnibarShows(bool padlock, bool warning) {
    CefRefPtr<CefFrame> bar =
        views_->GetOmnibarHtml()->GetBrowser()->GetMainFrame();
    const std::string expected =
        std::string(padlock ? "lock" : "no lock") + (warning ? " warning" : "");
    return RunUntil([&] {
      return Evaluate(bar,
                      "(document.getElementById('lock').className.baseVal"
                      " === '' ? 'lock' : 'no lock') + (document."
                      "getElementById('certificate-warning').className === "
                      "'shown' ? ' warning' : '')") == expected;
    });
  }
};

TEST_F(PageSecurityTest, ThePadlockShowsOnlyOverAnAcceptedCertificate) {
  test_support::UntrustedTlsServer untrusted;
  ASSERT_GT(untrusted.port(), 0) << "the openssl command is not available";
  NamedSitesServer().Put("/plain", kPlainPage);
  struct Case {
    const char* kind;
    std::string url;
    bool secure;
    bool certificate_error;
  } cases[] = {
      // The in-process test origin: a certificate only this process holds.
      {"valid https", "https://tests/other_tests", true, false},
      {"self-signed",
       "https://127.0.0.1:" + std::to_string(untrusted.port()) + "/", false,
       true},
      {"DNS failure", std::string("https://") + kUnresolvedHost + "/", false,
       false},
      {"http", NamedSitesServer().Url("/plain"), false, false},
      {"own page", "pennyloom://app/history", true, false},
      // Back to a secure page after the error: the padlock comes back.
      {"valid again", "https://tests/other_tests?again", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_NO_FATAL_FAILURE(Load(c.url));
    const std::string state = State();
    EXPECT_NE(std::string::npos, state.find(std::string(R"("isSecure":)") +
                                            (c.secure ? "true" : "false")))
        << state;
    EXPECT_NE(std::string::npos,
              state.find(std::string(R"("certificateError":)") +
                         (c.certificate_error ? "true" : "false")))
        << state;
    // The same test offers "Show SSL information".
    const PageSecurity security = SecurityOfPage(tabs_->GetActiveBrowser());
    if (!c.url.starts_with("pennyloom:")) {
      EXPECT_EQ(c.secure, security == PageSecurity::kSecure);
    }
    EXPECT_EQ(c.certificate_error, security == PageSecurity::kCertificateError);
    EXPECT_TRUE(OmnibarShows(c.secure, c.certificate_error));
  }
}

}  // namespace
}  // namespace client::window_test
