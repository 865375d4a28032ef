/*
 * Puts a top-level window on Qt widgets behind an interface that speaks Cocoa screen coordinates.
 * NativeWindow forwards the program's calls to a NativeWindowWidget, which holds the toolbar, the
 * content view and the delegate pointer. Qt's events and the toolbar's signals travel the other
 * way, from the widget to the delegate if one is set. The two objects point at each other, and
 * NativeWindow's destructor cuts that link before the event loop deletes the widget.
 */
#include "platform/native_window.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 22;
constexpr int kToolbarMargin = 8;
// Centres a button in the toolbar: (32 - 22) / 2 leaves 5 above and below it.
constexpr int kButtonInset = (NativeWindow::kToolbarHeight - kButtonHeight) / 2;
constexpr char kWindowProperty[] = "pennyloomNativeWindow";

// Cocoa screen coordinates count y upwards from the bottom of the primary
// display; the toolkit counts downwards from its top.
int PrimaryDisplayHeight() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

// Cocoa's y is the rectangle's bottom edge and Qt's is its top edge, so the height comes off too.
// On a display 1000 high, a rectangle at y 100 and 300 high has its top at 1000 - 100 - 300 = 600.
QRect ToToolkit(const CefRect& cocoa) {
  return QRect(cocoa.x, PrimaryDisplayHeight() - cocoa.y - cocoa.height,
               cocoa.width, cocoa.height);
}

// The same sum solved for the other y, so a round trip gives the rectangle back while the primary
// display keeps its height: 1000 - 600 - 300 = 100.
CefRect ToCocoa(const QRect& rect) {
  return CefRect(rect.x(), PrimaryDisplayHeight() - rect.y() - rect.height(),
                 rect.width(), rect.height());
}

// A view whose children fill it, as views with flexible width and height
// follow their superview.
class FillingView : public QWidget {
 public:
  explicit FillingView(QWidget* parent) : QWidget(parent) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    for (QObject* child : children()) {
      if (auto* widget = qobject_cast<QWidget*>(child))
        widget->setGeometry(rect());
    }
    QWidget::resizeEvent(event);
  }
  void childEvent(QChildEvent* event) override {
    QWidget::childEvent(event);
    // Fits a new child at once instead of at the next resize. ChildAdded can arrive while the
    // child's constructor is still running, so the later ChildPolished fits it again.
    if (event->type() == QEvent::ChildAdded ||
        event->type() == QEvent::ChildPolished) {
      if (auto* widget = qobject_cast<QWidget*>(event->child()))
        widget->setGeometry(rect());
    }
  }
};

}  // namespace

// The Qt side of a NativeWindow, whose methods read and write these fields directly. It can
// outlive its NativeWindow until the deferred deletion runs, so its handlers check the delegate
// for null first.
class NativeWindowWidget : public QWidget {
 public:
  NativeWindowWidget() {
    // Closing only hides the widget. NativeWindow holds a plain pointer to it, which would dangle
    // if Qt deleted it on close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    content_ = new FillingView(this);
  }

  NativeWindowDelegate* delegate = nullptr;
  NativeWindow* owner = nullptr;
  // Reads null once the view has been deleted, whoever deleted it, so users test it first.
  QPointer<QWidget> content_;
  QWidget* toolbar = nullptr;
  // Indexed by the numeric value of ToolbarButton; null until AddToolbar.
  QPushButton* buttons[4] = {};
  QLineEdit* address = nullptr;
  // Set by Close and not reset, so later closes skip the delegate as well.
  bool force_close = false;

  // Gives the toolbar the top strip and the content view the rest. It must run again whenever the
  // size, the toolbar or the content view changes. With a toolbar, an 800 by 600 window has its
  // content at y 32, 568 high.
  void LayoutChildren() {
    const int top = toolbar ? NativeWindow::kToolbarHeight : 0;
    if (toolbar)
      toolbar->setGeometry(0, 0, width(), NativeWindow::kToolbarHeight);
    if (content_)
      content_->setGeometry(0, top, width(), std::max(0, height() - top));
    if (address) {
      // The field starts after the four buttons and a margin on both sides of them: 8 + 4 * 72 + 8
      // = 304. In a window 800 wide it gets 800 - 304 - 8 = 488; below 312 its width stays at 0
      // instead of going negative.
      const int x = kToolbarMargin + 4 * kButtonWidth + kToolbarMargin;
      address->setGeometry(x, kButtonInset,
                           std::max(0, width() - x - kToolbarMargin),
                           kButtonHeight);
    }
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (!force_close && delegate && !delegate->WindowShouldClose()) {
      event->ignore();
      return;
    }
    event->accept();
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // Children are placed before the delegate hears of the resize, so ContentWidth and
    // ContentHeight already give the new size there.
    LayoutChildren();
    if (delegate)
      delegate->WindowDidResize();
  }
  void moveEvent(QMoveEvent* event) override {
    QWidget::moveEvent(event);
    if (delegate)
      delegate->WindowDidMove();
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (!delegate)
      return;
    if (event->type() == QEvent::ActivationChange) {
      if (isActiveWindow())
        delegate->WindowDidBecomeKey();
      else
        delegate->WindowDidResignKey();
    } else if (event->type() == QEvent::WindowStateChange) {
      auto* change = static_cast<QWindowStateChangeEvent*>(event);
      // This event also reports maximising and full screen. Comparing the minimised bit before and
      // after leaves those out: normal to maximised calls nothing, minimised to maximised calls
      // WindowDidDeminiaturize.
      const bool was_minimized = change->oldState() & Qt::WindowMinimized;
      const bool minimized = windowState() & Qt::WindowMinimized;
      if (minimized && !was_minimized)
        delegate->WindowDidMiniaturize();
      else if (!minimized && was_minimized)
        delegate->WindowDidDeminiaturize();
    }
  }
};

