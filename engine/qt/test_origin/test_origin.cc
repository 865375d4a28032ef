// Copyright (c) The Pennyloom authors. All rights reserved.

#include "test_origin/test_origin.h"

#include <QRandomGenerator>
#include <QWebEngineUrlRequestInfo>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "include/base/cef_callback.h"
#include "include/cef_client.h"
#include "include/cef_request.h"
#include "include/cef_request_handler.h"
#include "include/cef_resource_handler.h"
#include "include/cef_response.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "page_hooks/periphery_hooks.h"
#include "page_hooks/periphery_registry.h"
#include "test_origin/test_origin_server.h"

namespace cefqt {

// Answers requests for one https host by running the browser client's own resource callbacks
// instead of going to a network. A resolver rule maps the host to a loopback port, and the request
// interception adds a tag naming the browser, the frame kind and a secret of this process. The
// server checks the tag on its own thread, then the request moves to the IO thread, where a job
// takes it through the client's handlers. The job gathers the whole body in memory and answers the
// responder once.
const char kTestOriginHost[] = "tests";
const char kTestOriginRouteHeader[] = "X-Cefqt-Route";

namespace {

// Largest body the test origin serves; its pages are small.
constexpr size_t kMaxResponseBytes = 256 * 1024 * 1024;
// A filter that neither reads nor writes within this many calls is broken.
constexpr int kMaxFilterRounds = 100000;
// Both the size of the buffer a handler reads into and of each output piece a filter may fill.
constexpr int kReadChunk = 64 * 1024;

// Requests that carry no valid tag did not come through the browser's request
// interception (another local process, for example) and are refused.
const std::string& RouteSecret() {
  // Made on first use and then fixed. The language runs the initialiser once even if threads race
  // here, so the tagging side and the server thread see the same text.
  static const std::string secret = [] {
    std::string text;
    for (int i = 0; i < 4; ++i) {
      // Eight hex digits and the terminating null. Zero padding keeps the length fixed: 7 becomes
      // "00000007", and four parts give 32 characters.
      char part[9];
      std::snprintf(part, sizeof(part), "%08x",
                    QRandomGenerator::system()->generate());
      text += part;
    }
    return text;
  }();
  return secret;
}

bool EqualsIgnoreCase(const std::string& a, const char* b) {
  const size_t size = std::strlen(b);
  if (a.size() != size)
    return false;
  for (size_t i = 0; i < size; ++i) {
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Writes the outputs only when the whole value is valid. For "12;1;" plus the secret, the
// separators are at 2 and 4, giving browser 12 and the main frame.
bool ParseRoute(const std::string& value, int* browser_id, bool* main_frame) {
  // "<browser id>;<main frame 0|1>;<secret>"
  const size_t first = value.find(';');
  // A missing first separator is passed on as npos, so one test below covers both. Searching from
  // npos + 1 would wrap round to the start.
  const size_t second =
      first == std::string::npos ? first : value.find(';', first + 1);
  if (second == std::string::npos ||
      value.substr(second + 1) != RouteSecret()) {
    return false;
  }
  const std::string id_text = value.substr(0, first);
  // Nine digits reach at most 999999999, which fits an int, so stoi cannot throw. The digit test
  // also rules out signs and blanks.
  if (id_text.empty() || id_text.size() > 9 ||
      !std::all_of(id_text.begin(), id_text.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  *browser_id = std::stoi(id_text);
  *main_frame = value.substr(first + 1, second - first - 1) == "1";
  return true;
}

HttpResponseData TextResponse(int status, const char* status_text) {
  HttpResponseData response;
  response.status = status;
  response.status_text = status_text;
  response.headers.emplace_back("Content-Type", "text/plain");
  response.body = status_text;
  return response;
}

// What a cancelled load is answered with. Any part of the body gathered so far is dropped, so the
// page never gets a cut-off body that looks complete.
HttpResponseData AbortResponse() {
  HttpResponseData response = TextResponse(502, "Bad Gateway");
  response.headers.emplace_back("Connection", "close");
  return response;
}

// Runs the resource callbacks of one browser for one request, on the IO
// thread, and answers the HTTP request with what the handler produced.
class TestOriginJob : public CefBaseRefCounted {
 public:
  // Nothing owns the job once the task that created it returns. The callbacks it hands out, and
  // the tasks they post, hold the references that keep it alive while a handler takes its time.
  TestOriginJob(CefRefPtr<CefBrowser> browser,
                bool main_frame,
                CefRefPtr<CefRequest> request,
                HttpResponder responder)
      : browser_(browser),
        main_frame_(main_frame),
        request_(request),
        responder_(std::move(responder)) {}

  // The steps run in the order Start, BeforeLoadDone, Opened, Read or ReadLegacy, Complete. Each
  // goes on at once or waits for a callback that posts the next step. Every way out ends in
  // Finish.
  void Start() {
    CEF_REQUIRE_IO_THREAD();
    frame_ = browser_->GetMainFrame();
    CefRefPtr<CefClient> client = browser_->GetHost()->GetClient();
    CefRefPtr<CefRequestHandler> request_handler =
        client ? client->GetRequestHandler() : nullptr;
    if (request_handler) {
      bool disable_default_handling = false;
      resource_handler_owner_ = request_handler->GetResourceRequestHandler(
          browser_, frame_, request_, main_frame_, /*is_download=*/false,
          CefString(), disable_default_handling);
    }
    // Reached without a client, without a request handler, or when that handler declines the
    // request.
    if (!resource_handler_owner_) {
      Finish(TextResponse(404, "Not Found"));
      return;
    }
    const cef_return_value_t result =
        resource_handler_owner_->OnBeforeResourceLoad(
            browser_, frame_, request_,
            new IoStepCallback(this, &TestOriginJob::BeforeLoadDone));
    // Any other result means the client answers later through the callback, which runs
    // BeforeLoadDone.
    if (result == RV_CANCEL) {
      Cancelled();
    } else if (result == RV_CONTINUE) {
      BeforeLoadDone(true);
    }
  }

 private:
  // Moves the first answer back onto the IO thread, to the job's |step|.
  class IoStepCallback : public CefCallback {
   public:
    using Step = void (TestOriginJob::*)(bool proceed);

    IoStepCallback(CefRefPtr<TestOriginJob> job, Step step)
        : job_(job), step_(step) {}
    void Continue() override { Run(true); }
    void Cancel() override { Run(false); }

   private:
    // Clearing job_ makes a second Continue or Cancel do nothing and drops the reference to the
    // job. The step is posted, not called, because the client may answer on another thread, or
    // from inside the very call that was given the callback.
    void Run(bool proceed) {
      CefRefPtr<TestOriginJob> job = job_;
      job_ = nullptr;
      if (!job)
        return;
      CefPostTask(TID_IO, base::BindOnce(step_, job, proceed));
    }
    CefRefPtr<TestOriginJob> job_;
    // A member pointer lets one class serve both waiting points, BeforeLoadDone and Opened.
    const Step step_;
    IMPLEMENT_REFCOUNTING(IoStepCallback);
  };

  class ReadCallback : public CefResourceReadCallback {
   public:
    explicit ReadCallback(CefRefPtr<TestOriginJob> job) : job_(job) {}
    // The handler has by now filled buffer_, so the buffer must stay untouched between a pending
    // Read and ReadDone.
    void Continue(int bytes_read) override {
      CefRefPtr<TestOriginJob> job = job_;
      job_ = nullptr;
      if (!job)
        return;
      CefPostTask(TID_IO,
                  base::BindOnce(&TestOriginJob::ReadDone, job, bytes_read));
    }

   private:
    CefRefPtr<TestOriginJob> job_;
    IMPLEMENT_REFCOUNTING(ReadCallback);
  };

  // The older form's Continue carries no byte count. It only says that data is ready, so the job
  // calls ReadResponse again rather than taking bytes from the buffer.
  class LegacyReadCallback : public CefCallback {
   public:
    explicit LegacyReadCallback(CefRefPtr<TestOriginJob> job) : job_(job) {}
    void Continue() override { Run(); }
    void Cancel() override {
      CefRefPtr<TestOriginJob> job = job_;
      job_ = nullptr;
      if (job)
        CefPostTask(TID_IO, base::BindOnce(&TestOriginJob::Cancelled, job));
    }

   private:
    void Run() {
      CefRefPtr<TestOriginJob> job = job_;
      job_ = nullptr;
      if (job)
        CefPostTask(TID_IO, base::BindOnce(&TestOriginJob::ReadLegacy, job));
    }
    CefRefPtr<TestOriginJob> job_;
    IMPLEMENT_REFCOUNTING(LegacyReadCallback);
  };

  void BeforeLoadDone(bool proceed) {
    CEF_REQUIRE_IO_THREAD();
    if (!proceed) {
      Cancelled();
      return;
    }
    handler_ =
        resource_handler_owner_->GetResourceHandler(browser_, frame_, request_);
    if (!handler_) {
      // Nothing serves it: the host has no network of its own.
      Finish(TextResponse(404, "Not Found"));
      return;
    }
    bool handle_request = false;
    // True with handle_request set goes on now; true without it waits for the callback. False with
    // it set cancels, and false without it means the handler wants the older ProcessRequest
    // instead.
    if (handler_->Open(request_, handle_request,
                       new IoStepCallback(this, &TestOriginJob::Opened))) {
      if (handle_request)
        Opened(true);
      return;  // Otherwise the callback answers.
    }
    if (handle_request) {
      Cancelled();
      return;
    }
    // True promises an answer through the callback, now or later; false cancels.
    if (!handler_->ProcessRequest(
            request_, new IoStepCallback(this, &TestOriginJob::Opened)))
      Cancelled();
  }

  void Opened(bool proceed) {
    CEF_REQUIRE_IO_THREAD();
    if (!proceed) {
      Cancelled();
      return;
    }
    response_ = CefResponse::Create();
    // The length the handler reports is not used: reading goes on until the handler signals the
    // end.
    int64_t length = -1;
    CefString redirect_url;
    handler_->GetResponseHeaders(response_, length, redirect_url);
    // A redirect replaces the handler's status and headers with a plain 302, and the body is not
    // read. The web engine follows the Location itself.
    if (!redirect_url.empty()) {
      http_.status = 302;
      http_.status_text = "Found";
      http_.headers.emplace_back("Location", redirect_url.ToString());
      NotifyComplete(UR_SUCCESS);
      Finish(std::move(http_));
      return;
    }
    if (response_->GetError() != ERR_NONE) {
      Cancelled();
      return;
    }
    // The head is copied before the client is asked for a filter, so changes made to the response
    // during that call do not reach the page.
    FillResponseHead();
    filter_ = resource_handler_owner_->GetResourceResponseFilter(
        browser_, frame_, request_, response_);
    // A filter that fails to initialise is left out, and the body passes through unchanged.
    if (filter_ && !filter_->InitFilter())
      filter_ = nullptr;
    Read();
  }

  void FillResponseHead() {
    // A handler that sets no status gets 200.
    http_.status = response_->GetStatus() > 0 ? response_->GetStatus() : 200;
    const std::string status_text = response_->GetStatusText().ToString();
    http_.status_text = status_text.empty() ? "OK" : status_text;
    CefResponse::HeaderMap headers;
    response_->GetHeaderMap(headers);
    bool has_content_type = false;
    for (const auto& [name, value] : headers) {
      const std::string key = name.ToString();
      has_content_type |= EqualsIgnoreCase(key, "Content-Type");
      http_.headers.emplace_back(key, value.ToString());
    }
    const std::string mime_type = response_->GetMimeType().ToString();
    // An explicit Content-Type header wins over the MIME type. Otherwise "text/html" with charset
    // "utf-8" becomes "text/html; charset=utf-8".
    if (!has_content_type && !mime_type.empty()) {
      const std::string charset = response_->GetCharset().ToString();
      http_.headers.emplace_back(
          "Content-Type",
          charset.empty() ? mime_type : mime_type + "; charset=" + charset);
    }
    // The page must not be served stale from the cache: the handlers decide
    // anew each time.
    http_.headers.emplace_back("Cache-Control", "no-store");
  }

  void Read() {
    CEF_REQUIRE_IO_THREAD();
    while (true) {
      buffer_.resize(kReadChunk);
      int bytes_read = 0;
      const bool more = handler_->Read(buffer_.data(), kReadChunk, bytes_read,
                                       new ReadCallback(this));
      // Data was delivered at once, so the loop goes on and the callback made for this call is not
      // needed.
      if (more && bytes_read > 0) {
        if (!Append(bytes_read))
          return;
        continue;
      }
      if (more)
        return;  // The callback answers.
      // Only -1 selects the older interface; other negative values are errors.
      if (bytes_read == -1) {
        ReadLegacy();  // The handler only knows the older form.
        return;
      }
      if (bytes_read < 0) {
        Cancelled();
        return;
      }
      Complete();
      return;
    }
  }

  // Here every negative count is an error, -1 included: the choice of the older interface is made
  // only on Read's direct result.
  void ReadDone(int bytes_read) {
    CEF_REQUIRE_IO_THREAD();
    if (bytes_read > 0) {
      if (Append(bytes_read))
        Read();
    } else if (bytes_read == 0) {
      Complete();
    } else {
      Cancelled();
    }
  }

  // Also entered afresh each time a LegacyReadCallback continues. False from the handler ends the
  // body, whatever the byte count.
  void ReadLegacy() {
    CEF_REQUIRE_IO_THREAD();
    while (true) {
      buffer_.resize(kReadChunk);
      int bytes_read = 0;
      const bool more = handler_->ReadResponse(
          buffer_.data(), kReadChunk, bytes_read, new LegacyReadCallback(this));
      if (!more) {
        Complete();
        return;
      }
      if (bytes_read <= 0)
        return;  // The callback answers.
      if (!Append(bytes_read))
        return;
    }
  }

  // False means the job has already been cancelled and answered, so callers must return without
  // touching it further. Callers pass only positive counts.
  bool Append(int bytes) {
    if (http_.body.size() + static_cast<size_t>(bytes) > kMaxResponseBytes) {
      LOG(ERROR) << "Test origin response too large: "
                 << request_->GetURL().ToString();
      Cancelled();
      return false;
    }
    if (filter_)
      return RunFilter(buffer_.data(), static_cast<size_t>(bytes));
    http_.body.append(buffer_.data(), static_cast<size_t>(bytes));
    return true;
  }

  // Passes one chunk of the body through the client's response filter, in
  // output pieces of the read chunk's size. With no input, drains what the
  // filter still holds for its output.
  bool RunFilter(char* data, size_t size) {
    // Say a chunk has 65536 bytes and the filter reads 40000 while filling the output. The next
    // round offers the remaining 25536. If it reads them all and writes 10000, the output has room
    // left and the chunk is done.
    std::vector<char> out(kReadChunk);
    size_t offset = 0;
    for (int round = 0; round < kMaxFilterRounds; ++round) {
      size_t read = 0;
      size_t written = 0;
      const size_t in_size = size - offset;
      const cef_response_filter_status_t status =
          filter_->Filter(in_size ? data + offset : nullptr, in_size, read,
                          out.data(), out.size(), written);
      // The counts come from client code and are checked before use. A read beyond in_size would
      // push offset past size, and the next size - offset would wrap to a huge number.
      if (status == RESPONSE_FILTER_ERROR || read > in_size ||
          written > out.size()) {
        LOG(ERROR) << "Response filter failed: "
                   << request_->GetURL().ToString();
        Cancelled();
        return false;
      }
      http_.body.append(out.data(), written);
      offset += read;
      // Done with this chunk once the input is used up and the filter did
      // not fill the whole output (nothing more is waiting).
      if (offset == size && written < out.size())
        return true;
    }
    LOG(ERROR) << "Response filter does not make progress: "
               << request_->GetURL().ToString();
    Cancelled();
    return false;
  }

  void Complete() {
    // The drain comes first, so that the reported size includes the filter's last output. On
    // failure RunFilter has already cancelled the job.
    if (filter_ && !RunFilter(nullptr, 0))
      return;
    NotifyComplete(UR_SUCCESS);
    Finish(std::move(http_));
  }

  void Cancelled() {
    // Cancel must come before Finish, which releases the handler. There is none yet if the client
    // refused the load in OnBeforeResourceLoad.
    if (handler_)
      handler_->Cancel();
    NotifyComplete(UR_CANCELED);
    Finish(AbortResponse());
  }

  void NotifyComplete(cef_urlrequest_status_t status) {
    // Tells the client at most once. A load cancelled before Opened has no response yet, so an
    // empty one is passed.
    if (!resource_handler_owner_ || completed_)
      return;
    completed_ = true;
    CefRefPtr<CefResponse> response =
        response_ ? response_ : CefResponse::Create();
    // The size is taken from http_ after filtering, so this has to run before http_ is moved into
    // Finish.
    resource_handler_owner_->OnResourceLoadComplete(
        browser_, frame_, request_, response, status,
        static_cast<int64_t>(http_.body.size()));
  }

  void Finish(HttpResponseData response) {
    if (!responder_)
      return;
    // Taking the responder out first means a later call finds none and returns. Releasing the
    // handler also drops whatever callbacks, and so references to this job, it still holds.
    HttpResponder responder = std::move(responder_);
    responder_ = nullptr;
    handler_ = nullptr;
    responder(std::move(response));
  }

  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  const bool main_frame_;
  CefRefPtr<CefRequest> request_;
  HttpResponder responder_;
  CefRefPtr<CefResourceRequestHandler> resource_handler_owner_;
  CefRefPtr<CefResourceHandler> handler_;
  CefRefPtr<CefResponseFilter> filter_;
  CefRefPtr<CefResponse> response_;
  HttpResponseData http_;
  std::vector<char> buffer_;
  bool completed_ = false;

  IMPLEMENT_REFCOUNTING(TestOriginJob);
};

CefRefPtr<CefRequest> MakeCefRequest(const HttpRequestData& http) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  CefRequest::HeaderMap headers;
  for (const auto& [name, value] : http.headers) {
    // Connection framing and our own tag are not the page's.
    if (EqualsIgnoreCase(name, kTestOriginRouteHeader) ||
        EqualsIgnoreCase(name, "Host") ||
        EqualsIgnoreCase(name, "Connection") ||
        EqualsIgnoreCase(name, "Content-Length")) {
      continue;
    }
    // The route header was skipped above, so the secret does not reach the client's handlers.
    headers.emplace(name, value);
  }
  CefRefPtr<CefPostData> post_data;
  if (!http.body.empty()) {
    post_data = CefPostData::Create();
    CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
    element->SetToBytes(http.body.size(), http.body.data());
    post_data->AddElement(element);
  }
  request->Set("https://" + std::string(kTestOriginHost) + http.target,
               http.method, post_data, headers);
  return request;
}

// Runs on the server thread, as soon as a request's head is in.
bool AdmitTestOriginHead(const HttpRequestData& head) {
  int browser_id = 0;
  bool main_frame = false;
  // Only validity matters here; the parsed values are discarded, and HandleTestOriginRequest
  // parses the tag again to use them.
  return ParseRoute(head.Header(kTestOriginRouteHeader), &browser_id,
                    &main_frame);
}

// Runs on the server thread.
void HandleTestOriginRequest(HttpRequestData http, HttpResponder responder) {
  int browser_id = 0;
  bool main_frame = false;
  if (!ParseRoute(http.Header(kTestOriginRouteHeader), &browser_id,
                  &main_frame)) {
    responder(TextResponse(403, "Forbidden"));
    return;
  }
  CefPostTask(
      TID_IO,
      base::BindOnce(
          [](int id, bool is_main_frame, HttpRequestData data,
             HttpResponder respond) {
            // Looked up by id on the IO thread because the browser may have closed since the
            // request was tagged.
            CefRefPtr<CefBrowser> browser = PeripheryBrowserById(id);
            if (!browser) {
              respond(TextResponse(404, "Not Found"));
              return;
            }
            CefRefPtr<TestOriginJob> job =
                new TestOriginJob(browser, is_main_frame, MakeCefRequest(data),
                                  std::move(respond));
            job->Start();
          },
          browser_id, main_frame, std::move(http), std::move(responder)));
}

}  // namespace

bool IsTestOriginUrl(const QUrl& url) {
  return url.scheme() == QLatin1String("https") &&
         url.host() == QLatin1String(kTestOriginHost) && url.port(443) == 443;
}

bool EnsureTestOriginServer() {
  TestOriginServer* server = TestOriginServer::Get();
  if (server->IsRunning())
    return true;
  return server->Start(&AdmitTestOriginHead, &HandleTestOriginRequest);
}

bool IsTestOriginCertificate(const QUrl& url, const QSslCertificate& leaf) {
  // The host is checked too, so the server's own certificate counts for nothing on any other
  // address.
  return IsTestOriginUrl(url) &&
         TestOriginServer::Get()->IsOwnCertificate(leaf);
}

// The counterpart of ParseRoute, and the two must change together. Browser 7's main frame gives
// "7;1;" followed by the secret.
std::string TestOriginRouteHeaderValue(int browser_id, bool is_main_frame) {
  return std::to_string(browser_id) + (is_main_frame ? ";1;" : ";0;") +
         RouteSecret();
}

std::vector<std::string> PeripheryChromiumSwitches() {
  const int port = TestOriginServer::Get()->ReservePort();
  if (port == 0) {
    LOG(ERROR) << "The test origin has no loopback port; https://"
               << kTestOriginHost << "/ will not load";
    return {};
  }
  return {"--host-resolver-rules=MAP " + std::string(kTestOriginHost) +
          " 127.0.0.1:" + std::to_string(port)};
}

void PeripheryShutdown() {
  TestOriginServer::Get()->Stop();
}

// Returns true if the request was tagged or blocked here, false if it was left untouched.
bool PeripheryInterceptRequest(QWebEngineUrlRequestInfo& info, int browser_id) {
  const QUrl url = info.requestUrl();
  // Tested before the offline state, so the test origin still loads in a browser that is set
  // offline.
  if (IsTestOriginUrl(url)) {
    if (!EnsureTestOriginServer()) {
      info.block(true);
      return true;
    }
    const bool main_frame =
        info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    info.setHttpHeader(kTestOriginRouteHeader,
                       QByteArray::fromStdString(
                           TestOriginRouteHeaderValue(browser_id, main_frame)));
    return true;
  }
  const QString scheme = url.scheme();
  const bool network =
      scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
      scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
  // Schemes that need no network, such as data, pass even when the browser is offline.
  if (network && IsBrowserOffline(browser_id)) {
    info.block(true);
    return true;
  }
  return false;
}

}  // namespace cefqt
