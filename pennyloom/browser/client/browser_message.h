// The browser's own words to the user about what it did for a window's page
// (a download saved, a page printed to a file, a drag it refused).

#ifndef PENNYLOOM_BROWSER_CLIENT_BROWSER_MESSAGE_H_
#define PENNYLOOM_BROWSER_CLIENT_BROWSER_MESSAGE_H_

#include <string>

#include "include/cef_browser.h"

namespace client {

// The title of the browser's messages: its own name, which files never
// spell otherwise.
inline constexpr char kBrowserMessageTitle[] = "Pennyloom";

// Shows |line| in the message of |browser|'s window titled with the
// browser's name. Shown as the page's alert it would carry the site's name,
// read as the site's words, and be the page's to answer or replace. UI
// thread.
void ShowBrowserMessage(CefRefPtr<CefBrowser> browser, const std::string& line);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_BROWSER_MESSAGE_H_
