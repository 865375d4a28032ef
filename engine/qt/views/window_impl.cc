/*
 * Puts CEF's top-level window on a Qt widget and carries events between Qt and the window
 * delegate. Creation has two steps: the constructor makes the widget, then Initialize() reads the
 * delegate's answers, sets flags and bounds, and lets the delegate fill the window. Events come in
 * by two paths: the widget's own handlers report close, move, resize and state changes, while an
 * application-wide filter sees keys and mouse events ahead of the widgets. Closing also has two
 * steps: TryClose() asks the delegate, hides the window and posts Destroy(), which later tears
 * down dialogs, overlays and widget. Delegate callbacks can close the window, so methods hold a
 * reference across them and test the widget pointer again afterwards.
 */
#include "qt/views/window_impl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>

#include "include/wrapper/cef_helpers.h"
#include "platform/no_vptr_check.h"
#include "qt/core/startup_trace.h"
#include "qt/dialogs/window_modality.h"
#include "qt/views/browser_view_impl.h"
#include "qt/views/display_impl.h"
#include "qt/views/image_util.h"
#include "qt/views/key_util.h"
#include "qt/views/menu_util.h"
#include "qt/views/overlay_controller_impl.h"

namespace cefqt {

namespace {

// Where the standard window buttons of a frameless window sit.
constexpr int kWindowButtonsLeft = 12;
constexpr int kWindowButtonSize = 14;
constexpr int kWindowButtonSpacing = 6;

// The top-level widget of a window.
class WindowWidget : public PanelWidget {
 public:
  explicit WindowWidget(WindowImpl* window)
      : PanelWidget(window), window_(window) {}
  // Cuts the link back to the window before the widget is deleted. Qt can still send events to a
  // widget on its way out, and the handlers below drop them once window_ is null.
  void DetachWindow() {
    window_ = nullptr;
    Detach();
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The window decides for itself whether and when it goes away.
    event->ignore();
    // Ends up in TryClose(), the same path as Close(), so the delegate can refuse a close asked
    // for by the window manager too.
    if (window_)
      window_->OnCloseRequested();
  }
  void moveEvent(QMoveEvent* event) override {
    PanelWidget::moveEvent(event);
    if (window_)
      window_->OnBoundsChanged();
  }
  void resizeEvent(QResizeEvent* event) override {
    PanelWidget::resizeEvent(event);
    if (window_) {
      // Overlays are placed for the new size before the delegate hears of it, so a delegate that
      // reads their positions in its callback finds current ones.
      window_->PositionOverlays();
      window_->OnBoundsChanged();
    }
  }
  void leaveEvent(QEvent* event) override {
    PanelWidget::leaveEvent(event);
    // The resize cursor is an override for the whole application. Without this it would keep its
    // shape after the pointer has left the window.
    if (window_)
      window_->ClearResizeCursor();
  }
  void changeEvent(QEvent* event) override {
    PanelWidget::changeEvent(event);
    if (!window_)
      return;
    if (event->type() == QEvent::WindowStateChange)
      window_->OnStateChanged();
    else if (event->type() == QEvent::ActivationChange)
      window_->OnActivationChanged();
    else if (event->type() == QEvent::ThemeChange ||
             event->type() == QEvent::ApplicationPaletteChange)
      window_->OnSystemThemeChanged();
    else if (event->type() == QEvent::ContentsRectChange)
      window_->LayoutChildren();  // a menu bar took or left the top
  }

 private:
  // Not an owning pointer. Null after DetachWindow(), which is why the handlers test it.
  WindowImpl* window_;
};

// Runs |exposed| once when the window |handle| is first on the screen (the
// display mapped it), then goes.
class FirstExposureWatcher : public QObject {
 public:
  // Being a child of the handle, the watcher goes with the native window. If that window is never
  // exposed, the callback is dropped without being run.
  FirstExposureWatcher(QWindow* handle, std::function<void()> exposed)
      : QObject(handle), handle_(handle), exposed_(std::move(exposed)) {
    handle->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt sends Expose events when a window becomes hidden as well, so the event type alone does
    // not prove that the window is on the screen.
    if (watched == handle_ && event->type() == QEvent::Expose &&
        handle_->isExposed()) {
      // The filter comes off before the callback runs, so a further Expose cannot run it twice.
      // Exchanging the member for an empty function frees what the callback captured right after
      // the call, without waiting for the deferred deletion.
      handle_->removeEventFilter(this);
      std::exchange(exposed_, {})();
      deleteLater();
    }
    return false;
  }

 private:
  QWindow* handle_;
  std::function<void()> exposed_;
};

// Sees key and mouse events before the widgets of our windows do:
// accelerators, the window's key callback and draggable regions.
class WindowEventFilter : public QObject {
 public:
  static void EnsureInstalled() {
    // One filter serves all windows: a second one could handle the same key twice. When there is
    // no application object yet nothing is installed, and the next window to be constructed tries
    // again.
    static WindowEventFilter* filter = nullptr;
    if (filter || !qApp)
      return;
    filter = new WindowEventFilter(qApp);
    qApp->installEventFilter(filter);
  }

 protected:
  PLATFORM_NO_VPTR_CHECK bool eventFilter(QObject* object,
                                          QEvent* event) override {
    const QEvent::Type type = event->type();
    // An application filter is called for every event of the objects in its thread, so the cheap
    // test on the type comes before any lookup of widgets or windows.
    const bool mouse_event = type == QEvent::MouseButtonPress ||
                             type == QEvent::MouseMove ||
                             type == QEvent::MouseButtonRelease ||
                             type == QEvent::MouseButtonDblClick;
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        !mouse_event) {
      return false;
    }
    // Qt hands an input event to the native QWindow first and then to the widget. Passing over the
    // first delivery avoids handling the event twice and makes the cast below valid.
    if (!object->isWidgetType())
      return false;
    QWidget* widget = static_cast<QWidget*>(object);
    WindowImpl* window = WindowImpl::FromWidget(widget->window());
    if (!window)
      return false;
    // The handlers call the delegate, which may drop the last other reference to the window. This
    // one keeps it alive until the filter returns.
    CefRefPtr<CefWindow> keep_alive = window;
    if (mouse_event)
      return HandleMouseEvent(window, widget, static_cast<QMouseEvent*>(event));
    // Unhandled key events climb to the parents; act on the first receiver
    // only: the focus widget, or the window when nothing in it has focus.
    auto* key = static_cast<QKeyEvent*>(event);
    QWidget* focus = QApplication::focusWidget();
    // With focus in a text field, the field is the first receiver and its parents are skipped as
    // the key climbs. With no focus in this window, the key comes to the window widget itself,
    // which then counts as first.
    const bool first_receiver =
        widget == focus || (widget == widget->window() &&
                            (!focus || focus->window() != widget->window()));
    // A key bound for a page can pass here twice: at the focus widget before the page has it, and
    // at the container if the page left it unhandled. When the container itself has the focus it
    // is the first receiver and takes the earlier stage.
    if (auto* browser_view =
            dynamic_cast<BrowserViewImpl*>(ViewForWidget(widget))) {
      // The page sends the keys it did not handle to the view's container.
      if (widget == browser_view->widget() && !first_receiver) {
        return window->HandleKeyEvent(key, WindowImpl::KeyStage::kAfterPage);
      }
      if (!first_receiver)
        return false;
      return window->HandleKeyEvent(key, WindowImpl::KeyStage::kBeforePage,
                                    browser_view->prefer_accelerators());
    }
    if (!first_receiver)
      return false;
    return window->HandleKeyEvent(key);
  }

