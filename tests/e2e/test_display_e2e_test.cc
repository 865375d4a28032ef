// The displays the tests run on: a key held down arrives once, however long
// a busy machine holds it (a Ctrl+N held 1.2 s once opened 17 windows),
// unless a test asks for the usual repeat.

#include <stdio.h>

#include <chrono>
#include <string>

#include "gtest/gtest.h"
#include "support/private_display.h"

namespace {

using test_support::KeyRepeat;
using test_support::PrivateDisplay;

const std::string kSourceDir = PENNYLOOM_SOURCE_DIR;
const std::string kHeldKeyPresses =
    kSourceDir + "/tests/e2e/held_key_presses.sh";

// How many presses a window got while "a" was held down for two seconds,
// with |runner| in front of the script (setting the display); -1 when it
// could not tell.
int PressesOfAHeldKey(const std::string& runner) {
  const std::string command =
      runner + " timeout 60 " + kHeldKeyPresses + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return -1;
  int presses = -1;
  if (fscanf(pipe, "%d", &presses) != 1)
    presses = -1;
  return pclose(pipe) == 0 ? presses : -1;
}

TEST(TestDisplayTest, AHeldKeyArrivesOnceOnAPrivateDisplay) {
  PrivateDisplay display;
  ASSERT_TRUE(display.Start());
  EXPECT_EQ(1, PressesOfAHeldKey("DISPLAY=" + display.name()));
}

// The display ctest gives each test group.
TEST(TestDisplayTest, AHeldKeyArrivesOnceOnAGroupsDisplay) {
  EXPECT_EQ(1,
            PressesOfAHeldKey(kSourceDir + "/scripts/with-display.sh --own"));
}

// A test of held keys asks for the repeat a user's display has.
TEST(TestDisplayTest, AHeldKeyRepeatsOnADisplayThatAsksForIt) {
  PrivateDisplay display;
  ASSERT_TRUE(
      display.Start(KeyRepeat{.delay = std::chrono::milliseconds(500),
                              .interval = std::chrono::milliseconds(100)}));
  // Two seconds held: the first press, then one every 100 ms after 500 ms.
  EXPECT_GT(PressesOfAHeldKey("DISPLAY=" + display.name()), 5);
}

}  // namespace
