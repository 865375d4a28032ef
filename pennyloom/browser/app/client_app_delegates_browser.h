// The browser process's application object with the program's delegates.

#ifndef PENNYLOOM_BROWSER_APP_CLIENT_APP_DELEGATES_BROWSER_H_
#define PENNYLOOM_BROWSER_APP_CLIENT_APP_DELEGATES_BROWSER_H_

#include "shared/browser/client_app_browser.h"

namespace client {

// A new application object for the browser process, holding the program's
// delegates.
CefRefPtr<ClientAppBrowser> CreateClientAppBrowser();

}  // namespace client

#endif  // PENNYLOOM_BROWSER_APP_CLIENT_APP_DELEGATES_BROWSER_H_
