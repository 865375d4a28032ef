/*
 * Registers custom URL schemes with the web engine and serves their requests from the embedder's
 * resource handlers. SchemeHandlerQt::requestStarted finds a handler on the IO thread and passes
 * it to RunResourceHandler, which collects the whole response before answering the job. A shared
 * Run moves through the steps: open on the worker thread, headers on the IO thread, read on the
 * worker thread, with the older interfaces as fallbacks on the IO thread. The result comes back on
 * the UI thread. One lock guards the scheme names and the global factories.
 */
#include "browser/scheme_impl.h"

#include <QBuffer>
#include <QMap>
#include <QMimeDatabase>
#include <QPointer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "browser/request_context_impl.h"
#include "browser/request_impl.h"
#include "browser/request_interceptor.h"
#include "browser/thread_util.h"
#include "core/host_display.h"
#include "include/base/cef_logging.h"
#include "include/cef_client.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {

namespace {

// Size of Run's buffer and the most a handler is asked for at once, 65536 bytes.
constexpr int kReadChunk = 64 * 1024;
// The body is held in memory until it is complete, hence a limit. 4096 full chunks fit exactly;
// one more byte ends the run with ERR_FILE_TOO_BIG.
constexpr size_t kMaxBody = 256u * 1024u * 1024u;
// Worker thread for Open/Read: neither the UI nor the IO thread.
constexpr CefThreadId kWorkerThread = TID_FILE_USER_BLOCKING;

// Guards CustomSchemes() and GlobalFactories(). It is not recursive, so a function that holds it
// must not call another that takes it.
std::mutex g_scheme_lock;
std::set<std::string>& CustomSchemes() {
  static auto* schemes = new std::set<std::string>();
  return *schemes;
}
// Keyed by lower-case scheme and host. An entry with an empty host serves each host of the scheme
// that has no entry of its own.
std::map<std::pair<std::string, std::string>,
         CefRefPtr<CefSchemeHandlerFactory>>&
GlobalFactories() {
  static auto* factories = new std::map<std::pair<std::string, std::string>,
                                        CefRefPtr<CefSchemeHandlerFactory>>();
  return *factories;
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char above 127 can have.
std::string Lower(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Expects a letter first, then letters, digits, plus, minus or dot. "app+v2" passes; "2app",
// "my_app" and an empty name do not.
bool IsValidSchemeName(const std::string& name) {
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])))
    return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' &&
        c != '.')
      return false;
  }
  return true;
}

// Expects a lower-case name, as the comparison is exact; AddCustomScheme lowers it first.
bool IsBuiltInScheme(const std::string& name) {
  static const char* kBuiltIn[] = {
      "http",   "https", "file",       "ftp",         "data",
      "about",  "blob",  "javascript", "ws",          "wss",
      "chrome", "qrc",   "filesystem", "view-source", "devtools"};
  for (const char* s : kBuiltIn) {
    if (name == s)
      return true;
  }
  return false;
}

