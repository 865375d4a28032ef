/*
 * Connects the tab strip page's browser to its window: once a load ends, the window is told to
 * send the tab list again, and the draggable regions the page reports go to the window with the
 * browser view they belong to. A static lookup leads from a browser back to that window.
 */
#include "pennyloom/browser/tabs/pennyloom_tab_strip_client_handler.h"

#include "include/views/cef_browser_view.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/window/views_window.h"

namespace client {

PennyloomTabStripClientHandler::PennyloomTabStripClientHandler(
    ViewsWindow* owner_window)
    : owner_window_(owner_window) {
  CHECK(owner_window_);
}

void PennyloomTabStripClientHandler::OnLoadingStateChange(
    CefRefPtr<CefBrowser> browser,
    bool isLoading,
    bool canGoBack,
    bool canGoForward) {
  CEF_REQUIRE_UI_THREAD();
  OwnPageClientHandler::OnLoadingStateChange(browser, isLoading, canGoBack,
                                             canGoForward);
  if (!isLoading) {
    owner_window_->ResendTabStripState();
  }
}

void PennyloomTabStripClientHandler::OnDraggableRegionsChanged(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    const std::vector<CefDraggableRegion>& regions) {
  CEF_REQUIRE_UI_THREAD();
  owner_window_->SetDraggableRegions(regions,
                                     CefBrowserView::GetForBrowser(browser));
}

// static
ViewsWindow* PennyloomTabStripClientHandler::GetOwnerWindowForBrowser(
    CefRefPtr<CefBrowser> browser) {
  CefRefPtr<BaseClientHandler> handler =
      BaseClientHandler::GetForBrowser(browser);
  // The address of kTypeKey, not its value, identifies this class; the static_cast below is
  // reached only when the handler reports that address.
  if (!handler || handler->GetTypeKey() != &kTypeKey) {
    return nullptr;
  }
  return static_cast<PennyloomTabStripClientHandler*>(handler.get())
      ->owner_window_;
}

}  // namespace client
