// Browser-process URL requests. Network requests go through a
// QNetworkAccessManager on the UI thread (the Qt main thread, which runs an
// event loop); the test origin goes to its loopback server and custom schemes
// to their handler factories, so these requests see the same in-process pages
// as the browsers do. The client hears from the thread that created the
// request.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslError>
#include <QUrl>
#include <QWebEngineProfile>

#include <atomic>
#include <mutex>

#include "browser/request_context_impl.h"
#include "browser/request_impl.h"
#include "browser/scheme_impl.h"
#include "browser/thread_util.h"
#include "include/base/cef_logging.h"
#include "include/cef_frame.h"
#include "include/cef_task.h"
#include "include/cef_urlrequest.h"
#include "include/wrapper/cef_helpers.h"
#include "test_origin/test_origin.h"
#include "test_origin/test_origin_server.h"
#include "urlrequest/profile_network.h"
#include "urlrequest/urlrequest_impl.h"

namespace cefqt {

namespace {

// The cast to unsigned char matters because std::tolower is undefined for negative values, which a
// plain char holding a non-ASCII byte can be.
std::string Lower(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Joins the byte elements in order into one body. A request without post data gives an empty
// string, which StartNetwork sends as an empty body.
std::string PostBody(CefRefPtr<CefRequest> request) {
  CefRefPtr<CefPostData> post_data = request->GetPostData();
  if (!post_data)
    return std::string();
  CefPostData::ElementVector elements;
  post_data->GetElements(elements);
  std::string body;
  for (auto& element : elements) {
    if (element->GetType() != PDE_TYPE_BYTES)
      continue;
    const size_t size = element->GetBytesCount();
    const size_t offset = body.size();
    // Grows the string first so that GetBytes writes straight into its tail. With elements of 3
    // and 5 bytes, the second finds offset 3 and the body ends at 8 bytes.
    body.resize(offset + size);
    element->GetBytes(size, body.data() + offset);
  }
  return body;
}

}  // namespace

// Takes an int so that the header needs no Qt network include; the cast restores the enum. Values
// without a case of their own come out as ERR_FAILED.
cef_errorcode_t ErrorForNetworkError(int qt_error) {
  switch (static_cast<QNetworkReply::NetworkError>(qt_error)) {
    case QNetworkReply::NoError:
      return ERR_NONE;
    case QNetworkReply::ConnectionRefusedError:
      return ERR_CONNECTION_REFUSED;
    case QNetworkReply::RemoteHostClosedError:
      return ERR_CONNECTION_CLOSED;
    case QNetworkReply::HostNotFoundError:
      return ERR_NAME_NOT_RESOLVED;
    case QNetworkReply::TimeoutError:
      return ERR_TIMED_OUT;
    case QNetworkReply::OperationCanceledError:
      return ERR_ABORTED;
    case QNetworkReply::SslHandshakeFailedError:
      return ERR_SSL_PROTOCOL_ERROR;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
      return ERR_INTERNET_DISCONNECTED;
    case QNetworkReply::TooManyRedirectsError:
      return ERR_TOO_MANY_REDIRECTS;
    case QNetworkReply::InsecureRedirectError:
      return ERR_UNSAFE_REDIRECT;
    // These four proxy failures share one code, while a proxy that asks for credentials has its
    // own below.
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
      return ERR_TUNNEL_CONNECTION_FAILED;
    case QNetworkReply::ProxyAuthenticationRequiredError:
      return ERR_UNEXPECTED_PROXY_AUTH;
    case QNetworkReply::ProtocolUnknownError:
      return ERR_UNKNOWN_URL_SCHEME;
    case QNetworkReply::ProtocolInvalidOperationError:
      return ERR_METHOD_NOT_SUPPORTED;
    case QNetworkReply::ProtocolFailure:
      return ERR_INVALID_RESPONSE;
    default:
      return ERR_FAILED;
  }
}

// One request, from Start to a single Finish. The work runs on the UI thread, the getters read the
// locked fields from the caller's thread, and client calls are posted to client_runner_. Closures
// and signal connections hold references, so the request outlives a caller that drops its pointer
// early.
class URLRequestImpl : public CefURLRequest {
 public:
  URLRequestImpl(CefRefPtr<CefRequest> request,
                 CefRefPtr<CefURLRequestClient> client,
                 CefRefPtr<CefRequestContext> context,
                 int browser_id,
                 bool main_frame,
                 CefRefPtr<CefTaskRunner> client_runner)
      : request_(request),
        client_(client),
        context_(context),
        browser_id_(browser_id),
        main_frame_(main_frame),
        client_runner_(client_runner) {}

