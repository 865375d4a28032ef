#include "browser/load_state.h"

#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <algorithm>
#include <vector>

#include "browser/page_scripts_check.h"
#include "browser/scheme_impl.h"
#include "core/host_display.h"
#include "include/base/cef_logging.h"
#include "qt/core/startup_trace.h"

namespace cefqt {

namespace {
// How often a load the web engine does not report is looked at.
constexpr int kUntrackedLoadPollMs = 50;
// Reloads of a document that came without the page's scripts before its
// load is told as it is.
constexpr int kMaxScriptsReloads = 2;
}  // namespace

LoadState::LoadState(Delegate* delegate, int browser_id)
    : delegate_(delegate), browser_id_(browser_id) {}

void LoadState::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
  if (delegate_->LoadingBrowserClosed())
    return;
  CefRefPtr<CefBrowser> browser = delegate_->LoadingBrowser();
  CefRefPtr<CefLoadHandler> handler = delegate_->LoadHandler();
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus: {
      TraceLoad(info, "load starts");
      // A load that ended while its document was still being checked is
      // told before the next one starts.
      FinishCheckedLoad();
      ForgetUntrackedLoad();
      browser_navigations_at_start_ = browser_navigations_;
      {
        std::lock_guard<std::mutex> guard(lock_);
        loading_ = true;
      }
      delegate_->OnLoadStarted(info.url());
      NotifyLoadingState();
      return;
    }
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      TraceLoad(info, "load finished");
      CheckDocumentThenFinish(info);
      return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      delegate_->OnLoadFinished();
      if (handler) {
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpErrorDomain) {
          handler->OnLoadEnd(browser, delegate_->LoadingMainFrame(),
                             info.errorCode());
        } else {
          int code = info.errorCode();
          if (code > 0)
            code = -code;
          if (code == 0)
            code = ERR_FAILED;
          handler->OnLoadError(browser, delegate_->LoadingMainFrame(),
                               static_cast<cef_errorcode_t>(code),
                               info.errorString().toStdString(),
                               UrlForEmbedder(info.url()));
        }
      }
      break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      if (handler) {
        handler->OnLoadError(browser, delegate_->LoadingMainFrame(),
                             ERR_ABORTED, "net::ERR_ABORTED",
                             UrlForEmbedder(info.url()));
      }
      break;
  }
  EndReportedLoad();
}

void LoadState::CheckDocumentThenFinish(const QWebEngineLoadingInfo& info) {
  const int check = ++document_check_;
  checked_load_ = info;
  QPointer<QWebEnginePage> page(delegate_->LoadingPage());
  // The browser owns this state: keeping it keeps this.
  CefRefPtr<CefBrowser> keep_alive = delegate_->LoadingBrowser();
  LoadState* self = this;
  CheckPageScripts(page, [keep_alive, self, page, check](PageScripts found) {
    if (!page || self->delegate_->LoadingBrowserClosed() ||
        self->document_check_ != check || !self->checked_load_)
      return;
    // A reload would cancel a navigation the browser asked for since this
    // load started, whose document is checked in its turn.
    const bool superseded =
        self->browser_navigations_ != self->browser_navigations_at_start_;
    if (found == PageScripts::kMissing && !superseded &&
        self->scripts_reloads_ < kMaxScriptsReloads) {
      ++self->scripts_reloads_;
      LOG(WARNING) << "A document came without the page's scripts; loading "
                      "it again.";
      // Still loading: the reload's start and end are this load's.
      self->checked_load_.reset();
      page->triggerAction(QWebEnginePage::Reload);
      return;
    }
    if (found == PageScripts::kPresent)
      self->scripts_reloads_ = 0;
    self->FinishCheckedLoad();
  });
}

void LoadState::FinishCheckedLoad() {
  ++document_check_;
  if (!checked_load_)
    return;
  checked_load_.reset();
  delegate_->OnLoadFinished();
  if (CefRefPtr<CefLoadHandler> handler = delegate_->LoadHandler()) {
    handler->OnLoadEnd(delegate_->LoadingBrowser(),
                       delegate_->LoadingMainFrame(), 200);
  }
  EndReportedLoad();
}

void LoadState::EndReportedLoad() {
  delegate_->OnLoadEnded();
  ForgetUntrackedLoad();
  {
    std::lock_guard<std::mutex> guard(lock_);
    loading_ = false;
  }
  if (!delegate_->LoadingBrowserClosed())
    NotifyLoadingState();
}

