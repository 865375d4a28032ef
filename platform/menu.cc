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

#include <cstdio>

#include "platform/application.h"

namespace platform {

namespace {

// Qt shows "&" as a mnemonic marker; menu titles are plain text.
QString EscapeTitle(const std::string& title) {
  return QString::fromStdString(title).replace("&", "&&");
}

QKeySequence KeySequenceFor(const std::string& key, unsigned modifiers) {
  if (key.empty()) {
    return QKeySequence();
  }
  QString text;
  // The command modifier binds to Ctrl: the platform has no command key.
  if (modifiers & (kKeyModifierCommand | kKeyModifierControl)) {
    text += "Ctrl+";
  }
  if (modifiers & kKeyModifierOption) {
    text += "Alt+";
  }
  QString letter = QString::fromStdString(key);
  // An upper-case key equivalent implies Shift, as on the native platform.
  if ((modifiers & kKeyModifierShift) ||
      (letter.size() == 1 && letter[0].isUpper())) {
    text += "Shift+";
  }
  text += letter.toUpper();
  return QKeySequence(text);
}

}  // namespace

// static
std::unique_ptr<MenuItem> MenuItem::Separator() {
  std::unique_ptr<MenuItem> item(new MenuItem());
  item->separator_ = true;
  return item;
}

MenuItem::MenuItem() = default;

MenuItem::MenuItem(const std::string& title,
                   const std::string& action,
                   const std::string& key_equivalent)
    : title_(title), action_(action), key_equivalent_(key_equivalent) {}

MenuItem::~MenuItem() {
  Detach();
}

void MenuItem::SetKeyEquivalentModifierMask(unsigned modifiers) {
  key_modifiers_ = modifiers;
  UpdateShortcut();
}

void MenuItem::SetSubmenu(std::unique_ptr<Menu> submenu) {
  Menu* menu = menu_;
  int index = menu ? menu->IndexOfItem(this) : -1;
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
    submenu_->EnsureQtMenu();
    submenu_->qt_menu_->setTitle(EscapeTitle(title_));
    action_object_ = submenu_->qt_menu_->menuAction();
  } else {
    action_object_ = new QAction(EscapeTitle(title_), widget);
    QObject::connect(action_object_, &QAction::triggered, action_object_,
                     [this] { Activate(); });
    UpdateShortcut();
  }
  widget->insertAction(before, action_object_);
}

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

void MenuItem::UpdateShortcut() {
  if (!action_object_ || separator_ || submenu_) {
    return;
  }
  action_object_->setShortcut(KeySequenceFor(key_equivalent_, key_modifiers_));
  // Key equivalents work from every window of the application.
  action_object_->setShortcutContext(Qt::ApplicationShortcut);
}

Menu::Menu(const std::string& title) : title_(title) {}

Menu::~Menu() {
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
  MenuItem* raw = item.get();
  items_.push_back(std::move(item));
  AttachItem(raw, NumberOfItems() - 1);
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
  RemoveItemAtIndex(IndexOfItem(item));
}

void Menu::RemoveItemAtIndex(int index) {
  if (index < 0 || index >= NumberOfItems()) {
    return;
  }
  items_.erase(items_.begin() + index);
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

void Menu::AttachItem(MenuItem* item, int index) {
  QWidget* target = widget();
  if (!target) {
    item->menu_ = this;
    return;
  }
  QAction* before = nullptr;
  for (int i = index + 1; i < NumberOfItems() && !before; ++i) {
    before = items_[i]->qt_action();
  }
  item->AttachTo(this, target, before);
}

void Menu::EnsureQtMenu() {
  if (qt_menu_ || !QCoreApplication::instance()) {
    return;
  }
  qt_menu_ = new QMenu(EscapeTitle(title_));
  QObject::connect(qt_menu_, &QMenu::aboutToShow, qt_menu_,
                   [this] { AboutToShow(); });
  for (int i = 0; i < NumberOfItems(); ++i) {
    AttachItem(items_[i].get(), i);
  }
}

void Menu::AboutToShow() {
  if (delegate_) {
    delegate_->MenuNeedsUpdate(this);
  }
}

namespace {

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
  return item;
}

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
    error = &ignored;
  }
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray::fromStdString(json_text), &parse_error);
  if (document.isNull()) {
    *error = parse_error.errorString().toStdString();
    return nullptr;
  }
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
    menu->RemoveItemAtIndex(menu->IndexOfItemWithAction(selector));
  }
}

}  // namespace platform
