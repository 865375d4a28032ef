/*
 * Implements the CEF text field on top of a QLineEdit. Key presses go to the delegate first, then
 * to the line edit if the delegate didn't take them, and afterwards the delegate hears that the
 * user acted. The line edit holds the text, selection, colours and font, and the methods read and
 * write it directly through field(). That pointer can be null once the widget has gone, so getters
 * then return empty values and setters do nothing.
 */
#include "qt/views/textfield_impl.h"

#include <QKeyEvent>

#include <algorithm>

#include "include/wrapper/cef_helpers.h"
#include "qt/views/font_util.h"
#include "qt/views/key_util.h"

namespace cefqt {

namespace {

// The text passes through as UTF-8, so characters outside ASCII survive.
QString ToQString(const CefString& text) {
  return QString::fromStdString(text.ToString());
}

// Packs the parts as alpha, red, green, blue from the top byte down: 255, 0x12, 0x34, 0x56 give
// 0xFF123456. The casts come before the shifts because 255 shifted left by 24 doesn't fit a signed
// int.
cef_color_t ToCefColor(const QColor& color) {
  return (static_cast<cef_color_t>(color.alpha()) << 24) |
         (static_cast<cef_color_t>(color.red()) << 16) |
         (static_cast<cef_color_t>(color.green()) << 8) |
         static_cast<cef_color_t>(color.blue());
}

}  // namespace

TextfieldWidget::TextfieldWidget(TextfieldImpl* view) : view_(view) {}

void TextfieldWidget::keyPressEvent(QKeyEvent* event) {
  // If the delegate takes the key, the line edit never sees it and no user action is reported.
  if (view_ && view_->DelegateKeyEvent(event)) {
    event->accept();
    return;
  }
  // Handling the key can run connected code that deletes this widget, so the members are touched
  // afterwards only if the guard is still set.
  QPointer<TextfieldWidget> guard(this);
  QLineEdit::keyPressEvent(event);
  // Reported after the line edit has handled the key, so the delegate reads the updated text. It
  // is sent even when the key changed nothing.
  if (guard && view_)
    view_->DelegateAfterUserAction();
}

// Releases are offered to the delegate too, but don't count as a user action.
void TextfieldWidget::keyReleaseEvent(QKeyEvent* event) {
  if (view_ && view_->DelegateKeyEvent(event)) {
    event->accept();
    return;
  }
  QLineEdit::keyReleaseEvent(event);
}

// A click or drag can move the cursor or change the selection, so it is reported like a key press,
// with the same guard against deletion.
void TextfieldWidget::mouseReleaseEvent(QMouseEvent* event) {
  QPointer<TextfieldWidget> guard(this);
  QLineEdit::mouseReleaseEvent(event);
  if (guard && view_)
    view_->DelegateAfterUserAction();
}

TextfieldImpl::TextfieldImpl(CefRefPtr<CefTextfieldDelegate> delegate)
    : ViewImpl<CefTextfield>(delegate, "Textfield"),
      textfield_delegate_(delegate) {
  // Must come first, because field() reads the widget set here.
  SetWidget(new TextfieldWidget(this));
  focusable_ = true;
  field()->setFocusPolicy(Qt::StrongFocus);
}

// The widget may live on after the view, so its back pointer is cleared.
TextfieldImpl::~TextfieldImpl() {
  if (TextfieldWidget* widget = field())
    widget->Detach();
}

// The static cast holds because the constructor sets a TextfieldWidget as the widget.
TextfieldWidget* TextfieldImpl::field() const {
  return static_cast<TextfieldWidget*>(widget_.data());
}

bool TextfieldImpl::DelegateKeyEvent(QKeyEvent* event) {
  if (!textfield_delegate_)
    return false;
  // Holds a reference for the length of the call, in case the delegate releases the field.
  CefRefPtr<CefTextfield> self = this;
  return textfield_delegate_->OnKeyEvent(self, ToCefKeyEvent(*event));
}

void TextfieldImpl::DelegateAfterUserAction() {
  CefRefPtr<CefTextfield> self = this;
  if (textfield_delegate_)
    textfield_delegate_->OnAfterUserAction(self);
}

// Also affects IsCommandEnabled, which refuses cut, copy and delete outside normal echo mode.
void TextfieldImpl::SetPasswordInput(bool password_input) {
  CEF_REQUIRE_UI_THREAD();
  if (field())
    field()->setEchoMode(password_input ? QLineEdit::Password
                                        : QLineEdit::Normal);
}

bool TextfieldImpl::IsPasswordInput() {
  return field() && field()->echoMode() == QLineEdit::Password;
}

void TextfieldImpl::SetReadOnly(bool read_only) {
  CEF_REQUIRE_UI_THREAD();
  if (field())
    field()->setReadOnly(read_only);
}

bool TextfieldImpl::IsReadOnly() {
  return field() && field()->isReadOnly();
}

CefString TextfieldImpl::GetText() {
  return field() ? CefString(field()->text().toStdString()) : CefString();
}

// Replaces everything: Qt also drops the selection and the undo history.
void TextfieldImpl::SetText(const CefString& text) {
  CEF_REQUIRE_UI_THREAD();
  if (field())
    field()->setText(ToQString(text));
}

void TextfieldImpl::AppendText(const CefString& text) {
  CEF_REQUIRE_UI_THREAD();
  if (!field())
    return;
  // Moves to the end without selecting. This also clears any selection, which insert would
  // otherwise replace.
  field()->end(false);
  field()->insert(ToQString(text));
}

void TextfieldImpl::InsertOrReplaceText(const CefString& text) {
  CEF_REQUIRE_UI_THREAD();
  // Qt's insert covers both cases: it replaces the selection if there is one and otherwise inserts
  // at the cursor.
  if (field())
    field()->insert(ToQString(text));
}

bool TextfieldImpl::HasSelection() {
  return field() && field()->hasSelectedText();
}

CefString TextfieldImpl::GetSelectedText() {
  return field() ? CefString(field()->selectedText().toStdString())
                 : CefString();
}

void TextfieldImpl::SelectAll(bool reversed) {
  CEF_REQUIRE_UI_THREAD();
  if (!field())
    return;
  const int length = static_cast<int>(field()->text().size());
  // A negative length selects backwards and leaves the cursor at the start: for "hello",
  // setSelection(5, -5) selects all with the cursor at 0.
  if (reversed)
    field()->setSelection(length, -length);
  else
    field()->selectAll();
}

void TextfieldImpl::ClearSelection() {
  CEF_REQUIRE_UI_THREAD();
  if (field())
    field()->deselect();
}

CefRange TextfieldImpl::GetSelectedRange() {
  CefRange range;
  if (!field())
    return range;
  // Without a selection, both ends are the cursor position. With "world" selected in "hello
  // world", the range is 6 to 11, whichever way it was selected.
  if (!field()->hasSelectedText()) {
    range.from = range.to = static_cast<uint32_t>(field()->cursorPosition());
    return range;
  }
  range.from = static_cast<uint32_t>(field()->selectionStart());
  range.to = static_cast<uint32_t>(field()->selectionEnd());
  return range;
}

void TextfieldImpl::SelectRange(const CefRange& range) {
  CEF_REQUIRE_UI_THREAD();
  if (!field())
    return;
  const int length = static_cast<int>(field()->text().size());
  // Ends past the text are cut to its length: in a text of 5, the range 2 to 9 selects 3
  // characters from 2. A range of 4 to 1 gives a length of -3, which selects the same characters
  // as 1 to 4 with the cursor at 1.
  const int from = std::min(static_cast<int>(range.from), length);
  const int to = std::min(static_cast<int>(range.to), length);
  field()->setSelection(from, to - from);
}

size_t TextfieldImpl::GetCursorPosition() {
  return field() ? static_cast<size_t>(field()->cursorPosition()) : 0;
}

void TextfieldImpl::SetPaletteColor(QPalette::ColorRole role,
                                    cef_color_t color) {
  if (!field())
    return;
  // Works on a copy of the palette, so the other roles keep their colours. Setting a role without
  // naming a group changes it for the active, inactive and disabled states alike.
  QPalette palette = field()->palette();
  palette.setColor(role, ToQColor(color));
  field()->setPalette(palette);
}

// Returns 0 without a widget, which is the same value as fully transparent black.
cef_color_t TextfieldImpl::PaletteColor(QPalette::ColorRole role) const {
  return field() ? ToCefColor(field()->palette().color(role)) : 0;
}

void TextfieldImpl::SetTextColor(cef_color_t color) {
  CEF_REQUIRE_UI_THREAD();
  SetPaletteColor(QPalette::Text, color);
}

cef_color_t TextfieldImpl::GetTextColor() {
  return PaletteColor(QPalette::Text);
}

void TextfieldImpl::SetSelectionTextColor(cef_color_t color) {
  CEF_REQUIRE_UI_THREAD();
  SetPaletteColor(QPalette::HighlightedText, color);
}

cef_color_t TextfieldImpl::GetSelectionTextColor() {
  return PaletteColor(QPalette::HighlightedText);
}

void TextfieldImpl::SetSelectionBackgroundColor(cef_color_t color) {
  CEF_REQUIRE_UI_THREAD();
  SetPaletteColor(QPalette::Highlight, color);
}

cef_color_t TextfieldImpl::GetSelectionBackgroundColor() {
  return PaletteColor(QPalette::Highlight);
}

void TextfieldImpl::SetFontList(const CefString& font_list) {
  CEF_REQUIRE_UI_THREAD();
  if (field()) {
    // The current font is passed along with the list, and the layout is invalidated because a new
    // font can change the size the field needs.
    field()->setFont(FontFromFontList(font_list.ToString(), field()->font()));
    InvalidateViewLayout(this);
  }
}

// A line edit has one style for all its text: ranges colour the whole field.
void TextfieldImpl::ApplyTextColor(cef_color_t color, const CefRange& range) {
  SetTextColor(color);
}

void TextfieldImpl::ApplyTextStyle(cef_text_style_t style,
                                   bool add,
                                   const CefRange& range) {
  CEF_REQUIRE_UI_THREAD();
  if (!field())
    return;
  QFont font = field()->font();
  // Each style changes one property and leaves the others, so styles add up over several calls. Qt
  // fonts have a single strike-out, so both strike styles share it. The range isn't used.
  switch (style) {
    case CEF_TEXT_STYLE_BOLD:
      font.setBold(add);
      break;
    case CEF_TEXT_STYLE_ITALIC:
      font.setItalic(add);
      break;
    case CEF_TEXT_STYLE_STRIKE:
    case CEF_TEXT_STYLE_DIAGONAL_STRIKE:
      font.setStrikeOut(add);
      break;
    case CEF_TEXT_STYLE_UNDERLINE:
      font.setUnderline(add);
      break;
  }
  field()->setFont(font);
}

// Decides from the field's present state and also guards ExecuteCommand. Commands not listed here
// are disabled.
bool TextfieldImpl::IsCommandEnabled(cef_text_field_commands_t command_id) {
  TextfieldWidget* widget = field();
  if (!widget)
    return false;
  const bool editable = !widget->isReadOnly();
  switch (command_id) {
    case CEF_TFC_CUT:
    case CEF_TFC_DELETE:
      // Needs normal echo mode, so a password can't be cut or copied out as text.
      return editable && widget->hasSelectedText() &&
             widget->echoMode() == QLineEdit::Normal;
    case CEF_TFC_COPY:
      return widget->hasSelectedText() &&
             widget->echoMode() == QLineEdit::Normal;
    case CEF_TFC_PASTE:
      // Doesn't look at the clipboard, so paste counts as enabled even when there is nothing to
      // paste.
      return editable;
    case CEF_TFC_SELECT_ALL:
    case CEF_TFC_SELECT_WORD:
      return !widget->text().isEmpty();
    case CEF_TFC_UNDO:
      return editable && widget->isUndoAvailable();
    case CEF_TFC_REDO:
      return editable && widget->isRedoAvailable();
    default:
      return false;
  }
}

void TextfieldImpl::ExecuteCommand(cef_text_field_commands_t command_id) {
  CEF_REQUIRE_UI_THREAD();
  // A disabled command is dropped silently, so the cases below can rely on its conditions.
  if (!IsCommandEnabled(command_id))
    return;
  TextfieldWidget* widget = field();
  switch (command_id) {
    case CEF_TFC_CUT:
      widget->cut();
      break;
    case CEF_TFC_COPY:
      widget->copy();
      break;
    case CEF_TFC_PASTE:
      widget->paste();
      break;
    case CEF_TFC_SELECT_ALL:
      widget->selectAll();
      break;
    case CEF_TFC_SELECT_WORD:
      // Goes back to the start of the word, then forward while selecting. In "foo bar" with the
      // cursor at 5, it moves to 4 and then to 7, which selects "bar".
      widget->cursorWordBackward(false);
      widget->cursorWordForward(true);
      break;
    case CEF_TFC_UNDO:
      widget->undo();
      break;
    case CEF_TFC_REDO:
      widget->redo();
      break;
    case CEF_TFC_DELETE:
      // A selection is certain here, so this deletes the selected text and not the character after
      // the cursor.
      widget->del();
      break;
    default:
      break;
  }
}

// The text stays the same, but the selection is dropped and the cursor goes to the end, as with
// any setText.
void TextfieldImpl::ClearEditHistory() {
  CEF_REQUIRE_UI_THREAD();
  // Setting the text resets a line edit's undo history.
  if (field())
    field()->setText(field()->text());
}

void TextfieldImpl::SetPlaceholderText(const CefString& text) {
  CEF_REQUIRE_UI_THREAD();
  if (field())
    field()->setPlaceholderText(ToQString(text));
}

CefString TextfieldImpl::GetPlaceholderText() {
  return field() ? CefString(field()->placeholderText().toStdString())
                 : CefString();
}

// The placeholder has a palette role of its own, so its colour doesn't follow SetTextColor once
// set.
void TextfieldImpl::SetPlaceholderTextColor(cef_color_t color) {
  CEF_REQUIRE_UI_THREAD();
  SetPaletteColor(QPalette::PlaceholderText, color);
}

void TextfieldImpl::SetAccessibleName(const CefString& name) {
  if (field())
    field()->setAccessibleName(ToQString(name));
}

}  // namespace cefqt

// static
CefRefPtr<CefTextfield> CefTextfield::CreateTextfield(
    CefRefPtr<CefTextfieldDelegate> delegate) {
  // The constructor creates a widget, which Qt allows only on the GUI thread.
  CEF_REQUIRE_UI_THREAD();
  return new cefqt::TextfieldImpl(delegate);
}
