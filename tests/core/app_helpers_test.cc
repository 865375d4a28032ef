// Edge cases of the shared helpers.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "shared/browser/file_util.h"
#include "shared/browser/geometry_util.h"
#include "shared/browser/resource_util.h"
#include "shared/common/binary_value_utils.h"
#include "shared/common/string_util.h"

namespace {

// Exercises small shared helpers at their edges: window geometry, string escaping, file reading,
// resource lookup and binary messages. Most tests pass literal inputs and compare exact results,
// so the tables double as the statement of what each helper does. Reads with a size limit go
// through OnFileThread, which moves them to a thread that allows file access and blocks until the
// result is back. The whole-file test instead reads on its own thread, because it measures that
// thread's byte counter before and after the call.
struct ConstrainCase {
  CefRect display;
  CefRect window;
  CefRect expected;
};

class ConstrainWindowBoundsTest : public testing::TestWithParam<ConstrainCase> {
};

TEST_P(ConstrainWindowBoundsTest, KeepsTheWindowOnTheDisplay) {
  // A copy, because ConstrainWindowBounds changes the rectangle it is given.
  CefRect window = GetParam().window;
  client::ConstrainWindowBounds(GetParam().display, window);
  EXPECT_EQ(GetParam().expected, window);
}

// In the first row the width 50 grows to 100, the height 1000 shrinks to 900, and y moves from 50
// to 0 because 50 + 900 passes the bottom. The second row moves x to 1440 - 800 = 640. In the 80
// pixel display the right edge is 90, so a window of 100 ends at x = 90 - 100 = -10: when both
// edges cannot be kept, the right and bottom ones win.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    ConstrainWindowBoundsTest,
    testing::Values(
        // Too small and too high: minimum width, display height, moved in.
        ConstrainCase{{0, 0, 1440, 900}, {-20, 50, 50, 1000}, {0, 0, 100, 900}},
        // Past the right edge: moved left.
        ConstrainCase{{0, 0, 1440, 900},
                      {1400, 100, 800, 600},
                      {640, 100, 800, 600}},
        // Already inside: unchanged.
        ConstrainCase{{0, 0, 1440, 900},
                      {100, 100, 800, 600},
                      {100, 100, 800, 600}},
        // A display narrower than the minimum still gets 100 pixels.
        ConstrainCase{{10, 10, 80, 80}, {0, 0, 50, 50}, {-10, -10, 100, 100}},
        // A second display to the right.
        ConstrainCase{{1440, 0, 1920, 1080},
                      {0, 0, 800, 600},
                      {1440, 0, 800, 600}}));

TEST(GeometryUtilTest, ScalesAndRoundsDown) {
  EXPECT_EQ(4, client::LogicalToDevice(3, 1.5f));
  EXPECT_EQ(2, client::DeviceToLogical(5, 2.0f));
  // -0.5 becomes -1, which tells rounding down from cutting off the fraction, where the result
  // would be 0.
  EXPECT_EQ(-1, client::DeviceToLogical(-1, 2.0f));
  // Position and size are scaled one by one: 3 * 1.5 = 4.5 gives 4, and 5 * 1.5 = 7.5 gives 7.
  EXPECT_EQ(CefRect(3, 4, 6, 7),
            client::LogicalToDevice(CefRect(2, 3, 4, 5), 1.5f));
}

TEST(StringUtilTest, LowersAsciiOnly) {
  // The two last bytes are a capital A with umlaut in UTF-8; they must come through untouched,
  // since changing single bytes could break the character.
  EXPECT_EQ("mixed case 123 \xC3\x84",
            client::AsciiStrToLower("MiXeD CaSe 123 \xC3\x84"));
}

TEST(StringUtilTest, ReplacesWithoutSearchingInsertedText) {
  // The replacement contains the search text, so a search that went back over inserted text would
  // find the same quote again without end.
  EXPECT_EQ("It\\'s a \\'test\\'",
            client::AsciiStrReplace("It's a 'test'", "'", "\\'"));
  EXPECT_EQ("a\\\\b", client::AsciiStrReplace("a\\b", "\\", "\\\\"));
  EXPECT_EQ("&lt;b&gt;",
            client::AsciiStrReplace(client::AsciiStrReplace("<b>", "<", "&lt;"),
                                    ">", "&gt;"));
  // An empty search text replaces nothing and returns.
  EXPECT_EQ("abc", client::AsciiStrReplace("abc", "", "x"));
}

