// The browser tests run inside a real application context: the main
// context initialises the engine with the product's application object and
// creates the root window manager, as at start-up.

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "browser_test_util.h"
#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "include/wrapper/cef_closure_task.h"
#include "pennyloom/browser/app/client_app_delegates_browser.h"
#include "pennyloom/browser/app/main_context_impl.h"
#include "pennyloom/browser/app/product_startup.h"
#include "pennyloom/browser/test_pages/test_runner.h"
#include "shared/browser/client_app_browser.h"

namespace browser_test {

namespace {

TestMessageLoop* g_loop = nullptr;

}  // namespace

TestMessageLoop* GetTestMessageLoop() {
  return g_loop;
}

void RunPendingUITasks() {
  CefPostTask(TID_UI, base::BindOnce([] { CefQuitMessageLoop(); }));
  CefRunMessageLoop();
}

bool RunUntil(const std::function<bool()>& condition) {
  // A deadline in time, not a count of rounds: on a busy machine a round
  // takes far longer than its 5 ms, and pages, printing and files take
  // their time too.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) {
      return true;
    }
    // Lets the engine's other threads and Qt deliver what they have.
    CefPostDelayedTask(TID_UI, base::BindOnce([] { CefQuitMessageLoop(); }), 5);
    CefRunMessageLoop();
  }
  return condition();
}

FakeRootWindowFactory::FakeRootWindowFactory(bool views_hosted)
    : views_hosted_(views_hosted) {
  client::RootWindow::SetCreateCallbackForTesting(base::BindRepeating(
      [](FakeRootWindowFactory* factory, bool use_views,
         bool use_alloy_style) -> scoped_refptr<client::RootWindow> {
        scoped_refptr<FakeRootWindow> window =
            new FakeRootWindow(use_alloy_style, factory->views_hosted_);
        factory->windows.push_back(window);
        return window;
      },
      base::Unretained(this)));
}

FakeRootWindowFactory::~FakeRootWindowFactory() {
  client::RootWindow::SetCreateCallbackForTesting(
      client::RootWindow::CreateCallback());
}

}  // namespace browser_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }

  // A cache folder of its own keeps this run apart from any other instance;
  // a test that restarts the engine names the folder to reuse.
  QTemporaryDir temp_cache_root;
  const char* given_cache_root = std::getenv("PENNYLOOM_TEST_CACHE_ROOT");
  const std::string cache_root = given_cache_root
                                     ? given_cache_root
                                     : temp_cache_root.path().toStdString();

  std::vector<std::string> args = {argv[0], "--disable-gpu",
                                   "--disable-gpu-compositing"};
  std::vector<char*> raw_args;
  for (std::string& arg : args) {
    raw_args.push_back(arg.data());
  }
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(static_cast<int>(raw_args.size()),
                             raw_args.data());

  CefRefPtr<CefApp> app = client::CreateClientAppBrowser();
  int result = 1;
  {
    client::MainContextImpl context(command_line, true);
    browser_test::TestMessageLoop loop;
    browser_test::g_loop = &loop;

    CefSettings settings;
    context.PopulateSettings(&settings);
    CefString(&settings.root_cache_path) = cache_root;
    CefMainArgs main_args(static_cast<int>(raw_args.size()), raw_args.data());
    if (!context.Initialize(main_args, settings, app, nullptr)) {
      fprintf(stderr, "The engine did not start (exit code %d)\n",
              CefGetExitCode());
      return 1;
    }
    client::product_startup::RegisterSchemeHandlers();

    result = RUN_ALL_TESTS();

    context.Shutdown();
    browser_test::g_loop = nullptr;
  }
  return result;
}
