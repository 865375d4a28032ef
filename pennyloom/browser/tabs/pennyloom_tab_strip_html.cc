/*
 * Shows a window's tabs in the tab strip page by pushing them as JSON inside a script.
 * SyncTabState schedules SendTabState, which builds the list from the tab manager, compares it
 * with the one pushed last and posts it to the page only when they differ; ResendTabState forgets
 * the last one first. These three run on the UI thread and share the pending flag and the last
 * pushed text.
 */
#include "pennyloom/browser/tabs/pennyloom_tab_strip_html.h"

#include <cstdio>

#include "include/base/cef_callback.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/views_window.h"
#include "pennyloom/common/url_display.h"
#include "shared/common/string_util.h"

namespace client {

namespace {

const char kTabStripUrl[] = "pennyloom://tabs/";
// The strip of a private window marks itself.
const char kPrivateTabStripUrl[] = "pennyloom://tabs/?private";

// A load reports its steps in engine events a few milliseconds apart (its
// start, address, title, icon, progress, end): the states of one frame's
// time go to the page as one.
constexpr int64_t kStateCoalesceMs = 16;

const char* Bool(bool value) {
  return value ? "true" : "false";
}

std::string Number(double value) {
  char buffer[32];
  snprintf(buffer, sizeof(buffer), "%g", value);
  return buffer;
}

}  // namespace

PennyloomTabStripHtml::PennyloomTabStripHtml(ViewsWindow* window,
                                             PennyloomTabManager* tab_manager)
    : ChromePageView(window), tab_manager_(tab_manager) {}

void PennyloomTabStripHtml::Initialize(
    CefRefPtr<CefClient> client,
    const CefBrowserSettings& settings,
    CefRefPtr<CefRequestContext> request_context) {
  const char* url =
      PennyloomProfileManager::GetInstance()->IsGuestRequestContext(
          request_context)
          ? kPrivateTabStripUrl
          : kTabStripUrl;
  LOG(INFO) << "PennyloomTabStripHtml: Initializing with URL: " << url;
  CreateBrowserView(client, url, settings, request_context);
  LOG(INFO) << "PennyloomTabStripHtml: Browser view created";
}

void PennyloomTabStripHtml::Destroy() {
  CloseBrowserView(/*detach=*/true);
  LOG(INFO) << "PennyloomTabStripHtml: Destroyed";
}

void PennyloomTabStripHtml::SyncTabState() {
  CEF_REQUIRE_UI_THREAD();
  // One pending task serves any number of changes, as it reads the tab list when it runs and not
  // when it was posted.
  if (sync_pending_) {
    return;
  }
  sync_pending_ = true;
  // The bound reference keeps this object alive until the task has run, even when Destroy comes
  // first.
  CefPostDelayedTask(TID_UI,
                     base::BindOnce(&PennyloomTabStripHtml::SendTabState,
                                    CefRefPtr<PennyloomTabStripHtml>(this)),
                     kStateCoalesceMs);
}

void PennyloomTabStripHtml::SendTabState() {
  CEF_REQUIRE_UI_THREAD();
  // Cleared ahead of the early returns: left set, it would make each later SyncTabState return
  // without posting a task.
  sync_pending_ = false;
  // A strip destroyed meanwhile sends nothing (its tab manager may be gone).
  if (!browser_view_ || !tab_manager_) {
    return;
  }
  std::string state = BuildTabStateJSON();
  if (state == sent_state_) {
    return;
  }
  sent_state_ = std::move(state);
  // The JSON is pasted in as an object literal, so the page's listener receives an object and has
  // nothing to parse.
  ExecuteJavaScript("window.postMessage({type:'tabStateUpdate',data:" +
                    sent_state_ + "}, '*');");
  LOG(INFO) << "PennyloomTabStripHtml: Synced tab state ("
            << tab_manager_->GetTabCount()
            << " tabs, active=" << tab_manager_->GetActiveTabIndex() << ")";
}

void PennyloomTabStripHtml::ResendTabState() {
  CEF_REQUIRE_UI_THREAD();
  // A built state is never empty, so clearing this makes the comparison in SendTabState fail and
  // the push go out. When a push is pending already, that one carries the list.
  sent_state_.clear();
  SyncTabState();
}

std::string PennyloomTabStripHtml::BuildTabStateJSON() const {
  if (!tab_manager_) {
    return "{\"tabs\":[],\"activeIndex\":-1}";
  }
  std::string json = "{\"tabs\":[";
  const int count = static_cast<int>(tab_manager_->GetTabCount());
  for (int i = 0; i < count; ++i) {
    const TabState* tab = tab_manager_->GetTabState(i);
    if (i > 0) {
      json += ",";
    }
    // The texts pass through EscapeForJS, since a quote in a title would otherwise end its string
    // and break the whole script; numbers and booleans go in bare.
    json += "{\"browserId\":" + std::to_string(tab->browser_id) +
            ",\"url\":\"" + EscapeForJS(tab->url) + "\",\"displayUrl\":\"" +
            EscapeForJS(UrlForDisplay(tab->url)) + "\",\"title\":\"" +
            EscapeForJS(tab->title) + "\",\"faviconUrl\":\"" +
            EscapeForJS(tab->favicon_data_url) +
            "\",\"isPinned\":" + Bool(tab->is_pinned) +
            ",\"isMuted\":" + Bool(tab->is_muted) +
            ",\"isLoading\":" + Bool(tab->is_loading) +
            ",\"isAsking\":" + Bool(tab->AsksTheUser()) +
            ",\"loadingProgress\":" + Number(tab->loading_progress) +
            ",\"canGoBack\":" + Bool(tab->can_go_back) +
            ",\"canGoForward\":" + Bool(tab->can_go_forward) + "}";
  }
  json +=
      "],\"activeIndex\":" + std::to_string(tab_manager_->GetActiveTabIndex()) +
      "}";
  return json;
}

CefSize PennyloomTabStripHtml::GetPreferredSize(CefRefPtr<CefView> view) {
  return CefSize(800, 41);
}

CefSize PennyloomTabStripHtml::GetMinimumSize(CefRefPtr<CefView> view) {
  return CefSize(100, 41);
}

void PennyloomTabStripHtml::OnBrowserDestroyed(
    CefRefPtr<CefBrowserView> browser_view,
    CefRefPtr<CefBrowser> browser) {
  LOG(INFO) << "PennyloomTabStripHtml: Browser destroyed";
}

}  // namespace client
