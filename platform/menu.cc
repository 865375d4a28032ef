/*
 * Keeps a tree of menus and items in step with Qt menus, builds such a tree from JSON and shows
 * the main menu inside windows. A Menu owns its items and an item owns its submenu; their Qt
 * actions are made once the menu has a widget, from BuildMenuBar or EnsureQtMenu. Choosing an item
 * ends in Activate, which hands its action to the shared Application. WindowMenuBar makes separate
 * actions, copied from the main menu when a menu opens, and checks its item pointers with Contains
 * before using them.
 */
#include "platform/menu.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/application.h"

namespace platform {

namespace {

// Qt shows "&" as a mnemonic marker; menu titles are plain text.
QString EscapeTitle(const std::string& title) {
  return QString::fromStdString(title).replace("&", "&&");
}

// Turns a model key and its modifier flags into Qt's form. "t" with the command flag gives Ctrl+T,
// while "T" with the same flag gives Ctrl+Shift+T. An empty key gives an empty sequence whatever
// the modifiers are.
QKeySequence KeySequenceFor(const std::string& key, unsigned modifiers) {
  if (key.empty()) {
    return QKeySequence();
  }
  Qt::KeyboardModifiers qt_modifiers;
  // The command modifier binds to Ctrl: the platform has no command key.
  if (modifiers & (kKeyModifierCommand | kKeyModifierControl)) {
    qt_modifiers |= Qt::ControlModifier;
  }
  if (modifiers & kKeyModifierOption) {
    qt_modifiers |= Qt::AltModifier;
  }
  const QString letter = QString::fromStdString(key);
  // An upper-case key equivalent implies Shift, as on the native platform.
  if ((modifiers & kKeyModifierShift) ||
      (letter.size() == 1 && letter[0].isUpper())) {
    qt_modifiers |= Qt::ShiftModifier;
  }
  int qt_key = 0;
  if (letter == "\t") {
    qt_key = Qt::Key_Tab;
  } else if (letter.size() == 1) {
    // Qt's keys for printable characters are their upper-case code points.
    qt_key = letter[0].toUpper().unicode();
  } else {
    const QKeySequence named(letter);  // "F5" and the like
    if (named.isEmpty()) {
      return QKeySequence();
    }
    // Only the key of the parsed name is used. Modifiers written inside the name are dropped; they
    // come from |modifiers| alone.
    qt_key = named[0].key();
  }
  return QKeySequence(QKeyCombination(qt_modifiers, Qt::Key(qt_key)));
}

// The application's validation of |item|: hidden and disabled items and
// those their target refuses can't be chosen.
bool CanChoose(MenuItem* item) {
  Application* app = Application::Shared();
  // Without an application no target can be asked, so the item's own flags decide.
  return app ? app->ValidateItem(item) : !item->hidden() && item->enabled();
}

}  // namespace

// static
std::unique_ptr<MenuItem> MenuItem::Separator() {
  // The default constructor is private, which std::make_unique can't reach.
  std::unique_ptr<MenuItem> item(new MenuItem());
  item->separator_ = true;
  return item;
}

MenuItem::MenuItem() = default;

MenuItem::MenuItem(const std::string& title,
                   const std::string& action,
                   const std::string& key_equivalent)
    : title_(title), action_(action), key_equivalent_(key_equivalent) {}

// The body runs before the members are destroyed, so a submenu's action leaves the widget while
// the submenu's Qt menu still exists.
MenuItem::~MenuItem() {
  Detach();
}

// An item with a submenu is shown by the submenu's own menu action, whose text follows the Qt
// menu's title. Before any Qt object exists only title_ changes, and AttachTo applies it later.
void MenuItem::SetTitle(const std::string& title) {
  title_ = title;
  if (submenu_ && submenu_->qt_menu_) {
    submenu_->qt_menu_->setTitle(EscapeTitle(title_));
  } else if (action_object_) {
    action_object_->setText(EscapeTitle(title_));
  }
}

void MenuItem::SetHidden(bool hidden) {
  hidden_ = hidden;
  if (action_object_) {
    action_object_->setVisible(!hidden_);
  }
}

void MenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (action_object_) {
    action_object_->setEnabled(enabled_);
  }
}

