/*
 * Implements CefFrame over the browser's QWebEnginePage. Edits, loads, scripts and source or text
 * reads work on the main frame only and reach the page on the UI thread through WithBrowser, which
 * drops them once the browser has closed. A sub-frame's object mainly tells the client who sent a
 * message and carries the answer back by its key. The browser pointer is the one field that
 * changes: it is read and cleared under lock_, and after Detach the frame keeps its key,
 * identifier and URL but does nothing more with the page.
 */
#include "browser/frame_impl.h"

#include <QUrl>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>

#include "browser/browser_impl.h"
#include "browser/thread_util.h"
#include "hang_monitor/hang_monitor.h"
#include "include/base/cef_logging.h"
#include "urlrequest/urlrequest_impl.h"

namespace cefqt {

namespace {

// Browser 3 gives "3-main" for its main frame and "3-?" for a frame without a key. The browser id
// keeps equal keys of different browsers apart.
std::string MakeIdentifier(int browser_id, const std::string& key) {
  return std::to_string(browser_id) + "-" + (key.empty() ? "?" : key);
}

QWebEngineHttpRequest ToHttpRequest(CefRefPtr<CefRequest> request) {
  QWebEngineHttpRequest out(
      QUrl(QString::fromStdString(request->GetURL().ToString())));
  const std::string method = request->GetMethod().ToString();
  // The web engine's request type knows only GET and POST, so any other method is set as GET here.
  out.setMethod(method == "POST" ? QWebEngineHttpRequest::Post
                                 : QWebEngineHttpRequest::Get);
  CefRequest::HeaderMap headers;
  request->GetHeaderMap(headers);
  for (const auto& header : headers) {
    out.setHeader(QByteArray::fromStdString(header.first.ToString()),
                  QByteArray::fromStdString(header.second.ToString()));
  }
  CefRefPtr<CefPostData> post = request->GetPostData();
  if (post) {
    QByteArray body;
    CefPostData::ElementVector elements;
    post->GetElements(elements);
    for (const auto& element : elements) {
      if (element->GetType() != PDE_TYPE_BYTES)
        continue;  // File elements cannot be loaded through the page.
      // Sized first, then filled in place; the chunks are joined in element order into one body.
      QByteArray chunk(static_cast<int>(element->GetBytesCount()), '\0');
      element->GetBytes(chunk.size(), chunk.data());
      body += chunk;
    }
    out.setPostData(body);
    // A request with a body but no method, or with GET, goes out as POST so that the body is sent.
    if (method.empty() || method == "GET")
      out.setMethod(QWebEngineHttpRequest::Post);
  }
  return out;
}

}  // namespace

// The browser must not be null, since its id is read here. The url matters for sub-frames only;
// GetURL asks the browser for the main frame's.
FrameImpl::FrameImpl(BrowserImpl* browser,
                     const std::string& key,
                     const std::string& url)
    : browser_(browser),
      key_(key),
      identifier_(MakeIdentifier(browser->GetIdentifier(), key)),
      url_(url) {}

void FrameImpl::Detach() {
  std::lock_guard<std::mutex> guard(lock_);
  browser_ = nullptr;
}

CefRefPtr<BrowserImpl> FrameImpl::LiveBrowser() {
  // The reference is taken while the lock is held, so Detach cannot clear the pointer between
  // reading it and counting the reference.
  std::lock_guard<std::mutex> guard(lock_);
  return browser_;
}

void FrameImpl::WithBrowser(std::function<void(BrowserImpl*)> action) {
  CefRefPtr<BrowserImpl> browser = LiveBrowser();
  if (!browser)
    return;
  // The task holds its own reference, so the browser object outlives the wait. It may have closed
  // in the meantime, which is why the state is checked again inside the task.
  RunOn(TID_UI, [browser, action]() {
    if (!browser->IsClosed() && browser->page())
      action(browser.get());
  });
}

bool FrameImpl::IsValid() {
  CefRefPtr<BrowserImpl> browser = LiveBrowser();
  return browser && !browser->IsClosed();
}

// The action is passed as an int, so that the header needs no web engine include. On a sub-frame
// the edit commands do nothing.
void FrameImpl::TriggerEdit(int action) {
  if (!IsMain())
    return;
  WithBrowser([action](BrowserImpl* b) {
    b->page()->triggerAction(static_cast<QWebEnginePage::WebAction>(action));
  });
}

void FrameImpl::Undo() {
  TriggerEdit(QWebEnginePage::Undo);
}
void FrameImpl::Redo() {
  TriggerEdit(QWebEnginePage::Redo);
}
void FrameImpl::Cut() {
  TriggerEdit(QWebEnginePage::Cut);
}
void FrameImpl::Copy() {
  TriggerEdit(QWebEnginePage::Copy);
}
void FrameImpl::Paste() {
  TriggerEdit(QWebEnginePage::Paste);
}
void FrameImpl::PasteAndMatchStyle() {
  TriggerEdit(QWebEnginePage::PasteAndMatchStyle);
}
void FrameImpl::Delete() {
  // The engine has no plain delete action; remove the selection in the page.
  if (IsMain())
    ExecuteJavaScript("document.execCommand('delete');", "", 0);
}
void FrameImpl::SelectAll() {
  TriggerEdit(QWebEnginePage::SelectAll);
}
void FrameImpl::ViewSource() {
  TriggerEdit(QWebEnginePage::ViewSource);
}

void FrameImpl::GetSource(CefRefPtr<CefStringVisitor> visitor) {
  if (!visitor || !IsMain())
    return;
  // The page hands over its HTML later, through the callback; the captured reference keeps the
  // visitor alive until then. If the browser has closed, the visitor is not called.
  WithBrowser([visitor](BrowserImpl* b) {
    b->page()->toHtml(
        [visitor](const QString& html) { visitor->Visit(html.toStdString()); });
  });
}

void FrameImpl::GetText(CefRefPtr<CefStringVisitor> visitor) {
  if (!visitor || !IsMain())
    return;
  WithBrowser([visitor](BrowserImpl* b) {
    b->page()->toPlainText(
        [visitor](const QString& text) { visitor->Visit(text.toStdString()); });
  });
}

void FrameImpl::LoadRequest(CefRefPtr<CefRequest> request) {
  if (!request)
    return;
  if (!IsMain()) {
    LOG(WARNING) << "LoadRequest: only the main frame can be navigated";
    return;
  }
  // Converted before the task is made, so changes the caller makes to the request afterwards do
  // not reach the load.
  QWebEngineHttpRequest http = ToHttpRequest(request);
  WithBrowser([http](BrowserImpl* b) {
    // The load is handed over as a function that takes the page, instead of being run on page()
    // here, which leaves it to the browser when to start it.
    b->StartLoad([http](QWebEnginePage* page) { page->load(http); });
  });
}

void FrameImpl::LoadURL(const CefString& url) {
  if (!IsMain()) {
    LOG(WARNING) << "LoadURL: only the main frame can be navigated";
    return;
  }
  // As CEF does, fix up an address typed without its scheme
  // ("127.0.0.1:8000/x", "example.com", "localhost:8000", "/tmp/page.html").
  const QString text = QString::fromStdString(url.ToString()).trimmed();
  QUrl target(text);
  if (!target.isValid() || target.isRelative() ||
      target.scheme() == QLatin1String("localhost")) {
    target = QUrl::fromUserInput(text);
  }
  if (!target.isValid() || target.isEmpty()) {
    LOG(WARNING) << "LoadURL: invalid URL";
    return;
  }
  WithBrowser([target](BrowserImpl* b) {
    b->StartLoad([target](QWebEnginePage* page) { page->load(target); });
  });
}

void FrameImpl::ExecuteJavaScript(const CefString& code,
                                  const CefString& script_url,
                                  int start_line) {
  if (!IsMain()) {
    LOG(WARNING) << "ExecuteJavaScript: scripts run in the main frame only";
    return;
  }
  QString source = QString::fromStdString(code.ToString());
  // The leading newline keeps the name line apart from a last line of code that ends in a comment.
  // A name with a line break in it is left out, as the text after the break would run as script.
  const std::string name = script_url.ToString();
  // Name the script so that errors point at the caller's URL.
  if (!name.empty() && name.find_first_of("\r\n") == std::string::npos)
    source += QStringLiteral("\n//# sourceURL=") + QString::fromStdString(name);
  WithBrowser([source](BrowserImpl* b) {
    b->page()->runJavaScript(source);
    NoteWorkForPage(b->GetIdentifier());
  });
}

bool FrameImpl::IsFocused() {
  return IsMain();
}

CefString FrameImpl::GetName() {
  return IsMain() ? CefString() : CefString(key_);
}

CefRefPtr<CefFrame> FrameImpl::GetParent() {
  if (IsMain())
    return nullptr;
  CefRefPtr<BrowserImpl> browser = LiveBrowser();
  // The main frame is given as the parent of every sub-frame, however deep it is nested, since a
  // frame records no parent of its own.
  return browser ? browser->GetMainFrame() : nullptr;
}

CefString FrameImpl::GetURL() {
  // Fixed when the frame was made, so a sub-frame still answers after Detach; the main frame then
  // gives an empty URL.
  if (!IsMain())
    return url_;
  CefRefPtr<BrowserImpl> browser = LiveBrowser();
  return browser ? browser->CurrentURL() : CefString();
}

CefRefPtr<CefBrowser> FrameImpl::GetBrowser() {
  return LiveBrowser().get();
}

void FrameImpl::SendProcessMessage(CefProcessId target_process,
                                   CefRefPtr<CefProcessMessage> message) {
  // The page's side is the only receiver here, so messages for other processes are dropped.
  if (target_process != PID_RENDERER || !message)
    return;
  if (CefCurrentlyOn(TID_UI)) {
    // The common case, the router answering a query: straight to the page.
    CefRefPtr<BrowserImpl> browser = LiveBrowser();
    if (browser && !browser->IsClosed() && browser->page())
      browser->SendToPage(key_, message);
    return;
  }
  // Copied so that the task does not depend on this frame, which may be released before it runs.
  const std::string key = key_;
  WithBrowser([key, message](BrowserImpl* b) { b->SendToPage(key, message); });
}

CefRefPtr<CefURLRequest> FrameImpl::CreateURLRequest(
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefURLRequestClient> client) {
  return CreateURLRequestFor(request, client, nullptr, this);
}

}  // namespace cefqt
