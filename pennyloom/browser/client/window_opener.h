#ifndef PENNYLOOM_BROWSER_CLIENT_WINDOW_OPENER_H_
#define PENNYLOOM_BROWSER_CLIENT_WINDOW_OPENER_H_

#include <string>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_life_span_handler.h"
#include "include/views/cef_window.h"

namespace client {

// What the browsers' clients ask of the windows: a window for a page or for
// a popup, the browsers that live outside any window, and a close key from
// a dialog over a window. The root window
// manager provides it (MainContext::GetWindowOpener()). UI thread unless
// said otherwise.
class WindowOpener {
 public:
  // Opens a normal window showing |url|, with the process's options but for
  // its controls and windowless rendering.
  virtual void OpenWindow(const std::string& url,
                          bool with_controls,
                          bool with_osr) = 0;

  // Makes a window for a popup the engine is about to create; false when the
  // popup keeps the engine's default window (then |client| may have been
  // replaced).
  virtual bool OpenPopupWindow(bool use_views,
                               bool use_alloy_style,
                               bool with_controls,
                               bool with_osr,
                               int opener_browser_id,
                               int popup_id,
                               bool is_devtools,
                               const CefPopupFeatures& popup_features,
                               CefWindowInfo& window_info,
                               CefRefPtr<CefClient>& client,
                               CefBrowserSettings& settings) = 0;

  // Aborts or closes the popups of |opener_browser_id|; a negative
  // |popup_id| means all of them.
  virtual void AbortOrClosePopup(int opener_browser_id, int popup_id) = 0;

  // A browser outside any root window, tracked so that it keeps the
  // application alive while it lives; any thread. An opener id of 0 or less
  // means the browser has no opener.
  virtual void OtherBrowserCreated(int browser_id, int opener_browser_id) = 0;
  virtual void OtherBrowserClosed(int browser_id, int opener_browser_id) = 0;

  // Whether |window| is one of the open browser windows.
  virtual bool IsBrowserWindow(CefRefPtr<CefWindow> window) = 0;
  // A window's close key (Ctrl+W, Ctrl+Shift+W: |command_id|) typed in one
  // of the browser's dialogs over |window|: runs it as that browser window
  // does. False when |window| is no open browser window.
  virtual bool RunCloseKeyInWindow(CefRefPtr<CefWindow> window,
                                   int command_id) = 0;

 protected:
  virtual ~WindowOpener() = default;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_WINDOW_OPENER_H_
