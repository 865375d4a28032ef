// The switches the browser process adds before the engine reads its command
// line, for the combinations that change them.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "include/cef_command_line.h"
#include "pennyloom/browser/app/client_app_delegates_browser.h"
#include "shared/browser/client_app_browser.h"

namespace {

// Checks how the browser-side app object edits a command line before the engine reads it. Table
// rows pair arguments with the switches expected afterwards and those that must be missing.
// Processed builds a command line from the arguments, passes it through
// OnBeforeCommandLineProcessing and returns the changed object for inspection. One test walks the
// table with an empty process type, which stands for the browser process; the other passes a
// renderer type and expects four of these switches to stay away.
struct SwitchCase {
  const char* name;
  std::vector<std::string> argv;
  // Switches expected afterwards, with their values ("" for none).
  std::vector<std::pair<std::string, std::string>> present;
  // Only names listed here or in present are checked; a switch left out of both can be set or not
  // without failing the row.
  std::vector<std::string> absent;
};

class CommandLineProcessingTest : public testing::TestWithParam<SwitchCase> {};

// The handler edits the object in place, so the reference passed in is also the one returned. The
// argv pointers borrow from args, which must stay alive until InitFromArgv returns.
CefRefPtr<CefCommandLine> Processed(const std::vector<std::string>& args,
                                    const std::string& process_type) {
  // The first entry is taken as the program name, so a switch put here would not be parsed as one.
  std::vector<const char*> argv = {"pennyloom"};
  for (const auto& arg : args) {
    argv.push_back(arg.c_str());
  }
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(static_cast<int>(argv.size()), argv.data());
  CefRefPtr<CefApp> app = client::CreateClientAppBrowser();
  app->OnBeforeCommandLineProcessing(process_type, command_line);
  return command_line;
}

TEST_P(CommandLineProcessingTest, BrowserProcessSeesTheAddedSwitches) {
  const SwitchCase& c = GetParam();
  CefRefPtr<CefCommandLine> command_line = Processed(c.argv, "");
  for (const auto& [name, value] : c.present) {
    // Presence needs its own check because GetSwitchValue gives an empty string both for a missing
    // switch and for one without a value.
    EXPECT_TRUE(command_line->HasSwitch(name)) << name;
    EXPECT_EQ(value, command_line->GetSwitchValue(name).ToString()) << name;
  }
  for (const auto& name : c.absent) {
    EXPECT_FALSE(command_line->HasSwitch(name)) << name;
  }
}

// Off-screen rendering brings in the two disable-gpu switches unless shared textures or enable-gpu
// are also asked for. Values already given survive: SomeFeature stays and OverlayScrollbar is
// joined on after a comma, while a given top-chrome-md stays material.
INSTANTIATE_TEST_SUITE_P(
    Switches,
    CommandLineProcessingTest,
    testing::Values(
        SwitchCase{"Nothing",
                   {},
                   {{"use-mock-keychain", ""},
                    {"enable-features", "OverlayScrollbar"}},
                   {"disable-gpu", "disable-gpu-compositing", "top-chrome-md"}},
        SwitchCase{"Windowless",
                   {"--off-screen-rendering-enabled"},
                   {{"disable-gpu", ""},
                    {"disable-gpu-compositing", ""},
                    {"use-mock-keychain", ""},
                    {"enable-features", "OverlayScrollbar"}},
                   {}},
        SwitchCase{
            "WindowlessSharedTexture",
            {"--off-screen-rendering-enabled", "--shared-texture-enabled"},
            {{"use-mock-keychain", ""}},
            {"disable-gpu", "disable-gpu-compositing"}},
        SwitchCase{"WindowlessWithGpu",
                   {"--off-screen-rendering-enabled", "--enable-gpu"},
                   {{"use-mock-keychain", ""}},
                   {"disable-gpu", "disable-gpu-compositing"}},
        SwitchCase{"FeaturesKept",
                   {"--enable-features=SomeFeature"},
                   {{"enable-features", "SomeFeature,OverlayScrollbar"}},
                   {}},
        SwitchCase{"Views",
                   {"--use-views"},
                   {{"top-chrome-md", "non-material"}},
                   {}},
        SwitchCase{"ViewsWithGivenChromeMd",
                   {"--use-views", "--top-chrome-md=material"},
                   {{"top-chrome-md", "material"}},
                   {}}),
    [](const testing::TestParamInfo<SwitchCase>& info) {
      // Becomes part of the test's name, so it must be unique in the table and free of spaces and
      // punctuation.
      return std::string(info.param.name);
    });

TEST(CommandLineProcessingTest, OtherProcessTypesAreLeftAlone) {
  // Both arguments trigger additions in the browser process, so the absences below are due to the
  // process type alone.
  CefRefPtr<CefCommandLine> command_line =
      Processed({"--off-screen-rendering-enabled", "--use-views"}, "renderer");
  EXPECT_FALSE(command_line->HasSwitch("disable-gpu"));
  EXPECT_FALSE(command_line->HasSwitch("top-chrome-md"));
  EXPECT_FALSE(command_line->HasSwitch("use-mock-keychain"));
  EXPECT_FALSE(command_line->HasSwitch("enable-features"));
}

}  // namespace
