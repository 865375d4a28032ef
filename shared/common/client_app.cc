/*
 * Tells process types apart by the command line and passes CEF's scheme callback on to the shared
 * registration.
 */
#include "shared/common/client_app.h"

#include "include/cef_command_line.h"

namespace client {

namespace {

const char kProcessType[] = "type";
const char kRendererProcess[] = "renderer";

}  // namespace

ClientApp::ClientApp() = default;

// static
ClientApp::ProcessType ClientApp::GetProcessType(
    CefRefPtr<CefCommandLine> command_line) {
  if (!command_line->HasSwitch(kProcessType)) {
    return BrowserProcess;
  }
  // The reference keeps the temporary string alive until the function returns. A value such as
  // "gpu-process" ends as OtherProcess.
  const std::string& process_type = command_line->GetSwitchValue(kProcessType);
  if (process_type == kRendererProcess) {
    return RendererProcess;
  }
  return OtherProcess;
}

void ClientApp::OnRegisterCustomSchemes(
    CefRawPtr<CefSchemeRegistrar> registrar) {
  RegisterCustomSchemes(registrar);
}

}  // namespace client
