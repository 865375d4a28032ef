// Browser-process URL requests, made for a frame or for a request context.
#ifndef CEFQT_URLREQUEST_URLREQUEST_IMPL_H_
#define CEFQT_URLREQUEST_URLREQUEST_IMPL_H_

#include "include/cef_frame.h"
#include "include/cef_urlrequest.h"

namespace cefqt {

// A request sent for |frame| (its browser's context and test-origin route)
// or, without a frame, for |context| (null: the global context).
CefRefPtr<CefURLRequest> CreateURLRequestFor(
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefURLRequestClient> client,
    CefRefPtr<CefRequestContext> context,
    CefRefPtr<CefFrame> frame);

// The network error code for a QNetworkReply::NetworkError value.
cef_errorcode_t ErrorForNetworkError(int qt_error);

}  // namespace cefqt

#endif  // CEFQT_URLREQUEST_URLREQUEST_IMPL_H_
