/*
 * Answers media access requests on the spot from the client handler's flag, which is read afresh
 * for each request, so a switch applies from the next request on.
 */
#include "pennyloom/browser/client/client_permission_handler.h"

#include "pennyloom/browser/client/client_handler.h"

namespace client {

bool ClientPermissionHandler::OnRequestMediaAccessPermission(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    const CefString& requesting_origin,
    uint32_t requested_permissions,
    CefRefPtr<CefMediaAccessCallback> callback) {
  // Always answered, so the page never waits.
  callback->Continue(handler_->media_handling_disabled()
                         ? CEF_MEDIA_PERMISSION_NONE
                         : requested_permissions);
  // True tells the engine that the callback carries the answer.
  return true;
}

}  // namespace client
