// CefCommandLine parsing and editing.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "include/cef_command_line.h"

namespace {

// These tests check how CefCommandLine splits a command into program, switches and arguments, and
// how later edits show in its lookups and in the rebuilt string. FromArgv builds the object under
// test from literals, and Arguments copies its argument list into plain strings for comparison. A
// switch lookup and the command string can differ: the lookup gives the latest value, while the
// string keeps earlier occurrences too.
CefRefPtr<CefCommandLine> FromArgv(const std::vector<const char*>& argv) {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(static_cast<int>(argv.size()), argv.data());
  return command_line;
}

std::vector<std::string> Arguments(CefRefPtr<CefCommandLine> command_line) {
  CefCommandLine::ArgumentList list;
  command_line->GetArguments(list);
  return std::vector<std::string>(list.begin(), list.end());
}

TEST(EngineCommandLineTest, SwitchesAndArguments) {
  struct Case {
    std::vector<const char*> argv;
    std::string name;
    bool has;
    std::string value;
    std::vector<std::string> arguments;
  };
  // Names are matched in lower case while values keep theirs, and the last of a repeated switch
  // wins. A bare -- ends the switches, so what follows it is an argument even with dashes in
  // front; a lone - is an argument too.
  const Case kCases[] = {
      {{"prog", "--url=http://a/?x=1"}, "url", true, "http://a/?x=1", {}},
      {{"prog", "--use-views"}, "use-views", true, "", {}},
      {{"prog", "-single-dash=v"}, "single-dash", true, "v", {}},
      {{"prog", "--Mixed-Case=V"}, "mixed-case", true, "V", {}},
      {{"prog", "--lang=de", "--lang=fr"}, "lang", true, "fr", {}},
      {{"prog", "file.txt", "--x"}, "x", true, "", {"file.txt"}},
      {{"prog", "--", "--not-a-switch", "-"},
       "not-a-switch",
       false,
       "",
       {"--not-a-switch", "-"}},
      {{"prog", "--empty="}, "empty", true, "", {}},
      {{"prog", "  --padded  "}, "padded", true, "", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.argv[1]);
    CefRefPtr<CefCommandLine> command_line = FromArgv(c.argv);
    // The value alone can't show presence: it is empty for a missing switch, for --use-views and
    // for --empty= alike.
    EXPECT_EQ(c.has, command_line->HasSwitch(c.name));
    EXPECT_EQ(c.value, command_line->GetSwitchValue(c.name).ToString());
    EXPECT_EQ(c.arguments, Arguments(command_line));
    EXPECT_EQ("prog", command_line->GetProgram().ToString());
  }
}

TEST(EngineCommandLineTest, AppendingReplacesTheValue) {
  CefRefPtr<CefCommandLine> command_line =
      FromArgv({"prog", "--enable-features=A", "page.html"});
  command_line->AppendSwitchWithValue("enable-features", "A,B");
  command_line->AppendSwitch("use-mock-keychain");
  EXPECT_EQ("A,B", command_line->GetSwitchValue("enable-features").ToString());
  EXPECT_TRUE(command_line->HasSwitch("USE-MOCK-KEYCHAIN"));
  // Switches stay in front of the arguments.
  EXPECT_EQ(
      "prog --enable-features=A --enable-features=A,B --use-mock-keychain "
      "page.html",
      command_line->GetCommandLineString().ToString());
  CefCommandLine::SwitchMap switches;
  command_line->GetSwitches(switches);
  // Two names, though the string holds three switches: the map has one entry for enable-features,
  // with its latest value.
  EXPECT_EQ(2u, switches.size());

  // Removal takes out both occurrences, the original A and the appended A,B, as the string below
  // shows.
  command_line->RemoveSwitch("enable-features");
  EXPECT_FALSE(command_line->HasSwitch("enable-features"));
  EXPECT_EQ("prog --use-mock-keychain page.html",
            command_line->GetCommandLineString().ToString());
}

TEST(EngineCommandLineTest, CopyIsIndependent) {
  CefRefPtr<CefCommandLine> original = FromArgv({"prog", "--a=1", "arg"});
  CefRefPtr<CefCommandLine> copy = original->Copy();
  // Both edits go to the copy, one replacing a value and one adding an argument, so shared storage
  // of either kind would show in the original.
  copy->AppendSwitchWithValue("a", "2");
  copy->AppendArgument("more");
  EXPECT_EQ("1", original->GetSwitchValue("a").ToString());
  EXPECT_EQ(std::vector<std::string>{"arg"}, Arguments(original));
  EXPECT_EQ("2", copy->GetSwitchValue("a").ToString());
  EXPECT_EQ((std::vector<std::string>{"arg", "more"}), Arguments(copy));
}

TEST(EngineCommandLineTest, InitFromStringHonoursQuotes) {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  // Double quotes inside a switch's value and single quotes around an argument both hold words
  // together, and neither kind stays in the result.
  command_line->InitFromString(
      "/bin/prog --title=\"two words\" 'single quoted' --flag");
  EXPECT_EQ("/bin/prog", command_line->GetProgram().ToString());
  EXPECT_EQ("two words", command_line->GetSwitchValue("title").ToString());
  EXPECT_TRUE(command_line->HasSwitch("flag"));
  EXPECT_EQ(std::vector<std::string>{"single quoted"}, Arguments(command_line));
}

TEST(EngineCommandLineTest, ResetKeepsTheProgram) {
  CefRefPtr<CefCommandLine> command_line = FromArgv({"prog", "--a", "b"});
  command_line->Reset();
  EXPECT_FALSE(command_line->HasSwitches());
  EXPECT_FALSE(command_line->HasArguments());
  EXPECT_EQ("prog", command_line->GetCommandLineString().ToString());
}

TEST(EngineCommandLineTest, GlobalCommandLineIsReadOnly) {
  CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
  ASSERT_TRUE(global);
  EXPECT_TRUE(global->IsReadOnly());
  // Holds only when the test program itself runs with this switch on its command line.
  EXPECT_TRUE(global->HasSwitch("disable-gpu"));
  // On a read-only command line the append is ignored without an error, so callers that need
  // changes must edit a Copy, which is writable.
  global->AppendSwitch("not-allowed");
  EXPECT_FALSE(global->HasSwitch("not-allowed"));
  EXPECT_FALSE(global->Copy()->IsReadOnly());
}

}  // namespace
