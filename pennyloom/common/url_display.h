#ifndef PENNYLOOM_COMMON_URL_DISPLAY_H_
#define PENNYLOOM_COMMON_URL_DISPLAY_H_

#include <string>

namespace client {

// |url| as a user may be shown it: its host as the embedding API's
// CefFormatUrlForSecurityDisplay names it (an international name in Unicode
// only when it can't pass for another site's, else in ASCII), and the
// characters that would hide or turn around part of it (direction
// controls, invisible format characters, other spaces) percent-encoded, as
// browsers show them: "?r=%E2%80%AEmoc.knab" never reads "?r=bank.com".
// The text still loads the same page when copied or edited. What is
// stored, compared and loaded stays |url|; this is only for text a user
// reads (the omnibar, suggestions, lists, tooltips).
std::string UrlForDisplay(const std::string& url);

}  // namespace client

#endif  // PENNYLOOM_COMMON_URL_DISPLAY_H_