void MenuItem::SetChecked(bool checked) {
  checked_ = checked;
  if (action_object_ && !separator_ && !submenu_) {
    // Checkable only while checked: Qt would otherwise tick an unchecked item by itself when it is
    // chosen, without checked_ knowing.
    action_object_->setCheckable(checked_);
    action_object_->setChecked(checked_);
  }
}

void MenuItem::SetKeyEquivalentModifierMask(unsigned modifiers) {
  key_modifiers_ = modifiers;
  UpdateShortcut();
}

void MenuItem::SetAutoRepeat(bool auto_repeat) {
  auto_repeat_ = auto_repeat;
  UpdateShortcut();
}

// Swaps the submenu and puts the item back at its old place. A null |submenu| turns it into a
// plain item again; an item in no menu just stores the submenu.
void MenuItem::SetSubmenu(std::unique_ptr<Menu> submenu) {
  Menu* menu = menu_;
  int index = menu ? menu->IndexOfItem(this) : -1;
  // Must come before submenu_ changes: Detach looks at the old submenu_ to tell whether the Qt
  // action is the item's own to delete or belongs to the submenu's Qt menu.
  Detach();
  submenu_ = std::move(submenu);
  if (menu && index >= 0) {
    menu->AttachItem(this, index);
  }
}

void MenuItem::Activate() {
  if (Application* app = Application::Shared()) {
    app->SendAction(action_, this);
  }
}

// Makes or borrows the Qt action that shows the item in |widget| and applies the state set so far.
// It goes in front of |before|, or at the end when that is null. The item must be detached first,
// or its earlier action would be lost track of.
void MenuItem::AttachTo(Menu* menu, QWidget* widget, QAction* before) {
  menu_ = menu;
  widget_ = widget;
  if (!widget) {
    return;
  }
  if (separator_) {
    action_object_ = new QAction(widget);
    action_object_->setSeparator(true);
  } else if (submenu_) {
    // Building the submenu's Qt menu attaches its items too, which brings them here again, so the
    // whole tree below this item is built in one go.
    submenu_->EnsureQtMenu();
    submenu_->qt_menu_->setTitle(EscapeTitle(title_));
    action_object_ = submenu_->qt_menu_->menuAction();
  } else {
    action_object_ = new QAction(EscapeTitle(title_), widget);
    // The action is also the connection's context, so the connection ends when Detach deletes the
    // action and can't call an item that is gone.
    QObject::connect(action_object_, &QAction::triggered, action_object_,
                     [this] { Activate(); });
    UpdateShortcut();
    SetChecked(checked_);
  }
  action_object_->setVisible(!hidden_);
  action_object_->setEnabled(enabled_);
  widget->insertAction(before, action_object_);
}

// Takes the item out of its widget. A plain item's or separator's action is deleted; a submenu's
// action is left, as its QMenu owns it. menu_ is kept, and a second call does nothing.
void MenuItem::Detach() {
  if (widget_ && action_object_) {
    widget_->removeAction(action_object_);
    if (!submenu_) {
      delete action_object_;
    }
  }
  action_object_ = nullptr;
  widget_ = nullptr;
}

// Applies the key settings to the Qt action. Separators and items with a submenu have no key of
// their own; for an item not shown yet, AttachTo calls this again later.
void MenuItem::UpdateShortcut() {
  if (!action_object_ || separator_ || submenu_) {
    return;
  }
  action_object_->setShortcut(KeySequenceFor(key_equivalent_, key_modifiers_));
  // Key equivalents work from every window of the application.
  action_object_->setShortcutContext(Qt::ApplicationShortcut);
  action_object_->setAutoRepeat(auto_repeat_);
}

Menu::Menu(const std::string& title) : title_(title) {}

