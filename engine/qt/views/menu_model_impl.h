// The menu model: a tree of items kept in memory, shown through menu_util.

#ifndef CEFQT_VIEWS_MENU_MODEL_IMPL_H_
#define CEFQT_VIEWS_MENU_MODEL_IMPL_H_

#include <map>
#include <optional>
#include <vector>

#include "include/cef_menu_model.h"

namespace cefqt {

// Reference counted, with ownership running downwards only: items own their submenus, and submenus
// refer to the parent without a reference, which avoids a cycle that would keep both alive. Code
// that displays the menu reads it through items(), DefaultColor() and default_font_list().
class MenuModelImpl : public CefMenuModel {
 public:
  struct Accelerator {
    int key_code = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
  };

  // One record serves every item type, and fields that don't apply keep their defaults; a
  // separator, for instance, has no label or command id.
  struct Item {
    MenuItemType type = MENUITEMTYPE_NONE;
    int command_id = -1;
    CefString label;
    // Compared only between radio items, where equal values make the items mutually exclusive. The
    // default -1 is also what the getters return for a missing item.
    int group_id = -1;
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    // Empty until one is set, which keeps "no accelerator" distinct from one whose key code is 0.
    std::optional<Accelerator> accelerator;
    // Holds only the colours set for this item; a type missing here falls back to the menu's
    // default.
    std::map<cef_menu_color_type_t, cef_color_t> colors;
    CefString font_list;
    // Set for submenu items only. This reference keeps the nested model alive as long as the item
    // exists.
    CefRefPtr<MenuModelImpl> submenu;
  };

  // |delegate| may be null for models the engine makes itself.
  MenuModelImpl(CefRefPtr<CefMenuModelDelegate> delegate,
                MenuModelImpl* parent);
  // Clears the back pointers of the submenus, which may outlive this model.
  ~MenuModelImpl() override;

  CefRefPtr<CefMenuModelDelegate> delegate() const { return delegate_; }
  // Refers to the live list, so references and iterators into it are invalidated by inserting,
  // removing or clearing.
  const std::vector<Item>& items() const { return items_; }
  // Default colour of |type| for the whole menu (its own or inherited).
  std::optional<cef_color_t> DefaultColor(cef_menu_color_type_t type);
  // This menu's own setting only; unlike DefaultColor(), it does not look at the parents.
  const CefString& default_font_list() const { return default_font_list_; }

