// The browser's commands in one table: each command's number, name, label
// and keys are written here and nowhere else. The menu bar, the window's
// menus and accelerators, the context menus and the key handlers read them
// from here; what a command does stays with the class that carries it out.

#ifndef PENNYLOOM_BROWSER_COMMANDS_COMMAND_TABLE_H_
#define PENNYLOOM_BROWSER_COMMANDS_COMMAND_TABLE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace client::commands {

// Command numbers. Those that CEF menus carry keep the numbers the menus
// use; commands reached only by keys or by the menu bar's actions are
// numbered from 33000 up, a range no menu model carries.
enum CommandId : int {
  kNoCommand = 0,

  // Own browser's context menu.
  kShowDevTools = 26500,
  kCloseDevTools = 26501,
  kInspectElement = 26502,
  kShowSslInformation = 26503,
  kCursorChangeDisabled = 26504,
  kMediaHandlingDisabled = 26505,
  kOfflineMode = 26506,
  kContextMenuTestSubmenu = 26507,
  kContextMenuTestCheckItem = 26508,
  kContextMenuTestRadioItem1 = 26509,
  kContextMenuTestRadioItem2 = 26510,
  kContextMenuTestRadioItem3 = 26511,
  kThemeSubmenu = 26512,
  kThemeModeSystem = 26513,
  kThemeModeLight = 26514,
  kThemeModeDark = 26515,
  kThemeColorDefault = 26516,
  kThemeColorRed = 26517,
  kThemeColorGreen = 26518,
  kThemeColorBlue = 26519,
  kThemeColorCustom = 26520,

  // The tab strip's context menu of a tab.
  kTabNewToRight = 26600,
  kTabReload = 26610,
  kTabDuplicate = 26611,
  kTabPin = 26612,
  kTabUnpin = 26613,
  kTabMute = 26614,
  kTabUnmute = 26615,
  kTabMoveToNewWindow = 26620,
  kTabClose = 26630,
  kTabCloseOthers = 26631,
  kTabCloseToRight = 26632,

  // A tab page's context menu.
  kOpenLinkInNewTab = 26650,
  kBlockElement = 26651,
  kToggleSiteBlocking = 26652,
  kReportElement = 26653,

  // Window menus and accelerators.
  kExit = 32500,
  kPopOutOverlay = 32502,
  kSignIn = 32529,
  kNextTab = 32542,
  kPreviousTab = 32543,

  // The Tests commands.
  kTestGetSource = 32700,
  kTestGetText = 32701,
  kTestOtherTests = 32702,
  kTestNewWindow = 32703,
  kTestPopupWindow = 32704,
  kTestDialogWindow = 32705,
  kTestPrint = 32706,
  kTestRequest = 32707,
  kTestBeginTracing = 32708,
  kTestEndTracing = 32709,
  kTestZoomIn = 32710,
  kTestZoomOut = 32711,
  kTestZoomReset = 32712,
  kTestSetFrameRate = 32713,
  kTestSetScaleFactor = 32714,
  kTestPrintToPdf = 32715,
  kTestMuteAudio = 32716,
  kTestUnmuteAudio = 32717,
  kTestDumpWithoutCrashing = 32718,

  // Reached by keys or by the menu bar only.
  kNewTab = 33000,
  kNewWindow = 33001,
  kNewPrivateWindow = 33002,
  kCloseTab = 33003,
  kCloseWindow = 33004,
  kReopenClosedTab = 33005,
  kReload = 33006,
  kReloadIgnoringCache = 33007,
  kFocusLocation = 33008,
  kBack = 33009,
  kForward = 33010,
  kWatchThisPage = 33011,
  kToggleSidebar = 33012,
  kSidebarDevTools = 33013,
  kSelectTab1 = 33021,  // kSelectTab1 + n selects tab n (n < 8)
  kSelectTab8 = 33028,
  kSelectLastTab = 33029,
  kQuit = 33030,
  kToggleFullscreen = 33031,
  kStopLoading = 33032,

  // The menu bar's own items.
  kPrint = 33100,
  kMenuSignIn = 33101,
  kCreateAccount = 33102,
  kSignOut = 33103,
  kOpenSettings = 33104,
  kAbout = 33105,
  kHome = 33106,
  kShowAllHistory = 33107,
  kClearHistory = 33108,
  kManageWatching = 33109,
  kPinTab = 33110,
  kDuplicateTab = 33111,
  kMuteTab = 33112,
  kCloseOtherTabs = 33113,
  kCloseTabsToRight = 33114,
  kNewProfile = 33115,
  kGuestWindow = 33116,
  kManageProfiles = 33117,

  // Find in page: Chrome's command numbers, which the menu bar's items
  // carry as their tags.
  kFind = 37000,
  kFindNext = 37001,
  kFindPrevious = 37002,
};

