/*
 * Turns rows of the command table into menu bar items. LookUpMenuCommand starts from a name and
 * AddMenuBarItem from an id, but both build their result in MenuCommandOf, so a command gets the
 * same title, action, tag and key either way.
 */
#include "pennyloom/browser/commands/menu_bar_commands.h"

#include "pennyloom/browser/commands/key_codes.h"

namespace client::commands {

namespace {

using namespace key_codes;  // NOLINT

unsigned MenuModifiersOf(uint32_t modifiers) {
  unsigned menu_modifiers = platform::kKeyModifierNone;
  if (modifiers & kCommand) {
    menu_modifiers |= platform::kKeyModifierCommand;
  }
  if (modifiers & kShift) {
    menu_modifiers |= platform::kKeyModifierShift;
  }
  if (modifiers & kAlt) {
    menu_modifiers |= platform::kKeyModifierOption;
  }
  if (modifiers & kControl) {
    menu_modifiers |= platform::kKeyModifierControl;
  }
  return menu_modifiers;
}

platform::MenuCommand MenuCommandOf(const Command& command) {
  platform::MenuCommand menu_command;
  menu_command.title = std::string(command.label);
  menu_command.action = std::string(command.menu_action);
  menu_command.tag = command.id;
  // Without a menu key the key code is 0, which KeyEquivalentText turns into empty text.
  const Key key = MenuKeyOf(command.id);
  menu_command.key_equivalent = KeyEquivalentText(key.key_code);
  menu_command.key_modifiers = MenuModifiersOf(key.modifiers);
  menu_command.auto_repeat = command.repeat == KeyRepeat::kSteps;
  return menu_command;
}

}  // namespace

// On false, |command| is left untouched. Commands without a menu action, such as kReload, fail
// just like unknown names.
bool LookUpMenuCommand(const std::string& name,
                       platform::MenuCommand* command) {
  const Command* found = FindCommandNamed(name);
  if (!found || found->menu_action.empty()) {
    return false;
  }
  *command = MenuCommandOf(*found);
  return true;
}

std::string KeyEquivalentText(int key_code) {
  // Letters are written in lower case: an upper-case key implies Shift.
  if (key_code >= kKeyA && key_code <= kKeyZ) {
    // For kKeyT: 97 + 84 - 65 = 116, which is 't'.
    return std::string(1, static_cast<char>('a' + key_code - kKeyA));
  }
  // Digit key codes equal their ASCII codes, so 50 is already '2'.
  if (key_code >= kKey0 && key_code <= kKey9) {
    return std::string(1, static_cast<char>(key_code));
  }
  if (key_code >= kKeyF1 && key_code <= kKeyF12) {
    return "F" + std::to_string(key_code - kKeyF1 + 1);
  }
  switch (key_code) {
    case kKeyTab:
      return "\t";
    case kKeyOpenBracket:
      return "[";
    case kKeyCloseBracket:
      return "]";
    default:
      return std::string();
  }
}

// Returns null for a null menu or an unknown id, so check the result before setting a target.
platform::MenuItem* AddMenuBarItem(platform::Menu* menu, CommandId id) {
  const Command* command = FindCommand(id);
  if (!menu || !command) {
    return nullptr;
  }
  const platform::MenuCommand menu_command = MenuCommandOf(*command);
  platform::MenuItem* item = menu->AddItem(
      menu_command.title, menu_command.action, menu_command.key_equivalent);
  item->set_tag(menu_command.tag);
  // The key text leaves out modifiers: kNewTab and kReopenClosedTab both give "t", and only this
  // mask tells them apart.
  item->SetKeyEquivalentModifierMask(menu_command.key_modifiers);
  item->SetAutoRepeat(menu_command.auto_repeat);
  return item;
}

}  // namespace client::commands
