#ifndef PENNYLOOM_BROWSER_CLIENT_CLIENT_HANDLER_STD_H_
#define PENNYLOOM_BROWSER_CLIENT_CLIENT_HANDLER_STD_H_

#include "pennyloom/browser/client/client_handler.h"

namespace client {

// The client of a windowed root window's own browser.
class ClientHandlerStd : public ClientHandler {
 public:
  ClientHandlerStd(ClientHandler::Delegate* delegate,
                   bool with_controls,
                   const std::string& startup_url);

  // |client| when it is exactly a ClientHandlerStd, else null.
  static CefRefPtr<ClientHandlerStd> GetForClient(CefRefPtr<CefClient> client);

  const void* GetTypeKey() const override { return &kTypeKey; }

 private:
  static constexpr int kTypeKey = 0;

  IMPLEMENT_REFCOUNTING(ClientHandlerStd);
  DISALLOW_COPY_AND_ASSIGN(ClientHandlerStd);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_CLIENT_HANDLER_STD_H_