// Both quote kinds are escaped, so the caller may put the result between either. Backslashes are
// doubled, line breaks and tabs become two-character escapes, and bytes of UTF-8 characters as
// well as "</script>" pass unchanged.
TEST(StringUtilTest, EscapesForScriptStringsInEitherQuote) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a[href='x']", "a[href=\\'x\\']"},
      {"a[title=\"x\"]", "a[title=\\\"x\\\"]"},
      {"a\\b", "a\\\\b"},
      {"line\nbreak\rtab\t", "line\\nbreak\\rtab\\t"},
      {"say \"hi\"\\\nit's", "say \\\"hi\\\"\\\\\\nit\\'s"},
      {"caf\xc3\xa9 \xe2\x80\x94 ok", "caf\xc3\xa9 \xe2\x80\x94 ok"},
      {"</script>", "</script>"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.out, client::EscapeForJS(c.in)) << c.in;
  }
}

// Single quotes are kept, so an attribute value must stand in double quotes. Text that is already
// escaped is escaped again, as "&amp;" shows, so the function should be applied just once.
TEST(StringUtilTest, EscapesForHtmlTextAndAttributes) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a=\"b\" & 'c'", "a=&quot;b&quot; &amp; 'c'"},
      {"&amp;", "&amp;amp;"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.out, client::EscapeForHtml(c.in)) << c.in;
  }
}

// Backslashes in the input are doubled, so a logged \n that stood for a line break can be told
// from one that was typed as two characters.
TEST(StringUtilTest, TextForLogKeepsToOneHarmlessLine) {
  struct {
    // A std::string and not a char pointer, because one input holds a NUL byte in the middle and
    // its length has to be given.
    std::string in;
    const char* out;
  } cases[] = {
      {"plain text", "plain text"},
      {"two\nlines\r", "two\\nlines\\r"},
      {"tab\there", "tab\\there"},
      {"back\\slash", "back\\\\slash"},
      {"\x1b[31mred\x07", "\\x1b[31mred\\x07"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7f", "del\\x7f"},
      // C1 controls, line separators and direction controls.
      {"c1\xc2\x9b", "c1\\u009b"},
      {"ls\xe2\x80\xa8ps\xe2\x80\xa9", "ls\\u2028ps\\u2029"},
      {"evil\xe2\x80\xaetxt.exe", "evil\\u202etxt.exe"},
      {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u2066x\\u2069"},
      // Not UTF-8: the bytes, escaped.
      {"bad\xff\xc3", "bad\\xff\\xc3"},
      {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},
      // Other scripts stay.
      {"caf\xc3\xa9 \xe4\xb8\xad", "caf\xc3\xa9 \xe4\xb8\xad"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.out, client::TextForLog(c.in)) << c.in;
  }
  // Long text is cut on a whole character, saying how much is left out.
  EXPECT_EQ("abc... (3 more bytes)", client::TextForLog("abcdef", 3));
  // The character after "a" takes three bytes and would end at byte 4, past the limit of 3. It is
  // dropped whole, leaving 3 + 1 = 4 bytes out. The literal is split so that "b" is not read as
  // another hex digit.
  EXPECT_EQ("a... (4 more bytes)", client::TextForLog("a\xe4\xb8\xad"
                                                      "b",
                                                      3));
  // Without a second argument the limit is 2048 bytes, so one byte more is enough to be cut.
  EXPECT_EQ(std::string(2048, 'x') + "... (1 more bytes)",
            client::TextForLog(std::string(2049, 'x')));
}

TEST(FileUtilTest, ExtensionIsTheTextAfterTheLastDot) {
  EXPECT_EQ("png", client::file_util::GetFileExtension("menu_icon.2x.png"));
  EXPECT_EQ("", client::file_util::GetFileExtension("/a/b/README"));
  // The search for the dot covers the whole path and takes no notice of slashes, so a dot in a
  // folder name yields part of the path.
  EXPECT_EQ("d/file", client::file_util::GetFileExtension("/a/b.d/file"));
}

// Runs |task| on the file thread, where file access is allowed, and waits.
template <typename Result>
Result OnFileThread(std::function<Result()> task) {
  // The posted closure holds pointers to this local and to task; both stay valid because get()
  // below waits until the value is set. Calling this from the file thread itself would wait
  // forever for a task queued behind it.
  std::promise<Result> promise;
  std::future<Result> future = promise.get_future();
  CefPostTask(TID_FILE_USER_BLOCKING, base::BindOnce(
                                          [](std::function<Result()>* task,
                                             std::promise<Result>* promise) {
                                            promise->set_value((*task)());
                                          },
                                          &task, &promise));
  return future.get();
}

// Gives each test its own file of 25 bytes, a size that lies above one of the limits used below
// and exactly on another.
class ReadFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkstemp replaces the X characters with the name it chose.
    char name[] = "/tmp/pennyloom_read_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    path_ = name;
    const std::string data(25, 'x');
    ASSERT_EQ(25, write(fd, data.data(), data.size()));
    close(fd);
  }
  void TearDown() override { std::remove(path_.c_str()); }

  std::string path_;
};

