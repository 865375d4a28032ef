#include "browser/input_filter.h"

#include <QApplication>
#include <QChildEvent>
#include <QDragEnterEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWindow>

#include <errno.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "browser/browser_impl.h"
#include "browser/request_impl.h"
#include "core/host_display.h"
#include "dialogs/window_attention.h"
#include "hang_monitor/hang_monitor.h"
#include "include/base/cef_logging.h"
#include "include/cef_drag_data.h"
#include "include/cef_stream.h"
#include "platform/no_vptr_check.h"
#include "views/key_util.h"

namespace cefqt {

namespace {

// What a drag into the browser carries, read from the drag's MIME data.
class DragDataImpl : public CefDragData {
 public:
  DragDataImpl() = default;

  static CefRefPtr<DragDataImpl> FromMime(const QMimeData* mime) {
    CefRefPtr<DragDataImpl> data = new DragDataImpl();
    if (!mime)
      return data;
    for (const QUrl& url : mime->urls()) {
      if (url.isLocalFile())
        data->AddFile(url.toLocalFile().toStdString(),
                      url.fileName().toStdString());
      else if (data->link_url_.empty())
        data->link_url_ = UrlForEmbedder(url);
    }
    if (mime->hasText())
      data->fragment_text_ = mime->text().toStdString();
    if (mime->hasHtml())
      data->fragment_html_ = mime->html().toStdString();
    return data;
  }

  CefRefPtr<CefDragData> Clone() override {
    CefRefPtr<DragDataImpl> copy = new DragDataImpl();
    copy->link_url_ = link_url_;
    copy->link_title_ = link_title_;
    copy->fragment_text_ = fragment_text_;
    copy->fragment_html_ = fragment_html_;
    copy->fragment_base_url_ = fragment_base_url_;
    copy->file_paths_ = file_paths_;
    copy->file_names_ = file_names_;
    copy->contents_file_name_ = contents_file_name_;
    copy->file_contents_ = file_contents_;
    return copy.get();
  }
  bool IsReadOnly() override { return false; }
  bool IsLink() override { return !link_url_.empty(); }
  bool IsFragment() override {
    return link_url_.empty() && file_paths_.empty() &&
           (!fragment_text_.empty() || !fragment_html_.empty());
  }
  bool IsFile() override { return !file_paths_.empty(); }
  CefString GetLinkURL() override { return link_url_; }
  CefString GetLinkTitle() override { return link_title_; }
  CefString GetLinkMetadata() override { return CefString(); }
  CefString GetFragmentText() override { return fragment_text_; }
  CefString GetFragmentHtml() override { return fragment_html_; }
  CefString GetFragmentBaseURL() override { return fragment_base_url_; }
  CefString GetFileName() override {
    if (!contents_file_name_.empty())
      return contents_file_name_;
    return file_names_.empty() ? CefString() : CefString(file_names_[0]);
  }
  // Without a writer, the size of the contents.
  size_t GetFileContents(CefRefPtr<CefStreamWriter> writer) override {
    if (!writer || file_contents_.empty())
      return file_contents_.size();
    return writer->Write(file_contents_.data(), 1, file_contents_.size());
  }
  void SetFileContents(const std::string& file_name, std::string contents) {
    contents_file_name_ = file_name;
    file_contents_ = std::move(contents);
  }
  bool GetFileNames(std::vector<CefString>& names) override {
    names.assign(file_names_.begin(), file_names_.end());
    return !names.empty();
  }
  bool GetFilePaths(std::vector<CefString>& paths) override {
    paths.assign(file_paths_.begin(), file_paths_.end());
    return !paths.empty();
  }
  void SetLinkURL(const CefString& url) override { link_url_ = url.ToString(); }
  void SetLinkTitle(const CefString& title) override {
    link_title_ = title.ToString();
  }
  void SetLinkMetadata(const CefString& data) override {}
  void SetFragmentText(const CefString& text) override {
    fragment_text_ = text.ToString();
  }
  void SetFragmentHtml(const CefString& html) override {
    fragment_html_ = html.ToString();
  }
  void SetFragmentBaseURL(const CefString& base_url) override {
    fragment_base_url_ = base_url.ToString();
  }
  void ResetFileContents() override {
    contents_file_name_.clear();
    file_contents_.clear();
  }
  void AddFile(const CefString& path, const CefString& display_name) override {
    file_paths_.push_back(path.ToString());
    file_names_.push_back(display_name.ToString());
  }
  void ClearFilenames() override {
    file_paths_.clear();
    file_names_.clear();
  }
  CefRefPtr<CefImage> GetImage() override { return nullptr; }
  CefPoint GetImageHotspot() override { return CefPoint(); }
  bool HasImage() override { return false; }

