#include "browser/request_interceptor.h"

#include <QWebEnginePage>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <chrono>
#include <deque>
#include <future>

#include "browser/browser_impl.h"
#include "browser/page_dialog_requests.h"
#include "browser/request_context_impl.h"
#include "browser/request_impl.h"
#include "browser/thread_util.h"
#include "include/base/cef_logging.h"
#include "page_hooks/periphery_hooks.h"

namespace cefqt {

namespace {

constexpr size_t kMaxHints = 64;
// A request waiting for an asynchronous answer is canceled after this long,
// so a lost callback cannot stall the page for good.
constexpr auto kAsyncAnswerLimit = std::chrono::seconds(30);

std::deque<std::pair<QUrl, RequestHint>>& Hints() {
  static auto* hints = new std::deque<std::pair<QUrl, RequestHint>>();
  return *hints;
}

cef_resource_type_t ResourceTypeFor(QWebEngineUrlRequestInfo::ResourceType t) {
  switch (t) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
      return RT_MAIN_FRAME;
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
      return RT_SUB_FRAME;
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
      return RT_STYLESHEET;
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
      return RT_SCRIPT;
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
      return RT_IMAGE;
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
      return RT_FONT_RESOURCE;
    case QWebEngineUrlRequestInfo::ResourceTypeObject:
      return RT_OBJECT;
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
      return RT_MEDIA;
    case QWebEngineUrlRequestInfo::ResourceTypeWorker:
      return RT_WORKER;
    case QWebEngineUrlRequestInfo::ResourceTypeSharedWorker:
      return RT_SHARED_WORKER;
    case QWebEngineUrlRequestInfo::ResourceTypePrefetch:
      return RT_PREFETCH;
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
      return RT_FAVICON;
    case QWebEngineUrlRequestInfo::ResourceTypeXhr:
      return RT_XHR;
    case QWebEngineUrlRequestInfo::ResourceTypePing:
      return RT_PING;
    case QWebEngineUrlRequestInfo::ResourceTypeServiceWorker:
      return RT_SERVICE_WORKER;
    case QWebEngineUrlRequestInfo::ResourceTypeCspReport:
      return RT_CSP_REPORT;
    case QWebEngineUrlRequestInfo::ResourceTypePluginResource:
      return RT_PLUGIN_RESOURCE;
    default:
      return RT_SUB_RESOURCE;
  }
}

cef_transition_type_t TransitionFor(
    QWebEngineUrlRequestInfo::NavigationType t) {
  switch (t) {
    case QWebEngineUrlRequestInfo::NavigationTypeLink:
      return TT_LINK;
    case QWebEngineUrlRequestInfo::NavigationTypeTyped:
      return TT_EXPLICIT;
    case QWebEngineUrlRequestInfo::NavigationTypeFormSubmitted:
      return TT_FORM_SUBMIT;
    case QWebEngineUrlRequestInfo::NavigationTypeBackForward:
      return static_cast<cef_transition_type_t>(TT_EXPLICIT |
                                                TT_FORWARD_BACK_FLAG);
    case QWebEngineUrlRequestInfo::NavigationTypeReload:
      return TT_RELOAD;
    case QWebEngineUrlRequestInfo::NavigationTypeRedirect:
      return static_cast<cef_transition_type_t>(TT_LINK |
                                                TT_SERVER_REDIRECT_FLAG);
    default:
      return TT_LINK;
  }
}

// Answers an RV_CONTINUE_ASYNC decision; dropping it unanswered cancels.
class DecisionCallback : public CefCallback {
 public:
  explicit DecisionCallback(std::shared_ptr<std::promise<bool>> promise)
      : promise_(std::move(promise)) {}
  ~DecisionCallback() override { Answer(false); }
  void Continue() override { Answer(true); }
  void Cancel() override { Answer(false); }

 private:
  void Answer(bool go_on) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!promise_)
      return;
    promise_->set_value(go_on);
    promise_ = nullptr;
  }
  std::mutex lock_;
  std::shared_ptr<std::promise<bool>> promise_;
  IMPLEMENT_REFCOUNTING(DecisionCallback);
};

struct Decision {
  bool cancel = false;
  std::shared_ptr<std::promise<bool>> pending;  // Set for async answers.
};

class RequestInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  RequestInterceptor(BrowserImpl* browser, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent),
        browser_id_(browser->GetIdentifier()) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    // The engine's own questions of its pages are no requests of the page;
    // one goes on only when this page checked it (see
    // page_dialog_requests.h).
    if (IsPageDialogRequest(info.requestUrl())) {
      if (!VouchPageDialogRequest(browser_id_, info.requestUrl()))
        info.block(true);
      return;
    }
    CefRefPtr<CefBrowser> browser = GetBrowserById(browser_id_);
    if (browser && info.resourceType() ==
                       QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
      static_cast<BrowserImpl*>(browser.get())
          ->OnMainFrameRequest(info.requestMethod() == "POST");
    }
    if (PeripheryInterceptRequest(info, browser_id_))
      return;
    if (!browser)
      return;
    const QUrl url = info.requestUrl();
    RequestHint hint;
    hint.browser_id = browser_id_;
    hint.resource_type = ResourceTypeFor(info.resourceType());
    hint.transition_type = TransitionFor(info.navigationType());
    CefRefPtr<RequestImpl> request = new RequestImpl();
    hint.request_id = request->GetIdentifier();
    Hints().emplace_back(url, hint);
    if (Hints().size() > kMaxHints)
      Hints().pop_front();

    request->SetURL(url.toString().toStdString());
    request->SetMethod(info.requestMethod().toStdString());
    request->SetResourceType(hint.resource_type);
    request->SetTransitionType(hint.transition_type);
    request->SetFirstPartyForCookies(
        info.firstPartyUrl().toString().toStdString());
    const bool is_navigation = hint.resource_type == RT_MAIN_FRAME ||
                               hint.resource_type == RT_SUB_FRAME;
    const std::string initiator = info.initiator().toString().toStdString();
    CefRefPtr<CefClient> client = browser->GetHost()->GetClient();
    CefRefPtr<RequestContextImpl> context =
        RequestContextImpl::Get(browser->GetHost()->GetRequestContext());
    CefRefPtr<CefFrame> frame = browser->GetMainFrame();

    Decision decision = RunOnIOAndWait<Decision>(
        [browser, frame, client, context, request, is_navigation, initiator]() {
          Decision result;
          bool disable_default = false;
          CefRefPtr<CefResourceRequestHandler> rrh;
          CefRefPtr<CefRequestHandler> rh =
              client ? client->GetRequestHandler() : nullptr;
          if (rh) {
            rrh = rh->GetResourceRequestHandler(browser, frame, request.get(),
                                                is_navigation, false, initiator,
                                                disable_default);
          }
          if (!rrh && context && context->GetHandler()) {
            rrh = context->GetHandler()->GetResourceRequestHandler(
                browser, frame, request.get(), is_navigation, false, initiator,
                disable_default);
          }
          if (!rrh)
            return result;
          auto promise = std::make_shared<std::promise<bool>>();
          CefRefPtr<DecisionCallback> callback = new DecisionCallback(promise);
          cef_return_value_t rv = rrh->OnBeforeResourceLoad(
              browser, frame, request.get(), callback.get());
          if (rv == RV_CONTINUE_ASYNC) {
            result.pending = promise;
          } else {
            result.cancel = rv == RV_CANCEL;
          }
          return result;
        },
        Decision());
    if (decision.pending) {
      std::future<bool> answer = decision.pending->get_future();
      if (answer.wait_for(kAsyncAnswerLimit) != std::future_status::ready) {
        LOG(WARNING) << "No answer for a request in time; canceled";
        decision.cancel = true;
      } else {
        decision.cancel = !answer.get();
      }
    }
    if (decision.cancel) {
      info.block(true);
      return;
    }
    // A handler may have rewritten the URL or added headers.
    const std::string new_url = request->GetURL().ToString();
    if (new_url != url.toString().toStdString())
      info.redirect(QUrl(QString::fromStdString(new_url)));
    CefRequest::HeaderMap headers;
    request->GetHeaderMap(headers);
    for (const auto& header : headers) {
      info.setHttpHeader(QByteArray::fromStdString(header.first.ToString()),
                         QByteArray::fromStdString(header.second.ToString()));
    }
  }

 private:
  const int browser_id_;
};

}  // namespace

void InstallRequestInterceptor(BrowserImpl* browser, QWebEnginePage* page) {
  // One interceptor per page, owned by it.
  RequestInterceptor* interceptor = nullptr;
  for (QObject* child : page->children()) {
    if (auto* own = dynamic_cast<RequestInterceptor*>(child))
      interceptor = own;
  }
  if (!interceptor)
    interceptor = new RequestInterceptor(browser, page);
  page->setUrlRequestInterceptor(interceptor);
}

bool TakeRequestHint(const QUrl& url, RequestHint* hint) {
  auto& hints = Hints();
  for (auto it = hints.rbegin(); it != hints.rend(); ++it) {
    if (it->first == url) {
      *hint = it->second;
      hints.erase(std::next(it).base());
      return true;
    }
  }
  return false;
}

}  // namespace cefqt
