/*
 * Shows one browser view either in an overlay on the owner's window or in a top-level window of
 * its own. |browser_view_| tells which: it is set while this object holds the view and null while
 * the pop-out window's delegate does. Initialize comes first and runs once; ToggleBrowserView then
 * chooses between PopOut and PopIn, and Destroy cuts the links to owner, window and page. The
 * delegate reaches back through a weak pointer, so a window that closes late finds no overlay
 * instead of a dead one.
 */
#include "pennyloom/browser/window/views_overlay_browser.h"

#include "include/base/cef_logging.h"
#include "include/views/cef_window_delegate.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/window/views_window.h"

namespace client {

namespace {

constexpr int kMinimumSize = 200;

// Registers the pop-out key on |window|.
void AddPopOutAccelerator(CefRefPtr<CefWindow> window) {
  // Both the owner's window and the pop-out window get this key, so the same command moves the
  // page in either direction. High priority takes it ahead of the page.
  const commands::Key key =
      commands::KeyOf(commands::kPopOutOverlay, commands::kWindowAccelerator);
  window->SetAccelerator(
      commands::kPopOutOverlay, key.key_code, key.modifiers & commands::kShift,
      key.modifiers & commands::kControl, key.modifiers & commands::kAlt,
      /*high_priority=*/true);
}

// The top-level window that shows the overlay's browser view while it is
// popped out. Closing it returns the page to the overlay while the overlay
// exists and the page is not closing.
class PopoutWindowDelegate : public CefWindowDelegate {
 public:
  PopoutWindowDelegate(base::WeakPtr<ViewsOverlayBrowser> overlay,
                       CefRefPtr<CefBrowserView> browser_view)
      : overlay_(overlay), browser_view_(browser_view) {}

  PopoutWindowDelegate(const PopoutWindowDelegate&) = delete;
  PopoutWindowDelegate& operator=(const PopoutWindowDelegate&) = delete;

  static PopoutWindowDelegate* GetForWindow(CefRefPtr<CefWindow> window) {
    return static_cast<PopoutWindowDelegate*>(window->GetDelegate().get());
  }

  // Hands the browser view back and forgets the overlay.
  CefRefPtr<CefBrowserView> DetachBrowserView() {
    // With the overlay and the view both gone from here, the Close that follows in PopIn passes
    // through CanClose and OnWindowClosing without toggling again or closing the browser.
    overlay_.reset();
    CefRefPtr<CefBrowserView> browser_view = browser_view_;
    browser_view_ = nullptr;
    return browser_view;
  }

  // The overlay is going away: closing the window no longer returns the page.
  void OverlayDestroyed() { overlay_.reset(); }

  void OnWindowCreated(CefRefPtr<CefWindow> window) override {
    window->AddChildView(browser_view_);
    window->Show();
    AddPopOutAccelerator(window);
    browser_view_->RequestFocus();
  }

  void OnWindowClosing(CefRefPtr<CefWindow> window) override {
    // Runs after CanClose, which sets the flag just for a page that is staying open. The toggle
    // takes the PopIn path, since the overlay's |browser_view_| is null while this window holds
    // the view.
    if (overlay_ && return_to_overlay_) {
      overlay_->ToggleBrowserView();
    }
  }

  void OnWindowDestroyed(CefRefPtr<CefWindow> window) override {
    // Reached with an overlay still set when the window closed together with its page; after PopIn
    // or Destroy the link is already cut.
    if (overlay_) {
      overlay_->PopOutWindowDestroyed();
      overlay_.reset();
    }
    browser_view_ = nullptr;
  }

  bool CanClose(CefRefPtr<CefWindow> window) override {
    // Three outcomes: with an overlay and a page that is not closing, the window may close and the
    // page goes back; with any other live browser, TryCloseBrowser decides, so a refusal keeps the
    // window open; without a browser nothing holds the window.
    CefRefPtr<CefBrowser> browser =
        browser_view_ ? browser_view_->GetBrowser() : nullptr;
    if (overlay_ && browser && !browser->GetHost()->IsReadyToBeClosed()) {
      return_to_overlay_ = true;
      return true;
    }
    if (browser) {
      return browser->GetHost()->TryCloseBrowser();
    }
    return true;
  }

