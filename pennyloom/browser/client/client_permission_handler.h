// Media permission requests of a window's own browser: refused while media
// handling is disabled (the default), else granted as asked.

#ifndef PENNYLOOM_BROWSER_CLIENT_CLIENT_PERMISSION_HANDLER_H_
#define PENNYLOOM_BROWSER_CLIENT_CLIENT_PERMISSION_HANDLER_H_

#include "include/cef_permission_handler.h"

namespace client {

class ClientHandler;

class ClientPermissionHandler : public CefPermissionHandler {
 public:
  // |handler| owns this object and outlives it; it holds the flag that the
  // context menu switches.
  explicit ClientPermissionHandler(ClientHandler* handler)
      : handler_(handler) {}

  // CefPermissionHandler:
  bool OnRequestMediaAccessPermission(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      const CefString& requesting_origin,
      uint32_t requested_permissions,
      CefRefPtr<CefMediaAccessCallback> callback) override;

 private:
  ClientHandler* const handler_;

  IMPLEMENT_REFCOUNTING(ClientPermissionHandler);
  DISALLOW_COPY_AND_ASSIGN(ClientPermissionHandler);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_CLIENT_PERMISSION_HANDLER_H_
