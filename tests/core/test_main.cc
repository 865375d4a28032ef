// The core tests run with the engine initialised once for the binary: a
// QApplication, the engine's threads and its UI task queue.

#include <cstdlib>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "include/cef_app.h"
#include "tests/core/engine_init_child.h"

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The start-up tests run the engine in child processes of this binary.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(engine_test::kInitChildSwitch, 0) == 0) {
      const std::string root =
          arg.substr(std::string(engine_test::kInitChildSwitch).size());
      return engine_test::RunInitChild(argc, argv, root.c_str());
    }
  }

  ::testing::InitGoogleTest(&argc, argv);
  // Failed checks abort; the forked child of a death test needs no engine.
  GTEST_FLAG_SET(death_test_style, "fast");

  // A cache folder of its own keeps this binary apart from any other running
  // instance of the engine.
  QTemporaryDir cache_root;
  std::vector<std::string> args = {argv[0], "--disable-gpu",
                                   "--disable-gpu-compositing"};
  std::vector<char*> raw_args;
  for (std::string& arg : args)
    raw_args.push_back(arg.data());
  CefMainArgs main_args(static_cast<int>(raw_args.size()), raw_args.data());
  CefSettings settings;
  CefString(&settings.root_cache_path) = cache_root.path().toStdString();
  if (!CefInitialize(main_args, settings, nullptr, nullptr)) {
    fprintf(stderr, "CefInitialize failed (exit code %d)\n", CefGetExitCode());
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  CefShutdown();
  return result;
}
