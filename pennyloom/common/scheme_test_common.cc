/*
 * Registers three custom schemes with CEF under two option sets, the test scheme's being the
 * narrower.
 */
#include "pennyloom/common/scheme_test_common.h"

namespace client::scheme_test {

namespace {

// Without the secure and fetch options, this scheme is not treated like https and the Fetch API
// can't request its URLs.
constexpr int kTestSchemeOptions =
    CEF_SCHEME_OPTION_STANDARD | CEF_SCHEME_OPTION_CORS_ENABLED;
constexpr int kProductSchemeOptions =
    CEF_SCHEME_OPTION_STANDARD | CEF_SCHEME_OPTION_SECURE |
    CEF_SCHEME_OPTION_CORS_ENABLED | CEF_SCHEME_OPTION_FETCH_ENABLED;

}  // namespace

void RegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar) {
  registrar->AddCustomScheme("client", kTestSchemeOptions);

  registrar->AddCustomScheme("pennyloom", kProductSchemeOptions);
  registrar->AddCustomScheme("pennyloom-colossix", kProductSchemeOptions);
}

}  // namespace client::scheme_test
