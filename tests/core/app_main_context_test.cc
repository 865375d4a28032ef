// The global choices that the main context settles from the command line,
// and the start URL.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "include/cef_command_line.h"
#include "pennyloom/browser/app/main_context_impl.h"

namespace {

// Checks what MainContextImpl decides from a command line: views or native windows, Alloy style,
// off-screen rendering, frame rate, colours and start URL. Each test builds a context from
// arguments through CommandLine and reads the choices back, either from getters or from settings
// structs that the Populate methods fill. No initialising call comes in between, so the choices
// must be ready once the constructor returns. The table covers how switches combine; the tests
// after it cover URLs from a second command line, popups, other settings and paths.
constexpr cef_color_t kWhite = 0xFFFFFFFF;
// Colours are ARGB with opacity in the top byte, so the 0 used in the table is fully transparent
// and serves as no colour.
constexpr cef_color_t kRed = 0xFFFF0000;
const char kStartPage[] = "pennyloom://app/startpage";
const char kDraggablePage[] = "https://tests/draggable";

// The strings in args are only borrowed by argv, so they must live until InitFromArgv returns.
CefRefPtr<CefCommandLine> CommandLine(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"pennyloom"};
  for (const auto& arg : args) {
    argv.push_back(arg.c_str());
  }
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(static_cast<int>(argv.size()), argv.data());
  return command_line;
}

// Rows fill these fields by position, so a new field or a changed order means editing every row;
// two swapped bools would still compile.
struct ChoiceCase {
  const char* name;
  std::vector<std::string> argv;
  // The choice after all switches are weighed, not whether --use-views was given: it is true with
  // no switches at all.
  bool views;
  bool alloy;
  bool windowless;
  // Holds 30 unless off-screen rendering is on, even when a rate was given.
  int frame_rate;
  cef_color_t window_color;
  // Differs from window_color only with transparent painting, where the window keeps its red and
  // the browser gets 0.
  cef_color_t browser_color;
  std::string main_url;
};

class MainContextChoicesTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(MainContextChoicesTest, SettlesTheGlobalChoices) {
  const ChoiceCase& c = GetParam();
  client::MainContextImpl context(CommandLine(c.argv), true);

  EXPECT_EQ(c.views, context.UseViewsGlobal());
  EXPECT_EQ(c.alloy, context.UseAlloyStyleGlobal());
  EXPECT_EQ(c.window_color, context.GetBackgroundColor());
  // A null argument makes the context use the command line it was built with.
  EXPECT_EQ(c.main_url, context.GetMainURL(nullptr));

  CefSettings settings;
  context.PopulateSettings(&settings);
  // The settings field is a C int, hence the comparison with 0 before it meets a bool.
  EXPECT_EQ(c.windowless, settings.windowless_rendering_enabled != 0);

  CefBrowserSettings browser_settings;
  context.PopulateBrowserSettings(&browser_settings);
  EXPECT_EQ(c.frame_rate, browser_settings.windowless_frame_rate);
  EXPECT_EQ(c.browser_color, browser_settings.background_color);
}

// Views are on unless native windows or off-screen rendering are asked for. Naming --use-views as
// well brings them back for native, but not for off-screen. Native and off-screen both turn on
// Alloy style, which stays on even when views return. Without views the default colour is white;
// with them it is 0. Colour names match in either case, and an unknown one counts as not given.
// Off-screen frame rates are the given number, else 60 with shared textures, else 30; "fast" is no
// number and falls back to 30.
INSTANTIATE_TEST_SUITE_P(
    Switches,
    MainContextChoicesTest,
    testing::Values(
        ChoiceCase{"NoSwitches", {}, true, false, false, 30, 0, 0, kStartPage},
        ChoiceCase{"Views",
                   {"--use-views"},
                   true,
                   false,
                   false,
                   30,
                   0,
                   0,
                   kStartPage},
        ChoiceCase{"AlloyStyle",
                   {"--use-alloy-style"},
                   true,
                   true,
                   false,
                   30,
                   0,
                   0,
                   kStartPage},
        ChoiceCase{"Native",
                   {"--use-native"},
                   false,
                   true,
                   false,
                   30,
                   kWhite,
                   kWhite,
                   kStartPage},
        ChoiceCase{"NativeWithViews",
                   {"--use-native", "--use-views"},
                   true,
                   true,
                   false,
                   30,
                   0,
                   0,
                   kStartPage},
        ChoiceCase{"NativeRed",
                   {"--use-native", "--background-color=RED"},
                   false,
                   true,
                   false,
                   30,
                   kRed,
                   kRed,
                   kStartPage},
        ChoiceCase{"WindowlessTurnsViewsOff",
                   {"--off-screen-rendering-enabled", "--use-views"},
                   false,
                   true,
                   true,
                   30,
                   kWhite,
                   kWhite,
                   kStartPage},
        ChoiceCase{
            "WindowlessSharedTexture",
            {"--off-screen-rendering-enabled", "--shared-texture-enabled"},
            false,
            true,
            true,
            60,
            kWhite,
            kWhite,
            kStartPage},
        ChoiceCase{
            "WindowlessFrameRate",
            {"--off-screen-rendering-enabled", "--off-screen-frame-rate=45"},
            false,
            true,
            true,
            45,
            kWhite,
            kWhite,
            kStartPage},
        ChoiceCase{
            "NonNumericFrameRateIsTheDefault",
            {"--off-screen-rendering-enabled", "--off-screen-frame-rate=fast"},
            false,
            true,
            true,
            30,
            kWhite,
            kWhite,
            kStartPage},
        ChoiceCase{"FrameRateWithoutWindowlessIsIgnored",
                   {"--off-screen-frame-rate=45"},
                   true,
                   false,
                   false,
                   30,
                   0,
                   0,
                   kStartPage},
        ChoiceCase{"TransparentPaintingKeepsNoBrowserColour",
                   {"--off-screen-rendering-enabled",
                    "--transparent-painting-enabled", "--background-color=red"},
                   false,
                   true,
                   true,
                   30,
                   kRed,
                   0,
                   kStartPage},
        ChoiceCase{"UnknownColourIsNone",
                   {"--background-color=mauve"},
                   true,
                   false,
                   false,
                   30,
                   0,
                   0,
                   kStartPage},
        ChoiceCase{"HideFrameOpensTheDraggablePage",
                   {"--use-views", "--hide-frame"},
                   true,
                   false,
                   false,
                   30,
                   0,
                   0,
                   kDraggablePage},
        ChoiceCase{"UrlWinsOverHideFrame",
                   {"--use-views", "--hide-frame", "--url=https://a.test/"},
                   true,
                   false,
                   false,
                   30,
                   0,
                   0,
                   "https://a.test/"},
        ChoiceCase{"HideFrameWithNativeWindows",
                   {"--use-native", "--hide-frame"},
                   false,
                   true,
                   false,
                   30,
                   kWhite,
                   kWhite,
                   kStartPage}),
    [](const testing::TestParamInfo<ChoiceCase>& info) {
      // These names end up in test names and filters, so they must be unique and made of letters
      // and digits.
      return std::string(info.param.name);
    });

