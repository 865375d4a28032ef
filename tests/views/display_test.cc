// Displays are the screens: bounds, work area and scale are sane.
#include <gtest/gtest.h>

#include "include/views/cef_display.h"

namespace {

TEST(ViewsDisplayTest, PrimaryDisplayHasASaneWorkArea) {
  CefRefPtr<CefDisplay> display = CefDisplay::GetPrimaryDisplay();
  ASSERT_TRUE(display);
  CefRect bounds = display->GetBounds();
  CefRect work = display->GetWorkArea();
  EXPECT_FALSE(bounds.IsEmpty());
  EXPECT_FALSE(work.IsEmpty());
  EXPECT_GE(work.x, bounds.x);
  EXPECT_GE(work.y, bounds.y);
  // The far edges are compared, not the sizes: on a 1920x1080 screen with a 40 pixel panel on top,
  // the work area starts at y 40 and is 1040 high, and 40 + 1040 still fits in 1080.
  EXPECT_LE(work.x + work.width, bounds.x + bounds.width);
  EXPECT_LE(work.y + work.height, bounds.y + bounds.height);
  EXPECT_GT(display->GetDeviceScaleFactor(), 0.0f);
  // Holds for quarter turns only: 0, 90, 180 or 270.
  EXPECT_EQ(0, display->GetRotation() % 90);
}

TEST(ViewsDisplayTest, LookupsAlwaysFindADisplay) {
  EXPECT_GE(CefDisplay::GetDisplayCount(), 1u);
  std::vector<CefRefPtr<CefDisplay>> displays;
  CefDisplay::GetAllDisplays(displays);
  EXPECT_EQ(CefDisplay::GetDisplayCount(), displays.size());
  CefRefPtr<CefDisplay> primary = CefDisplay::GetPrimaryDisplay();
  // A point far outside every screen still maps to the nearest one.
  CefRefPtr<CefDisplay> nearest =
      CefDisplay::GetDisplayNearestPoint(CefPoint(-100000, -100000), false);
  ASSERT_TRUE(nearest);
  CefRefPtr<CefDisplay> matching =
      CefDisplay::GetDisplayMatchingBounds(CefRect(10, 10, 100, 100), false);
  ASSERT_TRUE(matching);
  // The rectangle lies just inside the origin, where the primary display is expected to be.
  EXPECT_EQ(primary->GetID(), matching->GetID());
}

TEST(ViewsDisplayTest, PixelConversionRoundTrips) {
  CefRefPtr<CefDisplay> display = CefDisplay::GetPrimaryDisplay();
  CefPoint point(120, 80);
  // Points are converted in place, while the rectangle calls below return a new value. At scale 2
  // with the screen at the origin, (120, 80) becomes (240, 160) and then comes back.
  display->ConvertPointToPixels(point);
  display->ConvertPointFromPixels(point);
  EXPECT_EQ(CefPoint(120, 80), point);
  CefRect rect(10, 20, 30, 40);
  EXPECT_EQ(rect, CefDisplay::ConvertScreenRectFromPixels(
                      CefDisplay::ConvertScreenRectToPixels(rect)));
}

}  // namespace
