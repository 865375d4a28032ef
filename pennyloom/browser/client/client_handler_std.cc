/*
 * Fixes the windowed mode for a ClientHandler and recovers a ClientHandlerStd from a plain
 * CefClient.
 */
#include "pennyloom/browser/client/client_handler_std.h"

namespace client {

ClientHandlerStd::ClientHandlerStd(ClientHandler::Delegate* delegate,
                                   bool with_controls,
                                   const std::string& startup_url)
    : ClientHandler(delegate, /*is_osr=*/false, with_controls, startup_url) {}

// static
CefRefPtr<ClientHandlerStd> ClientHandlerStd::GetForClient(
    CefRefPtr<CefClient> client) {
  auto base = BaseClientHandler::GetForClient(client);
  // The key's address, not its value, identifies the class; a match is what makes the static cast
  // valid.
  if (base && base->GetTypeKey() == &kTypeKey) {
    return static_cast<ClientHandlerStd*>(base.get());
  }
  return nullptr;
}

}  // namespace client
