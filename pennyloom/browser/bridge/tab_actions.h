#ifndef PENNYLOOM_BROWSER_BRIDGE_TAB_ACTIONS_H_
#define PENNYLOOM_BROWSER_BRIDGE_TAB_ACTIONS_H_

#include "include/cef_browser.h"

namespace client {

class ViewsWindow;

namespace pennyloom_http {

// The window whose draggable regions a request from |sender| sets: the
// window of the tab strip that sent it, so that a background window's strip
// never sets the active window's regions; for any other sender the active
// window.
CefRefPtr<ViewsWindow> GetWindowForDragRegions(CefRefPtr<CefBrowser> sender);

}  // namespace pennyloom_http
}  // namespace client

#endif  // PENNYLOOM_BROWSER_BRIDGE_TAB_ACTIONS_H_