TEST_F(ReadFileTest, StopsAtTheLimit) {
  std::string contents;
  const bool result = OnFileThread<bool>([&] {
    return client::file_util::ReadFileToString(path_, &contents, 10);
  });
  EXPECT_FALSE(result);
  // The bytes up to the limit are delivered although the result is false, so filled contents do
  // not mean success.
  EXPECT_EQ(std::string(10, 'x'), contents);
}

TEST_F(ReadFileTest, ReadsAFileThatFits) {
  std::string contents;
  const bool result = OnFileThread<bool>([&] {
    // A limit equal to the file's size still counts as fitting.
    return client::file_util::ReadFileToString(path_, &contents, 25);
  });
  EXPECT_TRUE(result);
  EXPECT_EQ(std::string(25, 'x'), contents);
}

TEST_F(ReadFileTest, MissingFileGivesNothing) {
  std::string contents = "old";
  const bool result = OnFileThread<bool>([&] {
    return client::file_util::ReadFileToString(path_ + ".missing", &contents);
  });
  EXPECT_FALSE(result);
  // The old text is cleared even when the file cannot be opened.
  EXPECT_EQ("", contents);
}

// Bytes this thread has read so far, and what that reading took.
struct ThreadReads {
  uint64_t before = 0;
  uint64_t taken = 0;
};
// The kernel's rchar counter includes the reading of this very file. The number in the text dates
// from before that read, and the text's length is what the read adds, so both are returned. If the
// line is missing, before stays 0.
ThreadReads BytesReadByThisThread() {
  std::ifstream io("/proc/thread-self/io");
  const std::string text{std::istreambuf_iterator<char>(io),
                         std::istreambuf_iterator<char>()};
  ThreadReads reads;
  reads.taken = text.size();
  if (text.starts_with("rchar: ")) {
    reads.before = std::stoull(text.substr(7));
  }
  return reads;
}

