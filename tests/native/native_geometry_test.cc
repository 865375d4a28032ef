// Cocoa geometry of native windows: bottom-left origins, frames and content
// rectangles, and keeping windows inside the work area.

#include "gtest/gtest.h"
#include "pennyloom/browser/native/root_window_mac.h"

namespace client {
namespace {

// A 1280x1024 display whose work area leaves 24 points at the top and 40 at
// the bottom (top-left coordinates, as displays report them).
const CefRect kDisplay(0, 0, 1280, 1024);
// Top-left coordinates, so it covers y 24 to 984; flipped against the display height of 1024, the
// same area covers y 40 to 1000 in Cocoa coordinates.
const CefRect kWorkArea(0, 24, 1280, 960);
// Its bottom in Cocoa coordinates: 1024 - (960 + 24).
constexpr int kWorkAreaBottom = 40;

// Both rectangles have Cocoa bottom-left origins, so a larger y is higher on the screen.
struct ClampCase {
  const char* name;
  CefRect frame;
  CefRect expected;
};

// A frame that fits keeps its size and only its origin moves: 800 wide at x 700 would end at 1500,
// so x becomes 1280 - 800 = 480. At y 900 the top would be 1500, so y becomes 1000 - 600 = 400.
// Only the oversized frame also loses width and height.
TEST(NativeGeometryTest, ClampsFramesToTheWorkArea) {
  const ClampCase cases[] = {
      {"inside stays", CefRect(100, 100, 800, 600),
       CefRect(100, 100, 800, 600)},
      {"left of the work area moves right", CefRect(-50, 100, 800, 600),
       CefRect(0, 100, 800, 600)},
      {"past the right edge moves left", CefRect(700, 100, 800, 600),
       CefRect(480, 100, 800, 600)},
      {"touching the right edge moves to end there",
       CefRect(480, 100, 800, 600), CefRect(480, 100, 800, 600)},
      {"below the work area moves up", CefRect(100, 0, 800, 600),
       CefRect(100, kWorkAreaBottom, 800, 600)},
      {"above the work area moves down", CefRect(100, 900, 800, 600),
       CefRect(100, kWorkAreaBottom + 960 - 600, 800, 600)},
      {"larger than the work area is cut and placed",
       CefRect(-10, -10, 2000, 2000), CefRect(0, kWorkAreaBottom, 1280, 960)},
  };
  for (const ClampCase& c : cases) {
    // The frame is in Cocoa coordinates but the display and work area are top-left, so the display
    // height is needed to flip the work area before comparing.
    EXPECT_EQ(c.expected, ClampNSBoundsToWorkArea(c.frame, kDisplay, kWorkArea))
        << c.name;
  }
}

struct BoundsCase {
  const char* name;
  // Top-left origin, unlike the two expected rectangles below.
  CefRect dip;
  // True when dip describes the content area, false when it describes the whole frame.
  bool content;
  bool controls;
  // Height in points; 0 leaves the title bar out of the calculation.
  int title_bar;
  CefRect frame;
  CefRect content_rect;
};

// A title bar sits at the top, so with bottom-left origins it changes heights and not y: a 600
// frame has 578 of content, and 600 of content needs a 622 frame, both at y 324. The toolbar
// allowance is 32 points, giving 632.
TEST(NativeGeometryTest, ConvertsLogicalBoundsToCocoaFramesAndContent) {
  const BoundsCase cases[] = {
      // y' = 1024 - 600 - 100 = 324.
      {"frame rectangle", CefRect(100, 100, 800, 600), false, false, 0,
       CefRect(100, 324, 800, 600), CefRect(100, 324, 800, 600)},
      {"frame with a title bar loses it in the content",
       CefRect(100, 100, 800, 600), false, false, 22,
       CefRect(100, 324, 800, 600), CefRect(100, 324, 800, 578)},
      {"content rectangle grows a frame above it", CefRect(100, 100, 800, 600),
       true, false, 22, CefRect(100, 324, 800, 622),
       CefRect(100, 324, 800, 600)},
      {"content rectangle with the toolbar allowance",
       CefRect(100, 100, 800, 600), true, true, 0, CefRect(100, 324, 800, 632),
       CefRect(100, 324, 800, 600)},
      {"frame with controls gives the toolbar's room back",
       CefRect(100, 100, 800, 600), false, true, 0, CefRect(100, 324, 800, 600),
       CefRect(100, 292, 800, 568)},
      {"too large for the work area is cut to it", CefRect(0, 0, 4000, 3000),
       false, false, 0, CefRect(0, kWorkAreaBottom, 1280, 960),
       CefRect(0, kWorkAreaBottom, 1280, 960)},
      {"off the left edge moves to the work area's left edge",
       CefRect(-300, 100, 800, 600), false, false, 0, CefRect(0, 324, 800, 600),
       CefRect(0, 324, 800, 600)},
  };
  for (const BoundsCase& c : cases) {
    const NSBounds bounds = GetNSBoundsInDisplay(
        c.dip, c.content, c.controls, c.title_bar, kDisplay, kWorkArea);
    // Non-fatal checks, so a case that fails on the frame still reports its content rectangle.
    EXPECT_EQ(c.frame, bounds.frame) << c.name;
    EXPECT_EQ(c.content_rect, bounds.content) << c.name;
  }
}

// Text that already has a scheme is left alone, and text with spaces or a broken percent escape
// comes back as typed, without a prefix. No trailing slash is added to a bare host.
TEST(NativeGeometryTest, AddressFieldPutsHttpBeforeAddressesWithoutScheme) {
  const struct {
    const char* typed;
    const char* loaded;
  } cases[] = {
      {"example.com", "http://example.com"},
      {"example.com/a?b=c", "http://example.com/a?b=c"},
      {"https://example.com/", "https://example.com/"},
      {"file:///tmp/page.html", "file:///tmp/page.html"},
      {"not a url", "not a url"},
      {"bad%zzescape", "bad%zzescape"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.loaded, AddressFieldURL(c.typed)) << c.typed;
  }
}

}  // namespace
}  // namespace client
