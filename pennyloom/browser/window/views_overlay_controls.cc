/*
 * Draws a window's controls as overlays on its content: an optional panel of window buttons in the
 * left corner, the menu button in the right corner and the location bar between them. Initialize
 * creates the overlays once the window exists, and UpdateControls must follow, because the
 * location bar has no size until then. Button presses come back through OnButtonPressed, which
 * finds the command in the button's id. |window_maximized_| remembers the state that the maximise
 * button's label shows, and Destroy drops the window so that later calls do nothing.
 */
#include "pennyloom/browser/window/views_overlay_controls.h"

#include <algorithm>

#include "include/base/cef_logging.h"
#include "include/views/cef_box_layout.h"
#include "pennyloom/browser/client/views_style.h"

namespace client {

namespace {

constexpr int kInset = 4;
// The location bar leaves this much room on each side for the corners'
// buttons; below twice this width it is hidden.
constexpr int kLocationBarMargin = 100;
constexpr int kMinimumLocationBarWidth = 200;
// ARGB: an alpha of 0xCC is 204 of 255, white at 80 percent, so the content shows through.
constexpr cef_color_t kControlBackground = 0xCCFFFFFF;

// The vertical inset goes to the docked edge alone; the sides get one either way.
CefInsets ControlInsets(bool bottom) {
  return bottom ? CefInsets(0, kInset, kInset, kInset)
                : CefInsets(kInset, kInset, 0, kInset);
}

void AddRegion(CefRefPtr<CefOverlayController> controller,
               std::vector<CefDraggableRegion>& regions) {
  // A destroyed overlay can leave a non-null controller behind, so validity is tested before
  // visibility.
  if (controller && controller->IsValid() && controller->IsVisible()) {
    regions.emplace_back(controller->GetBounds(), /*draggable=*/false);
  }
}

}  // namespace

ViewsOverlayControls::ViewsOverlayControls(bool with_window_buttons,
                                           bool use_bottom_controls)
    : with_window_buttons_(with_window_buttons),
      use_bottom_controls_(use_bottom_controls) {}

// static
const char* ViewsOverlayControls::GetLabel(Command command, bool maximized) {
  switch (command) {
    case Command::kMinimize:
      return "-";
    case Command::kMaximize:
      return maximized ? "O" : "o";
    case Command::kClose:
      return "X";
  }
  CHECK(false) << "unknown overlay command";
  return "";
}

CefRefPtr<CefLabelButton> ViewsOverlayControls::CreateButton(Command command) {
  CefRefPtr<CefLabelButton> button = CefLabelButton::CreateLabelButton(
      this, GetLabel(command, window_maximized_));
  button->SetID(static_cast<int>(command));
  button->SetInkDropEnabled(true);
  // A click must not take the keyboard focus away from the page.
  button->SetFocusable(false);
  return button;
}

void ViewsOverlayControls::Initialize(CefRefPtr<CefWindow> window,
                                      CefRefPtr<CefMenuButton> menu_button,
                                      CefRefPtr<CefView> location_bar,
                                      bool is_chrome_toolbar) {
  CHECK(!window_);
  CHECK(menu_button);
  CHECK(location_bar);
  window_ = window;
  // Must precede CreateButton, which picks the maximise label from it.
  window_maximized_ = window_->IsMaximized();
  const CefInsets insets = ControlInsets(use_bottom_controls_);

  if (with_window_buttons_) {
    panel_ = CefPanel::CreatePanel(this);
    CefBoxLayoutSettings settings;
    settings.horizontal = true;
    panel_->SetToBoxLayout(settings);
    // The order fixes the child indexes: the maximise button is at 1, where
    // MaybeUpdateMaximizeButton looks for it.
    for (Command command :
         {Command::kClose, Command::kMaximize, Command::kMinimize}) {
      panel_->AddChildView(CreateButton(command));
    }
    panel_controller_ = window_->AddOverlayView(
        panel_,
        use_bottom_controls_ ? CEF_DOCKING_MODE_BOTTOM_LEFT
                             : CEF_DOCKING_MODE_TOP_LEFT,
        /*can_activate=*/false);
    panel_controller_->SetInsets(insets);
    panel_controller_->SetVisible(true);
  }

  menu_button->SetBackgroundColor(kControlBackground);
  menu_controller_ = window_->AddOverlayView(menu_button,
                                             use_bottom_controls_
                                                 ? CEF_DOCKING_MODE_BOTTOM_RIGHT
                                                 : CEF_DOCKING_MODE_TOP_RIGHT,
                                             /*can_activate=*/false);
  menu_controller_->SetInsets(insets);
  menu_controller_->SetVisible(true);

  location_bar_ = location_bar;
  location_bar_is_chrome_toolbar_ = is_chrome_toolbar;
  // 0 has an alpha of 0, so no colour is painted behind a Chrome toolbar.
  location_bar_->SetBackgroundColor(is_chrome_toolbar ? 0 : kControlBackground);
  // Sized by UpdateControls(). Activatable, so that typing reaches it.
  location_controller_ = window_->AddOverlayView(
      location_bar_, CEF_DOCKING_MODE_CUSTOM, /*can_activate=*/true);
}

void ViewsOverlayControls::Destroy() {
  window_ = nullptr;
  // The loop goes over the members' addresses, so that the fields themselves become null and not
  // copies of them.
  for (CefRefPtr<CefOverlayController>* controller :
       {&panel_controller_, &menu_controller_, &location_controller_}) {
    if (*controller && (*controller)->IsValid()) {
      (*controller)->Destroy();
    }
    *controller = nullptr;
  }
  panel_ = nullptr;
  location_bar_ = nullptr;
}

void ViewsOverlayControls::UpdateControls() {
  // Initialize sets |location_controller_| last, so a layout that runs in the middle of it also
  // stops here.
  if (!window_ || !location_controller_) {
    return;
  }
  const CefRect window_bounds = window_->GetBounds();
  // A window 400 wide leaves 200 and just shows the bar; at 399 it gets 199 and is hidden.
  const int width = window_bounds.width - 2 * kLocationBarMargin;
  int height = menu_controller_->GetSize().height;
  if (location_bar_is_chrome_toolbar_) {
    height = std::max(height, location_bar_->GetPreferredSize().height);
  }
  // In a 600 high window a bar 32 high starts at 4, or at 600 - 32 - 4 = 564 with bottom controls.
  const int y =
      use_bottom_controls_ ? window_bounds.height - height - kInset : kInset;
  if (width >= kMinimumLocationBarWidth) {
    location_bar_->SetSize(CefSize(width, height));
    location_controller_->SetBounds(
        CefRect(kLocationBarMargin, y, width, height));
    location_controller_->SetVisible(true);
  } else {
    location_controller_->SetVisible(false);
  }
  MaybeUpdateMaximizeButton();
}

void ViewsOverlayControls::MaybeUpdateMaximizeButton() {
  if (!with_window_buttons_ || !window_ || !panel_) {
    return;
  }
  // Reached on each layout, so the label is touched only when the state really changed.
  if (window_->IsMaximized() == window_maximized_) {
    return;
  }
  window_maximized_ = !window_maximized_;
  CefRefPtr<CefButton> button = panel_->GetChildViewAt(1)->AsButton();
  CHECK(button->GetID() == static_cast<int>(Command::kMaximize));
  button->AsLabelButton()->SetText(
      GetLabel(Command::kMaximize, window_maximized_));
  panel_controller_->SizeToPreferredSize();
}

void ViewsOverlayControls::UpdateDraggableRegions(
    std::vector<CefDraggableRegion>& window_regions) {
  AddRegion(panel_controller_, window_regions);
  AddRegion(menu_controller_, window_regions);
  AddRegion(location_controller_, window_regions);
}

void ViewsOverlayControls::OnButtonPressed(CefRefPtr<CefButton> button) {
  if (!window_) {
    return;
  }
  const auto command = static_cast<Command>(button->GetID());
  switch (command) {
    case Command::kMinimize:
      window_->Minimize();
      break;
    case Command::kMaximize:
      if (window_->IsMaximized()) {
        window_->Restore();
      } else {
        window_->Maximize();
      }
      break;
    case Command::kClose:
      window_->Close();
      // The button may go away with its window, so it is not touched after Close.
      return;
  }
  // The press ends here; redraw the button as at rest.
  button->SetState(CEF_BUTTON_STATE_NORMAL);
  button->SetInkDropEnabled(false);
  button->SetInkDropEnabled(true);
  if (command == Command::kMaximize) {
    // If the window has not changed state yet, nothing happens here and the next UpdateControls
    // corrects the label.
    MaybeUpdateMaximizeButton();
  }
}

void ViewsOverlayControls::OnThemeChanged(CefRefPtr<CefView> view) {
  views_style::OnThemeChanged(view);
}

}  // namespace client
