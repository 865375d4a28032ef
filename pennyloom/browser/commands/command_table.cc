/*
 * Keeps the browser's commands, their keys and the permitted Chrome commands in constant tables,
 * and answers questions about them by walking those tables from the top. For a key event,
 * FindKeyBinding turns the key and its modifiers into a command for one use, and KeyEventRuns
 * tells whether an auto-repeat counts. Menus go the other way, from a command's number or name to
 * its row and, through MenuKeyOf, to its key. Nothing here changes at run time, so returned
 * pointers and spans stay valid. Row order matters, because a search stops at its first match.
 */
#include "pennyloom/browser/commands/command_table.h"

#include <iterator>

#include "include/cef_command_ids.h"
#include "include/internal/cef_types.h"
#include "pennyloom/browser/commands/key_codes.h"

namespace client::commands {

namespace {

using namespace key_codes;  // NOLINT

// KeyRepeat is a scoped enum, so without this constant the stepping rows would need the qualified
// name.
constexpr KeyRepeat kSteps = KeyRepeat::kSteps;

// Rows fill Command by position: id, name, label, menu action, repeat. A row that stops at the
// label has an empty action, so LookUpMenuCommand refuses it, and runs once per press. A row that
// ends in kSteps must therefore give an action first. Ids and names have to stay unique, since a
// second row with the same one would not be found. The three find rows share one action and differ
// in their id, which the menu item carries as its tag.
constexpr Command kCommands[] = {
    // Own browser's context menu.
    {kShowDevTools, "devtools.show", "&Show DevTools"},
    {kCloseDevTools, "devtools.close", "Close DevTools"},
    {kInspectElement, "devtools.inspect_element", "Inspect Element"},
    {kShowSslInformation, "page.ssl_information", "Show SSL information"},
    {kCursorChangeDisabled, "page.cursor_change_disabled",
     "Cursor change disabled"},
    {kMediaHandlingDisabled, "page.media_handling_disabled",
     "Media handling disabled"},
    {kOfflineMode, "page.offline_mode", "Offline mode"},
    {kContextMenuTestSubmenu, "context_test.submenu", "Context Menu Test"},
    {kContextMenuTestCheckItem, "context_test.check_item", "Check Item"},
    {kContextMenuTestRadioItem1, "context_test.radio_item_1", "Radio Item 1"},
    {kContextMenuTestRadioItem2, "context_test.radio_item_2", "Radio Item 2"},
    {kContextMenuTestRadioItem3, "context_test.radio_item_3", "Radio Item 3"},
    {kThemeSubmenu, "theme.submenu", "Theme"},
    {kThemeModeSystem, "theme.mode_system", "System"},
    {kThemeModeLight, "theme.mode_light", "Light"},
    {kThemeModeDark, "theme.mode_dark", "Dark"},
    {kThemeColorDefault, "theme.color_default", "Default"},
    {kThemeColorRed, "theme.color_red", "Red"},
    {kThemeColorGreen, "theme.color_green", "Green"},
    {kThemeColorBlue, "theme.color_blue", "Blue"},
    {kThemeColorCustom, "theme.color_custom", "Custom..."},

    // The tab strip's context menu of a tab.
    {kTabNewToRight, "tab_menu.new_to_right", "New Tab to the Right"},
    {kTabReload, "tab_menu.reload", "Reload"},
    {kTabDuplicate, "tab_menu.duplicate", "Duplicate"},
    {kTabPin, "tab_menu.pin", "Pin"},
    {kTabUnpin, "tab_menu.unpin", "Unpin"},
    {kTabMute, "tab_menu.mute", "Mute Site"},
    {kTabUnmute, "tab_menu.unmute", "Unmute Site"},
    {kTabMoveToNewWindow, "tab_menu.move_to_new_window",
     "Move Tab to New Window"},
    {kTabClose, "tab_menu.close", "Close"},
    {kTabCloseOthers, "tab_menu.close_others", "Close Other Tabs"},
    {kTabCloseToRight, "tab_menu.close_to_right", "Close Tabs to the Right"},

    // A tab page's context menu. The site-blocking label is built from
    // "Disable Blocking for " or "Enable Blocking for " and the domain.
    {kOpenLinkInNewTab, "page_menu.open_link_in_new_tab",
     "Open Link in New Tab"},
    {kBlockElement, "page_menu.block_element", "Block Element on This Page..."},
    {kToggleSiteBlocking, "page_menu.toggle_site_blocking", ""},
    {kReportElement, "page_menu.report_element", "Report Annoying Element"},

    // Window menus and accelerators.
    {kExit, "window.exit", "E&xit"},
    {kPopOutOverlay, "window.pop_out_overlay", "Pop Out Overlay Browser"},
    {kSignIn, "sidebar_menu.sign_in", "Sign In"},
    {kNextTab, "tabs.next", "Select Next Tab", "menuTabsNext:", kSteps},
    {kPreviousTab, "tabs.previous", "Select Previous Tab",
     "menuTabsPrevious:", kSteps},

    // The Tests commands.
    {kTestGetSource, "tests.get_source", "Get Source", "menuTestsGetSource:"},
    {kTestGetText, "tests.get_text", "Get Text", "menuTestsGetText:"},
    {kTestOtherTests, "tests.other_tests", "Other Tests",
     "menuTestsOtherTests:"},
    {kTestNewWindow, "tests.new_window", "New Window", "menuTestsWindowNew:"},
    {kTestPopupWindow, "tests.popup_window", "Popup Window",
     "menuTestsWindowPopup:"},
    {kTestDialogWindow, "tests.dialog_window", "Dialog Window",
     "menuTestsWindowDialog:"},
    {kTestPrint, "tests.print", "Print", "menuTestsPrint:"},
    {kTestRequest, "tests.request", "Request", "menuTestsRequest:"},
    {kTestBeginTracing, "tests.begin_tracing", "Begin Tracing",
     "menuTestsTracingBegin:"},
    {kTestEndTracing, "tests.end_tracing", "End Tracing",
     "menuTestsTracingEnd:"},
    {kTestZoomIn, "tests.zoom_in", "Zoom In", "menuTestsZoomIn:", kSteps},
    {kTestZoomOut, "tests.zoom_out", "Zoom Out", "menuTestsZoomOut:", kSteps},
    {kTestZoomReset, "tests.zoom_reset", "Zoom Reset",
     "menuTestsZoomReset:", kSteps},
    {kTestSetFrameRate, "tests.set_frame_rate", "Set FPS", "menuTestsSetFPS:"},
    {kTestSetScaleFactor, "tests.set_scale_factor", "Set Scale Factor",
     "menuTestsSetScaleFactor:"},
    {kTestPrintToPdf, "tests.print_to_pdf", "Print to PDF",
     "menuTestsPrintToPdf:"},
    {kTestMuteAudio, "tests.mute_audio", "Mute Audio", "menuTestsMuteAudio:"},
    {kTestUnmuteAudio, "tests.unmute_audio", "Unmute Audio",
     "menuTestsUnmuteAudio:"},
    {kTestDumpWithoutCrashing, "tests.dump_without_crashing",
     "Dump without crashing", "menuTestsDumpWithoutCrashing:"},

    // Reached by keys or by the menu bar only.
    {kNewTab, "file.new_tab", "New Tab", "menuFileNewTab:"},
    {kNewWindow, "file.new_window", "New Window", "menuFileNewWindow:"},
    {kNewPrivateWindow, "file.new_private_window", "New Private Window",
     "menuFileNewPrivateWindow:"},
    {kCloseTab, "file.close_tab", "Close Tab", "menuFileCloseTab:"},
    {kCloseWindow, "file.close_window", "Close Window", "menuFileCloseWindow:"},
    {kReopenClosedTab, "history.reopen_closed_tab", "Reopen Closed Tab",
     "menuHistoryReopenTab:"},
    {kReload, "page.reload", ""},
    {kReloadIgnoringCache, "page.reload_ignoring_cache", ""},
    {kFocusLocation, "window.focus_location", ""},
    {kBack, "history.back", "Back", "menuHistoryBack:", kSteps},
    {kForward, "history.forward", "Forward", "menuHistoryForward:", kSteps},
    {kWatchThisPage, "watching.watch_this_page", "Watch This Product...",
     "menuWatchingAdd:"},
    {kToggleSidebar, "view.toggle_sidebar", "Show Sidebar",
     "menuViewToggleSidebar:"},
    {kSidebarDevTools, "sidebar.devtools", ""},
    {kSelectTab1, "tabs.select_1", ""},
    {static_cast<CommandId>(kSelectTab1 + 1), "tabs.select_2", ""},
    {static_cast<CommandId>(kSelectTab1 + 2), "tabs.select_3", ""},
    {static_cast<CommandId>(kSelectTab1 + 3), "tabs.select_4", ""},
    {static_cast<CommandId>(kSelectTab1 + 4), "tabs.select_5", ""},
    {static_cast<CommandId>(kSelectTab1 + 5), "tabs.select_6", ""},
    {static_cast<CommandId>(kSelectTab1 + 6), "tabs.select_7", ""},
    {kSelectTab8, "tabs.select_8", ""},
    {kSelectLastTab, "tabs.select_last", ""},
    {kQuit, "app.quit", "Quit Pennyloom", "terminate:"},
    {kToggleFullscreen, "window.fullscreen", ""},
    {kStopLoading, "page.stop", ""},

    // The menu bar's own items.
    {kPrint, "file.print", "Print...", "menuFilePrint:"},
    {kMenuSignIn, "file.sign_in", "Sign In...", "menuFileSignIn:"},
    {kCreateAccount, "file.create_account", "Create Account...",
     "menuFileCreateAccount:"},
    {kSignOut, "file.sign_out", "Sign Out", "menuFileSignOut:"},
    {kOpenSettings, "app.settings", "Settings\u2026", "menuSettingsOpen:"},
    {kAbout, "app.about", "About Pennyloom", "orderFrontStandardAboutPanel:"},
    {kHome, "history.home", "Home", "menuHistoryHome:"},
    {kShowAllHistory, "history.show_all", "Show All History",
     "menuHistoryShowAll:"},
    {kClearHistory, "history.clear", "Clear History...", "menuHistoryClear:"},
    {kManageWatching, "watching.manage", "Manage Watching...",
     "menuWatchingShowAll:"},
    {kPinTab, "tabs.pin", "Pin Tab", "menuTabsPin:"},
    {kDuplicateTab, "tabs.duplicate", "Duplicate Tab", "menuTabsDuplicate:"},
    {kMuteTab, "tabs.mute", "Mute Tab", "menuTabsMute:"},
    {kCloseOtherTabs, "tabs.close_other", "Close Other Tabs",
     "menuTabsCloseOther:"},
    {kCloseTabsToRight, "tabs.close_right", "Close Tabs to Right",
     "menuTabsCloseRight:"},
    {kNewProfile, "profiles.new", "New Profile...", "menuProfilesAdd:"},
    {kGuestWindow, "profiles.guest_window", "Guest Window",
     "menuProfilesGuest:"},
    {kManageProfiles, "profiles.manage", "Manage Profiles...",
     "menuProfilesManage:"},

    // Find in page, sent to the window as Chrome commands.
    {kFind, "edit.find", "Find...", "commandDispatch:"},
    {kFindNext, "edit.find_next", "Find Next", "commandDispatch:", kSteps},
    {kFindPrevious, "edit.find_previous", "Find Previous",
     "commandDispatch:", kSteps},
};

// The header writes these bits as plain numbers and does not include CEF's types. FindKeyBinding
// compares them directly with the flags of key events, so a different value in CEF has to stop the
// build, or keys would silently cease to match.
static_assert(kShift == EVENTFLAG_SHIFT_DOWN &&
              kControl == EVENTFLAG_CONTROL_DOWN &&
              kAlt == EVENTFLAG_ALT_DOWN &&
              kCommand == EVENTFLAG_COMMAND_DOWN &&
              kKeyRepeat == EVENTFLAG_IS_REPEAT);
// These ids double as Chrome's own command numbers, so they can't be renumbered freely like the
// 33000 range. If Chrome's numbers move, the build stops here until the enum follows.
static_assert(kFind == IDC_FIND && kFindNext == IDC_FIND_NEXT &&
              kFindPrevious == IDC_FIND_PREVIOUS);

// Equals 128 | 2 = 130. Modifiers are matched exactly, so T with 130 reopens a tab while T with
// 128 opens a new one.
constexpr uint32_t kCommandShift = kCommand | kShift;

// A command may have several rows, and KeyOf returns the first that has the wanted use, so the
// preferred key goes above its aliases: kReload gives R with kCommand, not F5. Within one use a
// key and its modifiers should appear once, as FindKeyBinding would not reach a second row. The
// plus key has rows with and without Shift because modifiers must match exactly. kWatchThisPage
// has one key for the window and another for menus. Digit keys are counted from kKey1: kKey1 + 1 =
// 50 is the "2" key, and kKey1 + 8 = 57, the "9" key, selects the last tab.
constexpr KeyBinding kKeyBindings[] = {
    // The window's accelerators.
    {kExit, {kKeyX, kAlt}, kInMenus | kWindowAccelerator},
    {kNextTab,
     {kKeyTab, kControl},
     kInMenus | kWindowAccelerator | kTabPageKey},
    {kPreviousTab,
     {kKeyTab, kControl | kShift},
     kInMenus | kWindowAccelerator | kTabPageKey},
    // Registered by the overlay browser on the windows that show it.
    {kPopOutOverlay, {kKeyO, kControl | kShift}, kWindowAccelerator},

    // Command+Shift+key.
    {kToggleSidebar,
     {kKeyS, kCommandShift},
     kInMenus | kWindowKey | kTabPageKey},
    {kReloadIgnoringCache, {kKeyR, kCommandShift}, kWindowKey},
    {kReopenClosedTab, {kKeyT, kCommandShift}, kInMenus | kWindowKey},
    {kNewPrivateWindow, {kKeyN, kCommandShift}, kInMenus | kWindowKey},
    {kCloseWindow, {kKeyW, kCommandShift}, kInMenus | kWindowKey},
    {kPreviousTab, {kKeyOpenBracket, kCommandShift}, kTabPageKey},
    {kNextTab, {kKeyCloseBracket, kCommandShift}, kTabPageKey},

    // Command+key.
    {kNewTab, {kKeyT, kCommand}, kInMenus | kWindowKey | kTabPageKey},
    {kNewWindow, {kKeyN, kCommand}, kInMenus | kWindowKey},
    {kCloseTab, {kKeyW, kCommand}, kInMenus | kWindowKey | kTabPageKey},
    {kReload, {kKeyR, kCommand}, kWindowKey},
    {kFocusLocation, {kKeyL, kCommand}, kWindowKey | kTabPageKey},
    {kBack, {kKeyOpenBracket, kCommand}, kInMenus | kWindowKey},
    {kForward, {kKeyCloseBracket, kCommand}, kInMenus | kWindowKey},
    {kWatchThisPage, {kKeyD, kCommand}, kWindowKey},
    {kSelectTab1, {kKey1, kCommand}, kWindowKey | kTabPageKey},
    {static_cast<CommandId>(kSelectTab1 + 1),
     {kKey1 + 1, kCommand},
     kWindowKey | kTabPageKey},
    {static_cast<CommandId>(kSelectTab1 + 2),
     {kKey1 + 2, kCommand},
     kWindowKey | kTabPageKey},
    {static_cast<CommandId>(kSelectTab1 + 3),
     {kKey1 + 3, kCommand},
     kWindowKey | kTabPageKey},
    {static_cast<CommandId>(kSelectTab1 + 4),
     {kKey1 + 4, kCommand},
     kWindowKey | kTabPageKey},
    {static_cast<CommandId>(kSelectTab1 + 5),
     {kKey1 + 5, kCommand},
     kWindowKey | kTabPageKey},
    {static_cast<CommandId>(kSelectTab1 + 6),
     {kKey1 + 6, kCommand},
     kWindowKey | kTabPageKey},
    {kSelectTab8, {kKey1 + 7, kCommand}, kWindowKey | kTabPageKey},
    {kSelectLastTab, {kKey1 + 8, kCommand}, kWindowKey | kTabPageKey},

    // Command+Alt+key.
    {kSidebarDevTools, {kKeyI, kCommand | kAlt}, kWindowKey},

    // The keys Linux users press for the same commands.
    {kReload, {kKeyF5, 0}, kWindowKey},
    {kReloadIgnoringCache, {kKeyF5, kCommand}, kWindowKey},
    {kBack, {kKeyLeft, kAlt}, kWindowKey},
    {kForward, {kKeyRight, kAlt}, kWindowKey},
    {kTestZoomIn, {kKeyPlus, kCommand}, kWindowKey},
    {kTestZoomIn, {kKeyPlus, kCommandShift}, kWindowKey},
    {kTestZoomIn, {kKeyNumpadAdd, kCommand}, kWindowKey},
    {kTestZoomOut, {kKeyMinus, kCommand}, kWindowKey},
    {kTestZoomOut, {kKeyNumpadSubtract, kCommand}, kWindowKey},
    {kTestZoomReset, {kKey0, kCommand}, kWindowKey},
    {kTestZoomReset, {kKeyNumpad0, kCommand}, kWindowKey},
    {kToggleFullscreen, {kKeyF11, 0}, kWindowKey},
    {kShowDevTools, {kKeyF12, 0}, kWindowKey},
    {kShowDevTools, {kKeyI, kCommandShift}, kWindowKey},
    {kStopLoading, {kKeyEscape, 0}, kWindowKey},
    {kNextTab, {kKeyPageDown, kCommand}, kWindowKey | kTabPageKey},
    {kPreviousTab, {kKeyPageUp, kCommand}, kWindowKey | kTabPageKey},

    // The menu bar only.
    {kQuit, {kKeyQ, kCommand}, kInMenus},
    {kWatchThisPage, {kKeyD, kCommandShift}, kInMenus},
    {kPrint, {kKeyP, kCommand}, kInMenus},
    {kHome, {kKeyH, kCommandShift}, kInMenus},
    {kShowAllHistory, {kKeyY, kCommandShift}, kInMenus},
    {kManageWatching, {kKeyM, kCommandShift}, kInMenus},

    // Find in page: the menu's keys, and F3 as Linux users know it.
    {kFind, {kKeyF, kCommand}, kInMenus | kWindowKey},
    {kFindNext, {kKeyG, kCommand}, kInMenus | kWindowKey},
    {kFindPrevious, {kKeyG, kCommandShift}, kInMenus | kWindowKey},
    {kFindNext, {kKeyF3, 0}, kWindowKey},
    {kFindPrevious, {kKeyF3, kShift}, kWindowKey},
};

// The order here is the order of the menu, not that of the numbers. The list is a subset of the
// Tests range: kTestSetFrameRate and kTestSetScaleFactor are in the table but not in this menu, so
// a new Tests command shows up here only when it is added by hand.
constexpr CommandId kWindowTestsMenu[] = {
    kTestGetSource,
    kTestGetText,
    kTestNewWindow,
    kTestPopupWindow,
    kTestDialogWindow,
    kTestRequest,
    kTestZoomIn,
    kTestZoomOut,
    kTestZoomReset,
    kTestBeginTracing,
    kTestEndTracing,
    kTestPrint,
    kTestPrintToPdf,
    kTestMuteAudio,
    kTestUnmuteAudio,
    kTestOtherTests,
    kTestDumpWithoutCrashing,
};

// Names are kept as text, so the compiler can't catch a misspelt one as it does for the IDC
// constants in the assertion above. Entries for menus, such as IDC_EDIT_MENU, stand beside entries
// for single commands, such as IDC_CUT; each needs its own line.
constexpr const char* kAllowedAppMenuCommandNames[] = {
    "IDC_NEW_WINDOW",
    "IDC_NEW_INCOGNITO_WINDOW",
    "IDC_ZOOM_MENU",
    "IDC_ZOOM_PLUS",
    "IDC_ZOOM_NORMAL",
    "IDC_ZOOM_MINUS",
    "IDC_FULLSCREEN",
    "IDC_PRINT",
    "IDC_FIND",
    "IDC_FIND_NEXT",
    "IDC_FIND_PREVIOUS",
    "IDC_MORE_TOOLS_MENU",
    "IDC_CLEAR_BROWSING_DATA",
    "IDC_MANAGE_EXTENSIONS",
    "IDC_PERFORMANCE",
    "IDC_TASK_MANAGER",
    "IDC_DEV_TOOLS",
    "IDC_EDIT_MENU",
    "IDC_CUT",
    "IDC_COPY",
    "IDC_PASTE",
    "IDC_OPTIONS",
    "IDC_EXIT",
};

// Chrome numbers a page's editing commands apart from the app menu's, hence
// IDC_CONTENT_CONTEXT_CUT here and IDC_CUT there. IDC_PRINT is the one name in both lists, so
// dropping it from one leaves it in the other.
constexpr const char* kAllowedContextMenuCommandNames[] = {
    "IDC_BACK",
    "IDC_FORWARD",
    "IDC_RELOAD",
    "IDC_RELOAD_BYPASSING_CACHE",
    "IDC_RELOAD_CLEARING_CACHE",
    "IDC_STOP",
    "IDC_PRINT",
    "IDC_CONTENT_CONTEXT_CUT",
    "IDC_CONTENT_CONTEXT_COPY",
    "IDC_CONTENT_CONTEXT_PASTE",
    "IDC_CONTENT_CONTEXT_PASTE_AND_MATCH_STYLE",
    "IDC_CONTENT_CONTEXT_DELETE",
    "IDC_CONTENT_CONTEXT_SELECTALL",
    "IDC_CONTENT_CONTEXT_UNDO",
    "IDC_CONTENT_CONTEXT_REDO",
};

// The pairs lie flat: entries 0 and 1 bound the first range, 2 and 3 the second. Add names two at
// a time, first before last, or the later pairs shift out of step.
constexpr const char* kAllowedContextMenuRangeNames[] = {
    "IDC_CONTENT_CONTEXT_CUSTOM_FIRST",
    "IDC_CONTENT_CONTEXT_CUSTOM_LAST",
    "IDC_EXTENSIONS_CONTEXT_CUSTOM_FIRST",
    "IDC_EXTENSIONS_CONTEXT_CUSTOM_LAST",
};

}  // namespace

std::span<const Command> AllCommands() {
  return kCommands;
}

// Gives the rows of all uses together, aliases included; a caller interested in one use has to
// test the uses bits itself.
std::span<const KeyBinding> AllKeyBindings() {
  return kKeyBindings;
}

// Takes a plain int, so a number from a menu can be looked up without a cast or a check
// beforehand. kNoCommand has no row and gives null, like an unknown number. The pointer leads into
// the constant table and must not be freed.
const Command* FindCommand(int id) {
  for (const Command& command : kCommands) {
    if (command.id == id) {
      return &command;
    }
  }
  return nullptr;
}

// Compares the whole name, case included: "tabs.next" finds kNextTab, "Tabs.Next" finds nothing.
const Command* FindCommandNamed(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) {
      return &command;
    }
  }
  return nullptr;
}

