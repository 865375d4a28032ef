// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// The blocker tests run inside one engine, so that the page tests can load
// real pages: a small application registers the scheme that serves them.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "content_blocker_page_util.h"
#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "include/cef_scheme.h"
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
  std::vector<char*> args(argv, argv + argc);
  static char disable_gpu[] = "--disable-gpu";
  args.push_back(disable_gpu);
  int engine_argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  testing::InitGoogleTest(&engine_argc, args.data());

  const std::filesystem::path cache =
      std::filesystem::temp_directory_path() /
      ("blocker-tests-cache-" + std::to_string(getpid()));
  CefSettings settings;
  settings.no_sandbox = true;
  CefString(&settings.root_cache_path) = cache.string();
  CefMainArgs main_args(engine_argc, args.data());
  CefRefPtr<BlockerTestApp> app = new BlockerTestApp();
  if (!CefInitialize(main_args, settings, app.get(), nullptr))
    return 2;
  CefRegisterSchemeHandlerFactory(client::blocker_test::kPageScheme, "",
                                  test_support::Pages().get());

  const int result = RUN_ALL_TESTS();
  CefShutdown();
  std::filesystem::remove_all(cache);
  return result;
}
