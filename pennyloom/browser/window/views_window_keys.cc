#include "pennyloom/browser/window/views_window_keys.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/commands/key_codes.h"
#include "pennyloom/browser/window/views_window.h"

namespace client {

namespace {

using namespace key_codes;  // NOLINT

}  // namespace

ViewsWindowKeys::ViewsWindowKeys(ViewsWindow& owner) : owner_(owner) {}

void ViewsWindowKeys::AddAccelerators() {
  for (const commands::KeyBinding& binding : commands::AllKeyBindings()) {
    if (!(binding.uses & commands::kWindowAccelerator)) {
      continue;
    }
    const bool tab_command = binding.command == commands::kNextTab ||
                             binding.command == commands::kPreviousTab;
    // The overlay browser registers its own key on the windows showing it.
    if ((tab_command && !owner_.with_tabs_) ||
        binding.command == commands::kPopOutOverlay) {
      continue;
    }
    const uint32_t modifiers = binding.key.modifiers;
    owner_.window_->SetAccelerator(
        binding.command, binding.key.key_code, modifiers & commands::kShift,
        modifiers & commands::kControl, modifiers & commands::kAlt,
        /*high_priority=*/true);
  }
}

bool ViewsWindowKeys::OnAccelerator(CefRefPtr<CefWindow> window,
                                    int command_id) {
  CEF_REQUIRE_UI_THREAD();

  if (command_id == ViewsWindow::ID_EXIT) {
    owner_.delegate_->OnExit();
    return true;
  }

  if (owner_.with_tabs_ && owner_.tab_manager_ &&
      (command_id == ViewsWindow::ID_NEXT_TAB ||
       command_id == ViewsWindow::ID_PREV_TAB)) {
    owner_.commands_->SelectNeighbourTab(
        command_id == ViewsWindow::ID_NEXT_TAB ? 1 : -1);
    return true;
  }

  if (owner_.overlay_browser_) {
    return owner_.overlay_browser_->OnAccelerator(window, command_id);
  }
  return false;
}

bool ViewsWindowKeys::RunWindowKeyBeforePage(const CefKeyEvent& event) {
  CEF_REQUIRE_UI_THREAD();
  if (!owner_.window_ || !owner_.with_controls_ ||
      event.type != KEYEVENT_RAWKEYDOWN) {
    return false;
  }
  const commands::KeyBinding* binding = commands::FindKeyBinding(
      commands::kWindowKey, event.windows_key_code, event.modifiers);
  return binding && owner_.commands_->ExecuteKeyCommand(binding->command);
}

bool ViewsWindowKeys::RunWindowKeyBeforeOmnibar(const CefKeyEvent& event) {
  CEF_REQUIRE_UI_THREAD();
  // The omnibar's page acts on these keys itself, in order with the keys
  // typed before them (a script the window sent could overtake keys still
  // on their way to the page): Escape first closes the suggestions and
  // gives the address back, and stops a load when there is nothing to
  // undo; the address key, pressed while the omnibar has the keys, selects
  // the address again.
  const commands::KeyBinding* binding = commands::FindKeyBinding(
      commands::kWindowKey, event.windows_key_code, event.modifiers);
  if (binding && (binding->command == commands::kStopLoading ||
                  binding->command == commands::kFocusLocation)) {
    return false;
  }
  return RunWindowKeyBeforePage(event);
}

bool ViewsWindowKeys::OnWindowKeyEvent(const CefKeyEvent& event) {
  CEF_REQUIRE_UI_THREAD();

  if (!owner_.window_ || event.type != KEYEVENT_RAWKEYDOWN) {
    return false;
  }
  if (owner_.omnibar_ && owner_.omnibar_->OnWindowKeyEvent(event)) {
    return true;
  }
  const int key_code = event.windows_key_code;
  const commands::KeyBinding* binding =
      commands::FindKeyBinding(commands::kWindowKey, key_code, event.modifiers);
  if (!owner_.with_controls_) {
    // A DevTools window and a dialog window close on the keys that close a
    // window; a dialog also on Escape its page left, as dialogs do.
    const bool close_key =
        binding && (binding->command == commands::kCloseTab ||
                    binding->command == commands::kCloseWindow);
    const bool is_dialog = owner_.type_ == WindowType::DIALOG;
    const bool escape = binding && binding->command == commands::kStopLoading;
    if ((close_key && (is_dialog || owner_.type_ == WindowType::DEVTOOLS)) ||
        (escape && is_dialog)) {
      owner_.window_->Close();
      return true;
    }
    return false;
  }

  if (binding && owner_.commands_->ExecuteKeyCommand(binding->command)) {
    return true;
  }

  if (key_code == kKeyAlt) {
    ToggleMenuFocus();
    return true;
  }
  return false;
}

void ViewsWindowKeys::ToggleMenuFocus() {
  const bool had_focus = menu_has_focus_;
  const int last_focused_view = last_focused_view_;
  SetMenuFocusable(!had_focus);
  if (had_focus && last_focused_view != 0) {
    if (CefRefPtr<CefView> view =
            owner_.window_->GetViewForID(last_focused_view)) {
      view->RequestFocus();
    }
  }
}

bool ViewsWindowKeys::OnAddressKeyEvent(CefRefPtr<CefTextfield> textfield,
                                        const CefKeyEvent& event) {
  CEF_REQUIRE_UI_THREAD();
  CHECK_EQ(ViewsWindow::ID_URL_TEXTFIELD, textfield->GetID());

  if (!owner_.window_ || event.type != KEYEVENT_RAWKEYDOWN) {
    return false;
  }
  CefRefPtr<CefBrowser> browser = owner_.GetActiveBrowser();
  if (event.windows_key_code == kKeyReturn) {
    const CefString url = textfield->GetText();
    if (browser && !url.empty()) {
      browser->GetMainFrame()->LoadURL(url);
      // The page takes the keys next (scrolling, its own fields).
      owner_.RequestBrowserFocus();
    }
    return true;
  }
  if (event.windows_key_code == kKeyEscape && browser) {
    // Drop the edit: the field shows the page's address again.
    textfield->SetText(browser->GetMainFrame()->GetURL());
    textfield->SelectAll(false);
    return true;
  }
  return false;
}

void ViewsWindowKeys::OnButtonPressed(CefRefPtr<CefButton> button) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(owner_.with_controls_);

  CefRefPtr<CefBrowser> browser = owner_.GetActiveBrowser();
  if (!browser) {
    return;
  }
  switch (button->GetID()) {
    case ViewsWindow::ID_BACK_BUTTON:
      browser->GoBack();
      break;
    case ViewsWindow::ID_FORWARD_BUTTON:
      browser->GoForward();
      break;
    case ViewsWindow::ID_STOP_BUTTON:
      browser->StopLoad();
      break;
    case ViewsWindow::ID_RELOAD_BUTTON:
      browser->Reload();
      break;
    default:
      // The menu button opens its menu through OnMenuButtonPressed().
      break;
  }
}

void ViewsWindowKeys::OnFocus(int view_id) {
  last_focused_view_ = view_id;
  if (menu_has_focus_ && view_id != ViewsWindow::ID_MENU_BUTTON) {
    SetMenuFocusable(false);
  }
}

void ViewsWindowKeys::SetMenuFocusable(bool focusable) {
  if (!owner_.window_ || !owner_.with_controls_) {
    return;
  }
  if (owner_.menu_button_) {
    owner_.menu_button_->SetFocusable(focusable);
    if (focusable) {
      owner_.menu_button_->RequestFocus();
    }
  }
  menu_has_focus_ = focusable;
}

}  // namespace client
