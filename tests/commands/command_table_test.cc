// The command table: one row per command and one meaning per key.

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/commands/menu_bar_commands.h"

namespace commands = client::commands;

namespace {

// A set's insert reports false in its second member when the value is already there, so the check
// fails at the later of two equal rows and prints the id or name they share.
TEST(CommandTableTest, IdsAndNamesAreUnique) {
  std::set<int> ids;
  std::set<std::string_view> names;
  for (const commands::Command& command : commands::AllCommands()) {
    EXPECT_TRUE(ids.insert(command.id).second) << command.id;
    EXPECT_FALSE(command.name.empty()) << command.id;
    EXPECT_TRUE(names.insert(command.name).second) << command.name;
  }
}

// Uniqueness is judged per place: the tuple holds the place, the key code and the modifiers. One
// key may therefore serve in several places, as Ctrl+PageDown does for the window and the tab
// pages. That such a key means the same command everywhere is checked by NoTwoCommandsShareAKey.
TEST(CommandTableTest, EveryKeyHasOneMeaningWhereItActs) {
  std::map<int, int> menu_keys_per_command;
  std::set<std::tuple<unsigned, int, uint32_t>> keys;
  for (const commands::KeyBinding& binding : commands::AllKeyBindings()) {
    ASSERT_NE(nullptr, commands::FindCommand(binding.command))
        << binding.command;
    EXPECT_NE(0u, binding.uses) << binding.command;
    EXPECT_EQ(0u, binding.key.modifiers & ~commands::kKeyModifierMask);
    // A command may have several bindings but only one for menus, so that MenuKeyOf has a single
    // key to return. A second one raises the count to 2 and fails here.
    if (binding.uses & commands::kInMenus) {
      EXPECT_EQ(1, ++menu_keys_per_command[binding.command]) << binding.command;
    }
    // Walks the place bits one by one: uses of 5 would be entered under 1 and under 4. The walk
    // ends at kTabPageKey, so a place added with a higher bit is checked only if this bound moves
    // with it.
    for (unsigned use = 1; use <= commands::kTabPageKey; use <<= 1) {
      if (binding.uses & use) {
        EXPECT_TRUE(
            keys.insert({use, binding.key.key_code, binding.key.modifiers})
                .second)
            << "key " << binding.key.key_code << " of command "
            << binding.command << " is taken";
      }
    }
  }
}

// Whatever place a key acts in (menus, accelerators, the window, the tab
// pages), it means one command. Ctrl plays both the command and the
// control key here, so those two count as one key.
TEST(CommandTableTest, NoTwoCommandsShareAKey) {
  std::map<std::pair<int, uint32_t>, int> command_of_key;
  for (const commands::KeyBinding& binding : commands::AllKeyBindings()) {
    uint32_t modifiers = binding.key.modifiers;
    // Folds the control bit into the command bit, so kControl with kShift is filed as kCommand
    // with kShift and collides with a binding written that way.
    if (modifiers & commands::kControl) {
      modifiers = (modifiers & ~commands::kControl) | commands::kCommand;
    }
    // On a collision emplace keeps the first entry, so it->second is the command that took the key
    // earlier. The same command bound again in another place passes; a different one fails.
    auto [it, inserted] = command_of_key.emplace(
        std::make_pair(binding.key.key_code, modifiers), binding.command);
    EXPECT_TRUE(inserted || it->second == binding.command)
        << "key " << binding.key.key_code << " (modifiers " << modifiers
        << ") means " << it->second << " and " << binding.command;
  }
  // The two that once shared Ctrl+Shift+W.
  const commands::Key close_window =
      commands::MenuKeyOf(commands::kCloseWindow);
  const commands::Key manage = commands::MenuKeyOf(commands::kManageWatching);
  // Without a real key here, the comparison below would hold for any close key and prove nothing.
  EXPECT_NE(0, manage.key_code);
  EXPECT_FALSE(close_window.key_code == manage.key_code &&
               close_window.modifiers == manage.modifiers);
}

TEST(CommandTableTest, TabAndFindKeys) {
  constexpr int kKeyPageUp = 33;
  constexpr int kKeyPageDown = 34;
  constexpr int kKeyF = 70;
  constexpr int kKeyF3 = 114;
  const struct {
    commands::KeyUse use;
    int key_code;
    uint32_t modifiers;
    commands::CommandId expected;
  } cases[] = {
      {commands::kWindowKey, kKeyPageDown, commands::kCommand,
       commands::kNextTab},
      {commands::kTabPageKey, kKeyPageDown, commands::kCommand,
       commands::kNextTab},
      {commands::kWindowKey, kKeyPageUp, commands::kCommand,
       commands::kPreviousTab},
      {commands::kTabPageKey, kKeyPageUp, commands::kCommand,
       commands::kPreviousTab},
      {commands::kWindowKey, kKeyF, commands::kCommand, commands::kFind},
      {commands::kInMenus, kKeyF, commands::kCommand, commands::kFind},
      {commands::kWindowKey, kKeyF3, 0, commands::kFindNext},
      {commands::kWindowKey, kKeyF3, commands::kShift, commands::kFindPrevious},
  };
  for (const auto& c : cases) {
    const commands::KeyBinding* binding =
        commands::FindKeyBinding(c.use, c.key_code, c.modifiers);
    // A missing binding is a null pointer; turning it into kNoCommand makes it an ordinary
    // mismatch instead of a crash.
    EXPECT_EQ(c.expected, binding ? binding->command : commands::kNoCommand)
        << c.key_code;
  }
}

// A held key runs a command once, unless the command steps (tabs, matches,
// zoom levels, history): those take one more step with each repeat.
TEST(CommandTableTest, AHeldKeyRepeatsOnlyTheCommandsThatStep) {
  // Each row is tried as a first press, which must run the command whether it steps or not, and
  // again with kKeyRepeat added, which must run it only if it steps. StepsWhileHeld has to agree
  // with the second answer.
  const struct {
    commands::CommandId command;
    bool steps;
  } cases[] = {
      {commands::kNextTab, true},
      {commands::kPreviousTab, true},
      {commands::kFindNext, true},
      {commands::kFindPrevious, true},
      {commands::kTestZoomIn, true},
      {commands::kTestZoomOut, true},
      {commands::kTestZoomReset, true},
      {commands::kBack, true},
      {commands::kForward, true},
      {commands::kNewTab, false},
      {commands::kNewWindow, false},
      {commands::kNewPrivateWindow, false},
      {commands::kCloseTab, false},
      {commands::kCloseWindow, false},
      {commands::kReopenClosedTab, false},
      {commands::kReload, false},
      {commands::kReloadIgnoringCache, false},
      {commands::kFind, false},
      {commands::kFocusLocation, false},
      {commands::kWatchThisPage, false},
      {commands::kToggleSidebar, false},
      {commands::kSelectTab1, false},
      {commands::kExit, false},
      {commands::kQuit, false},
      {commands::kPopOutOverlay, false},
      {commands::kStopLoading, false},
  };
  for (const auto& c : cases) {
    // The lookup is dereferenced unchecked, so a command listed above must have a row in the
    // table.
    SCOPED_TRACE(commands::FindCommand(c.command)->name);
    EXPECT_TRUE(commands::KeyEventRuns(c.command, commands::kCommand));
    EXPECT_EQ(c.steps,
              commands::KeyEventRuns(
                  c.command, commands::kCommand | commands::kKeyRepeat));
    EXPECT_EQ(c.steps, commands::StepsWhileHeld(c.command));
  }
  // An id outside the table counts as a command that doesn't step.
  EXPECT_FALSE(commands::StepsWhileHeld(12345));
}

// The menu bar's items repeat as their commands do.
TEST(CommandTableTest, MenuItemsRepeatAsTheirCommands) {
  for (const char* name : {"tabs.next", "history.back", "edit.find_next"}) {
    platform::MenuCommand command;
    ASSERT_TRUE(commands::LookUpMenuCommand(name, &command)) << name;
    EXPECT_TRUE(command.auto_repeat) << name;
  }
  for (const char* name : {"file.new_tab", "file.new_window", "file.close_tab",
                           "edit.find", "app.quit"}) {
    platform::MenuCommand command;
    ASSERT_TRUE(commands::LookUpMenuCommand(name, &command)) << name;
    EXPECT_FALSE(command.auto_repeat) << name;
  }
}

// The caps lock bit is ignored, but any other extra modifier makes it a different key: Alt added
// to Ctrl+T finds nothing rather than falling back to the new tab command. Control and command
// held together aren't folded into one here, unlike in NoTwoCommandsShareAKey.
TEST(CommandTableTest, KeysAreFoundWithExactModifiers) {
  constexpr int kKeyT = 84;
  constexpr uint32_t kCapsLock = 1 << 0;
  struct Case {
    uint32_t modifiers;
    commands::CommandId expected;
  } cases[] = {
      {commands::kCommand, commands::kNewTab},
      {commands::kCommand | kCapsLock, commands::kNewTab},
      {commands::kCommand | commands::kShift, commands::kReopenClosedTab},
      {commands::kCommand | commands::kAlt, commands::kNoCommand},
      {commands::kControl | commands::kCommand, commands::kNoCommand},
      {0, commands::kNoCommand},
  };
  for (const Case& c : cases) {
    const commands::KeyBinding* binding =
        commands::FindKeyBinding(commands::kWindowKey, kKeyT, c.modifiers);
    EXPECT_EQ(c.expected, binding ? binding->command : commands::kNoCommand)
        << c.modifiers;
  }
}

TEST(CommandTableTest, TestsCommandsAreComplete) {
  // The ids of the Tests commands form an unbroken range, both ends included; a gap stops the test
  // at the first missing id.
  for (int id = commands::kFirstTestCommand; id <= commands::kLastTestCommand;
       ++id) {
    const commands::Command* command = commands::FindCommand(id);
    ASSERT_NE(nullptr, command) << id;
    EXPECT_FALSE(command->label.empty()) << id;
    EXPECT_FALSE(command->menu_action.empty()) << id;
  }
  // The window's own Tests menu offers every Tests command except the two
  // that need windowless rendering.
  std::set<int> offered;
  for (commands::CommandId id : commands::WindowTestsMenu()) {
    EXPECT_TRUE(offered.insert(id).second) << id;
  }
  EXPECT_EQ(0u, offered.count(commands::kTestSetFrameRate));
  EXPECT_EQ(0u, offered.count(commands::kTestSetScaleFactor));
  // An inclusive range holds last - first + 1 commands, and two are left out, hence the - 1. With
  // ids 10 to 19 that is 10 commands and 8 offered. A command added to the range but not to the
  // menu breaks the equality.
  EXPECT_EQ(static_cast<size_t>(commands::kLastTestCommand -
                                commands::kFirstTestCommand - 1),
            offered.size());
}

TEST(CommandTableTest, MenuBarItemsTakeTitleActionTagAndKeyFromTheTable) {
  platform::MenuCommand quit;
  ASSERT_TRUE(commands::LookUpMenuCommand("app.quit", &quit));
  EXPECT_EQ("Quit Pennyloom", quit.title);
  // This is the selector of AppKit's own quit action on NSApplication.
  EXPECT_EQ("terminate:", quit.action);
  EXPECT_EQ("q", quit.key_equivalent);
  EXPECT_EQ(platform::kKeyModifierCommand, quit.key_modifiers);

  platform::MenuCommand sidebar;
  ASSERT_TRUE(commands::LookUpMenuCommand("view.toggle_sidebar", &sidebar));
  // The letter stays lower case although Shift is part of the key; Shift is reported only in the
  // modifiers.
  EXPECT_EQ("s", sidebar.key_equivalent);
  EXPECT_EQ(platform::kKeyModifierCommand | platform::kKeyModifierShift,
            sidebar.key_modifiers);

  platform::MenuCommand get_source;
  ASSERT_TRUE(commands::LookUpMenuCommand("tests.get_source", &get_source));
  EXPECT_EQ(commands::kTestGetSource, get_source.tag);
  // A command without a menu key is still found, with an empty key equivalent.
  EXPECT_EQ("", get_source.key_equivalent);

  // Commands the menu bar doesn't offer, and unknown names, are refused.
  platform::MenuCommand ignored;
  EXPECT_FALSE(commands::LookUpMenuCommand("tab_menu.pin", &ignored));
  EXPECT_FALSE(commands::LookUpMenuCommand("no.such_command", &ignored));
}

TEST(CommandTableTest, KeyEquivalentTexts) {
  // Letter codes are those of the capitals and come out in lower case: 65 is "A" and gives "a".
  // Digit codes are already the characters' own, so 48 gives "0".
  EXPECT_EQ("a", commands::KeyEquivalentText(65));
  EXPECT_EQ("z", commands::KeyEquivalentText(90));
  EXPECT_EQ("0", commands::KeyEquivalentText(48));
  EXPECT_EQ("9", commands::KeyEquivalentText(57));
  // From here on the code isn't the character's own value: 219 stands for the bracket key, and 116
  // lies two past F3's 114, hence F5.
  EXPECT_EQ("[", commands::KeyEquivalentText(219));
  EXPECT_EQ("F5", commands::KeyEquivalentText(116));
  EXPECT_EQ("\t", commands::KeyEquivalentText(9));
  // Code 0 means no key and gives an empty text.
  EXPECT_EQ("", commands::KeyEquivalentText(0));
}

}  // namespace
