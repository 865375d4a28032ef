/*
 * Turns a CEF menu model into a QMenu and, on request, opens it at a screen point. BuildQMenu
 * checks that the model is the engine's own class and hands it to FillMenu, which recurses once
 * for each submenu and wires each command item to the callback or to the delegate. PopupMenuModel
 * builds through the same path with an empty callback, so choices go to the delegate, and adds the
 * delegate's show and close calls around the menu. Lambdas on the menu's signals hold references
 * to the model, so it lives as long as they may need it.
 */
#include "qt/views/menu_util.h"

#include <QActionGroup>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>

#include <map>

#include "qt/views/key_util.h"
#include "qt/views/menu_model_impl.h"
#include "qt/views/view_impl.h"

namespace cefqt {

namespace {

// The alpha byte comes first in the text: opaque red gives "#ffff0000".
QString ColorName(cef_color_t color) {
  return ToQColor(color).name(QColor::HexArgb);
}

// Style sheet for the menu's default colours; empty when none is set.
QString MenuStyleSheet(MenuModelImpl* model) {
  // Normal and hovered rules are gathered apart because they need different selectors. With only a
  // background of 0xFF202020 set, the result is "QMenu { background-color: #ff202020; }".
  QString menu_rules;
  QString selected_rules;
  if (auto color = model->DefaultColor(CEF_MENU_COLOR_BACKGROUND))
    menu_rules += "background-color: " + ColorName(*color) + ";";
  if (auto color = model->DefaultColor(CEF_MENU_COLOR_TEXT))
    menu_rules += "color: " + ColorName(*color) + ";";
  if (auto color = model->DefaultColor(CEF_MENU_COLOR_BACKGROUND_HOVERED))
    selected_rules += "background-color: " + ColorName(*color) + ";";
  if (auto color = model->DefaultColor(CEF_MENU_COLOR_TEXT_HOVERED))
    selected_rules += "color: " + ColorName(*color) + ";";
  QString sheet;
  if (!menu_rules.isEmpty())
    sheet += "QMenu { " + menu_rules + " }";
  if (!selected_rules.isEmpty())
    sheet += " QMenu::item:selected { " + selected_rules + " }";
  return sheet;
}

// A key without a Qt counterpart gives an empty sequence, so the item shows no shortcut. Ctrl and
// shift with a key that maps to Qt::Key_S give Ctrl+Shift+S.
QKeySequence AcceleratorSequence(const MenuModelImpl::Accelerator& accel) {
  int key = QtKeyForWindowsKeyCode(accel.key_code);
  if (key == Qt::Key_unknown)
    return QKeySequence();
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  if (accel.shift)
    modifiers |= Qt::ShiftModifier;
  if (accel.ctrl)
    modifiers |= Qt::ControlModifier;
  if (accel.alt)
    modifiers |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

void FillMenu(QMenu* menu,
              CefRefPtr<MenuModelImpl> model,
              CefRefPtr<MenuModelImpl> root,
              const MenuCommandCallback& on_command) {
  menu->setStyleSheet(MenuStyleSheet(model.get()));
  // Local to one call, so radio items with the same group id in a submenu form a group of their
  // own.
  std::map<int, QActionGroup*> radio_groups;
  CefRefPtr<CefMenuModelDelegate> delegate = model->delegate();
  for (const MenuModelImpl::Item& item : model->items()) {
    if (!item.visible)
      continue;
    if (item.type == MENUITEMTYPE_SEPARATOR) {
      menu->addSeparator();
      continue;
    }
    // A copy, because the delegate may rewrite the label for display while the model's item stays
    // as it is.
    CefString label = item.label;
    if (delegate)
      delegate->FormatLabel(model.get(), label);
    const QString text = QString::fromStdString(label.ToString());
    if (item.type == MENUITEMTYPE_SUBMENU) {
      QMenu* submenu = menu->addMenu(text);
      submenu->setEnabled(item.enabled);
      // A submenu item without a model still appears, as an empty menu.
      if (item.submenu)
        FillMenu(submenu, item.submenu, root, on_command);
      continue;
    }
    QAction* action = menu->addAction(text);
    action->setEnabled(item.enabled);
    if (item.accelerator) {
      action->setShortcut(AcceleratorSequence(*item.accelerator));
      // Shown only: the window's own accelerators handle the keys.
      action->setShortcutContext(Qt::WidgetShortcut);
    }
    if (item.type == MENUITEMTYPE_CHECK || item.type == MENUITEMTYPE_RADIO) {
      action->setCheckable(true);
      action->setChecked(item.checked);
    }
    if (item.type == MENUITEMTYPE_RADIO) {
      // The reference points into the map, where a new id starts as null. The first item of an id
      // creates the group and stores it; later items with that id join it.
      QActionGroup*& group = radio_groups[item.group_id];
      if (!group) {
        group = new QActionGroup(menu);
        group->setExclusive(true);
      }
      group->addAction(action);
    }
    // Copied out so the lambda doesn't depend on the loop's item, which is gone by the time the
    // action fires.
    const int command_id = item.command_id;
    // With the menu as context, the connection ends when the menu is destroyed. In a submenu, the
    // captured model is the submenu's own, so its delegate gets the command.
    QObject::connect(
        action, &QAction::triggered, menu, [command_id, model, on_command]() {
          // The modifiers are read when the item is chosen, not when the menu is built.
          const int flags = static_cast<int>(
              CefFlagsFromQtModifiers(QApplication::keyboardModifiers()));
          if (on_command) {
            on_command(command_id, flags);
          } else if (CefRefPtr<CefMenuModelDelegate> target =
                         model->delegate()) {
            target->ExecuteCommand(model.get(), command_id,
                                   static_cast<cef_event_flags_t>(flags));
          }
        });
  }
}

// Gives null both for a null model and for a CefMenuModel of some other class.
MenuModelImpl* ToMenuImpl(CefRefPtr<CefMenuModel> model) {
  return model ? dynamic_cast<MenuModelImpl*>(model.get()) : nullptr;
}

}  // namespace

QMenu* BuildQMenu(CefRefPtr<CefMenuModel> model,
                  QWidget* parent,
                  MenuCommandCallback on_command) {
  MenuModelImpl* impl = ToMenuImpl(model);
  if (!impl)
    return nullptr;
  auto* menu = new QMenu(parent);
  FillMenu(menu, impl, impl, on_command);
  return menu;
}

QMenu* PopupMenuModel(CefRefPtr<CefMenuModel> model,
                      QWidget* parent,
                      const QPoint& screen_point,
                      cef_menu_anchor_position_t anchor) {
  // The empty callback makes FillMenu's handlers fall through to the delegate's ExecuteCommand.
  QMenu* menu = BuildQMenu(model, parent, MenuCommandCallback());
  if (!menu)
    return nullptr;
  // The cast can't fail here, since BuildQMenu has already returned null for a foreign or null
  // model.
  CefRefPtr<CefMenuModelDelegate> delegate = ToMenuImpl(model)->delegate();
  if (delegate)
    delegate->MenuWillShow(model);
  // The timer hangs on qApp rather than on the menu, so MenuClosed still arrives if the menu is
  // deleted first. The deletion is deferred because this code runs inside one of the menu's own
  // signals.
  QObject::connect(menu, &QMenu::aboutToHide, menu, [menu, model, delegate]() {
    // After the chosen item's command, which Qt sends once the menu hid.
    QTimer::singleShot(0, qApp, [model, delegate]() {
      if (delegate)
        delegate->MenuClosed(model);
    });
    menu->deleteLater();
  });
  // The menu hasn't been shown yet, so its size hint stands in for the real size. For a 200x100
  // menu at (500, 400), top right opens at (300, 400) and bottom centre at (400, 300).
  const QSize size = menu->sizeHint();
  QPoint position = screen_point;
  if (anchor == CEF_MENU_ANCHOR_TOPRIGHT)
    position.rx() -= size.width();
  else if (anchor == CEF_MENU_ANCHOR_BOTTOMCENTER)
    position -= QPoint(size.width() / 2, size.height());
  menu->popup(position);
  return menu;
}

CefRefPtr<CefMenuModel> CreateMenuModelWithoutDelegate() {
  // Such a model shows its labels unformatted, and a choice has an effect only through a callback
  // given to BuildQMenu.
  return new MenuModelImpl(nullptr, nullptr);
}

}  // namespace cefqt
