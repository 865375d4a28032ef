/*
 * Carries out window requests by passing them to the CefWindow that the host returns, and decides
 * which view gets the keyboard focus. No window is kept here: it is fetched from the host on each
 * call, so a null one has to be expected. Show and a navigation's focus request both lead to
 * RequestBrowserFocus, which picks the browser. A popup takes two calls:
 * GetDelegateForPopupBrowserView makes its window object, and OnPopupBrowserViewCreated finds that
 * object again through the view's delegate and opens the native window.
 */
#include "pennyloom/browser/window/views_window_operations.h"

#include "include/base/cef_logging.h"
#include "include/views/cef_display.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/base_client_handler.h"
#include "pennyloom/browser/window/views_window.h"
#include "shared/browser/geometry_util.h"

namespace client {

namespace {

// The display the window is on now decides; the requested bounds choose one only when the window
// reports no display. They are matched in density-independent coordinates, not pixels. An empty
// rectangle means that no display was found.
CefRect WorkAreaFor(CefRefPtr<CefWindow> window, const CefRect& bounds) {
  CefRefPtr<CefDisplay> display = window->GetDisplay();
  if (!display) {
    display =
        CefDisplay::GetDisplayMatchingBounds(bounds,
                                             /*input_pixel_coords=*/false);
  }
  return display ? display->GetWorkArea() : CefRect();
}

}  // namespace

ViewsWindowOperations::ViewsWindowOperations(Host& host) : host_(host) {}

// A browser-modal dialog needs its parent's browser view, looked up by ID_BROWSER_VIEW; a missing
// parent or view ends the process at the CHECK, so the parent must still be open. The focus is
// considered only after the window has been shown.
void ViewsWindowOperations::Show() {
  CEF_REQUIRE_UI_THREAD();
  if (CefRefPtr<CefWindow> window = host_.GetWindow()) {
    if (host_.GetWindowType() == WindowType::DIALOG &&
        !host_.UsesWindowModalDialog()) {
      // Browser-modal: shown over the parent window's own browser.
      CefRefPtr<CefBrowserView> browser_view;
      if (CefRefPtr<CefWindow> parent = host_.GetDialogParent()) {
        if (CefRefPtr<CefView> view =
                parent->GetViewForID(ViewsWindow::ID_BROWSER_VIEW)) {
          browser_view = view->AsBrowserView();
        }
      }
      CHECK(browser_view);
      window->ShowAsBrowserModalDialog(browser_view);
    } else {
      window->Show();
    }
  }
  MaybeRequestBrowserFocus();
}

void ViewsWindowOperations::Hide() {
  CEF_REQUIRE_UI_THREAD();
  if (host_.GetWindow()) {
    host_.GetWindow()->Hide();
  }
}

void ViewsWindowOperations::Minimize() {
  CEF_REQUIRE_UI_THREAD();
  if (host_.GetWindow()) {
    host_.GetWindow()->Minimize();
  }
}

void ViewsWindowOperations::Maximize() {
  CEF_REQUIRE_UI_THREAD();
  if (host_.GetWindow()) {
    host_.GetWindow()->Maximize();
  }
}

void ViewsWindowOperations::SetBounds(const CefRect& bounds) {
  CEF_REQUIRE_UI_THREAD();
  if (!host_.GetWindow()) {
    return;
  }
  CefRect window_bounds = bounds;
  // Bounds are limited on a copy, and only against a known work area: with an empty one they are
  // applied as given.
  const CefRect work_area = WorkAreaFor(host_.GetWindow(), bounds);
  if (!work_area.IsEmpty()) {
    ConstrainWindowBounds(work_area, window_bounds);
  }
  host_.GetWindow()->SetBounds(window_bounds);
}

void ViewsWindowOperations::SetBrowserSize(const CefSize& size,
                                           bool has_position,
                                           const CefPoint& position) {
  CEF_REQUIRE_UI_THREAD();
  if (host_.GetBrowserView()) {
    host_.GetBrowserView()->SetSize(size);
  }
  if (host_.GetWindow()) {
    // The view got its size first because the window's preferred size follows from its contents.
    // The position is set last, on the window as resized.
    host_.GetWindow()->SizeToPreferredSize();
    if (has_position) {
      host_.GetWindow()->SetPosition(position);
    }
  }
}

void ViewsWindowOperations::SetFullscreen(bool fullscreen) {
  CEF_REQUIRE_UI_THREAD();
  // A Chrome-style window manages page fullscreen itself.
  if (host_.UsesAlloyStyle() && host_.GetWindow()) {
    host_.GetWindow()->SetFullscreen(fullscreen);
  }
}

void ViewsWindowOperations::SetAlwaysOnTop(bool on_top) {
  CEF_REQUIRE_UI_THREAD();
  if (host_.GetWindow()) {
    host_.GetWindow()->SetAlwaysOnTop(on_top);
  }
}

// An empty |height| goes back to the default height. The override must be stored before the nudge,
// since the layout that the nudge forces is what picks up the new value.
void ViewsWindowOperations::SetTitlebarHeight(
    const std::optional<float>& height) {
  CEF_REQUIRE_UI_THREAD();
  host_.SetTitlebarHeightOverride(
      height.has_value() ? height : host_.GetDefaultTitlebarHeight());
  host_.NudgeWindow();
}

// Returns false and leaves both outputs untouched when there is no window. Calling it for a window
// that does not support restoring fails the CHECK.
bool ViewsWindowOperations::GetWindowRestorePreferences(
    cef_show_state_t& show_state,
    std::optional<CefRect>& bounds) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(host_.SupportsWindowRestore());
  CefRefPtr<CefWindow> window = host_.GetWindow();
  if (!window) {
    return false;
  }

