/*
 * Implements label and menu buttons as views over a flat QPushButton. Clicks pass through
 * ButtonWidget to the view's OnClicked and on to the delegate. Presses, releases, hover and
 * enabling go to OnStateMaybeChanged, which works out the state from the widget and reports it
 * only when it differs from the last one reported. Images, text colors and alignment are kept in
 * the view, and a change to one rebuilds the whole icon or style sheet. A menu button also gives
 * its delegate a lock that holds it pressed.
 */
#include "qt/views/button_impl.h"

#include <QEnterEvent>

#include <algorithm>

#include "include/wrapper/cef_helpers.h"
#include "qt/views/font_util.h"
#include "qt/views/image_util.h"
#include "qt/views/menu_util.h"

namespace cefqt {

namespace {

// QIcon has no pressed mode, so images for that state are filed under Selected.
QIcon::Mode IconModeFor(cef_button_state_t state) {
  switch (state) {
    case CEF_BUTTON_STATE_HOVERED:
      return QIcon::Active;
    case CEF_BUTTON_STATE_PRESSED:
      return QIcon::Selected;
    case CEF_BUTTON_STATE_DISABLED:
      return QIcon::Disabled;
    default:
      return QIcon::Normal;
  }
}

// The plain selector matches the button in any state; a rule with a pseudo-state is more specific
// and overrides it.
const char* SelectorFor(cef_button_state_t state) {
  switch (state) {
    case CEF_BUTTON_STATE_HOVERED:
      return "QPushButton:hover";
    case CEF_BUTTON_STATE_PRESSED:
      return "QPushButton:pressed";
    case CEF_BUTTON_STATE_DISABLED:
      return "QPushButton:disabled";
    default:
      return "QPushButton";
  }
}

// Keeps a menu button drawn pressed while referenced.
class MenuButtonPressedLockImpl : public CefMenuButtonPressedLock {
 public:
  // Only the first of several overlapping locks presses the button.
  explicit MenuButtonPressedLockImpl(MenuButtonImpl* button) : button_(button) {
    if (++button_->pressed_locks_ == 1)
      button_->DoSetState(CEF_BUTTON_STATE_PRESSED);
  }
  // With two locks alive, the first release takes the count from 2 to 1 and the button stays down;
  // the second raises it.
  ~MenuButtonPressedLockImpl() override {
    if (--button_->pressed_locks_ == 0)
      button_->DoSetState(CEF_BUTTON_STATE_NORMAL);
  }

 private:
  // A counted reference, so the button outlives its locks and the destructor can still reach it.
  CefRefPtr<MenuButtonImpl> button_;
  IMPLEMENT_REFCOUNTING(MenuButtonPressedLockImpl);
};

}  // namespace

ButtonWidget::ButtonWidget(LabelButtonImplBase* view) : view_(view) {
  // An auto-default button in a QDialog can answer the Enter key without having the focus.
  setAutoDefault(false);
  // A label button is its text and image on its parent's background, with
  // no frame of its own.
  setFlat(true);
  // The lambdas test |view_| on each call because Detach may have cleared it since they were
  // connected.
  QObject::connect(this, &QPushButton::clicked, this, [this]() {
    if (view_)
      view_->OnClicked();
  });
  QObject::connect(this, &QPushButton::pressed, this, [this]() {
    if (view_)
      view_->OnStateMaybeChanged();
  });
  QObject::connect(this, &QPushButton::released, this, [this]() {
    if (view_)
      view_->OnStateMaybeChanged();
  });
}

void ButtonWidget::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  // The pointer coming in can change the state without any signal from the button, since
  // DoGetState also reads hover.
  if (view_)
    view_->OnStateMaybeChanged();
}

void ButtonWidget::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  if (view_)
    view_->OnStateMaybeChanged();
}

void ButtonWidget::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  // Catches enabling from any source, such as a parent widget; other changes that arrive here,
  // such as fonts, are passed over.
  if (view_ && event->type() == QEvent::EnabledChange)
    view_->OnStateMaybeChanged();
}

LabelButtonImplBase::LabelButtonImplBase(CefRefPtr<CefViewDelegate> delegate,
                                         const char* type_name)
    : ViewImplBase(delegate, type_name) {
  // Must come before the first button() call, which reads |widget_|.
  SetWidget(new ButtonWidget(this));
  focusable_ = true;
  button()->setFocusPolicy(Qt::StrongFocus);
}

LabelButtonImplBase::~LabelButtonImplBase() {
  // The widget may still exist when the view goes; without this its later signals would reach a
  // destroyed view.
  if (ButtonWidget* widget = button())
    widget->Detach();
}

