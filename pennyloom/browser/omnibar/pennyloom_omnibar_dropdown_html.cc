#include "pennyloom/browser/omnibar/pennyloom_omnibar_dropdown_html.h"

#include <algorithm>
#include <cstdio>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"

namespace client {

namespace {

const char kDropdownUrl[] = "pennyloom://omnibar-dropdown/";

}  // namespace

PennyloomOmnibarDropdownHtml::PennyloomOmnibarDropdownHtml(Delegate* delegate)
    : delegate_(delegate) {}

void PennyloomOmnibarDropdownHtml::Initialize(
    CefRefPtr<CefClient> client,
    const CefBrowserSettings& settings,
    CefRefPtr<CefRequestContext> request_context) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(!browser_view_);
  LOG(INFO) << "PennyloomOmnibarDropdownHtml: Initializing with URL: "
            << kDropdownUrl;
  browser_view_ = CefBrowserView::CreateBrowserView(
      client, kDropdownUrl, settings, nullptr, request_context, this);
  CHECK(browser_view_);
  browser_view_->SetVisible(false);
  visible_ = false;
  fprintf(stderr,
          "PENNYLOOM: PennyloomOmnibarDropdownHtml::Initialize - BrowserView "
          "created (hidden)\n");
}

void PennyloomOmnibarDropdownHtml::Destroy() {
  CEF_REQUIRE_UI_THREAD();
  if (browser_view_) {
    if (CefRefPtr<CefBrowser> browser = browser_view_->GetBrowser()) {
      browser->GetHost()->CloseBrowser(true);
    }
  }
  browser_view_ = nullptr;
  LOG(INFO) << "PennyloomOmnibarDropdownHtml: Destroyed";
}

CefRefPtr<CefBrowser> PennyloomOmnibarDropdownHtml::GetBrowser() const {
  return browser_view_ ? browser_view_->GetBrowser() : nullptr;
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
  ExecuteJavaScript(
      "window.postMessage({type:'dropdownUpdate',data:{suggestions:" +
      suggestions_json + ",selectedIndex:" + std::to_string(selected_index) +
      "}}, '*');");
  browser_view_->SetVisible(true);
  visible_ = true;
  RelayoutParent(true);
  fprintf(stderr, "PENNYLOOM: Dropdown shown with %d suggestions, height=%d\n",
          count, height_);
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
  fprintf(stderr, "PENNYLOOM: Dropdown hidden\n");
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

void PennyloomOmnibarDropdownHtml::ExecuteJavaScript(const std::string& code) {
  CefRefPtr<CefBrowser> browser = GetBrowser();
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  if (frame) {
    frame->ExecuteJavaScript(code, frame->GetURL(), 0);
  }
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
  CEF_REQUIRE_UI_THREAD();
  if (browser_view_ && browser_view_->GetBrowser() &&
      browser_view_->GetBrowser()->IsSame(browser)) {
    browser_view_ = nullptr;
  }
  LOG(INFO) << "PennyloomOmnibarDropdownHtml: Browser destroyed";
}

CefRefPtr<CefBrowserViewDelegate>
PennyloomOmnibarDropdownHtml::GetDelegateForPopupBrowserView(
    CefRefPtr<CefBrowserView> browser_view,
    const CefBrowserSettings& settings,
    CefRefPtr<CefClient> client,
    bool is_devtools) {
  return this;
}

bool PennyloomOmnibarDropdownHtml::OnPopupBrowserViewCreated(
    CefRefPtr<CefBrowserView> browser_view,
    CefRefPtr<CefBrowserView> popup_browser_view,
    bool is_devtools) {
  return false;
}

cef_runtime_style_t PennyloomOmnibarDropdownHtml::GetBrowserRuntimeStyle() {
  return CEF_RUNTIME_STYLE_ALLOY;
}

}  // namespace client
