// Label buttons and menu buttons, over QPushButton.

#ifndef CEFQT_VIEWS_BUTTON_IMPL_H_
#define CEFQT_VIEWS_BUTTON_IMPL_H_

#include <QPushButton>

#include <map>

#include "include/views/cef_label_button.h"
#include "include/views/cef_menu_button.h"
#include "qt/views/view_impl.h"

namespace cefqt {

// Declared ahead because the widget and its view point at each other.
class LabelButtonImplBase;

// The button widget reports presses and state changes to its view.
class ButtonWidget : public QPushButton {
 public:
  explicit ButtonWidget(LabelButtonImplBase* view);
  // Called by the view's destructor; from then on the widget's events stay within Qt.
  void Detach() { view_ = nullptr; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Not owned, and null after Detach, so each use has to test it.
  LabelButtonImplBase* view_;
};

// The parts of label and menu buttons that do not depend on the interface.
class LabelButtonImplBase : public ViewImplBase {
 public:
  LabelButtonImplBase(CefRefPtr<CefViewDelegate> delegate,
                      const char* type_name);
  ~LabelButtonImplBase() override;

  CefSize CalculatePreferredSize() override;
  CefSize CalculateMinimumSize() override;

  // The view's widget as a ButtonWidget, or null if there is none.
  ButtonWidget* button() const;
  // Qt signals.
  virtual void OnClicked() = 0;
  // Cheap to call whenever the state might have moved: it does nothing if the state equals the one
  // last reported.
  void OnStateMaybeChanged();

  // Pressed and disabled are imposed on the widget. Hover can't be: asking for it only enables and
  // raises the button, and the mouse decides the rest.
  void DoSetState(cef_button_state_t state);
  cef_button_state_t DoGetState() const;
  void DoSetImage(cef_button_state_t state, CefRefPtr<CefImage> image);
  CefRefPtr<CefImage> DoGetImage(cef_button_state_t state) const;
  void DoSetTextColor(cef_button_state_t state, cef_color_t color);
  void DoSetFontList(const CefString& font_list);
  void DoSetHorizontalAlignment(cef_horizontal_alignment_t alignment);

  // Raises the preferred size and is also returned as the minimum size.
  CefSize minimum_size_;
  // Caps the preferred size, each axis by itself; 0 leaves that axis unlimited.
  CefSize maximum_size_;
  bool ink_drop_enabled_ = false;
  // The number of live pressed locks. The button goes down as it leaves 0 and up as it returns
  // there.
  int pressed_locks_ = 0;

 private:
  void ApplyStyleSheet();
  void ApplyIcon();

  // The state the delegate was last told of, or normal before the first report; it filters out
  // repeats.
  cef_button_state_t reported_state_ = CEF_BUTTON_STATE_NORMAL;
  // Holds only states that have an image; ApplyIcon turns the whole map into one icon.
  std::map<cef_button_state_t, CefRefPtr<CefImage>> images_;
  // Colors set so far. They are kept because each new style sheet replaces the one before and must
  // repeat them all.
  std::map<cef_button_state_t, cef_color_t> text_colors_;
  cef_horizontal_alignment_t alignment_ = CEF_HORIZONTAL_ALIGNMENT_CENTER;
};

// Implements the methods that both CEF button interfaces share by forwarding to the base, so that
// code exists once and outside the template where possible. Members of the base need "this->"
// here, as it depends on the template argument.
template <class Interface>
class LabelButtonImplT : public ViewImpl<Interface, LabelButtonImplBase> {
 public:
  LabelButtonImplT(CefRefPtr<CefViewDelegate> delegate, const char* type_name)
      : ViewImpl<Interface, LabelButtonImplBase>(delegate, type_name) {}