  // Minimized is tested first, so a window that reports both minimized and maximized is remembered
  // as minimized.
  show_state = CEF_SHOW_STATE_NORMAL;
  if (window->IsMinimized()) {
    show_state = CEF_SHOW_STATE_MINIMIZED;
  } else if (window->IsFullscreen()) {
    show_state = CEF_SHOW_STATE_FULLSCREEN;
  } else if (window->IsMaximized()) {
    show_state = CEF_SHOW_STATE_MAXIMIZED;
  }

  if (show_state == CEF_SHOW_STATE_NORMAL) {
    bounds = window->GetBoundsInScreen();
  } else {
    // The present bounds would be those of the special state, so the last normal ones are handed
    // out; they may be empty if none were kept.
    bounds = host_.GetLastNormalBounds();
  }
  return true;
}

// Returning false lets CEF set the focus as asked, while true cancels that because the focus has
// been placed here.
bool ViewsWindowOperations::OnSetFocus(cef_focus_source_t source) {
  CEF_REQUIRE_UI_THREAD();
  if (source == FOCUS_SOURCE_SYSTEM) {
    return false;
  }
  // Navigation: the window places the focus itself.
  RequestBrowserFocus();
  return true;
}

void ViewsWindowOperations::TakeFocus(bool next) {
  CEF_REQUIRE_UI_THREAD();
  if (!host_.GetWindow()) {
    return;
  }
  if (host_.HasChromeToolbar()) {
    host_.GetToolbar()->RequestFocus();
  } else if (host_.GetLocationBar()) {
    host_.GetLocationBar()->RequestFocus();
  }
}

// Tries the overlay browser, then the active tab, then the window's own browser, and stops at the
// first that takes the request. An overlay that refuses falls through to the next. A minimized
// window is left alone.
void ViewsWindowOperations::RequestBrowserFocus() {
  if (host_.GetWindow() && host_.GetWindow()->IsMinimized()) {
    return;
  }
  if (host_.GetOverlayBrowser() && host_.GetOverlayBrowser()->RequestFocus()) {
    return;
  }
  if (host_.IsTabsEnabled() && host_.GetTabManager()) {
    if (CefRefPtr<CefBrowserView> view =
            host_.GetTabManager()->GetActiveBrowserView()) {
      view->RequestFocus();
      return;
    }
  }
  if (host_.GetBrowserView()) {
    host_.GetBrowserView()->RequestFocus();
  }
}

// The browser's handler has the say; without a browser or a handler the focus stays where it is.
void ViewsWindowOperations::MaybeRequestBrowserFocus() {
  CefRefPtr<CefBrowser> browser = host_.GetActiveBrowser();
  if (!browser) {
    return;
  }
  CefRefPtr<BaseClientHandler> handler =
      BaseClientHandler::GetForBrowser(browser);
  if (handler && handler->ShouldRequestFocus()) {
    RequestBrowserFocus();
  }
}

CefRefPtr<CefBrowserViewDelegate>
ViewsWindowOperations::GetDelegateForPopupBrowserView(
    CefRefPtr<CefClient> client,
    bool is_devtools) {
  CEF_REQUIRE_UI_THREAD();

  return host_.MakePopupWindow(client, is_devtools);
}

bool ViewsWindowOperations::OnPopupBrowserViewCreated(
    CefRefPtr<CefBrowserView> popup_browser_view) {
  CEF_REQUIRE_UI_THREAD();

  CefRefPtr<CefViewDelegate> popup_delegate = popup_browser_view->GetDelegate();
  CefRefPtr<ViewsWindow> popup_window =
      dynamic_cast<ViewsWindow*>(popup_delegate.get());
  // The delegate is null or of another kind when no ViewsWindow was made for this popup; false
  // leaves the popup to CEF's default handling.
  if (!popup_window) {
    return false;
  }
  CHECK(!host_.IsThisWindow(popup_window.get()));

  // The view is handed over before the window is created, so that it is there when the creation
  // calls back into the delegate.
  popup_window->SetBrowserView(popup_browser_view);
  CefWindow::CreateTopLevelWindow(popup_window);
  return true;
}

}  // namespace client
