/*
 * Hosts a renderer's view in a Qt widget and translates between Qt and the macOS-style vocabulary
 * its delegate speaks. Qt events enter GLViewWidget, become Event, DragInfo or text calls, and go
 * to the GLViewDelegate; painting runs the other way, with the delegate drawing into a framebuffer
 * whose image is then put on the widget. GLView is the handle the program holds: it creates the
 * widget, forwards calls to it and cuts the delegate off before the widget goes. For assistive
 * technology, a factory answers for the views in LiveViews(), and each AccessibleElement gets one
 * registered ElementInterface, which has to be forgotten before its element dies.
 */
#include "platform/gl_view.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QPointer>
#include <QSurfaceFormat>
#include <QTouchEvent>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <map>
#include <set>

// The key-code table is the engine's, which reads the same codes back; the
// header is plain C++ and carries no Qt.
#include "platform/mac_key_codes.h"

namespace platform {

namespace {

// Qt's Control becomes the Command flag and Qt's Meta the Control flag, so Ctrl+Shift gives
// kCommandFlag | kShiftFlag. Qt's modifiers have no Caps Lock bit; Base() adds that one from the
// view's own record.
uint64_t FlagsFromModifiers(Qt::KeyboardModifiers modifiers) {
  uint64_t flags = 0;
  if (modifiers & Qt::ShiftModifier)
    flags |= kShiftFlag;
  if (modifiers & Qt::ControlModifier)
    flags |= kCommandFlag;
  if (modifiers & Qt::MetaModifier)
    flags |= kControlFlag;
  if (modifiers & Qt::AltModifier)
    flags |= kOptionFlag;
  if (modifiers & Qt::KeypadModifier)
    flags |= kNumericPadFlag;
  return flags;
}

// The flag a modifier key itself stands for; 0 for other keys.
uint64_t FlagOfModifierKey(int key) {
  // Has to pair keys and flags as FlagsFromModifiers() does, since SendKey() clears and sets the
  // same bit in flags that came from there.
  switch (key) {
    case Qt::Key_Shift:
      return kShiftFlag;
    case Qt::Key_Control:
      return kCommandFlag;
    case Qt::Key_Meta:
      return kControlFlag;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
      return kOptionFlag;
    case Qt::Key_CapsLock:
      return kCapsLockFlag;
    default:
      return 0;
  }
}

// A double click counts as a button going down; its click count of 2 is what tells it apart.
// Buttons other than left and right share the "other" types.
int MouseEventType(QEvent::Type type, Qt::MouseButton button) {
  const bool down =
      type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  switch (button) {
    case Qt::LeftButton:
      return down ? kLeftMouseDown : kLeftMouseUp;
    case Qt::RightButton:
      return down ? kRightMouseDown : kRightMouseUp;
    default:
      return down ? kOtherMouseDown : kOtherMouseUp;
  }
}

// Momentum after the fingers lift is reported as more movement. A wheel without phases falls to
// the default and gets kPhaseNone.
int PhaseFromScroll(Qt::ScrollPhase phase) {
  switch (phase) {
    case Qt::ScrollBegin:
      return kPhaseBegan;
    case Qt::ScrollUpdate:
    case Qt::ScrollMomentum:
      return kPhaseMoved;
    case Qt::ScrollEnd:
      return kPhaseEnded;
    default:
      return kPhaseNone;
  }
}

int PhaseFromPointState(QEventPoint::State state) {
  switch (state) {
    case QEventPoint::State::Pressed:
      return kPhaseBegan;
    case QEventPoint::State::Updated:
      return kPhaseMoved;
    case QEventPoint::State::Released:
      return kPhaseEnded;
    case QEventPoint::State::Stationary:
      return kPhaseStationary;
    default:
      return kPhaseNone;
  }
}

// The operation mask uses 1 for copy, 2 for link and 16 for move, here and in the two functions
// below. A mask of 17 allows copy and move; other bits are dropped.
Qt::DropActions ToDropActions(uint32_t operations) {
  Qt::DropActions actions;
  if (operations & 1)
    actions |= Qt::CopyAction;
  if (operations & 2)
    actions |= Qt::LinkAction;
  if (operations & 16)
    actions |= Qt::MoveAction;
  return actions;
}

uint32_t ToOperations(Qt::DropActions actions) {
  uint32_t operations = 0;
  if (actions & Qt::CopyAction)
    operations |= 1;
  if (actions & Qt::LinkAction)
    operations |= 2;
  if (actions & Qt::MoveAction)
    operations |= 16;
  return operations;
}

// Picks a single action out of a mask that may hold several: copy wins over move, and move over
// link. So 18 (link and move) gives MoveAction, 3 gives CopyAction, and 0 gives IgnoreAction,
// which AnswerDrag() takes as a refusal.
Qt::DropAction ToDropAction(uint32_t operation) {
  if (operation & 1)
    return Qt::CopyAction;
  if (operation & 16)
    return Qt::MoveAction;
  if (operation & 2)
    return Qt::LinkAction;
  return Qt::IgnoreAction;
}

QAccessible::Role ToQtRole(const std::string& role) {
  // Built at the first call and kept for the process. A role that is not listed is reported as
  // NoRole, the same as "AXUnknown".
  static const std::map<std::string, QAccessible::Role> kRoles = {
      {"AXGroup", QAccessible::Grouping},
      {"AXUnknown", QAccessible::NoRole},
      {"AXList", QAccessible::List},
      {"AXMenuItem", QAccessible::MenuItem},
      {"AXButton", QAccessible::Button},
      {"AXCheckBox", QAccessible::CheckBox},
      {"AXImage", QAccessible::Graphic},
      {"AXLink", QAccessible::Link},
      {"AXStaticText", QAccessible::StaticText},
      {"AXProgressIndicator", QAccessible::ProgressBar},
      {"AXOutline", QAccessible::Tree},
      {"AXRadioButton", QAccessible::RadioButton},
      {"AXRow", QAccessible::Row},
      {"AXTextField", QAccessible::EditableText},
      {"AXTabGroup", QAccessible::PageTabList},
      {"AXTable", QAccessible::Table},
      {"AXBusyIndicator", QAccessible::Animation},
      {"AXColorWell", QAccessible::ColorChooser},
      {"AXColumn", QAccessible::Column},
      {"AXComboBox", QAccessible::ComboBox},
      {"AXDisclosureTriangle", QAccessible::ButtonDropDown},
      {"AXMenu", QAccessible::PopupMenu},
      {"AXMenuBar", QAccessible::MenuBar},
      {"AXPopUpButton", QAccessible::ButtonMenu},
      {"AXRadioGroup", QAccessible::Grouping},
      {"AXRuler", QAccessible::Indicator},
      {"AXScrollBar", QAccessible::ScrollBar},
      {"AXSlider", QAccessible::Slider},
      {"AXValueIndicator", QAccessible::Indicator},
      {"AXIncrementor", QAccessible::SpinBox},
      {"AXSplitter", QAccessible::Splitter},
      {"AXToolbar", QAccessible::ToolBar},
      {"AXWindow", QAccessible::Window},
  };
  auto it = kRoles.find(role);
  return it == kRoles.end() ? QAccessible::NoRole : it->second;
}

}  // namespace

class ElementInterface;

// The view draws with its own OpenGL context into a framebuffer object the
// size of the view, and shows what was drawn. Drawing off screen keeps the
// context's state to the renderer alone and works on any display, software
// OpenGL included.
class GLViewWidget : public QWidget {
 public:
  explicit GLViewWidget(QWidget* parent, GLViewDelegate* delegate)
      : QWidget(parent), delegate_(delegate) {
    // Without tracking, Qt sends moves only while a button is held, and the delegate would get no
    // kMouseMoved.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt does not clear the widget before a paint, so paintEvent() has to cover the whole
    // rectangle each time; it does so with the frame or with black.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  ~GLViewWidget() override;

  // Not owned. Detach() sets it to null while the widget lives on, so code here tests it before
  // calling it.
  GLViewDelegate* delegate_;
  // Not owned; null once the GLView is gone, because the widget survives it until the event loop
  // deletes it.
  GLView* owner_ = nullptr;
  // Modifier state gathered from the key events this view has seen. Base() takes only Caps Lock
  // from it; SendKey() also uses it for the key that is changing.
  uint64_t modifier_flags_ = 0;
  // Accessibility ids by element, filled by InterfaceFor() on demand. The keys are not owned, and
  // an entry has to leave through ForgetAccessibleElement() before its element is freed.
  std::map<AccessibleElement*, QAccessible::Id> elements_;

  ElementInterface* InterfaceFor(AccessibleElement* element);

  QOpenGLContext* context() const { return context_.get(); }

  // Members are destroyed in reverse order, so the framebuffer and the surface go before the
  // context they were made for.
  std::unique_ptr<QOpenGLContext> context_;
  std::unique_ptr<QOffscreenSurface> surface_;
  std::unique_ptr<QOpenGLFramebufferObject> fbo_;

  // Makes the context current with the view's framebuffer bound; false when
  // the platform has no OpenGL.
  bool makeCurrent() {
    // The context is made at the first use, not with the widget, so whichever call comes first, a
    // paint or MakeCurrent(), also initialises the delegate's renderer.
    if (!context_) {
      QSurfaceFormat format;
      // The renderer uses the fixed-function pipeline.
      format.setRenderableType(QSurfaceFormat::OpenGL);
      format.setProfile(QSurfaceFormat::CompatibilityProfile);
      format.setVersion(2, 1);
      format.setDepthBufferSize(24);
      context_ = std::make_unique<QOpenGLContext>();
      context_->setFormat(format);
      if (!context_->create()) {
        qWarning("The windowless view has no OpenGL context");
        // Dropping the failed context leaves context_ null, so the next call tries again and
        // doneCurrent() has nothing to release.
        context_.reset();
        return false;
      }
      surface_ = std::make_unique<QOffscreenSurface>();
      surface_->setFormat(context_->format());
      surface_->create();
      if (!context_->makeCurrent(surface_.get()))
        return false;
      // InitializeGL() runs with the new context current but before the view's framebuffer exists,
      // so it can set up state and resources but has no view to draw into.
      if (delegate_)
        delegate_->InitializeGL();
    }
    if (!context_->makeCurrent(surface_.get()))
      return false;
    // The renderer draws in backing pixels, the view's size times its
    // device pixel ratio.
    const QSize size = (QSizeF(this->size()) * devicePixelRatioF())
                           .toSize()
                           .expandedTo(QSize(1, 1));
    // A new size needs a new framebuffer, and the old picture is not carried over. A 400 by 300
    // view at a ratio of 1.5 gets 600 by 450 pixels; an empty view still gets 1 by 1, as a
    // framebuffer cannot have a zero side.
    if (!fbo_ || fbo_->size() != size) {
      fbo_ = std::make_unique<QOpenGLFramebufferObject>(
          size, QOpenGLFramebufferObject::CombinedDepthStencil);
    }
    fbo_->bind();
    return true;
  }
  void doneCurrent() {
    if (context_)
      context_->doneCurrent();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QImage frame;
    if (delegate_ && makeCurrent()) {
      delegate_->PaintGL();
      context_->functions()->glFlush();
      // Copies the pixels into an image, which has to happen while the context is current and the
      // framebuffer still exists.
      frame = fbo_->toImage();
      fbo_->release();
      doneCurrent();
    }
    // The window's own painting starts once the view's context is let go.
    QPainter painter(this);
    // The frame stays null when the delegate is detached or there is no OpenGL. Otherwise the
    // image, in backing pixels, is scaled onto the logical rectangle: 600 by 450 pixels land on
    // 400 by 300 units.
    if (frame.isNull())
      painter.fillRect(rect(), Qt::black);
    else
      painter.drawImage(rect(), frame);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (delegate_)
      delegate_->ViewResized();
  }
  bool event(QEvent* event) override {
    switch (event->type()) {
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
        // Touches end here and are reported as handled. Passing a TouchBegin on to QWidget would
        // leave it ignored, and Qt would then not send the updates and the end.
        SendTouch(static_cast<QTouchEvent*>(event));
        return true;
      case QEvent::Enter:
      case QEvent::Leave: {
        Event e;
        e.type = event->type() == QEvent::Enter ? kMouseEntered : kMouseExited;
        // A Leave event carries no position, so both cases read the cursor's place and map it into
        // the view. The break lets QWidget see the event too.
        const QPoint pos = mapFromGlobal(QCursor::pos());
        e.x = pos.x();
        e.y = pos.y();
        Send(e);
        break;
      }
      // The window may have moved to a screen with another pixel ratio, which changes the backing
      // size that makeCurrent() works out.
      case QEvent::ScreenChangeInternal:
        if (delegate_)
          delegate_->BackingPropertiesChanged();
        break;
      case QEvent::ShortcutOverride: {
        // Edit commands reach the page as commands, not as key events.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) ||
            key->matches(QKeySequence::Redo) ||
            key->matches(QKeySequence::Cut) ||
            key->matches(QKeySequence::Copy) ||
            key->matches(QKeySequence::Paste) ||
            key->matches(QKeySequence::SelectAll)) {
          // Accepting the override tells Qt to deliver the key to this widget as a key press
          // instead of running a shortcut bound to it. SendKey() then turns that press into
          // EditCommand().
          event->accept();
          return true;
        }
        break;
      }
      default:
        break;
    }
    return QWidget::event(event);
  }
  // Qt reports a double click as press, release, double click, release, so the delegate sees click
  // counts 1, 1, 2, 1.
  void mousePressEvent(QMouseEvent* event) override { SendMouse(event, 1); }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    SendMouse(event, 2);
  }
  void mouseReleaseEvent(QMouseEvent* event) override { SendMouse(event, 1); }
  void mouseMoveEvent(QMouseEvent* event) override {
    Event e = Base(event->position(), event->modifiers());
    // A drag has one type even with several buttons held: left comes before right, and right
    // before middle.
    if (event->buttons() & Qt::LeftButton)
      e.type = kLeftMouseDragged;
    else if (event->buttons() & Qt::RightButton)
      e.type = kRightMouseDragged;
    else if (event->buttons() & Qt::MiddleButton)
      e.type = kOtherMouseDragged;
    else
      e.type = kMouseMoved;
    Send(e);
  }
  void wheelEvent(QWheelEvent* event) override {
    Event e = Base(event->position(), event->modifiers());
    e.type = kScrollWheel;
    // Pixel deltas, which touchpads may supply, are preferred. A plain wheel has only the angle,
    // in eighths of a degree, so a common notch arrives as 120; neither is scaled here.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta()
                                                      : event->pixelDelta();
    e.scroll_delta_x = delta.x();
    e.scroll_delta_y = delta.y();
    e.phase = PhaseFromScroll(event->phase());
    Send(e);
  }
  void keyPressEvent(QKeyEvent* event) override { SendKey(event, true); }
  void keyReleaseEvent(QKeyEvent* event) override { SendKey(event, false); }
  // A popup opening or closing (the page's own select list among them)
  // lends the keyboard for a while; the view keeps its focus.
  void focusInEvent(QFocusEvent* event) override {
    QWidget::focusInEvent(event);
    if (delegate_ && event->reason() != Qt::PopupFocusReason)
      delegate_->BecameFirstResponder();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QWidget::focusOutEvent(event);
    if (delegate_ && event->reason() != Qt::PopupFocusReason)
      delegate_->ResignedFirstResponder();
  }
  void inputMethodEvent(QInputMethodEvent* event) override {
    if (!delegate_)
      return;
    // One event may both commit text and start a new composition. The commit goes first because it
    // replaces the old composition, and the new marked text then follows it.
    if (!event->commitString().isEmpty())
      delegate_->InsertText(event->commitString().toStdU16String());
    if (!event->preeditString().isEmpty()) {
      // The caret sits at the end of the composition unless the input method places it: three
      // characters give 3, but a Cursor attribute starting at 1 gives 1.
      int cursor = static_cast<int>(event->preeditString().size());
      for (const QInputMethodEvent::Attribute& a : event->attributes()) {
        if (a.type == QInputMethodEvent::Cursor)
          cursor = a.start;
      }
      delegate_->SetMarkedText(event->preeditString().toStdU16String(), cursor,
                               0);
    } else if (event->commitString().isEmpty()) {
      // Neither committed nor composed text means the composition was cancelled. When there was a
      // commit, InsertText() has been called and this step is skipped.
      delegate_->UnmarkText();
    }
    event->accept();
  }
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
    if (query == Qt::ImEnabled)
      return true;
    if (query == Qt::ImCursorRectangle && delegate_) {
      // Qt reads this rectangle in the widget's coordinates and uses it to place the input
      // method's candidate window.
      const CefRect r = delegate_->FirstRectForMarkedText();
      return QRect(r.x, r.y, r.width, r.height);
    }
    return QWidget::inputMethodQuery(query);
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (!delegate_)
      return;
    // The delegate answers with a mask of the operations it would take; AnswerDrag() reduces it to
    // one action for Qt. Each move asks again, so the answer may change with the position.
    const uint32_t op = delegate_->DraggingEntered(DragInfoFor(event));
    AnswerDrag(event, op);
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (!delegate_)
      return;
    const uint32_t op = delegate_->DraggingUpdated(DragInfoFor(event));
    AnswerDrag(event, op);
  }
  void dragLeaveEvent(QDragLeaveEvent* event) override {
    if (delegate_)
      delegate_->DraggingExited();
  }
  void dropEvent(QDropEvent* event) override {
    if (delegate_ && delegate_->PerformDragOperation(DragInfoFor(event)))
      event->acceptProposedAction();
  }

 private:
  Event Base(const QPointF& position, Qt::KeyboardModifiers modifiers) {
    Event e;
    e.x = position.x();
    e.y = position.y();
    // Caps Lock comes from the view's own record because Qt's modifiers do not report it.
    e.modifier_flags =
        FlagsFromModifiers(modifiers) | (modifier_flags_ & kCapsLockFlag);
    return e;
  }
  void Send(const Event& event) {
    if (delegate_)
      delegate_->HandleEvent(event);
  }
  void SendMouse(QMouseEvent* event, int click_count) {
    Event e = Base(event->position(), event->modifiers());
    e.type = MouseEventType(event->type(), event->button());
    e.click_count = click_count;
    // Focus is taken before the event is sent, so a delegate that gains the keyboard through a
    // click hears BecameFirstResponder() ahead of the mouse-down.
    if (event->type() != QEvent::MouseButtonRelease)
      setFocus(Qt::MouseFocusReason);
    Send(e);
  }
  // A key takes one of three ways: a modifier becomes kFlagsChanged, the press of an edit shortcut
  // becomes EditCommand(), and the rest go out as key-down or key-up. Key events have no position
  // of their own, so the cursor's is used.
  void SendKey(QKeyEvent* event, bool press) {
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    Event e = Base(mapFromGlobal(QCursor::pos()), event->modifiers());
    const int code = MacKeyCodeForQtKey(event->key(), keypad);
    e.key_code = code < 0 ? 0 : static_cast<uint16_t>(code);
    if (const uint64_t flag = FlagOfModifierKey(event->key())) {
      // A modifier key changes the flags: the event carries them as they
      // are after it.
      if (flag == kCapsLockFlag) {
        // Caps Lock is a toggle: the first press turns the flag on, its release changes nothing,
        // and the next press turns it off. The other modifiers last only while held.
        if (press)
          modifier_flags_ ^= kCapsLockFlag;
      } else if (press) {
        modifier_flags_ |= flag;
      } else {
        modifier_flags_ &= ~flag;
      }
      e.type = kFlagsChanged;
      // Only the changing key's bit is replaced by the recorded one; other held modifiers stay as
      // Qt gave them. Releasing Shift with Ctrl held thus sends kCommandFlag alone, even if Qt's
      // event still lists Shift.
      e.modifier_flags = (e.modifier_flags & ~flag) | (modifier_flags_ & flag);
      Send(e);
      return;
    }
    e.type = press ? kKeyDown : kKeyUp;
    e.characters = event->text().toStdU16String();
    e.characters_ignoring_modifiers = e.characters;
    if (e.characters.empty() && event->key() >= Qt::Key_Space &&
        event->key() < Qt::Key_Delete) {
      // Ctrl (Command) takes the text away; the key still has its letter.
      e.characters_ignoring_modifiers =
          QString(QChar(event->key())).toLower().toStdU16String();
    }
    // Only the press is turned into a command and kept from the delegate as a key event. The key's
    // release is still sent as kKeyUp.
    if (press && delegate_) {
      const char* selector = nullptr;
      if (event->matches(QKeySequence::Undo))
        selector = "undo:";
      else if (event->matches(QKeySequence::Redo))
        selector = "redo:";
      else if (event->matches(QKeySequence::Cut))
        selector = "cut:";
      else if (event->matches(QKeySequence::Copy))
        selector = "copy:";
      else if (event->matches(QKeySequence::Paste))
        selector = "paste:";
      else if (event->matches(QKeySequence::SelectAll))
        selector = "selectAll:";
      if (selector) {
        delegate_->EditCommand(selector);
        return;
      }
    }
    Send(e);
  }
  void SendTouch(QTouchEvent* event) {
    // The event itself stays at 0, 0; the positions are in its touches, one for each point Qt
    // lists, stationary ones included.
    Event e = Base(QPointF(), event->modifiers());
    switch (event->type()) {
      case QEvent::TouchBegin:
        e.type = kTouchesBegan;
        break;
      case QEvent::TouchEnd:
        e.type = kTouchesEnded;
        break;
      case QEvent::TouchCancel:
        e.type = kTouchesCancelled;
        break;
      default:
        e.type = kTouchesMoved;
        break;
    }
    for (const QEventPoint& point : event->points()) {
      Touch touch;
      touch.identity = point.id();
      touch.x = point.position().x();
      touch.y = point.position().y();
      // A cancel ends the whole sequence, so each point is marked cancelled whatever state Qt
      // gives it.
      touch.phase = event->type() == QEvent::TouchCancel
                        ? kPhaseCancelled
                        : PhaseFromPointState(point.state());
      e.touches.push_back(touch);
    }
    Send(e);
  }
  // Takes the base class of Qt's enter, move and drop events, so one function serves all three.
  // Flags and operations are converted to the same masks the delegate answers with.
  DragInfo DragInfoFor(QDropEvent* event) {
    DragInfo info;
    info.x = event->position().x();
    info.y = event->position().y();
    info.modifier_flags = FlagsFromModifiers(event->modifiers());
    info.source_operations = ToOperations(event->possibleActions());
    const QMimeData* mime = event->mimeData();
    for (const QString& format : mime->formats())
      info.types.push_back(format.toStdString());
    if (mime->hasText())
      info.text = mime->text().toStdString();
    for (const QUrl& url : mime->urls()) {
      // A URL of the local file /tmp/a.txt goes to file_paths as that plain path; other URLs go to
      // urls in full, so no entry is in both lists.
      if (url.isLocalFile())
        info.file_paths.push_back(url.toLocalFile().toStdString());
      else
        info.urls.push_back(url.toString().toStdString());
    }
    return info;
  }
  void AnswerDrag(QDragMoveEvent* event, uint32_t operation) {
    const Qt::DropAction action = ToDropAction(operation);
    if (action == Qt::IgnoreAction) {
      event->ignore();
      return;
    }
    // Set before accepting, so that the drag takes the delegate's choice and not the action Qt
    // proposed.
    event->setDropAction(action);
    event->accept();
  }
};