class SchemeRegistrarImpl : public CefSchemeRegistrar {
 public:
  bool AddCustomScheme(const CefString& scheme_name, int options) override {
    const std::string name = Lower(scheme_name.ToString());
    if (!IsValidSchemeName(name) || IsBuiltInScheme(name))
      return false;
    {
      std::lock_guard<std::mutex> guard(g_scheme_lock);
      // The insert is test and registration in one step, so of two calls with the same name only
      // the first goes on to Qt. The lock is released before Qt is called.
      if (!CustomSchemes().insert(name).second)
        return false;
    }
    QWebEngineUrlScheme scheme(QByteArray::fromStdString(name));
    // A standard scheme is parsed with a host, which is what lets factories be looked up by
    // domain. Otherwise what follows the scheme is a plain path and the host is empty.
    scheme.setSyntax((options & CEF_SCHEME_OPTION_STANDARD)
                         ? QWebEngineUrlScheme::Syntax::Host
                         : QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::Flags flags;
    if (options & CEF_SCHEME_OPTION_SECURE)
      flags |= QWebEngineUrlScheme::SecureScheme;
    if (options & CEF_SCHEME_OPTION_LOCAL)
      flags |= QWebEngineUrlScheme::LocalScheme;
    if (options & CEF_SCHEME_OPTION_CORS_ENABLED)
      flags |= QWebEngineUrlScheme::CorsEnabled;
    if (options & CEF_SCHEME_OPTION_CSP_BYPASSING)
      flags |= QWebEngineUrlScheme::ContentSecurityPolicyIgnored;
    // The web engine has no switch for fetch(); pages use XMLHttpRequest.
    scheme.setFlags(flags);
    // Qt takes schemes only early at startup, before the application object exists, so this has to
    // run by then.
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
  }
};

// One run of a resource handler. Steps hop between threads; `canceled`
// stops them.
struct Run : public std::enable_shared_from_this<Run> {
  // Callbacks and posted steps hold the Run by shared_ptr, which keeps handler and buffer alive
  // while any of them is outstanding.
  CefRefPtr<CefResourceHandler> handler;
  CefRefPtr<CefRequest> request;
  std::function<void(const ResourceResult&)> done;
  ResourceResult result;
  // Reused for each read. The handler may fill it until it answers, so a new read starts only
  // after the previous one was appended.
  std::vector<char> buffer = std::vector<char>(kReadChunk);
  std::atomic<bool> canceled{false};
  std::atomic<bool> finished{false};

  // Only the first call counts, whichever step makes it. `done` runs on the UI thread and is
  // skipped when the run was canceled in the meantime; clearing it there also releases what it
  // captured.
  void Finish(bool ok) {
    if (finished.exchange(true))
      return;
    result.ok = ok;
    auto self = shared_from_this();
    PostTo(TID_UI, [self]() {
      if (!self->canceled && self->done)
        self->done(self->result);
      self->done = nullptr;
    });
  }
  void Fail(cef_errorcode_t error) {
    result.error = error;
    Finish(false);
  }
};

// Runs a continuation once, on the given thread; a callback dropped without
// an answer counts as a cancel.
class OnceCallback : public CefCallback {
 public:
  // `thread` is where the next step runs, not where the handler has to answer.
  OnceCallback(CefThreadId thread, std::function<void(bool)> next)
      : thread_(thread), next_(std::move(next)) {}
  ~OnceCallback() override { Answer(false); }
  void Continue() override { Answer(true); }
  void Cancel() override { Answer(false); }
  // The step answered synchronously; the callback must stay silent.
  void Disarm() {
    // Without this, dropping the callback after a synchronous answer would run the destructor's
    // cancel and fail a run that is going well.
    std::lock_guard<std::mutex> guard(lock_);
    next_ = nullptr;
  }

 private:
  void Answer(bool go_on) {
    // Moved out under the lock, so that of two answers only one finds it. Emptying next_ also
    // breaks the cycle of run, handler and callback when the handler keeps the callback.
    std::function<void(bool)> next;
    {
      std::lock_guard<std::mutex> guard(lock_);
      next = std::move(next_);
      next_ = nullptr;
    }
    // Posted rather than called, so the next step does not run inside the handler's own call.
    if (next)
      PostTo(thread_, [next, go_on]() { next(go_on); });
  }
  const CefThreadId thread_;
  std::mutex lock_;
  std::function<void(bool)> next_;
  IMPLEMENT_REFCOUNTING(OnceCallback);
};

// The counterpart of OnceCallback for Read: it passes a byte count and always continues on the
// worker thread. Dropped unanswered, it reports -1, which ends the run with ERR_FAILED.
class ReadCallback : public CefResourceReadCallback {
 public:
  explicit ReadCallback(std::function<void(int)> next)
      : next_(std::move(next)) {}
  ~ReadCallback() override { Answer(-1); }
  void Continue(int bytes_read) override { Answer(bytes_read); }
  void Disarm() {
    std::lock_guard<std::mutex> guard(lock_);
    next_ = nullptr;
  }

