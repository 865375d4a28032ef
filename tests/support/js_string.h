// Text put into scripts that tests run in pages.
#ifndef PENNYLOOM_TESTS_SUPPORT_JS_STRING_H_
#define PENNYLOOM_TESTS_SUPPORT_JS_STRING_H_

#include <string>

#include "shared/common/string_util.h"

namespace test_support {

// |text| as a single-quoted script string literal.
inline std::string JsString(const std::string& text) {
  return "'" + client::EscapeForJS(text) + "'";
}

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_JS_STRING_H_