void LoadState::TraceLoad(const QWebEngineLoadingInfo& info,
                          const char* what) const {
  if (!StartupTraceEnabled())
    return;
  QWebEnginePage* page = delegate_->LoadingPage();
  // A private window's addresses stay out of every output; the
  // application's own pages are no one's addresses.
  const std::vector<std::string> app_schemes = CustomSchemeNames();
  const bool app_page =
      std::find(app_schemes.begin(), app_schemes.end(),
                info.url().scheme().toStdString()) != app_schemes.end();
  const bool private_window = page->profile()->isOffTheRecord();
  // The renderer's process id lets benchmarks tell the renderers of the
  // window's pages apart.
  StartupTrace("browser %d: %s %.120s, renderer %lld", browser_id_, what,
               private_window && !app_page
                   ? "(private)"
                   : info.url().toString().toUtf8().constData(),
               static_cast<long long>(page->renderProcessPid()));
}

void LoadState::BeginUntrackedLoad() {
  // The web engine reports no load for a navigation that began while the
  // last document was still loading and commits after that one finished:
  // the new document would pass for loaded while still empty. Its load is
  // followed here, from its commit until its document is complete.
  const int load = ++untracked_load_;
  following_untracked_load_ = true;
  bool was_loading;
  {
    std::lock_guard<std::mutex> guard(lock_);
    was_loading = loading_;
    loading_ = true;
  }
  delegate_->OnNewDocumentLoads();
  if (!was_loading)
    NotifyLoadingState();
  AwaitUntrackedLoadEnd(load);
}

void LoadState::AwaitUntrackedLoadEnd(int load) {
  QPointer<QWebEnginePage> page(delegate_->LoadingPage());
  // The browser owns this state: keeping it keeps this.
  CefRefPtr<CefBrowser> keep_alive = delegate_->LoadingBrowser();
  LoadState* self = this;
  page->runJavaScript(
      QStringLiteral("document.readyState"), QWebEngineScript::ApplicationWorld,
      [keep_alive, self, page, load](const QVariant& state) {
        if (!page || self->delegate_->LoadingBrowserClosed() ||
            self->untracked_load_ != load)
          return;
        if (state.toString() != QLatin1String("complete")) {
          QTimer::singleShot(kUntrackedLoadPollMs, page,
                             [keep_alive, self, load] {
                               if (!self->delegate_->LoadingBrowserClosed() &&
                                   self->untracked_load_ == load)
                                 self->AwaitUntrackedLoadEnd(load);
                             });
          return;
        }
        self->EndUntrackedLoad(/*stopped=*/false);
      });
}

void LoadState::EndUntrackedLoad(bool stopped) {
  ForgetUntrackedLoad();
  delegate_->OnFollowedLoadFinished();
  CefRefPtr<CefLoadHandler> handler = delegate_->LoadHandler();
  if (handler && stopped) {
    handler->OnLoadError(delegate_->LoadingBrowser(),
                         delegate_->LoadingMainFrame(), ERR_ABORTED,
                         "net::ERR_ABORTED", url());
  } else if (handler) {
    handler->OnLoadEnd(delegate_->LoadingBrowser(),
                       delegate_->LoadingMainFrame(), 200);
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    loading_ = false;
  }
  if (!delegate_->LoadingBrowserClosed())
    NotifyLoadingState();
}

void LoadState::StopUntrackedLoad() {
  if (following_untracked_load_)
    EndUntrackedLoad(/*stopped=*/true);
}

void LoadState::ForgetUntrackedLoad() {
  ++untracked_load_;
  following_untracked_load_ = false;
}

void LoadState::SetAddress(const std::string& url) {
  std::lock_guard<std::mutex> guard(lock_);
  url_ = url;
  has_document_ = true;
}

bool LoadState::HistoryStepsChanged() {
  QWebEngineHistory* history = delegate_->LoadingPage()->history();
  std::lock_guard<std::mutex> guard(lock_);
  return can_go_back_ != history->canGoBack() ||
         can_go_forward_ != history->canGoForward();
}

void LoadState::NotifyLoadingState() {
  QWebEngineHistory* history = delegate_->LoadingPage()->history();
  bool loading, back, forward;
  {
    std::lock_guard<std::mutex> guard(lock_);
    can_go_back_ = history->canGoBack();
    can_go_forward_ = history->canGoForward();
    loading = loading_;
    back = can_go_back_;
    forward = can_go_forward_;
  }
  CefRefPtr<CefLoadHandler> handler = delegate_->LoadHandler();
  if (handler) {
    handler->OnLoadingStateChange(delegate_->LoadingBrowser(), loading, back,
                                  forward);
  }
}

std::string LoadState::url() {
  std::lock_guard<std::mutex> guard(lock_);
  return url_;
}
bool LoadState::loading() {
  std::lock_guard<std::mutex> guard(lock_);
  return loading_;
}
bool LoadState::can_go_back() {
  std::lock_guard<std::mutex> guard(lock_);
  return can_go_back_;
}
bool LoadState::can_go_forward() {
  std::lock_guard<std::mutex> guard(lock_);
  return can_go_forward_;
}
bool LoadState::has_document() {
  std::lock_guard<std::mutex> guard(lock_);
  return has_document_;
}

}  // namespace cefqt
