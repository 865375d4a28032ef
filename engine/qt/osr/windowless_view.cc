/*
 * Runs a page without a window on the screen: the page lives in a hidden host widget, its pixels
 * are grabbed and passed to the client's render handler, and the client's input becomes toolkit
 * events sent straight to the page's widget. Paints seen by the event filter, invalidations and
 * popups start a timer that makes the frames and stops when nothing is left to paint. Select-list
 * popups are adopted as they show and painted apart from the view. Drags go both ways, with calls
 * into the page run one at a time. The object deletes itself once its page is destroyed.
 */
#include "osr/windowless_view.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTextCharFormat>
#include <QTouchEvent>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "browser/browser_impl.h"
#include "browser/input_filter.h"
#include "dialogs/window_attention.h"
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "osr/hidden_page_accessibility.h"
#include "osr/windowless_accessibility.h"
#include "platform/mac_key_codes.h"
#include "views/key_util.h"

namespace cefqt {

namespace {

constexpr int kMinFrameRate = 1;
// The script that shows the page the client's screen (GetScreenInfo and
// GetRootScreenRect) in place of the hidden view's.
constexpr char kScreenScriptName[] = "windowless-screen";
constexpr int kMaxFrameRate = 60;

// The map holds plain pointers: Attach adds a view and the destructor erases it, so a lookup after
// that gives null and not a dead view. The map itself is never freed, which keeps it usable while
// the application shuts down.
std::map<int, WindowlessView*>& Views() {
  static auto* views = new std::map<int, WindowlessView*>();
  return *views;
}

// The view that last took input: the owner of a popup that has no parent
// widget to tell.
QPointer<WindowlessView> g_last_input_view;

// Adopts the page's popups (select lists) as they are shown: the show
// event comes before the window is mapped, so they stay off screen too.
class PopupWatcher : public QObject {
 public:
  // Each Attach calls this, but only the first call installs the filter. A second watcher would
  // adopt each popup twice and report it to the client twice.
  static void Install() {
    static PopupWatcher* watcher = nullptr;
    if (!watcher) {
      watcher = new PopupWatcher();
      qApp->installEventFilter(watcher);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType())
      return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || !(widget->windowFlags() & Qt::Popup) ||
        !widget->inherits("QQuickWidget")) {
      return false;
    }
    // The walk up the parents finds which of the open views the popup belongs to. The result is
    // false on every path, so the popup still gets its show event.
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
      for (auto& entry : Views()) {
        if (entry.second->view() == w) {
          entry.second->AdoptPopup(widget);
          return false;
        }
      }
    }
    if (g_last_input_view)
      g_last_input_view->AdoptPopup(widget);
    return false;
  }
};

Qt::MouseButton ToQtButton(cef_mouse_button_type_t type) {
  switch (type) {
    case MBT_MIDDLE:
      return Qt::MiddleButton;
    case MBT_RIGHT:
      return Qt::RightButton;
    case MBT_LEFT:
    default:
      return Qt::LeftButton;
  }
}

// Used for moves, wheels and drags, where the client's flags tell what is held. Clicks take their
// buttons from pressed_buttons_ instead.
Qt::MouseButtons ButtonsFromFlags(uint32_t flags) {
  Qt::MouseButtons buttons;
  if (flags & EVENTFLAG_LEFT_MOUSE_BUTTON)
    buttons |= Qt::LeftButton;
  if (flags & EVENTFLAG_MIDDLE_MOUSE_BUTTON)
    buttons |= Qt::MiddleButton;
  if (flags & EVENTFLAG_RIGHT_MOUSE_BUTTON)
    buttons |= Qt::RightButton;
  return buttons;
}

// The Command flag is the Ctrl key here, and Control the Meta key.
Qt::KeyboardModifiers ModifiersFromFlags(uint32_t flags) {
  Qt::KeyboardModifiers modifiers;
  if (flags & EVENTFLAG_SHIFT_DOWN)
    modifiers |= Qt::ShiftModifier;
  if (flags & EVENTFLAG_COMMAND_DOWN)
    modifiers |= Qt::ControlModifier;
  if (flags & EVENTFLAG_CONTROL_DOWN)
    modifiers |= Qt::MetaModifier;
  if (flags & EVENTFLAG_ALT_DOWN)
    modifiers |= Qt::AltModifier;
  if (flags & EVENTFLAG_IS_KEY_PAD)
    modifiers |= Qt::KeypadModifier;
  return modifiers;
}

// A mouse event of the toolkit at |local| in |target|, with the buttons
// and keys of the client's |flags|.
void SendMouseEvent(QWidget* target,
                    QEvent::Type type,
                    const QPointF& local,
                    Qt::MouseButton button,
                    Qt::MouseButtons buttons,
                    uint32_t flags) {
  // The global point is worked out from the target itself, so that the event's two positions agree
  // even though the host lies outside the screens.
  QMouseEvent mouse(type, local, target->mapToGlobal(local), button, buttons,
                    ModifiersFromFlags(flags));
  QApplication::sendEvent(target, &mouse);
}

// A drag event of the toolkit at the client's point, with the buttons and
// keys of its flags.
template <typename DragEvent>
DragEvent DragEventAt(const CefMouseEvent& event,
                      Qt::DropActions actions,
                      const QMimeData* data) {
  // The event does not own |data|: the caller must keep it alive until the event has been
  // delivered. The client's point is used unchanged, as it is already relative to the view.
  return DragEvent(QPoint(event.x, event.y), actions, data,
                   ButtonsFromFlags(event.modifiers),
                   ModifiersFromFlags(event.modifiers));
}

// A generic operation counts as a copy, so GENERIC and MOVE together give Copy and Move. An empty
// mask gives no action at all.
Qt::DropActions ToDropActions(cef_drag_operations_mask_t ops) {
  Qt::DropActions actions;
  if (ops & (DRAG_OPERATION_COPY | DRAG_OPERATION_GENERIC))
    actions |= Qt::CopyAction;
  if (ops & DRAG_OPERATION_LINK)
    actions |= Qt::LinkAction;
  if (ops & DRAG_OPERATION_MOVE)
    actions |= Qt::MoveAction;
  return actions;
}

// Takes the one action the page settled on, not a set of them; anything but a plain copy, move or
// link is reported as no operation.
cef_drag_operations_mask_t ToDragOperation(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction:
      return DRAG_OPERATION_COPY;
    case Qt::MoveAction:
      return DRAG_OPERATION_MOVE;
    case Qt::LinkAction:
      return DRAG_OPERATION_LINK;
    default:
      return DRAG_OPERATION_NONE;
  }
}

