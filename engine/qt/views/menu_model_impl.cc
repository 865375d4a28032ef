/*
 * Keeps a menu as an ordered list of items in memory, where a submenu item owns a nested model of
 * the same class. Appending calls the matching insert method with the current count, and methods
 * taking a command id first resolve it to an item of this model by linear search. A submenu points
 * back to its parent with a raw pointer, so whatever drops an item must clear that pointer first.
 * Colours and fonts are stored per item, with defaults for the menu, and index or command id -1
 * addresses those defaults.
 */
#include "qt/views/menu_model_impl.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {

MenuModelImpl::MenuModelImpl(CefRefPtr<CefMenuModelDelegate> delegate,
                             MenuModelImpl* parent)
    : delegate_(delegate), parent_(parent) {}

MenuModelImpl::~MenuModelImpl() {
  // A caller may still hold a reference to a submenu after this model is gone; without this its
  // parent_ would dangle.
  DetachSubmenus();
}

void MenuModelImpl::DetachSubmenus() {
  for (Item& item : items_) {
    if (item.submenu)
      item.submenu->parent_ = nullptr;
  }
}

std::optional<cef_color_t> MenuModelImpl::DefaultColor(
    cef_menu_color_type_t type) {
  // Starts with this model and climbs towards the root, so the nearest setting wins: a submenu's
  // own colour hides its parent's. No value means that no model on the path has set one.
  for (MenuModelImpl* model = this; model; model = model->parent_) {
    auto it = model->default_colors_.find(type);
    if (it != model->default_colors_.end())
      return it->second;
  }
  return std::nullopt;
}

bool MenuModelImpl::Clear() {
  // Has to run while the items still exist, since they are the only way to reach the submenus. A
  // submenu that survives elsewhere becomes a root of its own, and IsSubMenu() then returns false
  // for it.
  DetachSubmenus();
  items_.clear();
  return true;
}

bool MenuModelImpl::InsertAt(size_t index, Item item) {
  // An index equal to the size is valid and appends; one beyond it is refused, as begin() + index
  // would be past the end.
  if (index > items_.size())
    return false;
  items_.insert(items_.begin() + index, std::move(item));
  return true;
}

MenuModelImpl::Item* MenuModelImpl::ItemAt(size_t index) {
  // The pointer leads into items_, so it must not be kept across an insertion or removal.
  return index < items_.size() ? &items_[index] : nullptr;
}

// Never yields a separator, because GetIndexOf skips them. Setters that go through here therefore
// need no separator check, unlike their counterparts that take an index.
MenuModelImpl::Item* MenuModelImpl::ItemFor(int command_id) {
  int index = GetIndexOf(command_id);
  return index < 0 ? nullptr : &items_[index];
}

bool MenuModelImpl::AddSeparator() {
  return InsertSeparatorAt(items_.size());
}

bool MenuModelImpl::AddItem(int command_id, const CefString& label) {
  return InsertItemAt(items_.size(), command_id, label);
}

bool MenuModelImpl::AddCheckItem(int command_id, const CefString& label) {
  return InsertCheckItemAt(items_.size(), command_id, label);
}

bool MenuModelImpl::AddRadioItem(int command_id,
                                 const CefString& label,
                                 int group_id) {
  return InsertRadioItemAt(items_.size(), command_id, label, group_id);
}

CefRefPtr<CefMenuModel> MenuModelImpl::AddSubMenu(int command_id,
                                                  const CefString& label) {
  return InsertSubMenuAt(items_.size(), command_id, label);
}

bool MenuModelImpl::InsertSeparatorAt(size_t index) {
  // The command id stays at its default of -1, and the separator can be reached by index only.
  Item item;
  item.type = MENUITEMTYPE_SEPARATOR;
  return InsertAt(index, std::move(item));
}

bool MenuModelImpl::InsertItemAt(size_t index,
                                 int command_id,
                                 const CefString& label) {
  Item item;
  item.type = MENUITEMTYPE_COMMAND;
  item.command_id = command_id;
  item.label = label;
  return InsertAt(index, std::move(item));
}

bool MenuModelImpl::InsertCheckItemAt(size_t index,
                                      int command_id,
                                      const CefString& label) {
  Item item;
  item.type = MENUITEMTYPE_CHECK;
  item.command_id = command_id;
  item.label = label;
  return InsertAt(index, std::move(item));
}

bool MenuModelImpl::InsertRadioItemAt(size_t index,
                                      int command_id,
                                      const CefString& label,
                                      int group_id) {
  Item item;
  item.type = MENUITEMTYPE_RADIO;
  item.command_id = command_id;
  item.label = label;
  item.group_id = group_id;
  return InsertAt(index, std::move(item));
}

