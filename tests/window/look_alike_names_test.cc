// How a tabbed window names a site whose name is international: a real page
// on a loopback server under each name, typed into the omnibar; the omnibar
// and the page's dialog show a look-alike name in ASCII and an ordinary one
// in Unicode, while the tab and the history keep the canonical address.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "support/js_string.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr char kAlertingPage[] = R"html(<!DOCTYPE html>
<html><head><title>Alerting</title></head><body>
<script>window.onload = () => { alert('Hello'); document.title = 'Done'; };
</script></body></html>)html";

// Starts a download of its site's file once loaded.
constexpr char kDownloadingPage[] = R"html(<!DOCTYPE html>
<html><head><title>Downloading</title></head><body>
<script>window.onload = () => { location.href = '/file.bin'; };</script>
</body></html>)html";

struct NamedSite {
  const char* typed;      // The host as typed into the omnibar.
  const char* canonical;  // The host of the address the tab keeps.
  const char* shown;      // The host the omnibar and the dialog show.
};

const NamedSite kSites[] = {
    // Look-alikes: Cyrillic letters only, Latin mixed with Cyrillic.
    {"xn--80ak6aa92e.com", "xn--80ak6aa92e.com", "xn--80ak6aa92e.com"},
    {"аррӏе.com", "xn--80ak6aa92e.com", "xn--80ak6aa92e.com"},
    {"xn--pypal-4ve.com", "xn--pypal-4ve.com", "xn--pypal-4ve.com"},
    {"xn--exmple-qxe.com", "xn--exmple-qxe.com", "xn--exmple-qxe.com"},
    // Ordinary names of one script.
    {"xn--bcher-kva.de", "xn--bcher-kva.de", "bücher.de"},
    {"münchen.de", "xn--mnchen-3ya.de", "münchen.de"},
    {"xn--r8jz45g.jp", "xn--r8jz45g.jp", "例え.jp"},
    {"xn--e1afmkfd.xn--p1ai", "xn--e1afmkfd.xn--p1ai", "пример.рф"},
};

QDialog* VisibleDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog && dialog->isVisible()) {
      return dialog;
    }
  }
  return nullptr;
}

class LookAlikeNamesTest : public TabbedWindowTest {
 protected:
  static void SetUpTestSuite() {
    NamedSitesServer().Put("/alert", kAlertingPage);
    NamedSitesServer().Put("/downloading", kDownloadingPage);
    NamedSitesServer().Put(
        "/file.bin", "data", "application/octet-stream",
        "Content-Disposition: attachment; filename=file.bin\r\n");
  }

  void SetUp() override {
    ASSERT_TRUE(NamedSitesServer().listening());
    OpenTabbedWindow(nullptr, [this] {
      CefRefPtr<CefBrowser> omnibar = views_->GetOmnibarHtml()->GetBrowser();
      return omnibar && !omnibar->IsLoading() &&
             omnibar->GetMainFrame()->GetURL().ToString().starts_with(
                 "pennyloom://");
    });
  }

  CefRefPtr<CefFrame> OmnibarFrame() {
    return views_->GetOmnibarHtml()->GetBrowser()->GetMainFrame();
  }

  // Types |address| into the omnibar and presses Enter, as the omnibar
  // tests do.
  void TypeAndEnter(const std::string& address) {
    RunScript(views_->GetOmnibarHtml()->GetBrowser(),
              "(function(){var i=document.getElementById('input');i.focus();"
              "i.value=" +
                  test_support::JsString(address) +
                  ";i.dispatchEvent(new Event('input'));"
                  "i.dispatchEvent(new KeyboardEvent('keydown',"
                  "{key:'Enter',bubbles:true}));})();");
  }

  std::string ActiveUrl() {
    const TabState* tab = tabs_->GetTabState(tabs_->GetActiveTabIndex());
    return tab ? tab->url : std::string();
  }

  std::string OmnibarText() {
    return Evaluate(OmnibarFrame(), "document.getElementById('input').value");
  }
};

TEST_F(LookAlikeNamesTest, OmnibarAndDialogNameTheSiteAsTheUserCanTrustIt) {
  for (const NamedSite& site : kSites) {
    SCOPED_TRACE(site.typed);
    const std::string canonical =
        std::string("http://") + site.canonical + "/alert";
    TypeAndEnter(std::string("http://") + site.typed + "/alert");

    // The page's dialog is titled with the site as the user may trust it.
    QPointer<QDialog> dialog;
    ASSERT_TRUE(RunUntil([&] { return (dialog = VisibleDialog()) != nullptr; }))
        << "no dialog; the tab shows " << ActiveUrl();
    EXPECT_EQ(std::string("http://") + site.shown,
              dialog->windowTitle().toStdString());
    dialog->reject();
    ASSERT_TRUE(RunUntil([&] { return !VisibleDialog(); }));

    // The tab keeps the canonical address; the omnibar shows the trusted
    // form.
    ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(canonical); }))
        << ActiveUrl();
    EXPECT_TRUE(RunUntil([&] {
      return OmnibarText() == std::string("http://") + site.shown + "/alert";
    })) << OmnibarText();
  }

  // History stores the canonical addresses only.
  for (const HistoryVisit& visit :
       PennyloomHistoryManager::GetInstance()->GetRecentVisits(50)) {
    if (visit.url.find("/alert") != std::string::npos) {
      EXPECT_NE(std::string::npos, visit.url.find("xn--")) << visit.url;
    }
  }
}

// The save dialog of a download names the site of the page it comes from
// the same way.
TEST_F(LookAlikeNamesTest, SaveDialogNamesTheSiteAsTheUserCanTrustIt) {
  for (const NamedSite& site : {kSites[1], kSites[4], kSites[7]}) {
    SCOPED_TRACE(site.typed);
    TypeAndEnter(std::string("http://") + site.typed + "/downloading");
    QPointer<QDialog> dialog;
    ASSERT_TRUE(RunUntil([&] {
      dialog = qobject_cast<QFileDialog*>(VisibleDialog());
      return dialog != nullptr;
    })) << "no save dialog";
    EXPECT_EQ(std::string("Save As (from ") + site.shown + ")",
              dialog->windowTitle().toStdString());
    dialog->reject();
    ASSERT_TRUE(RunUntil([&] { return !VisibleDialog(); }));
  }
}

}  // namespace
}  // namespace client::window_test
