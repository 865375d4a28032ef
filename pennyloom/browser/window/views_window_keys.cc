#include "pennyloom/browser/window/views_window_keys.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/commands/key_codes.h"
#include "pennyloom/browser/window/views_window.h"
#include "pennyloom/browser/window/views_window_util.h"

namespace client {

namespace {

using namespace key_codes;  // NOLINT

}  // namespace

ViewsWindowKeys::ViewsWindowKeys(Host& host) : host_(host) {}

void ViewsWindowKeys::AddAccelerators() {
  for (const commands::KeyBinding& binding : commands::AllKeyBindings()) {
    if (!(binding.uses & commands::kWindowAccelerator)) {
      continue;
    }
    const bool tab_command = binding.command == commands::kNextTab ||
                             binding.command == commands::kPreviousTab;
    // The overlay browser registers its own key on the windows showing it.
    if ((tab_command && !host_.IsTabsEnabled()) ||
        binding.command == commands::kPopOutOverlay) {
      continue;
    }
    const uint32_t modifiers = binding.key.modifiers;
    host_.GetWindow()->SetAccelerator(
        binding.command, binding.key.key_code, modifiers & commands::kShift,
        modifiers & commands::kControl, modifiers & commands::kAlt,
        /*high_priority=*/true);
  }
}

bool ViewsWindowKeys::OnAccelerator(CefRefPtr<CefWindow> window,
                                    int command_id) {
  CEF_REQUIRE_UI_THREAD();

  if (command_id == ViewsWindow::ID_EXIT) {
    host_.RequestExit();
    return true;
  }

  if (host_.IsTabsEnabled() && host_.GetTabManager() &&
      (command_id == ViewsWindow::ID_NEXT_TAB ||
       command_id == ViewsWindow::ID_PREV_TAB)) {
    host_.SelectNeighbourTab(command_id == ViewsWindow::ID_NEXT_TAB ? 1 : -1);
    return true;
  }

  if (ViewsOverlayBrowser* overlay_browser = host_.GetOverlayBrowser().get()) {
    return overlay_browser->OnAccelerator(window, command_id);
  }
  return false;
}

bool ViewsWindowKeys::RunWindowKeyBeforePage(const CefKeyEvent& event) {
  CEF_REQUIRE_UI_THREAD();
  if (!host_.GetWindow() || !host_.HasControls() ||
      event.type != KEYEVENT_RAWKEYDOWN) {
    return false;
  }
  const commands::KeyBinding* binding = commands::FindKeyBinding(
      commands::kWindowKey, event.windows_key_code, event.modifiers);
  return binding && RunKeyCommand(binding->command, event);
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

  if (!host_.GetWindow() || event.type != KEYEVENT_RAWKEYDOWN) {
    return false;
  }
  PennyloomOmnibar* native_omnibar = host_.GetNativeOmnibar().get();
  if (native_omnibar && native_omnibar->OnWindowKeyEvent(event)) {
    return true;
  }
  const int key_code = event.windows_key_code;
  const commands::KeyBinding* binding =
      commands::FindKeyBinding(commands::kWindowKey, key_code, event.modifiers);
  if (!host_.HasControls()) {
    // A DevTools window and a dialog window close on the keys that close a
    // window; a dialog also on Escape its page left, as dialogs do.
    const bool close_key =
        binding && (binding->command == commands::kCloseTab ||
                    binding->command == commands::kCloseWindow);
    const bool is_dialog = host_.GetWindowType() == WindowType::DIALOG;
    const bool escape = binding && binding->command == commands::kStopLoading;
    const bool is_devtools = host_.GetWindowType() == WindowType::DEVTOOLS;
    if ((close_key && (is_dialog || is_devtools)) || (escape && is_dialog)) {
      // Held down, the key closes this window only: its repeats would
      // close the next one.
      if (commands::KeyEventRuns(binding->command, event.modifiers)) {
        host_.GetWindow()->Close();
      }
      return true;
    }
    return false;
  }

  if (binding && RunKeyCommand(binding->command, event)) {
    return true;
  }

  if (key_code == kKeyAlt) {
    ToggleMenuFocus();
    return true;
  }
  return false;
}

bool ViewsWindowKeys::RunKeyCommand(int command_id, const CefKeyEvent& event) {
  // A held key's repeats are taken where its press acts, and run only a
  // command that steps.
  if (!commands::KeyEventRuns(command_id, event.modifiers)) {
    return true;
  }
  return host_.ExecuteKeyCommand(command_id);
}

bool ViewsWindowKeys::IsAcceleratorRepeatable(int command_id) const {
  return commands::StepsWhileHeld(command_id);
}

void ViewsWindowKeys::ToggleMenuFocus() {
  const bool had_focus = menu_has_focus_;
  const int last_focused_view = last_focused_view_;
  SetMenuFocusable(!had_focus);
  if (had_focus && last_focused_view != 0) {
    if (CefRefPtr<CefView> view =
            host_.GetWindow()->GetViewForID(last_focused_view)) {
      view->RequestFocus();
    }
  }
}

bool ViewsWindowKeys::OnAddressKeyEvent(CefRefPtr<CefTextfield> textfield,
                                        const CefKeyEvent& event) {
  CEF_REQUIRE_UI_THREAD();
  CHECK_EQ(ViewsWindow::ID_URL_TEXTFIELD, textfield->GetID());

  if (!host_.GetWindow() || event.type != KEYEVENT_RAWKEYDOWN) {
    return false;
  }
  CefRefPtr<CefBrowser> browser = host_.GetActiveBrowser();
  if (event.windows_key_code == kKeyReturn) {
    const CefString url = textfield->GetText();
    if (browser && !url.empty()) {
      browser->GetMainFrame()->LoadURL(url);
      // The page takes the keys next (scrolling, its own fields).
      host_.RequestBrowserFocus();
    }
    return true;
  }
  if (event.windows_key_code == kKeyEscape && browser) {
    // Drop the edit: the field shows the page's address again.
    textfield->SetText(
        views_window_util::AddressFieldText(browser->GetMainFrame()->GetURL()));
    textfield->SelectAll(false);
    return true;
  }
  return false;
}

void ViewsWindowKeys::OnButtonPressed(CefRefPtr<CefButton> button) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(host_.HasControls());

  CefRefPtr<CefBrowser> browser = host_.GetActiveBrowser();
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
  if (!host_.GetWindow() || !host_.HasControls()) {
    return;
  }
  if (CefMenuButton* menu_button = host_.GetMenuButton().get()) {
    menu_button->SetFocusable(focusable);
    if (focusable) {
      menu_button->RequestFocus();
    }
  }
  menu_has_focus_ = focusable;
}

}  // namespace client