ButtonWidget* LabelButtonImplBase::button() const {
  // Can be null, hence the checks in the callers. The cast holds because the constructor sets a
  // ButtonWidget.
  return static_cast<ButtonWidget*>(widget_.data());
}

CefSize LabelButtonImplBase::CalculatePreferredSize() {
  CefSize size = ViewImplBase::CalculatePreferredSize();
  // The minimum is applied first, so the maximum wins where they conflict: a natural width of 60
  // with minimum 100 and maximum 80 gives 80. A maximum of 0 means no limit on that axis.
  size.width = std::max(size.width, minimum_size_.width);
  size.height = std::max(size.height, minimum_size_.height);
  if (maximum_size_.width > 0)
    size.width = std::min(size.width, maximum_size_.width);
  if (maximum_size_.height > 0)
    size.height = std::min(size.height, maximum_size_.height);
  return size;
}

CefSize LabelButtonImplBase::CalculateMinimumSize() {
  return minimum_size_;
}

void LabelButtonImplBase::OnStateMaybeChanged() {
  cef_button_state_t state = DoGetState();
  if (state == reported_state_)
    return;
  // Stored before the delegate runs, so a state change made inside its callback is compared with
  // the new value.
  reported_state_ = state;
  if (auto* button_delegate =
          dynamic_cast<CefButtonDelegate*>(delegate_.get())) {
    CefRefPtr<CefView> self = AsCefView();
    button_delegate->OnButtonStateChanged(self->AsButton());
  }
}

void LabelButtonImplBase::DoSetState(cef_button_state_t state) {
  CEF_REQUIRE_UI_THREAD();
  ButtonWidget* widget = button();
  if (!widget)
    return;
  // A change here sends EnabledChange, so changeEvent may already report a state before the button
  // is pressed or raised below.
  widget->setEnabled(state != CEF_BUTTON_STATE_DISABLED);
  widget->setDown(state == CEF_BUTTON_STATE_PRESSED);
  // setDown emits neither pressed nor released, so the change has to be reported by hand.
  OnStateMaybeChanged();
}

cef_button_state_t LabelButtonImplBase::DoGetState() const {
  ButtonWidget* widget = button();
  if (!widget)
    return CEF_BUTTON_STATE_NORMAL;
  // The order of the tests is the precedence: a button held down under the mouse counts as
  // pressed, not hovered.
  if (!widget->isEnabled())
    return CEF_BUTTON_STATE_DISABLED;
  if (widget->isDown())
    return CEF_BUTTON_STATE_PRESSED;
  if (widget->underMouse())
    return CEF_BUTTON_STATE_HOVERED;
  return CEF_BUTTON_STATE_NORMAL;
}

void LabelButtonImplBase::DoSetImage(cef_button_state_t state,
                                     CefRefPtr<CefImage> image) {
  CEF_REQUIRE_UI_THREAD();
  // A null image removes the entry, so |images_| never holds null.
  if (image)
    images_[state] = image;
  else
    images_.erase(state);
  ApplyIcon();
  InvalidateViewLayout(this);
}

CefRefPtr<CefImage> LabelButtonImplBase::DoGetImage(
    cef_button_state_t state) const {
  auto it = images_.find(state);
  return it == images_.end() ? nullptr : it->second;
}

void LabelButtonImplBase::ApplyIcon() {
  ButtonWidget* widget = button();
  if (!widget)
    return;
  // Built anew from all the images, since QIcon has no way to take a single pixmap back out.
  QIcon icon;
  QSize icon_size;
  for (const auto& [state, image] : images_) {
    for (float scale : {1.0f, 2.0f}) {
      QPixmap pixmap = PixmapFromImage(image, scale);
      if (pixmap.isNull())
        continue;
      icon.addPixmap(pixmap, IconModeFor(state));
      // The size comes from the normal image, in DIPs and not pixels: a 16 DIP image with a 32
      // pixel pixmap for scale 2 still gives 16x16. Without a normal image the widget keeps its
      // icon size.
      if (state == CEF_BUTTON_STATE_NORMAL && icon_size.isEmpty())
        icon_size = QSize(static_cast<int>(image->GetWidth()),
                          static_cast<int>(image->GetHeight()));
    }
  }
  widget->setIcon(icon);
  if (!icon_size.isEmpty())
    widget->setIconSize(icon_size);
}

void LabelButtonImplBase::DoSetTextColor(cef_button_state_t state,
                                         cef_color_t color) {
  CEF_REQUIRE_UI_THREAD();
  text_colors_[state] = color;
  ApplyStyleSheet();
}

void LabelButtonImplBase::DoSetHorizontalAlignment(
    cef_horizontal_alignment_t alignment) {
  CEF_REQUIRE_UI_THREAD();
  alignment_ = alignment;
  ApplyStyleSheet();
}

