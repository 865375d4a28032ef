/*
 * Holds what root windows share whatever their implementation: default options, lookup by browser,
 * and the pair of ids that ties a popup window to its opener. SetPopupId stores the pair, and the
 * manager later finds the window through IsPopupIdMatch when the popup is aborted or closed.
 */
#include "pennyloom/browser/window/root_window.h"

#include "include/base/cef_logging.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "shared/common/client_switches.h"

namespace client {

// command_line is the first member declared, so it is set before with_controls and url are worked
// out from it.
RootWindowConfig::RootWindowConfig(CefRefPtr<CefCommandLine> cmd)
    : command_line(cmd ? cmd : MainContext::Get()->GetCommandLine()),
      use_views(MainContext::Get()->UseViewsGlobal()),
      use_alloy_style(MainContext::Get()->UseAlloyStyleGlobal()),
      with_controls(!command_line->HasSwitch(switches::kHideControls)),
      url(MainContext::Get()->GetMainURL(command_line)) {}

RootWindow::RootWindow(bool use_alloy_style)
    : use_alloy_style_(use_alloy_style) {}

RootWindow::~RootWindow() = default;

// static
scoped_refptr<RootWindow> RootWindow::GetForBrowser(int browser_id) {
  return MainContext::Get()->GetRootWindowManager()->GetWindowForBrowser(
      browser_id);
}

std::vector<CefRefPtr<CefBrowser>> RootWindow::GetBrowsersToAskBeforeClose() {
  std::vector<CefRefPtr<CefBrowser>> browsers;
  // The browser may not exist yet or may be gone; the list is then empty and nobody is asked.
  if (CefRefPtr<CefBrowser> browser = GetBrowser()) {
    browsers.push_back(browser);
  }
  return browsers;
}

bool RootWindow::IsWindowCreated() const {
  CHECK(CURRENTLY_ON_MAIN_THREAD());
  return window_created_;
}

void RootWindow::SetPopupId(int opener_browser_id, int popup_id) {
  CHECK_GT(opener_browser_id, 0);
  CHECK_GT(popup_id, 0);
  opener_browser_id_ = opener_browser_id;
  popup_id_ = popup_id;
}

bool RootWindow::IsPopupIdMatch(int opener_browser_id, int popup_id) const {
  if (opener_browser_id_ == 0 || popup_id_ == 0) {
    // Not a popup.
    return false;
  }
  // For a window set to opener 5 and popup 2, (5, 2) and (5, -1) match, while (5, 3) and (4, -1)
  // do not.
  if (popup_id < 0) {
    // Any popup of the opener.
    return opener_browser_id == opener_browser_id_;
  }
  return opener_browser_id == opener_browser_id_ && popup_id == popup_id_;
}

void ApplyPopupFeatures(const CefPopupFeatures& features, CefRect& bounds) {
  if (features.xSet) {
    bounds.x = features.x;
  }
  if (features.ySet) {
    bounds.y = features.y;
  }
  if (features.widthSet) {
    bounds.width = features.width;
  }
  if (features.heightSet) {
    bounds.height = features.height;
  }
}

}  // namespace client
