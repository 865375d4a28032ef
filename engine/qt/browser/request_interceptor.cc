/*
 * Puts web engine requests before the embedder's resource request handlers and applies their
 * answer: block, redirect or set headers. A request reaches the profile's interceptor first, which
 * uses ProfileRequestBook to tell page requests from worker requests and judges only the latter.
 * The page's interceptor then handles its own requests, leaves a hint for the scheme handler and
 * calls JudgeRequest. That function blocks while AskOnIO runs the handlers on the IO thread. The
 * hint list and the books have no lock and rely on being used on the UI thread alone.
 */
#include "browser/request_interceptor.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <unordered_map>
#include <vector>

#include "browser/browser_impl.h"
#include "browser/page_dialog_requests.h"
#include "browser/request_context_impl.h"
#include "browser/request_impl.h"
#include "browser/thread_util.h"
#include "core/host_display.h"
#include "include/base/cef_logging.h"
#include "page_hooks/periphery_hooks.h"

namespace cefqt {

namespace {

// Hints are taken out only by TakeRequestHint, so those for requests that no scheme handler serves
// would pile up. When a 65th is added, the oldest is dropped.
constexpr size_t kMaxHints = 64;
// A request waiting for an asynchronous answer is canceled after this long,
// so a lost callback cannot stall the page for good.
constexpr auto kAsyncAnswerLimit = std::chrono::seconds(30);

// Newest hint at the back. The list is allocated once and not freed, so no static destructor can
// pull it away from late callers at exit.
std::deque<std::pair<QUrl, RequestHint>>& Hints() {
  static auto* hints = new std::deque<std::pair<QUrl, RequestHint>>();
  return *hints;
}

// A type without a case becomes RT_SUB_RESOURCE. The result also decides whether handlers are told
// of a navigation: only RT_MAIN_FRAME and RT_SUB_FRAME count as one.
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

// The result is a core type, to which back/forward moves and redirects add a qualifier flag.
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
      // Combining two enumerators with | gives an integer, so it has to be cast back to the enum.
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
  // The promise is shared with Decision::pending, so it outlives whichever side lets go first.
  explicit DecisionCallback(std::shared_ptr<std::promise<bool>> promise)
      : promise_(std::move(promise)) {}
  // After a synchronous answer this still sets false, but nobody reads it because AskOnIO left
  // pending empty.
  ~DecisionCallback() override { Answer(false); }
  void Continue() override { Answer(true); }
  void Cancel() override { Answer(false); }

 private:
  // The first answer wins. A promise throws when it is set twice, so the pointer is cleared after
  // use; Continue followed by the destructor leaves the answer at true.
  void Answer(bool go_on) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!promise_)
      return;
    promise_->set_value(go_on);
    promise_ = nullptr;
  }
  // The client may keep the callback and answer from a thread of its own, while another one drops
  // it.
  std::mutex lock_;
  std::shared_ptr<std::promise<bool>> promise_;
  IMPLEMENT_REFCOUNTING(DecisionCallback);
};

// The default value lets the request go on, which is the outcome when no handler wants it.
struct Decision {
  bool cancel = false;
  std::shared_ptr<std::promise<bool>> pending;  // Set for async answers.
};

// Who asks: a page's browser, or nobody (a service or shared worker).
struct Asker {
  // All three stay null for a worker's request, which leaves only context_handlers to ask.
  CefRefPtr<CefBrowser> browser;
  CefRefPtr<CefFrame> frame;
  CefRefPtr<CefClient> client;
  // Asked in turn when the client gives no handler; for a worker, every
  // context over the worker's profile.
  std::vector<CefRefPtr<CefRequestContextHandler>> context_handlers;
};

// The resource request handler's answer for |request|, asked on the IO
// thread while the request waits.
Decision AskOnIO(const Asker& asker,
                 CefRefPtr<RequestImpl> request,
                 bool is_navigation,
                 const std::string& initiator) {
  // The lambda holds copies, so the references in it stay valid on the IO thread whatever the
  // caller's variables do.
  return RunOnIOAndWait<Decision>(
      [asker, request, is_navigation, initiator]() {
        Decision result;
        bool disable_default = false;
        CefRefPtr<CefResourceRequestHandler> rrh;
        CefRefPtr<CefRequestHandler> rh =
            asker.client ? asker.client->GetRequestHandler() : nullptr;
        if (rh) {
          rrh = rh->GetResourceRequestHandler(
              asker.browser, asker.frame, request.get(), is_navigation, false,
              initiator, disable_default);
        }
        // The client's handler has precedence. The contexts are asked in order, and the first one
        // that returns a handler ends the search.
        for (const auto& handler : asker.context_handlers) {
          if (rrh)
            break;
          rrh = handler->GetResourceRequestHandler(
              asker.browser, asker.frame, request.get(), is_navigation, false,
              initiator, disable_default);
        }
        if (!rrh)
          return result;
        // Created before the call because the handler may use the callback from inside
        // OnBeforeResourceLoad; the future is then ready as soon as the caller looks at it.
        auto promise = std::make_shared<std::promise<bool>>();
        CefRefPtr<DecisionCallback> callback = new DecisionCallback(promise);
        cef_return_value_t rv = rrh->OnBeforeResourceLoad(
            asker.browser, asker.frame, request.get(), callback.get());
        // The wait for an asynchronous answer is left to the caller, so the IO thread is free for
        // other work, including the client's answer.
        if (rv == RV_CONTINUE_ASYNC) {
          result.pending = promise;
        } else {
          // Only RV_CANCEL refuses; any other synchronous value lets the request pass.
          result.cancel = rv == RV_CANCEL;
        }
        return result;
      },
      Decision());
}

