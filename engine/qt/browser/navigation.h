// A browser's navigations: the client's OnBeforeBrowse for each one the web
// engine asks about, which address changes of the main frame are new
// documents (and how they were reached) for the client's OnLoadStart, and
// the browser's own reloads and history steps, with the form data a reload
// would send again. UI thread.
#ifndef CEFQT_BROWSER_NAVIGATION_H_
#define CEFQT_BROWSER_NAVIGATION_H_

#include <QUrl>
#include <deque>
#include <functional>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_frame.h"

#include <QWebEnginePage>

class QWidget;

namespace cefqt {

class Navigation {
 public:
  // What the navigations need of their browser.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // The browser's page, and the widget that shows it; null once closed.
    virtual QWebEnginePage* NavigatingPage() = 0;
    virtual QWidget* NavigatingView() = 0;
    virtual bool NavigatingBrowserClosed() = 0;
    // OnAfterCreated has run: the client hears of no load before it.
    virtual bool NavigatingBrowserAnnounced() = 0;
    // The client is asked and told of navigations through its handlers, as
    // of this browser and its frames. The browser also keeps itself (and so
    // these navigations) alive while the user is asked.
    virtual CefRefPtr<CefClient> NavigationClient() = 0;
    virtual CefRefPtr<CefBrowser> NavigatingBrowser() = 0;
    virtual CefRefPtr<CefFrame> NavigatingMainFrame() = 0;
    // A frame for a sub-frame's navigation to |url|, to ask the client with.
    virtual CefRefPtr<CefFrame> NavigatingSubFrame(const std::string& url) = 0;
    // A main-frame navigation to |url| was let through.
    virtual void OnMainFrameNavigationAllowed(const std::string& url) = 0;
    // Runs a navigation the browser starts (see BrowserImpl::StartNavigation).
    virtual void StartBrowserNavigation(
        std::function<void(QWebEnginePage*)> navigate,
        bool is_reload) = 0;
  };

  explicit Navigation(Delegate* delegate);
  Navigation(const Navigation&) = delete;
  Navigation& operator=(const Navigation&) = delete;

  // The page's acceptNavigationRequest: whether the navigation goes on.
  bool OnNavigationRequest(const QUrl& url, int type, bool is_main_frame);
  // A main-frame navigation to a new document at |url| is under way.
  void ExpectNewDocument(const QUrl& url, cef_transition_type_t transition);
  // Whether the main frame's address change to |url| is the commit of a new
  // document (rather than the document changing its own address); if so,
  // forgets that navigation and those expected before it, and takes its
  // transition as the document's.
  bool TakeNewDocument(const QUrl& url);
  // Tells the client that a new document committed in the main frame.
  void NotifyLoadStart();
  // At a load's end: the load start of a new document at the address shown.
  void NotifyLoadStartOfSameAddress();
  // How the main frame's current document was reached.
  cef_transition_type_t last_transition() const { return last_transition_; }

  // The interceptor saw the page's main-frame request (a form sent with POST
  // or not).
  void OnMainFrameRequest(bool is_post) { main_frame_request_post_ = is_post; }
  // The main frame's document is loaded: it came from the last request.
  void OnDocumentLoaded() { document_from_post_ = main_frame_request_post_; }
  // Reloads with |action|; a document made from form data is reloaded only
  // once the user agrees to send the data again.
  void ReloadPage(QWebEnginePage::WebAction action);
  // Back or forward, when there is a step to take.
  void StepHistory(QWebEnginePage::WebAction action);

 private:
  Delegate* const delegate_;
  // How the current document was reached.
  cef_transition_type_t last_transition_ = TT_EXPLICIT;
  // Main-frame navigations to a new document that were let through and have
  // not committed, oldest first. Qt reports every address change of the main
  // frame alike, and no load start for a navigation that begins while
  // another one loads; a document's own changes (history.pushState,
  // fragments) never pass acceptNavigationRequest nor start a load. So an
  // address change to one of these is a new document, any other one is
  // same-document. Bounded: navigations that never commit (a download, a
  // 204 answer, one replaced by the next) leave entries behind.
  struct ExpectedDocument {
    QUrl url;
    cef_transition_type_t transition;
  };
  std::deque<ExpectedDocument> expected_documents_;
  // The last main-frame request was a POST, and the document shown came
  // from one: reloading it would send the form data again.
  bool main_frame_request_post_ = false;
  bool document_from_post_ = false;
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_NAVIGATION_H_