 private:
  explicit WindowEventFilter(QObject* parent) : QObject(parent) {}

  // The edges and drag regions of a frameless window.
  static bool HandleMouseEvent(WindowImpl* window,
                               QWidget* widget,
                               QMouseEvent* mouse) {
    // Only the window's own widgets meet them: a menu or a dialog whose
    // parent is the window is a window of its own, and the menu bar and the
    // drawn window buttons are controls even where they lie over a drag
    // region.
    if (!window->frameless() || widget->window() != window->widget() ||
        IsOnWindowControls(widget)) {
      return false;
    }
    // Edges and drag regions are kept in window coordinates. A press at (5, 5) in a widget placed
    // at (200, 30) in the window becomes (205, 35).
    const QPoint point =
        widget->mapTo(widget->window(), mouse->position().toPoint());
    switch (mouse->type()) {
      case QEvent::MouseMove:
        // Plain hovering updates the cursor and lets the event through, so the widgets keep their
        // hover effects. With a button down the move may belong to a pending window drag.
        if (mouse->buttons() == Qt::NoButton) {
          window->UpdateResizeCursor(point);
          return false;
        }
        return window->HandleMouseDrag(point);
      case QEvent::MouseButtonPress:
        // Other buttons pass through, so a right click on a drag region still reaches the view
        // below it.
        return mouse->button() == Qt::LeftButton &&
               window->HandleMousePress(point);
      case QEvent::MouseButtonRelease:
        return window->HandleMouseRelease();
      case QEvent::MouseButtonDblClick:
        return mouse->button() == Qt::LeftButton &&
               window->HandleDoubleClick(point);
      default:
        return false;
    }
  }

  // Defined further down, because the dynamic_cast in it needs the complete WindowButtons type.
  static bool IsOnWindowControls(QWidget* widget);
};

bool RegionContains(const CefDraggableRegion& region, const QPoint& point) {
  return ToQRect(region.bounds).contains(point);
}

}  // namespace

// The minimise, maximise and close buttons a frameless window draws itself
// when it keeps the standard window buttons.
class WindowButtons : public QWidget {
 public:
  // The click handlers hold a bare window pointer. That works because the buttons are children of
  // the window's widget, which Destroy() deletes while the window object still exists.
  WindowButtons(WindowImpl* window, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kWindowButtonSpacing);
    AddButton(layout, "#ff5f57", "Close", [window]() { window->Close(); });
    AddButton(layout, "#febc2e", "Minimize",
              [window]() { window->Minimize(); });
    AddButton(layout, "#28c840", "Zoom", [window]() {
      if (window->IsMaximized())
        window->Restore();
      else
        window->Maximize();
    });
    // Three buttons of 14 with two gaps of 6 make 3 * 14 + 2 * 6 = 54 pixels across and 14 down. A
    // fourth button needs this sum changed too.
    setFixedSize(3 * kWindowButtonSize + 2 * kWindowButtonSpacing,
                 kWindowButtonSize);
    // They work whatever dialog is up over the window.
    MarkAsWindowControls(this);
  }

 private:
  template <class Action>
  void AddButton(QHBoxLayout* layout,
                 const char* color,
                 const char* name,
                 Action action) {
    auto* button = new QToolButton(this);
    button->setFixedSize(kWindowButtonSize, kWindowButtonSize);
    // A click on a button must not take the keyboard focus away from the view that has it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(name);
    button->setAccessibleName(name);
    // The radius is half the side, 14 / 2 = 7, which turns the square button into a circle.
    button->setStyleSheet(QString("QToolButton { background: %1; border: none; "
                                  "border-radius: %2px; }")
                              .arg(color)
                              .arg(kWindowButtonSize / 2));
    // With this widget as the connection's context, Qt drops the connection when the widget is
    // destroyed.
    QObject::connect(button, &QToolButton::clicked, this, action);
    layout->addWidget(button);
  }
};

// static
bool WindowEventFilter::IsOnWindowControls(QWidget* widget) {
  // Climbs from the widget under the pointer, since a click lands on a single tool button and not
  // on the row that holds it. The climb stops at the window, so controls of a parent window are
  // not matched.
  for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
    if (dynamic_cast<WindowButtons*>(w) || qobject_cast<QMenuBar*>(w))
      return true;
  }
  return false;
}

// static
CefRefPtr<WindowImpl> WindowImpl::Create(
    CefRefPtr<CefWindowDelegate> delegate) {
  // The reference must exist before Initialize() runs. Initialize() makes and drops references of
  // its own, and on an object nobody holds yet the first drop would delete it.
  CefRefPtr<WindowImpl> window = new WindowImpl(delegate);
  window->Initialize();
  return window;
}

// static
WindowImpl* WindowImpl::FromWidget(QWidget* widget) {
  if (!widget)
    return nullptr;
  ViewImplBase* view = ViewForWidget(widget);
  return view ? view->AsWindowImpl() : nullptr;
}

// Notes the newest browser view serial at this moment, so that NoteBrowserViewAdded() can tell
// views made before the window from those made after it.
WindowImpl::WindowImpl(CefRefPtr<CefWindowDelegate> delegate)
    : PanelImplT<CefWindow>(delegate, "Window"),
      window_delegate_(delegate),
      last_browser_view_serial_before_(LastBrowserViewSerial()) {
  WindowEventFilter::EnsureInstalled();
  SetWidget(new WindowWidget(this));
  DoSetToFillLayout();
}

WindowImpl::~WindowImpl() {
  // For a window that goes without Destroy(). After Destroy() the widget is already gone, the cast
  // gives null and nothing happens.
  if (auto* window_widget = dynamic_cast<WindowWidget*>(widget_.data()))
    window_widget->DetachWindow();
}

