// A menu: commands, check and radio items, separators and submenus, with
// accelerators and colours. Shown as a native menu.

#ifndef CEF_INCLUDE_CEF_MENU_MODEL_H_
#define CEF_INCLUDE_CEF_MENU_MODEL_H_

#include "include/cef_base.h"
#include "include/cef_menu_model_delegate.h"

// Lets an application build and edit a menu as a tree of CefMenuModel objects. CreateMenuModel
// ties a new top-level menu to its delegate, the Add and Insert methods fill it, and a submenu is
// filled through the same interface. A chosen item comes back to the delegate's ExecuteCommand as
// a command id, so that id links an item to its action. Item state can be reached by command id or
// by position, the latter through the methods ending in At; GetIndexOf turns an id into a
// position.
typedef enum {
  MENUITEMTYPE_NONE = 0,
  MENUITEMTYPE_COMMAND,
  MENUITEMTYPE_CHECK,
  MENUITEMTYPE_RADIO,
  MENUITEMTYPE_SEPARATOR,
  MENUITEMTYPE_SUBMENU,
} cef_menu_item_type_t;

// Values follow declaration order, so CEF_MENU_COLOR_NUM_VALUES is 6, the count of the slots
// before it, and is not itself a colour. A new slot must go before it, and one placed in the
// middle renumbers those after it.
typedef enum {
  CEF_MENU_COLOR_TEXT = 0,
  CEF_MENU_COLOR_TEXT_HOVERED,
  CEF_MENU_COLOR_TEXT_ACCELERATOR,
  CEF_MENU_COLOR_TEXT_ACCELERATOR_HOVERED,
  CEF_MENU_COLOR_BACKGROUND,
  CEF_MENU_COLOR_BACKGROUND_HOVERED,
  CEF_MENU_COLOR_NUM_VALUES,
} cef_menu_color_type_t;

// Methods must be called on the UI thread. Labels may carry a '&' before the
// mnemonic character ("&&" for a literal '&'). Lookups by command id act on
// the first item with that id.
class CefMenuModel : public virtual CefBaseRefCounted {
 public:
  typedef cef_menu_item_type_t MenuItemType;

  // A new top-level menu whose commands go to |delegate| (required).
  static CefRefPtr<CefMenuModel> CreateMenuModel(
      CefRefPtr<CefMenuModelDelegate> delegate);

  virtual bool IsSubMenu() = 0;
  virtual bool Clear() = 0;
  // Positions run from 0 to GetCount() - 1. The type is unsigned, so on an empty menu that
  // subtraction wraps to a huge value; test for 0 before counting down.
  virtual size_t GetCount() = 0;

  // A separator is added without a command id, so address it by position.
  virtual bool AddSeparator() = 0;
  virtual bool AddItem(int command_id, const CefString& label) = 0;
  virtual bool AddCheckItem(int command_id, const CefString& label) = 0;
  // |group_id| decides which items exclude each other. With items 1 and 2 in group 7 and item 3 in
  // group 8, checking 2 unchecks 1 and leaves 3 alone.
  virtual bool AddRadioItem(int command_id,
                            const CefString& label,
                            int group_id) = 0;
  // Returns the child model instead of a bool, so the caller can fill it straight away.
  // |command_id| belongs to the parent's item and is what GetSubMenu takes to find the child
  // again.
  virtual CefRefPtr<CefMenuModel> AddSubMenu(int command_id,
                                             const CefString& label) = 0;

  // Inserting shifts the items behind it, so positions saved earlier go stale while command ids
  // still match. In a menu of three, an insert at 1 moves the old items 1 and 2 to 2 and 3.
  virtual bool InsertSeparatorAt(size_t index) = 0;
  virtual bool InsertItemAt(size_t index,
                            int command_id,
                            const CefString& label) = 0;
  virtual bool InsertCheckItemAt(size_t index,
                                 int command_id,
                                 const CefString& label) = 0;
  virtual bool InsertRadioItemAt(size_t index,
                                 int command_id,
                                 const CefString& label,
                                 int group_id) = 0;
  virtual CefRefPtr<CefMenuModel> InsertSubMenuAt(size_t index,
                                                  int command_id,
                                                  const CefString& label) = 0;

  // With duplicate ids this takes out the first match, and the next item with that id becomes the
  // one that lookups find.
  virtual bool Remove(int command_id) = 0;
  // Later items move down by one, so a loop that removes several should run from the highest
  // position to the lowest.
  virtual bool RemoveAt(size_t index) = 0;
  // Index of the first item with |command_id|, or -1.
  virtual int GetIndexOf(int command_id) = 0;

