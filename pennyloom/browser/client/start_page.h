#ifndef PENNYLOOM_BROWSER_CLIENT_START_PAGE_H_
#define PENNYLOOM_BROWSER_CLIENT_START_PAGE_H_

#include <string>

namespace client {

// The product's start page: where a new tab and a new window open.
inline constexpr char kStartPageUrl[] = "pennyloom://app/startpage";

// Whether |url| is the start page (or the web application's root, which
// shows it), however the engine writes its address. An address field shows
// it empty.
bool IsStartPageAddress(const std::string& url);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_START_PAGE_H_
