// Menus of the menu bar: a small model of menus and items (titles, tags,
// actions named by selector strings, key equivalents, targets, submenus)
// kept in step with real Qt menus, so that the product can change the menu
// bar the way it would change a native one.

#ifndef PENNYLOOM_PLATFORM_MENU_H_
#define PENNYLOOM_PLATFORM_MENU_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QKeySequence;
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
  // Whether |item| can be chosen now; asked before a menu shows it and
  // before its key equivalent acts.
  virtual bool ValidateMenuItem(MenuItem* item) { return true; }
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
  bool hidden() const { return hidden_; }
  bool enabled() const { return enabled_; }
  bool checked() const { return checked_; }
  // Whether the auto-repeats of its held key equivalent choose the item
  // again; false unless set.
  bool auto_repeat() const { return auto_repeat_; }
  // Data the item carries for its action; absent unless set.
  const std::optional<std::string>& represented_object() const {
    return represented_object_;
  }

  void set_tag(long tag) { tag_ = tag; }
  void SetTitle(const std::string& title);
  void SetHidden(bool hidden);
  void SetEnabled(bool enabled);
  void SetChecked(bool checked);
  void set_represented_object(const std::string& object) {
    represented_object_ = object;
  }
  void set_target(MenuTarget* target) { target_ = target; }
  void SetKeyEquivalentModifierMask(unsigned modifiers);
  void SetAutoRepeat(bool auto_repeat);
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
  bool hidden_ = false;
  bool enabled_ = true;
  bool checked_ = false;
  bool auto_repeat_ = false;
  std::optional<std::string> represented_object_;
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
  MenuItem* InsertItem(std::unique_ptr<MenuItem> item, int index);
  void RemoveItem(MenuItem* item);
  void RemoveItemAtIndex(int index);
  void RemoveAllItems();
  // Whether |item| is one of this menu's items or of its submenus'.
  bool Contains(const MenuItem* item) const;

  // Lets the delegate bring the items up to date (the menu is about to
  // open).
  void Update();

  void set_delegate(MenuDelegate* delegate) { delegate_ = delegate; }
  MenuDelegate* delegate() const { return delegate_; }

  // Builds this menu as a menu bar (the main menu); it stays in step.
  QMenuBar* BuildMenuBar();
  QMenuBar* menu_bar() const { return menu_bar_; }
  QMenu* qt_menu() const { return qt_menu_; }

  // Called after items were added to or removed from this menu itself.
  void set_items_changed_callback(std::function<void()> callback) {
    items_changed_ = std::move(callback);
  }

 private:
  friend class MenuItem;
  QWidget* widget() const;
  void AttachItem(MenuItem* item, int index);
  void EnsureQtMenu();
  void ItemsChanged();

  std::string title_;
  std::vector<std::unique_ptr<MenuItem>> items_;
  MenuDelegate* delegate_ = nullptr;
  std::function<void()> items_changed_;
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
  bool auto_repeat = false;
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

// The text of a key equivalent as menus show it ("Ctrl+Shift+T"); empty
// for an item without one.
std::string KeyEquivalentDisplayText(const MenuItem* item);

// Shows the application's main menu as a menu bar inside the top-level
// window |window_handle| (the toolkit's window), kept in step with the
// main menu. Where the desktop exports menu bars (a global menu), it goes
// there instead. The main menu's key equivalents act in windows that show
// it. Nothing for a null handle or without a main menu.
void ShowMenuBarInWindow(void* window_handle);

// Whether |window_handle| shows the main menu's menu bar inside the window
// (not exported to a global menu).
bool WindowShowsMenuBar(void* window_handle);

// For the application object: whether |window| was given the menu bar
// (there the key equivalents act), the key sequence of an item's key
// equivalent, and bringing the windows' bars in step with the main menu.
bool IsMenuBarWindow(QWidget* window);
QKeySequence KeyEquivalentOf(const MenuItem* item);
void RebuildWindowMenuBars();

}  // namespace platform

#endif  // PENNYLOOM_PLATFORM_MENU_H_
