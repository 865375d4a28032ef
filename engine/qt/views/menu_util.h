// Shows menu models as QMenus.

#ifndef CEFQT_VIEWS_MENU_UTIL_H_
#define CEFQT_VIEWS_MENU_UTIL_H_

#include <QPoint>

#include <functional>

#include "include/cef_menu_model.h"
#include "include/views/cef_views_types.h"

class QMenu;
class QWidget;

namespace cefqt {

// Called with the chosen command and the modifier flags of the choice.
using MenuCommandCallback =
    std::function<void(int command_id, int event_flags)>;

// A QMenu for |model|: hidden items left out, disabled items disabled,
// check and radio items checkable (radio groups exclusive), submenus,
// accelerators shown (control shown as Ctrl), the menu's default colours
// applied. A chosen item goes to |on_command|, or to the model's delegate's
// ExecuteCommand when |on_command| is empty. The caller owns the menu.
QMenu* BuildQMenu(CefRefPtr<CefMenuModel> model,
                  QWidget* parent,
                  MenuCommandCallback on_command);

// Opens |model| at |screen_point| without blocking; the delegate gets
// MenuWillShow now and MenuClosed once the menu has gone (after the chosen
// command). The menu deletes itself.
QMenu* PopupMenuModel(CefRefPtr<CefMenuModel> model,
                      QWidget* parent,
                      const QPoint& screen_point,
                      cef_menu_anchor_position_t anchor);

// A model without a delegate, for menus the engine makes (context menus).
CefRefPtr<CefMenuModel> CreateMenuModelWithoutDelegate();

}  // namespace cefqt

#endif  // CEFQT_VIEWS_MENU_UTIL_H_
