// Menus of the menu bar: a small model of menus and items (titles, tags,
// actions named by selector strings, key equivalents, targets, submenus)
// kept in step with real Qt menus, so that the product can change the menu
// bar the way it would change a native one.

#ifndef PENNYLOOM_PLATFORM_MENU_H_
#define PENNYLOOM_PLATFORM_MENU_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace platform {

class Menu;
class MenuItem;

// Modifier flags of a key equivalent. The command modifier binds to Ctrl.
enum KeyModifier : unsigned {
  kKeyModifierNone = 0,
  kKeyModifierCommand = 1 << 0,
  kKeyModifierShift = 1 << 1,
  kKeyModifierOption = 1 << 2,
  kKeyModifierControl = 1 << 3,
};

// Receives the actions of items that name it as their target.
class MenuTarget {
 public:
  virtual ~MenuTarget() = default;
  virtual bool PerformAction(const std::string& selector, MenuItem* sender) = 0;
};

// Told before a menu opens, so that it can update its items.
class MenuDelegate {
 public:
  virtual ~MenuDelegate() = default;
  virtual void MenuNeedsUpdate(Menu* menu) {}
};

class MenuItem {
 public:
  static std::unique_ptr<MenuItem> Separator();
  MenuItem(const std::string& title,
           const std::string& action,
           const std::string& key_equivalent);
  ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  const std::string& title() const { return title_; }
  const std::string& action() const { return action_; }
  const std::string& key_equivalent() const { return key_equivalent_; }
  unsigned key_modifiers() const { return key_modifiers_; }
  long tag() const { return tag_; }
  bool is_separator() const { return separator_; }
  MenuTarget* target() const { return target_; }
  Menu* submenu() const { return submenu_.get(); }
  Menu* menu() const { return menu_; }

  void set_tag(long tag) { tag_ = tag; }
  void set_target(MenuTarget* target) { target_ = target; }
  void SetKeyEquivalentModifierMask(unsigned modifiers);
  void SetSubmenu(std::unique_ptr<Menu> submenu);

  // The Qt action that shows this item; null for an item not in a menu yet.
  QAction* qt_action() const { return action_object_; }

  // Sends the item's action as a click would.
  void Activate();

 private:
  friend class Menu;
  MenuItem();
  void AttachTo(Menu* menu, QWidget* widget, QAction* before);
  void Detach();
  void UpdateShortcut();

  std::string title_;
  std::string action_;
  std::string key_equivalent_;
  unsigned key_modifiers_ = kKeyModifierCommand;
  long tag_ = 0;
  bool separator_ = false;
  MenuTarget* target_ = nullptr;
  std::unique_ptr<Menu> submenu_;
  Menu* menu_ = nullptr;
  QWidget* widget_ = nullptr;
  QAction* action_object_ = nullptr;
};

class Menu {
 public:
  explicit Menu(const std::string& title);
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  const std::string& title() const { return title_; }
  int NumberOfItems() const { return static_cast<int>(items_.size()); }
  MenuItem* ItemAtIndex(int index) const;
  MenuItem* ItemWithTag(long tag) const;
  // Index of the first item whose action is |selector|, or -1.
  int IndexOfItemWithAction(const std::string& selector) const;
  int IndexOfItem(const MenuItem* item) const;

  MenuItem* AddItem(std::unique_ptr<MenuItem> item);
  MenuItem* AddItem(const std::string& title,
                    const std::string& action,
                    const std::string& key_equivalent);
  MenuItem* AddSeparator();
  void RemoveItem(MenuItem* item);
  void RemoveItemAtIndex(int index);

  void set_delegate(MenuDelegate* delegate) { delegate_ = delegate; }
  MenuDelegate* delegate() const { return delegate_; }

  // Builds this menu as a menu bar (the main menu); it stays in step.
  QMenuBar* BuildMenuBar();
  QMenuBar* menu_bar() const { return menu_bar_; }
  QMenu* qt_menu() const { return qt_menu_; }

 private:
  friend class MenuItem;
  QWidget* widget() const;
  void AttachItem(MenuItem* item, int index);
  void EnsureQtMenu();
  void AboutToShow();

  std::string title_;
  std::vector<std::unique_ptr<MenuItem>> items_;
  MenuDelegate* delegate_ = nullptr;
  QMenu* qt_menu_ = nullptr;      // owned, for a submenu
  QMenuBar* menu_bar_ = nullptr;  // owned, for the main menu
};

// What an item of a menu definition that names a command ("command": name)
// takes from that command.
struct MenuCommand {
  std::string title;
  std::string action;
  long tag = 0;
  std::string key_equivalent;
  unsigned key_modifiers = kKeyModifierCommand;
};

// Fills |command| for the command |name|; false for a name it doesn't know.
using MenuCommandLookup =
    std::function<bool(const std::string& name, MenuCommand* command)>;

// Builds a menu from a menu definition (JSON text). Items that name a
// command take their title, action, tag and key from |lookup|. Returns null
// and sets |error| when the text is not a valid definition or names a
// command |lookup| doesn't know. See MainMenu.json.
std::unique_ptr<Menu> MenuFromDefinition(
    const std::string& json_text,
    std::string* error,
    const MenuCommandLookup& lookup = nullptr);

// Loads the named menu definition (|resource_dir|/|name|.json), builds it
// and installs it as the application's main menu. False when it is missing
// or malformed (the reason is logged); the main menu is then left as it was.
bool LoadMenuDefinitionNamed(const std::string& name,
                             const std::string& resource_dir,
                             const MenuCommandLookup& lookup = nullptr);

// The main menu's item with |tag|, or null when the main menu has none.
MenuItem* GetMenuBarMenuWithTag(long tag);

// Removes from |menu| the first item whose action is |selector|; nothing
// when no item has it.
void RemoveMenuItem(Menu* menu, const std::string& selector);

}  // namespace platform

#endif  // PENNYLOOM_PLATFORM_MENU_H_