Menu::~Menu() {
  // Items go first: their destructors remove actions from the widgets deleted below, which must
  // still exist then.
  items_.clear();
  delete qt_menu_;
  delete menu_bar_;
}

MenuItem* Menu::ItemAtIndex(int index) const {
  if (index < 0 || index >= NumberOfItems()) {
    return nullptr;
  }
  return items_[index].get();
}

// Looks at this menu's own items only, not into submenus, and returns the first match. Since 0 is
// the default tag, asking for 0 finds the first untagged item, which can be a separator.
MenuItem* Menu::ItemWithTag(long tag) const {
  for (const auto& item : items_) {
    if (item->tag() == tag) {
      return item.get();
    }
  }
  return nullptr;
}

int Menu::IndexOfItemWithAction(const std::string& selector) const {
  for (int i = 0; i < NumberOfItems(); ++i) {
    if (!items_[i]->is_separator() && items_[i]->action() == selector) {
      return i;
    }
  }
  return -1;
}

int Menu::IndexOfItem(const MenuItem* item) const {
  for (int i = 0; i < NumberOfItems(); ++i) {
    if (items_[i].get() == item) {
      return i;
    }
  }
  return -1;
}

MenuItem* Menu::AddItem(std::unique_ptr<MenuItem> item) {
  return InsertItem(std::move(item), NumberOfItems());
}

// Takes ownership of |item|, which must not be null. The index is clamped: in a menu of three
// items, 9 becomes 3 and appends, and -1 becomes 0.
MenuItem* Menu::InsertItem(std::unique_ptr<MenuItem> item, int index) {
  index = std::clamp(index, 0, NumberOfItems());
  MenuItem* raw = item.get();
  // Stored before it is attached, because AttachItem looks for the following items from |index| +
  // 1 on.
  items_.insert(items_.begin() + index, std::move(item));
  AttachItem(raw, index);
  ItemsChanged();
  return raw;
}

MenuItem* Menu::AddItem(const std::string& title,
                        const std::string& action,
                        const std::string& key_equivalent) {
  return AddItem(std::make_unique<MenuItem>(title, action, key_equivalent));
}

MenuItem* Menu::AddSeparator() {
  return AddItem(MenuItem::Separator());
}

void Menu::RemoveItem(MenuItem* item) {
  // An item that isn't directly in this menu gives index -1, which RemoveItemAtIndex ignores.
  RemoveItemAtIndex(IndexOfItem(item));
}

void Menu::RemoveItemAtIndex(int index) {
  if (index < 0 || index >= NumberOfItems()) {
    return;
  }
  // Destroys the item with its submenu and Qt action, so pointers to them held elsewhere dangle
  // from here on.
  items_.erase(items_.begin() + index);
  ItemsChanged();
}

// Reports one change for the whole removal, and none when the menu was already empty.
void Menu::RemoveAllItems() {
  if (items_.empty()) {
    return;
  }
  items_.clear();
  ItemsChanged();
}

// Searches the submenus at every depth. |item| is only compared, never dereferenced, so a pointer
// to an item that may have been destroyed can be passed; the window menu bars depend on this.
bool Menu::Contains(const MenuItem* item) const {
  for (const auto& own : items_) {
    if (own.get() == item ||
        (own->submenu() && own->submenu()->Contains(item))) {
      return true;
    }
  }
  return false;
}

void Menu::ItemsChanged() {
  if (items_changed_) {
    items_changed_();
  }
}

QMenuBar* Menu::BuildMenuBar() {
  if (menu_bar_) {
    return menu_bar_;
  }
  // One menu bar for the whole application, as the native platform has:
  // a global menu where the desktop offers one, and in every case the
  // source of the application-wide key equivalents.
  menu_bar_ = new QMenuBar(nullptr);
  menu_bar_->setNativeMenuBar(true);
  // widget() returns the bar from now on, so items already shown in a Qt menu are taken out of it
  // and attached to the bar. For items not shown yet Detach does nothing.
  for (int i = 0; i < NumberOfItems(); ++i) {
    items_[i]->Detach();
    AttachItem(items_[i].get(), i);
  }
  return menu_bar_;
}