// static
std::unique_ptr<NativeWindow> NativeWindow::Create(const CefRect& content_rect,
                                                   bool borderless) {
  auto* widget = new NativeWindowWidget();
  if (borderless)
    widget->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  widget->setGeometry(ToToolkit(content_rect));
  // The constructor is private, so std::make_unique can't be used.
  std::unique_ptr<NativeWindow> window(new NativeWindow(widget));
  return window;
}

// static
NativeWindow* NativeWindow::ForView(cef_window_handle_t view) {
  auto* widget = static_cast<QWidget*>(view);
  if (!widget)
    return nullptr;
  // window() climbs to the top-level ancestor, so a view at any depth will do. The cast gives null
  // for other kinds of top-level widget.
  auto* top = dynamic_cast<NativeWindowWidget*>(widget->window());
  return top ? top->owner : nullptr;
}

// static
int NativeWindow::TitleBarHeight() {
  // The desktop's window manager draws the title bar outside the window's
  // own area, so content and frame coincide as far as the program knows.
  return 0;
}

// static
CefRect NativeWindow::FrameRectForContentRect(const CefRect& content) {
  // Cocoa's origin is the bottom edge and a title bar sits on top, so only the height changes and
  // y stays.
  return CefRect(content.x, content.y, content.width,
                 content.height + TitleBarHeight());
}

// static
CefRect NativeWindow::ContentRectForFrameRect(const CefRect& frame) {
  return CefRect(frame.x, frame.y, frame.width,
                 std::max(0, frame.height - TitleBarHeight()));
}

NativeWindow::NativeWindow(NativeWindowWidget* widget) : widget_(widget) {
  widget_->owner = this;
  widget_->setProperty(kWindowProperty, true);
}

NativeWindow::~NativeWindow() {
  // The links are cut first, because hiding can deliver events whose handlers would otherwise
  // still call the delegate. deleteLater keeps the widget alive until control returns to the event
  // loop, so a handler already running on it can finish.
  widget_->owner = nullptr;
  widget_->delegate = nullptr;
  widget_->hide();
  widget_->deleteLater();
}

void NativeWindow::SetDelegate(NativeWindowDelegate* delegate) {
  widget_->delegate = delegate;
}

void NativeWindow::SetTitle(const std::string& title) {
  widget_->setWindowTitle(QString::fromStdString(title));
}

std::string NativeWindow::Title() const {
  return widget_->windowTitle().toStdString();
}

void NativeWindow::SetBackgroundColor(cef_color_t color) {
  QPalette palette = widget_->palette();
  palette.setColor(
      QPalette::Window,
      QColor(CefColorGetR(color), CefColorGetG(color), CefColorGetB(color)));
  widget_->setPalette(palette);
}

void NativeWindow::SetFrame(const CefRect& frame) {
  widget_->setGeometry(ToToolkit(ContentRectForFrameRect(frame)));
}

void NativeWindow::SetFrameOrigin(int x, int y) {
  // The size is kept and the origin is the bottom left corner: on a display 1000 high, y 0 puts
  // the top of a window 300 high at 700.
  CefRect frame = Frame();
  frame.x = x;
  frame.y = y;
  SetFrame(frame);
}

CefRect NativeWindow::Frame() const {
  return FrameRectForContentRect(ToCocoa(widget_->geometry()));
}

