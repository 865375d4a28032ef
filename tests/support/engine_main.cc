/*
 * Passes one argument list through GoogleTest and then the engine, and runs the tests between
 * engine start and shutdown.
 */
#include "support/engine_main.h"

#include <QTemporaryDir>

#include <vector>

#include "gtest/gtest.h"

namespace test_support {

int RunAllTestsInEngine(int argc,
                        char** argv,
                        CefRefPtr<CefApp> app,
                        const std::function<void()>& after_start) {
  std::vector<char*> args(argv, argv + argc);
  static char disable_gpu[] = "--disable-gpu";
  args.push_back(disable_gpu);
  // Counted before the null terminator is added. InitGoogleTest then removes its own flags and
  // lowers the count.
  int engine_argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  ::testing::InitGoogleTest(&engine_argc, args.data());

  // Outlives CefShutdown below, so the cache folder is removed only afterwards.
  QTemporaryDir scratch;
  CefSettings settings;
  settings.no_sandbox = true;
  CefString(&settings.root_cache_path) = scratch.path().toStdString();
  CefMainArgs main_args(engine_argc, args.data());
  if (!CefInitialize(main_args, settings, app.get(), nullptr)) {
    return 2;
  }
  if (after_start) {
    after_start();
  }
  const int result = RUN_ALL_TESTS();
  CefShutdown();
  return result;
}

}  // namespace test_support
