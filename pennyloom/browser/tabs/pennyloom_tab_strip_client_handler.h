#ifndef PENNYLOOM_BROWSER_TABS_PENNYLOOM_TAB_STRIP_CLIENT_HANDLER_H_
#define PENNYLOOM_BROWSER_TABS_PENNYLOOM_TAB_STRIP_CLIENT_HANDLER_H_

#include <vector>

#include "include/cef_drag_handler.h"
#include "pennyloom/browser/client/own_page_client_handler.h"

namespace client {

class ViewsWindow;

// The client of the tab strip page: hands the page's draggable regions to
// the window, so that the strip's empty parts move the frameless window.
class PennyloomTabStripClientHandler : public OwnPageClientHandler,
                                       public CefDragHandler {
 public:
  explicit PennyloomTabStripClientHandler(ViewsWindow* owner_window);

  // CefClient:
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }

  // CefLoadHandler: the page gets the tab list again once it has loaded, as
  // pushes before its listener existed are lost.
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                            bool isLoading,
                            bool canGoBack,
                            bool canGoForward) override;

  // CefDragHandler:
  void OnDraggableRegionsChanged(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      const std::vector<CefDraggableRegion>& regions) override;

  const void* GetTypeKey() const override { return &kTypeKey; }

  // The window whose tab strip |browser| shows, or null when |browser| is no
  // tab strip's.
  static ViewsWindow* GetOwnerWindowForBrowser(CefRefPtr<CefBrowser> browser);

 private:
  static constexpr int kTypeKey = 0;

  ViewsWindow* const owner_window_;

  IMPLEMENT_REFCOUNTING(PennyloomTabStripClientHandler);
  DISALLOW_COPY_AND_ASSIGN(PennyloomTabStripClientHandler);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_TABS_PENNYLOOM_TAB_STRIP_CLIENT_HANDLER_H_