// The request is left writable for the handlers. No headers are copied in, so what JudgeRequest
// later finds in the header map was put there by a handler.
CefRefPtr<RequestImpl> RequestFor(const QWebEngineUrlRequestInfo& info,
                                  const RequestHint& hint) {
  CefRefPtr<RequestImpl> request = new RequestImpl();
  request->SetURL(UrlForEmbedder(info.requestUrl()));
  request->SetMethod(info.requestMethod().toStdString());
  request->SetResourceType(hint.resource_type);
  request->SetTransitionType(hint.transition_type);
  request->SetFirstPartyForCookies(UrlForEmbedder(info.firstPartyUrl()));
  return request;
}

// Runs the handlers' decision for |info| and applies it: refusal, a
// rewritten URL, added headers.
void JudgeRequest(QWebEngineUrlRequestInfo& info,
                  const Asker& asker,
                  CefRefPtr<RequestImpl> request,
                  bool is_navigation) {
  // Kept to tell afterwards whether a handler changed the address.
  const QUrl url = info.requestUrl();
  Decision decision =
      AskOnIO(asker, request, is_navigation, UrlForEmbedder(info.initiator()));
  // This blocks the calling thread. An answer that comes after the limit is harmless: the callback
  // still owns the promise, and its value is simply not read.
  if (decision.pending) {
    std::future<bool> answer = decision.pending->get_future();
    if (answer.wait_for(kAsyncAnswerLimit) != std::future_status::ready) {
      LOG(WARNING) << "No answer for a request in time; canceled";
      decision.cancel = true;
    } else {
      decision.cancel = !answer.get();
    }
  }
  // A refused request returns here, so changes the handler made to its URL or headers are not
  // applied.
  if (decision.cancel) {
    info.block(true);
    return;
  }
  // A handler may have rewritten the URL or added headers.
  const std::string new_url = request->GetURL().ToString();
  // Both sides are in the form UrlForEmbedder gives. Comparing with the raw URL would redirect
  // requests nobody touched whenever the two forms differ.
  if (new_url != UrlForEmbedder(url))
    info.redirect(QUrl(QString::fromStdString(new_url)));
  CefRequest::HeaderMap headers;
  request->GetHeaderMap(headers);
  for (const auto& header : headers) {
    info.setHttpHeader(QByteArray::fromStdString(header.first.ToString()),
                       QByteArray::fromStdString(header.second.ToString()));
  }
}

// What tells a profile's page requests from its workers' requests. The web
// engine asks the profile's interceptor first and a page's interceptor only
// when there is a page, and says nothing of the page to the first; but it
// names as first party a page's document URL, and a worker's script URL for
// a worker's requests. UI thread.
class ProfileRequestBook {
 public:
  // Creates an empty book on first use. A call after Forget would therefore bring back an entry
  // for a profile that is gone.
  static ProfileRequestBook& For(QWebEngineProfile* profile) {
    return Books()[profile];
  }
  // The profile is going: its pages went first.
  static void Forget(QWebEngineProfile* profile) { Books().erase(profile); }

  // The subscript makes an empty entry, so IsPageRequest can compare against the page's own URLs
  // before any first party was noted.
  void AddPage(QWebEnginePage* page) { pages_[page]; }
  void RemovePage(QWebEnginePage* page) { pages_.erase(page); }

  // Only a repeat of the latest entry is skipped: A, A, B, A is kept as A, B, A. Past 16 entries
  // the oldest goes.
  void NotePageFirstParty(QWebEnginePage* page, const QUrl& first_party) {
    std::deque<QUrl>& recent = pages_[page];
    if (!recent.empty() && recent.back() == first_party)
      return;
    recent.push_back(first_party);
    if (recent.size() > kRecentFirstParties)
      recent.pop_front();
  }

