/*
 * Builds two context submenus and carries out their commands. Building reads the theme from the
 * browser's request context, checks the matching items and stores their indexes; executing updates
 * those indexes and writes the theme back. The test items have no such outside source, so their
 * state lives only in this object. Indexes are computed as distances between command ids, so the
 * ids of each group must stay consecutive and in menu order.
 */
#include "pennyloom/browser/client/context_menu_test_items.h"

#include <iterator>

#include "include/base/cef_logging.h"
#include "include/cef_request_context.h"
#include "pennyloom/browser/commands/command_menu.h"

namespace client {

namespace {

// Indexed by distance from the default colour's command id: default, red, green, blue, as opaque
// ARGB apart from the default's 0. Reordering the table or the ids alone would apply the wrong
// colour.
constexpr cef_color_t kThemeColors[] = {0, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};

}  // namespace

void ContextMenuTestItems::Build(CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefMenuModel> model,
                                 bool use_alloy_style) {
  // The separator divides these submenus from items already in the menu; an empty menu would
  // otherwise begin with one.
  if (model->GetCount() > 0) {
    model->AddSeparator();
  }

  // Test context menu features.
  CefRefPtr<CefMenuModel> submenu =
      commands::AddCommandSubMenu(model, commands::kContextMenuTestSubmenu);
  commands::AddCommandCheckItem(submenu, commands::kContextMenuTestCheckItem);
  commands::AddCommandRadioItem(submenu, commands::kContextMenuTestRadioItem1,
                                0);
  commands::AddCommandRadioItem(submenu, commands::kContextMenuTestRadioItem2,
                                0);
  commands::AddCommandRadioItem(submenu, commands::kContextMenuTestRadioItem3,
                                0);
  if (state_.check_item) {
    submenu->SetChecked(commands::kContextMenuTestCheckItem, true);
  }
  submenu->SetChecked(commands::kContextMenuTestRadioItem1 + state_.radio_item,
                      true);

  // Theme selection.
  CefRefPtr<CefMenuModel> theme_menu =
      commands::AddCommandSubMenu(model, commands::kThemeSubmenu);
  // Modes share group 1 and colours group 2, so checking a colour leaves the checked mode alone.
  commands::AddCommandRadioItem(theme_menu, commands::kThemeModeSystem, 1);
  commands::AddCommandRadioItem(theme_menu, commands::kThemeModeLight, 1);
  commands::AddCommandRadioItem(theme_menu, commands::kThemeModeDark, 1);
  theme_menu->AddSeparator();
  commands::AddCommandRadioItem(theme_menu, commands::kThemeColorDefault, 2);
  commands::AddCommandRadioItem(theme_menu, commands::kThemeColorRed, 2);
  commands::AddCommandRadioItem(theme_menu, commands::kThemeColorGreen, 2);
  commands::AddCommandRadioItem(theme_menu, commands::kThemeColorBlue, 2);
  if (!use_alloy_style) {
    theme_menu->AddSeparator();
    commands::AddCommandItem(theme_menu, commands::kThemeColorCustom);
  }

  // The scheme the request context shows now.
  CefRefPtr<CefRequestContext> request_context =
      browser->GetHost()->GetRequestContext();
  const cef_color_variant_t mode = request_context->GetChromeColorSchemeMode();
  int mode_id;
  switch (mode) {
    case CEF_COLOR_VARIANT_SYSTEM:
      mode_id = commands::kThemeModeSystem;
      break;
    case CEF_COLOR_VARIANT_LIGHT:
      mode_id = commands::kThemeModeLight;
      break;
    case CEF_COLOR_VARIANT_DARK:
      mode_id = commands::kThemeModeDark;
      break;
    // A variant with no menu item ends the process instead of leaving the mode unchecked.
    default:
      CHECK(false);
      return;
  }
  theme_menu->SetChecked(mode_id, true);
  // The stored mode follows the request context at each build, so a change made elsewhere replaces
  // it. Dark, the third mode, is stored as 2.
  state_.chrome_theme_mode = mode_id - commands::kThemeModeSystem;

  const cef_color_t color = request_context->GetChromeColorSchemeColor();
  // A colour outside the table checks none of the four items.
  for (size_t i = 0; i < std::size(kThemeColors); ++i) {
    if (color == kThemeColors[i]) {
      const int color_id = commands::kThemeColorDefault + static_cast<int>(i);
      theme_menu->SetChecked(color_id, true);
      state_.chrome_theme_color = static_cast<int>(i);
      break;
    }
  }
}

bool ContextMenuTestItems::Execute(CefRefPtr<CefBrowser> browser,
                                   int command_id) {
  if (command_id == commands::kContextMenuTestCheckItem) {
    // Toggle the check item.
    state_.check_item = !state_.check_item;
    return true;
  }
  if (command_id >= commands::kContextMenuTestRadioItem1 &&
      command_id <= commands::kContextMenuTestRadioItem3) {
    // Store the selected radio item.
    state_.radio_item = command_id - commands::kContextMenuTestRadioItem1;
    return true;
  }
  if (command_id == commands::kThemeColorCustom) {
    browser->GetMainFrame()->LoadURL("chrome://settings/manageProfile");
    return true;
  }
  // One range holds both modes and colours, so the ids must run from the system mode to blue with
  // all modes before the colours. A command changes one half of the theme, but the engine takes
  // both together, so the other half comes from the state. With dark stored as 2, choosing green
  // gives colour index 2, and dark is sent with 0xFF00FF00.
  if (command_id >= commands::kThemeModeSystem &&
      command_id <= commands::kThemeColorBlue) {
    int mode = state_.chrome_theme_mode;
    int color = state_.chrome_theme_color;
    if (command_id <= commands::kThemeModeDark) {
      mode = command_id - commands::kThemeModeSystem;
      state_.chrome_theme_mode = mode;
    } else {
      color = command_id - commands::kThemeColorDefault;
      state_.chrome_theme_color = color;
    }
    // Minus one means no value has been stored yet: the mode falls back to tonal spot and the
    // colour to 0. Otherwise the cast relies on system, light and dark being 0, 1 and 2 in the
    // engine's enum.
    const cef_color_variant_t variant =
        mode < 0 ? CEF_COLOR_VARIANT_TONAL_SPOT
                 : static_cast<cef_color_variant_t>(mode);
    const cef_color_t user_color = color < 0 ? 0 : kThemeColors[color];
    browser->GetHost()->GetRequestContext()->SetChromeColorScheme(variant,
                                                                  user_color);
    return true;
  }
  // Allow default handling to proceed.
  return false;
}

}  // namespace client