 private:
  void Answer(int bytes) {
    std::function<void(int)> next;
    {
      std::lock_guard<std::mutex> guard(lock_);
      next = std::move(next_);
      next_ = nullptr;
    }
    if (next)
      PostTo(kWorkerThread, [next, bytes]() { next(bytes); });
  }
  std::mutex lock_;
  std::function<void(int)> next_;
  IMPLEMENT_REFCOUNTING(ReadCallback);
};

void ReadStep(std::shared_ptr<Run> run);
void ReadResponseStep(std::shared_ptr<Run> run);
void HeadersStep(std::shared_ptr<Run> run);

// Expects a positive count, which both callers check. On false the run has already failed and the
// caller must simply stop.
bool Append(std::shared_ptr<Run> run, int bytes) {
  if (run->result.body.size() + bytes > kMaxBody) {
    run->Fail(ERR_FILE_TOO_BIG);
    return false;
  }
  run->result.body.append(run->buffer.data(), bytes);
  return true;
}

// Worker thread.
void ReadStep(std::shared_ptr<Run> run) {
  // Synchronous reads loop here instead of recursing, so a long body does not deepen the stack. An
  // asynchronous answer enters the function afresh.
  while (!run->canceled) {
    int bytes_read = 0;
    // Made anew for each read because a callback answers once. A count above zero is appended and
    // reading goes on, zero is the end of the body, and a negative count is a failure.
    CefRefPtr<ReadCallback> callback = new ReadCallback([run](int bytes) {
      if (run->canceled)
        return;
      if (bytes > 0) {
        if (Append(run, bytes))
          ReadStep(run);
      } else if (bytes == 0) {
        run->Finish(true);
      } else {
        run->Fail(ERR_FAILED);
      }
    });
    const bool more = run->handler->Read(run->buffer.data(), kReadChunk,
                                         bytes_read, callback.get());
    if (more && bytes_read == 0)
      return;  // The handler answers through the callback.
    // From here on the answer was synchronous; the callback has to be silenced before it is
    // dropped.
    callback->Disarm();
    if (more && bytes_read > 0) {
      if (!Append(run, bytes_read))
        return;
      continue;
    }
    // False with -1 means that the handler does not implement Read, so the run moves to
    // ReadResponse on the IO thread.
    if (!more && bytes_read == -1) {
      PostTo(TID_IO, [run]() { ReadResponseStep(run); });
      return;
    }
    // Other negative counts are taken as error codes: a count of -2 fails the run with error -2.
    // Zero without more data is the normal end.
    if (bytes_read < 0)
      run->Fail(static_cast<cef_errorcode_t>(bytes_read));
    else
      run->Finish(true);
    return;
  }
}

// IO thread; the older read interface.
void ReadResponseStep(std::shared_ptr<Run> run) {
  while (!run->canceled) {
    int bytes_read = 0;
    // Here Continue brings no byte count; it only says that data is ready, so ReadResponse is
    // called again.
    CefRefPtr<OnceCallback> callback =
        new OnceCallback(TID_IO, [run](bool go_on) {
          if (go_on)
            ReadResponseStep(run);
          else
            run->Fail(ERR_ABORTED);
        });
    const bool more = run->handler->ReadResponse(run->buffer.data(), kReadChunk,
                                                 bytes_read, callback.get());
    if (more && bytes_read == 0)
      return;  // Waits for callback->Continue().
    callback->Disarm();
    // The same loop as in ReadStep, except that this interface reports no error codes: anything
    // other than more data ends the body normally.
    if (more && bytes_read > 0) {
      if (!Append(run, bytes_read))
        return;
      continue;
    }
    run->Finish(true);
    return;
  }
}

// IO thread.
void HeadersStep(std::shared_ptr<Run> run) {
  if (run->canceled)
    return;
  CefRefPtr<ResponseImpl> response = new ResponseImpl();
  // The handler may set a length, but the run does not use it; the body ends when the handler says
  // so.
  int64_t length = -1;
  CefString redirect;
  run->handler->GetResponseHeaders(response.get(), length, redirect);
  run->result.status = response->GetStatus();
  run->result.mime_type = response->GetMimeType().ToString();
  run->result.charset = response->GetCharset().ToString();
  run->result.redirect_url = redirect.ToString();
  // A redirect counts as success with no body, so nothing is read. It is tested before the error
  // and therefore wins over one.
  if (!run->result.redirect_url.empty()) {
    run->Finish(true);
    return;
  }
  if (response->GetError() != ERR_NONE) {
    run->Fail(response->GetError());
    return;
  }
  // Read belongs on the worker thread, while this step runs on the IO thread.
  PostTo(kWorkerThread, [run]() { ReadStep(run); });
}

// What Open and ProcessRequest continue with. It calls HeadersStep directly, so the callback that
// holds it has to be made for the IO thread.
std::function<void(bool)> HeadersOrFail(std::shared_ptr<Run> run) {
  return [run](bool go_on) {
    if (go_on)
      HeadersStep(run);
    else
      run->Fail(ERR_ABORTED);
  };
}

// IO thread; the older open interface.
void ProcessRequestStep(std::shared_ptr<Run> run) {
  if (run->canceled)
    return;
  CefRefPtr<OnceCallback> callback =
      new OnceCallback(TID_IO, HeadersOrFail(run));
  // True means that the handler will answer through the callback, at once or later; false refuses
  // the request.
  if (!run->handler->ProcessRequest(run->request, callback.get())) {
    callback->Disarm();
    run->Fail(ERR_ABORTED);
  }
}

// Worker thread.
void OpenStep(std::shared_ptr<Run> run) {
  if (run->canceled)
    return;
  // Together with the return value this gives three cases. True with the flag set goes straight to
  // the headers, true without it waits for the callback, and false with the flag set fails the
  // run.
  bool handle_request = false;
  CefRefPtr<OnceCallback> callback =
      new OnceCallback(TID_IO, HeadersOrFail(run));
  const bool ok =
      run->handler->Open(run->request, handle_request, callback.get());
  if (!handle_request && ok)
    return;  // The handler continues through the callback.
  callback->Disarm();
  if (handle_request) {
    if (ok)
      PostTo(TID_IO, [run]() { HeadersStep(run); });
    else
      run->Fail(ERR_ABORTED);
    return;
  }
  // False with the flag unset means that Open was not taken up, so ProcessRequest gets its turn on
  // the thread it expects.
  PostTo(TID_IO, [run]() { ProcessRequestStep(run); });
}

// The status is looked at along with the error, and the first match wins: 404 gives UrlNotFound,
// 403 gives RequestDenied and 500 falls through to RequestFailed.
QWebEngineUrlRequestJob::Error JobErrorFor(const ResourceResult& result) {
  if (result.status == 404 || result.error == ERR_FILE_NOT_FOUND)
    return QWebEngineUrlRequestJob::UrlNotFound;
  if (result.status == 403 || result.error == ERR_ACCESS_DENIED ||
      result.error == ERR_ABORTED || result.error == ERR_BLOCKED_BY_CLIENT)
    return QWebEngineUrlRequestJob::RequestDenied;
  if (result.error == ERR_INVALID_URL)
    return QWebEngineUrlRequestJob::UrlInvalid;
  return QWebEngineUrlRequestJob::RequestFailed;
}

}  // namespace