  // Unlike the page lists, this one is searched in full, so a script is kept once however often it
  // is fetched. The 257th distinct script pushes out the oldest.
  void NoteWorkerScript(const QUrl& script) {
    if (std::find(worker_scripts_.begin(), worker_scripts_.end(), script) !=
        worker_scripts_.end()) {
      return;
    }
    worker_scripts_.push_back(script);
    if (worker_scripts_.size() > kRecentWorkerScripts)
      worker_scripts_.pop_front();
  }

  // A worker's request when in doubt: an unjudged tracker is worse than a
  // page's request judged once more by the profile's handlers.
  bool IsPageRequest(const QWebEngineUrlRequestInfo& info) const {
    switch (info.resourceType()) {
      case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
      case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
      case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame:
      case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
        return true;  // Navigations always have their frame.
      case QWebEngineUrlRequestInfo::ResourceTypeServiceWorker:
        return false;
      default:
        break;
    }
    // Worker scripts are looked up before pages, so a URL known as both counts as a worker's, in
    // keeping with the rule for doubtful cases.
    const QUrl first_party = info.firstPartyUrl();
    if (std::find(worker_scripts_.begin(), worker_scripts_.end(),
                  first_party) != worker_scripts_.end()) {
      return false;
    }
    // The page pointers are dereferenced here, which is why an interceptor's destructor has to
    // take its page out of the book.
    for (const auto& [page, recent] : pages_) {
      // A page may be showing one document while it loads another, and requests of an earlier
      // document may still arrive. Hence the current URL, the requested one and the recent first
      // parties are all compared.
      if (page->url() == first_party || page->requestedUrl() == first_party ||
          std::find(recent.begin(), recent.end(), first_party) !=
              recent.end()) {
        return true;
      }
    }
    return false;
  }

 private:
  static std::unordered_map<QWebEngineProfile*, ProfileRequestBook>& Books() {
    static auto* books =
        new std::unordered_map<QWebEngineProfile*, ProfileRequestBook>();
    return *books;
  }

  // The limits keep long-lived pages and profiles from growing these lists without end. A script
  // or first party that has dropped out no longer helps to recognize a request.
  static constexpr size_t kRecentFirstParties = 16;
  static constexpr size_t kRecentWorkerScripts = 256;
  std::unordered_map<QWebEnginePage*, std::deque<QUrl>> pages_;
  std::deque<QUrl> worker_scripts_;
};

// Leaves request_id at 0; the page's interceptor fills it in once the request object exists.
RequestHint HintFor(const QWebEngineUrlRequestInfo& info, int browser_id) {
  RequestHint hint;
  hint.browser_id = browser_id;
  hint.resource_type = ResourceTypeFor(info.resourceType());
  hint.transition_type = TransitionFor(info.navigationType());
  return hint;
}

// Judges the requests of one page. It is a child of the page, and registers the page in the
// profile's book for as long as it lives itself.
class RequestInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  RequestInterceptor(BrowserImpl* browser, QWebEnginePage* page)
      : QWebEngineUrlRequestInterceptor(page),
        browser_id_(browser->GetIdentifier()),
        page_(page),
        profile_(page->profile()) {
    ProfileRequestBook::For(profile_).AddPage(page_);
  }
  ~RequestInterceptor() override {
    ProfileRequestBook::For(profile_).RemovePage(page_);
  }

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    // The engine's own questions of its pages are no requests of the page;
    // one goes on only when this page checked it (see
    // page_dialog_requests.h).
    if (IsPageDialogRequest(info.requestUrl())) {
      if (!VouchPageDialogRequest(browser_id_, info.requestUrl()))
        info.block(true);
      return;
    }
    ProfileRequestBook& book = ProfileRequestBook::For(profile_);
    // Noted for the requests that follow: the profile's interceptor has already run for this one.
    book.NotePageFirstParty(page_, info.firstPartyUrl());
    // A main frame's URL is about to become the first party of its subresources. Noting it now
    // lets the profile's interceptor recognize them even if the page does not report that URL yet.
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
      book.NotePageFirstParty(page_, info.requestUrl());
    CefRefPtr<CefBrowser> browser = GetBrowserById(browser_id_);
    if (browser && info.resourceType() ==
                       QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
      static_cast<BrowserImpl*>(browser.get())
          ->OnMainFrameRequest(info.requestMethod() == "POST");
    }
    // True ends the matter here: no hint is stored and the client is not asked.
    if (PeripheryInterceptRequest(info, browser_id_))
      return;
    if (!browser)
      return;
    RequestHint hint = HintFor(info, browser_id_);
    CefRefPtr<RequestImpl> request = RequestFor(info, hint);
    // Ties the hint to this object, so the scheme handler's request can carry the same identifier.
    hint.request_id = request->GetIdentifier();
    // Stored under the URL as requested, before the handlers can rewrite it. A request that is
    // then blocked leaves its hint behind until the size limit removes it.
    Hints().emplace_back(info.requestUrl(), hint);
    if (Hints().size() > kMaxHints)
      Hints().pop_front();

    Asker asker;
    asker.browser = browser;
    asker.frame = browser->GetMainFrame();
    asker.client = browser->GetHost()->GetClient();
    CefRefPtr<RequestContextImpl> context =
        RequestContextImpl::Get(browser->GetHost()->GetRequestContext());
    // Used only when the client returns no resource request handler of its own.
    if (context && context->GetHandler())
      asker.context_handlers.push_back(context->GetHandler());
    const bool is_navigation = hint.resource_type == RT_MAIN_FRAME ||
                               hint.resource_type == RT_SUB_FRAME;
    JudgeRequest(info, asker, request, is_navigation);
  }

 private:
  const int browser_id_;
  QWebEnginePage* const page_;
  QWebEngineProfile* const profile_;
};