 private:
  std::string link_url_;
  std::string link_title_;
  std::string fragment_text_;
  std::string fragment_html_;
  std::string fragment_base_url_;
  std::vector<std::string> file_paths_;
  std::vector<std::string> file_names_;
  std::string contents_file_name_;
  std::string file_contents_;
  IMPLEMENT_REFCOUNTING(DragDataImpl);
};

// Blink takes no character from Escape and Backspace: it drops their
// character event as handled. The web engine sends a key that has text as
// a key down the page's answer to which it never reports, followed by such
// a character event, so these two keys never came back when the page left
// them (a page still loading kept loading on Escape). Without their text
// they go as Chromium sends them, one key down, which comes back unhandled
// unless the page took it; the page sees the same key.
void SendAsKeyDownOnly(QKeyEvent* press) {
  if (press->type() != QEvent::KeyPress ||
      (press->key() != Qt::Key_Escape && press->key() != Qt::Key_Backspace)) {
    return;
  }
  // QKeyEvent has no setter for its text; a derived class may name the
  // member.
  struct KeyText : QKeyEvent {
    static QString QKeyEvent::*Member() { return &KeyText::m_text; }
  };
  (press->*KeyText::Member()).clear();
}

// Whether process |pid| still runs: it exists and is no zombie (a renderer
// killed is one until the web engine has heard of its end).
bool ProcessRuns(qint64 pid) {
  if (pid <= 0)
    return false;
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
    return false;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return true;
  // The command name may hold blanks and parentheses: the state follows
  // the last ')'.
  const QByteArray text = stat.read(1024);
  const qsizetype close = text.lastIndexOf(')');
  if (close < 0 || close + 2 >= text.size())
    return true;
  const char state = text.at(close + 2);
  return state != 'Z' && state != 'X';
}

bool IsEscapePress(QEvent* event) {
  return event->type() == QEvent::KeyPress &&
         static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

uint32_t DragMaskFor(Qt::DropActions actions) {
  uint32_t mask = DRAG_OPERATION_NONE;
  if (actions & Qt::CopyAction)
    mask |= DRAG_OPERATION_COPY;
  if (actions & Qt::LinkAction)
    mask |= DRAG_OPERATION_LINK;
  if (actions & Qt::MoveAction)
    mask |= DRAG_OPERATION_MOVE;
  return mask;
}

constexpr char kInputFilterProperty[] = "cefqt_input_filter";

// Marks the page's message queue: once a page listener of the isolated world
// has seen the marker, every message posted before the probe has been
// dispatched. The marker stops there, so the page's own listeners never see
// it.
constexpr char kPostMarkerScript[] = R"js((function () {
  var hold = window.__cefqtKeyHold;
  if (!hold) {
    hold = window.__cefqtKeyHold = {posted: 0, seen: 0};
    window.addEventListener('message', function (event) {
      if (event.data === '__cefqt_key_hold_marker') {
        event.stopImmediatePropagation();
        hold.seen++;
      }
    }, true);
  }
  window.postMessage('__cefqt_key_hold_marker', '*');
  return ++hold.posted;
})())js";

// 1 when the page has the focus and has dispatched marker number %1, 0
// while not yet, -1 when the document is not the one the marker went to (a
// page that was still loading replaced it).
constexpr char kReadyScript[] =
    "(function () { var hold = window.__cefqtKeyHold;"
    " if (!hold || hold.posted < %1) return -1;"
    " return document.hasFocus() && hold.seen >= %1 ? 1 : 0; })()";

// A page that never answers (a hung or missing renderer) does not keep the
// keys longer than this; they then go on in order.
constexpr auto kLongestKeyHold = std::chrono::milliseconds(2000);
// Keys held for a window on its way to the front first wait for the desktop
// to make it the active window (one that never does gets them no more),
// then for its page's first load: a new window's renderers take many
// seconds to start on a loaded machine.
constexpr auto kLongestActivationWait = std::chrono::seconds(10);
constexpr auto kLongestFirstLoadWait = std::chrono::seconds(30);
constexpr auto kProbeInterval = std::chrono::milliseconds(4);
// Keys typed for a page whose renderer ended wait for the page to come back
// in a new renderer (the browser's own pages come back by themselves, after
// a pause that grows when they keep ending); a page that does not come back
// within this gets none of them.
constexpr auto kLongestRendererReturn = std::chrono::seconds(40);
constexpr auto kRendererProbeInterval = std::chrono::milliseconds(10);
// How often keys held for a window the user left before it came look
// whether the user is back in it.
constexpr auto kActivationProbeInterval = std::chrono::milliseconds(100);

// What makes the user's activation of a page: a press of the main mouse
// button or a touch. Keys don't: a page the user types into gets none.
bool IsUserActivation(const QEvent* event) {
  if (event->type() == QEvent::TouchBegin)
    return true;
  return event->type() == QEvent::MouseButtonPress &&
         static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
}

// A key typed into a page, other than a modifier alone: the user is writing
// there, and the click that went before was to write, not to open anything.
bool IsTypedKey(const QEvent* event) {
  if (event->type() != QEvent::KeyPress)
    return false;
  switch (static_cast<const QKeyEvent*>(event)->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
      return false;
    default:
      return true;
  }
}

// Asks the application's filter of held keys first. UI thread.
void InstallApplicationKeyFilter();

// The held key being delivered now, if one is.
const QKeyEvent*& KeyBeingDelivered() {
  static const QKeyEvent* key = nullptr;
  return key;
}