  // The closure takes a reference, so a CefRefPtr must already own the object; that is why this is
  // a separate step from the constructor.
  void Start() {
    CefRefPtr<URLRequestImpl> self(this);
    PostTo(TID_UI, [self]() { self->StartOnUI(); });
  }

  CefRefPtr<CefRequest> GetRequest() override { return request_; }
  CefRefPtr<CefURLRequestClient> GetClient() override { return client_; }
  // The UI thread writes the status while the creator may be on the IO thread, hence the lock.
  // Until StartOnUI runs the value is UR_UNKNOWN.
  Status GetRequestStatus() override {
    std::lock_guard<std::mutex> guard(lock_);
    return status_;
  }
  ErrorCode GetRequestError() override {
    std::lock_guard<std::mutex> guard(lock_);
    return error_;
  }
  // Null until a response head has arrived. A later head is stored as a new object, so a response
  // handed out earlier is not modified.
  CefRefPtr<CefResponse> GetResponse() override {
    std::lock_guard<std::mutex> guard(lock_);
    return response_;
  }
  bool ResponseWasCached() override {
    std::lock_guard<std::mutex> guard(lock_);
    return was_cached_;
  }

  // The client still gets OnRequestComplete, with UR_CANCELED and ERR_ABORTED to read. After the
  // request has finished this changes nothing, as Finish returns at once.
  void Cancel() override {
    CefRefPtr<URLRequestImpl> self(this);
    RunOn(TID_UI, [self]() { self->Finish(UR_CANCELED, ERR_ABORTED); });
  }

 private:
  void StartOnUI() {
    CEF_REQUIRE_UI_THREAD();
    if (finished_)
      return;  // Cancelled before it started.
    {
      // The lock's scope must close before the checks below: Finish takes the same mutex, which is
      // not recursive, and would deadlock.
      std::lock_guard<std::mutex> guard(lock_);
      status_ = UR_IO_PENDING;
    }
    const QUrl url(QString::fromStdString(request_->GetURL().ToString()));
    // QUrl accepts relative references, so validity alone is not enough: "example.com/a" parses as
    // a path without a scheme and must fail here.
    if (!url.isValid() || url.scheme().isEmpty()) {
      Finish(UR_FAILED, ERR_INVALID_URL);
      return;
    }
    const std::string scheme = url.scheme().toLower().toStdString();
    const auto custom = CustomSchemeNames();
    // Custom schemes have to be matched before the http and https test, which would turn them away
    // as unknown.
    if (std::find(custom.begin(), custom.end(), scheme) != custom.end()) {
      StartCustomScheme(url, scheme);
      return;
    }
    if (scheme != "http" && scheme != "https") {
      Finish(UR_FAILED, ERR_UNKNOWN_URL_SCHEME);
      return;
    }
    StartNetwork(url);
  }

