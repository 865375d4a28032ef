#ifndef PENNYLOOM_BROWSER_APP_CLIENT_BROWSER_H_
#define PENNYLOOM_BROWSER_APP_CLIENT_BROWSER_H_

#include "shared/browser/client_app_browser.h"

namespace client::browser {

// Adds the program's browser-process delegate.
void CreateDelegates(ClientAppBrowser::DelegateSet& delegates);

}  // namespace client::browser

#endif  // PENNYLOOM_BROWSER_APP_CLIENT_BROWSER_H_
