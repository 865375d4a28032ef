#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_OPERATIONS_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_OPERATIONS_H_

#include <optional>

#include "include/cef_client.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_browser_view_delegate.h"

namespace client {

class ViewsWindow;

// What the root window asks of its window (show, hide, bounds, fullscreen,
// the state to remember for the next start), the focus hand-offs between
// the window's browsers and its toolbar, and the windows of popup browser
// views. Owned by the window; UI thread.
class ViewsWindowOperations {
 public:
  explicit ViewsWindowOperations(ViewsWindow& owner);
  ViewsWindowOperations(const ViewsWindowOperations&) = delete;
  ViewsWindowOperations& operator=(const ViewsWindowOperations&) = delete;

  void Show();
  void Hide();
  void Minimize();
  void Maximize();
  void SetBounds(const CefRect& bounds);
  void SetBrowserSize(const CefSize& size,
                      bool has_position,
                      const CefPoint& position);
  void SetFullscreen(bool fullscreen);
  void SetAlwaysOnTop(bool on_top);
  void SetTitlebarHeight(const std::optional<float>& height);
  bool GetWindowRestorePreferences(cef_show_state_t& show_state,
                                   std::optional<CefRect>& bounds);
  bool OnSetFocus(cef_focus_source_t source);
  void TakeFocus(bool next);
  void RequestBrowserFocus();
  void MaybeRequestBrowserFocus();

  CefRefPtr<CefBrowserViewDelegate> GetDelegateForPopupBrowserView(
      CefRefPtr<CefClient> client,
      bool is_devtools);
  bool OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> popup_browser_view);

 private:
  ViewsWindow& owner_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_OPERATIONS_H_
