#include "pennyloom/common/scheme_test_common.h"

#include <cstdio>

namespace client::scheme_test {

namespace {

constexpr int kTestSchemeOptions =
    CEF_SCHEME_OPTION_STANDARD | CEF_SCHEME_OPTION_CORS_ENABLED;
constexpr int kProductSchemeOptions =
    CEF_SCHEME_OPTION_STANDARD | CEF_SCHEME_OPTION_SECURE |
    CEF_SCHEME_OPTION_CORS_ENABLED | CEF_SCHEME_OPTION_FETCH_ENABLED;

void Trace(const char* format, int result) {
  std::fprintf(stderr, format, result);
  std::fflush(stderr);
}

}  // namespace

void RegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar) {
  std::fputs("PENNYLOOM: RegisterCustomSchemes called\n", stderr);
  std::fflush(stderr);

  registrar->AddCustomScheme("client", kTestSchemeOptions);

  bool result = registrar->AddCustomScheme("pennyloom", kProductSchemeOptions);
  Trace("PENNYLOOM: Registered pennyloom scheme, result=%d\n", result ? 1 : 0);

  result =
      registrar->AddCustomScheme("pennyloom-colossix", kProductSchemeOptions);
  Trace("PENNYLOOM: Registered pennyloom-colossix (compat) scheme, result=%d\n",
        result ? 1 : 0);
}

}  // namespace client::scheme_test