// An empty result does not prove that the id is unknown: kReload has a row with an empty label.
// Use FindCommand to tell the two apart.
std::string LabelOf(int id) {
  const Command* command = FindCommand(id);
  return command ? std::string(command->label) : std::string();
}

bool StepsWhileHeld(int id) {
  const Command* command = FindCommand(id);
  return command && command->repeat == KeyRepeat::kSteps;
}

// A first press passes without a table lookup, even for an unknown id. With kCommand held, a press
// carries 128 and its repeats 128 + 8192 = 8320: for kCloseTab the first gives true and the second
// false, while for kBack both give true.
bool KeyEventRuns(int id, uint32_t event_flags) {
  return !(event_flags & kKeyRepeat) || StepsWhileHeld(id);
}

const KeyBinding* FindKeyBinding(KeyUse use, int key_code, uint32_t modifiers) {
  // The mask is 2 + 4 + 8 + 128 = 142. It drops bits such as auto-repeat and Caps Lock, which
  // would otherwise defeat the exact comparison below: 8320 & 142 = 128.
  modifiers &= kKeyModifierMask;
  for (const KeyBinding& binding : kKeyBindings) {
    // The use is tested as well as the key, so the same key can act in one place and not in
    // another: "[" with kCommandShift gives kPreviousTab for kTabPageKey and null for kWindowKey.
    if ((binding.uses & use) && binding.key.key_code == key_code &&
        binding.key.modifiers == modifiers) {
      return &binding;
    }
  }
  return nullptr;
}

// The answer depends on the use: for kNextTab, kTabPageKey gives Tab with kControl, its first row,
// while kWindowKey gives Page Down with kCommand.
Key KeyOf(int id, KeyUse use) {
  for (const KeyBinding& binding : kKeyBindings) {
    if (binding.command == id && (binding.uses & use)) {
      return binding.key;
    }
  }
  return Key();
}

// A command whose rows all lack kInMenus shows no key even though keys run it, as with kReload and
// the zoom commands.
Key MenuKeyOf(int id) {
  return KeyOf(id, kInMenus);
}

std::span<const CommandId> WindowTestsMenu() {
  return kWindowTestsMenu;
}

std::span<const char* const> AllowedAppMenuCommandNames() {
  return kAllowedAppMenuCommandNames;
}

std::span<const char* const> AllowedContextMenuCommandNames() {
  return kAllowedContextMenuCommandNames;
}

// The span's size counts names, not ranges: 4 means two ranges, so walk it in steps of two.
std::span<const char* const> AllowedContextMenuRangeNames() {
  return kAllowedContextMenuRangeNames;
}

}  // namespace client::commands