// The order counts here. The delegate's answers come first because flags and bounds depend on
// them, then the delegate fills the window in OnWindowCreated(), and the fallback size comes last
// because the preferred size depends on those contents.
void WindowImpl::Initialize() {
  CefRefPtr<CefWindow> self = this;
  QWidget* widget = widget_;
  if (window_delegate_) {
    runtime_style_ = window_delegate_->GetWindowRuntimeStyle();
    // The default style is resolved at once, so a window with a delegate does not keep the DEFAULT
    // value.
    if (runtime_style_ == CEF_RUNTIME_STYLE_DEFAULT)
      runtime_style_ = CEF_RUNTIME_STYLE_CHROME;
    bool is_menu = false;
    bool can_activate_menu = true;
    parent_window_ =
        window_delegate_->GetParentWindow(self, &is_menu, &can_activate_menu);
    if (parent_window_) {
      if (WindowImpl* parent = ToImpl(parent_window_)->AsWindowImpl()) {
        const bool modal = window_delegate_->IsWindowModalDialog(self);
        // Qt::Dialog keeps the widget a window of its own although it has a parent. Without a
        // window flag, setParent() would embed it in the parent's area.
        widget->setParent(parent->widget(), Qt::Dialog);
        if (modal)
          MakeModalToWindow(widget, parent->widget());
      }
    }
    frameless_ = window_delegate_->IsFrameless(self);
    with_standard_buttons_ = window_delegate_->WithStandardWindowButtons(self);
    ReadTitlebarHeight();
    can_resize_ = window_delegate_->CanResize(self);
    can_maximize_ = window_delegate_->CanMaximize(self);
    can_minimize_ = window_delegate_->CanMinimize(self);
    window_delegate_->AcceptsFirstMouse(self);
    CefLinuxWindowProperties properties;
    if (window_delegate_->GetLinuxWindowProperties(self, properties) &&
        !properties.wm_role_name.empty()) {
      widget->setObjectName(
          QString::fromStdString(properties.wm_role_name.ToString()));
    }
    initial_bounds_ = window_delegate_->GetInitialBounds(self);
    initial_show_state_ = window_delegate_->GetInitialShowState(self);
  }

  // Starts from the flags the widget has now, so the Qt::Dialog set for a window with a parent
  // survives the call to setWindowFlags().
  Qt::WindowFlags flags = widget->windowFlags();
  if (frameless_)
    flags |= Qt::FramelessWindowHint;
  if (!can_maximize_)
    flags &= ~Qt::WindowMaximizeButtonHint;
  if (!can_minimize_)
    flags &= ~Qt::WindowMinimizeButtonHint;
  widget->setWindowFlags(flags);
  // The widget's lifetime belongs to Destroy(). If Qt deleted it on close, the delegate would not
  // get its closing callbacks in order.
  widget->setAttribute(Qt::WA_DeleteOnClose, false);
  if (frameless_ && with_standard_buttons_) {
    window_buttons_ = new WindowButtons(this, widget);
    PositionWindowButtons();
  }
  // Empty bounds mean that the delegate gave none. The window then gets its size after
  // OnWindowCreated(), below.
  if (!initial_bounds_.IsEmpty())
    SetWindowBounds(initial_bounds_);

  if (window_delegate_) {
    // Colours come before creation, so those the delegate sets here are in place when it builds
    // its views in OnWindowCreated().
    window_delegate_->OnThemeColorsChanged(self, false);
    window_delegate_->OnWindowCreated(self);
  }
  // Skipped when the delegate has already shown or sized the window in OnWindowCreated(): Qt sets
  // WA_Resized on an explicit resize, and centring would throw that size away.
  if (initial_bounds_.IsEmpty() && !shown_once_ &&
      !widget->testAttribute(Qt::WA_Resized)) {
    // No bounds given: centre the window at its preferred size.
    CefSize size = PreferredSize();
    CenterWindow(
        CefSize(std::max(size.width, 100), std::max(size.height, 100)));
  }
  // Fixed only now that the size is settled; fixed earlier, the window would be stuck at the
  // widget's initial size. The pointer is tested again because delegate callbacks have run since
  // the top.
  if (!can_resize_ && widget_)
    widget_->setFixedSize(widget_->size());
  if (widget_)
    LayoutChildren();
}

CefSize WindowImpl::CalculateMinimumSize() {
  return CefSize();
}

void WindowImpl::LayoutChildren() {
  if (!widget_)
    return;
  // The delegate may change its minimum size at any time; CEF asks again
  // on every layout.
  CefSize minimum = MinimumSize();
  // A window that cannot be resized is held by setFixedSize(), and a new minimum would disturb
  // that. Negative values are raised to 0, the smallest minimum Qt accepts.
  if (can_resize_)
    widget_->setMinimumSize(std::max(0, minimum.width),
                            std::max(0, minimum.height));
  // The panel's children are laid out first; overlays and window buttons then take their places
  // over the result.
  PanelImplBase::LayoutChildren();
  PositionOverlays();
  // The delegate may change its title-bar height too; a window asks for a
  // new layout to have it applied.
  ReadTitlebarHeight();
  PositionWindowButtons();
}

void WindowImpl::ReadTitlebarHeight() {
  if (!window_delegate_ || closed_)
    return;
  float height = 0;
  // A delegate that answers false gets 0 whatever it wrote to height, and PositionWindowButtons()
  // takes 0 to mean its default bar.
  titlebar_height_ =
      window_delegate_->GetTitlebarHeight(this, &height) ? height : 0;
}

void WindowImpl::ApplyBackgroundColor() {
  ViewImplBase::ApplyBackgroundColor();
}

void WindowImpl::SetVisible(bool visible) {
  if (visible)
    Show();
  else
    Hide();
}

bool WindowImpl::IsVisible() {
  return widget_ && widget_->isVisible();
}

void WindowImpl::RequestFocus() {
  Activate();
}

void WindowImpl::Show() {
  CEF_REQUIRE_UI_THREAD();
  // A closing window stays hidden: TryClose() has hidden it and its destruction is already posted.
  if (!widget_ || closed_ || closing_)
    return;
  visible_ = true;
  // A window that first appears minimised does not ask for the focus, so no activation is noted
  // for it. Later calls to Show() do note one.
  if (initial_show_state_ != CEF_SHOW_STATE_MINIMIZED || shown_once_)
    NoteActivationAsked();
  if (!shown_once_) {
    shown_once_ = true;
    StartupTrace("window shown");
    // The initial state counts for the first Show() alone. The cases that return leave out the
    // raise and the activation at the end; SetFullscreen() shows the widget by itself.
    switch (initial_show_state_) {
      case CEF_SHOW_STATE_MAXIMIZED:
        widget_->showMaximized();
        return;
      case CEF_SHOW_STATE_MINIMIZED:
        widget_->showMinimized();
        return;
      case CEF_SHOW_STATE_FULLSCREEN:
        SetFullscreen(true);
        return;
      case CEF_SHOW_STATE_HIDDEN:
        // Windows never show themselves; the first Show() shows it.
        break;
      default:
        break;
    }
  }
  // The flag and the widget can disagree, for instance if the full-screen state was lost while the
  // window was hidden. The flag wins, and the state is applied before the window appears.
  if (fullscreen_ && !widget_->isFullScreen())
    ApplyFullscreenState(true);
  widget_->show();
  StartupTrace("window show returned");
  widget_->raise();
  ActivateOnceMapped();
}