void RegisterCustomSchemes(CefRefPtr<CefApp> app) {
  if (!app)
    return;
  // Lives on the stack, so the app may use the registrar only during this call.
  SchemeRegistrarImpl registrar;
  app->OnRegisterCustomSchemes(&registrar);
}

std::vector<std::string> CustomSchemeNames() {
  std::lock_guard<std::mutex> guard(g_scheme_lock);
  return std::vector<std::string>(CustomSchemes().begin(),
                                  CustomSchemes().end());
}

// Expects lower-case arguments. An exact host match wins over the scheme-wide entry, and the
// reference returned stays good after the lock is released, even if the factory is unregistered.
CefRefPtr<CefSchemeHandlerFactory> FindGlobalFactory(const std::string& scheme,
                                                     const std::string& host) {
  std::lock_guard<std::mutex> guard(g_scheme_lock);
  auto& factories = GlobalFactories();
  auto it = factories.find({scheme, host});
  if (it == factories.end())
    it = factories.find({scheme, std::string()});
  return it == factories.end() ? nullptr : it->second;
}

// Returns at once with a function that cancels the run. `done` is called on the UI thread at most
// once, and not at all after a cancel.
std::function<void()> RunResourceHandler(
    CefRefPtr<CefResourceHandler> handler,
    CefRefPtr<CefRequest> request,
    std::function<void(const ResourceResult&)> done) {
  auto run = std::make_shared<Run>();
  run->handler = handler;
  run->request = request;
  run->done = std::move(done);
  PostTo(kWorkerThread, [run]() { OpenStep(run); });
  return [run]() {
    // A finished run is left alone and a second cancel does nothing, so the handler's Cancel is
    // called once at most. Steps already posted see the flag and return.
    if (run->finished || run->canceled.exchange(true))
      return;
    PostTo(TID_IO, [run]() { run->handler->Cancel(); });
  };
}

