/*
 * Gathers the body of a URL request and reduces every way it can end to a single RequestResult.
 * Each ending first claims the client through TryComplete and only then calls Answer, so a late
 * timer or callback finds it claimed and does nothing. Followed redirects reuse the same client,
 * body buffer and timer.
 */
#include "pennyloom/browser/bridge/request_client.h"

#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace client::pennyloom_http {

namespace {

constexpr char kResponseTooLarge[] = "Response too large";

}  // namespace

RequestClient::RequestClient(Completion completion, int timeout_ms)
    : completion_(std::move(completion)), timeout_ms_(timeout_ms) {
  CHECK(!completion_.is_null());
}

RequestClient::~RequestClient() = default;

void RequestClient::SetRedirectHandler(RedirectHandler handler) {
  redirect_handler_ = std::move(handler);
}

void RequestClient::SetRequest(CefRefPtr<CefURLRequest> request) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (completed_) {
    request->Cancel();  // Answered while the request was being made.
    return;
  }
  request_ = request;
}

// The posted task holds a reference, so the client lives at least until the timer fires, even when
// it was answered long before.
void RequestClient::StartTimeoutTimer() {
  if (timeout_ms_ <= 0) {
    return;
  }
  CefPostDelayedTask(
      TID_UI,
      base::BindOnce(
          [](CefRefPtr<RequestClient> client) { client->OnTimeout(); },
          CefRefPtr<RequestClient>(this)),
      timeout_ms_);
}

void RequestClient::OnTimeout() {
  CHECK(CefCurrentlyOn(TID_UI));
  if (!TryComplete()) {
    return;
  }
  RequestResult result;
  result.timed_out = true;
  Answer(std::move(result));
}

void RequestClient::Detach() {
  CHECK(CefCurrentlyOn(TID_UI));
  if (!TryComplete()) {
    return;
  }
  RequestResult result;
  result.status = -1;
  Answer(std::move(result));
}

void RequestClient::Fail(const std::string& error) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (!TryComplete()) {
    return;
  }
  RequestResult result;
  result.error = error;
  Answer(std::move(result));
}

void RequestClient::FailWithoutResponse() {
  CHECK(CefCurrentlyOn(TID_UI));
  if (TryComplete()) {
    Answer(RequestResult());
  }
}

void RequestClient::OnRequestComplete(CefRefPtr<CefURLRequest> request) {
  // Comparing with request_ drops callbacks from a request that a redirect has already replaced.
  if (completed_ || request.get() != request_.get()) {
    return;
  }
  CefRefPtr<CefResponse> response = request->GetResponse();
  RequestResult result;
  result.status = response ? response->GetStatus() : 0;
  if (response && result.status >= 300 && result.status <= 399) {
    result.redirect_url = response->GetHeaderByName("Location").ToString();
  }
  if (!result.redirect_url.empty() && TryFollowRedirect(result.redirect_url)) {
    return;
  }
  if (!TryComplete()) {
    return;
  }
  result.charset = response ? response->GetCharset().ToString() : "";
  result.body = std::move(body_);
  request_ = nullptr;  // Finished: nothing to cancel.
  Answer(std::move(result));
}

bool RequestClient::TryFollowRedirect(const std::string& location) {
  // Returning here keeps body_ and request_, so the redirect is answered with its own body. Twenty
  // redirects are followed; the 21st is answered as it is.
  if (!redirect_handler_ || redirects_ >= kMaxRedirects) {
    return false;
  }
  ++redirects_;
  // The next response must start with an empty buffer, or its body would follow the redirect's.
  body_.clear();
  request_ = nullptr;
  return redirect_handler_(this, location);
}

void RequestClient::OnDownloadData(CefRefPtr<CefURLRequest> request,
                                   const void* data,
                                   size_t data_length) {
  if (completed_ || request.get() != request_.get()) {
    return;
  }
  // Subtracting avoids an overflowing sum, and body_ never exceeds the limit. With 8388600 bytes
  // held, 8 more fit and 9 fail.
  if (data_length > kMaxBodyBytes - body_.size()) {
    Fail(kResponseTooLarge);
    return;
  }
  body_.append(static_cast<const char*>(data), data_length);
}

bool RequestClient::GetAuthCredentials(bool is_proxy,
                                       const CefString& host,
                                       int port,
                                       const CefString& realm,
                                       const CefString& scheme,
                                       CefRefPtr<CefAuthCallback> callback) {
  // Supplies no credentials to a server or proxy that asks for them.
  return false;
}

bool RequestClient::TryComplete() {
  bool expected = false;
  return completed_.compare_exchange_strong(expected, true);
}

void RequestClient::Answer(RequestResult result) {
  // Cancelling can lead to further callbacks; completed_ is already set, so they are ignored.
  if (request_) {
    request_->Cancel();
    request_ = nullptr;
  }
  redirect_handler_ = nullptr;
  // Swapping with an empty string releases the memory, which clear() would usually keep.
  std::string().swap(body_);
  // Running a OnceCallback consumes it, so Answer must follow a successful TryComplete.
  std::move(completion_).Run(std::move(result));
}

}  // namespace client::pennyloom_http
