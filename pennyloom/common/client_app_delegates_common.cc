// The program's part of the application object shared by every process
// type: the custom schemes it declares.

#include "pennyloom/common/scheme_test_common.h"
#include "shared/common/client_app.h"

namespace client {

// static
void ClientApp::RegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar) {
  scheme_test::RegisterCustomSchemes(registrar);
}

}  // namespace client