  void StartNetwork(const QUrl& url) {
    // A null context stands for the global one, so a request made without frame or context still
    // has a profile.
    QWebEngineProfile* profile = RequestContextImpl::Get(context_)->profile();
    QNetworkRequest net_request(url);
    // As the profile's pages send them, unless the request names its own.
    net_request.setRawHeader("User-Agent", profile->httpUserAgent().toUtf8());
    // The pages send the profile's list as it stands.
    const QString languages = profile->httpAcceptLanguage();
    if (!languages.isEmpty())
      net_request.setRawHeader("Accept-Language", languages.toUtf8());
    const int flags = request_->GetFlags();
    // With the manual policy a redirect is the final reply, and the client sees the 3xx status
    // itself. The other policy follows redirects but refuses to go from https to http.
    net_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             (flags & UR_FLAG_STOP_ON_REDIRECT)
                                 ? QNetworkRequest::ManualRedirectPolicy
                                 : QNetworkRequest::NoLessSafeRedirectPolicy);
    // If flags of both kinds are set, going to the network wins over the cache-only load.
    if (flags & (UR_FLAG_SKIP_CACHE | UR_FLAG_DISABLE_CACHE)) {
      net_request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                               QNetworkRequest::AlwaysNetwork);
    } else if (flags & UR_FLAG_ONLY_FROM_CACHE) {
      net_request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                               QNetworkRequest::AlwaysCache);
    }
    if (!(flags & UR_FLAG_ALLOW_STORED_CREDENTIALS)) {
      // As in the network stack: without the flag no cookie or cached
      // credential is sent, and none that the response sets is kept.
      net_request.setAttribute(QNetworkRequest::CookieLoadControlAttribute,
                               QNetworkRequest::Manual);
      // Manual saving keeps Qt from calling the jar's setCookiesFromUrl, through which response
      // cookies would otherwise reach the profile's store.
      net_request.setAttribute(QNetworkRequest::CookieSaveControlAttribute,
                               QNetworkRequest::Manual);
      net_request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute,
                               QNetworkRequest::Manual);
    }
    CefRequest::HeaderMap headers;
    request_->GetHeaderMap(headers);
    // Must come after the profile's defaults: setRawHeader replaces a header of the same name, so
    // a User-Agent in the request's own map wins.
    for (const auto& [name, value] : headers) {
      net_request.setRawHeader(QByteArray::fromStdString(name.ToString()),
                               QByteArray::fromStdString(value.ToString()));
    }
    const std::string referrer = request_->GetReferrerURL().ToString();
    // A Referer in the header map takes precedence over the request's referrer URL.
    if (!referrer.empty() && !net_request.hasRawHeader("Referer"))
      net_request.setRawHeader("Referer", QByteArray::fromStdString(referrer));

    const bool test_origin = IsTestOriginUrl(url);
    if (test_origin) {
      // The loopback server answers for the test host; it serves the
      // handlers of the browser named in the routing tag.
      if (!EnsureTestOriginServer()) {
        Finish(UR_FAILED, ERR_CONNECTION_REFUSED);
        return;
      }
      // Only this copy is pointed at the loopback server. The request keeps its own URL, which is
      // the one the response later reports.
      QUrl routed(url);
      routed.setHost(QStringLiteral("127.0.0.1"));
      routed.setPort(TestOriginServer::Get()->port());
      net_request.setUrl(routed);
      net_request.setRawHeader("Host", kTestOriginHost);
      // Set after the request's own headers, so a route header from the client's map is replaced
      // by the one for this browser and frame.
      net_request.setRawHeader(
          kTestOriginRouteHeader,
          QByteArray::fromStdString(
              TestOriginRouteHeaderValue(browser_id_, main_frame_)));
      // Replaces the policy chosen from the flags. Qt would follow a redirect to the URL it names,
      // without passing through the loopback rewrite above.
      net_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                               QNetworkRequest::ManualRedirectPolicy);
    }

    const QByteArray method =
        QByteArray::fromStdString(request_->GetMethod().ToString());
    const std::string body = PostBody(request_);
    // An empty method is sent as GET. The manager is the profile's shared one and may only be
    // asked for on the UI thread.
    reply_ = NetworkManagerFor(profile)->sendCustomRequest(
        net_request, method.isEmpty() ? QByteArray("GET") : method,
        QByteArray::fromStdString(body));
    // The reply is the context object of the connections below, so they end with it. Their lambdas
    // hold the request alive until then, or until Finish disconnects them.
    QNetworkReply* reply = reply_;
    CefRefPtr<URLRequestImpl> self(this);
    if (test_origin) {
      QObject::connect(
          reply, &QNetworkReply::sslErrors, reply,
          [reply](const QList<QSslError>&) {
            // The first certificate in the chain is the server's own. If the chain is empty or the
            // certificate is another one, the errors stand and the handshake fails.
            const auto chain = reply->sslConfiguration().peerCertificateChain();
            // Only the test origin's own certificate is trusted.
            if (!chain.isEmpty() &&
                TestOriginServer::Get()->IsOwnCertificate(chain.first())) {
              reply->ignoreSslErrors();
            }
          });
    }
    QObject::connect(
        reply, &QNetworkReply::uploadProgress, reply,
        [self](qint64 sent, qint64 total) {
          // The numbers are captured by value because the client call runs later, when the
          // signal's arguments are gone.
          if (self->request_->GetFlags() & UR_FLAG_REPORT_UPLOAD_PROGRESS) {
            self->ToClient([sent, total](CefRefPtr<URLRequestImpl> r) {
              r->client_->OnUploadProgress(r, sent, total);
            });
          }
        });
    // This signal can come more than once for a reply, for instance across redirects; the latest
    // head replaces the one before.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [self, reply]() { self->TakeResponseHead(reply); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [self, reply]() { self->ReadAvailable(reply); });
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [self, reply]() { self->NetworkFinished(reply); });
  }

  void TakeResponseHead(QNetworkReply* reply) {
    const QVariant status =
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP response has arrived, as when the connection was refused, and
    // response_ stays as it was.
    if (!status.isValid())
      return;
    CefRefPtr<CefResponse> response = CefResponse::Create();
    response->SetStatus(status.toInt());
    response->SetStatusText(
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
            .toString()
            .toStdString());
    CefResponse::HeaderMap headers;
    for (const auto& pair : reply->rawHeaderPairs()) {
      headers.insert(std::make_pair(CefString(pair.first.toStdString()),
                                    CefString(pair.second.toStdString())));
    }
    response->SetHeaderMap(headers);
    const std::string content_type =
        reply->header(QNetworkRequest::ContentTypeHeader)
            .toString()
            .toStdString();
    // For "Text/HTML; charset=UTF-8" the semicolon is at 9, giving "text/html". Without a
    // semicolon find returns npos, and substr then takes the whole string.
    const size_t semicolon = content_type.find(';');
    response->SetMimeType(Lower(content_type.substr(0, semicolon)));
    // The search runs on a lowered copy but the value is cut from the original, as positions
    // agree. In the example above the match is at 11, so the charset starts at 19 and stays
    // "UTF-8".
    const size_t charset = Lower(content_type).find("charset=");
    if (charset != std::string::npos)
      response->SetCharset(content_type.substr(charset + 8));
    // The request's URL is used because the reply's would show the loopback address for the test
    // origin.
    response->SetURL(request_->GetURL());
    // Taken only once the response is complete, so a getter never sees a half-filled one.
    std::lock_guard<std::mutex> guard(lock_);
    response_ = response;
    was_cached_ =
        reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
  }

  void ReadAvailable(QNetworkReply* reply) {
    if (finished_)
      return;
    // Drains what has arrived, so the extra call from NetworkFinished finds only the remainder. If
    // there is none, the client is not called.
    const QByteArray data = reply->readAll();
    if (data.isEmpty())
      return;
    received_ += data.size();
    // Copied because received_ may have grown by the time the client call runs. Chunks of 600 and
    // 400 bytes out of 1000 are reported as 600 of 1000, then 1000 of 1000; without a
    // Content-Length the total is -1.
    const int64_t received = received_;
    const int64_t total =
        reply->header(QNetworkRequest::ContentLengthHeader).isValid()
            ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
            : -1;
    // The flag holds back the data only; progress is still reported.
    const bool deliver = !(request_->GetFlags() & UR_FLAG_NO_DOWNLOAD_DATA);
    ToClient([data, received, total, deliver](CefRefPtr<URLRequestImpl> r) {
      if (deliver)
        r->client_->OnDownloadData(r, data.constData(), data.size());
      r->client_->OnDownloadProgress(r, received, total);
    });
  }

  void NetworkFinished(QNetworkReply* reply) {
    if (finished_)
      return;
    // The head and the remaining data must be taken before Finish, which sets finished_ and gives
    // up the reply. This also queues the data ahead of the completion call.
    TakeResponseHead(reply);
    ReadAvailable(reply);
    const bool has_status =
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    const QNetworkReply::NetworkError qt_error = reply->error();
    // An HTTP error status is a completed request, as in the network stack.
    if (qt_error == QNetworkReply::NoError || has_status) {
      Finish(UR_SUCCESS, ERR_NONE);
      return;
    }
    cef_errorcode_t error = ErrorForNetworkError(qt_error);
    // Overrides the ERR_SSL_PROTOCOL_ERROR of the general table for these requests.
    if (qt_error == QNetworkReply::SslHandshakeFailedError)
      error = ERR_CERT_AUTHORITY_INVALID;
    Finish(UR_FAILED, error);
  }

  void StartCustomScheme(const QUrl& url, const std::string& scheme) {
    const std::string host = url.host().toLower().toStdString();
    CefRefPtr<RequestContextImpl> context = RequestContextImpl::Get(context_);
    // Factories registered on the request's context take precedence over the global ones.
    CefRefPtr<CefSchemeHandlerFactory> factory =
        context->state()->FindFactory(scheme, host);
    if (!factory)
      factory = FindGlobalFactory(scheme, host);
    if (!factory) {
      Finish(UR_FAILED, ERR_UNKNOWN_URL_SCHEME);
      return;
    }
    // An id of 0 means there is no browser; the factory is then given a null browser and a null
    // frame.
    CefRefPtr<CefBrowser> browser =
        browser_id_ ? GetBrowserById(browser_id_) : nullptr;
    CefRefPtr<CefRequest> request = request_;
    // The factory is called on the IO thread while this thread waits, so the handler is known
    // before the next step.
    CefRefPtr<CefResourceHandler> handler =
        RunOnIOAndWait<CefRefPtr<CefResourceHandler>>(
            [factory, browser, request, scheme]() {
              return factory->Create(
                  browser, browser ? browser->GetMainFrame() : nullptr, scheme,
                  request);
            },
            nullptr);
    // A factory may decline a request by returning no handler. That is told apart from a scheme
    // without a factory, which fails above as unknown.
    if (!handler) {
      Finish(UR_FAILED, ERR_FILE_NOT_FOUND);
      return;
    }
    CefRefPtr<URLRequestImpl> self(this);
    // Kept so that Finish can stop the handler when the request ends.
    cancel_handler_ = RunResourceHandler(handler, request_,
                                         [self](const ResourceResult& result) {
                                           self->CustomSchemeFinished(result);
                                         });
  }

  void CustomSchemeFinished(const ResourceResult& result) {
    if (finished_)
      return;
    if (!result.ok) {
      // A failure that names no error becomes ERR_FAILED, so UR_FAILED is not paired with
      // ERR_NONE.
      Finish(UR_FAILED, result.error != ERR_NONE ? result.error : ERR_FAILED);
      return;
    }
    CefRefPtr<CefResponse> response = CefResponse::Create();
    // A handler that set no positive status counts as 200.
    response->SetStatus(result.status > 0 ? result.status : 200);
    response->SetMimeType(result.mime_type);
    response->SetCharset(result.charset);
    response->SetURL(request_->GetURL());
    {
      std::lock_guard<std::mutex> guard(lock_);
      response_ = response;
    }
    // Copied for the posted call, which can run after the result has gone. The body arrives whole,
    // so there is one data call and one progress call with both numbers equal; an empty body
    // causes neither.
    const std::string body = result.body;
    const bool deliver = !(request_->GetFlags() & UR_FLAG_NO_DOWNLOAD_DATA);
    if (!body.empty()) {
      ToClient([body, deliver](CefRefPtr<URLRequestImpl> r) {
        if (deliver)
          r->client_->OnDownloadData(r, body.data(), body.size());
        r->client_->OnDownloadProgress(r, body.size(), body.size());
      });
    }
    Finish(UR_SUCCESS, ERR_NONE);
  }

  // Ends the request once; UI thread.
  void Finish(Status status, ErrorCode error) {
    CEF_REQUIRE_UI_THREAD();
    if (finished_)
      return;
    // Set before anything is torn down, so that a callback or second Finish arriving meanwhile
    // returns early and the client hears of one completion.
    finished_ = true;
    {
      std::lock_guard<std::mutex> guard(lock_);
      status_ = status;
      error_ = error;
    }
    if (reply_) {
      QNetworkReply* reply = reply_;
      reply_ = nullptr;
      // Must precede abort, which emits finished and would lead back into NetworkFinished. It also
      // drops the lambdas' references to this request. Deletion is deferred because Finish may be
      // running inside one of the reply's own signals.
      reply->disconnect();
      reply->abort();
      reply->deleteLater();
    }
    if (cancel_handler_) {
      cancel_handler_();
      cancel_handler_ = nullptr;
    }
    // Posted after status and error are stored, so the client reads the final values from within
    // OnRequestComplete.
    ToClient(
        [](CefRefPtr<URLRequestImpl> r) { r->client_->OnRequestComplete(r); });
  }

  // Client calls all pass through here, which keeps them in the order they were made and on the
  // creator's thread. The task holds a reference until it has run.
  void ToClient(std::function<void(CefRefPtr<URLRequestImpl>)> call) {
    if (!client_)
      return;
    CefRefPtr<URLRequestImpl> self(this);
    auto task = [self, call]() { call(self); };
    // Always later, also on the client's own thread: CEF never calls the
    // client from inside Create or Cancel.
    client_runner_->PostTask(CefCreateClosureTask(
        base::BindOnce([](std::function<void()> t) { t(); }, task)));
  }

  CefRefPtr<CefRequest> request_;
  CefRefPtr<CefURLRequestClient> client_;
  CefRefPtr<CefRequestContext> context_;
  // 0 when the request was made without a browser.
  const int browser_id_;
  const bool main_frame_;
  CefRefPtr<CefTaskRunner> client_runner_;

  // UI thread.
  bool finished_ = false;
  // Clears itself if the reply is destroyed elsewhere, as when its manager goes with the profile,
  // so Finish does not touch a dead object.
  QPointer<QNetworkReply> reply_;
  std::function<void()> cancel_handler_;
  int64_t received_ = 0;

  // Guards the four fields below, which the UI thread writes and the getters read.
  std::mutex lock_;
  Status status_ = UR_UNKNOWN;
  ErrorCode error_ = ERR_NONE;
  CefRefPtr<CefResponse> response_;
  bool was_cached_ = false;

  IMPLEMENT_REFCOUNTING(URLRequestImpl);
};