cef_cursor_type_t ToCursorType(Qt::CursorShape shape) {
  // Shapes without a case of their own, such as the up arrow and bitmap cursors, are reported as
  // the ordinary pointer.
  switch (shape) {
    case Qt::CrossCursor:
      return CT_CROSS;
    case Qt::PointingHandCursor:
      return CT_HAND;
    case Qt::IBeamCursor:
      return CT_IBEAM;
    case Qt::WaitCursor:
      return CT_WAIT;
    case Qt::BusyCursor:
      return CT_PROGRESS;
    case Qt::WhatsThisCursor:
      return CT_HELP;
    case Qt::SizeHorCursor:
      return CT_EASTWESTRESIZE;
    case Qt::SizeVerCursor:
      return CT_NORTHSOUTHRESIZE;
    case Qt::SizeBDiagCursor:
      return CT_NORTHEASTSOUTHWESTRESIZE;
    case Qt::SizeFDiagCursor:
      return CT_NORTHWESTSOUTHEASTRESIZE;
    case Qt::SplitHCursor:
      return CT_COLUMNRESIZE;
    case Qt::SplitVCursor:
      return CT_ROWRESIZE;
    case Qt::SizeAllCursor:
      return CT_MOVE;
    case Qt::ForbiddenCursor:
      return CT_NOTALLOWED;
    case Qt::OpenHandCursor:
      return CT_GRAB;
    case Qt::ClosedHandCursor:
      return CT_GRABBING;
    case Qt::DragCopyCursor:
      return CT_DND_COPY;
    case Qt::DragMoveCursor:
      return CT_DND_MOVE;
    case Qt::DragLinkCursor:
      return CT_DND_LINK;
    case Qt::BlankCursor:
      return CT_NONE;
    case Qt::ArrowCursor:
    default:
      return CT_POINTER;
  }
}

// The native cursor handle handed to the client: a toolkit cursor the
// engine keeps for each shape.
cef_cursor_handle_t CursorHandle(Qt::CursorShape shape) {
  // The client receives the bare pointer, so the cursors are kept for good. The reference into the
  // map lets the first request for a shape fill its slot and later ones return the same handle.
  static auto* cursors = new std::map<int, QCursor*>();
  QCursor*& cursor = (*cursors)[shape];
  if (!cursor)
    cursor = new QCursor(shape);
  return cursor;
}

int QtKeyFor(const CefKeyEvent& event, bool* keypad) {
  *keypad = (event.modifiers & EVENTFLAG_IS_KEY_PAD) != 0;
  // Three sources are tried in turn: the Windows key code, the native key code and at last the
  // character. A zero code or an unknown key moves on to the next source.
  if (event.windows_key_code) {
    const int key = QtKeyForWindowsKeyCode(event.windows_key_code);
    if (key != Qt::Key_unknown)
      return key;
  }
  bool mac_keypad = false;
  if (int key =
          platform::QtKeyForMacKeyCode(event.native_key_code, &mac_keypad)) {
    *keypad = *keypad || mac_keypad;
    return key;
  }
  // The unmodified character comes first because the other can be a control code: with Ctrl+C it
  // may be 0x03 while the unmodified one is still 'c', which gives Key_A + 2, that is Key_C.
  const char16_t c =
      event.unmodified_character ? event.unmodified_character : event.character;
  if (c >= 'a' && c <= 'z')
    return Qt::Key_A + (c - 'a');
  // For printable ASCII the toolkit's key codes equal the upper-case character, so '5' (0x35) is
  // Key_5. Characters past 0x7e give Key_unknown here, but TextFor still passes their text.
  if (c >= 0x20 && c < 0x7f)
    return QChar(c).toUpper().unicode();
  return Qt::Key_unknown;
}

// Text a key press carries: printable characters, Return and Tab, and
// nothing while Command (Ctrl here) is held.
QString TextFor(const CefKeyEvent& event) {
  const char16_t c = event.character;
  if (!c || (event.modifiers & EVENTFLAG_COMMAND_DOWN))
    return QString();
  // Backspace (0x08) and the like are left to their key code alone: as text they would be taken
  // for typed characters.
  if (c < 0x20 && c != '\r' && c != '\t')
    return QString();
  // Delete's control code lies above the range tested before, so it needs a test of its own.
  if (c == 0x7f)
    return QString();
  return QString(QChar(c));
}

QPointingDevice* TouchDevice() {
  // One device serves all the views and is never deleted, because touch events keep a pointer to
  // it. It reports position and area for at most ten points and has no buttons.
  static QPointingDevice* device = new QPointingDevice(
      "windowless touch", 0x7e57, QInputDevice::DeviceType::TouchScreen,
      QPointingDevice::PointerType::Finger,
      QInputDevice::Capability::Position | QInputDevice::Capability::Area, 10,
      0);
  return device;
}

}  // namespace

// ---- Creation and lifetime ----

// static
WindowlessView* WindowlessView::Attach(CefRefPtr<BrowserImpl> browser,
                                       const CefWindowInfo& window_info,
                                       int frame_rate) {
  CEF_REQUIRE_UI_THREAD();
  PopupWatcher::Install();
  auto* view = new WindowlessView(browser, window_info, frame_rate);
  // The view is registered only when it is complete. Its constructor already calls the client's
  // render handler, so a client that looks up a newly attached browser from there does not find
  // the view yet.
  Views()[browser->GetIdentifier()] = view;
  return view;
}

// static
WindowlessView* WindowlessView::For(int browser_id) {
  auto it = Views().find(browser_id);
  return it == Views().end() ? nullptr : it->second;
}

WindowlessView::WindowlessView(CefRefPtr<BrowserImpl> browser,
                               const CefWindowInfo& window_info,
                               int frame_rate)
    : browser_(browser),
      browser_id_(browser->GetIdentifier()),
      parent_handle_(window_info.parent_view ? window_info.parent_view
                                             : window_info.parent_window),
      // The engine's window handles are widgets.
      parent_widget_(static_cast<QWidget*>(parent_handle_)) {
  if (window_info.shared_texture_enabled) {
    LOG(WARNING) << "Shared textures are not available in this engine; the "
                    "windowless browser paints through OnPaint";
  }
  if (window_info.external_begin_frame_enabled) {
    LOG(WARNING) << "External begin frames are not available in this "
                    "engine; frames follow the windowless frame rate";
  }
  // The page draws into a window that is never mapped on the screen.
  host_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  // The attributes must be set before show(): the widgets then count as visible, so the page lays
  // out and paints, while no window is put on the screen and none takes the activation.
  host_->setAttribute(Qt::WA_DontShowOnScreen);
  host_->setAttribute(Qt::WA_ShowWithoutActivating);
  host_->setAttribute(Qt::WA_DeleteOnClose, false);
  // Should the desktop map it after all (the page's widgets can make it a
  // native window), it lies outside every screen.
  host_->move(-32000, -32000);
  // Assistive software sees the page through the client's mirror only.
  HideFromAccessibility(host_);
  // The page's dialogs belong to the window the user sees it in.
  SetWindowTheUserSees(host_, [this]() { return ShownWindow(); });
  view_ = browser_->CreateView(host_);
  WatchForPageDrags(host_);
  WatchForPageDrags(view_);
  // Sized before it is shown, so that the page starts out with the client's geometry.
  ApplyViewRect();
  host_->show();
  view_->show();

  // The view's life follows the page's. The deletion waits for the event loop, so it does not
  // happen in the middle of the page's own destruction.
  QObject::connect(browser_->page(), &QObject::destroyed, this,
                   [this]() { deleteLater(); });
  QObject::connect(&frame_timer_, &QTimer::timeout, this,
                   [this]() { ProduceFrame(); });
  // ApplyViewRect has already started the timer with the rate the field held until now; setting
  // the interval changes a running timer too.
  SetFrameRate(frame_rate);
  ScheduleFrames();
}

