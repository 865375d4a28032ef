#include "browser/input_filter.h"

#include <QApplication>
#include <QChildEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWebEngineView>

#include "browser/browser_impl.h"
#include "browser/request_impl.h"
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
        data->link_url_ = url.toString().toStdString();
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
class InputFilter : public QObject {
 public:
  InputFilter(BrowserImpl* browser, QWebEngineView* view)
      : QObject(view), browser_id_(browser->GetIdentifier()), view_(view) {
    view->installEventFilter(this);
    for (QObject* child : view->children())
      WatchChild(child);
    WatchParent();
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
};

}  // namespace

void InstallInputFilter(BrowserImpl* browser, QWebEngineView* view) {
  new InputFilter(browser, view);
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
