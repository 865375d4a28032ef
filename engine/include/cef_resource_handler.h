#ifndef CEF_INCLUDE_CEF_RESOURCE_HANDLER_H_
#define CEF_INCLUDE_CEF_RESOURCE_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_callback.h"
#include "include/cef_request.h"
#include "include/cef_response.h"

// Resumes a Skip that could not complete at once.
class CefResourceSkipCallback : public virtual CefBaseRefCounted {
 public:
  // bytes_skipped > 0 continues, <= 0 fails the request.
  virtual void Continue(int64_t bytes_skipped) = 0;
};

// Resumes a Read that could not complete at once.
class CefResourceReadCallback : public virtual CefBaseRefCounted {
 public:
  // bytes_read > 0 hands over data, 0 ends the response, < 0 fails it.
  virtual void Continue(int bytes_read) = 0;
};

// Serves one request. Open, Skip and Read run in sequence on a worker thread;
// ProcessRequest, GetResponseHeaders, ReadResponse and Cancel on the IO thread.
class CefResourceHandler : public virtual CefBaseRefCounted {
 public:
  // To answer at once set handle_request and return true (serve) or false
  // (cancel). To answer later set handle_request to false, return true and run
  // the callback. To use ProcessRequest instead set handle_request to false
  // and return false.
  virtual bool Open(CefRefPtr<CefRequest> request,
                    bool& handle_request,
                    CefRefPtr<CefCallback> callback) {
    handle_request = false;
    return false;
  }

  // Older form of Open: return true and run the callback when the headers are
  // available, or false to cancel.
  virtual bool ProcessRequest(CefRefPtr<CefRequest> request,
                              CefRefPtr<CefCallback> callback) {
    return false;
  }

  // response_length: -1 unknown, otherwise the body size. A non-empty
  // redirectUrl redirects the request.
  virtual void GetResponseHeaders(CefRefPtr<CefResponse> response,
                                  int64_t& response_length,
                                  CefString& redirectUrl) = 0;

  virtual bool Skip(int64_t bytes_to_skip,
                    int64_t& bytes_skipped,
                    CefRefPtr<CefResourceSkipCallback> callback) {
    bytes_skipped = ERR_FAILED;
    return false;
  }

  // Return true with bytes_read > 0 when data was copied, true with
  // bytes_read == 0 to answer later through the callback, false to end the
  // response (bytes_read 0) or fail it (bytes_read < 0). bytes_read == -1 with
  // false falls back to ReadResponse.
  virtual bool Read(void* data_out,
                    int bytes_to_read,
                    int& bytes_read,
                    CefRefPtr<CefResourceReadCallback> callback) {
    bytes_read = -1;
    return false;
  }

  // Older form of Read.
  virtual bool ReadResponse(void* data_out,
                            int bytes_to_read,
                            int& bytes_read,
                            CefRefPtr<CefCallback> callback) {
    bytes_read = -2;
    return false;
  }

  virtual void Cancel() = 0;
};

#endif  // CEF_INCLUDE_CEF_RESOURCE_HANDLER_H_