// The Tests range, both ends included.
inline constexpr int kFirstTestCommand = kTestGetSource;
inline constexpr int kLastTestCommand = kTestDumpWithoutCrashing;

// Modifier bits of a key: CEF's event flags. On this platform the command
// flag is the Ctrl key.
inline constexpr uint32_t kShift = 1 << 1;    // EVENTFLAG_SHIFT_DOWN
inline constexpr uint32_t kControl = 1 << 2;  // EVENTFLAG_CONTROL_DOWN
inline constexpr uint32_t kAlt = 1 << 3;      // EVENTFLAG_ALT_DOWN
inline constexpr uint32_t kCommand = 1 << 7;  // EVENTFLAG_COMMAND_DOWN
inline constexpr uint32_t kKeyModifierMask =
    kShift | kControl | kAlt | kCommand;
// Set on the auto-repeats of a held key (EVENTFLAG_IS_REPEAT).
inline constexpr uint32_t kKeyRepeat = 1 << 13;

// A key: the Windows virtual key code and the exact modifiers held.
struct Key {
  int key_code = 0;  // 0: no key
  uint32_t modifiers = 0;
};

// Where a key binding acts (bits).
enum KeyUse : unsigned {
  // Shown beside the command's label in menus (at most one per command).
  kInMenus = 1 << 0,
  // Registered on the window as an accelerator.
  kWindowAccelerator = 1 << 1,
  // Looked up by the window's own key callback.
  kWindowKey = 1 << 2,
  // Looked up by the tab pages' key handler before the page sees the key.
  kTabPageKey = 1 << 3,
};

// What a held key's auto-repeats do. A command runs once per press unless
// it steps by nature (the next tab, the next match, a zoom level, a page
// back), where each repeat takes one more step.
enum class KeyRepeat : bool { kOncePerPress, kSteps };

struct Command {
  CommandId id;
  // Stable name; the menu definition refers to commands by it.
  std::string_view name;
  // As menus show it; "&" marks the mnemonic. Empty when no menu shows it.
  std::string_view label;
  // The menu bar's action for the command; empty when it has none there.
  std::string_view menu_action = {};
  KeyRepeat repeat = KeyRepeat::kOncePerPress;
};

struct KeyBinding {
  CommandId command;
  Key key;
  unsigned uses;  // KeyUse bits
};

// Every command, and every key of every command. A command's extra keys
// (aliases, such as the keys Linux users expect) are further bindings
// without kInMenus.
std::span<const Command> AllCommands();
std::span<const KeyBinding> AllKeyBindings();

// The command with |id| or |name|; null when there is none.
const Command* FindCommand(int id);
const Command* FindCommandNamed(std::string_view name);

// The label of |id|; empty for an unknown id.
std::string LabelOf(int id);

// Whether each auto-repeat of a held key runs |id| again; false for an
// unknown id.
bool StepsWhileHeld(int id);

// Whether a key event with |event_flags| runs |id|: a press does, an
// auto-repeat only where the command steps while held. Where a key's press
// would run the command, its repeats are taken all the same, so that a
// held Ctrl+W closes one tab and sends nothing on to the next tab's page.
bool KeyEventRuns(int id, uint32_t event_flags);

// The binding used for |use| whose key is |key_code| with exactly the
// modifiers of |modifiers| (other event flags are ignored); null when none.
const KeyBinding* FindKeyBinding(KeyUse use, int key_code, uint32_t modifiers);

// The first key of |id| used for |use|; key_code 0 when it has none.
Key KeyOf(int id, KeyUse use);

// The key shown beside |id| in menus; key_code 0 when it has none.
Key MenuKeyOf(int id);

// The items of the window's menu-button Tests submenu, in menu order.
std::span<const CommandId> WindowTestsMenu();

// Tags of the menu bar's menus and items.
inline constexpr long kMenuTagFile = 1;
inline constexpr long kMenuTagRemoved = 4;
inline constexpr long kMenuTagView = 5;
inline constexpr long kMenuTagTests = 8;
inline constexpr long kMenuTagHistory = 9;
inline constexpr long kMenuTagWatching = 10;
inline constexpr long kMenuTagTabs = 12;
inline constexpr long kMenuTagProfiles = 13;
inline constexpr long kMenuTagSignIn = 701;
inline constexpr long kMenuTagCreateAccount = 702;
inline constexpr long kMenuTagSignOut = 703;

// Chrome's commands, by name; resolved to numbers by the engine.
// The app-menu commands a filtered Chrome-style browser keeps.
std::span<const char* const> AllowedAppMenuCommandNames();
// The context-menu commands a filtered Chrome-style browser keeps, besides
// the custom ranges below.
std::span<const char* const> AllowedContextMenuCommandNames();
// Custom context-menu ranges, each as a (first, last) pair of names.
std::span<const char* const> AllowedContextMenuRangeNames();

}  // namespace client::commands

#endif  // PENNYLOOM_BROWSER_COMMANDS_COMMAND_TABLE_H_