// ---- The profile's scheme handler ----

SchemeHandlerQt::SchemeHandlerQt(ProfileState* state, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), state_(state) {}

// Answers one job of the web engine. It waits for the IO thread to choose a handler, then returns
// while the run goes on; the job is answered later in the lambda below.
void SchemeHandlerQt::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  CefRefPtr<RequestImpl> request = new RequestImpl();
  request->SetURL(UrlForEmbedder(url));
  request->SetMethod(job->requestMethod().toStdString());
  CefRequest::HeaderMap headers;
  const auto job_headers = job->requestHeaders();
  for (auto it = job_headers.begin(); it != job_headers.end(); ++it)
    headers.insert(std::make_pair(CefString(it.key().toStdString()),
                                  CefString(it.value().toStdString())));
  request->SetHeaderMap(headers);
  RequestHint hint;
  CefRefPtr<CefBrowser> browser;
  // Without a hint, as for a worker's request, the browser stays null. The client is then not
  // asked and the factory alone decides.
  if (TakeRequestHint(url, &hint)) {
    request->SetResourceType(hint.resource_type);
    request->SetTransitionType(hint.transition_type);
    request->SetIdentifier(hint.request_id);
    browser = GetBrowserById(hint.browser_id);
  }
  // Comes after the last setter, since from here on the handlers are only to read the request.
  request->SetReadOnly(true);

  const std::string scheme = url.scheme().toLower().toStdString();
  const std::string host = url.host().toLower().toStdString();
  CefRefPtr<CefSchemeHandlerFactory> factory =
      state_->FindFactory(scheme, host);
  if (!factory)
    factory = FindGlobalFactory(scheme, host);

  // The page may drop the job while the handler still runs; the QPointer turns null then, and the
  // result is discarded.
  QPointer<QWebEngineUrlRequestJob> job_ptr(job);
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  // The handler comes from the client first, then from the scheme's factory,
  // both on the IO thread.
  CefRefPtr<CefResourceHandler> handler =
      RunOnIOAndWait<CefRefPtr<CefResourceHandler>>(
          [browser, frame, request, factory,
           scheme]() -> CefRefPtr<CefResourceHandler> {
            CefRefPtr<CefClient> client =
                browser ? browser->GetHost()->GetClient() : nullptr;
            CefRefPtr<CefRequestHandler> rh =
                client ? client->GetRequestHandler() : nullptr;
            if (rh) {
              bool disable_default = false;
              CefRefPtr<CefResourceRequestHandler> rrh =
                  rh->GetResourceRequestHandler(browser, frame, request.get(),
                                                false, false, CefString(),
                                                disable_default);
              if (rrh) {
                CefRefPtr<CefResourceHandler> handler =
                    rrh->GetResourceHandler(browser, frame, request.get());
                if (handler)
                  return handler;
              }
            }
            // A null result, from the factory or for want of one, fails the job with UrlNotFound.
            return factory
                       ? factory->Create(browser, frame, scheme, request.get())
                       : nullptr;
          },
          nullptr);
  if (!handler) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  std::function<void()> cancel = RunResourceHandler(
      handler, request.get(), [job_ptr, url](const ResourceResult& result) {
        if (!job_ptr)
          return;
        // Tested first because a redirect also arrives with ok set, but has no body to reply with.
        if (!result.redirect_url.empty()) {
          job_ptr->redirect(QUrl(QString::fromStdString(result.redirect_url)));
          return;
        }
        // A run can succeed and still carry an error status: a 404 page with a body fails the job,
        // and the body is not shown.
        if (!result.ok || result.status >= 400) {
          job_ptr->fail(JobErrorFor(result));
          return;
        }
        std::string mime = result.mime_type;
        // Guessed from the extension alone: "/style.css" gives text/css, while a path of "/"
        // matches nothing specific and is served as text/html.
        if (mime.empty()) {
          mime = QMimeDatabase()
                     .mimeTypeForFile(url.path(), QMimeDatabase::MatchExtension)
                     .name()
                     .toStdString();
          if (mime.empty() || mime == "application/octet-stream")
            mime = "text/html";
        }
        // For example "text/html" with "utf-8" becomes "text/html;charset=utf-8".
        if (!result.charset.empty())
          mime += ";charset=" + result.charset;
        // The job reads from the buffer after this lambda has returned. As its child, the buffer
        // lives as long as the job and goes with it.
        auto* buffer = new QBuffer(job_ptr);
        buffer->setData(QByteArray::fromStdString(result.body));
        buffer->open(QIODevice::ReadOnly);
        job_ptr->reply(QByteArray::fromStdString(mime), buffer);
      });
  // A job the page gave up on cancels the handler.
  QObject::connect(job, &QObject::destroyed, [cancel]() { cancel(); });
}

}  // namespace cefqt

