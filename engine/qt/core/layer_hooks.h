// Start-up hooks through which the engine's core calls the other engine
// layers (browser, views, periphery). The browser layer implements them in
// qt/browser/layer_hooks_browser.cc.

#ifndef CEFQT_CORE_LAYER_HOOKS_H_
#define CEFQT_CORE_LAYER_HOOKS_H_

#include "include/cef_app.h"

namespace cefqt {

// Called by CefInitialize before the QApplication and before any web engine
// object exists: lets |app| register its custom schemes
// (CefApp::OnRegisterCustomSchemes). |app| may be null.
void BrowserLayerRegisterSchemes(CefRefPtr<CefApp> app);

// Called by CefInitialize once the QApplication exists and the engine threads
// run, before OnContextInitialized: sets up the global request context and
// calls CefBrowserProcessHandler::OnRegisterCustomPreferences for the global
// preference type. |app| may be null.
void BrowserLayerInitialize(CefRefPtr<CefApp> app, const CefSettings& settings);

// Called by CefShutdown on the UI thread while the engine threads still run.
void BrowserLayerShutdown();

}  // namespace cefqt

#endif  // CEFQT_CORE_LAYER_HOOKS_H_
