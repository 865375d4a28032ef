#ifndef CEF_INCLUDE_CEF_URLREQUEST_H_
#define CEF_INCLUDE_CEF_URLREQUEST_H_

#include <cstdint>

#include "include/cef_auth_callback.h"
#include "include/cef_base.h"
#include "include/cef_request.h"
#include "include/cef_request_context.h"
#include "include/cef_response.h"

class CefURLRequestClient;

// A request made by the browser process itself, outside any page. Create it
// on the UI or IO thread; the client's callbacks run on the thread that
// created it. Requests of the test origin and of custom schemes are answered
// by the in-process handlers, like a page's requests.
class CefURLRequest : public virtual CefBaseRefCounted {
 public:
  typedef cef_urlrequest_status_t Status;
  typedef cef_errorcode_t ErrorCode;

  // A null context means the global one. The request is made read-only.
  static CefRefPtr<CefURLRequest> Create(
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefURLRequestClient> client,
      CefRefPtr<CefRequestContext> request_context);

  virtual CefRefPtr<CefRequest> GetRequest() = 0;
  virtual CefRefPtr<CefURLRequestClient> GetClient() = 0;
  virtual Status GetRequestStatus() = 0;
  // ERR_NONE unless the status is UR_FAILED or UR_CANCELED.
  virtual ErrorCode GetRequestError() = 0;
  // Null until the response head arrived.
  virtual CefRefPtr<CefResponse> GetResponse() = 0;
  virtual bool ResponseWasCached() = 0;
  // Ends the request with UR_CANCELED / ERR_ABORTED unless it already ended.
  virtual void Cancel() = 0;
};

class CefURLRequestClient : public virtual CefBaseRefCounted {
 public:
  // Once, when the request ended for any reason.
  virtual void OnRequestComplete(CefRefPtr<CefURLRequest> request) = 0;
  // With UR_FLAG_REPORT_UPLOAD_PROGRESS only; total is -1 when unknown.
  virtual void OnUploadProgress(CefRefPtr<CefURLRequest> request,
                                int64_t current,
                                int64_t total) = 0;
  virtual void OnDownloadProgress(CefRefPtr<CefURLRequest> request,
                                  int64_t current,
                                  int64_t total) = 0;
  // Not called with UR_FLAG_NO_DOWNLOAD_DATA.
  virtual void OnDownloadData(CefRefPtr<CefURLRequest> request,
                              const void* data,
                              size_t data_length) = 0;
  // IO thread. Answer true and call the callback to supply credentials.
  virtual bool GetAuthCredentials(bool isProxy,
                                  const CefString& host,
                                  int port,
                                  const CefString& realm,
                                  const CefString& scheme,
                                  CefRefPtr<CefAuthCallback> callback) = 0;
};

#endif  // CEF_INCLUDE_CEF_URLREQUEST_H_
