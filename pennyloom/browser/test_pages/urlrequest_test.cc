/*
 * Answers a test page's query by fetching the URL it names from the browser process and returning
 * the body. Handler starts the request with a RequestClient, which gathers the data and, at the
 * end, runs a callback into Handler; that answers the query and clears the state. The query
 * callback, the request and its client are set together and cleared together, on the UI thread. A
 * new fetch first aborts the one in progress.
 */
#include "pennyloom/browser/test_pages/urlrequest_test.h"

#include <optional>
#include <string>

#include "include/base/cef_callback.h"
#include "include/cef_urlrequest.h"
#include "include/wrapper/cef_helpers.h"

namespace client::urlrequest_test {

namespace {

const char kTestUrlPath[] = "/urlrequest";
const char kTestMessageName[] = "URLRequestTest";

using CompletionCallback =
    base::OnceCallback<void(cef_errorcode_t, const std::string&)>;

// Collects the body and reports the end of one request, unless detached.
class RequestClient : public CefURLRequestClient {
 public:
  explicit RequestClient(CompletionCallback completion)
      : completion_(std::move(completion)) {
    CEF_REQUIRE_UI_THREAD();
  }

  // After this a late OnRequestComplete does nothing. The completion holds an unretained Handler
  // pointer, so Handler must detach the client before it drops the request or is destroyed.
  void Detach() {
    CEF_REQUIRE_UI_THREAD();
    completion_.Reset();
  }

  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override {
    CEF_REQUIRE_UI_THREAD();
    if (!completion_.is_null()) {
      std::move(completion_).Run(request->GetRequestError(), body_);
    }
  }
  void OnUploadProgress(CefRefPtr<CefURLRequest> request,
                        int64_t current,
                        int64_t total) override {}
  void OnDownloadProgress(CefRefPtr<CefURLRequest> request,
                          int64_t current,
                          int64_t total) override {}
  void OnDownloadData(CefRefPtr<CefURLRequest> request,
                      const void* data,
                      size_t data_length) override {
    CEF_REQUIRE_UI_THREAD();
    // Data arrives in pieces; the explicit length keeps null bytes in the body.
    body_.append(static_cast<const char*>(data), data_length);
  }
  bool GetAuthCredentials(bool isProxy,
                          const CefString& host,
                          int port,
                          const CefString& realm,
                          const CefString& scheme,
                          CefRefPtr<CefAuthCallback> callback) override {
    return false;
  }

 private:
  CompletionCallback completion_;
  std::string body_;
  IMPLEMENT_REFCOUNTING(RequestClient);
};

// Fetches the page's URL from the browser process; one request at a time.
class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  Handler() { CEF_REQUIRE_UI_THREAD(); }
  // Fails a query that is still open and detaches its client while the pointer bound into the
  // completion is still valid.
  ~Handler() override { CancelPendingRequest(); }

  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    CEF_REQUIRE_UI_THREAD();
    if (!test_runner::IsTestURL(frame->GetURL(), kTestUrlPath)) {
      return false;
    }
    const std::optional<std::string> url =
        test_runner::MessageArgument(request, kTestMessageName);
    if (!url) {
      return false;
    }
    // A message without a URL succeeds at once with an empty body and leaves a running request
    // alone.
    if (url->empty()) {
      callback->Success(std::string());
      return true;
    }

    // Must come before the fields are overwritten, or the earlier query would lose its answer and
    // its request could complete into the new one.
    CancelPendingRequest();

    CefRefPtr<CefRequest> cef_request = CefRequest::Create();
    cef_request->SetURL(*url);
    cef_request->SetMethod("GET");
    client_ = new RequestClient(
        base::BindOnce(&Handler::OnRequestComplete, base::Unretained(this)));
    callback_ = callback;
    urlrequest_ = frame->CreateURLRequest(cef_request, client_.get());
    return true;
  }

 private:
  void CancelPendingRequest() {
    CEF_REQUIRE_UI_THREAD();
    if (urlrequest_) {
      // Detach comes before Cancel, so the cancelled request can't come back through
      // OnRequestComplete and answer the query a second time.
      client_->Detach();
      urlrequest_->Cancel();
      urlrequest_ = nullptr;
    }
    client_ = nullptr;
    if (callback_) {
      callback_->Failure(ERR_ABORTED, test_runner::GetErrorString(ERR_ABORTED));
      callback_ = nullptr;
    }
  }

  void OnRequestComplete(cef_errorcode_t error_code, const std::string& body) {
    CEF_REQUIRE_UI_THREAD();
    // The query gets the body only for ERR_NONE; a part already received before an error is
    // dropped.
    if (callback_) {
      if (error_code == ERR_NONE) {
        callback_->Success(body);
      } else {
        callback_->Failure(error_code, test_runner::GetErrorString(error_code));
      }
    }
    callback_ = nullptr;
    urlrequest_ = nullptr;
    client_ = nullptr;
  }

  CefRefPtr<Callback> callback_;
  CefRefPtr<CefURLRequest> urlrequest_;
  CefRefPtr<RequestClient> client_;
};

}  // namespace

void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers) {
  handlers.insert(new Handler());
}

}  // namespace client::urlrequest_test