// Whether |event| is the held key being delivered, or the shortcut override
// the toolkit makes of it. A delivered key has reached the window it was
// typed for: a hold that its own command starts (a key that opens a window,
// whose keys are held until it comes) never takes it, or it would act
// again there.
bool IsKeyBeingDelivered(const QEvent& event) {
  const QKeyEvent* delivered = KeyBeingDelivered();
  if (!delivered)
    return false;
  const bool same_kind = event.type() == delivered->type() ||
                         (event.type() == QEvent::ShortcutOverride &&
                          delivered->type() == QEvent::KeyPress);
  if (!same_kind)
    return false;
  const auto& key = static_cast<const QKeyEvent&>(event);
  return key.key() == delivered->key() &&
         key.modifiers() == delivered->modifiers() &&
         key.timestamp() == delivered->timestamp();
}

// Input that may run the page's handlers, for the hang monitor: a release
// too, as a click's handler runs on the button's release (the renderer
// could answer the ping the press sent before the click's handler hung
// it, and nothing would be asked again).
bool IsUserInput(const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

// Watches the view (unhandled keys come back to it) and the widgets inside it
// (where keys, focus and drags arrive first).
//
// A page learns of its focus and of its keys on separate routes, so a key
// typed right after the page was given the focus could reach the page
// before the focus does (and go to the element focused before, or be
// overwritten by what the page does on focus). Keys that arrive while the
// page is being given the focus are therefore held, in order, until the page
// has the focus and has run what it was sent along with the request, and
// then delivered as they came.
//
// Keys held for a view of a window on its way to the front belong to that
// window: they go to it or nowhere (it closes first). Should the user go to
// another window before it came (activate it, or press a button in it),
// the keys typed from then on go there, and those held so far wait until
// the user is in the view's window.
//
// A page whose renderer ends while it has the keys keeps them: the keys
// typed from then on are held, in order, until the page is back in a new
// renderer, has loaded, has the focus and has run what it was sent on its
// return (a browser page is given back the text the user was typing); then
// they go to it. Should the keys have gone elsewhere meanwhile (the user
// clicked another view), those held go nowhere; should the user be in
// another window, they wait for the user's return, as above.
class InputFilter : public QObject {
 public:
  InputFilter(BrowserImpl* browser, QWebEngineView* view)
      : QObject(view),
        browser_id_(browser->GetIdentifier()),
        view_(view),
        page_(browser->page()) {
    view->setProperty(kInputFilterProperty,
                      QVariant::fromValue(static_cast<void*>(this)));
    if (page_) {
      connect(page_, &QWebEnginePage::loadFinished, this,
              [this]() { loaded_once_ = true; });
      connect(page_, &QWebEnginePage::renderProcessTerminated, this,
              [this]() { OnRendererEnded(); });
      connect(page_, &QWebEnginePage::loadStarted, this,
              [this]() { loaded_since_end_ = true; });
    }
    view->installEventFilter(this);
    for (QObject* child : view->children())
      WatchChild(child);
    WatchParent();
    Filters().insert(this);
    WatchShortcuts();
  }
  ~InputFilter() override {
    Filters().erase(this);
    if (WholeApplicationHolder() == this)
      WholeApplicationHolder() = nullptr;
  }

  // The filter holding keys for the page that has the focus, if one is.
  static InputFilter* ActiveHolder() {
    for (InputFilter* filter : Filters()) {
      if (filter->holding_ && filter->PageHasFocus())
        return filter;
    }
    return nullptr;
  }

  // The filter holding every key of the application, if one is.
  static InputFilter*& WholeApplicationHolder() {
    static InputFilter* holder = nullptr;
    return holder;
  }

  // Holds |key|, sent to |receiver|, behind the keys held already. The
  // repeats of a key already down when the hold began are dropped: they
  // are the key that started it (a Ctrl+N still down), which would act
  // again in the window the keys go to.
  void Hold(const QKeyEvent& key, QWidget* receiver) {
    if (RepeatsKeyDownBefore(key))
      return;
    if (key.type() == QEvent::KeyPress)
      pressed_.insert(key.key());
    held_.push_back(
        {std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(key.clone())),
         receiver});
  }

  static InputFilter* ForView(QWidget* view) {
    return view ? static_cast<InputFilter*>(
                      view->property(kInputFilterProperty).value<void*>())
                : nullptr;
  }

  // Holds keys from now until the page has the focus and has run the
  // scripts and messages sent to it before the next turn of the loop;
  // |whole_application| holds every key of the application, and waits for
  // the view's window to become active and for the page's first load too.
  void HoldKeysUntilPageFocused(
      bool whole_application,
      std::function<void()> user_went_elsewhere = {}) {
    if (!view_)
      return;
    if (!holding_) {
      pressed_.clear();
      released_at_.clear();
      for_window_ = false;
    }
    if (holding_ && whole_application_)
      whole_application = true;
    InputFilter* previous = WholeApplicationHolder();
    if (previous && previous != this) {
      if (previous->HoldWindow() == HoldWindow()) {
        // The keys typed so far were typed for the view the focus is now
        // going to.
        TakeHeldKeys(*previous);
        whole_application = true;
      } else if (whole_application) {
        // Another window comes: what was typed so far stays with the
        // window it was typed for, what follows is this one's.
        previous->EndCapture();
      }
    }
    // A page in a window that is not the active one (no window manager
    // hands the focus over) never reports the focus: nothing to wait for.
    if (!whole_application && !view_->window()->isActiveWindow())
      return;
    const int hold = ++hold_number_;
    holding_ = true;
    whole_application_ = whole_application;
    hold_started_ = std::chrono::steady_clock::now();
    ++HoldsStarted();
    LastHolder() = this;
    if (whole_application) {
      for_window_ = true;
      in_window_since_.reset();
      start_window_ = RootWindowOf(QApplication::activeWindow());
      user_went_elsewhere_ = std::move(user_went_elsewhere);
      window_was_active_ = UserIsInWindow(view_->window());
      WholeApplicationHolder() = this;
      InstallApplicationKeyFilter();
    } else if (!for_window_) {
      LimitHold(hold);
    }
    // Probe on the next turn, after what the caller sends the page along
    // with the focus request.
    WaitForPageLater(hold, std::chrono::milliseconds(0));
  }

  // While this hold takes every key of the application: the application's
  // active window changed.
  void OnActiveWindowChanged() {
    QWidget* active = QApplication::activeWindow();
    if (!active || !view_)
      return;
    if (IsInOrOverWindow(active, HoldWindow())) {
      window_was_active_ = true;
      return;
    }
    // The window the user was in may come back by itself before this one
    // came (the menu that ran the command closes).
    if (!window_was_active_ && RootWindowOf(active) == start_window_)
      return;
    UserWentElsewhere();
  }

  // While this hold takes every key of the application: the user pressed
  // a button in |widget|.
  void OnPress(QWidget* widget) {
    if (view_ && !IsInOrOverWindow(widget, HoldWindow()))
      UserWentElsewhere();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view_ && event->type() == QEvent::ChildAdded) {
      WatchChild(static_cast<QChildEvent*>(event)->child());
      return false;
    }
    if (watched == view_ && event->type() == QEvent::ParentChange) {
      WatchParent();
      return false;
    }
    if (watched != view_ && watched != parent_ && IsUserInput(event)) {
      // Once the event has gone on to the renderer: a ping sent before it
      // would be answered before the work it is to cover.
      const int id = browser_id_;
      QTimer::singleShot(0, this, [id]() { NoteWorkForPage(id); });
    }
    // Keys the page did not take come back to the view's parent, and to the
    // view unless it has the keys itself (while its page has no renderer).
    const bool on_parent = watched == parent_ && watched != view_;
    if (on_parent && !PageHasFocus())
      return false;
    const bool typed_on_view =
        watched == view_ && QApplication::focusWidget() == view_;
    CefRefPtr<CefBrowser> browser = GetBrowserById(browser_id_);
    if (!browser)
      return false;
    if (watched != view_ && !on_parent) {
      auto* page = static_cast<BrowserImpl*>(browser.get());
      if (IsUserActivation(event))
        page->OnUserActivation();
      else if (IsTypedKey(event))
        page->OnUserTyped();
    }
    CefRefPtr<CefClient> client = browser->GetHost()->GetClient();
    if (!client)
      return false;
    const bool on_view = (watched == view_ && !typed_on_view) || on_parent;
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        if (!on_view && !holding_ && event->type() == QEvent::KeyPress &&
            RendererWentUntold()) {
          OnRendererEnded();
        }
        if (!on_view && holding_ && !IsKeyBeingDelivered(*event)) {
          Hold(*static_cast<QKeyEvent*>(event),
               qobject_cast<QWidget*>(watched));
          return true;
        }
        if (!on_view && IsEscapePress(event) &&
            browser->GetHost()->IsFullscreen()) {
          // Escape always takes a page out of fullscreen, whatever the page
          // does with the key.
          browser->GetHost()->ExitFullscreen(true);
        }
        CefRefPtr<CefKeyboardHandler> handler = client->GetKeyboardHandler();
        auto* key_event = static_cast<QKeyEvent*>(event);
        const CefKeyEvent key = ToCefKeyEvent(*key_event);
        if (on_view)  // The page did not take it.
          return handler && handler->OnKeyEvent(browser, key, nullptr);
        bool is_shortcut = false;
        if (handler &&
            handler->OnPreKeyEvent(browser, key, nullptr, &is_shortcut)) {
          return true;
        }
        SendAsKeyDownOnly(key_event);
        return false;
      }
      case QEvent::FocusIn: {
        if (on_view)
          return false;
        CefRefPtr<CefFocusHandler> handler = client->GetFocusHandler();
        if (handler)
          handler->OnGotFocus(browser);
        return false;
      }
      case QEvent::DragEnter: {
        if (on_view)
          return false;
        CefRefPtr<CefDragHandler> handler = client->GetDragHandler();
        if (!handler)
          return false;
        auto* drag = static_cast<QDragEnterEvent*>(event);
        CefRefPtr<DragDataImpl> data = DragDataImpl::FromMime(drag->mimeData());
        if (handler->OnDragEnter(browser, data.get(),
                                 static_cast<cef_drag_operations_mask_t>(
                                     DragMaskFor(drag->possibleActions())))) {
          drag->ignore();
          return true;
        }
        return false;
      }
      default:
        return false;
    }
  }

 private:
  // Whether |key| repeats a key that was down before the hold began:
  // flagged as a repeat, or a press that follows the key's release at the
  // same moment (the display's repeats, which the toolkit can't always
  // tell from a new press).
  bool RepeatsKeyDownBefore(const QKeyEvent& key) {
    const int code = key.key();
    if (pressed_.count(code))
      return false;
    if (key.type() == QEvent::KeyRelease) {
      released_at_[code] = key.timestamp();
      return key.isAutoRepeat();
    }
    auto released = released_at_.find(code);
    return key.isAutoRepeat() ||
           (key.timestamp() && released != released_at_.end() &&
            released->second == key.timestamp());
  }

  // The window a widget opens from: the window under its dialogs and
  // pop-ups.
  static QWidget* RootWindowOf(QWidget* widget) {
    QWidget* window = widget ? widget->window() : nullptr;
    while (window && window->parentWidget())
      window = window->parentWidget()->window();
    return window;
  }

  // How many holds have started, and the last one: a held key whose
  // delivery starts a hold (Ctrl+T, Ctrl+N among the held keys) leaves the
  // keys after it to that hold.
  static int& HoldsStarted() {
    static int started = 0;
    return started;
  }
  static QPointer<InputFilter>& LastHolder() {
    static QPointer<InputFilter> holder;
    return holder;
  }

  QWidget* HoldWindow() const { return view_ ? view_->window() : nullptr; }

  // Another window than the view's is the active one.
  bool UserIsInAnotherWindow() const {
    return view_ && QApplication::activeWindow() &&
           !UserIsInWindow(view_->window());
  }

  // Ends |other|'s hold; its keys wait here, after the ones held here.
  void TakeHeldKeys(InputFilter& other) {
    for (auto& held : other.held_)
      held_.push_back(std::move(held));
    other.held_.clear();
    pressed_.insert(other.pressed_.begin(), other.pressed_.end());
    other.holding_ = false;
    other.whole_application_ = false;
    other.for_window_ = false;
    ++other.hold_number_;
    if (WholeApplicationHolder() == &other)
      WholeApplicationHolder() = nullptr;
  }

  // The user went to another window before the view's window came: it is no
  // longer on its way to the front.
  void UserWentElsewhere() {
    if (!whole_application_)
      return;
    EndCapture();
    if (auto went_elsewhere = std::exchange(user_went_elsewhere_, {}))
      went_elsewhere();
  }

  // The keys the user types from now are theirs wherever they are. The keys
  // held so far still wait for this view's window.
  void EndCapture() {
    if (whole_application_)
      WaitForTheWindow();
  }

  // From now on the held keys wait for the view's window to be the active
  // one and for its page's first load; the application's other keys go
  // where they are typed.
  void WaitForTheWindow() {
    whole_application_ = false;
    for_window_ = true;
    if (WholeApplicationHolder() == this)
      WholeApplicationHolder() = nullptr;
    const int hold = ++hold_number_;
    WaitForPageLater(hold, std::chrono::milliseconds(0));
  }

  // The page's renderer ended. When the page had the keys, the keys typed
  // from now wait for its return.
  void OnRendererEnded() {
    loaded_since_end_ = false;
    // A page drawn elsewhere (windowless) gets its keys from the client.
    if (!view_ || !page_ || !view_->isVisible() ||
        (!PageHasFocus() && !awaiting_renderer_)) {
      return;
    }
    ended_renderer_ = page_->renderProcessPid();
    renderer_ended_at_ = std::chrono::steady_clock::now();
    awaiting_renderer_ = true;
    keys_for_returning_page_ = true;
    if (PageHasFocus())
      KeepTheKeysOnTheView();
    if (!holding_) {
      pressed_.clear();
      released_at_.clear();
      for_window_ = false;
    }
    holding_ = true;
    hold_started_ = std::chrono::steady_clock::now();
    const int hold = ++hold_number_;
    WaitForRendererLater(hold);
  }

  // The page's renderer has ended, and the web engine has not told yet (on a
  // busy machine the keys typed meanwhile come first): a key sent now would
  // be lost with it.
  bool RendererWentUntold() const {
    const qint64 pid = page_ ? page_->renderProcessPid() : 0;
    return pid > 0 && !ProcessRuns(pid);
  }

  // The page's widget went with its renderer, and would take the focus
  // along: the keys typed next would reach the window, and no page. The
  // view takes them itself until its page's next widget comes, which the
  // web engine makes the view's focus proxy then, and so gives the focus.
  void KeepTheKeysOnTheView() {
    auto* view = qobject_cast<QWebEngineView*>(view_.data());
    if (!view)
      return;
    view->setFocusProxy(nullptr);
    view->setFocus(Qt::OtherFocusReason);
  }

  // The page's renderer ended while the page had the keys, and the page is
  // not back yet: it has no new renderer, or has not loaded there. (A
  // renderer found ended before the web engine told, that runs after all,
  // never ended.)
  bool AwaitingRenderer() {
    if (awaiting_renderer_ &&
        (PageCameBack() || ProcessRuns(ended_renderer_))) {
      awaiting_renderer_ = false;
    }
    return awaiting_renderer_;
  }

  bool PageCameBack() {
    const qint64 pid = page_ ? page_->renderProcessPid() : 0;
    // A load the end of its renderer cut short may be told as ended before
    // that end is.
    if (pid <= 0 || pid == ended_renderer_ || !loaded_since_end_ ||
        !ProcessRuns(pid)) {
      return false;
    }
    // Loaded as the client is told: a browser page is given its state
    // then, before any key held for it.
    CefRefPtr<CefBrowser> browser = GetBrowserById(browser_id_);
    return browser && browser->HasDocument() && !browser->IsLoading();
  }

  void WaitForRenderer(int hold) {
    if (!HoldIsCurrent(hold))
      return;
    if (AwaitingRenderer()) {
      if (std::chrono::steady_clock::now() - renderer_ended_at_ >
          kLongestRendererReturn) {
        DropHeldKeys();
        return;
      }
      WaitForRendererLater(hold);
      return;
    }
    // Back: the keys go once the page has the focus and has run what the
    // browser sent it on its return.
    LimitHold(hold);
    PostMarker(hold);
  }

  void WaitForRendererLater(int hold) {
    QPointer<InputFilter> self(this);
    QTimer::singleShot(kRendererProbeInterval, this, [self, hold]() {
      if (self)
        self->WaitForRenderer(hold);
    });
  }

  // The keys held were typed for a page that is gone, or that no longer has
  // the keys: they go nowhere.
  void DropHeldKeys() {
    if (!held_.empty()) {
      LOG(INFO) << held_.size() << " key events typed for a page whose "
                << "renderer ended went nowhere";
    }
    held_.clear();
    pressed_.clear();
    holding_ = false;
    whole_application_ = false;
    for_window_ = false;
    awaiting_renderer_ = false;
    keys_for_returning_page_ = false;
    ++hold_number_;
    if (WholeApplicationHolder() == this)
      WholeApplicationHolder() = nullptr;
  }

  bool HoldIsCurrent(int hold) const {
    return holding_ && hold == hold_number_;
  }

  // From now on the page answers within kLongestKeyHold, or the keys go on
  // without it.
  void LimitHold(int hold) {
    hold_deadline_ = std::chrono::steady_clock::now() + kLongestKeyHold;
    QPointer<InputFilter> self(this);
    QTimer::singleShot(kLongestKeyHold, this, [self, hold]() {
      if (self && self->HoldIsCurrent(hold))
        self->ReleaseHeldKeys();
    });
  }

  // The page's window is the active one and the page has the focus.
  bool InFront() const {
    return view_ && view_->window()->isActiveWindow() && PageHasFocus();
  }

  // The page has a document of its own to take keys (not the empty one a
  // new page starts with).
  bool PageHasLoaded() {
    if (loaded_once_)
      return true;
    CefRefPtr<CefBrowser> browser = GetBrowserById(browser_id_);
    return browser && browser->HasDocument() && !browser->IsLoading();
  }

  void WaitForPage(int hold) {
    if (!HoldIsCurrent(hold))
      return;
    if (!for_window_) {
      PostMarker(hold);
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The user is in the view's window, or in a dialog over it.
    if (!view_ || !UserIsInWindow(view_->window())) {
      in_window_since_.reset();
      if (now - hold_started_ > kLongestActivationWait) {
        if (whole_application_) {
          // The window never came to the front: the keys typed from now go
          // to the window the user is in.
          EndCapture();
          return;
        }
        if (!QApplication::activeWindow()) {
          // No window is in front (no window manager hands the focus
          // over): the window's own focus takes them.
          ReleaseHeldKeys();
          return;
        }
      }
      // The keys go to their window once the user is in it.
      WaitForPageLater(
          hold, whole_application_ ? kProbeInterval : kActivationProbeInterval);
      return;
    }
    if (!in_window_since_)
      in_window_since_ = now;
    const bool in_front = InFront();
    if (in_front && PageHasLoaded()) {
      LimitHold(hold);
      PostMarker(hold);
      return;
    }
    if (now - *in_window_since_ >
        (in_front ? kLongestFirstLoadWait : kLongestActivationWait)) {
      ReleaseHeldKeys();
      return;
    }
    WaitForPageLater(hold, kProbeInterval);
  }

  void WaitForPageLater(int hold, std::chrono::milliseconds interval) {
    QPointer<InputFilter> self(this);
    QTimer::singleShot(interval, this, [self, hold]() {
      if (self)
        self->WaitForPage(hold);
    });
  }

  void PostMarker(int hold) {
    if (!HoldIsCurrent(hold))
      return;
    if (!page_) {
      ReleaseHeldKeys();
      return;
    }
    QPointer<InputFilter> self(this);
    page_->runJavaScript(QString::fromUtf8(kPostMarkerScript),
                         QWebEngineScript::ApplicationWorld,
                         [self, hold](const QVariant& marker) {
                           if (self)
                             self->Probe(hold, marker.toInt());
                         });
  }

  void Probe(int hold, int marker) {
    if (!HoldIsCurrent(hold))
      return;
    if (!page_ || marker <= 0 ||
        std::chrono::steady_clock::now() > hold_deadline_) {
      ReleaseHeldKeys();
      return;
    }
    QPointer<InputFilter> self(this);
    page_->runJavaScript(QString::fromUtf8(kReadyScript).arg(marker),
                         QWebEngineScript::ApplicationWorld,
                         [self, hold, marker](const QVariant& answer) {
                           if (self)
                             self->OnProbeAnswer(hold, marker, answer.toInt());
                         });
  }

  void OnProbeAnswer(int hold, int marker, int ready) {
    if (!HoldIsCurrent(hold))
      return;
    if (ready > 0 && (!whole_application_ || InFront())) {
      ReleaseHeldKeys();
      return;
    }
    QPointer<InputFilter> self(this);
    QTimer::singleShot(kProbeInterval, this, [self, hold, marker, ready]() {
      if (!self)
        return;
      // A new document: its queue is marked again.
      if (ready < 0)
        self->WaitForPage(hold);
      else
        self->Probe(hold, marker);
    });
  }

  // Delivers the held keys, in order, to the widget of the view's window
  // that has the keys now. While the user is in another window they wait
  // for the user to come back: a page of a window the user is not in would
  // act on the window the user is in (the omnibar's Return loads in the
  // active window's tab).
  void ReleaseHeldKeys() {
    if (AwaitingRenderer()) {
      WaitForRendererLater(++hold_number_);
      return;
    }
    if (UserIsInAnotherWindow()) {
      WaitForTheWindow();
      return;
    }
    if (std::exchange(keys_for_returning_page_, false) && !PageHasFocus()) {
      DropHeldKeys();
      return;
    }
    holding_ = false;
    whole_application_ = false;
    for_window_ = false;
    if (WholeApplicationHolder() == this)
      WholeApplicationHolder() = nullptr;
    std::deque<HeldKey> keys;
    keys.swap(held_);
    std::set<int> pressed;
    pressed.swap(pressed_);
    QPointer<InputFilter> self(this);
    for (auto& held : keys) {
      QWidget* target = DeliveryTarget();
      if (!target)
        break;
      const int holds_started = HoldsStarted();
      // Marked while it goes: a hold that its command starts lets it by.
      const QKeyEvent* outer =
          std::exchange(KeyBeingDelivered(), held.key.get());
      QApplication::sendEvent(target, held.key.get());
      KeyBeingDelivered() = outer;
      // Delivered: a key that starts a new hold (Ctrl+L again) must not be
      // held, and so delivered, once more.
      held.key.reset();
      if (!self)
        return;
      InputFilter* holder = LastHolder();
      if (HoldsStarted() != holds_started && holder && holder->holding_) {
        // A held key moved the focus again (into this page, a new tab, a
        // new window): the rest wait behind that hold, still in order.
        for (auto& rest : keys) {
          if (rest.key)
            holder->held_.push_back(std::move(rest));
        }
        holder->pressed_.insert(pressed.begin(), pressed.end());
        break;
      }
    }
  }

  // Where a held key goes now: the focus, which a key before it may have
  // moved, as long as it is in the view's window or a dialog over it;
  // otherwise the widget that window gives the focus to. Never another
  // window: the keys were typed for this one.
  QWidget* DeliveryTarget() const {
    if (!view_)
      return nullptr;
    QWidget* window = view_->window();
    QWidget* focus = QApplication::focusWidget();
    if (focus && IsInOrOverWindow(focus, window))
      return focus;
    if (QWidget* own = window->focusWidget())
      return own;
    return view_->focusProxy() ? view_->focusProxy() : view_.data();
  }

  void WatchParent() {
    QWidget* parent = view_ ? view_->parentWidget() : nullptr;
    if (parent == parent_)
      return;
    if (parent_)
      parent_->removeEventFilter(this);
    parent_ = parent;
    if (parent_)
      parent_->installEventFilter(this);
  }
  bool PageHasFocus() const {
    QWidget* focus = QApplication::focusWidget();
    return view_ && focus && (focus == view_ || view_->isAncestorOf(focus));
  }
  void WatchChild(QObject* child) {
    if (child && child->isWidgetType())
      child->installEventFilter(this);
  }

  const int browser_id_;
  // Held as a widget: events still arrive while the view is being destroyed,
  // when it is no longer a QWebEngineView.
  QPointer<QWidget> view_;
  QPointer<QWidget> parent_;
  QPointer<QWebEnginePage> page_;

  static std::set<InputFilter*>& Filters() {
    static std::set<InputFilter*> filters;
    return filters;
  }
  static void WatchShortcuts();

  bool holding_ = false;
  // The hold takes every key of the application.
  bool whole_application_ = false;
  // The keys are held for the view of a window on its way to the front:
  // they wait for the window to be active and for its page's first load.
  bool for_window_ = false;
  // The window the user was in when the hold began, and whether the view's
  // window has been the active one since.
  QPointer<QWidget> start_window_;
  bool window_was_active_ = false;
  // Told when the user goes to another window before the view's came.
  std::function<void()> user_went_elsewhere_;
  // Since when the user has been in the view's window, while the keys wait
  // for it.
  std::optional<std::chrono::steady_clock::time_point> in_window_since_;
  // The page has finished a load since the filter came.
  bool loaded_once_ = false;
  // The page's renderer ended while the page had the keys: they wait for
  // the page's return, which has not come yet.
  bool awaiting_renderer_ = false;
  // The keys held include some typed while the page was away: they go to
  // the page only.
  bool keys_for_returning_page_ = false;
  // The process id of the renderer that ended (0 when the web engine had
  // already let go of it), when it ended, and whether a load started since.
  qint64 ended_renderer_ = 0;
  std::chrono::steady_clock::time_point renderer_ended_at_;
  bool loaded_since_end_ = false;
  int hold_number_ = 0;
  std::chrono::steady_clock::time_point hold_started_;
  std::chrono::steady_clock::time_point hold_deadline_;
  struct HeldKey {
    std::unique_ptr<QKeyEvent> key;
    QPointer<QWidget> receiver;
  };
  std::deque<HeldKey> held_;
  // The keys pressed, not repeated, since the hold began, and when the
  // keys that were down before it were released.
  std::set<int> pressed_;
  std::map<int, quint64> released_at_;
};

