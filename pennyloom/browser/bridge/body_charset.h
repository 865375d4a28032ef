#ifndef PENNYLOOM_BROWSER_BRIDGE_BODY_CHARSET_H_
#define PENNYLOOM_BROWSER_BRIDGE_BODY_CHARSET_H_

#include <string>

namespace client::pennyloom_http {

// |body| as UTF-8 text. |charset| is the one the response declared (as in
// its Content-Type, possibly quoted); a body in another encoding is
// converted. Without a usable charset a body that is valid UTF-8 stays as it
// is and any other is read as windows-1252, the web's default. Bytes that
// cannot be decoded become U+FFFD, so the page always gets valid UTF-8.
std::string BodyToUTF8(const std::string& body, const std::string& charset);

// True when |text| is well-formed UTF-8.
bool IsValidUTF8(const std::string& text);

}  // namespace client::pennyloom_http

#endif  // PENNYLOOM_BROWSER_BRIDGE_BODY_CHARSET_H_