// A null factory removes the entry for that scheme and domain, and returns true even if there was
// none. An empty domain registers the factory for the whole scheme.
bool CefRegisterSchemeHandlerFactory(
    const CefString& scheme_name,
    const CefString& domain_name,
    CefRefPtr<CefSchemeHandlerFactory> factory) {
  const std::string scheme = cefqt::Lower(scheme_name.ToString());
  if (!cefqt::IsValidSchemeName(scheme))
    return false;
  std::lock_guard<std::mutex> guard(cefqt::g_scheme_lock);
  // The scheme must have come through AddCustomScheme before, since the web engine sends us no
  // requests for others.
  if (!cefqt::CustomSchemes().count(scheme)) {
    LOG(WARNING) << "No handler can be registered for scheme \"" << scheme
                 << "\": only custom schemes can be served";
    return false;
  }
  // Lowered in the same way as the URL parts in requestStarted, or the lookup would miss.
  auto key = std::make_pair(scheme, cefqt::Lower(domain_name.ToString()));
  if (factory)
    cefqt::GlobalFactories()[key] = factory;
  else
    cefqt::GlobalFactories().erase(key);
  return true;
}

// The schemes themselves stay registered, so factories can be added again. Runs in progress hold
// their own handler and go on.
bool CefClearSchemeHandlerFactories() {
  std::lock_guard<std::mutex> guard(cefqt::g_scheme_lock);
  cefqt::GlobalFactories().clear();
  return true;
}
