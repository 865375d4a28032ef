// Text fields, over QLineEdit.

#ifndef CEFQT_VIEWS_TEXTFIELD_IMPL_H_
#define CEFQT_VIEWS_TEXTFIELD_IMPL_H_

#include <QLineEdit>

#include "include/views/cef_textfield.h"
#include "qt/views/view_impl.h"

namespace cefqt {

// Declares a single-line text field as two cooperating objects: a QLineEdit subclass that receives
// Qt events, and a ref-counted view that implements CefTextfield and shares tree, layout and
// delegate handling with other views through ViewImpl. The widget overrides the key and
// mouse-release handlers and keeps a pointer to its view, whose DelegateKeyEvent() answers whether
// the delegate took a key.
class TextfieldImpl;

// Gives the delegate each key before the field handles it.
class TextfieldWidget : public QLineEdit {
 public:
  explicit TextfieldWidget(TextfieldImpl* view);
  // Cuts the link to the view, so event handlers must allow for a null view_. The base destructor
  // deletes the widget when the TextfieldImpl part is already gone, and an event arriving then
  // must not reach the view.
  void Detach() { view_ = nullptr; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TextfieldImpl* view_;
};

class TextfieldImpl final : public ViewImpl<CefTextfield> {
 public:
  explicit TextfieldImpl(CefRefPtr<CefTextfieldDelegate> delegate);
  ~TextfieldImpl() override;

  // Called by the widget; true when the delegate consumed the key.
  bool DelegateKeyEvent(QKeyEvent* event);
  void DelegateAfterUserAction();

  CefRefPtr<CefTextfield> AsTextfield() override { return this; }

  void SetPasswordInput(bool password_input) override;
  bool IsPasswordInput() override;
  void SetReadOnly(bool read_only) override;
  bool IsReadOnly() override;
  CefString GetText() override;
  void SetText(const CefString& text) override;
  void AppendText(const CefString& text) override;
  void InsertOrReplaceText(const CefString& text) override;
  bool HasSelection() override;
  CefString GetSelectedText() override;
  void SelectAll(bool reversed) override;
  void ClearSelection() override;
  CefRange GetSelectedRange() override;
  void SelectRange(const CefRange& range) override;
  size_t GetCursorPosition() override;
  void SetTextColor(cef_color_t color) override;
  cef_color_t GetTextColor() override;
  void SetSelectionTextColor(cef_color_t color) override;
  cef_color_t GetSelectionTextColor() override;
  void SetSelectionBackgroundColor(cef_color_t color) override;
  cef_color_t GetSelectionBackgroundColor() override;
  void SetFontList(const CefString& font_list) override;
  void ApplyTextColor(cef_color_t color, const CefRange& range) override;
  void ApplyTextStyle(cef_text_style_t style,
                      bool add,
                      const CefRange& range) override;
  bool IsCommandEnabled(cef_text_field_commands_t command_id) override;
  void ExecuteCommand(cef_text_field_commands_t command_id) override;
  void ClearEditHistory() override;
  void SetPlaceholderText(const CefString& text) override;
  CefString GetPlaceholderText() override;
  void SetPlaceholderTextColor(cef_color_t color) override;
  void SetAccessibleName(const CefString& name) override;

 private:
  TextfieldWidget* field() const;
  // cef_color_t carries alpha in its top byte, so 0xFF336699 is opaque with red 0x33, green 0x66
  // and blue 0x99.
  void SetPaletteColor(QPalette::ColorRole role, cef_color_t color);
  cef_color_t PaletteColor(QPalette::ColorRole role) const;

  // The base's delegate_ has type CefViewDelegate, which lacks the text field callbacks, so a
  // typed reference is kept here.
  CefRefPtr<CefTextfieldDelegate> textfield_delegate_;

  IMPLEMENT_REFCOUNTING(TextfieldImpl);
};

}  // namespace cefqt

#endif  // CEFQT_VIEWS_TEXTFIELD_IMPL_H_
