// Runs the Views tests inside one engine under a display (Xvfb in CI).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

#include "include/cef_app.h"

namespace {

class ViewsTestApp : public CefApp {
 private:
  IMPLEMENT_REFCOUNTING(ViewsTestApp);
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static char disable_gpu[] = "--disable-gpu";
  args.push_back(disable_gpu);
  int engine_argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  ::testing::InitGoogleTest(&engine_argc, args.data());

  QTemporaryDir scratch;
  CefSettings settings;
  settings.no_sandbox = true;
  CefString(&settings.root_cache_path) = scratch.path().toStdString();
  CefMainArgs main_args(engine_argc, args.data());
  CefRefPtr<ViewsTestApp> app = new ViewsTestApp();
  if (!CefInitialize(main_args, settings, app.get(), nullptr))
    return 2;
  int result = RUN_ALL_TESTS();
  CefShutdown();
  return result;
}
