// The program's delegates of the browser process's application object.

#include "pennyloom/browser/app/client_browser.h"
#include "shared/browser/client_app_browser.h"

namespace client {

// static
void ClientAppBrowser::CreateDelegates(DelegateSet& delegates) {
  browser::CreateDelegates(delegates);
}

}  // namespace client
