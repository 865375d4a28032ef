// The browser layer's start-up hooks (see qt/core/layer_hooks.h): custom
// schemes before the web engine starts, the global request context and
// preferences after (with the accessible application object, which keeps
// windowless pages out of sight), and an orderly end.
#include <QStandardPaths>

#include "browser/page_dialog_requests.h"
#include "browser/preference_manager.h"
#include "browser/request_context_impl.h"
#include "browser/scheme_impl.h"
#include "osr/hidden_page_accessibility.h"
#include "qt/core/layer_hooks.h"

namespace cefqt {

void CloseAllBrowsersForShutdown();

void BrowserLayerRegisterSchemes(CefRefPtr<CefApp> app) {
  RegisterCustomSchemes(app);
  RegisterPageDialogScheme();
}

void BrowserLayerInitialize(CefRefPtr<CefApp> app,
                            const CefSettings& settings) {
  const std::string cache_path = CefString(&settings.cache_path).ToString();
  const std::string root_cache_path =
      CefString(&settings.root_cache_path).ToString();
  SetRequestContextDefaults(
      cache_path, CefString(&settings.accept_language_list).ToString());
  // Global preferences live in the root cache folder, else in the cache
  // folder, else in the application's configuration folder.
  std::string folder = !root_cache_path.empty() ? root_cache_path : cache_path;
  if (folder.empty()) {
    folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                 .toStdString();
  }
  InitializeGlobalPreferences(app, folder);
  InstallHiddenPageAccessibility();
}

void BrowserLayerShutdown() {
  CloseAllBrowsersForShutdown();
  ShutdownGlobalPreferences();
  RequestContextImpl::ShutdownAll();
}

}  // namespace cefqt