QWidget* Menu::widget() const {
  if (menu_bar_) {
    return menu_bar_;
  }
  return qt_menu_;
}

// Shows |item|, already stored at |index|, in this menu's widget. It goes before the next item
// that has a Qt action: with A and C shown, B inserted at 1 finds C at 2 and lands between them.
// When no later item has an action it goes last.
void Menu::AttachItem(MenuItem* item, int index) {
  QWidget* target = widget();
  if (!target) {
    // Nothing to show it in yet. The item only learns its menu, which SetSubmenu needs;
    // EnsureQtMenu or BuildMenuBar attaches it later.
    item->menu_ = this;
    return;
  }
  QAction* before = nullptr;
  for (int i = index + 1; i < NumberOfItems() && !before; ++i) {
    before = items_[i]->qt_action();
  }
  item->AttachTo(this, target, before);
}

// Creates the Qt menu on first need and does nothing after that. Without a Qt application object
// it leaves qt_menu_ null, because widgets can't be made then.
void Menu::EnsureQtMenu() {
  if (qt_menu_ || !QCoreApplication::instance()) {
    return;
  }
  qt_menu_ = new QMenu(EscapeTitle(title_));
  QObject::connect(qt_menu_, &QMenu::aboutToShow, qt_menu_, [this] {
    // The delegate goes first, as it may add, remove or change items, and the loop must see the
    // result.
    Update();
    for (const auto& item : items_) {
      if (item->qt_action() && !item->is_separator() && !item->submenu()) {
        // Sets only the Qt action and leaves enabled_ alone, so an item refused now is asked about
        // again at the next opening.
        item->qt_action()->setEnabled(CanChoose(item.get()));
      }
    }
  });
  for (int i = 0; i < NumberOfItems(); ++i) {
    AttachItem(items_[i].get(), i);
  }
}

void Menu::Update() {
  if (delegate_) {
    delegate_->MenuNeedsUpdate(this);
  }
}

namespace {

// A value that isn't a list, or is missing, means the default command modifier, while an empty
// list means no modifier at all. ["command", "shift"] gives 1 | 2 = 3. Names not listed here are
// skipped without an error.
unsigned ModifiersFromJson(const QJsonValue& value) {
  if (!value.isArray()) {
    return kKeyModifierCommand;
  }
  unsigned modifiers = kKeyModifierNone;
  for (const QJsonValue& name : value.toArray()) {
    const QString text = name.toString();
    if (text == "command") {
      modifiers |= kKeyModifierCommand;
    } else if (text == "shift") {
      modifiers |= kKeyModifierShift;
    } else if (text == "option") {
      modifiers |= kKeyModifierOption;
    } else if (text == "control") {
      modifiers |= kKeyModifierControl;
    }
  }
  return modifiers;
}

bool FillMenu(Menu* menu,
              const QJsonArray& items,
              const MenuCommandLookup& lookup,
              std::string* error);

// Builds an item from the looked-up command alone; other keys of |object|, such as a title or
// submenu, are not read. Without a lookup each command name counts as unknown. |error| must not be
// null.
std::unique_ptr<MenuItem> CommandItemFromJson(const QJsonObject& object,
                                              const MenuCommandLookup& lookup,
                                              std::string* error) {
  const std::string name = object.value("command").toString().toStdString();
  MenuCommand command;
  if (!lookup || !lookup(name, &command)) {
    *error = "unknown command \"" + name + "\"";
    return nullptr;
  }
  auto item = std::make_unique<MenuItem>(command.title, command.action,
                                         command.key_equivalent);
  item->set_tag(command.tag);
  item->SetKeyEquivalentModifierMask(command.key_modifiers);
  item->SetAutoRepeat(command.auto_repeat);
  return item;
}

// Tries the forms in order: a true "separator" wins over "command", which wins over "title".
// Returns null with |error| set when the entry is not valid.
std::unique_ptr<MenuItem> ItemFromJson(const QJsonObject& object,
                                       const MenuCommandLookup& lookup,
                                       std::string* error) {
  if (object.value("separator").toBool(false)) {
    return MenuItem::Separator();
  }
  if (object.contains("command")) {
    return CommandItemFromJson(object, lookup, error);
  }
  const QJsonValue title = object.value("title");
  if (!title.isString()) {
    *error = "menu item without a title";
    return nullptr;
  }
  auto item = std::make_unique<MenuItem>(
      title.toString().toStdString(),
      object.value("action").toString().toStdString(),
      object.value("key").toString().toStdString());
  item->set_tag(object.value("tag").toInteger(0));
  item->SetKeyEquivalentModifierMask(
      ModifiersFromJson(object.value("modifiers")));
  const QJsonValue submenu = object.value("submenu");
  if (submenu.isArray()) {
    auto menu = std::make_unique<Menu>(item->title());
    // The submenu calls back into FillMenu, so nesting can go to any depth, and an error deep down
    // fails every level above it.
    if (!FillMenu(menu.get(), submenu.toArray(), lookup, error)) {
      return nullptr;
    }
    item->SetSubmenu(std::move(menu));
  } else if (!submenu.isUndefined()) {
    *error = "submenu of \"" + item->title() + "\" is not a list";
    return nullptr;
  }
  return item;
}

// Stops at the first bad entry and leaves the earlier ones in |menu|; the callers drop that
// half-filled menu.
bool FillMenu(Menu* menu,
              const QJsonArray& items,
              const MenuCommandLookup& lookup,
              std::string* error) {
  for (const QJsonValue& value : items) {
    if (!value.isObject()) {
      *error = "menu item is not an object";
      return false;
    }
    std::unique_ptr<MenuItem> item =
        ItemFromJson(value.toObject(), lookup, error);
    if (!item) {
      return false;
    }
    menu->AddItem(std::move(item));
  }
  return true;
}

}  // namespace