TEST(MainContextTest, MainUrlOfAnotherCommandLineKeepsTheProcessViewsChoice) {
  // The context has views on by default. The second command line supplies only the URL and
  // --hide-frame, so the draggable page is chosen although --use-views appears in neither.
  client::MainContextImpl views_context(CommandLine({}), true);
  EXPECT_EQ("https://b.test/",
            views_context.GetMainURL(CommandLine({"--url=https://b.test/"})));
  EXPECT_EQ(kDraggablePage,
            views_context.GetMainURL(CommandLine({"--hide-frame"})));
}

TEST(MainContextTest, NativeProcessNeverOpensTheDraggablePage) {
  client::MainContextImpl native_context(CommandLine({"--use-native"}), true);
  // --hide-frame takes effect only with views, and that choice comes from the context's own
  // command line, so the start page is kept.
  EXPECT_EQ(kStartPage,
            native_context.GetMainURL(CommandLine({"--hide-frame"})));
}

// Separate blocks end the first context before the second is built, so the two never exist
// together.
TEST(MainContextTest, DefaultPopupsOnlyWithoutWindowlessRendering) {
  {
    client::MainContextImpl context(CommandLine({"--use-default-popup"}), true);
    EXPECT_TRUE(context.UseDefaultPopup());
  }
  {
    client::MainContextImpl context(
        CommandLine({"--use-default-popup", "--off-screen-rendering-enabled"}),
        true);
    EXPECT_FALSE(context.UseDefaultPopup());
  }
}

// Several switches are given at once because each sets a field of its own. The language list is
// passed on whole, comma included, and one bubble switch disables both the status and the zoom
// bubble.
TEST(MainContextTest, SettingsFollowTheirSwitches) {
  client::MainContextImpl context(
      CommandLine({"--cache-path=/tmp/pennyloom-cache", "--lang=de-DE,de",
                   "--external-message-pump", "--enable-chrome-policy",
                   "--hide-chrome-bubbles", "--touch-events=enabled"}),
      true);
  CefSettings settings;
  context.PopulateSettings(&settings);
  EXPECT_EQ("/tmp/pennyloom-cache", CefString(&settings.cache_path).ToString());
  EXPECT_EQ("de-DE,de", CefString(&settings.accept_language_list).ToString());
  EXPECT_TRUE(settings.external_message_pump);
  // Only checked for being set, so the test does not depend on which policy id is used.
  EXPECT_FALSE(CefString(&settings.chrome_policy_id).ToString().empty());
  EXPECT_TRUE(context.TouchEventsEnabled());

  CefBrowserSettings browser_settings;
  context.PopulateBrowserSettings(&browser_settings);
  EXPECT_EQ(STATE_DISABLED, browser_settings.chrome_status_bubble);
  EXPECT_EQ(STATE_DISABLED, browser_settings.chrome_zoom_bubble);
}

TEST(MainContextTest, ConsoleLogLivesInTheWorkingFolder) {
  client::MainContextImpl context(CommandLine({}), true);
  const std::string working_dir = context.GetAppWorkingDirectory();
  ASSERT_FALSE(working_dir.empty());
  // File names are appended directly to the folder, so without the closing slash the log would
  // land beside it under a joined name.
  EXPECT_EQ('/', working_dir.back());
  EXPECT_EQ(working_dir + "console.log", context.GetConsoleLogPath());
  // An empty path is a possible answer here, so callers cannot take the result as a usable file
  // name unchecked.
  EXPECT_EQ("", context.GetDownloadPath("file.txt"));
}

}  // namespace
