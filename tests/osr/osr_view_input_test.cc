// The windowless view's translation of platform input into the engine's
// flags and types, the byte buffer of dragged files, and writing a
// dragged-out file. The IME client is tested on a real windowless browser
// with the engine's tests.

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "gtest/gtest.h"
#include "pennyloom/browser/osr/browser_window_osr_mac.h"
#include "pennyloom/browser/osr/bytes_write_handler.h"
#include "support/file_util.h"

namespace client {
namespace {

// Builds a platform event with just the three fields these tests vary. The key code defaults to 0
// for cases where only the type and flags matter.
platform::Event EventOf(int type, uint64_t flags, uint16_t key_code = 0) {
  platform::Event event;
  event.type = type;
  event.modifier_flags = flags;
  event.key_code = key_code;
  return event;
}

// Each row compares the whole flag word, so a missing bit and an extra one both fail. Modifier
// bits combine, and the button bit comes from the event type alone: the drag and button rows pass
// no flags.
TEST(OsrViewInputTest, ModifierFlagsOfEvents) {
  const struct {
    int type;
    uint64_t flags;
    uint16_t key_code;
    uint32_t expected;
  } cases[] = {
      {platform::kMouseMoved, platform::kCapsLockFlag, 0,
       EVENTFLAG_CAPS_LOCK_ON},
      {platform::kMouseMoved, platform::kShiftFlag | platform::kControlFlag, 0,
       EVENTFLAG_SHIFT_DOWN | EVENTFLAG_CONTROL_DOWN},
      {platform::kMouseMoved, platform::kOptionFlag | platform::kCommandFlag, 0,
       EVENTFLAG_ALT_DOWN | EVENTFLAG_COMMAND_DOWN},
      {platform::kLeftMouseDragged, 0, 0, EVENTFLAG_LEFT_MOUSE_BUTTON},
      {platform::kRightMouseUp, 0, 0, EVENTFLAG_RIGHT_MOUSE_BUTTON},
      {platform::kOtherMouseDown, 0, 0, EVENTFLAG_MIDDLE_MOUSE_BUTTON},
      // Keypad Clear carries the keypad flag; so does the numeric-pad flag.
      {platform::kKeyDown, 0, 71, EVENTFLAG_IS_KEY_PAD},
      {platform::kKeyUp, platform::kNumericPadFlag, 0, EVENTFLAG_IS_KEY_PAD},
      {platform::kKeyDown, 0, 0x00, 0},
      // Mouse events never carry the keypad flag.
      {platform::kMouseMoved, platform::kNumericPadFlag, 71, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected,
              GetModifiersForEvent(EventOf(c.type, c.flags, c.key_code)))
        << c.type << " " << c.key_code;
  }
}

// A flags-changed event has the same type for press and release, so the result must come from the
// key code and the flags together. Key 60 with no flags is a release; with the shift flag still
// set it is a press. Key 12 with no flags expects false, so cleared flags alone don't make a
// release.
TEST(OsrViewInputTest, FlagsChangedReleasesByKey) {
  const struct {
    uint16_t key_code;
    uint64_t flags;
    bool release;
  } cases[] = {
      {60, 0, true}, {60, platform::kShiftFlag, false},
      {56, 0, true}, {55, platform::kCommandFlag, false},
      {54, 0, true}, {57, platform::kCapsLockFlag, false},
      {58, 0, true}, {62, platform::kControlFlag, false},
      {63, 0, true}, {12, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.release, IsKeyUpEvent(EventOf(platform::kFlagsChanged, c.flags,
                                              c.key_code)))
        << c.key_code;
  }
  // Plain key events are decided by their type: flags and key code are the same in both calls.
  EXPECT_TRUE(IsKeyUpEvent(EventOf(platform::kKeyUp, 0)));
  EXPECT_FALSE(IsKeyUpEvent(EventOf(platform::kKeyDown, 0)));
}

TEST(OsrViewInputTest, KeypadKeysAndTouchPhases) {
  for (uint16_t code : {65, 67, 69, 71, 75, 76, 78, 81, 85, 89, 91, 92}) {
    EXPECT_TRUE(IsKeyPadEvent(EventOf(platform::kKeyDown, 0, code))) << code;
  }
  // 80, 90 and 93 sit right beside accepted codes, so a check written as one range from 65 to 92
  // would fail here.
  for (uint16_t code : {0, 36, 80, 90, 93}) {
    EXPECT_FALSE(IsKeyPadEvent(EventOf(platform::kKeyDown, 0, code))) << code;
  }
  EXPECT_EQ(CEF_TET_PRESSED, GetTouchPhase(platform::kPhaseBegan));
  EXPECT_EQ(CEF_TET_MOVED, GetTouchPhase(platform::kPhaseMoved));
  EXPECT_EQ(CEF_TET_RELEASED, GetTouchPhase(platform::kPhaseEnded));
  EXPECT_EQ(CEF_TET_CANCELLED, GetTouchPhase(platform::kPhaseCancelled));
  EXPECT_EQ(CEF_TET_RELEASED, GetTouchPhase(platform::kPhaseStationary));
}

TEST(OsrViewInputTest, BytesWriteHandlerGrowsAndSeeks) {
  CefRefPtr<BytesWriteHandler> handler = new BytesWriteHandler(4);
  // The return value counts items, not bytes: one item of four bytes gives 1. The write exactly
  // fills the initial size of 4.
  EXPECT_EQ(1u, handler->Write("abcd", 4, 1));
  EXPECT_EQ(4, handler->GetDataSize());
  EXPECT_EQ(0, memcmp(handler->GetData(), "abcd", 4));
  // Writing zero items returns 0 and leaves the position at 4.
  EXPECT_EQ(0u, handler->Write("x", 1, 0));
  EXPECT_EQ(4, handler->Tell());
  // A negative offset, an offset past the allocated size and an unknown origin are each refused.
  // The second case holds only while the grown buffer stays smaller than 100 bytes.
  EXPECT_EQ(-1, handler->Seek(-1, SEEK_SET));
  EXPECT_EQ(-1, handler->Seek(100, SEEK_SET));
  EXPECT_EQ(-1, handler->Seek(0, 7));
  EXPECT_EQ(0, handler->Seek(0, SEEK_END));
  // The end is the allocated size, past what was written.
  EXPECT_GT(handler->GetDataSize(), 4);
  // SEEK_SET places the position at 1 and SEEK_CUR adds 1 to it, which gives the 2 read below.
  EXPECT_EQ(0, handler->Seek(1, SEEK_SET));
  EXPECT_EQ(0, handler->Seek(1, SEEK_CUR));
  EXPECT_EQ(2, handler->Tell());
}

// Gives each test a new folder of its own, so the numbered names expected below don't depend on
// files left by earlier runs.
class DraggedFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place; the result is the
    // folder's real name.
    char folder[] = "/tmp/pennyloom-drop-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string folder_;
};

TEST_F(DraggedFileTest, WritesOnlyTheLastComponentAndNeverReplaces) {
  // A taken name gets a number before its extension. The third call is cut down to "a.txt", finds
  // that and "a (1).txt" taken, and so ends at "a (2).txt".
  EXPECT_EQ(folder_ + "/a.txt", WriteDraggedFile(folder_, "a.txt", "one"));
  EXPECT_EQ(folder_ + "/a (1).txt", WriteDraggedFile(folder_, "a.txt", "two"));
  EXPECT_EQ(folder_ + "/a (2).txt",
            WriteDraggedFile(folder_, "../../etc/a.txt", "three"));
  EXPECT_EQ("one", test_support::ReadFile(folder_ + "/a.txt"));
  EXPECT_EQ("two", test_support::ReadFile(folder_ + "/a (1).txt"));
  EXPECT_EQ(folder_ + "/noext", WriteDraggedFile(folder_, "noext", "x"));

  // The last component of these names is empty, "." or "..", none of which can name a file, so the
  // result is an empty path.
  for (const char* bad : {"", ".", "..", "dir/", "dir/.."}) {
    EXPECT_EQ("", WriteDraggedFile(folder_, bad, "x")) << bad;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/etc"));
}

}  // namespace
}  // namespace client
