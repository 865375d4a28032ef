// The program's delegates of the browser process's application object.

#include "pennyloom/browser/app/client_app_delegates_browser.h"

#include "pennyloom/browser/app/client_browser.h"

namespace client {

CefRefPtr<ClientAppBrowser> CreateClientAppBrowser() {
  ClientAppBrowser::DelegateSet delegates;
  browser::CreateDelegates(delegates);
  return new ClientAppBrowser(std::move(delegates));
}

}  // namespace client
