#include "pennyloom/browser/window/views_window_operations.h"

#include "include/base/cef_logging.h"
#include "include/views/cef_display.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/base_client_handler.h"
#include "pennyloom/browser/window/views_window.h"
#include "shared/browser/geometry_util.h"

namespace client {

namespace {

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

ViewsWindowOperations::ViewsWindowOperations(ViewsWindow& owner)
    : owner_(owner) {}

void ViewsWindowOperations::Show() {
  CEF_REQUIRE_UI_THREAD();
  if (CefRefPtr<CefWindow> window = owner_.window_) {
    if (owner_.type_ == WindowType::DIALOG &&
        !owner_.use_window_modal_dialog_) {
      // Browser-modal: shown over the parent window's own browser.
      CefRefPtr<CefBrowserView> browser_view;
      if (CefRefPtr<CefWindow> parent = owner_.delegate_->GetParentWindow()) {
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
  if (owner_.window_) {
    owner_.window_->Hide();
  }
}

void ViewsWindowOperations::Minimize() {
  CEF_REQUIRE_UI_THREAD();
  if (owner_.window_) {
    owner_.window_->Minimize();
  }
}

void ViewsWindowOperations::Maximize() {
  CEF_REQUIRE_UI_THREAD();
  if (owner_.window_) {
    owner_.window_->Maximize();
  }
}

void ViewsWindowOperations::SetBounds(const CefRect& bounds) {
  CEF_REQUIRE_UI_THREAD();
  if (!owner_.window_) {
    return;
  }
  CefRect window_bounds = bounds;
  const CefRect work_area = WorkAreaFor(owner_.window_, bounds);
  if (!work_area.IsEmpty()) {
    ConstrainWindowBounds(work_area, window_bounds);
  }
  owner_.window_->SetBounds(window_bounds);
}

void ViewsWindowOperations::SetBrowserSize(const CefSize& size,
                                           bool has_position,
                                           const CefPoint& position) {
  CEF_REQUIRE_UI_THREAD();
  if (owner_.browser_view_) {
    owner_.browser_view_->SetSize(size);
  }
  if (owner_.window_) {
    owner_.window_->SizeToPreferredSize();
    if (has_position) {
      owner_.window_->SetPosition(position);
    }
  }
}

void ViewsWindowOperations::SetFullscreen(bool fullscreen) {
  CEF_REQUIRE_UI_THREAD();
  // A Chrome-style window manages page fullscreen itself.
  if (owner_.use_alloy_style_ && owner_.window_) {
    owner_.window_->SetFullscreen(fullscreen);
  }
}

void ViewsWindowOperations::SetAlwaysOnTop(bool on_top) {
  CEF_REQUIRE_UI_THREAD();
  if (owner_.window_) {
    owner_.window_->SetAlwaysOnTop(on_top);
  }
}

void ViewsWindowOperations::SetTitlebarHeight(
    const std::optional<float>& height) {
  CEF_REQUIRE_UI_THREAD();
  owner_.override_titlebar_height_ =
      height.has_value() ? height : owner_.default_titlebar_height_;
  owner_.NudgeWindow();
}

bool ViewsWindowOperations::GetWindowRestorePreferences(
    cef_show_state_t& show_state,
    std::optional<CefRect>& bounds) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(owner_.SupportsWindowRestore());
  CefRefPtr<CefWindow> window = owner_.window_;
  if (!window) {
    return false;
  }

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
    bounds = owner_.last_normal_bounds_;
  }
  return true;
}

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
  if (!owner_.window_) {
    return;
  }
  if (owner_.HasChromeToolbar()) {
    owner_.toolbar_->RequestFocus();
  } else if (owner_.location_bar_) {
    owner_.location_bar_->RequestFocus();
  }
}

void ViewsWindowOperations::RequestBrowserFocus() {
  if (owner_.window_ && owner_.window_->IsMinimized()) {
    return;
  }
  if (owner_.overlay_browser_ && owner_.overlay_browser_->RequestFocus()) {
    return;
  }
  if (owner_.with_tabs_ && owner_.tab_manager_) {
    if (CefRefPtr<CefBrowserView> view =
            owner_.tab_manager_->GetActiveBrowserView()) {
      view->RequestFocus();
      return;
    }
  }
  if (owner_.browser_view_) {
    owner_.browser_view_->RequestFocus();
  }
}

void ViewsWindowOperations::MaybeRequestBrowserFocus() {
  CefRefPtr<CefBrowser> browser = owner_.GetActiveBrowser();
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

  ViewsWindow::Delegate* popup_delegate =
      owner_.delegate_->GetDelegateForPopup(client);
  if (!popup_delegate) {
    return nullptr;
  }
  CHECK(popup_delegate != owner_.delegate_);

  // The popup's window shows only its browser: no tabs, no sidebar.
  return new ViewsWindow(
      is_devtools ? WindowType::DEVTOOLS : WindowType::NORMAL, popup_delegate,
      nullptr, owner_.command_line_);
}

bool ViewsWindowOperations::OnPopupBrowserViewCreated(
    CefRefPtr<CefBrowserView> popup_browser_view) {
  CEF_REQUIRE_UI_THREAD();

  CefRefPtr<CefViewDelegate> popup_delegate = popup_browser_view->GetDelegate();
  CefRefPtr<ViewsWindow> popup_window =
      dynamic_cast<ViewsWindow*>(popup_delegate.get());
  if (!popup_window) {
    return false;
  }
  CHECK(popup_window != &owner_);

  popup_window->SetBrowserView(popup_browser_view);
  CefWindow::CreateTopLevelWindow(popup_window);
  return true;
}

}  // namespace client
