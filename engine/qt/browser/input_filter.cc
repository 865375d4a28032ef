#include "browser/input_filter.h"

#include <QApplication>
#include <QChildEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <chrono>
#include <deque>
#include <memory>
#include <set>

#include "browser/browser_impl.h"
#include "browser/request_impl.h"
#include "core/host_display.h"
#include "hang_monitor/hang_monitor.h"
#include "include/cef_drag_data.h"
#include "include/cef_stream.h"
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

// Whether the page has the focus and has dispatched marker number %1.
constexpr char kReadyScript[] =
    "(function () { var hold = window.__cefqtKeyHold;"
    " return document.hasFocus() && !!hold && hold.seen >= %1; })()";

// A page that never answers (a hung or missing renderer) does not keep the
// keys longer than this; they then go on in order.
constexpr auto kLongestKeyHold = std::chrono::milliseconds(2000);
constexpr auto kProbeInterval = std::chrono::milliseconds(4);

bool IsUserInput(const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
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
class InputFilter : public QObject {
 public:
  InputFilter(BrowserImpl* browser, QWebEngineView* view)
      : QObject(view),
        browser_id_(browser->GetIdentifier()),
        view_(view),
        page_(browser->page()) {
    view->setProperty(kInputFilterProperty,
                      QVariant::fromValue(static_cast<void*>(this)));
    view->installEventFilter(this);
    for (QObject* child : view->children())
      WatchChild(child);
    WatchParent();
    Filters().insert(this);
    WatchShortcuts();
  }
  ~InputFilter() override { Filters().erase(this); }

  // The filter holding keys for the page that has the focus, if one is.
  static InputFilter* ActiveHolder() {
    for (InputFilter* filter : Filters()) {
      if (filter->holding_ && filter->PageHasFocus())
        return filter;
    }
    return nullptr;
  }

  static InputFilter* ForView(QWidget* view) {
    return view ? static_cast<InputFilter*>(
                      view->property(kInputFilterProperty).value<void*>())
                : nullptr;
  }

  // Holds keys from now until the page has the focus and has run the
  // scripts and messages sent to it before the next turn of the loop.
  void HoldKeysUntilPageFocused() {
    // A page in a window that is not the active one (no window manager
    // hands the focus over) never reports the focus: nothing to wait for.
    if (!view_ || !view_->window()->isActiveWindow())
      return;
    const int hold = ++hold_number_;
    holding_ = true;
    hold_deadline_ = std::chrono::steady_clock::now() + kLongestKeyHold;
    // Probe on the next turn, after what the caller sends the page along
    // with the focus request.
    QPointer<InputFilter> self(this);
    QTimer::singleShot(0, this, [self, hold]() {
      if (self)
        self->PostMarker(hold);
    });
    QTimer::singleShot(kLongestKeyHold, this, [self, hold]() {
      if (self && self->holding_ && hold == self->hold_number_)
        self->ReleaseHeldKeys();
    });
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
    if (watched != view_ && watched != parent_ && IsUserInput(event))
      NoteWorkForPage(browser_id_);
    // Keys the page did not take come back to the view's parent.
    const bool on_parent = watched == parent_ && watched != view_;
    if (on_parent && !PageHasFocus())
      return false;
    CefRefPtr<CefBrowser> browser = GetBrowserById(browser_id_);
    if (!browser)
      return false;
    CefRefPtr<CefClient> client = browser->GetHost()->GetClient();
    if (!client)
      return false;
    const bool on_view = watched == view_ || on_parent;
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        if (!on_view && holding_) {
          held_.push_back({std::unique_ptr<QKeyEvent>(
                               static_cast<QKeyEvent*>(event->clone())),
                           qobject_cast<QWidget*>(watched)});
          return true;
        }
        if (!on_view && IsEscapePress(event) &&
            browser->GetHost()->IsFullscreen()) {
          // Escape always takes a page out of fullscreen, whatever the page
          // does with the key.
          browser->GetHost()->ExitFullscreen(true);
        }
        CefRefPtr<CefKeyboardHandler> handler = client->GetKeyboardHandler();
        if (!handler)
          return false;
        const CefKeyEvent key = ToCefKeyEvent(*static_cast<QKeyEvent*>(event));
        if (on_view)  // The page did not take it.
          return handler->OnKeyEvent(browser, key, nullptr);
        bool is_shortcut = false;
        return handler->OnPreKeyEvent(browser, key, nullptr, &is_shortcut);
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
  void PostMarker(int hold) {
    if (!holding_ || hold != hold_number_)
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
    if (!holding_ || hold != hold_number_)
      return;
    if (!page_ || marker <= 0 ||
        std::chrono::steady_clock::now() > hold_deadline_) {
      ReleaseHeldKeys();
      return;
    }
    QPointer<InputFilter> self(this);
    page_->runJavaScript(
        QString::fromUtf8(kReadyScript).arg(marker),
        QWebEngineScript::ApplicationWorld,
        [self, hold, marker](const QVariant& ready) {
          if (!self || !self->holding_ || hold != self->hold_number_)
            return;
          if (ready.toBool()) {
            self->ReleaseHeldKeys();
            return;
          }
          QTimer::singleShot(kProbeInterval, self.data(),
                             [self, hold, marker]() {
                               if (self)
                                 self->Probe(hold, marker);
                             });
        });
  }

  // Delivers the held keys, in order, to the widget that has the keys now.
  void ReleaseHeldKeys() {
    holding_ = false;
    std::deque<HeldKey> keys;
    keys.swap(held_);
    QPointer<InputFilter> self(this);
    for (auto& held : keys) {
      QWidget* target = FocusFor(held.receiver);
      if (!target)
        break;
      QApplication::sendEvent(target, held.key.get());
      // Delivered: a key that starts a new hold (Ctrl+L again) must not be
      // held, and so delivered, once more.
      held.key.reset();
      if (!self)
        return;
      if (holding_) {
        // A held key moved the focus into the page again: the rest wait
        // behind that hold, still in order.
        for (auto& rest : keys) {
          if (rest.key)
            held_.push_back(std::move(rest));
        }
        return;
      }
    }
  }

  // Where a held key goes now: the focus, which a key before it may have
  // moved; with no active window (no window manager), the focus of the
  // receiver's window.
  static QWidget* FocusFor(QWidget* receiver) {
    if (QWidget* focus = QApplication::focusWidget())
      return focus;
    if (!receiver)
      return nullptr;
    QWidget* focus = receiver->window()->focusWidget();
    return focus ? focus : receiver;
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
  int hold_number_ = 0;
  std::chrono::steady_clock::time_point hold_deadline_;
  struct HeldKey {
    std::unique_ptr<QKeyEvent> key;
    QPointer<QWidget> receiver;
  };
  std::deque<HeldKey> held_;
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
        !InputFilter::ActiveHolder()) {
      return false;
    }
    event->accept();
    return true;
  }
};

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
    filter->HoldKeysUntilPageFocused();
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