// A window's menu keys (Ctrl+T) act on the key's shortcut override, before
// any widget sees the key, so a hold never met them: one typed while keys
// are held for a page acted ahead of the keys typed before it (the address
// typed before Ctrl+T reached the next tab). Taken first here, the key goes
// on to the page's widget as a plain key press, is held with the others
// and acts in order when delivered: the page's key handling runs the
// window's keys first. Installed after the menu's own filter, so asked
// before it.
class HeldShortcutFilter : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride ||
        !InputFilter::ActiveHolder() || IsKeyBeingDelivered(*event)) {
      return false;
    }
    event->accept();
    return true;
  }
};

// While keys are held for a window on its way to the front, every key of
// the application waits with them, wherever it lands: the window that had
// the focus gets the keys until the desktop moves the focus. A button the
// user presses in another window ends that. Installed again
// at each such hold, so asked before the application's other filters (the
// windows' accelerators, the menus' keys).
class ApplicationKeyFilter : public QObject {
 protected:
  // Sees every key of the application, the web page's own input items'
  // too.
  PLATFORM_NO_VPTR_CHECK bool eventFilter(QObject* watched,
                                          QEvent* event) override {
    const QEvent::Type type = event->type();
    const bool press =
        type == QEvent::MouseButtonPress || type == QEvent::TouchBegin;
    if (!press && type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
      return false;
    }
    InputFilter* holder = InputFilter::WholeApplicationHolder();
    if (!holder || !watched->isWidgetType())
      return false;
    if (press) {
      holder->OnPress(static_cast<QWidget*>(watched));
      return false;
    }
    if (IsKeyBeingDelivered(*event))
      return false;
    // The key goes on to the widget as a plain key press, to be held.
    event->accept();
    if (type != QEvent::ShortcutOverride) {
      holder->Hold(*static_cast<QKeyEvent*>(event),
                   static_cast<QWidget*>(watched));
    }
    return true;
  }
};