void WindowImpl::ShowAsBrowserModalDialog(
    CefRefPtr<CefBrowserView> browser_view) {
  CEF_REQUIRE_UI_THREAD();
  if (!widget_)
    return;
  ViewImplBase* view = ToImpl(browser_view);
  WindowImpl* owner = view ? view->GetWindowImpl() : nullptr;
  // Makes the browser's window the parent, so the dialog stays over it. A window cannot be its own
  // parent, and one that already has this parent is left alone.
  if (owner && owner != this && owner->widget() &&
      widget_->parentWidget() != owner->widget()) {
    // Giving a widget a new parent and new flags makes it a new native window that may lose its
    // place, so the geometry is carried across by hand.
    const QRect geometry = widget_->geometry();
    widget_->setParent(owner->widget(), widget_->windowFlags() | Qt::Dialog);
    widget_->setGeometry(geometry);
  }
  MakeModalToWindow(widget_, widget_->parentWidget());
  Show();
}

void WindowImpl::Hide() {
  CEF_REQUIRE_UI_THREAD();
  if (widget_)
    widget_->hide();
}

void WindowImpl::CenterWindow(const CefSize& size) {
  CEF_REQUIRE_UI_THREAD();
  if (!widget_)
    return;
  // Centres in the part of the screen left free by panels. On a free area of 1920 by 1040 at (0,
  // 0), an 800 by 600 window goes to ((1920 - 800) / 2, (1040 - 600) / 2) = (560, 220). A larger
  // window is cut to the area, and with no screen known 1024 by 768 stands in.
  QScreen* screen =
      widget_->screen() ? widget_->screen() : QGuiApplication::primaryScreen();
  QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  int width = std::min(size.width, area.width());
  int height = std::min(size.height, area.height());
  SetWindowBounds(CefRect(area.x() + (area.width() - width) / 2,
                          area.y() + (area.height() - height) / 2, width,
                          height));
}

void WindowImpl::Close() {
  CEF_REQUIRE_UI_THREAD();
  TryClose();
}

// Returns true when this call starts the close. False means that the window is closing or gone
// already, or that the delegate refused; a refusal leaves the window's state untouched.
bool WindowImpl::TryClose() {
  if (closed_ || closing_ || !widget_)
    return false;
  CefRefPtr<CefWindow> self = this;
  if (window_delegate_ && !window_delegate_->CanClose(self))
    return false;
  // Set before the callback, so a Close() from inside OnWindowClosing() returns at the top and
  // does not start a second close.
  closing_ = true;
  StartupTrace("window closing");
  CancelMenu();
  if (window_delegate_)
    window_delegate_->OnWindowClosing(self);
  if (widget_)
    widget_->hide();
  // Destruction waits for the event loop because the caller may be the widget's own closeEvent()
  // or the click of its close button, and deleting the widget there would pull it from under
  // running code.
  if (!destroy_posted_) {
    destroy_posted_ = true;
    // The task captures a bare pointer, so this reference keeps the object alive until the task
    // runs. If a parent window has destroyed this one by then, Destroy() returns at once and
    // Release() still balances the count.
    AddRef();  // Released by the posted task.
    QTimer::singleShot(0, qApp, [this]() {
      Destroy();
      Release();
    });
  }
  return true;
}

// Keeps the first added view that is older than the window; 0 means none so far. If the newest
// serial at construction was 4, adding view 5 changes nothing, adding view 3 records 3, and adding
// view 2 afterwards is ignored.
void WindowImpl::NoteBrowserViewAdded(int browser_view_serial) {
  if (own_browser_view_serial_ == 0 &&
      browser_view_serial <= last_browser_view_serial_before_) {
    own_browser_view_serial_ = browser_view_serial;
  }
}

void WindowImpl::OnCloseRequested() {
  TryClose();
}

// The final teardown, reached from the task posted by TryClose() or from a parent window's
// Destroy(). The second of two calls does nothing. Dialogs, views and overlays go before the
// delegate hears of the end, and the widget goes last.
void WindowImpl::Destroy() {
  if (closed_)
    return;
  CefRefPtr<CefWindow> self = this;
  StartupTrace("window destroy begins");
  // A dialog destroyed by its parent has not been through TryClose(), so the flag is set here to
  // stop calls such as Show() during the teardown.
  closing_ = true;
  // Child windows (dialogs) go first: Qt would delete their widgets with
  // ours, without their delegates hearing of it.
  if (widget_) {
    // Direct children are enough: a dialog of a dialog is handled when this method runs for the
    // dialog between them.
    for (QWidget* child :
         widget_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!child->isWindow())
        continue;
      // A plain Qt dialog (a page's, a download's) has no window of its
      // own and maps back to this one.
      CefRefPtr<WindowImpl> dialog = FromWidget(child);
      if (dialog && dialog.get() != this)
        dialog->Destroy();
    }
  }
  // Walks a copy, since views hearing of the change may alter children_ during the loop.
  for (const auto& child : std::vector<CefRefPtr<CefView>>(children_))
    ToImpl(child)->PropagateWindowChanged(false);
  // OnOverlayDestroyed() erases from overlays_, which would break a loop over the list itself. The
  // copy also keeps each controller alive through its Destroy().
  for (auto& overlay : std::vector<CefRefPtr<OverlayControllerImpl>>(overlays_))
    overlay->Destroy();
  overlays_.clear();
  if (window_delegate_)
    window_delegate_->OnWindowDestroyed(self);
  closed_ = true;
  StartupTrace("window destroyed");
  // The window gets no more mouse events after this, so a resize cursor still set would stay on
  // for the whole application.
  ClearResizeCursor();
  // Taken aside before Invalidate(), so that the delete below does not depend on what widget_
  // holds afterwards. The link is cut first because deleting a widget can send it further events.
  QWidget* widget = widget_;
  if (auto* window_widget = dynamic_cast<WindowWidget*>(widget))
    window_widget->DetachWindow();
  Invalidate();
  delete widget;
  // A delegate that keeps a reference to its window would form a cycle with it, and neither would
  // be freed. Dropping these pointers breaks it.
  window_delegate_ = nullptr;
  delegate_ = nullptr;
  parent_window_ = nullptr;
}

void WindowImpl::Activate() {
  CEF_REQUIRE_UI_THREAD();
  if (!widget_ || !widget_->isVisible())
    return;
  NoteActivationAsked();
  widget_->raise();
  ActivateOnceMapped();
}

// Activates at once if the window is on the screen, otherwise at its first exposure. A display may
// ignore a focus request for a window it has not mapped yet.
void WindowImpl::ActivateOnceMapped() {
  QWindow* handle = widget_->windowHandle();
  if (!handle || handle->isExposed()) {
    widget_->activateWindow();
    return;
  }
  // One watcher is enough: Show() followed by Activate() before the window is mapped would
  // otherwise queue the same request twice.
  if (activation_watcher_)
    return;
  CefRefPtr<WindowImpl> self = this;
  // The captured reference keeps the window object alive while the watcher waits.
  // OnActivationChanged() clears activation_asked_ once the window has become active, so a window
  // that had the focus and lost it again does not take it back here.
  activation_watcher_ = new FirstExposureWatcher(handle, [self]() {
    self->activation_watcher_ = nullptr;
    // The user went to another window meanwhile: this one takes no focus.
    if (self->activation_asked_ && self->widget_ &&
        !self->widget_->isActiveWindow()) {
      self->widget_->activateWindow();
    }
  });
}