  // CefMenuModel:
  bool IsSubMenu() override { return parent_ != nullptr; }
  // Removes the items but keeps the delegate, the parent link and the default colours and font
  // list.
  bool Clear() override;
  // Counts separators and hidden items too, but not the contents of submenus. Valid indexes run
  // from 0 to one less than this.
  size_t GetCount() override { return items_.size(); }
  bool AddSeparator() override;
  bool AddItem(int command_id, const CefString& label) override;
  bool AddCheckItem(int command_id, const CefString& label) override;
  bool AddRadioItem(int command_id,
                    const CefString& label,
                    int group_id) override;
  CefRefPtr<CefMenuModel> AddSubMenu(int command_id,
                                     const CefString& label) override;
  // The insert methods accept an index from 0 to GetCount() and return false, or null for a
  // submenu, beyond that. Later items move up by one, so indexes held by a caller go stale.
  bool InsertSeparatorAt(size_t index) override;
  bool InsertItemAt(size_t index,
                    int command_id,
                    const CefString& label) override;
  bool InsertCheckItemAt(size_t index,
                         int command_id,
                         const CefString& label) override;
  bool InsertRadioItemAt(size_t index,
                         int command_id,
                         const CefString& label,
                         int group_id) override;
  CefRefPtr<CefMenuModel> InsertSubMenuAt(size_t index,
                                          int command_id,
                                          const CefString& label) override;
  bool Remove(int command_id) override;
  bool RemoveAt(size_t index) override;
  int GetIndexOf(int command_id) override;
  int GetCommandIdAt(size_t index) override;
  // Does not check whether another item already uses the id; lookups by id then find whichever
  // comes first.
  bool SetCommandIdAt(size_t index, int command_id) override;
  CefString GetLabel(int command_id) override;
  CefString GetLabelAt(size_t index) override;
  bool SetLabel(int command_id, const CefString& label) override;
  bool SetLabelAt(size_t index, const CefString& label) override;
  MenuItemType GetType(int command_id) override;
  MenuItemType GetTypeAt(size_t index) override;
  int GetGroupId(int command_id) override;
  int GetGroupIdAt(size_t index) override;
  bool SetGroupId(int command_id, int group_id) override;
  bool SetGroupIdAt(size_t index, int group_id) override;
  CefRefPtr<CefMenuModel> GetSubMenu(int command_id) override;
  CefRefPtr<CefMenuModel> GetSubMenuAt(size_t index) override;
  bool IsVisible(int command_id) override;
  bool IsVisibleAt(size_t index) override;
  bool SetVisible(int command_id, bool visible) override;
  bool SetVisibleAt(size_t index, bool visible) override;
  bool IsEnabled(int command_id) override;
  bool IsEnabledAt(size_t index) override;
  bool SetEnabled(int command_id, bool enabled) override;
  bool SetEnabledAt(size_t index, bool enabled) override;
  bool IsChecked(int command_id) override;
  bool IsCheckedAt(size_t index) override;
  bool SetChecked(int command_id, bool checked) override;
  bool SetCheckedAt(size_t index, bool checked) override;
  bool HasAccelerator(int command_id) override;
  bool HasAcceleratorAt(size_t index) override;
  bool SetAccelerator(int command_id,
                      int key_code,
                      bool shift_pressed,
                      bool ctrl_pressed,
                      bool alt_pressed) override;
  bool SetAcceleratorAt(size_t index,
                        int key_code,
                        bool shift_pressed,
                        bool ctrl_pressed,
                        bool alt_pressed) override;
  bool RemoveAccelerator(int command_id) override;
  bool RemoveAcceleratorAt(size_t index) override;
  bool GetAccelerator(int command_id,
                      int& key_code,
                      bool& shift_pressed,
                      bool& ctrl_pressed,
                      bool& alt_pressed) override;
  bool GetAcceleratorAt(size_t index,
                        int& key_code,
                        bool& shift_pressed,
                        bool& ctrl_pressed,
                        bool& alt_pressed) override;
  bool SetColor(int command_id,
                cef_menu_color_type_t color_type,
                cef_color_t color) override;
  // The index is signed here, unlike in most index methods, because -1 selects the menu's
  // defaults.
  bool SetColorAt(int index,
                  cef_menu_color_type_t color_type,
                  cef_color_t color) override;
  bool GetColor(int command_id,
                cef_menu_color_type_t color_type,
                cef_color_t& color) override;
  // True means that the request was valid, not that a colour is set; an unset colour is reported
  // as 0.
  bool GetColorAt(int index,
                  cef_menu_color_type_t color_type,
                  cef_color_t& color) override;
  bool SetFontList(int command_id, const CefString& font_list) override;
  bool SetFontListAt(int index, const CefString& font_list) override;

 private:
  // The insert methods all end here, so the bounds check lives in one place.
  bool InsertAt(size_t index, Item item);
  Item* ItemAt(size_t index);
  Item* ItemFor(int command_id);
  // Call it after marking |checked_item|, which must be an element of items_.
  void UncheckGroup(const Item& checked_item);
  // Must be called before items are dropped in bulk; it leaves the items themselves in place.
  void DetachSubmenus();

  // Handed on to each submenu created from this model, so a whole tree shares one delegate.
  CefRefPtr<CefMenuModelDelegate> delegate_;
  // Not owned; null for a root and for a submenu whose item was removed. The parent clears it
  // before it goes away.
  MenuModelImpl* parent_;
  // Kept in insertion order by index, which is the order that GetIndexOf searches.
  std::vector<Item> items_;
  // Never holds the value 0, since setting 0 erases the entry. Submenus reach these colours
  // through their parent link.
  std::map<cef_menu_color_type_t, cef_color_t> default_colors_;
  CefString default_font_list_;

  IMPLEMENT_REFCOUNTING(MenuModelImpl);
};

}  // namespace cefqt

#endif  // CEFQT_VIEWS_MENU_MODEL_IMPL_H_
