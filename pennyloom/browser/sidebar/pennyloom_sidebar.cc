/*
 * Holds the web application's page for one tab and hands it messages as scripts. Messages that may
 * come too early go through PostToPage, which runs them at once or keeps them in waiting_scripts_
 * until OnPageReady runs them in order; the address and settings messages bypass that queue.
 * Layout asks the size methods for the sidebar's room, and changes to what is shown are reported
 * to the owner, which then gathers the drag regions again. The owner is a plain pointer used
 * without a check, so it must outlive every call made here.
 */
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"

#include "include/base/cef_logging.h"
#include "include/views/cef_window.h"
#include "include/wrapper/cef_helpers.h"
#include "shared/common/string_util.h"

namespace client {

namespace {

constexpr int kSidebarWidth = 375;
// Messages kept for a page not made or not ready yet; the oldest go first.
constexpr size_t kMaxWaitingScripts = 32;

}  // namespace

// The owner is asked for its popup delegate and its window during construction, so it must be able
// to answer both before it has the sidebar.
PennyloomSidebar::PennyloomSidebar(Owner* owner, int tab_index)
    : ChromePageView(owner->GetPopupDelegate()),
      owner_(owner),
      owner_window_(owner->GetViewsWindow()),
      tab_index_(tab_index) {}

void PennyloomSidebar::Initialize(
    CefRefPtr<CefClient> client,
    const std::string& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefRequestContext> request_context) {
  LOG(INFO) << "PennyloomSidebar: Initializing with URL: " << url;
  CreateBrowserView(client, url, settings, request_context);
  LOG(INFO) << "PennyloomSidebar: Initialized successfully";
}

void PennyloomSidebar::Destroy() {
  CloseBrowserView(/*detach=*/true);
  LOG(INFO) << "PennyloomSidebar: Destroyed";
}

bool PennyloomSidebar::IsValid() const {
  return browser_view_ && browser_view_->IsValid();
}

// The address must carry the application's own scheme: a view that has finished loading
// about:blank still counts as not loaded.
bool PennyloomSidebar::IsPageLoaded() const {
  CefRefPtr<CefBrowser> browser = GetBrowser();
  return browser && !browser->IsLoading() && browser->GetMainFrame() &&
         browser->GetMainFrame()->GetURL().ToString().starts_with(
             "pennyloom://");
}

void PennyloomSidebar::PostToPage(const std::string& script) {
  CEF_REQUIRE_UI_THREAD();
  // Without a view the script is dropped, not queued; the queue serves a view whose browser or
  // page is still on its way.
  if (!browser_view_) {
    return;
  }
  CefRefPtr<CefBrowser> browser = GetBrowser();
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  const std::string url = frame ? frame->GetURL().ToString() : std::string();
  // The queue must be empty as well, or a new script would overtake older ones: with two still
  // waiting on a loaded page, this one becomes the third.
  if (browser && !browser->IsLoading() && !url.empty() &&
      url != "about:blank" && waiting_scripts_.empty()) {
    ExecuteJavaScript(script);
    return;
  }
  // Dropping the oldest keeps the bound: when 32 scripts wait, the 33rd pushes out the first, and
  // scripts 2 to 33 remain.
  if (waiting_scripts_.size() >= kMaxWaitingScripts) {
    waiting_scripts_.pop_front();
  }
  waiting_scripts_.push_back(script);
}

void PennyloomSidebar::DeliverToPage(const std::string& script) {
  CEF_REQUIRE_UI_THREAD();
  PostToPage(script);
  // The script is posted first, so it already waits when the page is made. The owner can only make
  // the active tab's page, so for another tab's sidebar the script just stays queued.
  if (!GetBrowser() && owner_->GetActiveSidebar().get() == this) {
    owner_->MakeActiveSidebarPage();
  }
}

void PennyloomSidebar::OnPageReady() {
  CEF_REQUIRE_UI_THREAD();
  while (!waiting_scripts_.empty()) {
    ExecuteJavaScript(waiting_scripts_.front());
    waiting_scripts_.pop_front();
  }
}

void PennyloomSidebar::Show() {
  CEF_REQUIRE_UI_THREAD();
  if (!browser_view_) {
    return;
  }
  visible_ = true;
  browser_view_->SetVisible(true);
  // SetLayoutHidden only sets a flag, so the parent has to lay out again before the sizes reported
  // below take effect.
  if (CefRefPtr<CefView> parent = browser_view_->GetParentView()) {
    parent->InvalidateLayout();
  }
  owner_->UpdateDraggableRegions();
  LOG(INFO) << "PennyloomSidebar: Shown";
}

void PennyloomSidebar::UpdateDraggableRegions(
    std::vector<CefDraggableRegion>& regions) {
  if (!browser_view_ || !browser_view_->IsVisible()) {
    return;
  }
  // Screen bounds become window bounds by taking off the window's origin: a sidebar at (1000, 130)
  // in a window at (100, 50) gives (900, 80), with its size unchanged.
  CefRect bounds = browser_view_->GetBoundsInScreen();
  if (CefRefPtr<CefWindow> window = browser_view_->GetWindow()) {
    const CefRect window_bounds = window->GetBoundsInScreen();
    bounds.x -= window_bounds.x;
    bounds.y -= window_bounds.y;
  }
  regions.emplace_back(bounds, /*draggable=*/false);
}

void PennyloomSidebar::SendNavigateMessage(const std::string& url,
                                           const std::string& unused) {
  CEF_REQUIRE_UI_THREAD();
  PostToPage(
      "window.postMessage({\n"
      "  id: 'navigate',\n"
      "  destination: 'product',\n"
      "  transition: 'push',\n"
      "  url: '" +
      EscapeForJS(url) +
      "',\n"
      "  medium: 'browse'\n"
      "}, '*');\n");
}

void PennyloomSidebar::SendURLChangedMessage(const std::string& url) {
  CEF_REQUIRE_UI_THREAD();
  if (!browser_view_) {
    return;
  }
  // This is never put in waiting_scripts_, so it is not held for OnPageReady and does not wait
  // behind scripts queued earlier.
  ExecuteJavaScript(
      "window.postMessage({\n"
      "  id: 'url-changed',\n"
      "  url: '" +
      EscapeForJS(url) +
      "'\n"
      "}, '*');\n");
}

void PennyloomSidebar::SendShowProductByIdentifierMessage(
    const std::string& identifier,
    const std::string& url,
    const std::string& title,
    const std::string& image_url) {
  CEF_REQUIRE_UI_THREAD();
  PostToPage(
      "window.postMessage({\n"
      "  id: 'show-product-by-identifier',\n"
      "  identifier: '" +
      EscapeForJS(identifier) +
      "',\n"
      "  url: '" +
      EscapeForJS(url) +
      "',\n"
      "  title: '" +
      EscapeForJS(title) +
      "',\n"
      "  imageUrl: '" +
      EscapeForJS(image_url) +
      "'\n"
      "}, '*');\n");
}

void PennyloomSidebar::SendSettingsMessage(const std::string& settings_json) {
  CEF_REQUIRE_UI_THREAD();
  // The settings go in unquoted and unescaped, so they must be one complete JSON value; an empty
  // string would make the whole script a syntax error.
  ExecuteJavaScript(
      "window.postMessage({\n"
      "  id: 'settings-loaded',\n"
      "  settings: " +
      settings_json +
      "\n"
      "}, '*');\n");
  LOG(INFO) << "PennyloomSidebar: Settings message sent";
}

void PennyloomSidebar::SendShowSignInMessage() {
  CEF_REQUIRE_UI_THREAD();
  // The script tests for the receiver itself, so a page that has not defined it ignores the
  // message without an error.
  PostToPage(
      "if (window.nativeMessageReceive) {\n"
      "  window.nativeMessageReceive(JSON.stringify({\n"
      "    id: 'show-sign-in'\n"
      "  }));\n"
      "}\n");
  LOG(INFO) << "PennyloomSidebar: Show sign-in message sent";
}

CefSize PennyloomSidebar::GetPreferredSize(CefRefPtr<CefView> view) {
  return layout_hidden_ ? CefSize(1, 1) : CefSize(kSidebarWidth, 600);
}

// The width equals the preferred one, so only the height may shrink, from 600 down to 200.
CefSize PennyloomSidebar::GetMinimumSize(CefRefPtr<CefView> view) {
  return layout_hidden_ ? CefSize(1, 1) : CefSize(kSidebarWidth, 200);
}

void PennyloomSidebar::OnBrowserDestroyed(
    CefRefPtr<CefBrowserView> browser_view,
    CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  owner_->UpdateDraggableRegions();
  LOG(INFO) << "PennyloomSidebar: Browser destroyed";
}

}  // namespace client
