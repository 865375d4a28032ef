/*
 * Puts a line of text in a platform message box over the browser's own window; with a null browser
 * nothing is shown.
 */
#include "pennyloom/browser/client/browser_message.h"

#include "include/wrapper/cef_helpers.h"
#include "platform/dialogs.h"

namespace client {

void ShowBrowserMessage(CefRefPtr<CefBrowser> browser,
                        const std::string& line) {
  CEF_REQUIRE_UI_THREAD();
  if (browser) {
    platform::ShowWindowMessage(browser->GetHost()->GetWindowHandle(),
                                kBrowserMessageTitle, line);
  }
}

}  // namespace client
