// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// The blocker tests run inside one engine, so that the page tests can load
// real pages: a small application registers the scheme that serves them.

#include "content_blocker_page_util.h"
#include "include/cef_app.h"
#include "include/cef_scheme.h"
#include "support/engine_main.h"
#include "support/memory_page_server.h"

namespace {

class BlockerTestApp : public CefApp {
 public:
  void OnRegisterCustomSchemes(
      CefRawPtr<CefSchemeRegistrar> registrar) override {
    registrar->AddCustomScheme(client::blocker_test::kPageScheme,
                               CEF_SCHEME_OPTION_STANDARD |
                                   CEF_SCHEME_OPTION_SECURE |
                                   CEF_SCHEME_OPTION_CORS_ENABLED);
  }

 private:
  IMPLEMENT_REFCOUNTING(BlockerTestApp);
};

}  // namespace

int main(int argc, char** argv) {
  return test_support::RunAllTestsInEngine(
      argc, argv, new BlockerTestApp(), [] {
        CefRegisterSchemeHandlerFactory(client::blocker_test::kPageScheme, "",
                                        test_support::Pages().get());
      });
}
