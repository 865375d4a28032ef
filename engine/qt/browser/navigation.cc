/*
 * Decides whether a navigation the web engine asks about goes on, and matches main-frame commits
 * with the navigations let through before them. OnNavigationRequest asks the client and, for an
 * allowed main-frame navigation, queues the address with its transition. TakeNewDocument later
 * looks a committed address up in that queue and stores the transition in last_transition_, which
 * NotifyLoadStart passes to the client, so the take has to come first. Reloads and history steps
 * are handed to the delegate's StartBrowserNavigation.
 */
#include "browser/navigation.h"

#include <QDesktopServices>
#include <QWebEngineHistory>
#include <QWebEngineUrlScheme>

#include "browser/page_dialogs.h"
#include "browser/request_impl.h"
#include "browser/thread_util.h"
#include "core/host_display.h"

namespace cefqt {

namespace {

// Back/forward and redirects are a base type with a qualifier flag or-ed in; the result of the OR
// is an integer, hence the casts.
cef_transition_type_t TransitionFor(int navigation_type) {
  switch (static_cast<QWebEnginePage::NavigationType>(navigation_type)) {
    case QWebEnginePage::NavigationTypeLinkClicked:
      return TT_LINK;
    case QWebEnginePage::NavigationTypeTyped:
      return TT_EXPLICIT;
    case QWebEnginePage::NavigationTypeFormSubmitted:
      return TT_FORM_SUBMIT;
    case QWebEnginePage::NavigationTypeBackForward:
      return static_cast<cef_transition_type_t>(TT_EXPLICIT |
                                                TT_FORWARD_BACK_FLAG);
    case QWebEnginePage::NavigationTypeReload:
      return TT_RELOAD;
    case QWebEnginePage::NavigationTypeRedirect:
      return static_cast<cef_transition_type_t>(TT_LINK |
                                                TT_SERVER_REDIRECT_FLAG);
    default:
      return TT_LINK;
  }
}

// The comparison is exact, so the caller passes the scheme in lower case.
bool IsWebScheme(const QString& scheme) {
  static const char* kKnown[] = {
      "http",   "https",       "file",     "data",      "about",
      "blob",   "javascript",  "qrc",      "ws",        "wss",
      "chrome", "view-source", "devtools", "filesystem"};
  for (const char* known : kKnown) {
    if (scheme == QLatin1String(known))
      return true;
  }
  return false;
}

}  // namespace

Navigation::Navigation(Delegate* delegate) : delegate_(delegate) {}

bool Navigation::OnNavigationRequest(const QUrl& url,
                                     int type,
                                     bool is_main_frame) {
  if (delegate_->NavigatingBrowserClosed())
    return false;
  CefRefPtr<CefBrowser> browser = delegate_->NavigatingBrowser();
  // May be null; each use below checks it.
  CefRefPtr<CefClient> client = delegate_->NavigationClient();
  // Schemes nobody serves go to the desktop, when the client allows it.
  const QString scheme = url.scheme().toLower();
  // schemeByName gives a scheme with an empty name when none was registered. So "mailto" takes
  // this branch, while a custom scheme registered with the web engine goes on to OnBeforeBrowse.
  if (!IsWebScheme(scheme) &&
      !QWebEngineUrlScheme::schemeByName(scheme.toUtf8()).name().size()) {
    CefRefPtr<RequestImpl> request = new RequestImpl();
    request->SetURL(UrlForEmbedder(url));
    request->SetReadOnly(true);
    CefRefPtr<CefFrame> frame = delegate_->NavigatingMainFrame();
    // CEF calls these handlers on the IO thread, but the web engine needs its answer before this
    // method returns, so the result is waited for.
    bool allow = RunOnIOAndWait<bool>(
        [client, browser, frame, request]() {
          CefRefPtr<CefRequestHandler> rh =
              client ? client->GetRequestHandler() : nullptr;
          if (!rh)
            return false;
          bool disable_default = false;
          CefRefPtr<CefResourceRequestHandler> rrh =
              rh->GetResourceRequestHandler(browser, frame, request.get(), true,
                                            false, CefString(),
                                            disable_default);
          // Stays false unless the client sets it: without a handler, nothing is opened on the
          // desktop.
          bool allow_os = false;
          if (rrh)
            rrh->OnProtocolExecution(browser, frame, request.get(), allow_os);
          return allow_os;
        },
        false);
    if (allow)
      QDesktopServices::openUrl(url);
    // Refused even when the desktop took the address, as the page itself has nothing to load.
    return false;
  }

  CefRefPtr<CefRequestHandler> handler =
      client ? client->GetRequestHandler() : nullptr;
  if (!handler) {
    // The navigation is queued even with nobody to ask; otherwise TakeNewDocument would take its
    // commit for a same-document change.
    if (is_main_frame) {
      ExpectNewDocument(url, TransitionFor(type));
      delegate_->OnMainFrameNavigationAllowed(UrlForEmbedder(url));
    }
    return true;
  }
  CefRefPtr<RequestImpl> request = new RequestImpl();
  request->SetURL(UrlForEmbedder(url));
  request->SetMethod(
      type == QWebEnginePage::NavigationTypeFormSubmitted ? "POST" : "GET");
  request->SetResourceType(is_main_frame ? RT_MAIN_FRAME : RT_SUB_FRAME);
  request->SetTransitionType(TransitionFor(type));
  request->SetReadOnly(true);
  CefRefPtr<CefFrame> frame =
      is_main_frame ? delegate_->NavigatingMainFrame()
                    : delegate_->NavigatingSubFrame(UrlForEmbedder(url));
  const bool user_gesture = type == QWebEnginePage::NavigationTypeLinkClicked ||
                            type == QWebEnginePage::NavigationTypeFormSubmitted;
  const bool is_redirect = type == QWebEnginePage::NavigationTypeRedirect;
  // True from the client cancels; returning here leaves no entry in the queue.
  if (handler->OnBeforeBrowse(browser, frame, request.get(), user_gesture,
                              is_redirect)) {
    return false;
  }
  // Checked again because the client's code has just run and may have closed the browser.
  if (is_main_frame && !delegate_->NavigatingBrowserClosed()) {
    ExpectNewDocument(url, TransitionFor(type));
    // The next document's pop-up rule reaches the renderer before it runs.
    delegate_->OnMainFrameNavigationAllowed(UrlForEmbedder(url));
  }
  return true;
}

// Only the newest entry is compared: A, A leaves one entry with the first transition, while A, B,
// A leaves three. At the limit the oldest goes, so a 17th entry pushes out the first.
void Navigation::ExpectNewDocument(const QUrl& url,
                                   cef_transition_type_t transition) {
  constexpr size_t kMaxExpectedDocuments = 16;
  if (!expected_documents_.empty() && expected_documents_.back().url == url)
    return;
  if (expected_documents_.size() == kMaxExpectedDocuments)
    expected_documents_.pop_front();
  expected_documents_.push_back({url, transition});
}

bool Navigation::TakeNewDocument(const QUrl& url) {
  // Searched from the newest, so of two entries with the same address the later one's transition
  // counts.
  for (auto it = expected_documents_.rbegin(); it != expected_documents_.rend();
       ++it) {
    if (it->url != url)
      continue;
    // Read before the erase, which invalidates the iterator. it.base() points just past the match:
    // with A, B, C queued, a commit of B removes A and B and leaves C.
    last_transition_ = it->transition;
    // A frame commits one navigation; those that began before it are gone.
    expected_documents_.erase(expected_documents_.begin(), it.base());
    return true;
  }
  // Without a match, the queue and last_transition_ stay as they were.
  return false;
}

void Navigation::NotifyLoadStartOfSameAddress() {
  // A reload, or a link to the page itself, makes a new document without
  // changing the address: it is known to have committed once it loaded.
  QWebEnginePage* page = delegate_->NavigatingPage();
  // If the address change already took this navigation's entry, it is no longer found here and is
  // not announced twice.
  if (page && TakeNewDocument(page->url()))
    NotifyLoadStart();
}

void Navigation::NotifyLoadStart() {
  // A load start that comes too early is dropped, not kept for later.
  if (delegate_->NavigatingBrowserClosed() ||
      !delegate_->NavigatingBrowserAnnounced())
    return;
  CefRefPtr<CefClient> client = delegate_->NavigationClient();
  CefRefPtr<CefLoadHandler> handler =
      client ? client->GetLoadHandler() : nullptr;
  if (handler) {
    handler->OnLoadStart(delegate_->NavigatingBrowser(),
                         delegate_->NavigatingMainFrame(), last_transition_);
  }
}

void Navigation::ReloadPage(QWebEnginePage::WebAction action) {
  if (delegate_->NavigatingBrowserClosed() || !delegate_->NavigatingPage())
    return;
  const auto reload = [action](QWebEnginePage* page) {
    page->triggerAction(action);
  };
  // This describes the document shown, not the latest request: a POST still under way does not
  // bring up the question.
  if (!document_from_post_) {
    delegate_->StartBrowserNavigation(reload, /*is_reload=*/true);
    return;
  }
  // The web engine resends a POST on reload without asking. The browser
  // owns these navigations: keeping it keeps this.
  CefRefPtr<CefBrowser> keep_alive = delegate_->NavigatingBrowser();
  AskToResendForm(delegate_->NavigatingView(), [keep_alive, this, reload]() {
    // keep_alive keeps the object valid, not the browser open: it may have closed while the user
    // was deciding.
    if (!delegate_->NavigatingBrowserClosed())
      delegate_->StartBrowserNavigation(reload, /*is_reload=*/true);
  });
}

void Navigation::StepHistory(QWebEnginePage::WebAction action) {
  // No step to take is no navigation to wait for.
  QWebEnginePage* page = delegate_->NavigatingPage();
  QWebEngineHistory* history = page ? page->history() : nullptr;
  // Any action other than Back is checked as a step forward.
  if (!history || !(action == QWebEnginePage::Back ? history->canGoBack()
                                                   : history->canGoForward()))
    return;
  delegate_->StartBrowserNavigation(
      [action](QWebEnginePage* page) { page->triggerAction(action); },
      /*is_reload=*/false);
}

}  // namespace cefqt