void LabelButtonImplBase::ApplyStyleSheet() {
  ButtonWidget* widget = button();
  if (!widget)
    return;
  QString sheet;
  const char* align = alignment_ == CEF_HORIZONTAL_ALIGNMENT_LEFT    ? "left"
                      : alignment_ == CEF_HORIZONTAL_ALIGNMENT_RIGHT ? "right"
                                                                     : "center";
  // Centered is the button's default and needs no rule.
  if (alignment_ != CEF_HORIZONTAL_ALIGNMENT_CENTER)
    sheet += QString("QPushButton { text-align: %1; }").arg(align);
  // The map runs in enum order, so the pressed rule follows the hover rule and wins while both
  // match. A red hover color becomes "QPushButton:hover { color: #ffff0000; }".
  for (const auto& [state, color] : text_colors_) {
    sheet +=
        QString(" %1 { color: %2; }")
            .arg(SelectorFor(state), ToQColor(color).name(QColor::HexArgb));
  }
  widget->setStyleSheet(sheet);
}

void LabelButtonImplBase::DoSetFontList(const CefString& font_list) {
  CEF_REQUIRE_UI_THREAD();
  if (ButtonWidget* widget = button()) {
    // Starting from the current font keeps whatever the list leaves out, such as the size.
    widget->setFont(FontFromFontList(font_list.ToString(), widget->font()));
    InvalidateViewLayout(this);
  }
}

LabelButtonImpl::LabelButtonImpl(CefRefPtr<CefButtonDelegate> delegate,
                                 const CefString& text)
    : LabelButtonImplT<CefLabelButton>(delegate, "LabelButton"),
      button_delegate_(delegate) {
  button()->setText(QString::fromStdString(text.ToString()));
}

void LabelButtonImpl::OnClicked() {
  // Holds a reference through the callback, in which the delegate may drop its own.
  CefRefPtr<CefButton> self = this;
  if (button_delegate_)
    button_delegate_->OnButtonPressed(self);
}

MenuButtonImpl::MenuButtonImpl(CefRefPtr<CefMenuButtonDelegate> delegate,
                               const CefString& text)
    : LabelButtonImplT<CefMenuButton>(delegate, "MenuButton"),
      menu_delegate_(delegate) {
  button()->setText(QString::fromStdString(text.ToString()));
}

void MenuButtonImpl::OnClicked() {
  CefRefPtr<CefMenuButton> self = this;
  if (!menu_delegate_ || !button())
    return;
  // The menu opens below the button, from its trailing edge.
  QWidget* widget = button();
  // For an 80x24 button at global (100, 50) the corner is (180, 74), or (100, 74) in a
  // right-to-left layout.
  const bool rtl = widget->layoutDirection() == Qt::RightToLeft;
  QPoint corner =
      widget->mapToGlobal(QPoint(rtl ? 0 : widget->width(), widget->height()));
  // Taken before the delegate runs, so the button is already down in its callback. Unless the
  // delegate keeps the lock, the button is raised when this method returns.
  CefRefPtr<CefMenuButtonPressedLock> lock =
      new MenuButtonPressedLockImpl(this);
  menu_delegate_->OnMenuButtonPressed(self, CefPoint(corner.x(), corner.y()),
                                      lock);
}

void MenuButtonImpl::ShowMenu(CefRefPtr<CefMenuModel> menu_model,
                              const CefPoint& screen_point,
                              cef_menu_anchor_position_t anchor_position) {
  CEF_REQUIRE_UI_THREAD();
  if (!menu_model || !button())
    return;
  PopupMenuModel(menu_model, button(), QPoint(screen_point.x, screen_point.y),
                 anchor_position);
}

void MenuButtonImpl::TriggerMenu() {
  CEF_REQUIRE_UI_THREAD();
  // Calling OnClicked directly skips Qt's own refusal to click a disabled button, so that is
  // tested here.
  if (button() && button()->isEnabled())
    OnClicked();
}

}  // namespace cefqt

// static
CefRefPtr<CefLabelButton> CefLabelButton::CreateLabelButton(
    CefRefPtr<CefButtonDelegate> delegate,
    const CefString& text) {
  // Making the button also makes its widget, so this belongs on the UI thread.
  CEF_REQUIRE_UI_THREAD();
  return new cefqt::LabelButtonImpl(delegate, text);
}

// static
CefRefPtr<CefMenuButton> CefMenuButton::CreateMenuButton(
    CefRefPtr<CefMenuButtonDelegate> delegate,
    const CefString& text) {
  CEF_REQUIRE_UI_THREAD();
  return new cefqt::MenuButtonImpl(delegate, text);
}