  // CefView:
  CefRefPtr<CefButton> AsButton() override { return this; }
  // CefButton:
  CefRefPtr<CefLabelButton> AsLabelButton() override { return this; }
  void SetState(cef_button_state_t state) override { this->DoSetState(state); }
  cef_button_state_t GetState() override { return this->DoGetState(); }
  void SetInkDropEnabled(bool enabled) override {
    this->ink_drop_enabled_ = enabled;
  }
  void SetTooltipText(const CefString& tooltip_text) override {
    if (this->button())
      this->button()->setToolTip(
          QString::fromStdString(tooltip_text.ToString()));
  }
  void SetAccessibleName(const CefString& name) override {
    if (this->button())
      this->button()->setAccessibleName(
          QString::fromStdString(name.ToString()));
  }
  // CefLabelButton:
  CefRefPtr<CefMenuButton> AsMenuButton() override { return nullptr; }
  void SetText(const CefString& text) override {
    if (this->button()) {
      this->button()->setText(QString::fromStdString(text.ToString()));
      // New text can change the natural width, so the layout has to be worked out again.
      InvalidateViewLayout(this);
    }
  }
  CefString GetText() override {
    // Reads the text back from the widget, which holds the only copy; without a widget the result
    // is empty.
    return this->button() ? this->button()->text().toStdString()
                          : std::string();
  }
  void SetImage(cef_button_state_t state, CefRefPtr<CefImage> image) override {
    this->DoSetImage(state, image);
  }
  CefRefPtr<CefImage> GetImage(cef_button_state_t state) override {
    return this->DoGetImage(state);
  }
  void SetTextColor(cef_button_state_t for_state, cef_color_t color) override {
    this->DoSetTextColor(for_state, color);
  }
  // Covers the three states of an enabled button. A color set for the disabled state stays as it
  // was.
  void SetEnabledTextColors(cef_color_t color) override {
    this->DoSetTextColor(CEF_BUTTON_STATE_NORMAL, color);
    this->DoSetTextColor(CEF_BUTTON_STATE_HOVERED, color);
    this->DoSetTextColor(CEF_BUTTON_STATE_PRESSED, color);
  }
  void SetFontList(const CefString& font_list) override {
    this->DoSetFontList(font_list);
  }
  void SetHorizontalAlignment(cef_horizontal_alignment_t alignment) override {
    this->DoSetHorizontalAlignment(alignment);
  }
  void SetMinimumSize(const CefSize& size) override {
    // Only stored here; it takes effect when the layout next asks for the sizes, hence the
    // invalidation.
    this->minimum_size_ = size;
    InvalidateViewLayout(this);
  }
  void SetMaximumSize(const CefSize& size) override {
    this->maximum_size_ = size;
    InvalidateViewLayout(this);
  }
};

class LabelButtonImpl final : public LabelButtonImplT<CefLabelButton> {
 public:
  LabelButtonImpl(CefRefPtr<CefButtonDelegate> delegate, const CefString& text);
  void OnClicked() override;

 private:
  // The delegate under its own type, so a click needs no cast. It may be null, and clicks then do
  // nothing.
  CefRefPtr<CefButtonDelegate> button_delegate_;
  IMPLEMENT_REFCOUNTING(LabelButtonImpl);
};

// Unlike a label button, a click here passes the delegate a screen position and a pressed lock,
// and the delegate decides whether to call ShowMenu.
class MenuButtonImpl final : public LabelButtonImplT<CefMenuButton> {
 public:
  MenuButtonImpl(CefRefPtr<CefMenuButtonDelegate> delegate,
                 const CefString& text);
  void OnClicked() override;

  // Replaces the null answer of the shared template, which is how callers tell the two kinds of
  // button apart.
  CefRefPtr<CefMenuButton> AsMenuButton() override { return this; }
  void ShowMenu(CefRefPtr<CefMenuModel> menu_model,
                const CefPoint& screen_point,
                cef_menu_anchor_position_t anchor_position) override;
  // Does what a click does, provided the button is enabled.
  void TriggerMenu() override;

 private:
  CefRefPtr<CefMenuButtonDelegate> menu_delegate_;
  IMPLEMENT_REFCOUNTING(MenuButtonImpl);
};

}  // namespace cefqt

#endif  // CEFQT_VIEWS_BUTTON_IMPL_H_
