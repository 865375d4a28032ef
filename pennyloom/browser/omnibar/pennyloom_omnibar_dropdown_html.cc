/*
 * Shows the suggestions as a page in a browser view of its own, laid over the window below an
 * anchor view. ShowWithSuggestions() posts the list to the page by script, or holds it in
 * pending_update_ until OnPageLoaded(). AttachOver() makes the overlay, and FollowAnchor() brings
 * its bounds and visibility in line with visible_ and height_. Initialize() has to come first,
 * since showing and attaching do nothing without browser_view_.
 */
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
  // The overlay holds the browser view, so it is taken down before that view is closed.
  if (overlay_) {
    overlay_->Destroy();
    overlay_ = nullptr;
  }
  anchor_ = nullptr;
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
  // A negative count gives height 0, and more than kDropdownMaxRows rows add no height.
  height_ = std::clamp(count, 0, kDropdownMaxRows) * kRowHeight;
  // Kept after sending too, so that OnRendererEnded() can queue the list again for a reloaded
  // page.
  shown_update_ =
      "window.postMessage({type:'dropdownUpdate',data:{suggestions:" +
      suggestions_json + ",selectedIndex:" + std::to_string(selected_index) +
      "}}, '*');";
  // A page still loading would drop the message: it gets the list once
  // loaded. The view is shown and sized at once all the same.
  if (page_loaded_) {
    ExecuteJavaScript(shown_update_);
  } else {
    // Only the newest list is held; it replaces one that was still waiting.
    pending_update_ = shown_update_;
  }
  browser_view_->SetVisible(true);
  visible_ = true;
  FollowAnchor();
}

void PennyloomOmnibarDropdownHtml::Hide() {
  CEF_REQUIRE_UI_THREAD();
  if (!browser_view_ || !visible_) {
    return;
  }
  browser_view_->SetVisible(false);
  visible_ = false;
  height_ = 0;
  if (overlay_ && overlay_->IsValid()) {
    overlay_->SetVisible(false);
  }
}

void PennyloomOmnibarDropdownHtml::AttachOver(CefRefPtr<CefWindow> window,
                                              CefRefPtr<CefView> anchor) {
  CEF_REQUIRE_UI_THREAD();
  // A view that already has a parent cannot be put into an overlay, and a second call keeps the
  // first overlay and anchor.
  if (overlay_ || !window || !anchor || !browser_view_ ||
      browser_view_->IsAttached()) {
    return;
  }
  anchor_ = anchor;
  // Over the window, the view's browser is made at once.
  overlay_ = window->AddOverlayView(browser_view_, CEF_DOCKING_MODE_CUSTOM,
                                    /*can_activate=*/true);
  // Places a list that was shown before attaching, or hides the new overlay if none was.
  FollowAnchor();
}

void PennyloomOmnibarDropdownHtml::FollowAnchor() {
  if (!overlay_ || !overlay_->IsValid()) {
    return;
  }
  if (!visible_) {
    overlay_->SetVisible(false);
    return;
  }
  // Bounds come first, so the overlay does not appear at its old place or size.
  overlay_->SetBounds(BoundsUnderAnchor());
  overlay_->SetVisible(true);
}

CefRect PennyloomOmnibarDropdownHtml::BoundsUnderAnchor() const {
  const CefRect anchor_bounds = anchor_->GetBounds();
  // The anchor's bottom left corner in its own coordinates, converted in place. For a 600x36
  // anchor at (20, 10) in the window, (0, 36) becomes (20, 46). If the conversion fails, the
  // window's corner is used.
  CefPoint origin(0, anchor_bounds.height);
  if (!anchor_->ConvertPointToWindow(origin)) {
    origin = CefPoint(0, 0);
  }
  return CefRect(origin.x, origin.y, anchor_bounds.width, height_);
}

void PennyloomOmnibarDropdownHtml::OnPageLoaded(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefBrowser> own = GetBrowser();
  // Loads in other browsers, of other URLs, or after the page is already marked loaded are
  // ignored.
  if (!own || !own->IsSame(browser) || page_loaded_ ||
      own->GetMainFrame()->GetURL().ToString() != kDropdownUrl) {
    return;
  }
  page_loaded_ = true;
  if (!pending_update_.empty()) {
    // The exchange empties pending_update_ as it is sent, so the same list is not posted again by
    // a later load.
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
  // The page's script is gone with its renderer, so updates must wait for the next load. A visible
  // list is queued again; for a hidden one, nothing is kept.
  page_loaded_ = false;
  pending_update_ = visible_ ? shown_update_ : std::string();
}

CefSize PennyloomOmnibarDropdownHtml::GetPreferredSize(
    CefRefPtr<CefView> view) {
  // While hidden the view asks for no height, whatever height_ says.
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