// Qt has no call to give up activation, so the window goes to the bottom of the stack; where the
// focus goes next is up to the window manager.
void WindowImpl::Deactivate() {
  CEF_REQUIRE_UI_THREAD();
  if (widget_ && widget_->isActiveWindow())
    widget_->lower();
}

bool WindowImpl::IsActive() {
  return widget_ && widget_->isActiveWindow();
}

void WindowImpl::BringToTop() {
  CEF_REQUIRE_UI_THREAD();
  if (widget_)
    widget_->raise();
}

void WindowImpl::SetAlwaysOnTop(bool on_top) {
  CEF_REQUIRE_UI_THREAD();
  // Setting the same flag again would hide and show the window for nothing.
  if (!widget_ || IsAlwaysOnTop() == on_top)
    return;
  // Read before the flag changes, because afterwards the widget counts as hidden.
  const bool was_visible = widget_->isVisible();
  widget_->setWindowFlag(Qt::WindowStaysOnTopHint, on_top);
  // Changing window flags hides a shown window.
  if (was_visible)
    widget_->show();
}

bool WindowImpl::IsAlwaysOnTop() {
  return widget_ && (widget_->windowFlags() & Qt::WindowStaysOnTopHint);
}

void WindowImpl::Maximize() {
  CEF_REQUIRE_UI_THREAD();
  if (widget_ && can_maximize_)
    widget_->showMaximized();
}

void WindowImpl::Minimize() {
  CEF_REQUIRE_UI_THREAD();
  if (widget_ && can_minimize_)
    widget_->showMinimized();
}

void WindowImpl::Restore() {
  CEF_REQUIRE_UI_THREAD();
  if (!widget_)
    return;
  // Undoes one step at a time: a window that was maximised before full screen goes back to
  // maximised, and a second Restore() gives it its normal size.
  if (fullscreen_)
    SetFullscreen(false);
  else
    widget_->showNormal();
}

// The delegate hears of a transition twice: with false at the start, here, and with true from a
// task posted to the event loop. A hidden window is shown on the way, which lets Show() use this
// for a window that starts in full screen.
void WindowImpl::SetFullscreen(bool fullscreen) {
  CEF_REQUIRE_UI_THREAD();
  if (!widget_ || fullscreen_ == fullscreen)
    return;
  // IsFullscreen() answers the new state from the start of the transition.
  fullscreen_ = fullscreen;
  CefRefPtr<CefWindow> self = this;
  if (window_delegate_)
    window_delegate_->OnWindowFullscreenTransition(self, false);
  // The callback above may have destroyed the window.
  if (!widget_)
    return;
  ApplyFullscreenState(fullscreen);
  if (!widget_->isVisible())
    widget_->show();
  if (window_buttons_)
    window_buttons_->setVisible(!fullscreen);
  // The reference keeps the object alive for the task, while the guard tells whether the widget
  // still exists. If the window was destroyed in between, no end of transition is reported.
  QPointer<QWidget> guard(widget_);
  CefRefPtr<WindowImpl> keep_alive = this;
  QTimer::singleShot(0, qApp, [keep_alive, guard]() {
    if (guard)
      keep_alive->FinishFullscreenTransition();
  });
}

void WindowImpl::ApplyFullscreenState(bool fullscreen) {
  Qt::WindowStates state = widget_->windowState();
  if (fullscreen) {
    // Remembered on the way in and used on the way out: a window that was maximised gets
    // WindowMaximized back together with the end of full screen.
    maximized_before_fullscreen_ = widget_->isMaximized();
    state |= Qt::WindowFullScreen;
  } else {
    // Window managers may drop the maximised state while in full screen.
    state &= ~Qt::WindowFullScreen;
    if (maximized_before_fullscreen_)
      state |= Qt::WindowMaximized;
  }
  // Stays true until OnStateChanged() sees the widget in full screen. Until then, a state change
  // without full screen means that the window manager has not got there yet, not that it has ended
  // it.
  awaiting_fullscreen_ = fullscreen;
  // Qt can report the state change from within setWindowState(). The flag keeps OnStateChanged()
  // from taking our own change for the window manager's.
  applying_state_ = true;
  widget_->setWindowState(state);
  applying_state_ = false;
}

void WindowImpl::FinishFullscreenTransition() {
  if (window_delegate_ && !closed_)
    window_delegate_->OnWindowFullscreenTransition(this, true);
}

bool WindowImpl::IsMaximized() {
  return widget_ && widget_->isMaximized();
}

bool WindowImpl::IsMinimized() {
  return widget_ && widget_->isMinimized();
}

bool WindowImpl::IsFullscreen() {
  return widget_ && fullscreen_;
}

CefRefPtr<CefView> WindowImpl::GetFocusedView() {
  QWidget* focus = QApplication::focusWidget();
  // Qt has one focus widget for the whole application, so it may belong to another window.
  if (!focus || !widget_ || focus->window() != widget_)
    return nullptr;
  ViewImplBase* view = ViewForWidget(focus);
  return view ? view->AsCefView() : nullptr;
}

void WindowImpl::SetTitle(const CefString& title) {
  CEF_REQUIRE_UI_THREAD();
  if (widget_)
    widget_->setWindowTitle(QString::fromStdString(title.ToString()));
}

CefString WindowImpl::GetTitle() {
  return widget_ ? CefString(widget_->windowTitle().toStdString())
                 : CefString();
}

void WindowImpl::SetWindowIcon(CefRefPtr<CefImage> image) {
  CEF_REQUIRE_UI_THREAD();
  // A page's every step may name its icon again.
  if (image == window_icon_)
    return;
  window_icon_ = image;
  ApplyIcons();
}

void WindowImpl::SetWindowAppIcon(CefRefPtr<CefImage> image) {
  CEF_REQUIRE_UI_THREAD();
  if (image == app_icon_)
    return;
  app_icon_ = image;
  ApplyIcons();
}

void WindowImpl::ApplyIcons() {
  if (!widget_)
    return;
  // The window manager picks the size it needs from one icon set.
  widget_->setWindowIcon(IconOfImages({window_icon_, app_icon_}));
}

// Accepts a valid view that is neither attached to a parent nor shown as an overlay already. For
// anything else the caller gets null, where the DCHECK does not stop the program first.
CefRefPtr<CefOverlayController> WindowImpl::AddOverlayView(
    CefRefPtr<CefView> view,
    cef_docking_mode_t docking_mode,
    bool can_activate) {
  CEF_REQUIRE_UI_THREAD();
  ViewImplBase* impl = ToImpl(view);
  DCHECK(impl && view->IsValid() && !view->IsAttached());
  if (!impl || !widget_ || !view->IsValid() || view->IsAttached() ||
      impl->overlay_window()) {
    return nullptr;
  }
  CefRefPtr<OverlayControllerImpl> overlay =
      new OverlayControllerImpl(this, view, docking_mode, can_activate);
  // Listed before Attach(), so that a layout during the attachment already positions the new
  // overlay.
  overlays_.push_back(overlay);
  overlay->Attach();
  return overlay;
}