// Every request of a profile passes here first. A page's requests are left
// to the page's own interceptor, which runs next; the others (service and
// shared workers) are judged here with no browser and no frame, by the
// handlers of the contexts over the profile.
class ProfileRequestInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  ProfileRequestInterceptor(std::shared_ptr<ProfileState> state,
                            QWebEngineProfile* profile)
      : QWebEngineUrlRequestInterceptor(profile),
        state_(state),
        profile_(profile) {}
  // The page interceptors' destructors look the book up through For, so they have to run before
  // this.
  ~ProfileRequestInterceptor() override {
    ProfileRequestBook::Forget(profile_);
  }

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (IsPageDialogRequest(info.requestUrl()))
      return;
    ProfileRequestBook& book = ProfileRequestBook::For(profile_);
    const auto type = info.resourceType();
    // Noted before the test below, because later requests of the worker name this script as their
    // first party.
    if (type == QWebEngineUrlRequestInfo::ResourceTypeServiceWorker ||
        type == QWebEngineUrlRequestInfo::ResourceTypeSharedWorker) {
      book.NoteWorkerScript(info.requestUrl());
    }
    if (book.IsPageRequest(info))
      return;
    // Held weakly, so the interceptor does not keep the profile's state alive. Once the state is
    // gone, requests go on without being judged.
    std::shared_ptr<ProfileState> state = state_.lock();
    if (!state)
      return;
    Asker asker;
    asker.context_handlers = state->ContextHandlers();
    if (asker.context_handlers.empty())
      return;
    // Browser id 0 stands for no page. The hint serves only to fill in the request and is not
    // stored, so TakeRequestHint does not find it.
    CefRefPtr<RequestImpl> request = RequestFor(info, HintFor(info, 0));
    JudgeRequest(info, asker, request, false);
  }

 private:
  const std::weak_ptr<ProfileState> state_;
  QWebEngineProfile* const profile_;
};

}  // namespace

void InstallRequestInterceptor(BrowserImpl* browser, QWebEnginePage* page) {
  // One interceptor per page, owned by it.
  RequestInterceptor* interceptor = nullptr;
  // Looks for an interceptor from an earlier call and reuses it. A second child would register the
  // page again, and the first of the two to be destroyed would remove the shared entry.
  for (QObject* child : page->children()) {
    if (auto* own = dynamic_cast<RequestInterceptor*>(child))
      interceptor = own;
  }
  if (!interceptor)
    interceptor = new RequestInterceptor(browser, page);
  page->setUrlRequestInterceptor(interceptor);
}

void InstallProfileRequestInterceptor(std::shared_ptr<ProfileState> state,
                                      QWebEngineProfile* profile) {
  // The profile is passed as QObject parent and deletes the interceptor with itself.
  profile->setUrlRequestInterceptor(
      new ProfileRequestInterceptor(std::move(state), profile));
}

// Searches from the back, so with hints A1, B1, A2 a call for A takes A2 and leaves A1 and B1.
// Each hint is handed out once; on a miss the caller's hint is left untouched.
bool TakeRequestHint(const QUrl& url, RequestHint* hint) {
  auto& hints = Hints();
  for (auto it = hints.rbegin(); it != hints.rend(); ++it) {
    if (it->first == url) {
      *hint = it->second;
      // A reverse iterator's base lies one place after its element. With the match at index 2,
      // it.base() is index 3, and the base of the next reverse step is index 2, the one to erase.
      hints.erase(std::next(it).base());
      return true;
    }
  }
  return false;
}

}  // namespace cefqt