CefRefPtr<CefMenuModel> MenuModelImpl::InsertSubMenuAt(size_t index,
                                                       int command_id,
                                                       const CefString& label) {
  Item item;
  item.type = MENUITEMTYPE_SUBMENU;
  item.command_id = command_id;
  item.label = label;
  // The submenu shares this menu's delegate and gets this model as its parent, which lets
  // DefaultColor climb from it.
  item.submenu = new MenuModelImpl(delegate_, this);
  // Takes a second reference because the item, and the submenu reference in it, is moved away by
  // the next call. If the insertion fails, this local is the last reference and the submenu is
  // destroyed on return.
  CefRefPtr<MenuModelImpl> submenu = item.submenu;
  if (!InsertAt(index, std::move(item)))
    return nullptr;
  return submenu.get();
}

bool MenuModelImpl::Remove(int command_id) {
  int index = GetIndexOf(command_id);
  return index >= 0 && RemoveAt(static_cast<size_t>(index));
}

bool MenuModelImpl::RemoveAt(size_t index) {
  if (index >= items_.size())
    return false;
  // Same duty as in DetachSubmenus, for a single item: the erase may not be the submenu's end if
  // others hold it.
  if (items_[index].submenu)
    items_[index].submenu->parent_ = nullptr;
  items_.erase(items_.begin() + index);
  return true;
}

// Searches this level only, not the submenus, and returns the first match; uniqueness of command
// ids is not enforced on insertion. Separators are skipped, or a search for -1 would find them
// through their default id.
int MenuModelImpl::GetIndexOf(int command_id) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].type != MENUITEMTYPE_SEPARATOR &&
        items_[i].command_id == command_id) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int MenuModelImpl::GetCommandIdAt(size_t index) {
  Item* item = ItemAt(index);
  // A result of -1 is ambiguous: the index may be out of range or the item may be a separator.
  return item ? item->command_id : -1;
}

bool MenuModelImpl::SetCommandIdAt(size_t index, int command_id) {
  Item* item = ItemAt(index);
  // Separators are refused because GetIndexOf would never find the id given to them.
  if (!item || item->type == MENUITEMTYPE_SEPARATOR)
    return false;
  item->command_id = command_id;
  return true;
}

CefString MenuModelImpl::GetLabel(int command_id) {
  Item* item = ItemFor(command_id);
  return item ? item->label : CefString();
}

CefString MenuModelImpl::GetLabelAt(size_t index) {
  Item* item = ItemAt(index);
  return item ? item->label : CefString();
}

bool MenuModelImpl::SetLabel(int command_id, const CefString& label) {
  Item* item = ItemFor(command_id);
  if (!item)
    return false;
  item->label = label;
  return true;
}

bool MenuModelImpl::SetLabelAt(size_t index, const CefString& label) {
  Item* item = ItemAt(index);
  if (!item || item->type == MENUITEMTYPE_SEPARATOR)
    return false;
  item->label = label;
  return true;
}

CefMenuModel::MenuItemType MenuModelImpl::GetType(int command_id) {
  Item* item = ItemFor(command_id);
  // MENUITEMTYPE_NONE stands for "no such item"; the insert methods never create an item of that
  // type.
  return item ? item->type : MENUITEMTYPE_NONE;
}

CefMenuModel::MenuItemType MenuModelImpl::GetTypeAt(size_t index) {
  Item* item = ItemAt(index);
  return item ? item->type : MENUITEMTYPE_NONE;
}

int MenuModelImpl::GetGroupId(int command_id) {
  Item* item = ItemFor(command_id);
  return item ? item->group_id : -1;
}

int MenuModelImpl::GetGroupIdAt(size_t index) {
  Item* item = ItemAt(index);
  return item ? item->group_id : -1;
}

bool MenuModelImpl::SetGroupId(int command_id, int group_id) {
  Item* item = ItemFor(command_id);
  if (!item)
    return false;
  // Only the number changes. Moving a checked radio item into a group does not uncheck the group's
  // other items; that happens in SetCheckedAt.
  item->group_id = group_id;
  return true;
}

bool MenuModelImpl::SetGroupIdAt(size_t index, int group_id) {
  Item* item = ItemAt(index);
  if (!item)
    return false;
  item->group_id = group_id;
  return true;
}

CefRefPtr<CefMenuModel> MenuModelImpl::GetSubMenu(int command_id) {
  Item* item = ItemFor(command_id);
  // Null covers both an unknown id and an item that is not a submenu.
  return item && item->submenu ? item->submenu.get() : nullptr;
}

CefRefPtr<CefMenuModel> MenuModelImpl::GetSubMenuAt(size_t index) {
  Item* item = ItemAt(index);
  return item && item->submenu ? item->submenu.get() : nullptr;
}

