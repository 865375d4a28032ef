#ifndef PENNYLOOM_BROWSER_BRIDGE_REQUEST_CLIENT_H_
#define PENNYLOOM_BROWSER_BRIDGE_REQUEST_CLIENT_H_

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "include/base/cef_callback.h"
#include "include/cef_urlrequest.h"

namespace client::pennyloom_http {

// How a fetch or remote call ended, as its action answers the page.
struct RequestResult {
  // The HTTP status; 0 without a response or after the time-out, -1 when
  // cancelled.
  int status = 0;
  std::string body;
  bool timed_out = false;
  // The Location of a 3xx answer that was not followed.
  std::string redirect_url;
  // The charset the response declared.
  std::string charset;
  // Not empty when the request was refused: the page gets Failure(-1, error).
  std::string error;
};

// Receives one URL request's results (and, for a page fetch, those of the
// redirects it follows) and answers exactly once: on completion, on the
// time-out, when detached (cancelled) or when refused, whichever comes
// first. UI thread: its requests are created there, so their callbacks
// arrive there too.
class RequestClient : public CefURLRequestClient {
 public:
  using Completion = base::OnceCallback<void(RequestResult)>;
  // Takes over a 3xx answer's |location| (absolute): returns true when it
  // started the next request for |client| (or refused it), false to answer
  // with the redirect as it is.
  using RedirectHandler = std::function<bool(CefRefPtr<RequestClient> client,
                                             const std::string& location)>;

  static constexpr size_t kMaxBodyBytes = 8 * 1024 * 1024;
  static constexpr int kMaxRedirects = 20;

  // |timeout_ms| of 0 or less means none.
  RequestClient(Completion completion, int timeout_ms);
  ~RequestClient() override;

  void SetRedirectHandler(RedirectHandler handler);
  // The request now running for this client; it is cancelled when the
  // client answers first by time-out, detach or refusal.
  void SetRequest(CefRefPtr<CefURLRequest> request);

  void StartTimeoutTimer();
  void OnTimeout();
  // Answers as cancelled (status -1).
  void Detach();
  // Answers Failure(-1, |error|).
  void Fail(const std::string& error);
  // Answers as a request without response (status 0).
  void FailWithoutResponse();
  bool IsAnswered() const { return completed_; }

  // CefURLRequestClient:
  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override;
  void OnUploadProgress(CefRefPtr<CefURLRequest> request,
                        int64_t current,
                        int64_t total) override {}
  void OnDownloadProgress(CefRefPtr<CefURLRequest> request,
                          int64_t current,
                          int64_t total) override {}
  void OnDownloadData(CefRefPtr<CefURLRequest> request,
                      const void* data,
                      size_t data_length) override;
  bool GetAuthCredentials(bool is_proxy,
                          const CefString& host,
                          int port,
                          const CefString& realm,
                          const CefString& scheme,
                          CefRefPtr<CefAuthCallback> callback) override;

 private:
  // Marks the client answered; false when it already was.
  bool TryComplete();
  // Ends the running request (when there is one) and runs the completion.
  // The body, the request and the redirect handler are released.
  void Answer(RequestResult result);
  bool TryFollowRedirect(const std::string& location);

  Completion completion_;
  const int timeout_ms_;
  std::string body_;
  std::atomic<bool> completed_{false};
  CefRefPtr<CefURLRequest> request_;
  RedirectHandler redirect_handler_;
  int redirects_ = 0;

  IMPLEMENT_REFCOUNTING(RequestClient);
};

}  // namespace client::pennyloom_http

#endif  // PENNYLOOM_BROWSER_BRIDGE_REQUEST_CLIENT_H_