CefRefPtr<CefURLRequest> CreateURLRequestFor(
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefURLRequestClient> client,
    CefRefPtr<CefRequestContext> context,
    CefRefPtr<CefFrame> frame) {
  if (!request || !client) {
    LOG(ERROR) << "A URL request needs a request and a client";
    return nullptr;
  }
  // The creating thread must be one of these two; its task runner is captured below for the
  // client's calls.
  if (!CefCurrentlyOn(TID_UI) && !CefCurrentlyOn(TID_IO)) {
    LOG(ERROR) << "URL requests may only be created on the UI or IO thread";
    return nullptr;
  }
  int browser_id = 0;
  bool main_frame = true;
  if (frame) {
    CefRefPtr<CefBrowser> browser = frame->GetBrowser();
    if (browser) {
      browser_id = browser->GetIdentifier();
      // A context passed in explicitly wins over that of the frame's browser. Frame details are
      // read here once, so the request keeps no frame.
      if (!context)
        context = browser->GetHost()->GetRequestContext();
    }
    main_frame = frame->IsMain();
  }
  // The request is read later on the UI thread, so it must not change once it has been handed
  // over.
  if (auto* impl = dynamic_cast<RequestImpl*>(request.get()))
    impl->SetReadOnly(true);
  CefRefPtr<URLRequestImpl> url_request =
      new URLRequestImpl(request, client, context, browser_id, main_frame,
                         CefTaskRunner::GetForCurrentThread());
  url_request->Start();
  return url_request;
}

}  // namespace cefqt

CefRefPtr<CefURLRequest> CefURLRequest::Create(
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefURLRequestClient> client,
    CefRefPtr<CefRequestContext> request_context) {
  // Without a frame the browser id stays 0, and the request counts as coming from a main frame.
  return cefqt::CreateURLRequestFor(request, client, request_context, nullptr);
}
