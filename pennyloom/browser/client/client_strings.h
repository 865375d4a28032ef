// Strings the client handlers and the test pages share: the test origin,
// the names of the engine's error and termination codes, and data: URIs.

#ifndef PENNYLOOM_BROWSER_CLIENT_CLIENT_STRINGS_H_
#define PENNYLOOM_BROWSER_CLIENT_CLIENT_STRINGS_H_

#include <string>

#include "include/internal/cef_types_browser.h"

namespace client {

// The test origin, served inside the process.
inline constexpr char kTestOrigin[] = "https://tests/";

// "data:" + |mime_type| + ";base64," + the encoded data, URI-escaped.
std::string GetDataURI(const std::string& data, const std::string& mime_type);

// The name of a network error, or its number as text.
std::string GetErrorString(cef_errorcode_t code);

// The name of a renderer termination status.
std::string GetErrorString(cef_termination_status_t status);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_CLIENT_STRINGS_H_