// The child of |parent| whose rectangle holds the screen point |x|, |y|;
// of overlapping children the last, drawn on top.
QAccessibleInterface* ChildContaining(const QAccessibleInterface* parent,
                                      int x,
                                      int y) {
  // Runs from the last child to the first, so the topmost match is found first. Both the point and
  // rect() are in screen coordinates.
  for (int i = parent->childCount() - 1; i >= 0; --i) {
    QAccessibleInterface* child = parent->child(i);
    if (child && child->isValid() && child->rect().contains(x, y))
      return child;
  }
  return nullptr;
}

// The toolkit's accessibility object of one element.
class ElementInterface : public QAccessibleInterface,
                         public QAccessibleActionInterface {
 public:
  ElementInterface(GLViewWidget* view, AccessibleElement* element)
      : view_(view), element_(element) {}

  AccessibleElement* element() const { return element_; }
  // After this isValid() is false, so queries get empty answers without touching the element.
  // Called just before the interface is deleted.
  void Forget() { element_ = nullptr; }

  // The methods that reach the element test this first, as assistive technology may still ask
  // about an element whose view or own content has gone.
  bool isValid() const override {
    return view_ && element_ && element_->IsValid();
  }
  // An element has no QObject behind it, so Qt finds this interface by its registered id and not
  // through an object.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return view_ ? view_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    if (!isValid())
      return nullptr;
    if (AccessibleElement* parent = element_->Parent())
      return view_->InterfaceFor(parent);
    // An element without a parent is a root of the tree, and its parent is the view's own
    // interface.
    return QAccessible::queryAccessibleInterface(view_);
  }
  QAccessibleInterface* child(int index) const override {
    if (!isValid())
      return nullptr;
    std::vector<AccessibleElement*> children = element_->Children();
    if (index < 0 || index >= static_cast<int>(children.size()))
      return nullptr;
    return view_->InterfaceFor(children[index]);
  }
  int childCount() const override {
    return isValid() ? static_cast<int>(element_->Children().size()) : 0;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!isValid())
      return -1;
    std::vector<AccessibleElement*> children = element_->Children();
    for (size_t i = 0; i < children.size(); ++i) {
      // Comparing pointers works because InterfaceFor() returns the same interface for the same
      // element for as long as it is registered.
      if (view_->InterfaceFor(children[i]) == child)
        return static_cast<int>(i);
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    return ChildContaining(this, x, y);
  }
  QString text(QAccessible::Text t) const override {
    if (!isValid())
      return QString();
    switch (t) {
      case QAccessible::Name:
        return QString::fromStdString(element_->Title());
      case QAccessible::Value:
        return QString::fromStdString(element_->Value());
      case QAccessible::Description:
        return QString::fromStdString(element_->Description());
      default:
        return QString();
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid())
      return QRect();
    const CefRect r = element_->Bounds();
    // Bounds are in the view's coordinates and Qt wants the screen's: with the view at 100, 50,
    // bounds starting at 10, 20 give 110, 70.
    return QRect(view_->mapToGlobal(QPoint(r.x, r.y)),
                 QSize(r.width, r.height));
  }
  QAccessible::Role role() const override {
    return isValid() ? ToQtRole(element_->Role()) : QAccessible::NoRole;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid())
      state.invalid = true;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters because the result is a void pointer: the action interface is the second
    // base, at another address than the object itself.
    if (type == QAccessible::ActionInterface)
      return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }
  QStringList actionNames() const override {
    QStringList names;
    if (!isValid())
      return names;
    for (const std::string& name : element_->ActionNames()) {
      // The press is given Qt's own name, which assistive technology knows; doAction() maps it
      // back to "AXPress".
      names << (name == "AXPress" ? pressAction()
                                  : QString::fromStdString(name));
    }
    // The menu action is offered on top of what the element lists, but only for an element that
    // has some action already.
    if (!names.isEmpty())
      names << showMenuAction();
    return names;
  }
  void doAction(const QString& name) override {
    if (!isValid())
      return;
    if (name == pressAction())
      element_->PerformAction("AXPress");
    else if (name == showMenuAction())
      element_->PerformAction("AXShowMenu");
  }
  QStringList keyBindingsForAction(const QString&) const override {
    return QStringList();
  }

 private:
  // Becomes null by itself when the widget is destroyed, which makes the interface invalid instead
  // of leaving it with a dangling view.
  QPointer<GLViewWidget> view_;
  AccessibleElement* element_;
};

