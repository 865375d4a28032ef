/*
 * Adds commands to menu models with their label and, except for submenus, their menu key. The key
 * is always attached to the model's last item, so SetMenuKey must run straight after the add,
 * before anything else is appended.
 */
#include "pennyloom/browser/commands/command_menu.h"

namespace client::commands {

namespace {

// Shows the command's menu key beside the item just added.
void SetMenuKey(CefRefPtr<CefMenuModel> model, CommandId id) {
  const Key key = MenuKeyOf(id);
  // A key code of 0 means there is no key to show.
  if (key.key_code == 0) {
    return;
  }
  // Indexes start at 0, so with three items the new one is at 2.
  model->SetAcceleratorAt(model->GetCount() - 1, key.key_code,
                          key.modifiers & kShift, key.modifiers & kControl,
                          key.modifiers & kAlt);
}

}  // namespace

void AddCommandItem(CefRefPtr<CefMenuModel> model, CommandId id) {
  model->AddItem(id, LabelOf(id));
  SetMenuKey(model, id);
}

void AddCommandCheckItem(CefRefPtr<CefMenuModel> model, CommandId id) {
  model->AddCheckItem(id, LabelOf(id));
  SetMenuKey(model, id);
}

void AddCommandRadioItem(CefRefPtr<CefMenuModel> model,
                         CommandId id,
                         int group_id) {
  model->AddRadioItem(id, LabelOf(id), group_id);
  SetMenuKey(model, id);
}

// Returns the new submenu for the caller to fill.
CefRefPtr<CefMenuModel> AddCommandSubMenu(CefRefPtr<CefMenuModel> model,
                                          CommandId id) {
  return model->AddSubMenu(id, LabelOf(id));
}

}  // namespace client::commands
