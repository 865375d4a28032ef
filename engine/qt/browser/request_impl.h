// Request, response, post data and process message objects of the engine.
#ifndef CEFQT_BROWSER_REQUEST_IMPL_H_
#define CEFQT_BROWSER_REQUEST_IMPL_H_

#include <mutex>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_process_message.h"
#include "include/cef_request.h"
#include "include/cef_response.h"

namespace cefqt {

// A fresh request identifier; any thread.
uint64_t NextRequestIdentifier();

// Any thread; null when no live browser has that id.
CefRefPtr<CefBrowser> GetBrowserById(int id);

// Carries one request between the engine and the client's handlers. The interceptor leaves it
// writable, so that OnBeforeResourceLoad can change it and JudgeRequest can read the changes back;
// the scheme handler fills it in and makes it read-only before a handler sees it.
class RequestImpl : public CefRequest {
 public:
  RequestImpl();

  // Engine-side setters for what only the engine knows.
  void SetReadOnly(bool read_only);
  // Without a call the type stays RT_SUB_RESOURCE, which is what a scheme request gets when no
  // hint was kept for its URL.
  void SetResourceType(ResourceType type);
  void SetTransitionType(TransitionType type);
  // The scheme handler builds a second object for a request the interceptor already showed to the
  // client; copying the identifier lets the client match the two.
  void SetIdentifier(uint64_t id);

  bool IsReadOnly() override;
  CefString GetURL() override;
  void SetURL(const CefString& url) override;
  CefString GetMethod() override;
  void SetMethod(const CefString& method) override;
  void SetReferrer(const CefString& referrer_url,
                   ReferrerPolicy policy) override;
  CefString GetReferrerURL() override;
  ReferrerPolicy GetReferrerPolicy() override;
  CefRefPtr<CefPostData> GetPostData() override;
  void SetPostData(CefRefPtr<CefPostData> postData) override;
  // JudgeRequest calls this after the handlers ran, to pass the headers they set on to the web
  // engine.
  void GetHeaderMap(HeaderMap& headerMap) override;
  void SetHeaderMap(const HeaderMap& headerMap) override;
  CefString GetHeaderByName(const CefString& name) override;
  void SetHeaderByName(const CefString& name,
                       const CefString& value,
                       bool overwrite) override;
  void Set(const CefString& url,
           const CefString& method,
           CefRefPtr<CefPostData> postData,
           const HeaderMap& headerMap) override;
  int GetFlags() override;
  void SetFlags(int flags) override;
  CefString GetFirstPartyForCookies() override;
  void SetFirstPartyForCookies(const CefString& url) override;
  ResourceType GetResourceType() override;
  TransitionType GetTransitionType() override;
  uint64_t GetIdentifier() override;

 private:
  bool Writable();

  // A request is filled in by its creator and then handed to handlers on the IO thread, so its
  // state is reached from more than one thread.
  mutable std::mutex lock_;
  bool read_only_ = false;
  CefString url_;
  CefString method_ = "GET";
  CefString referrer_;
  ReferrerPolicy referrer_policy_ = REFERRER_POLICY_DEFAULT;
  CefRefPtr<CefPostData> post_data_;
  HeaderMap headers_;
  int flags_ = 0;
  CefString first_party_;
  ResourceType resource_type_ = RT_SUB_RESOURCE;
  TransitionType transition_type_ = TT_EXPLICIT;
  // The one plain value here without an initializer, so the constructor has to set it.
  uint64_t identifier_;

  IMPLEMENT_REFCOUNTING(RequestImpl);
};

// Starts blank and is handed to GetResponseHeaders; HeadersStep then reads status, MIME type,
// charset and error out of it.
class ResponseImpl : public CefResponse {
 public:
  ResponseImpl() = default;
  void SetReadOnly(bool read_only);

  bool IsReadOnly() override;
  cef_errorcode_t GetError() override;
  void SetError(cef_errorcode_t error) override;
  int GetStatus() override;
  void SetStatus(int status) override;
  CefString GetStatusText() override;
  void SetStatusText(const CefString& statusText) override;
  CefString GetMimeType() override;
  void SetMimeType(const CefString& mimeType) override;
  CefString GetCharset() override;
  void SetCharset(const CefString& charset) override;
  CefString GetHeaderByName(const CefString& name) override;
  void SetHeaderByName(const CefString& name,
                       const CefString& value,
                       bool overwrite) override;
  void GetHeaderMap(HeaderMap& headerMap) override;
  void SetHeaderMap(const HeaderMap& headerMap) override;
  CefString GetURL() override;
  void SetURL(const CefString& url) override;

 private:
  mutable std::mutex lock_;
  bool read_only_ = false;
  // Any other value makes HeadersStep end the run before the body is read.
  cef_errorcode_t error_ = ERR_NONE;
  // The scheme handler fails a job from 400 upward, so a handler that sets no status still has its
  // body served.
  int status_ = 0;
  CefString status_text_;
  CefString mime_type_;
  CefString charset_;
  HeaderMap headers_;
  CefString url_;

  IMPLEMENT_REFCOUNTING(ResponseImpl);
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_REQUEST_IMPL_H_