WindowlessView::~WindowlessView() {
  // Unregistered first, so that neither For() nor the popup watcher can reach this object while
  // the rest is taken apart.
  Views().erase(browser_id_);
  if (popup_)
    popup_->removeEventFilter(this);
  if (watched_page_widget_)
    watched_page_widget_->removeEventFilter(this);
  // Must come before the deletion, as the accessibility set knows the host by its address only.
  ForgetHiddenPage(host_);
  delete host_;
}

QWidget* WindowlessView::ShownWindow() const {
  // Visibility is asked on each call and not remembered, since the parent's window can be shown or
  // hidden at any time after the browser was made.
  if (parent_widget_ && parent_widget_->window()->isVisible())
    return parent_widget_->window();
  // Made for a stand-in window (a popup, shown in a window of its own
  // later): the window the client's input comes from.
  if (input_window_ && input_window_->isVisible())
    return input_window_;
  return nullptr;
}

void WindowlessView::NoteInputWindow() {
  // Called on mouse presses and key events, when the active window is the one the user is acting
  // in. With no active window the earlier one is kept, and the hidden host is never taken.
  QWidget* active = QApplication::activeWindow();
  if (active && active != host_)
    input_window_ = active;
}

CefRefPtr<CefRenderHandler> WindowlessView::RenderHandler() const {
  // Null without a client or without its handler; each caller tests for that before it calls back.
  CefRefPtr<CefClient> client = browser_->client();
  return client ? client->GetRenderHandler() : nullptr;
}

// ---- Geometry and frames ----

void WindowlessView::ApplyViewRect() {
  CefRefPtr<CefRenderHandler> handler = RenderHandler();
  // Stands when there is no handler, so the page then has a view of one by one.
  CefRect rect(0, 0, 1, 1);
  CefScreenInfo screen_info;
  if (handler) {
    handler->GetViewRect(browser_.get(), rect);
    const bool has_screen_info =
        handler->GetScreenInfo(browser_.get(), screen_info);
    // The scale multiplies the size of every grabbed frame, so a zero, negative or infinite value
    // is ignored and the previous scale stays. The screen's rectangle is tested separately below
    // and can be used even then.
    if (has_screen_info && std::isfinite(screen_info.device_scale_factor) &&
        screen_info.device_scale_factor > 0) {
      scale_factor_ = screen_info.device_scale_factor;
    }
    CefRect root;
    const bool has_root = handler->GetRootScreenRect(browser_.get(), root);
    if (has_screen_info && screen_info.rect.width > 0 &&
        screen_info.rect.height > 0) {
      ShowScreenToPage(screen_info, has_root ? &root : nullptr);
    }
  }
  // The client can answer with an empty rectangle; the page still gets at least one pixel each
  // way.
  host_->resize(std::max(1, rect.width), std::max(1, rect.height));
  if (view_)
    view_->setGeometry(host_->rect());
  // Set even when the size is the same: the next frame then goes out whole and is not compared
  // with the last one.
  view_invalidated_ = true;
  ScheduleFrames();
}

void WindowlessView::ShowScreenToPage(const CefScreenInfo& screen_info,
                                      const CefRect* root) {
  QWebEnginePage* page = browser_->page();
  if (!page)
    return;
  const cef_rect_t& screen = screen_info.rect;
  // A client that fills in only the full rectangle gets that one as the available area too.
  const cef_rect_t& available = screen_info.available_rect.width > 0 &&
                                        screen_info.available_rect.height > 0
                                    ? screen_info.available_rect
                                    : screen_info.rect;
  // Without the root window's place the view stands at the screen's origin.
  const int x = root ? root->x : screen.x;
  const int y = root ? root->y : screen.y;
  // QString::arg replaces all occurrences of the lowest marker, so one value for %7 fills both
  // screenX and screenLeft. With a root at (100, 50) the page reads 100 and 50 from the two pairs.
  // The properties are configurable so that a later run of the script can define them again;
  // otherwise the second definition would throw.
  const QString source =
      QString(
          "(() => {"
          "const screen = {width: %1, height: %2, availWidth: %3, "
          "availHeight: %4, availLeft: %5, availTop: %6};"
          "for (const [name, value] of Object.entries(screen))"
          "  Object.defineProperty(Screen.prototype, name, "
          "{get: () => value, configurable: true});"
          "const place = {screenX: %7, screenY: %8, screenLeft: %7, "
          "screenTop: %8};"
          "for (const [name, value] of Object.entries(place))"
          "  Object.defineProperty(window, name, "
          "{get: () => value, configurable: true});"
          "})();")
          .arg(screen.width)
          .arg(screen.height)
          .arg(available.width)
          .arg(available.height)
          .arg(available.x)
          .arg(available.y)
          .arg(x)
          .arg(y);
  // The text holds all the values, so equal text means equal geometry, and a resize on the same
  // screen neither replaces nor runs the script.
  if (source == screen_script_)
    return;
  screen_script_ = source;
  // The page and every document it loads later see the client's screen.
  QWebEngineScriptCollection& scripts = page->scripts();
  // Inserting does not replace a script of the same name: without the removal, new documents would
  // run the old geometry as well.
  for (const QWebEngineScript& old :
       scripts.find(QString::fromLatin1(kScreenScriptName)))
    scripts.remove(old);
  QWebEngineScript script;
  script.setName(QString::fromLatin1(kScreenScriptName));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  script.setSourceCode(source);
  scripts.insert(script);
  // Scripts in the collection act only on documents created from now on. This run reaches the main
  // frame's current document; frames already open inside it are not touched by it.
  page->runJavaScript(source, QWebEngineScript::MainWorld);
}

void WindowlessView::SetFrameRate(int frame_rate) {
  // Zero or a negative rate means 30, and others are held to 1 to 60. The interval is in whole
  // milliseconds: 30 gives 33, and a request for 100 becomes 60 and gives 16.
  frame_rate_ = std::clamp(frame_rate > 0 ? frame_rate : 30, kMinFrameRate,
                           kMaxFrameRate);
  frame_timer_.setInterval(1000 / frame_rate_);
}

void WindowlessView::ScheduleFrames() {
  // A running timer is left alone: starting it again would begin its wait anew, and a page that
  // paints without pause could put off its own frame for ever.
  if (!frame_timer_.isActive())
    frame_timer_.start(1000 / frame_rate_);
}

bool WindowlessView::HasFrameWork() const {
  // A hidden view needs no timer even with paints outstanding. The flags keep their values, and
  // WasHidden(false) starts the frames again.
  if (hidden_ || !view_)
    return false;
  // Until the page's widget exists and is watched, its paints go unseen.
  return view_invalidated_ || page_painted_ || !watched_page_widget_ ||
         (popup_ && popup_->isVisible());
}

void WindowlessView::WasResized() {
  ApplyViewRect();
}

void WindowlessView::NotifyScreenInfoChanged() {
  ApplyViewRect();
}

void WindowlessView::WasHidden(bool hidden) {
  hidden_ = hidden;
  if (browser_->page())
    browser_->page()->setVisible(!hidden);
  // While the view was hidden no frames of it were made, so its return asks for a whole one,
  // whatever has changed.
  if (!hidden) {
    view_invalidated_ = true;
    ScheduleFrames();
  }
}

