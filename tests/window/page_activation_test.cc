// A web page asks the bridge, from its own script and all the time, for what
// opens the browser's own UI (the watch dialog, the sidebar): nothing opens
// without the user's click in the page, keys typed into the page don't
// count, one click opens it once, and what the user dismissed stays away
// until the next click. The browser's own watch button opens the sidebar on
// its real click.

#include <QApplication>
#include <QKeyEvent>
#include <QWebEngineView>

#include <algorithm>
#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "page_hooks/periphery_registry.h"
#include "pennyloom/browser/sidebar/pennyloom_watched_product_modal.h"
#include "support/page_clicks.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

// Asks every 400 ms, and on every press in the page; counts what the bridge
// refuses for want of a click and what it does, into the page's text.
constexpr char kAskingPage[] = R"html(<!DOCTYPE html>
<html><head><title>Asking</title></head>
<body style="margin:0;height:100vh"><p id="log">starting</p><script>
var request = decodeURIComponent(location.hash.slice(1));
var refused = 0, taken = 0;
function note() {
  document.getElementById('log').textContent =
      'refused ' + refused + ' taken ' + taken;
}
function ask() {
  cefQuery({request: request,
            onSuccess: function() { taken++; note(); },
            onFailure: function(code, message) {
              if (message === "Needs the user's click") refused++;
              note();
            }});
}
ask();
setInterval(ask, 400);
addEventListener('mousedown', ask);
</script></body></html>)html";

std::string AskingPageUrl(const std::string& request) {
  const std::string path = std::string(getenv("HOME")) + "/asking.html";
  std::ofstream(path) << kAskingPage;
  std::string hash;
  for (const char c : request) {
    char escaped[4];
    snprintf(escaped, sizeof(escaped), "%%%02X", static_cast<unsigned char>(c));
    hash += escaped;
  }
  return "file://" + path + "#" + hash;
}

// The page's counts: {refused, taken}, or {-1, -1} before it has any.
std::pair<int, int> Counts(CefRefPtr<CefBrowser> page) {
  int refused = -1, taken = -1;
  if (sscanf(PageText(page).c_str(), "refused %d taken %d", &refused, &taken) !=
      2) {
    return {-1, -1};
  }
  return {refused, taken};
}

// One action that opens the browser's UI, and how the test sees it open and
// dismisses it as a user does.
struct UiCase {
  const char* name;
  const char* request;
  bool dialog;  // Else the sidebar.
};

class PageActivationTest : public TabbedWindowTest,
                           public testing::WithParamInterface<UiCase> {
 protected:
  void TearDown() override {
    if (PennyloomWatchedProductModal* modal =
            PennyloomWatchedProductModal::GetCurrentInstance()) {
      modal->Close();
      EXPECT_TRUE(RunUntil(
          [] { return !PennyloomWatchedProductModal::GetCurrentInstance(); }));
    }
    TabbedWindowTest::TearDown();
  }

  bool Open() const {
    return GetParam().dialog
               ? PennyloomWatchedProductModal::GetCurrentInstance() != nullptr
               : views_->IsSidebarPanelVisible();
  }

  QWebEngineView* PageView() {
    return cefqt::PeripheryViewForBrowser(page_->GetIdentifier());
  }

  // Waits until the page has been refused |more| times more.
  bool RefusedMore(int more) {
    const int from = std::max(0, Counts(page_).first);
    return RunUntil([&] { return Counts(page_).first >= from + more; });
  }

  // Clicks the page, as the user does, until the page has pressed |taken|
  // requests through (the first clicks may come before the page takes
  // input).
  bool ClickUntilTaken(int taken) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      test_support::ClickPage(PageView(), QPoint(300, 200), Qt::LeftButton);
      if (RunUntil([&] { return Counts(page_).second >= taken; },
                   std::chrono::seconds(3))) {
        return Counts(page_).second == taken;
      }
    }
    return false;
  }

  // Escape in the dialog, or the sidebar's toggle.
  void Dismiss() {
    if (!GetParam().dialog) {
      views_->ToggleSidebar();
      return;
    }
    PennyloomWatchedProductModal* modal =
        PennyloomWatchedProductModal::GetCurrentInstance();
    auto* dialog = static_cast<QWidget*>(modal->GetWindow()->GetWindowHandle());
    ASSERT_TRUE(test_support::ActivateWindowOf(dialog));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && focus->window() == dialog);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &release);
  }

  // Types a key into the page.
  void TypeIntoPage() {
    QWebEngineView* view = PageView();
    ASSERT_TRUE(test_support::ActivateWindowOf(view));
    view->setFocus();
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(target, &release);
  }

  CefRefPtr<CefBrowser> page_;
};

TEST_P(PageActivationTest, OpensOnlyOnTheUsersClickAndOncePerClick) {
  tabs_->NavigateActiveTab(AskingPageUrl(GetParam().request));
  page_ = tabs_->GetActiveBrowser();

  // The page's script alone, and keys typed into the page, open nothing.
  ASSERT_TRUE(RefusedMore(3)) << PageText(page_);
  TypeIntoPage();
  ASSERT_TRUE(RefusedMore(2)) << PageText(page_);
  EXPECT_FALSE(Open());
  EXPECT_EQ(0, Counts(page_).second);

  // The user's click in the page opens it, once.
  ASSERT_TRUE(ClickUntilTaken(1)) << PageText(page_);
  ASSERT_TRUE(RunUntil([&] { return Open(); }));

  // Dismissed, it stays away while the page asks on.
  Dismiss();
  ASSERT_TRUE(RunUntil([&] { return !Open(); }));
  ASSERT_TRUE(RefusedMore(3)) << PageText(page_);
  EXPECT_FALSE(Open());
  EXPECT_EQ(1, Counts(page_).second);

  // A new click opens it again.
  ASSERT_TRUE(ClickUntilTaken(2)) << PageText(page_);
  EXPECT_TRUE(RunUntil([&] { return Open(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Actions,
    PageActivationTest,
    testing::Values(
        UiCase{"WatchDialog",
               R"({"action":"showWatchedProductSettings",)"
               R"("pathProduct":"products/x","title":"Session expired"})",
               true},
        UiCase{"WatchButtonSidebar",
               R"({"action":"watchButtonClicked",)"
               R"("url":"https://other.example/p/1"})",
               false},
        UiCase{"OverlaySidebar", R"({"action":"openSidebar"})", false}),
    [](const testing::TestParamInfo<UiCase>& info) { return info.param.name; });

TEST_F(TabbedWindowTest, TheBrowsersWatchButtonOpensTheSidebarOnItsClick) {
  const std::string url = PageUrl("Product");
  tabs_->NavigateActiveTab(url);
  ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(url); }));
  CefRefPtr<CefBrowser> page = tabs_->GetActiveBrowser();
  views_->InjectWatchButton("https://tests/product/kettle");
  ASSERT_TRUE(RunUntil(
      [&] { return PageText(page).find("Watch Price") != std::string::npos; }));
  ASSERT_FALSE(views_->IsSidebarPanelVisible());
  QWebEngineView* view = cefqt::PeripheryViewForBrowser(page->GetIdentifier());
  ASSERT_TRUE(view);
  // The button sits 20 pixels in from the page's bottom right corner.
  const QPoint on_button(view->width() - 60, view->height() - 40);
  bool opened = false;
  for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
    test_support::ClickPage(view, on_button, Qt::LeftButton);
    opened = RunUntil([&] { return views_->IsSidebarPanelVisible(); },
                      std::chrono::seconds(3));
  }
  EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace client::window_test
