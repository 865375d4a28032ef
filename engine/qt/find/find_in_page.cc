#include "find/find_in_page.h"

#include <QObject>
#include <QPointer>
#include <QScopedValueRollback>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "browser/browser_impl.h"
#include "browser/request_impl.h"
#include "include/cef_find_handler.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {

namespace {

constexpr char kSessionName[] = "cefqt-find-session";

// The search state of one page, owned by the page. The page reports each
// search's outcome once; the report goes to the client of the browser that
// asked, under the identifier of the search it belongs to.
class FindSession : public QObject {
 public:
  FindSession(BrowserImpl* browser, QWebEnginePage* page)
      : QObject(page), browser_id_(browser->GetIdentifier()) {
    setObjectName(kSessionName);
    QObject::connect(
        page, &QWebEnginePage::findTextFinished, this,
        [this](const QWebEngineFindTextResult& result) { Report(result); });
  }

  static FindSession* Of(BrowserImpl* browser) {
    QWebEnginePage* page = browser->page();
    if (!page) {
      return nullptr;
    }
    auto* session =
        page->findChild<FindSession*>(kSessionName, Qt::FindDirectChildrenOnly);
    return session ? session : new FindSession(browser, page);
  }

  void Find(BrowserImpl* browser,
            const QString& text,
            bool forward,
            bool match_case,
            bool find_next) {
    if (!find_next || text != text_ || match_case != match_case_) {
      // The web engine takes the same text again as a step to the next
      // match, whatever the case rule: a new search starts from nothing.
      if (text == text_) {
        QScopedValueRollback<bool> stopping(stopping_, true);
        browser->page()->findText(QString());
      }
      ++identifier_;
      text_ = text;
      match_case_ = match_case;
    }
    QWebEnginePage::FindFlags flags;
    if (!forward) {
      flags |= QWebEnginePage::FindBackward;
    }
    if (match_case) {
      flags |= QWebEnginePage::FindCaseSensitively;
    }
    browser->page()->findText(text, flags);
  }

  void Stop(QWebEnginePage* page, bool clear_selection) {
    // Answers still on their way belong to no search any more.
    text_.clear();
    page->findText(QString());
    if (clear_selection) {
      page->runJavaScript(
          "window.getSelection && window.getSelection().removeAllRanges();",
          QWebEngineScript::ApplicationWorld);
    }
  }

 private:
  void Report(const QWebEngineFindTextResult& result) {
    if (text_.isEmpty() || stopping_) {
      return;
    }
    // Looked up by id: the page outlives no browser, but a closing browser
    // is no longer found.
    CefRefPtr<CefBrowser> browser = GetBrowserById(browser_id_);
    CefRefPtr<CefClient> client =
        browser ? browser->GetHost()->GetClient() : nullptr;
    CefRefPtr<CefFindHandler> handler =
        client ? client->GetFindHandler() : nullptr;
    if (!handler) {
      return;
    }
    handler->OnFindResult(browser, identifier_, result.numberOfMatches(),
                          CefRect(), result.activeMatch(),
                          /*finalUpdate=*/true);
  }

  const int browser_id_;
  int identifier_ = 0;
  QString text_;
  bool match_case_ = false;
  bool stopping_ = false;
};

}  // namespace

void FindInPage(BrowserImpl* browser,
                const CefString& text,
                bool forward,
                bool match_case,
                bool find_next) {
  CEF_REQUIRE_UI_THREAD();
  const QString search = QString::fromStdString(text.ToString());
  if (search.isEmpty()) {
    StopFindingInPage(browser, /*clear_selection=*/false);
    return;
  }
  if (FindSession* session = FindSession::Of(browser)) {
    session->Find(browser, search, forward, match_case, find_next);
  }
}

void StopFindingInPage(BrowserImpl* browser, bool clear_selection) {
  CEF_REQUIRE_UI_THREAD();
  QWebEnginePage* page = browser->page();
  if (!page) {
    return;
  }
  if (auto* session = page->findChild<FindSession*>(
          kSessionName, Qt::FindDirectChildrenOnly)) {
    session->Stop(page, clear_selection);
  }
}

}  // namespace cefqt