std::optional<CefRect> NativeWindow::GetWindowBoundsInScreen() const {
  if (widget_->windowState() &
      (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
    return std::nullopt;
  }
  const QRect r = widget_->geometry();
  return CefRect(r.x(), r.y(), r.width(), r.height());
}

cef_window_handle_t NativeWindow::ContentView() const {
  return widget_->content_.data();
}

int NativeWindow::ContentWidth() const {
  return widget_->content_ ? widget_->content_->width() : 0;
}

int NativeWindow::ContentHeight() const {
  return widget_->content_ ? widget_->content_->height() : 0;
}

// The new view is in place before the old one goes. The old view's children are deleted along with
// it, so a view that must survive has to be moved out first.
void NativeWindow::ClearContentView() {
  QWidget* old = widget_->content_;
  widget_->content_ = new FillingView(widget_);
  widget_->LayoutChildren();
  // Qt doesn't show a child created under an already visible parent by itself.
  widget_->content_->show();
  if (old) {
    old->hide();
    old->deleteLater();
  }
}

bool NativeWindow::IsVisible() const {
  return widget_->isVisible();
}

bool NativeWindow::IsMiniaturized() const {
  return widget_->windowState() & Qt::WindowMinimized;
}

bool NativeWindow::IsZoomed() const {
  return widget_->windowState() & Qt::WindowMaximized;
}

bool NativeWindow::IsKeyWindow() const {
  return widget_->isActiveWindow();
}

void NativeWindow::MakeKeyAndOrderFront() {
  widget_->show();
  widget_->raise();
  widget_->activateWindow();
}

void NativeWindow::OrderOut() {
  widget_->hide();
}

void NativeWindow::Miniaturize() {
  // Only the minimised bit changes here and in Deminiaturize, so a maximised window comes back
  // maximised.
  widget_->setWindowState(widget_->windowState() | Qt::WindowMinimized);
}

void NativeWindow::Deminiaturize() {
  widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
}

void NativeWindow::Zoom() {
  widget_->setWindowState(widget_->windowState() ^ Qt::WindowMaximized);
}

void NativeWindow::PerformClose() {
  widget_->close();
}

void NativeWindow::Close() {
  // Must come before close(), which runs closeEvent before it returns.
  widget_->force_close = true;
  widget_->close();
}

void NativeWindow::AddToolbar() {
  if (widget_->toolbar)
    return;
  widget_->toolbar = new QWidget(widget_);
  // The order must match ToolbarButton, since the index is cast to it below.
  const char* titles[] = {"Back", "Forward", "Reload", "Stop"};
  for (int i = 0; i < 4; ++i) {
    auto* button = new QPushButton(titles[i], widget_->toolbar);
    button->setGeometry(kToolbarMargin + i * kButtonWidth, kButtonInset,
                        kButtonWidth, kButtonHeight);
    button->setEnabled(false);
    button->setFocusPolicy(Qt::NoFocus);
    widget_->buttons[i] = button;
    // The delegate is looked up at each click, so it can be set or changed after the toolbar is
    // built. With widget_ as context, the connection ends when the widget does.
    QObject::connect(button, &QPushButton::clicked, widget_, [this, i]() {
      NativeWindowDelegate* delegate = widget_->delegate;
      if (!delegate)
        return;
      switch (static_cast<ToolbarButton>(i)) {
        case ToolbarButton::kBack:
          delegate->GoBack();
          break;
        case ToolbarButton::kForward:
          delegate->GoForward();
          break;
        case ToolbarButton::kReload:
          delegate->Reload();
          break;
        case ToolbarButton::kStop:
          delegate->StopLoading();
          break;
      }
    });
  }
  widget_->address = new QLineEdit(widget_->toolbar);
  widget_->address->setEnabled(false);
  QObject::connect(widget_->address, &QLineEdit::returnPressed, widget_,
                   [this]() {
                     if (widget_->delegate) {
                       widget_->delegate->TakeURLStringValue(
                           widget_->address->text().toStdString());
                     }
                   });
  // Adding children causes no resize, so the content view is moved below the toolbar here.
  widget_->LayoutChildren();
}

bool NativeWindow::HasToolbar() const {
  return widget_->toolbar != nullptr;
}

void NativeWindow::SetButtonEnabled(ToolbarButton button, bool enabled) {
  // Without a toolbar the entry is null and the call does nothing.
  if (QPushButton* b = widget_->buttons[static_cast<int>(button)])
    b->setEnabled(enabled);
}

bool NativeWindow::IsButtonEnabled(ToolbarButton button) const {
  QPushButton* b = widget_->buttons[static_cast<int>(button)];
  return b && b->isEnabled();
}

void NativeWindow::SetAddressText(const std::string& text) {
  if (widget_->address)
    widget_->address->setText(QString::fromStdString(text));
}

std::string NativeWindow::AddressText() const {
  return widget_->address ? widget_->address->text().toStdString()
                          : std::string();
}

void NativeWindow::SetAddressEnabled(bool enabled) {
  if (widget_->address)
    widget_->address->setEnabled(enabled);
}

void* NativeWindow::widget() const {
  return widget_;
}

void MoveViewToParent(cef_window_handle_t view,
                      cef_window_handle_t parent,
                      int width,
                      int height) {
  auto* child = static_cast<QWidget*>(view);
  auto* target = static_cast<QWidget*>(parent);
  if (!child || !target)
    return;
  child->setParent(target);
  // A FillingView parent has already stretched the child to its own size during setParent. This
  // size holds until a later child event or resize there fills it again.
  child->resize(width, height);
  // setParent hides a widget, even one that was visible.
  child->show();
}

bool AssistiveTechnologyActive() {
  return QAccessible::isActive();
}

}  // namespace platform
