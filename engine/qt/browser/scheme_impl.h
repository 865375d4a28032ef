// Custom schemes: registration before the web engine starts, the global
// factory registry, and the scheme handler that serves a profile's custom
// scheme requests through CefResourceHandler objects.
#ifndef CEFQT_BROWSER_SCHEME_IMPL_H_
#define CEFQT_BROWSER_SCHEME_IMPL_H_

#include <QWebEngineUrlSchemeHandler>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "include/cef_app.h"
#include "include/cef_resource_handler.h"
#include "include/cef_scheme.h"

namespace cefqt {

class ProfileState;

// Asks the application for its custom schemes and registers them with the
// web engine. Before the application object exists.
void RegisterCustomSchemes(CefRefPtr<CefApp> app);
// The custom schemes registered so far.
std::vector<std::string> CustomSchemeNames();

CefRefPtr<CefSchemeHandlerFactory> FindGlobalFactory(const std::string& scheme,
                                                     const std::string& host);

// Result of driving a resource handler to its end.
struct ResourceResult {
  bool ok = false;
  int status = 0;
  std::string mime_type;
  std::string charset;
  std::string redirect_url;
  std::string body;
  cef_errorcode_t error = ERR_NONE;
};

// Drives `handler` through Open, GetResponseHeaders and Read on the threads
// the API names, and runs `done` on the UI thread with the whole response.
// Returns a function that cancels the run (UI thread).
std::function<void()> RunResourceHandler(
    CefRefPtr<CefResourceHandler> handler,
    CefRefPtr<CefRequest> request,
    std::function<void(const ResourceResult&)> done);

// Serves the custom schemes of one profile.
class SchemeHandlerQt : public QWebEngineUrlSchemeHandler {
 public:
  SchemeHandlerQt(ProfileState* state, QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  ProfileState* state_;
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_SCHEME_IMPL_H_