bool MenuModelImpl::IsVisible(int command_id) {
  Item* item = ItemFor(command_id);
  // A missing item reads as not visible, so false alone does not prove that the item exists.
  // IsEnabled and IsChecked answer the same way.
  return item && item->visible;
}

bool MenuModelImpl::IsVisibleAt(size_t index) {
  Item* item = ItemAt(index);
  return item && item->visible;
}

bool MenuModelImpl::SetVisible(int command_id, bool visible) {
  Item* item = ItemFor(command_id);
  if (!item)
    return false;
  item->visible = visible;
  return true;
}

bool MenuModelImpl::SetVisibleAt(size_t index, bool visible) {
  // Separators are accepted here, so they can be hidden by index even though no command id reaches
  // them.
  Item* item = ItemAt(index);
  if (!item)
    return false;
  item->visible = visible;
  return true;
}

bool MenuModelImpl::IsEnabled(int command_id) {
  Item* item = ItemFor(command_id);
  return item && item->enabled;
}

bool MenuModelImpl::IsEnabledAt(size_t index) {
  Item* item = ItemAt(index);
  return item && item->enabled;
}

bool MenuModelImpl::SetEnabled(int command_id, bool enabled) {
  Item* item = ItemFor(command_id);
  if (!item)
    return false;
  item->enabled = enabled;
  return true;
}

bool MenuModelImpl::SetEnabledAt(size_t index, bool enabled) {
  Item* item = ItemAt(index);
  if (!item)
    return false;
  item->enabled = enabled;
  return true;
}

bool MenuModelImpl::IsChecked(int command_id) {
  Item* item = ItemFor(command_id);
  return item && item->checked;
}

bool MenuModelImpl::IsCheckedAt(size_t index) {
  Item* item = ItemAt(index);
  return item && item->checked;
}

// |checked_item| must be an element of items_, not a copy: it is recognised by its address, and a
// copy would leave the real item to be unchecked with the rest. Check items with the same group id
// are left alone.
void MenuModelImpl::UncheckGroup(const Item& checked_item) {
  for (Item& item : items_) {
    if (&item != &checked_item && item.type == MENUITEMTYPE_RADIO &&
        item.group_id == checked_item.group_id) {
      item.checked = false;
    }
  }
}

bool MenuModelImpl::SetChecked(int command_id, bool checked) {
  int index = GetIndexOf(command_id);
  return index >= 0 && SetCheckedAt(static_cast<size_t>(index), checked);
}

bool MenuModelImpl::SetCheckedAt(size_t index, bool checked) {
  Item* item = ItemAt(index);
  if (!item ||
      (item->type != MENUITEMTYPE_CHECK && item->type != MENUITEMTYPE_RADIO)) {
    return false;
  }
  item->checked = checked;
  // Only checking affects the group. With A checked in group 1, checking B in group 1 unchecks A,
  // while unchecking B afterwards leaves the group with nothing checked.
  if (checked && item->type == MENUITEMTYPE_RADIO)
    UncheckGroup(*item);
  return true;
}

bool MenuModelImpl::HasAccelerator(int command_id) {
  Item* item = ItemFor(command_id);
  return item && item->accelerator.has_value();
}

bool MenuModelImpl::HasAcceleratorAt(size_t index) {
  Item* item = ItemAt(index);
  return item && item->accelerator.has_value();
}

bool MenuModelImpl::SetAccelerator(int command_id,
                                   int key_code,
                                   bool shift_pressed,
                                   bool ctrl_pressed,
                                   bool alt_pressed) {
  int index = GetIndexOf(command_id);
  return index >= 0 &&
         SetAcceleratorAt(static_cast<size_t>(index), key_code, shift_pressed,
                          ctrl_pressed, alt_pressed);
}

bool MenuModelImpl::SetAcceleratorAt(size_t index,
                                     int key_code,
                                     bool shift_pressed,
                                     bool ctrl_pressed,
                                     bool alt_pressed) {
  Item* item = ItemAt(index);
  if (!item || item->type == MENUITEMTYPE_SEPARATOR)
    return false;
  // Replaces an earlier accelerator as a whole, so no modifier of the old one survives.
  item->accelerator =
      Accelerator{key_code, shift_pressed, ctrl_pressed, alt_pressed};
  return true;
}

bool MenuModelImpl::RemoveAccelerator(int command_id) {
  Item* item = ItemFor(command_id);
  // Returns false when there was nothing to remove, so a second call for the same item fails.
  if (!item || !item->accelerator)
    return false;
  item->accelerator.reset();
  return true;
}

bool MenuModelImpl::RemoveAcceleratorAt(size_t index) {
  Item* item = ItemAt(index);
  if (!item || !item->accelerator)
    return false;
  item->accelerator.reset();
  return true;
}

