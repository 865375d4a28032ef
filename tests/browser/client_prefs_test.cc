// The window-restore preference: reading, writing, and a value that
// survives a restart of the engine.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "include/cef_parser.h"
#include "pennyloom/browser/window/client_prefs.h"

namespace {

namespace prefs = client::prefs;

// One row of the table. The test compares the state only where found is true, so the state in a
// refused row is a filler; the bounds are compared in every row.
struct ParseCase {
  const char* json;
  bool found;
  cef_show_state_t state;
  std::optional<CefRect> bounds;
};

class WindowRestoreParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(WindowRestoreParseTest, ReadsStateAndBounds) {
  const ParseCase& c = GetParam();
  CefRefPtr<CefValue> value = CefParseJSON(c.json, JSON_PARSER_RFC);
  // HIDDEN is a state no row expects: a parser that accepts a value without setting the state
  // shows up, and so does one that refuses a value but writes the state anyway.
  cef_show_state_t state = CEF_SHOW_STATE_HIDDEN;
  std::optional<CefRect> bounds;
  EXPECT_EQ(c.found, prefs::ParseWindowRestoreValue(value, state, bounds))
      << c.json;
  if (c.found) {
    EXPECT_EQ(c.state, state) << c.json;
  } else {
    EXPECT_EQ(CEF_SHOW_STATE_HIDDEN, state) << c.json;
  }
  // Refused values must leave the bounds empty too: the "tiny" row carries a well-formed 800 by
  // 600 rectangle and still expects none.
  EXPECT_EQ(c.bounds, bounds) << c.json;
}

// The rows fix two grades of bad input. Unusable bounds (a missing key, a fraction, a list in
// place of a dictionary) cost only the bounds, while an unknown, non-string or absent state
// refuses the whole value, as does a top level that is no dictionary. The state's name matches in
// any letter case.
INSTANTIATE_TEST_SUITE_P(
    Values,
    WindowRestoreParseTest,
    testing::Values(
        ParseCase{R"({"state":"normal"})", true, CEF_SHOW_STATE_NORMAL,
                  std::nullopt},
        ParseCase{R"({"state":"Normal"})", true, CEF_SHOW_STATE_NORMAL,
                  std::nullopt},
        ParseCase{R"({"state":"MAXIMIZED"})", true, CEF_SHOW_STATE_MAXIMIZED,
                  std::nullopt},
        ParseCase{
            R"({"state":"fullscreen","bounds":{"x":-50,"y":40,"w":800,"h":600}})",
            true, CEF_SHOW_STATE_FULLSCREEN, CefRect(-50, 40, 800, 600)},
        // A size that no window can take is dropped; the state is kept.
        ParseCase{R"({"state":"normal","bounds":{"x":0,"y":0,"w":0,"h":600}})",
                  true, CEF_SHOW_STATE_NORMAL, std::nullopt},
        ParseCase{R"({"state":"normal","bounds":{"x":0,"y":0,"w":800,"h":-5}})",
                  true, CEF_SHOW_STATE_NORMAL, std::nullopt},
        ParseCase{
            R"({"state":"normal","bounds":{"x":0,"y":0,"w":800.5,"h":600}})",
            true, CEF_SHOW_STATE_NORMAL, std::nullopt},
        ParseCase{R"({"state":"normal","bounds":{"x":0,"y":0,"w":800}})", true,
                  CEF_SHOW_STATE_NORMAL, std::nullopt},
        ParseCase{R"({"state":"normal","bounds":[1,2,3,4]})", true,
                  CEF_SHOW_STATE_NORMAL, std::nullopt},
        ParseCase{R"({"state":"tiny","bounds":{"x":0,"y":0,"w":800,"h":600}})",
                  false, CEF_SHOW_STATE_NORMAL, std::nullopt},
        ParseCase{R"({"state":3})", false, CEF_SHOW_STATE_NORMAL, std::nullopt},
        ParseCase{R"({"bounds":{"x":0,"y":0,"w":800,"h":600}})", false,
                  CEF_SHOW_STATE_NORMAL, std::nullopt},
        ParseCase{R"("normal")", false, CEF_SHOW_STATE_NORMAL, std::nullopt},
        ParseCase{R"([])", false, CEF_SHOW_STATE_NORMAL, std::nullopt}));

TEST(WindowRestoreWriteTest, WritesStateAndBoundsOnlyWhenGiven) {
  EXPECT_EQ(R"({"state":"minimized"})",
            CefWriteJSON(prefs::CreateWindowRestoreValue(
                             CEF_SHOW_STATE_MINIMIZED, std::nullopt),
                         JSON_WRITER_DEFAULT)
                .ToString());
  // The comparison is on the exact text, so it also rests on the writer putting keys in
  // alphabetical order: "bounds" before "state", and h, w, x, y inside.
  EXPECT_EQ(R"({"bounds":{"h":4,"w":3,"x":1,"y":2},"state":"maximized"})",
            CefWriteJSON(prefs::CreateWindowRestoreValue(
                             CEF_SHOW_STATE_MAXIMIZED, CefRect(1, 2, 3, 4)),
                         JSON_WRITER_DEFAULT)
                .ToString());
}

TEST(WindowRestoreClampTest, KeepsBoundsInsideTheWorkArea) {
  // Too large both ways: it spans x from -50 to 2950 and y from 40 to 2040, while the work area
  // ends at 1440 and 900. The size shrinks to 1440 by 875, and then only the origin (0, 25) fits.
  CefRect bounds(-50, 40, 3000, 2000);
  prefs::ClampBoundsToWorkArea(CefRect(0, 25, 1440, 875), bounds);
  EXPECT_EQ(CefRect(0, 25, 1440, 875), bounds);

  // Ends at 900 across and 700 down, within 1440 and 900, so neither its position nor its size may
  // change.
  CefRect inside(100, 100, 800, 600);
  prefs::ClampBoundsToWorkArea(CefRect(0, 25, 1440, 875), inside);
  EXPECT_EQ(CefRect(100, 100, 800, 600), inside);
}

// Saves and loads within one process, so a value held only in memory would pass as well; the
// restart test below covers what outlives the process.
TEST(WindowRestorePreferenceTest, SavedValueLoadsBack) {
  ASSERT_TRUE(prefs::SaveWindowRestorePreferences(CEF_SHOW_STATE_MAXIMIZED,
                                                  CefRect(10, 20, 640, 480)));
  cef_show_state_t state = CEF_SHOW_STATE_NORMAL;
  std::optional<CefRect> bounds;
  ASSERT_TRUE(prefs::LoadWindowRestorePreferences(state, bounds));
  EXPECT_EQ(CEF_SHOW_STATE_MAXIMIZED, state);
  ASSERT_TRUE(bounds.has_value());
  EXPECT_EQ(640, bounds->width);
  EXPECT_EQ(480, bounds->height);
}

// Runs this binary again on |cache_root| with one step of the restart test.
// Everything the child needs is prepared before the fork: this process has
// threads, so the child only calls exec.
int RunStep(const std::string& cache_root, const char* step) {
  char exe[4096];
  // readlink writes no terminating zero, so one byte of the buffer is held back for the one added
  // below.
  const ssize_t len = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (len <= 0) {
    return -1;
  }
  exe[len] = '\0';
  std::vector<std::string> env_strings = {
      "PENNYLOOM_TEST_CACHE_ROOT=" + cache_root,
      std::string("PENNYLOOM_PREFS_STEP=") + step};
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    // rfind with position 0 is a prefix test. Inherited copies of the two variables are left out,
    // so the child finds one value for each.
    if (text.rfind("PENNYLOOM_TEST_CACHE_ROOT=", 0) != 0 &&
        text.rfind("PENNYLOOM_PREFS_STEP=", 0) != 0) {
      env_strings.push_back(text);
    }
  }
  // These pointers reach into env_strings, which must not grow from here on: a reallocation would
  // leave them dangling.
  std::vector<char*> envp;
  for (auto& text : env_strings) {
    envp.push_back(text.data());
  }
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=WindowRestoreRestartTest.*";
  char* argv[] = {exe, filter.data(), nullptr};