// The view's own accessibility object: its children are the tree's roots.
class GLViewInterface : public QAccessibleWidget {
 public:
  explicit GLViewInterface(GLViewWidget* view)
      : QAccessibleWidget(view, QAccessible::Grouping), view_(view) {}
  // After Detach() the view reports no children, as the tree belongs to the delegate.
  int childCount() const override {
    return view_->delegate_
               ? static_cast<int>(view_->delegate_->AccessibleChildren().size())
               : 0;
  }
  QAccessibleInterface* child(int index) const override {
    if (!view_->delegate_)
      return nullptr;
    auto children = view_->delegate_->AccessibleChildren();
    if (index < 0 || index >= static_cast<int>(children.size()))
      return nullptr;
    return view_->InterfaceFor(children[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i) {
      if (this->child(i) == child)
        return i;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    return ChildContaining(this, x, y);
  }
  QAccessibleInterface* focusChild() const override {
    AccessibleElement* focus =
        view_->delegate_ ? view_->delegate_->AccessibleFocus() : nullptr;
    return focus ? view_->InterfaceFor(focus) : nullptr;
  }

 private:
  GLViewWidget* view_;
};

// The live views, so that the factory answers only for them.
std::set<QObject*>& LiveViews() {
  // Kept on the heap and not destroyed at exit, so a view or an accessibility query that comes
  // late in the shutdown still finds the set.
  static auto* views = new std::set<QObject*>();
  return *views;
}

QAccessibleInterface* GLViewAccessibleFactory(const QString& class_name,
                                              QObject* object) {
  // Qt offers the factory objects of other classes too. A null answer leaves them to other
  // factories, and membership in the set is what makes the cast below valid.
  if (!LiveViews().count(object))
    return nullptr;
  return new GLViewInterface(static_cast<GLViewWidget*>(object));
}

GLViewWidget::~GLViewWidget() {
  for (auto& entry : elements_) {
    // Only the ids are used here; the element pointers are not followed, as the elements may be
    // gone by now. Each interface forgets its element before Qt deletes it.
    if (auto* iface = static_cast<ElementInterface*>(
            QAccessible::accessibleInterface(entry.second))) {
      iface->Forget();
    }
    QAccessible::deleteAccessibleInterface(entry.second);
  }
}

// Gives the one interface of an element, made at the first request. Registering hands it to Qt,
// which keeps it under the id until deleteAccessibleInterface(), so callers must not delete the
// result.
ElementInterface* GLViewWidget::InterfaceFor(AccessibleElement* element) {
  auto it = elements_.find(element);
  if (it != elements_.end()) {
    return static_cast<ElementInterface*>(
        QAccessible::accessibleInterface(it->second));
  }
  auto* iface = new ElementInterface(this, element);
  elements_[element] = QAccessible::registerAccessibleInterface(iface);
  return iface;
}

// ---- GLView ----

GLView::GLView(cef_window_handle_t parent, GLViewDelegate* delegate) {
  // The factory is global to Qt, so it is installed with the first view and serves all later ones.
  static bool factory_installed = false;
  if (!factory_installed) {
    QAccessible::installFactory(&GLViewAccessibleFactory);
    factory_installed = true;
  }
  auto* parent_widget = static_cast<QWidget*>(parent);
  widget_ = new GLViewWidget(parent_widget, delegate);
  widget_->owner_ = this;
  // Entered before show(), so that an accessibility query during showing already gets the view's
  // own interface.
  LiveViews().insert(widget_);
  // Fills the parent as it is now; later changes of the parent's size are not followed here.
  if (parent_widget)
    widget_->setGeometry(parent_widget->rect());
  widget_->show();
}

GLView::~GLView() {
  // The order matters: the delegate is cut off first, then the widget stops being found by
  // FromHandle() and the factory, and only then is it given up. deleteLater() keeps it alive until
  // control is back in the event loop, so an event handler of the widget still on the stack can
  // finish.
  Detach();
  LiveViews().erase(widget_);
  widget_->owner_ = nullptr;
  widget_->deleteLater();
}

// static
GLView* GLView::FromHandle(cef_window_handle_t handle) {
  auto* object = static_cast<QObject*>(static_cast<QWidget*>(handle));
  // The handle is looked up before it is treated as a GLViewWidget, so a window of another kind,
  // or a view whose GLView has gone, gives null.
  if (!object || !LiveViews().count(object))
    return nullptr;
  return static_cast<GLViewWidget*>(object)->owner_;
}

cef_window_handle_t GLView::handle() const {
  return widget_;
}

void GLView::Detach() {
  // The widget stays on screen without a delegate: it paints black, drops its input and reports no
  // accessible children.
  widget_->delegate_ = nullptr;
}

int GLView::Width() const {
  return widget_->width();
}

int GLView::Height() const {
  return widget_->height();
}

float GLView::BackingScaleFactor() const {
  return static_cast<float>(widget_->devicePixelRatioF());
}

CefPoint GLView::ConvertPointToScreen(const CefPoint& point) const {
  const QPoint global = widget_->mapToGlobal(QPoint(point.x, point.y));
  return CefPoint(global.x(), global.y());
}

void GLView::MakeCurrent() {
  // The first call creates the context and may therefore call the delegate's InitializeGL() before
  // it returns.
  widget_->makeCurrent();
}

void GLView::DoneCurrent() {
  widget_->doneCurrent();
}

void GLView::Update() {
  widget_->update();
}

int GLView::MaxTextureSize() {
  int size = 0;
  // Returns 0 when there is no OpenGL. It leaves no context current, so a call between
  // MakeCurrent() and DoneCurrent() ends that pair early and later drawing needs a new
  // MakeCurrent().
  if (widget_->makeCurrent()) {
    widget_->context()->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    widget_->doneCurrent();
  }
  return size;
}

void GLView::MakeFirstResponder() {
  widget_->setFocus(Qt::OtherFocusReason);
}

void GLView::SetCursor(cef_cursor_handle_t cursor) {
  // The handle points to a QCursor, which the widget copies, so the caller keeps its own. Null
  // leaves the present cursor in place.
  if (cursor)
    widget_->setCursor(*static_cast<QCursor*>(cursor));
}

void GLView::SetAcceptsTouchEvents(bool accept) {
  // Qt sends touch events only to widgets with this attribute, so SendTouch() gets nothing until
  // touch is accepted.
  widget_->setAttribute(Qt::WA_AcceptTouchEvents, accept);
}

namespace {

// Produces the drag's data only when a drop target asks for it.
class LazyMimeData : public QMimeData {
 public:
  explicit LazyMimeData(DragSource* source) : source_(source) {
    // The list of types is read once, here; the data behind each is fetched later through source_,
    // which is not owned and has to outlive this object.
    for (const std::string& type : source->Types())
      types_ << QString::fromStdString(type);
  }
  QStringList formats() const override { return types_; }
  bool hasFormat(const QString& type) const override {
    return types_.contains(type);
  }

 protected:
  QVariant retrieveData(const QString& type,
                        QMetaType meta_type) const override {
    if (!types_.contains(type))
      return QVariant();
    // The bytes are handed over as the source gives them, whatever type Qt asked for, and they are
    // fetched again at each request.
    return QByteArray::fromStdString(source_->DataForType(type.toStdString()));
  }

 private:
  DragSource* source_;
  QStringList types_;
};

}  // namespace

void GLView::StartDrag(DragSource* source) {
  auto* drag = new QDrag(widget_);
  // The drag takes ownership of the mime data.
  drag->setMimeData(new LazyMimeData(source));
  const Qt::DropAction action =
      drag->exec(ToDropActions(source->AllowedOperations()));
  const QPoint end = widget_->mapFromGlobal(QCursor::pos());
  // The source hears of the end in any case, at the cursor's place in the view: a move reports 16,
  // and a cancelled drag reports 0.
  source->DragEnded(end.x(), end.y(), ToOperations(action));
}

void GLView::PostAccessibilityNotification(
    AccessibleElement* element,
    AccessibilityNotification notification) {
  // With no assistive technology listening, no interfaces are made and nothing is sent.
  if (!QAccessible::isActive())
    return;
  // A null element stands for the view itself. For an element not seen before, this registers its
  // interface.
  QAccessibleInterface* iface =
      element ? widget_->InterfaceFor(element)
              : QAccessible::queryAccessibleInterface(widget_);
  if (!iface)
    return;
  QAccessible::Event type = QAccessible::ValueChanged;
  switch (notification) {
    case AccessibilityNotification::kFocusedUIElementChanged:
      type = QAccessible::Focus;
      break;
    case AccessibilityNotification::kTitleChanged:
      type = QAccessible::NameChanged;
      break;
    case AccessibilityNotification::kValueChanged:
      type = QAccessible::ValueChanged;
      break;
    case AccessibilityNotification::kUIElementDestroyed:
      // Has to be posted before ForgetAccessibleElement(); afterwards InterfaceFor() would
      // register a fresh interface for an element about to go.
      type = QAccessible::ObjectDestroyed;
      break;
  }
  QAccessibleEvent event(iface, type);
  QAccessible::updateAccessibility(&event);
}

// To be called while the view lives and before the element is freed. An element that was never
// asked about has no entry, and nothing happens.
void GLView::ForgetAccessibleElement(AccessibleElement* element) {
  auto it = widget_->elements_.find(element);
  if (it == widget_->elements_.end())
    return;
  if (auto* iface = static_cast<ElementInterface*>(
          QAccessible::accessibleInterface(it->second))) {
    iface->Forget();
  }
  QAccessible::deleteAccessibleInterface(it->second);
  // Without this, a new element allocated at the same address would be given the id of the deleted
  // interface.
  widget_->elements_.erase(it);
}

void* GLView::widget() const {
  return widget_;
}

}  // namespace platform
