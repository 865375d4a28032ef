#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_OVERLAY_BROWSER_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_OVERLAY_BROWSER_H_

#include <string>
#include <vector>

#include "include/base/cef_weak_ptr.h"
#include "include/cef_client.h"
#include "include/cef_request_context.h"
#include "include/internal/cef_types_wrappers.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_browser_view_delegate.h"
#include "include/views/cef_overlay_controller.h"
#include "include/views/cef_window.h"

namespace client {

class ViewsWindow;

// A second browser floating over a window's content. The user moves it into
// a top-level window of its own and back with the pop-out command; while it
// moves, this object must be the browser view's only owner. UI thread only.
class ViewsOverlayBrowser : public CefBrowserViewDelegate {
 public:
  explicit ViewsOverlayBrowser(ViewsWindow* owner);

  void Initialize(CefRefPtr<CefWindow> window,
                  CefRefPtr<CefClient> client,
                  const std::string& url,
                  const CefBrowserSettings& settings,
                  CefRefPtr<CefRequestContext> request_context);
  // Ends the overlay and closes the pop-out window, if any, without the page
  // coming back.
  void Destroy();

  // True while the overlay shows the page or the pop-out window exists.
  bool IsValid() const;
  // Pops the browser view out of the overlay, or back in.
  void ToggleBrowserView();
  // Places the overlay |insets| in from the window's edges, hidden when that
  // leaves less than the browser view's minimum size.
  void UpdateBounds(CefInsets insets);
  // Adds the overlay's rectangle as a non-draggable region while it shows.
  void UpdateDraggableRegions(std::vector<CefDraggableRegion>& window_regions);
  // True when |command_id| was the pop-out command and was carried out.
  bool OnAccelerator(CefRefPtr<CefWindow> window, int command_id);
  // Focuses the overlay's browser view; false while it is popped out.
  bool RequestFocus();
  // The pop-out window is gone.
  void PopOutWindowDestroyed();

  CefRefPtr<CefBrowserView> browser_view() const { return browser_view_; }
  CefRefPtr<CefOverlayController> controller() const { return controller_; }
  CefRefPtr<CefWindow> popout_window() const { return popout_window_; }

  // CefViewDelegate:
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override;
  // CefBrowserViewDelegate:
  void OnBrowserDestroyed(CefRefPtr<CefBrowserView> browser_view,
                          CefRefPtr<CefBrowser> browser) override;
  CefRefPtr<CefBrowserViewDelegate> GetDelegateForPopupBrowserView(
      CefRefPtr<CefBrowserView> browser_view,
      const CefBrowserSettings& settings,
      CefRefPtr<CefClient> client,
      bool is_devtools) override;
  bool OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> browser_view,
                                 CefRefPtr<CefBrowserView> popup_browser_view,
                                 bool is_devtools) override;
  cef_runtime_style_t GetBrowserRuntimeStyle() override;

 private:
  void PopOut();
  void PopIn();
  // Shows |browser_view_| in the window's overlay.
  void AddOverlay();
  void DestroyController();

  // Null once destroyed: a page popped out may outlive its window.
  ViewsWindow* owner_;
  CefRefPtr<CefWindow> window_;
  CefRefPtr<CefBrowserView> browser_view_;
  CefRefPtr<CefOverlayController> controller_;
  CefInsets last_insets_;
  CefRefPtr<CefWindow> popout_window_;
  base::WeakPtrFactory<ViewsOverlayBrowser> weak_factory_{this};

  IMPLEMENT_REFCOUNTING(ViewsOverlayBrowser);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_OVERLAY_BROWSER_H_
