#include "pennyloom/browser/test_pages/scheme_test.h"

#include "include/cef_scheme.h"

namespace client::scheme_test {

namespace {

// The "client" scheme's pages come with the built-in test pages; until then
// the factory answers no request, and the engine fails them.
class ClientSchemeHandlerFactory : public CefSchemeHandlerFactory {
 public:
  ClientSchemeHandlerFactory() = default;

  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefFrame> frame,
                                       const CefString& scheme_name,
                                       CefRefPtr<CefRequest> request) override {
    return nullptr;
  }

 private:
  IMPLEMENT_REFCOUNTING(ClientSchemeHandlerFactory);
};

}  // namespace

void RegisterSchemeHandlers() {
  CefRegisterSchemeHandlerFactory("client", "tests",
                                  new ClientSchemeHandlerFactory());
}

}  // namespace client::scheme_test
