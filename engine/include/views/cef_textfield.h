// A single-line text field.

#ifndef CEF_INCLUDE_VIEWS_CEF_TEXTFIELD_H_
#define CEF_INCLUDE_VIEWS_CEF_TEXTFIELD_H_

#include "include/views/cef_textfield_delegate.h"
#include "include/views/cef_view.h"

// A client's handle on an editable text view: CreateTextfield makes one, and the pure virtual
// methods read and change its text, selection, styling and edit history. User input comes back
// through the CefTextfieldDelegate, where OnKeyEvent can consume a key and OnAfterUserAction
// follows a change to the contents or the selection. The CefView rules hold here too: calls belong
// on the UI thread and are ignored once IsValid() is false.
class CefTextfield : public CefView {
 public:
  // The delegate is settled here: neither this class nor CefView has a setter for it.
  static CefRefPtr<CefTextfield> CreateTextfield(
      CefRefPtr<CefTextfieldDelegate> delegate);

  virtual void SetPasswordInput(bool password_input) = 0;
  virtual bool IsPasswordInput() = 0;
  virtual void SetReadOnly(bool read_only) = 0;
  virtual bool IsReadOnly() = 0;

  virtual CefString GetText() = 0;
  virtual void SetText(const CefString& text) = 0;
  virtual void AppendText(const CefString& text) = 0;
  virtual void InsertOrReplaceText(const CefString& text) = 0;

  virtual bool HasSelection() = 0;
  virtual CefString GetSelectedText() = 0;
  virtual void SelectAll(bool reversed) = 0;
  virtual void ClearSelection() = 0;
  virtual CefRange GetSelectedRange() = 0;
  virtual void SelectRange(const CefRange& range) = 0;
  virtual size_t GetCursorPosition() = 0;

  virtual void SetTextColor(cef_color_t color) = 0;
  virtual cef_color_t GetTextColor() = 0;
  virtual void SetSelectionTextColor(cef_color_t color) = 0;
  virtual cef_color_t GetSelectionTextColor() = 0;
  virtual void SetSelectionBackgroundColor(cef_color_t color) = 0;
  virtual cef_color_t GetSelectionBackgroundColor() = 0;
  virtual void SetFontList(const CefString& font_list) = 0;
  virtual void ApplyTextColor(cef_color_t color, const CefRange& range) = 0;
  // |style| names one style and is not a bit mask: BOLD is 0 and ITALIC is 1, so OR-ing them gives
  // just ITALIC. Bold italic takes two calls.
  virtual void ApplyTextStyle(cef_text_style_t style,
                              bool add,
                              const CefRange& range) = 0;

  virtual bool IsCommandEnabled(cef_text_field_commands_t command_id) = 0;
  virtual void ExecuteCommand(cef_text_field_commands_t command_id) = 0;
  virtual void ClearEditHistory() = 0;

  virtual void SetPlaceholderText(const CefString& text) = 0;
  virtual CefString GetPlaceholderText() = 0;
  virtual void SetPlaceholderTextColor(cef_color_t color) = 0;
  virtual void SetAccessibleName(const CefString& name) = 0;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_TEXTFIELD_H_