// A data file's name taken by what is no regular file is refused without a
// byte read from it: a FIFO another program writes into keeps its bytes for
// that program, and a link to a device that never ends costs no read (the
// kept writes' limit would have let 64 MiB of it in at every start).
TEST(ReadWholeFileTest, LeavesWhatIsNoRegularFileUnread) {
  char folder_name[] = "/tmp/pennyloom_read_whole_XXXXXX";
  ASSERT_TRUE(mkdtemp(folder_name));
  const std::filesystem::path folder = folder_name;
  const std::string written = R"({"from":"another program"})";
  struct Case {
    const char* what;
    // Makes |path|; returns what tells afterwards that nothing was taken
    // from it.
    std::function<std::function<void()>(const std::string& path)> make;
  };
  const Case cases[] = {
      {"a FIFO another program writes into",
       [&written](const std::string& path) -> std::function<void()> {
         EXPECT_EQ(0, mkfifo(path.c_str(), 0600));
         // Open for both ends, so that neither open waits for the other.
         const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
         EXPECT_GE(fd, 0);
         EXPECT_EQ(static_cast<ssize_t>(written.size()),
                   write(fd, written.data(), written.size()));
         // fd is captured by value because make has returned by the time this runs. It also closes
         // fd, so it may run only once.
         return [fd, &written] {
           // One byte of extra room, so that surplus data would show up as a difference too.
           std::string left(written.size() + 1, '\0');
           const ssize_t count = read(fd, left.data(), left.size());
           left.resize(count > 0 ? static_cast<size_t>(count) : 0);
           EXPECT_EQ(written, left) << "the program's bytes were taken";
           close(fd);
         };
       }},
      {"a link to a device that never ends",
       [](const std::string& path) -> std::function<void()> {
         std::filesystem::create_symlink("/dev/zero", path);
         // Nothing to look at afterwards: the byte count is the whole check for this case.
         return [] {};
       }},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path =
        (folder / ("data-" + std::to_string(++number) + ".json")).string();
    const std::function<void()> check_left_alone = c.make(path);
    std::string contents = "before";

    // Nothing else on this thread may read between the two samples, or it would be counted against
    // ReadWholeFile.
    const ThreadReads first = BytesReadByThisThread();
    const client::file_util::ReadResult result =
        client::file_util::ReadWholeFile(path, &contents);
    const ThreadReads second = BytesReadByThisThread();

    EXPECT_EQ(client::file_util::ReadResult::kUnreadable, result);
    EXPECT_EQ("", contents);
    // If the counter could not be read, both samples would be 0 and the next check would pass
    // without proving anything.
    ASSERT_GT(first.taken, 0u);
    // With 1000 before and a text of 100 bytes, the second sample shows 1100 if nothing else was
    // read: 1100 - 1000 - 100 = 0.
    EXPECT_EQ(0u, second.before - first.before - first.taken)
        << "bytes read from it";
    check_left_alone();
  }
  // Removes the link itself and does not follow it to the device.
  std::filesystem::remove_all(folder);
}

TEST(ResourceUtilTest, ResourcesLieBesideTheExecutable) {
  std::string dir;
  ASSERT_TRUE(client::GetResourceDir(dir));
  char exe[4096];
  // readlink adds no terminating NUL, so the string below is built from the returned length.
  const ssize_t len = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  ASSERT_GT(len, 0);
  std::string exe_path(exe, static_cast<size_t>(len));
  EXPECT_EQ(exe_path.substr(0, exe_path.rfind('/')) + "/Resources", dir);
}

// Unlike ReadFileToString, a failed load keeps what the caller's string held, and the reader for a
// missing name is null.
TEST(ResourceUtilTest, MissingResourceLeavesDataUnchanged) {
  std::string data = "kept";
  EXPECT_FALSE(client::LoadBinaryResource("no-such-resource.bin", data));
  EXPECT_EQ("kept", data);
  EXPECT_FALSE(client::GetBinaryResourceReader("no-such-resource.bin"));
}

TEST(ResourceUtilTest, LoadsAResourceWhole) {
  std::string data = "prefix:";
  ASSERT_TRUE(client::LoadBinaryResource("MainMenu.json", data));
  // Loading appends to the string: the prefix stays and the file's opening brace follows it. A
  // caller who wants the resource alone must pass an empty string.
  EXPECT_EQ(0U, data.find("prefix:{"));
}

TEST(BinaryValueUtilsTest, RendererMessageRoundTrips) {
  bv_utils::RendererMessage sent{7, bv_utils::Now()};
  // Larger than the message on purpose: the reader has to take the struct from the front and
  // accept the padding behind it.
  std::vector<uint8_t> bytes(100, 0);
  std::memcpy(bytes.data(), &sent, sizeof(sent));
  CefRefPtr<CefBinaryValue> value = bv_utils::CreateCefBinaryValue(bytes);
  ASSERT_EQ(100U, value->GetSize());
  const bv_utils::RendererMessage received =
      bv_utils::GetRendererMsgFromBinary(value);
  EXPECT_EQ(7, received.test_count);
  EXPECT_EQ(sent.start_time, received.start_time);
}

}  // namespace