std::unique_ptr<Menu> MenuFromDefinition(const std::string& json_text,
                                         std::string* error,
                                         const MenuCommandLookup& lookup) {
  std::string ignored;
  if (!error) {
    // The helpers write through |error| without checking it, so it must point somewhere even when
    // the caller wants no message.
    error = &ignored;
  }
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray::fromStdString(json_text), &parse_error);
  if (document.isNull()) {
    *error = parse_error.errorString().toStdString();
    return nullptr;
  }
  // object() of a document that isn't an object is empty, so this lookup is harmless before the
  // check below.
  const QJsonValue menus = document.object().value("menus");
  if (!document.isObject() || !menus.isArray()) {
    *error = "the definition has no \"menus\" list";
    return nullptr;
  }
  auto main_menu = std::make_unique<Menu>("MainMenu");
  if (!FillMenu(main_menu.get(), menus.toArray(), lookup, error)) {
    return nullptr;
  }
  return main_menu;
}

// Reads, parses and builds the whole menu before touching the application, so SetMainMenu is
// reached only with a complete one. "MainMenu" in "/res" is read from /res/MainMenu.json.
bool LoadMenuDefinitionNamed(const std::string& name,
                             const std::string& resource_dir,
                             const MenuCommandLookup& lookup) {
  const QString path =
      QString::fromStdString(resource_dir + "/" + name + ".json");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "Menu definition %s cannot be read\n",
                 path.toLocal8Bit().constData());
    return false;
  }
  std::string error;
  std::unique_ptr<Menu> menu =
      MenuFromDefinition(file.readAll().toStdString(), &error, lookup);
  if (!menu) {
    std::fprintf(stderr, "Menu definition %s is malformed: %s\n",
                 path.toLocal8Bit().constData(), error.c_str());
    return false;
  }
  Application* app = Application::Shared();
  if (!app) {
    return false;
  }
  app->SetMainMenu(std::move(menu));
  return true;
}

MenuItem* GetMenuBarMenuWithTag(long tag) {
  Application* app = Application::Shared();
  if (!app || !app->main_menu()) {
    return nullptr;
  }
  return app->main_menu()->ItemWithTag(tag);
}

