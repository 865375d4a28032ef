#ifndef PENNYLOOM_COMMON_URL_DISPLAY_H_
#define PENNYLOOM_COMMON_URL_DISPLAY_H_

#include <string>

namespace client {

// |url| as a user may be shown it: its host as the embedding API's
// CefFormatUrlForSecurityDisplay names it (an international name in Unicode
// only when it can't pass for another site's, else in ASCII), the rest
// unchanged. What is stored, compared and loaded stays |url|; this is only
// for text a user reads (the omnibar, suggestions, lists, tooltips).
std::string UrlForDisplay(const std::string& url);

}  // namespace client

#endif  // PENNYLOOM_COMMON_URL_DISPLAY_H_