void WindowlessView::Invalidate(cef_paint_element_type_t type) {
  if (type == PET_POPUP) {
    // The client asks for the popup inside its own paint of the view, so
    // that both land in one frame.
    PaintPopup(/*force=*/true);
    return;
  }
  // The view waits for the next tick of the timer, so several invalidations in a row cost one
  // frame.
  view_invalidated_ = true;
  ScheduleFrames();
}

QImage WindowlessView::GrabInBackingPixels(QWidget* widget) const {
  // The grab comes at the toolkit's own device pixel ratio, which may or
  // may not be the client's scale already.
  QImage frame = widget->grab().toImage().convertToFormat(
      QImage::Format_ARGB32_Premultiplied);
  // The size in pixels the client expects: a widget of 800 by 600 at scale 1.5 gives 1200 by 900,
  // whether the grab came as 800 by 600 or as 1600 by 1200. Fractions are cut, so 101 at 1.25
  // gives 126.
  const QSize backing(
      std::max(1, static_cast<int>(widget->width() * scale_factor_)),
      std::max(1, static_cast<int>(widget->height() * scale_factor_)));
  if (frame.size() != backing) {
    frame =
        frame.scaled(backing, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  frame.setDevicePixelRatio(1.0);
  return frame;
}

namespace {

// The part of |frame| that differs from |last| (same size), or an empty
// rectangle.
QRect ChangedArea(const QImage& frame, const QImage& last) {
  // The first pass compares whole rows and finds the top and bottom of the change; the second
  // looks only at the rows between for the left and right edges. Pixels that differ at (10, 5) and
  // (40, 20) give top 5, bottom 20, left 10, right 40. Both images must have the same size and
  // four bytes to a pixel, as GrabInBackingPixels makes them.
  const int width = frame.width();
  const int height = frame.height();
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < height; ++y) {
    if (std::memcmp(frame.constScanLine(y), last.constScanLine(y), row_bytes) !=
        0) {
      if (top < 0)
        top = y;
      bottom = y;
    }
  }
  if (top < 0)
    return QRect();
  int left = width;
  int right = -1;
  for (int y = top; y <= bottom; ++y) {
    const auto* a = reinterpret_cast<const uint32_t*>(frame.constScanLine(y));
    const auto* b = reinterpret_cast<const uint32_t*>(last.constScanLine(y));
    // Each row is searched only outside the edges found so far, so the scans get shorter as the
    // area grows.
    for (int x = 0; x < left; ++x) {
      if (a[x] != b[x]) {
        left = x;
        break;
      }
    }
    for (int x = width - 1; x > right; --x) {
      if (a[x] != b[x]) {
        right = x;
        break;
      }
    }
  }
  // Both corners are inside the rectangle: left 10 and right 40 make a width of 31.
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

void WindowlessView::ProduceFrame() {
  // Comes first because a newly found page widget sets page_painted_, which lets ProduceViewFrame
  // grab it in this same tick.
  WatchPageWidget();
  ProduceViewFrame();
  PaintPopup(/*force=*/false);
  // The engine paints only what changed: with nothing left to paint the
  // timer stops, and the next paint, invalidation or popup starts it.
  if (!HasFrameWork())
    frame_timer_.stop();
}

void WindowlessView::ProduceViewFrame() {
  if (hidden_ || !view_)
    return;
  // Only a page that painted since the last frame is grabbed again.
  if (!view_invalidated_ && !page_painted_)
    return;
  CefRefPtr<CefRenderHandler> handler = RenderHandler();
  if (!handler)
    return;
  // Cleared before the grab. The grab makes the widget paint, and grabbing_ tells the event filter
  // to ignore that paint; otherwise each frame would ask for the next and the timer would never
  // stop.
  page_painted_ = false;
  grabbing_ = true;
  QImage frame = GrabInBackingPixels(view_);
  grabbing_ = false;
  // The whole frame is dirty after an invalidation or a change of size. Only a frame of the same
  // size can be compared with the last one, and when no pixel differs the client hears nothing.
  QRect dirty(QPoint(0, 0), frame.size());
  if (!view_invalidated_ && frame.size() == last_frame_.size()) {
    dirty = ChangedArea(frame, last_frame_);
    if (dirty.isEmpty())
      return;
  }
  // Cleared before the client is called, so that an invalidation made from inside OnPaint counts
  // for the next frame.
  view_invalidated_ = false;
  // Kept for two reasons: the pixels handed to the client must stay in place during the call, and
  // the next frame is compared with them.
  last_frame_ = frame;
  CefRefPtr<BrowserImpl> keep_alive(browser_);
  // The dirty rectangle is in pixels of the frame, not in units of the view, and the buffer is the
  // whole frame however small the change.
  handler->OnPaint(
      browser_.get(), PET_VIEW,
      {CefRect(dirty.x(), dirty.y(), dirty.width(), dirty.height())},
      last_frame_.constBits(), last_frame_.width(), last_frame_.height());
}

void WindowlessView::PaintPopup(bool force) {
  // The client may invalidate the popup from inside the popup's own OnPaint. Without the
  // painting_popup_ test that would come straight back here and never end.
  if (!popup_ || !popup_->isVisible() || painting_popup_)
    return;
  CefRefPtr<CefRenderHandler> handler = RenderHandler();
  if (!handler)
    return;
  QImage frame = GrabInBackingPixels(popup_);
  // Frames from the timer are sent only when the image has changed; a forced paint goes out even
  // if it is the same.
  if (!force && frame == last_popup_frame_)
    return;
  last_popup_frame_ = frame;
  painting_popup_ = true;
  handler->OnPaint(browser_.get(), PET_POPUP,
                   {CefRect(0, 0, frame.width(), frame.height())},
                   last_popup_frame_.constBits(), last_popup_frame_.width(),
                   last_popup_frame_.height());
  painting_popup_ = false;
}

// ---- Page widget, cursor and popups ----

void WindowlessView::WatchPageWidget() {
  // The view's focus proxy is the widget that draws the page and takes its input. The web engine
  // can put another in its place, so it is looked up again with each frame.
  QWidget* page_widget = view_ ? view_->focusProxy() : nullptr;
  if (page_widget == watched_page_widget_)
    return;
  if (watched_page_widget_)
    watched_page_widget_->removeEventFilter(this);
  watched_page_widget_ = page_widget;
  // Paints of the new widget before this moment went unseen, so it is taken as painted and grabbed
  // at least once.
  page_painted_ = true;
  if (page_widget)
    page_widget->installEventFilter(this);
}

namespace {

// The widget under the real pointer at |global|, unless it is in |popup|.
QWidget* PointerTargetPastPopup(QWidget* popup, const QPoint& global) {
  QWidget* target = QApplication::widgetAt(global);
  return target && target->window() != popup ? target : nullptr;
}

// While a popup is open the toolkit sends it the real pointer and keyboard,
// as to any grabbing popup. A windowless popup grabs nothing: its input comes
// from the client, so the real events go where they would have gone without
// it (the client's own view).
bool ForwardRealInputPastPopup(QWidget* popup, QEvent* event) {
  // Events from the window system are spontaneous, those sent with sendEvent are not. This is how
  // the client's own input, which this class sends to the popup, is told apart and left alone.
  if (!event->spontaneous())
    return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint global = mouse->globalPosition().toPoint();
      // The local position is worked out again for the new target, and the global one stays.
      // Without a target the event is dropped, and either way the popup does not see it.
      if (QWidget* target = PointerTargetPastPopup(popup, global)) {
        QMouseEvent forwarded(mouse->type(), target->mapFromGlobal(global),
                              mouse->globalPosition(), mouse->button(),
                              mouse->buttons(), mouse->modifiers());
        QApplication::sendEvent(target, &forwarded);
      }
      return true;
    }
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      const QPoint global = wheel->globalPosition().toPoint();
      if (QWidget* target = PointerTargetPastPopup(popup, global)) {
        QWheelEvent forwarded(
            target->mapFromGlobal(global), wheel->globalPosition(),
            wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
            wheel->modifiers(), wheel->phase(), wheel->inverted());
        QApplication::sendEvent(target, &forwarded);
      }
      return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      // Keys have no position, so they go to the widget with the real focus, unless that one is in
      // the popup itself.
      QWidget* target = QApplication::focusWidget();
      if (target && target->window() != popup) {
        auto* key = static_cast<QKeyEvent*>(event);
        QKeyEvent forwarded(key->type(), key->key(), key->modifiers(),
                            key->nativeScanCode(), key->nativeVirtualKey(),
                            key->nativeModifiers(), key->text(),
                            key->isAutoRepeat(), key->count());
        QApplication::sendEvent(target, &forwarded);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// Watches the host, the view, the page's widget and the open popup. Only real input aimed at the
// popup is consumed; everything else is noted and passes on to its receiver.
bool WindowlessView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ChildAdded &&
      (watched == host_ || watched == view_ ||
       watched == watched_page_widget_)) {
    NoticeChildAdded(static_cast<QChildEvent*>(event)->child());
    // A new page widget (a renderer made or replaced) is watched from the
    // next frame on.
    if (watched == view_)
      ScheduleFrames();
    return false;
  }
  if (watched == watched_page_widget_ && !grabbing_ &&
      (event->type() == QEvent::Paint ||
       event->type() == QEvent::UpdateRequest)) {
    page_painted_ = true;
    ScheduleFrames();
  }
  if (watched == watched_page_widget_ &&
      event->type() == QEvent::CursorChange) {
    ReportCursor();
  } else if (watched == popup_) {
    if (ForwardRealInputPastPopup(popup_, event))
      return true;
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        if (popup_->isVisible())
          ReportPopupGeometry();
        break;
      case QEvent::Hide:
        // The popup object may be shown again later with other contents, so its last image goes
        // with it. The client is told first, and then gets a whole view frame to cover the place
        // where the popup was.
        last_popup_frame_ = QImage();
        if (CefRefPtr<CefRenderHandler> handler = RenderHandler())
          handler->OnPopupShow(browser_.get(), false);
        view_invalidated_ = true;
        ScheduleFrames();
        break;
      default:
        break;
    }
  }
  return false;
}

void WindowlessView::ReportCursor() {
  if (!watched_page_widget_)
    return;
  // The toolkit can announce a cursor whose shape is the same as before; only a new shape reaches
  // the client.
  const Qt::CursorShape shape = watched_page_widget_->cursor().shape();
  if (shape == last_cursor_shape_)
    return;
  last_cursor_shape_ = shape;
  CefRefPtr<CefClient> client = browser_->client();
  CefRefPtr<CefDisplayHandler> handler =
      client ? client->GetDisplayHandler() : nullptr;
  if (handler) {
    handler->OnCursorChange(browser_.get(), CursorHandle(shape),
                            ToCursorType(shape), CefCursorInfo());
  }
}

void WindowlessView::AdoptPopup(QWidget* popup) {
  // One popup is followed at a time: a new one takes the place of the last, and the same one shown
  // again keeps the filter it has.
  if (popup_ != popup) {
    if (popup_)
      popup_->removeEventFilter(this);
    popup_ = popup;
    popup->installEventFilter(this);
  }
  // Keeps the popup off the screen as its page is.
  popup->setAttribute(Qt::WA_DontShowOnScreen);
  // Reported once the show has finished and the popup has its place.
  QPointer<QWidget> shown(popup);
  // By the time this runs the popup may be deleted, hidden or replaced, and then nothing is
  // reported. The client first learns that a popup shows, then its rectangle, then its pixels, so
  // it knows where to put them. With this view as the context, the call is dropped if the view is
  // deleted first.
  QTimer::singleShot(0, this, [this, shown]() {
    if (!shown || shown != popup_ || !shown->isVisible())
      return;
    if (CefRefPtr<CefRenderHandler> handler = RenderHandler())
      handler->OnPopupShow(browser_.get(), true);
    ReportPopupGeometry();
    PaintPopup(/*force=*/true);
    // Its later changes are found by the frames made while it shows.
    ScheduleFrames();
  });
}

void WindowlessView::ReportPopupGeometry() {
  CefRefPtr<CefRenderHandler> handler = RenderHandler();
  if (!handler || !popup_ || !view_)
    return;
  // The rectangle is relative to the view and in its units. Only the popup's pixels, sent through
  // OnPaint, are multiplied by the scale.
  const QPoint origin = PopupOrigin();
  handler->OnPopupSize(
      browser_.get(),
      CefRect(origin.x(), origin.y(), popup_->width(), popup_->height()));
}

QPoint WindowlessView::PopupOrigin() const {
  // Both places are off the screen, and the difference removes that: a popup at (-31900, -31800)
  // over a view at (-32000, -32000) gives (100, 200). The caller must have checked that both
  // widgets exist.
  return popup_->mapToGlobal(QPoint(0, 0)) - view_->mapToGlobal(QPoint(0, 0));
}

// ---- Input ----

QWidget* WindowlessView::InputTarget(const CefMouseEvent& event,
                                     QPointF* local) {
  g_last_input_view = this;
  const QPoint point(event.x, event.y);
  // Remembered for a drag the page may start from here: TakeOverPageDrag gives this point to the
  // client.
  last_mouse_point_ = point;
  if (popup_ && popup_->isVisible() && view_) {
    // The client knows only the view's coordinates. With a popup of 150 by 80 at (100, 200), the
    // point (120, 210) goes to the popup as (20, 10); a point outside goes to the page unchanged.
    const QPoint origin = PopupOrigin();
    if (QRect(origin, popup_->size()).contains(point)) {
      *local = QPointF(point - origin);
      return popup_;
    }
  }
  *local = QPointF(point);
  if (!view_)
    return nullptr;
  // The page's own widget handles input; the view stands in until the web engine has made one.
  return view_->focusProxy() ? view_->focusProxy() : view_.data();
}

QWidget* WindowlessView::KeyTarget() const {
  // An open popup takes the keys wherever the pointer is, as a select list does. Focus changes and
  // input methods choose their target here too.
  if (popup_ && popup_->isVisible())
    return popup_;
  if (!view_)
    return nullptr;
  return view_->focusProxy() ? view_->focusProxy() : view_.data();
}

void WindowlessView::SendMouseClickEvent(const CefMouseEvent& event,
                                         cef_mouse_button_type_t type,
                                         bool mouse_up,
                                         int click_count) {
  QPointF local;
  QWidget* target = InputTarget(event, &local);
  if (!target)
    return;
  if (!mouse_up)
    NoteInputWindow();
  if (!mouse_up && popup_ && popup_->isVisible() && target != popup_) {
    // A press outside the open popup closes it, as a grabbing popup would.
    popup_->close();
  }
  const Qt::MouseButton button = ToQtButton(type);
  // The toolkit counts the pressed button among the held ones in a press and leaves it out in its
  // release. Left and then right down gives both; letting go of left reports right alone.
  if (mouse_up)
    pressed_buttons_ &= ~button;
  else
    pressed_buttons_ |= button;
  QEvent::Type event_type = QEvent::MouseButtonPress;
  if (mouse_up)
    event_type = QEvent::MouseButtonRelease;
  else if (click_count >= 2)
    event_type = QEvent::MouseButtonDblClick;
  SendMouseEvent(target, event_type, local, button, pressed_buttons_,
                 event.modifiers);
}

void WindowlessView::SendMouseMoveEvent(const CefMouseEvent& event,
                                        bool mouse_leave) {
  QPointF local;
  QWidget* target = InputTarget(event, &local);
  if (!target)
    return;
  if (mouse_leave) {
    // Leaving has no position or buttons, so a plain event is enough. It goes to the popup when
    // the client's last point lies inside it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(target, &leave);
    return;
  }
  // A move has no button of its own. The held ones come from the client's flags, so a drag with
  // the left button down keeps selecting text.
  SendMouseEvent(target, QEvent::MouseMove, local, Qt::NoButton,
                 ButtonsFromFlags(event.modifiers), event.modifiers);
}

void WindowlessView::SendMouseWheelEvent(const CefMouseEvent& event,
                                         int delta_x,
                                         int delta_y) {
  QPointF local;
  QWidget* target = InputTarget(event, &local);
  if (!target)
    return;
  // The same deltas serve as pixels and as the wheel's angle, in which 120 is one notch of a
  // common mouse wheel. There is no scroll phase: each event stands by itself.
  QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(delta_x, delta_y),
                    QPoint(delta_x, delta_y), ButtonsFromFlags(event.modifiers),
                    ModifiersFromFlags(event.modifiers), Qt::NoScrollPhase,
                    false);
  QApplication::sendEvent(target, &wheel);
}

void WindowlessView::SendTouchEvent(const CefTouchEvent& event) {
  // InputTarget takes whole points, so the fractions are cut: a touch at 10.7 is handled at 10.
  CefMouseEvent at;
  at.x = static_cast<int>(event.x);
  at.y = static_cast<int>(event.y);
  QPointF local;
  QWidget* target = InputTarget(at, &local);
  if (!target)
    return;
  // A finger that was never pressed here cannot move or lift: such events are dropped, since the
  // page would get a touch sequence without a beginning.
  const bool known = touches_.count(event.id) > 0;
  QEventPoint::State state = QEventPoint::State::Updated;
  switch (event.type) {
    case CEF_TET_PRESSED:
      state = QEventPoint::State::Pressed;
      break;
    case CEF_TET_RELEASED:
    case CEF_TET_CANCELLED:
      if (!known)
        return;
      state = QEventPoint::State::Released;
      break;
    case CEF_TET_MOVED:
      if (!known)
        return;
      state = QEventPoint::State::Updated;
      break;
  }
  // The last place of each finger is kept because a touch event lists all the fingers, not just
  // the one that changed; the others go along as stationary.
  touches_[event.id] = local;
  QList<QEventPoint> points;
  for (const auto& [id, position] : touches_) {
    QEventPoint::State point_state =
        id == event.id ? state : QEventPoint::State::Stationary;
    points.append(
        QEventPoint(id, point_state, position, target->mapToGlobal(position)));
  }
  // Begin and end belong to the whole gesture, not to a finger. Finger 1 down is TouchBegin,
  // finger 2 down TouchUpdate, finger 1 up TouchUpdate, and finger 2 up TouchEnd. A cancel ends
  // the gesture for all fingers at once.
  QEvent::Type type = QEvent::TouchUpdate;
  if (event.type == CEF_TET_CANCELLED) {
    type = QEvent::TouchCancel;
    touches_.clear();
  } else if (state == QEventPoint::State::Pressed && touches_.size() == 1) {
    type = QEvent::TouchBegin;
  } else if (state == QEventPoint::State::Released) {
    // Erased only after the list of points was built, so the event still holds the lifted finger
    // with its released state.
    touches_.erase(event.id);
    if (touches_.empty())
      type = QEvent::TouchEnd;
  }
  QTouchEvent touch(type, TouchDevice(), ModifiersFromFlags(event.modifiers),
                    points);
  QApplication::sendEvent(target, &touch);
}

void WindowlessView::SendCaptureLostEvent() {
  // Only the record of held buttons is dropped, so that the next press does not report buttons
  // that were let go elsewhere. The page gets no event.
  pressed_buttons_ = Qt::NoButton;
}

void WindowlessView::SendKeyEvent(const CefKeyEvent& event) {
  QWidget* target = KeyTarget();
  if (!target)
    return;
  g_last_input_view = this;
  NoteInputWindow();
  bool keypad = false;
  const int key = QtKeyFor(event, &keypad);
  Qt::KeyboardModifiers modifiers = ModifiersFromFlags(event.modifiers);
  if (keypad)
    modifiers |= Qt::KeypadModifier;
  const bool repeat = event.modifiers & EVENTFLAG_IS_REPEAT;
  switch (event.type) {
    case KEYEVENT_RAWKEYDOWN:
    case KEYEVENT_KEYDOWN: {
      const QString text = TextFor(event);
      // Clients commonly send a key-down and then a character event for one key. A key-down with
      // 'a' types it and remembers it, and the character event with 'a' is then skipped. A
      // key-down without a character remembers 0, and the character event does the typing.
      pending_character_ = text.isEmpty() ? 0 : event.character;
      QKeyEvent press(QEvent::KeyPress, key, modifiers, text, repeat);
      QApplication::sendEvent(target, &press);
      break;
    }
    case KEYEVENT_CHAR: {
      // The key-down already carried this character.
      if (pending_character_ && pending_character_ == event.character) {
        pending_character_ = 0;
        break;
      }
      pending_character_ = 0;
      const QString text = TextFor(event);
      if (text.isEmpty())
        break;
      QKeyEvent press(QEvent::KeyPress, key, modifiers, text, repeat);
      QApplication::sendEvent(target, &press);
      // A character that comes by itself is a whole keystroke, so its release follows at once.
      QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
      QApplication::sendEvent(target, &release);
      break;
    }
    case KEYEVENT_KEYUP: {
      // The pairing ends with the key, so a later character event for the same letter is not
      // swallowed.
      pending_character_ = 0;
      QKeyEvent release(QEvent::KeyRelease, key, modifiers, TextFor(event));
      QApplication::sendEvent(target, &release);
      break;
    }
  }
}

void WindowlessView::SetFocus(bool focus) {
  QWidget* target = KeyTarget();
  if (!target)
    return;
  // The event goes straight to the page's widget, which then acts as focused or not. The
  // application's real focus stays where it is, in the client's window.
  QFocusEvent event(focus ? QEvent::FocusIn : QEvent::FocusOut,
                    Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(target, &event);
}

// ---- Input methods ----

void WindowlessView::ImeSetComposition(
    const CefString& text,
    const std::vector<CefCompositionUnderline>& underlines,
    const CefRange& replacement_range,
    const CefRange& selection_range) {
  QWidget* target = KeyTarget();
  if (!target)
    return;
  composition_ = QString::fromStdU16String(text.ToString16());
  QList<QInputMethodEvent::Attribute> attributes;
  for (const CefCompositionUnderline& underline : underlines) {
    const int start = static_cast<int>(underline.range.from);
    const int length = static_cast<int>(underline.range.to) - start;
    // An underline that does not fit inside the text is left out. For five characters, 2 to 5 is
    // kept (start 2, length 3), while 3 to 7 is skipped because 3 + 4 is more than 5. Positions
    // count UTF-16 units, as in QString.
    if (start < 0 || length <= 0 || start + length > composition_.size())
      continue;
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    format.setUnderlineColor(QColor::fromRgba(underline.color));
    attributes.append(QInputMethodEvent::Attribute(
        QInputMethodEvent::TextFormat, start, length, format));
  }
  // The caret goes to the end of the selection range, or to the end of the text when that lies
  // beyond it, as it does for an invalid range of all ones. The attribute's length of 1 makes the
  // caret visible.
  int cursor = static_cast<int>(composition_.size());
  if (selection_range.to <= static_cast<uint32_t>(composition_.size()))
    cursor = static_cast<int>(selection_range.to);
  attributes.append(QInputMethodEvent::Attribute(QInputMethodEvent::Cursor,
                                                 cursor, 1, QVariant()));
  QInputMethodEvent event(composition_, attributes);
  QApplication::sendEvent(target, &event);
  // Asked only after the event was handled, when the page's widget has taken in the new
  // composition.
  ReportCompositionRange(static_cast<int>(composition_.size()));
}

void WindowlessView::ImeCommitText(const CefString& text,
                                   const CefRange& replacement_range,
                                   int relative_cursor_pos) {
  QWidget* target = KeyTarget();
  if (!target)
    return;
  // Only the record is cleared here. The event has an empty preedit text next to its commit
  // string, so the page replaces the composition with the committed text.
  composition_.clear();
  QInputMethodEvent event;
  event.setCommitString(QString::fromStdU16String(text.ToString16()));
  QApplication::sendEvent(target, &event);
}

void WindowlessView::ImeFinishComposingText(bool keep_selection) {
  QWidget* target = KeyTarget();
  // With no composition under way there is nothing to commit, and the page gets no event.
  if (!target || composition_.isEmpty())
    return;
  QInputMethodEvent event;
  event.setCommitString(composition_);
  composition_.clear();
  QApplication::sendEvent(target, &event);
}

void WindowlessView::ImeCancelComposition() {
  QWidget* target = KeyTarget();
  if (!target)
    return;
  composition_.clear();
  // An event without preedit or commit text removes the composition and puts nothing in its place.
  QInputMethodEvent event;
  QApplication::sendEvent(target, &event);
}

void WindowlessView::ReportCompositionRange(int length) {
  CefRefPtr<CefRenderHandler> handler = RenderHandler();
  QWidget* target = KeyTarget();
  if (!handler || !target)
    return;
  // The query is answered during the call: the widget writes the values into the event, which is
  // read just below.
  QInputMethodQueryEvent query(Qt::ImCursorPosition | Qt::ImCursorRectangle);
  QApplication::sendEvent(target, &query);
  const int cursor = query.value(Qt::ImCursorPosition).toInt();
  const QRect caret = query.value(Qt::ImCursorRectangle).toRect();
  // The caret is taken to stand after the composition: with the cursor at 12 and a length of 5 the
  // range is 7 to 12. A cursor at 3 would give -2, so the start is held at 0.
  const int start = std::max(0, cursor - length);
  // The toolkit reports the caret only: each character gets its box.
  std::vector<CefRect> bounds(
      length, CefRect(caret.x(), caret.y(), std::max(1, caret.width()),
                      caret.height()));
  handler->OnImeCompositionRangeChanged(
      browser_.get(),
      CefRange(static_cast<uint32_t>(start),
               static_cast<uint32_t>(start + length)),
      bounds);
}

// ---- Drag and drop into the page ----

namespace {

// The page view's own drag handler, reached directly: the toolkit's
// dispatch would hand drag events to the target of whatever real drag runs
// (the client's view, which calls back here), and a drag-enter would make
// the hidden page view that target.
void DeliverDragEvent(QWidget* view, QEvent* event) {
  // QWidget's event() is protected while QObject's is public. The cast makes the call possible,
  // and the virtual call still reaches the view's own handler, without passing any event filter.
  static_cast<QObject*>(view)->event(event);
}

std::shared_ptr<QMimeData> MimeFromDragData(CefRefPtr<CefDragData> data) {
  // Shared, because drag calls can wait in a queue: each holds the data it needs after drag_mime_
  // has been given up.
  auto mime = std::make_shared<QMimeData>();
  QList<QUrl> urls;
  // The link and the files are gathered in one list, since setUrls replaces what was set before.
  // Empty parts are not set at all, so the page is not offered kinds of data the drag lacks.
  if (data->IsLink())
    urls.append(QUrl(QString::fromStdString(data->GetLinkURL())));
  std::vector<CefString> paths;
  if (data->GetFilePaths(paths)) {
    for (const CefString& path : paths)
      urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
  }
  if (!urls.isEmpty())
    mime->setUrls(urls);
  if (!data->GetFragmentText().empty())
    mime->setText(QString::fromStdString(data->GetFragmentText().ToString()));
  if (!data->GetFragmentHtml().empty())
    mime->setHtml(QString::fromStdString(data->GetFragmentHtml().ToString()));
  return mime;
}

}  // namespace

void WindowlessView::RunDragCall(bool is_drag_over,
                                 std::function<void()> call) {
  if (delivering_drag_) {
    // The page view waits for the page's answer with the event loop
    // running; a call that comes meanwhile follows once it has answered,
    // and of several moves only the last.
    if (is_drag_over && !pending_drag_calls_.empty() &&
        pending_drag_calls_.back().first) {
      // Only a move that is last in the queue is replaced, so the order stays right: move A, move
      // B and a drop leave move B and then the drop.
      pending_drag_calls_.back().second = std::move(call);
    } else {
      pending_drag_calls_.emplace_back(is_drag_over, std::move(call));
    }
    return;
  }
  // The view can be deleted while a call has the event loop running. After each call this is
  // tested before a member is touched.
  QPointer<WindowlessView> alive(this);
  delivering_drag_ = true;
  call();
  while (alive && !pending_drag_calls_.empty()) {
    // Taken out of the queue before it runs, because calls that arrive meanwhile add to the queue,
    // and a new move must not overwrite the one being run.
    std::function<void()> next = std::move(pending_drag_calls_.front().second);
    pending_drag_calls_.pop_front();
    next();
  }
  if (alive)
    delivering_drag_ = false;
}

void WindowlessView::DragTargetDragEnter(CefRefPtr<CefDragData> drag_data,
                                         const CefMouseEvent& event,
                                         cef_drag_operations_mask_t ops) {
  if (!view_ || !drag_data)
    return;
  // Data of an earlier drag goes first. If the client refuses this drag it stays empty, and the
  // calls for over, leave and drop then do nothing.
  drag_mime_.reset();
  CefRefPtr<CefClient> client = browser_->client();
  CefRefPtr<CefDragHandler> drag_handler =
      client ? client->GetDragHandler() : nullptr;
  if (drag_handler &&
      drag_handler->OnDragEnter(browser_.get(), drag_data, ops)) {
    // The client refused the drag: the page never sees it.
    if (CefRefPtr<CefRenderHandler> handler = RenderHandler())
      handler->UpdateDragCursor(browser_.get(), DRAG_OPERATION_NONE);
    return;
  }
  drag_mime_ = MimeFromDragData(drag_data);
  drag_actions_ = ToDropActions(ops);
  // The call may run later, so it has its own copies of the data, the actions and the point, and
  // looks again whether the view still exists. The page's answer goes back to the client as the
  // drag cursor.
  RunDragCall(
      false, [this, mime = drag_mime_, actions = drag_actions_, event]() {
        if (!view_)
          return;
        auto enter = DragEventAt<QDragEnterEvent>(event, actions, mime.get());
        DeliverDragEvent(view_, &enter);
        UpdateDragCursor(&enter);
      });
}

void WindowlessView::DragTargetDragOver(const CefMouseEvent& event,
                                        cef_drag_operations_mask_t ops) {
  if (!view_ || !drag_mime_)
    return;
  drag_actions_ = ToDropActions(ops);
  // Marked as a move, so that a newer one may take its place while it waits.
  RunDragCall(
      true, [this, mime = drag_mime_, actions = drag_actions_, event]() {
        if (!view_)
          return;
        auto move = DragEventAt<QDragMoveEvent>(event, actions, mime.get());
        DeliverDragEvent(view_, &move);
        UpdateDragCursor(&move);
      });
}

void WindowlessView::DragTargetDragLeave() {
  if (!view_ || !drag_mime_)
    return;
  // Given up at once, before the page hears of it: from here on moves and drops are ignored until
  // the next enter. Calls already waiting hold their own share of the data.
  drag_mime_.reset();
  RunDragCall(false, [this]() {
    if (!view_)
      return;
    QDragLeaveEvent leave;
    DeliverDragEvent(view_, &leave);
  });
}

void WindowlessView::DragTargetDrop(const CefMouseEvent& event) {
  if (!view_ || !drag_mime_)
    return;
  // Moving the data out ends the drag on this side, while the call keeps it alive for as long as
  // the page reads it.
  std::shared_ptr<QMimeData> mime = std::move(drag_mime_);
  RunDragCall(false, [this, mime, actions = drag_actions_, event]() {
    if (!view_)
      return;
    auto drop = DragEventAt<QDropEvent>(event, actions, mime.get());
    DeliverDragEvent(view_, &drop);
  });
}

void WindowlessView::UpdateDragCursor(QEvent* event) {
  CefRefPtr<CefRenderHandler> handler = RenderHandler();
  if (!handler)
    return;
  // The event must be a drag-enter or drag-move, both of which are drop events in the toolkit. Its
  // drop action counts only when the page accepted it; otherwise the client is told that no
  // operation is possible.
  auto* drag = static_cast<QDropEvent*>(event);
  handler->UpdateDragCursor(
      browser_.get(), drag->isAccepted() ? ToDragOperation(drag->dropAction())
                                         : DRAG_OPERATION_NONE);
}

// ---- Drags the page starts ----

void WindowlessView::WatchForPageDrags(QObject* source) {
  // A drag shows itself as a new child object of a watched widget; eventFilter passes such
  // children to NoticeChildAdded.
  if (source)
    source->installEventFilter(this);
}

void WindowlessView::NoticeChildAdded(QObject* child) {
  // The child is still being built: it is looked at once the event loop
  // runs again, which is inside the drag when it is one.
  QPointer<QObject> added(child);
  QTimer::singleShot(0, this, [this, added]() {
    // The cast gives null for a child already deleted and for one that is not a drag, so ordinary
    // children are passed over.
    if (auto* drag = qobject_cast<QDrag*>(added.data()))
      TakeOverPageDrag(drag);
  });
}

CefRefPtr<CefDragData> WindowlessView::PageDragData(const QMimeData* mime) {
  CefRefPtr<CefDragData> data = DragDataFromMime(mime);
  // A dragged image comes as a file the toolkit writes in a temporary
  // folder and removes when its drag ends: the drag carries its contents.
  const QString temp = QDir::tempPath() + QLatin1Char('/');
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile() || !url.toLocalFile().startsWith(temp))
      continue;
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
      continue;
    const QByteArray contents = file.readAll();
    // The paths are cleared because the file will be gone when the client comes to use it. The
    // first temporary file that can be read is the only one carried.
    data->ClearFilenames();
    SetDragFileContents(data, url.fileName().toStdString(),
                        contents.toStdString());
    break;
  }
  return data;
}