void RemoveMenuItem(Menu* menu, const std::string& selector) {
  if (menu) {
    // A missing selector gives -1, which RemoveItemAtIndex ignores. Submenus are not searched.
    menu->RemoveItemAtIndex(menu->IndexOfItemWithAction(selector));
  }
}

// Null, separators and items with a submenu give an empty text, as does an item with an empty key,
// even though its modifier mask may be set.
std::string KeyEquivalentDisplayText(const MenuItem* item) {
  if (!item || item->is_separator() || item->submenu()) {
    return std::string();
  }
  return KeySequenceFor(item->key_equivalent(), item->key_modifiers())
      .toString(QKeySequence::NativeText)
      .toStdString();
}

// Unlike KeyEquivalentDisplayText, this needs a non-null |item|.
QKeySequence KeyEquivalentOf(const MenuItem* item) {
  return KeySequenceFor(item->key_equivalent(), item->key_modifiers());
}

namespace {

// The main menu shown as a menu bar inside one window. The bar's menus are
// filled from the main menu each time they open, after the menu's delegate
// has brought it up to date, so they always show the model as it stands.
class WindowMenuBar : public QObject {
 public:
  // The window is the parent of both this object and the bar, so they are destroyed with it and
  // the QPointers in WindowMenuBars() become null.
  explicit WindowMenuBar(QWidget* window)
      : QObject(window), window_(window), bar_(new QMenuBar(window)) {
    window->installEventFilter(this);
    Rebuild();
  }

  QWidget* window() const { return window_; }
  bool shown_in_window() const { return !bar_->isNativeMenuBar(); }

  // The main menu's own items changed: the bar's menus follow.
  void Rebuild() {
    // Starts over instead of comparing old and new. Titles and hidden flags of the top-level items
    // are read here, so a change to them shows in the bar at the next Rebuild.
    bar_->clear();
    Application* app = Application::Shared();
    Menu* main_menu = app ? app->main_menu() : nullptr;
    for (int i = 0; main_menu && i < main_menu->NumberOfItems(); ++i) {
      MenuItem* item = main_menu->ItemAtIndex(i);
      // The bar shows menus only: a top-level item without a submenu gets no entry.
      if (!item->submenu() || item->hidden()) {
        continue;
      }
      QMenu* menu = bar_->addMenu(EscapeTitle(item->title()));
      QObject::connect(menu, &QMenu::aboutToShow, menu,
                       [menu, item] { Fill(menu, item); });
    }
    // The bar's height hint may differ with the new menus, so the window's margin is worked out
    // again.
    Place();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && (event->type() == QEvent::Resize ||
                               event->type() == QEvent::WindowStateChange)) {
      Place();
    }
    // Only watches: returning false lets the window handle the event as usual.
    return false;
  }

 private:
  // Fills |menu| from the submenu of |owner|, an item of the main menu or
  // of one of its submenus, when it still is one.
  static void Fill(QMenu* menu, MenuItem* owner) {
    menu->clear();
    Application* app = Application::Shared();
    Menu* main_menu = app ? app->main_menu() : nullptr;
    // Contains must come before owner->submenu(): |owner| was captured when the bar or parent menu
    // was filled and may have been destroyed since. The menu then stays empty.
    if (!main_menu || !main_menu->Contains(owner) || !owner->submenu()) {
      return;
    }
    Menu* model = owner->submenu();
    // The delegate may change the items, so it runs before they are counted and copied.
    model->Update();
    for (int i = 0; i < model->NumberOfItems(); ++i) {
      MenuItem* item = model->ItemAtIndex(i);
      if (item->hidden()) {
        continue;
      }
      if (item->is_separator()) {
        menu->addSeparator();
      } else if (item->submenu()) {
        // Left empty until it opens, when Fill runs for it with |item| as the owner.
        QMenu* submenu = menu->addMenu(EscapeTitle(item->title()));
        QObject::connect(submenu, &QMenu::aboutToShow, submenu,
                         [submenu, item] { Fill(submenu, item); });
      } else {
        AddAction(menu, item);
      }
    }
  }

