// Starts the engine and the application's main context once for the whole
// binary, as the browser's own start-up does, with a temporary HOME.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "pennyloom/browser/app/client_app_delegates_browser.h"
#include "pennyloom/browser/app/main_context_impl.h"
#include "shared/browser/client_app_browser.h"
#include "shared/browser/main_message_loop_std.h"
#include "window_test_util.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);

  char home_template[] = "/tmp/pennyloom-window-tests-XXXXXX";
  if (!mkdtemp(home_template)) {
    return 1;
  }
  setenv("HOME", home_template, 1);

  // Windows open on a blank page unless a test asks for another one.
  std::vector<std::string> args(argv, argv + argc);
  args.push_back("--disable-gpu");
  args.push_back("--url=about:blank");
  args.push_back("--host-resolver-rules=" +
                 client::window_test::NamedSitesResolverRule());
  std::vector<char*> engine_argv;
  for (auto& arg : args) {
    engine_argv.push_back(arg.data());
  }
  engine_argv.push_back(nullptr);
  const int engine_argc = static_cast<int>(args.size());

  CefMainArgs main_args(engine_argc, engine_argv.data());
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(engine_argc, engine_argv.data());

  int result = 1;
  {
    client::MainContextImpl context(command_line,
                                    /*terminate_when_all_windows_closed=*/true);
    CefSettings settings;
    settings.no_sandbox = true;
    context.PopulateSettings(&settings);
    client::MainMessageLoopStd message_loop;
    CefRefPtr<client::ClientAppBrowser> app = client::CreateClientAppBrowser();
    if (context.Initialize(main_args, settings, app.get(), nullptr)) {
      result = RUN_ALL_TESTS();
      context.Shutdown();
    }
  }

  std::error_code ignored;
  std::filesystem::remove_all(home_template, ignored);
  return result;
}
