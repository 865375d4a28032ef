// The browser layer's start-up hooks (see qt/core/layer_hooks.h). This default
// registers the application's custom schemes with Qt WebEngine; the browser
// layer extends it with request contexts and preferences.

#include <QByteArray>
#include <QWebEngineUrlScheme>

#include "include/cef_scheme.h"
#include "qt/core/layer_hooks.h"

namespace cefqt {
namespace {

class SchemeRegistrarImpl : public CefSchemeRegistrar {
 public:
  bool AddCustomScheme(const CefString& scheme_name, int options) override {
    const QByteArray name = QByteArray::fromStdString(scheme_name.ToString());
    if (name.isEmpty() || !QWebEngineUrlScheme::schemeByName(name).name().isEmpty())
      return false;
    QWebEngineUrlScheme scheme(name);
    if (options & CEF_SCHEME_OPTION_STANDARD)
      scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    else
      scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::Flags flags;
    if (options & CEF_SCHEME_OPTION_LOCAL)
      flags |= QWebEngineUrlScheme::LocalScheme;
    if (options & CEF_SCHEME_OPTION_SECURE)
      flags |= QWebEngineUrlScheme::SecureScheme;
    if (options & CEF_SCHEME_OPTION_CORS_ENABLED)
      flags |= QWebEngineUrlScheme::CorsEnabled;
    if (options & CEF_SCHEME_OPTION_CSP_BYPASSING)
      flags |= QWebEngineUrlScheme::ContentSecurityPolicyIgnored;
    if (options & CEF_SCHEME_OPTION_DISPLAY_ISOLATED)
      flags |= QWebEngineUrlScheme::LocalAccessAllowed;
    scheme.setFlags(flags);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
  }
};

}  // namespace

void BrowserLayerRegisterSchemes(CefRefPtr<CefApp> app) {
  if (!app)
    return;
  SchemeRegistrarImpl registrar;
  app->OnRegisterCustomSchemes(&registrar);
}

void BrowserLayerInitialize(CefRefPtr<CefApp> app,
                            const CefSettings& settings) {
  // The browser layer registers the global preferences here
  // (CefBrowserProcessHandler::OnRegisterCustomPreferences, global type).
}

void BrowserLayerShutdown() {}

}  // namespace cefqt
