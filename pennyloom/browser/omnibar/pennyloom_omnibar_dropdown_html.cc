#include "pennyloom/browser/omnibar/pennyloom_omnibar_dropdown_html.h"

#include <algorithm>
#include <utility>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"

namespace client {

namespace {

const char kDropdownUrl[] = "pennyloom://omnibar-dropdown/";

}  // namespace

PennyloomOmnibarDropdownHtml::PennyloomOmnibarDropdownHtml(Delegate* delegate)
    : ChromePageView(/*popup_window=*/nullptr), delegate_(delegate) {}

void PennyloomOmnibarDropdownHtml::Initialize(
    CefRefPtr<CefClient> client,
    const CefBrowserSettings& settings,
    CefRefPtr<CefRequestContext> request_context) {
  LOG(INFO) << "PennyloomOmnibarDropdownHtml: Initializing with URL: "
            << kDropdownUrl;
  CreateBrowserView(client, kDropdownUrl, settings, request_context);
  browser_view_->SetVisible(false);
  visible_ = false;
}

void PennyloomOmnibarDropdownHtml::Destroy() {
  CloseBrowserView(/*detach=*/false);
  LOG(INFO) << "PennyloomOmnibarDropdownHtml: Destroyed";
}

void PennyloomOmnibarDropdownHtml::ShowWithSuggestions(
    const std::string& suggestions_json,
    int selected_index,
    int count) {
  CEF_REQUIRE_UI_THREAD();
  if (!browser_view_) {
    return;
  }
  height_ = std::clamp(count, 0, kDropdownMaxRows) * kRowHeight;
  shown_update_ =
      "window.postMessage({type:'dropdownUpdate',data:{suggestions:" +
      suggestions_json + ",selectedIndex:" + std::to_string(selected_index) +
      "}}, '*');";
  // A page still loading would drop the message: it gets the list once
  // loaded. The view is shown and sized at once all the same.
  if (page_loaded_) {
    ExecuteJavaScript(shown_update_);
  } else {
    pending_update_ = shown_update_;
  }
  browser_view_->SetVisible(true);
  visible_ = true;
  RelayoutParent(true);
}

void PennyloomOmnibarDropdownHtml::Hide() {
  CEF_REQUIRE_UI_THREAD();
  if (!browser_view_ || !visible_) {
    return;
  }
  browser_view_->SetVisible(false);
  visible_ = false;
  height_ = 0;
  RelayoutParent(false);
}

void PennyloomOmnibarDropdownHtml::RelayoutParent(bool parent_visible) {
  if (!browser_view_->IsAttached()) {
    return;
  }
  if (CefRefPtr<CefView> parent = browser_view_->GetParentView()) {
    parent->SetVisible(parent_visible);
    if (CefRefPtr<CefView> grandparent = parent->GetParentView()) {
      grandparent->InvalidateLayout();
    }
  }
}

void PennyloomOmnibarDropdownHtml::OnPageLoaded(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefBrowser> own = GetBrowser();
  if (!own || !own->IsSame(browser) || page_loaded_ ||
      own->GetMainFrame()->GetURL().ToString() != kDropdownUrl) {
    return;
  }
  page_loaded_ = true;
  if (!pending_update_.empty()) {
    ExecuteJavaScript(std::exchange(pending_update_, std::string()));
  }
}

void PennyloomOmnibarDropdownHtml::OnRendererEnded(
    CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefBrowser> own = GetBrowser();
  if (!own || !own->IsSame(browser)) {
    return;
  }
  page_loaded_ = false;
  pending_update_ = visible_ ? shown_update_ : std::string();
}

CefSize PennyloomOmnibarDropdownHtml::GetPreferredSize(
    CefRefPtr<CefView> view) {
  return CefSize(800, visible_ ? height_ : 0);
}

CefSize PennyloomOmnibarDropdownHtml::GetMinimumSize(CefRefPtr<CefView> view) {
  return CefSize(200, visible_ ? height_ : 0);
}

void PennyloomOmnibarDropdownHtml::OnBrowserDestroyed(
    CefRefPtr<CefBrowserView> browser_view,
    CefRefPtr<CefBrowser> browser) {
  ForgetBrowserViewOf(browser);
  LOG(INFO) << "PennyloomOmnibarDropdownHtml: Browser destroyed";
}

}  // namespace client