void WindowImpl::OnOverlayDestroyed(OverlayControllerImpl* overlay) {
  overlays_.erase(
      std::remove_if(overlays_.begin(), overlays_.end(),
                     [overlay](const auto& item) { return item == overlay; }),
      overlays_.end());
}

void WindowImpl::PositionOverlays() {
  for (const auto& overlay : overlays_)
    overlay->UpdatePosition();
}

void WindowImpl::PositionWindowButtons() {
  if (!window_buttons_)
    return;
  // Centres the buttons in the bar. With no title-bar height the bar counts as 14 + 16 = 30, which
  // puts them (30 - 14) / 2 = 8 below the top; a height of 40 gives 13. A bar lower than the
  // buttons would give a negative offset, so 0 is the least.
  int bar_height = titlebar_height_ > 0 ? static_cast<int>(titlebar_height_)
                                        : kWindowButtonSize + 16;
  // Below a menu bar the window keeps at its top.
  window_buttons_->move(kWindowButtonsLeft,
                        widget_->contentsRect().top() +
                            std::max(0, (bar_height - kWindowButtonSize) / 2));
  // Children added or raised since the last layout could otherwise cover the buttons.
  window_buttons_->raise();
}

void WindowImpl::ShowMenu(CefRefPtr<CefMenuModel> menu_model,
                          const CefPoint& screen_point,
                          cef_menu_anchor_position_t anchor_position) {
  CEF_REQUIRE_UI_THREAD();
  if (!menu_model || !widget_)
    return;
  // The old menu is closed before active_menu_ is overwritten; afterwards CancelMenu() could no
  // longer reach it.
  CancelMenu();
  active_menu_ =
      PopupMenuModel(menu_model, widget_,
                     QPoint(screen_point.x, screen_point.y), anchor_position);
}

void WindowImpl::CancelMenu() {
  if (active_menu_)
    active_menu_->close();
}

CefRefPtr<CefDisplay> WindowImpl::GetDisplay() {
  if (!widget_)
    return nullptr;
  return DisplayImpl::ForScreen(widget_->screen());
}

CefRect WindowImpl::GetClientAreaBoundsInScreen() {
  if (!widget_)
    return CefRect();
  QPoint origin = widget_->mapToGlobal(QPoint(0, 0));
  return CefRect(origin.x(), origin.y(), widget_->width(), widget_->height());
}

void WindowImpl::SetDraggableRegions(
    const std::vector<CefDraggableRegion>& regions) {
  CEF_REQUIRE_UI_THREAD();
  // Replaces the former set, so a caller passes all its regions each time and an empty list ends
  // dragging.
  draggable_regions_ = regions;
}

// Two passes make the order of the regions irrelevant: a hole wins wherever it stands in the list.
// With a draggable bar of 800 by 40 and a hole from x = 700 on, (50, 10) drags and (750, 10) does
// not.
bool WindowImpl::IsInDraggableRegion(const QPoint& window_point) const {
  bool draggable = false;
  for (const CefDraggableRegion& region : draggable_regions_) {
    if (region.draggable && RegionContains(region, window_point))
      draggable = true;
  }
  if (!draggable)
    return false;
  // Non-draggable regions cut holes in the draggable ones.
  for (const CefDraggableRegion& region : draggable_regions_) {
    if (!region.draggable && RegionContains(region, window_point))
      return false;
  }
  return true;
}

// Gives the edges within 5 pixels of the point, or none where the window cannot be resized. In a
// window 800 wide, x from 0 to 4 is the left edge and 795 to 799 the right; (2, 2) gives left and
// top together, a corner.
Qt::Edges WindowImpl::ResizeEdgesAt(const QPoint& window_point) const {
  constexpr int kBorder = 5;
  Qt::Edges edges;
  if (!frameless_ || !can_resize_ || !widget_ || fullscreen_ ||
      widget_->isMaximized()) {
    return edges;
  }
  if (window_point.x() < kBorder)
    edges |= Qt::LeftEdge;
  if (window_point.x() >= widget_->width() - kBorder)
    edges |= Qt::RightEdge;
  if (window_point.y() < kBorder)
    edges |= Qt::TopEdge;
  if (window_point.y() >= widget_->height() - kBorder)
    edges |= Qt::BottomEdge;
  return edges;
}

void WindowImpl::UpdateResizeCursor(const QPoint& window_point) {
  const Qt::Edges edges = ResizeEdgesAt(window_point);
  Qt::CursorShape shape = Qt::ArrowCursor;
  // Corners are compared as exact pairs before the single edges, since the looser tests further
  // down would match a corner as well.
  if (edges == (Qt::LeftEdge | Qt::TopEdge) ||
      edges == (Qt::RightEdge | Qt::BottomEdge)) {
    shape = Qt::SizeFDiagCursor;
  } else if (edges == (Qt::RightEdge | Qt::TopEdge) ||
             edges == (Qt::LeftEdge | Qt::BottomEdge)) {
    shape = Qt::SizeBDiagCursor;
  } else if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
    shape = Qt::SizeHorCursor;
  } else if (edges & (Qt::TopEdge | Qt::BottomEdge)) {
    shape = Qt::SizeVerCursor;
  }
  // Qt keeps override cursors on a stack. The first edge pushes one and later edges replace it, so
  // the single restore in ClearResizeCursor() is enough to get the old cursor back.
  if (edges && !resize_cursor_set_) {
    QGuiApplication::setOverrideCursor(QCursor(shape));
    resize_cursor_set_ = true;
  } else if (edges) {
    QGuiApplication::changeOverrideCursor(QCursor(shape));
  } else {
    ClearResizeCursor();
  }
}

void WindowImpl::ClearResizeCursor() {
  // Pops the stack only if this window pushed, so an override set elsewhere in the application is
  // left alone.
  if (!resize_cursor_set_)
    return;
  resize_cursor_set_ = false;
  QGuiApplication::restoreOverrideCursor();
}

bool WindowImpl::HandleMousePress(const QPoint& window_point) {
  if (!frameless_ || !widget_ || fullscreen_)
    return false;
  QWindow* handle = widget_->windowHandle();
  if (!handle)
    return false;
  // Frameless windows have no frame to resize by: their edges stand in.
  const Qt::Edges edges = ResizeEdgesAt(window_point);
  // An edge wins over a drag region that covers it. If the platform cannot start the resize, the
  // result is false and the press goes on to the widget.
  if (edges)
    return handle->startSystemResize(edges);
  // Written on each press that gets this far, so a pending move left over from an earlier one does
  // not carry on.
  move_pending_ = IsInDraggableRegion(window_point);
  move_press_point_ = window_point;
  // The page under a drag region does not see the press.
  return move_pending_;
}