  // Adds a copy of |item| with its own QAction, apart from item->qt_action(). Later changes to the
  // item show when the menu is next filled.
  static void AddAction(QMenu* menu, MenuItem* item) {
    QString text = EscapeTitle(item->title());
    const std::string keys = KeyEquivalentDisplayText(item);
    if (!keys.empty()) {
      // Shown beside the title; the key itself is taken by the
      // application's key equivalents, so that it acts once.
      text += "\t" + QString::fromStdString(keys);
    }
    QAction* action = menu->addAction(text);
    action->setEnabled(CanChoose(item));
    action->setCheckable(item->checked());
    action->setChecked(item->checked());
    QObject::connect(action, &QAction::triggered, action, [item] {
      Application* app = Application::Shared();
      // The item may have gone since the menu was filled.
      if (app && app->main_menu() && app->main_menu()->Contains(item)) {
        item->Activate();
      }
    });
  }

  // Lays the bar over the window's top edge and reserves that room as a margin. With a height hint
  // of 24 in a window 800 wide, the bar covers 800 by 24 and the top margin is 24. In full screen,
  // or when the bar is exported, both the bar and the margin go away.
  void Place() {
    const bool fullscreen = window_->windowState() & Qt::WindowFullScreen;
    const bool show = shown_in_window() && !fullscreen;
    const int height = show ? bar_->sizeHint().height() : 0;
    bar_->setVisible(show);
    if (show) {
      bar_->setGeometry(0, 0, window_->width(), height);
      bar_->raise();
    }
    // Resizes that leave the height alone don't set the margins again. When they are set, the
    // other three sides become 0.
    if (window_->contentsMargins().top() != height) {
      window_->setContentsMargins(0, height, 0, 0);
    }
  }

  QWidget* window_;
  QMenuBar* bar_;
};

// Drops the bars whose windows are gone, then returns the list, so callers start without null
// entries. Because a call can erase elements, a loop over the list must not lead to another call.
std::vector<QPointer<WindowMenuBar>>& WindowMenuBars() {
  static std::vector<QPointer<WindowMenuBar>> bars;
  std::erase_if(
      bars, [](const QPointer<WindowMenuBar>& bar) { return bar.isNull(); });
  return bars;
}

// Expects a top-level window, since bars are stored with one; callers pass window->window(). Null
// when the window has no bar.
WindowMenuBar* MenuBarOf(QWidget* window) {
  for (const QPointer<WindowMenuBar>& bar : WindowMenuBars()) {
    if (bar->window() == window) {
      return bar.data();
    }
  }
  return nullptr;
}

}  // namespace

void ShowMenuBarInWindow(void* window_handle) {
  // The handle must have been made from a QWidget pointer, as this cast checks nothing. It may be
  // a widget inside the window, because window() climbs to the top level.
  auto* window = static_cast<QWidget*>(window_handle);
  if (!window || MenuBarOf(window->window())) {
    return;
  }
  // The window owns the new bar; the list only observes it. The check above keeps a window from
  // getting a second one.
  WindowMenuBars().emplace_back(new WindowMenuBar(window->window()));
}

bool WindowShowsMenuBar(void* window_handle) {
  auto* window = static_cast<QWidget*>(window_handle);
  WindowMenuBar* bar = window ? MenuBarOf(window->window()) : nullptr;
  return bar && bar->shown_in_window();
}

// True also when the bar is exported to a global menu, where WindowShowsMenuBar is false.
bool IsMenuBarWindow(QWidget* window) {
  return window && MenuBarOf(window->window());
}

// Without a main menu this leaves the bars empty, but the windows keep them for a later one.
void RebuildWindowMenuBars() {
  for (const QPointer<WindowMenuBar>& bar : WindowMenuBars()) {
    bar->Rebuild();
  }
}

}  // namespace platform