  bool OnAccelerator(CefRefPtr<CefWindow> window, int command_id) override {
    return overlay_ && overlay_->OnAccelerator(window, command_id);
  }
  bool IsAcceleratorRepeatable(CefRefPtr<CefWindow> window,
                               int command_id) override {
    return commands::StepsWhileHeld(command_id);
  }

  cef_runtime_style_t GetWindowRuntimeStyle() override {
    return browser_view_ ? browser_view_->GetRuntimeStyle()
                         : CEF_RUNTIME_STYLE_DEFAULT;
  }

 private:
  base::WeakPtr<ViewsOverlayBrowser> overlay_;
  CefRefPtr<CefBrowserView> browser_view_;
  bool return_to_overlay_ = false;

  IMPLEMENT_REFCOUNTING(PopoutWindowDelegate);
};

}  // namespace

ViewsOverlayBrowser::ViewsOverlayBrowser(ViewsWindow* owner) : owner_(owner) {}

void ViewsOverlayBrowser::Initialize(
    CefRefPtr<CefWindow> window,
    CefRefPtr<CefClient> client,
    const std::string& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefRequestContext> request_context) {
  CHECK(!window_);
  window_ = window;
  CHECK(window_);

  AddPopOutAccelerator(window_);

  browser_view_ = CefBrowserView::CreateBrowserView(
      client, url, settings, nullptr, request_context, this);
  CHECK(browser_view_);

  // Unsized until the window's first layout places it.
  AddOverlay();
}

void ViewsOverlayBrowser::AddOverlay() {
  controller_ = window_->AddOverlayView(browser_view_, CEF_DOCKING_MODE_CUSTOM,
                                        /*can_activate=*/true);
  CHECK(controller_);
}

void ViewsOverlayBrowser::DestroyController() {
  controller_->Destroy();
  controller_ = nullptr;
}

void ViewsOverlayBrowser::Destroy() {
  window_ = nullptr;
  // |owner_| is cleared before any teardown call, so popup callbacks that arrive meanwhile see
  // null; the local copy serves the one last region update.
  ViewsWindow* owner = owner_;
  owner_ = nullptr;

  if (popout_window_) {
    // Cutting the link first makes CanClose ask the page to close instead of sending it back to an
    // overlay that is ending.
    PopoutWindowDelegate::GetForWindow(popout_window_)->OverlayDestroyed();
    popout_window_->Close();
    popout_window_ = nullptr;
  }

  if (controller_) {
    if (controller_->IsValid()) {
      controller_->Destroy();
    }
    controller_ = nullptr;
    owner->UpdateDraggableRegions();
  }

  if (browser_view_) {
    CHECK(browser_view_->HasOneRef());
    browser_view_ = nullptr;
  }
}

bool ViewsOverlayBrowser::IsValid() const {
  return (controller_ && controller_->IsValid()) || popout_window_;
}

void ViewsOverlayBrowser::ToggleBrowserView() {
  if (browser_view_) {
    PopOut();
  } else {
    PopIn();
  }
  owner_->UpdateDraggableRegions();
}

void ViewsOverlayBrowser::PopOut() {
  CHECK(browser_view_);
  CHECK(controller_ && controller_->IsValid());

  // The overlay has to go first, because it holds a reference to the view and the next check
  // demands that this object's is the only one.
  DestroyController();
  CHECK(browser_view_->HasOneRef());
  CHECK(!popout_window_);

  // The window's delegate takes the view; it joins the window once created.
  popout_window_ = CefWindow::CreateTopLevelWindow(
      new PopoutWindowDelegate(weak_factory_.GetWeakPtr(), browser_view_));
  browser_view_ = nullptr;
}

void ViewsOverlayBrowser::PopIn() {
  CHECK(!browser_view_);
  CHECK(popout_window_);
  CefRefPtr<CefView> focused_view = window_->GetFocusedView();

  browser_view_ =
      PopoutWindowDelegate::GetForWindow(popout_window_)->DetachBrowserView();

  // Must be read before RemoveChildView, which takes the view out of the window whose focus is
  // being tested.
  const bool had_focus =
      popout_window_->IsActive() && browser_view_->HasFocus();
  popout_window_->RemoveChildView(browser_view_);
  popout_window_->Close();
  popout_window_ = nullptr;
  CHECK(browser_view_->HasOneRef());

  AddOverlay();
  // The new overlay has no size yet; UpdateBounds recorded the latest insets even while the page
  // was popped out.
  UpdateBounds(last_insets_);

  if (had_focus) {
    browser_view_->RequestFocus();
  } else if (focused_view) {
    focused_view->RequestFocus();
  }
}

void ViewsOverlayBrowser::UpdateBounds(CefInsets insets) {
  last_insets_ = insets;
  if (!controller_) {
    return;
  }

  const CefRect window_bounds = window_->GetBounds();
  // A 1000 by 700 window with insets of 80 at the top and 10 on the other sides gives 980 by 610
  // at (10, 80).
  const CefRect bounds(insets.left, insets.top,
                       window_bounds.width - insets.left - insets.right,
                       window_bounds.height - insets.top - insets.bottom);
  const CefSize minimum = browser_view_->GetMinimumSize();
  if (bounds.width >= minimum.width && bounds.height >= minimum.height) {
    controller_->SetSize(CefSize(bounds.width, bounds.height));
    controller_->SetBounds(bounds);
    controller_->SetVisible(true);
  } else {
    controller_->SetVisible(false);
  }
}

void ViewsOverlayBrowser::UpdateDraggableRegions(
    std::vector<CefDraggableRegion>& window_regions) {
  if (controller_ && controller_->IsVisible()) {
    window_regions.emplace_back(controller_->GetBounds(), /*draggable=*/false);
  }
}

bool ViewsOverlayBrowser::OnAccelerator(CefRefPtr<CefWindow> window,
                                        int command_id) {
  // IsValid() matters once the browser is destroyed while docked: |browser_view_| is still set
  // then, and PopOut would fail its check for a controller.
  if (IsValid() && command_id == commands::kPopOutOverlay) {
    ToggleBrowserView();
    return true;
  }
  return false;
}

bool ViewsOverlayBrowser::RequestFocus() {
  if (browser_view_) {
    browser_view_->RequestFocus();
    return true;
  }
  return false;
}

void ViewsOverlayBrowser::PopOutWindowDestroyed() {
  popout_window_ = nullptr;
}

CefSize ViewsOverlayBrowser::GetMinimumSize(CefRefPtr<CefView> view) {
  return CefSize(kMinimumSize, kMinimumSize);
}

void ViewsOverlayBrowser::OnBrowserDestroyed(
    CefRefPtr<CefBrowserView> browser_view,
    CefRefPtr<CefBrowser> browser) {
  // A controller exists just while the page is docked; a popped-out page ends through its window's
  // delegate.
  if (controller_) {
    DestroyController();
    owner_->UpdateDraggableRegions();
  }
}

CefRefPtr<CefBrowserViewDelegate>
ViewsOverlayBrowser::GetDelegateForPopupBrowserView(
    CefRefPtr<CefBrowserView> browser_view,
    const CefBrowserSettings& settings,
    CefRefPtr<CefClient> client,
    bool is_devtools) {
  if (!owner_) {
    return nullptr;
  }
  return owner_->GetDelegateForPopupBrowserView(browser_view, settings, client,
                                                is_devtools);
}

bool ViewsOverlayBrowser::OnPopupBrowserViewCreated(
    CefRefPtr<CefBrowserView> browser_view,
    CefRefPtr<CefBrowserView> popup_browser_view,
    bool is_devtools) {
  if (!owner_) {
    return false;
  }
  return owner_->OnPopupBrowserViewCreated(browser_view, popup_browser_view,
                                           is_devtools);
}

cef_runtime_style_t ViewsOverlayBrowser::GetBrowserRuntimeStyle() {
  return CEF_RUNTIME_STYLE_ALLOY;
}

}  // namespace client