  const pid_t pid = fork();
  if (pid == 0) {
    execve(exe, argv, envp.data());
    // Reached only if execve fails. _exit skips the exit handlers and stream buffers copied from
    // the parent, and 127 makes the caller's check for 0 fail.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WindowRestoreRestartTest, ValueSurvivesARestartOfTheEngine) {
  // One test body plays three parts: without the variable it starts the two children, and with
  // "save" or "load" it is one of them. Each child's branch must return, or the child would go on
  // to start children of its own.
  const char* step = std::getenv("PENNYLOOM_PREFS_STEP");
  if (step && std::string(step) == "save") {
    ASSERT_TRUE(prefs::SaveWindowRestorePreferences(CEF_SHOW_STATE_MINIMIZED,
                                                    CefRect(30, 40, 700, 500)));
    return;
  }
  if (step && std::string(step) == "load") {
    cef_show_state_t state = CEF_SHOW_STATE_NORMAL;
    std::optional<CefRect> bounds;
    ASSERT_TRUE(prefs::LoadWindowRestorePreferences(state, bounds));
    EXPECT_EQ(CEF_SHOW_STATE_MINIMIZED, state);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_EQ(700, bounds->width);
    EXPECT_EQ(500, bounds->height);
    return;
  }
  // Two runs of the engine on one cache folder, one after the other.
  QTemporaryDir cache_root;
  ASSERT_TRUE(cache_root.isValid());
  // RunStep waits for its child to end, so the engine that saves is gone before the one that loads
  // starts on the same folder.
  ASSERT_EQ(0, RunStep(cache_root.path().toStdString(), "save"));
  ASSERT_EQ(0, RunStep(cache_root.path().toStdString(), "load"));
}

}  // namespace