// With a drag distance of 10 and a press at (100, 10), a move to (104, 13) counts 4 + 3 = 7 and
// waits, while (107, 14) counts 11 and starts the move. Waiting moves are swallowed as well,
// because the page has not seen the press.
bool WindowImpl::HandleMouseDrag(const QPoint& window_point) {
  if (!move_pending_)
    return false;
  // The move starts once the pointer really moves, so that a double click
  // stays a double click.
  if ((window_point - move_press_point_).manhattanLength() <
      QApplication::startDragDistance()) {
    return true;
  }
  // Cleared before the system takes the pointer over, since the release may then not reach this
  // window.
  move_pending_ = false;
  QWindow* handle = widget_ ? widget_->windowHandle() : nullptr;
  if (handle)
    handle->startSystemMove();
  return true;
}

bool WindowImpl::HandleMouseRelease() {
  // Swallows the release of a press that was itself swallowed and did not become a move, so the
  // page is not sent a release without its press.
  return std::exchange(move_pending_, false);
}

bool WindowImpl::HandleDoubleClick(const QPoint& window_point) {
  // Qt sends the double click in place of the second press, so no move may be left pending from
  // before.
  move_pending_ = false;
  if (!frameless_ || !widget_ || fullscreen_ ||
      !IsInDraggableRegion(window_point)) {
    return false;
  }
  // As a title bar does: a double click zooms the window or gives it back.
  if (IsMaximized())
    Restore();
  else if (can_maximize_)
    Maximize();
  return true;
}

// The handle is the QWidget pointer itself, not a window-system id. It is good until Destroy()
// deletes the widget.
cef_window_handle_t WindowImpl::GetWindowHandle() {
  return widget_ ? static_cast<cef_window_handle_t>(widget_.data()) : nullptr;
}