bool MenuModelImpl::GetAccelerator(int command_id,
                                   int& key_code,
                                   bool& shift_pressed,
                                   bool& ctrl_pressed,
                                   bool& alt_pressed) {
  int index = GetIndexOf(command_id);
  return index >= 0 &&
         GetAcceleratorAt(static_cast<size_t>(index), key_code, shift_pressed,
                          ctrl_pressed, alt_pressed);
}

bool MenuModelImpl::GetAcceleratorAt(size_t index,
                                     int& key_code,
                                     bool& shift_pressed,
                                     bool& ctrl_pressed,
                                     bool& alt_pressed) {
  Item* item = ItemAt(index);
  // On failure the output arguments are left as the caller set them.
  if (!item || !item->accelerator)
    return false;
  key_code = item->accelerator->key_code;
  shift_pressed = item->accelerator->shift;
  ctrl_pressed = item->accelerator->ctrl;
  alt_pressed = item->accelerator->alt;
  return true;
}

bool MenuModelImpl::SetColor(int command_id,
                             cef_menu_color_type_t color_type,
                             cef_color_t color) {
  // Tested before the search because -1 is also what GetIndexOf returns for an unknown id; passing
  // that on would change the whole menu's default instead of failing.
  if (command_id == -1)
    return SetColorAt(-1, color_type, color);
  int index = GetIndexOf(command_id);
  return index >= 0 && SetColorAt(index, color_type, color);
}

bool MenuModelImpl::SetColorAt(int index,
                               cef_menu_color_type_t color_type,
                               cef_color_t color) {
  if (color_type < 0 || color_type >= CEF_MENU_COLOR_NUM_VALUES)
    return false;
  std::map<cef_menu_color_type_t, cef_color_t>* colors = &default_colors_;
  // Index -1 keeps the target at the menu's defaults; other negative values are refused before the
  // cast to size_t.
  if (index != -1) {
    Item* item = index >= 0 ? ItemAt(static_cast<size_t>(index)) : nullptr;
    if (!item)
      return false;
    colors = &item->colors;
  }
  // Colour 0 means "unset" and removes the entry, so lookups fall back to the next source. As a
  // result, 0 is never stored in either map.
  if (color == 0)
    colors->erase(color_type);
  else
    (*colors)[color_type] = color;
  return true;
}

bool MenuModelImpl::GetColor(int command_id,
                             cef_menu_color_type_t color_type,
                             cef_color_t& color) {
  if (command_id == -1)
    return GetColorAt(-1, color_type, color);
  int index = GetIndexOf(command_id);
  return index >= 0 && GetColorAt(index, color_type, color);
}

bool MenuModelImpl::GetColorAt(int index,
                               cef_menu_color_type_t color_type,
                               cef_color_t& color) {
  if (color_type < 0 || color_type >= CEF_MENU_COLOR_NUM_VALUES)
    return false;
  // Set before the lookup, so |color| is 0 for an index without an item, while an invalid type
  // returns earlier and leaves it untouched.
  color = 0;
  if (index != -1) {
    Item* item = index >= 0 ? ItemAt(static_cast<size_t>(index)) : nullptr;
    if (!item)
      return false;
    auto it = item->colors.find(color_type);
    if (it != item->colors.end()) {
      color = it->second;
      return true;
    }
  }
  // Falls back from the item to this menu's own default, but not to the parent's as DefaultColor
  // does. If neither is set the call still succeeds, with |color| 0.
  auto it = default_colors_.find(color_type);
  if (it != default_colors_.end())
    color = it->second;
  return true;
}

bool MenuModelImpl::SetFontList(int command_id, const CefString& font_list) {
  // As with colours, -1 is taken out before the search so that an unknown id fails instead of
  // changing the menu's default.
  if (command_id == -1)
    return SetFontListAt(-1, font_list);
  int index = GetIndexOf(command_id);
  return index >= 0 && SetFontListAt(index, font_list);
}

bool MenuModelImpl::SetFontListAt(int index, const CefString& font_list) {
  // The default and the items' lists are stored independently: setting one does not alter the
  // other.
  if (index == -1) {
    default_font_list_ = font_list;
    return true;
  }
  Item* item = index >= 0 ? ItemAt(static_cast<size_t>(index)) : nullptr;
  if (!item)
    return false;
  item->font_list = font_list;
  return true;
}

}  // namespace cefqt

// static
CefRefPtr<CefMenuModel> CefMenuModel::CreateMenuModel(
    CefRefPtr<CefMenuModelDelegate> delegate) {
  // The model has no locking of its own, so creation is tied to the UI thread; the macro checks
  // this in debug builds.
  CEF_REQUIRE_UI_THREAD();
  DCHECK(delegate);
  // Stricter than the constructor, which accepts a null delegate. The null parent in the return
  // below makes the new model a root.
  if (!delegate)
    return nullptr;
  return new cefqt::MenuModelImpl(delegate, nullptr);
}