void WindowlessView::TakeOverPageDrag(QDrag* drag) {
  if (!drag->mimeData())
    return;
  // Whatever is needed from the drag is read before the cancel below; the later call holds copies
  // and does not touch the drag object.
  CefRefPtr<CefDragData> data = PageDragData(drag->mimeData());
  uint32_t ops = DRAG_OPERATION_NONE;
  const Qt::DropActions actions = drag->supportedActions();
  if (actions & Qt::CopyAction)
    ops |= DRAG_OPERATION_COPY;
  if (actions & Qt::LinkAction)
    ops |= DRAG_OPERATION_LINK;
  if (actions & Qt::MoveAction)
    ops |= DRAG_OPERATION_MOVE;
  // The window that shows the page runs the drag (through StartDragging):
  // the toolkit's own drag of the hidden view ends here. The page takes
  // that end as its drag's; a drop back onto it comes in as any other.
  QDrag::cancel();
  // Copied now, since input that arrives before the call runs would move the remembered point.
  const QPoint start = last_mouse_point_;
  // The client may run a drag loop of its own inside StartDragging, so it is called from a later
  // turn of the event loop and not from within the drag just cancelled.
  QTimer::singleShot(0, this, [this, data, ops, start]() {
    CefRefPtr<CefRenderHandler> handler = RenderHandler();
    if (!handler)
      return;
    CefRefPtr<BrowserImpl> keep_alive(browser_);
    handler->StartDragging(browser_.get(), data,
                           static_cast<cef_drag_operations_mask_t>(ops),
                           start.x(), start.y());
  });
}

// ---- Accessibility ----

void WindowlessView::SetAccessibilityState(cef_state_t state) {
  if (state == STATE_ENABLED) {
    // Making the mirror turns the toolkit's accessibility on, whose
    // observers may ask for it again before it is stored.
    if (making_accessibility_)
      return;
    if (!accessibility_ && view_) {
      making_accessibility_ = true;
      auto made = std::make_unique<WindowlessAccessibility>(browser_, view_);
      making_accessibility_ = false;
      if (!accessibility_)
        accessibility_ = std::move(made);
    }
    if (accessibility_)
      accessibility_->Update();
  } else if (state == STATE_DISABLED) {
    // The mirror's record of what the client has goes with it, so enabling again begins with a
    // whole tree. Any state other than enabled or disabled changes nothing.
    accessibility_.reset();
  }
}

}  // namespace cefqt