  virtual int GetCommandIdAt(size_t index) = 0;
  // Changing an id also changes which item the methods taking a command id will find.
  virtual bool SetCommandIdAt(size_t index, int command_id) = 0;

  virtual CefString GetLabel(int command_id) = 0;
  virtual CefString GetLabelAt(size_t index) = 0;
  virtual bool SetLabel(int command_id, const CefString& label) = 0;
  virtual bool SetLabelAt(size_t index, const CefString& label) = 0;

  virtual MenuItemType GetType(int command_id) = 0;
  virtual MenuItemType GetTypeAt(size_t index) = 0;

  virtual int GetGroupId(int command_id) = 0;
  virtual int GetGroupIdAt(size_t index) = 0;
  virtual bool SetGroupId(int command_id, int group_id) = 0;
  virtual bool SetGroupIdAt(size_t index, int group_id) = 0;

  virtual CefRefPtr<CefMenuModel> GetSubMenu(int command_id) = 0;
  virtual CefRefPtr<CefMenuModel> GetSubMenuAt(size_t index) = 0;

  virtual bool IsVisible(int command_id) = 0;
  virtual bool IsVisibleAt(size_t index) = 0;
  virtual bool SetVisible(int command_id, bool visible) = 0;
  virtual bool SetVisibleAt(size_t index, bool visible) = 0;

  virtual bool IsEnabled(int command_id) = 0;
  virtual bool IsEnabledAt(size_t index) = 0;
  virtual bool SetEnabled(int command_id, bool enabled) = 0;
  virtual bool SetEnabledAt(size_t index, bool enabled) = 0;

  // Checking a radio item unchecks the other items of its group.
  virtual bool IsChecked(int command_id) = 0;
  virtual bool IsCheckedAt(size_t index) = 0;
  virtual bool SetChecked(int command_id, bool checked) = 0;
  virtual bool SetCheckedAt(size_t index, bool checked) = 0;

  virtual bool HasAccelerator(int command_id) = 0;
  virtual bool HasAcceleratorAt(size_t index) = 0;
  // The three flags are adjacent bools in the order shift, ctrl, alt, so the compiler won't notice
  // a swap. Ctrl+Shift+T passes true, true, false after its key code.
  virtual bool SetAccelerator(int command_id,
                              int key_code,
                              bool shift_pressed,
                              bool ctrl_pressed,
                              bool alt_pressed) = 0;
  virtual bool SetAcceleratorAt(size_t index,
                                int key_code,
                                bool shift_pressed,
                                bool ctrl_pressed,
                                bool alt_pressed) = 0;
  virtual bool RemoveAccelerator(int command_id) = 0;
  virtual bool RemoveAcceleratorAt(size_t index) = 0;
  // The result comes back through the references; check the returned bool before using them.
  virtual bool GetAccelerator(int command_id,
                              int& key_code,
                              bool& shift_pressed,
                              bool& ctrl_pressed,
                              bool& alt_pressed) = 0;
  virtual bool GetAcceleratorAt(size_t index,
                                int& key_code,
                                bool& shift_pressed,
                                bool& ctrl_pressed,
                                bool& alt_pressed) = 0;

  // Colours. A |command_id| or |index| of -1 sets the menu's default colour
  // of |color_type|; a colour of 0 clears it.
  virtual bool SetColor(int command_id,
                        cef_menu_color_type_t color_type,
                        cef_color_t color) = 0;
  // |index| is an int here, not the size_t of the other At methods, so that -1 can stand for the
  // menu default. As a size_t, -1 would become the largest possible position.
  virtual bool SetColorAt(int index,
                          cef_menu_color_type_t color_type,
                          cef_color_t color) = 0;
  virtual bool GetColor(int command_id,
                        cef_menu_color_type_t color_type,
                        cef_color_t& color) = 0;
  virtual bool GetColorAt(int index,
                          cef_menu_color_type_t color_type,
                          cef_color_t& color) = 0;

  // Font list such as "Arial, Bold 14px"; empty resets. -1 sets the default.
  virtual bool SetFontList(int command_id, const CefString& font_list) = 0;
  virtual bool SetFontListAt(int index, const CefString& font_list) = 0;
};

#endif  // CEF_INCLUDE_CEF_MENU_MODEL_H_