void WindowImpl::SendKeyPress(int key_code, uint32_t event_flags) {
  CEF_REQUIRE_UI_THREAD();
  if (!widget_)
    return;
  // The key goes to the window's focused view, as in CEF, whether or not
  // the desktop has made the window the active one: a window that is not
  // active still knows the view its focus is on.
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != widget_)
    target = widget_->focusWidget();
  if (!target)
    target = widget_;
  const int qt_key = QtKeyForWindowsKeyCode(key_code);
  const Qt::KeyboardModifiers modifiers = QtModifiersFromCefFlags(event_flags);
  QString text;
  // Printable keys need text or an input field would insert nothing. Qt's letter codes are the
  // capitals, so Key_A gives "a" without Shift and "A" with it. Combinations with Ctrl or Alt are
  // commands and carry no text.
  if (qt_key >= Qt::Key_Space && qt_key <= Qt::Key_AsciiTilde &&
      !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
    QChar character(qt_key);
    text = (modifiers & Qt::ShiftModifier) ? QString(character)
                                           : QString(character.toLower());
  }
  QPointer<QWidget> guard(target);
  QKeyEvent press(QEvent::KeyPress, qt_key, modifiers, text);
  QApplication::sendEvent(target, &press);
  // sendEvent() returns after the key has been handled, which may have closed the window or
  // deleted the target.
  if (!guard)
    return;
  QKeyEvent release(QEvent::KeyRelease, qt_key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// Returns the deepest visible child at the point, or the window's own widget where no child lies;
// null outside the window or while it is hidden.
QWidget* WindowImpl::WidgetAt(const QPoint& global) const {
  // By the geometry Qt knows, not by asking the X server: under a window
  // manager a window just shown is mapped and placed later, and the server
  // finds no window at the point until then.
  if (!widget_ || !widget_->isVisible())
    return nullptr;
  const QPoint local = widget_->mapFromGlobal(global);
  if (!widget_->rect().contains(local))
    return nullptr;
  QWidget* child = widget_->childAt(local);
  return child ? child : widget_.data();
}

void WindowImpl::SendMouseMove(int screen_x, int screen_y) {
  CEF_REQUIRE_UI_THREAD();
  QPoint global(screen_x, screen_y);
  // Moves the real pointer too, because SendMouseEvents() takes its position from there.
  QCursor::setPos(global);
  QWidget* target = WidgetAt(global);
  if (!target)
    return;
  QPointF local = target->mapFromGlobal(QPointF(global));
  QMouseEvent move(QEvent::MouseMove, local, QPointF(global), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
}

void WindowImpl::SendMouseEvents(cef_mouse_button_type_t button,
                                 bool mouse_down,
                                 bool mouse_up) {
  CEF_REQUIRE_UI_THREAD();
  QPoint global = QCursor::pos();
  // A guarded pointer, because handling the press can delete the target; the release is then left
  // out.
  QPointer<QWidget> target = WidgetAt(global);
  if (!target)
    return;
  Qt::MouseButton qt_button = button == MBT_RIGHT    ? Qt::RightButton
                              : button == MBT_MIDDLE ? Qt::MiddleButton
                                                     : Qt::LeftButton;
  QPointF local = target->mapFromGlobal(QPointF(global));
  if (mouse_down) {
    // Qt's buttons argument is the state after the event: the button is held after a press and
    // nothing is held after a release.
    QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global),
                      qt_button, qt_button, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  }
  if (mouse_up && target) {
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(global),
                        qt_button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
  }
}

void WindowImpl::SetAccelerator(int command_id,
                                int key_code,
                                bool shift_pressed,
                                bool ctrl_pressed,
                                bool alt_pressed,
                                bool high_priority) {
  CEF_REQUIRE_UI_THREAD();
  Accelerator accelerator;
  accelerator.key_code = key_code;
  accelerator.shift = shift_pressed;
  accelerator.ctrl = ctrl_pressed;
  accelerator.alt = alt_pressed;
  accelerator.high_priority = high_priority;
  // One accelerator per command: a second call with the same id replaces the first.
  accelerators_[command_id] = accelerator;
}

void WindowImpl::RemoveAccelerator(int command_id) {
  CEF_REQUIRE_UI_THREAD();
  accelerators_.erase(command_id);
}

void WindowImpl::RemoveAllAccelerators() {
  CEF_REQUIRE_UI_THREAD();
  accelerators_.clear();
}

int WindowImpl::MatchAccelerator(const CefKeyEvent& event,
                                 bool high_priority) const {
  // Ctrl arrives as the command flag; the control flag is accepted too for
  // events made by SendKeyPress or by other engine code.
  const bool ctrl =
      event.modifiers & (EVENTFLAG_COMMAND_DOWN | EVENTFLAG_CONTROL_DOWN);
  const bool shift = event.modifiers & EVENTFLAG_SHIFT_DOWN;
  const bool alt = event.modifiers & EVENTFLAG_ALT_DOWN;
  // Modifiers must match exactly, so Ctrl+Shift+T does not run a command set for Ctrl+T. The
  // result -1 means no match, which is why command ids must not be negative.
  for (const auto& [command_id, accelerator] : accelerators_) {
    if (accelerator.high_priority == high_priority &&
        accelerator.key_code == event.windows_key_code &&
        accelerator.shift == shift && accelerator.ctrl == ctrl &&
        accelerator.alt == alt) {
      return command_id;
    }
  }
  return -1;
}

// Offers a key in order: high-priority accelerators, the delegate's key callback, then ordinary
// accelerators. For a page this is split in two: before it, the accelerators that may take the key
// from it; after it, the callback and the ordinary ones. True means that the key is used up.
bool WindowImpl::HandleKeyEvent(QKeyEvent* event,
                                KeyStage stage,
                                bool prefer_accelerators) {
  if (closed_ || closing_ || !window_delegate_)
    return false;
  // An accelerator may well close the window, and Destroy() drops window_delegate_. These
  // references keep both objects valid for the calls that follow.
  CefRefPtr<CefWindow> self = this;
  CefRefPtr<CefWindowDelegate> delegate = window_delegate_;
  CefKeyEvent key_event = ToCefKeyEvent(*event);
  const bool is_down = key_event.type == KEYEVENT_RAWKEYDOWN;
  auto run_accelerator = [&](bool high_priority) {
    int command_id = MatchAccelerator(key_event, high_priority);
    if (command_id < 0)
      return false;
    // A held key that must not repeat its command is still swallowed; otherwise the repeats would
    // reach the page as typing.
    if ((key_event.modifiers & EVENTFLAG_IS_REPEAT) &&
        !delegate->IsAcceleratorRepeatable(self, command_id)) {
      return true;
    }
    return delegate->OnAccelerator(self, command_id);
  };
  if (stage != KeyStage::kAfterPage && is_down) {
    if (run_accelerator(true))
      return true;
    // For a view that prefers accelerators, an ordinary one runs here too, so the page does not
    // see a key the delegate accepts.
    if (prefer_accelerators && run_accelerator(false))
      return true;
  }
  if (stage == KeyStage::kBeforePage)
    return false;
  if (delegate->OnKeyEvent(self, key_event))
    return true;
  return is_down && run_accelerator(false);
}

void WindowImpl::SetThemeColor(int color_id, cef_color_t color) {
  CEF_REQUIRE_UI_THREAD();
  // Just stores the colour. The views hear of it when ThemeChanged() is called.
  theme_colors_[color_id] = color;
}

bool WindowImpl::ThemeColor(int color_id, cef_color_t* color) const {
  auto it = theme_colors_.find(color_id);
  // On false the caller's colour is left as it was, so a default put there beforehand survives.
  if (it == theme_colors_.end())
    return false;
  *color = it->second;
  return true;
}

void WindowImpl::OnSystemThemeChanged() {
  if (closed_ || closing_ || !window_delegate_)
    return;
  // The delegate goes first, so the colours it sets in reply are the ones the views then pick up.
  window_delegate_->OnThemeColorsChanged(this, false);
  ThemeChanged();
}

void WindowImpl::ThemeChanged() {
  CEF_REQUIRE_UI_THREAD();
  if (closed_)
    return;
  PropagateThemeChanged();
}

// A window's bounds are its own area, without the frame a window manager
// draws around it: the frame is unknown until the window is shown, so bounds
// read from one window can be given to the next unchanged.
CefRect WindowImpl::WindowBounds() {
  if (!widget_)
    return CefRect();
  return ToCefRect(widget_->geometry());
}

void WindowImpl::SetWindowBounds(const CefRect& bounds) {
  if (!widget_)
    return;
  // Sides are raised to at least 1, so a width of 0 or less still makes a real window.
  widget_->setGeometry(bounds.x, bounds.y, std::max(1, bounds.width),
                       std::max(1, bounds.height));
  // Qt holds back the resize event of a hidden widget until it is shown, so the children are laid
  // out by hand here.
  if (!widget_->isVisible())
    LayoutChildren();
}

void WindowImpl::OnBoundsChanged() {
  if (closed_ || !window_delegate_)
    return;
  CefRect bounds = WindowBounds();
  // Move, resize and state events all lead here and often bring the same rectangle, which the
  // delegate hears of once. The new value is stored before the callback, so a nested change is
  // compared with it.
  if (bounds == last_reported_bounds_)
    return;
  last_reported_bounds_ = bounds;
  window_delegate_->OnWindowBoundsChanged(this, bounds);
}

void WindowImpl::OnStateChanged() {
  if (!widget_)
    return;
  // The window manager has confirmed full screen; from here on, losing it counts as its end.
  // Hidden and minimised windows are excluded below, since they may come back in full screen.
  if (widget_->isFullScreen() && !applying_state_)
    awaiting_fullscreen_ = false;
  // The window manager may end full screen on its own.
  if (fullscreen_ && !awaiting_fullscreen_ && !applying_state_ &&
      !widget_->isFullScreen() && widget_->isVisible() &&
      !(widget_->windowState() & Qt::WindowMinimized)) {
    fullscreen_ = false;
    if (window_delegate_) {
      // The change has already happened, so the start and the end are reported together.
      window_delegate_->OnWindowFullscreenTransition(this, false);
      window_delegate_->OnWindowFullscreenTransition(this, true);
    }
  }
  OnBoundsChanged();
}

namespace {
// How long a window asked to become active is taken to be on its way: a
// window manager under load takes seconds, one that refuses never comes.
constexpr auto kLongestActivationWait = std::chrono::seconds(5);
}  // namespace

void WindowImpl::NoteActivationAsked() {
  // A window that is already active has nothing to wait for, and no later activation change would
  // clear the note.
  if (widget_ && !widget_->isActiveWindow())
    activation_asked_ = std::chrono::steady_clock::now();
}

// True while an activation was asked for and may still come. A visible, inactive window that asked
// 2 seconds ago is pending; after 6 seconds it is not, so a refusal by the window manager does not
// hold things up for good.
bool WindowImpl::ActivationPending() const {
  return activation_asked_ && widget_ && widget_->isVisible() &&
         !widget_->isActiveWindow() &&
         std::chrono::steady_clock::now() - *activation_asked_ <
             kLongestActivationWait;
}

void WindowImpl::OnActivationChanged() {
  // Done ahead of the tests below, so the request is settled even when there is no delegate to
  // tell.
  if (widget_ && widget_->isActiveWindow())
    activation_asked_.reset();
  if (!widget_ || closed_ || !window_delegate_)
    return;
  const bool active = widget_->isActiveWindow();
  // The delegate hears of real changes only; a repeated event with the same state stops here.
  if (active == active_)
    return;
  active_ = active;
  window_delegate_->OnWindowActivationChanged(this, active);
}

}  // namespace cefqt

// By default a window stands alone. The two output values are left as the caller set them.
CefRefPtr<CefWindow> CefWindowDelegate::GetParentWindow(
    CefRefPtr<CefWindow> window,
    bool* is_menu,
    bool* can_activate_menu) {
  return nullptr;
}

bool CefWindowDelegate::WithStandardWindowButtons(CefRefPtr<CefWindow> window) {
  // A window with a frame has standard buttons from that frame. A frameless one gets the drawn
  // buttons only if its delegate overrides this to return true.
  return !IsFrameless(window);
}

// static
CefRefPtr<CefWindow> CefWindow::CreateTopLevelWindow(
    CefRefPtr<CefWindowDelegate> delegate) {
  CEF_REQUIRE_UI_THREAD();
  // The temporary reference from Create() lives until the returned one has taken its own, so the
  // window is not freed in between.
  return cefqt::WindowImpl::Create(delegate).get();
}
