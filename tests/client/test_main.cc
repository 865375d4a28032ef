// The client tests (the client handler, downloads and the resource manager,
// client certificates, SSL information, the test origin) run inside one
// engine, started by the application's main context, from a scratch working
// folder (where "console.log" goes).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "client_test_util.h"
#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "pennyloom/browser/app/main_context_impl.h"
#include "shared/browser/main_message_loop_std.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(death_test_style, "fast");
  if (!std::getenv("DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

  QTemporaryDir scratch;
  if (!scratch.isValid() || chdir(scratch.path().toUtf8().constData()) != 0)
    return 1;
  client_test::SetScratchFolder(scratch.path().toStdString());

  // Switches left after GoogleTest took its own reach the application (a
  // test may re-run this binary with switches of the product).
  std::vector<std::string> args = {argv[0], "--disable-gpu",
                                   "--disable-gpu-compositing"};
  for (int i = 1; i < argc; ++i)
    args.push_back(argv[i]);
  std::vector<char*> raw_args;
  for (std::string& arg : args)
    raw_args.push_back(arg.data());
  CefMainArgs main_args(static_cast<int>(raw_args.size()), raw_args.data());
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(static_cast<int>(raw_args.size()),
                             raw_args.data());

  auto context = std::make_unique<client::MainContextImpl>(command_line, true);
  auto message_loop = std::make_unique<client::MainMessageLoopStd>();
  CefSettings settings;
  CefString(&settings.root_cache_path) =
      scratch.filePath("cache").toStdString();
  if (!context->Initialize(main_args, settings, nullptr, nullptr)) {
    std::fprintf(stderr, "The engine did not start (exit code %d)\n",
                 CefGetExitCode());
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  context->Shutdown();
  message_loop.reset();
  context.reset();
  return result;
}