void InstallApplicationKeyFilter() {
  static ApplicationKeyFilter* const filter = [] {
    auto* keys = new ApplicationKeyFilter();
    // The user's activation of another window ends the hold's claim on
    // the application's keys at once.
    QObject::connect(
        qApp, &QGuiApplication::focusWindowChanged, keys, [](QWindow*) {
          if (InputFilter* holder = InputFilter::WholeApplicationHolder()) {
            holder->OnActiveWindowChanged();
          }
        });
    return keys;
  }();
  qApp->removeEventFilter(filter);
  qApp->installEventFilter(filter);
}

void InputFilter::WatchShortcuts() {
  static HeldShortcutFilter* const filter = [] {
    auto* shortcuts = new HeldShortcutFilter();
    qApp->installEventFilter(shortcuts);
    return shortcuts;
  }();
  (void)filter;
}

}  // namespace

void InstallInputFilter(BrowserImpl* browser, QWebEngineView* view) {
  new InputFilter(browser, view);
}

void HoldKeysUntilPageFocused(QWebEngineView* view) {
  if (InputFilter* filter = InputFilter::ForView(view))
    filter->HoldKeysUntilPageFocused(/*whole_application=*/false);
}

void HoldAllKeysUntilPageFocused(QWebEngineView* view,
                                 std::function<void()> user_went_elsewhere) {
  if (InputFilter* filter = InputFilter::ForView(view)) {
    filter->HoldKeysUntilPageFocused(/*whole_application=*/true,
                                     std::move(user_went_elsewhere));
  }
}

CefRefPtr<CefDragData> DragDataFromMime(const QMimeData* mime) {
  return DragDataImpl::FromMime(mime).get();
}

void SetDragFileContents(CefRefPtr<CefDragData> data,
                         const std::string& file_name,
                         std::string contents) {
  // Every drag data of this engine is a DragDataImpl.
  static_cast<DragDataImpl*>(data.get())
      ->SetFileContents(file_name, std::move(contents));
}

}  // namespace cefqt

CefRefPtr<CefDragData> CefDragData::Create() {
  return new cefqt::DragDataImpl();
}
