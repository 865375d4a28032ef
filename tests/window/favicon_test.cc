/*
 * Checks that FitImageToFaviconSize shrinks a site's picture to fit 16 by 16 with its shape and
 * colour kept, leaves a smaller one at its size, and gives no icon for an empty or null image.
 */
#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "pennyloom/browser/window/views_window.h"

namespace client {
namespace {

// A single-colour image of the given pixel size at scale 1.
CefRefPtr<CefImage> SolidImage(int width, int height, uint32_t bgra) {
  CefRefPtr<CefImage> image = CefImage::CreateImage();
  // A zero size adds no bitmap, so the caller gets an image object that holds no picture, which is
  // a different input from a null pointer.
  if (width > 0 && height > 0) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, bgra);
    EXPECT_TRUE(image->AddBitmap(1.0f, width, height, CEF_COLOR_TYPE_BGRA_8888,
                                 CEF_ALPHA_TYPE_PREMULTIPLIED, pixels.data(),
                                 pixels.size() * sizeof(uint32_t)));
  }
  return image;
}

struct FaviconCase {
  int width;
  int height;
  int expected_width;  // 0: no icon.
  int expected_height;
};

class FaviconFitTest : public testing::TestWithParam<FaviconCase> {};

TEST_P(FaviconFitTest, FitsAnySiteFaviconOrIgnoresIt) {
  const FaviconCase& c = GetParam();
  // Opaque, so premultiplying leaves the channels as they are, and all four bytes differ, so
  // swapped channels would fail the comparison.
  const uint32_t color = 0xFF2080C0;
  CefRefPtr<CefImage> icon =
      FitImageToFaviconSize(SolidImage(c.width, c.height, color));
  if (c.expected_width == 0) {
    EXPECT_FALSE(icon);
    return;
  }
  ASSERT_TRUE(icon);
  EXPECT_EQ(static_cast<size_t>(c.expected_width), icon->GetWidth());
  EXPECT_EQ(static_cast<size_t>(c.expected_height), icon->GetHeight());

  // Scaling keeps the picture's colour.
  int width = 0;
  int height = 0;
  CefRefPtr<CefBinaryValue> bitmap =
      icon->GetAsBitmap(1.0f, CEF_COLOR_TYPE_BGRA_8888,
                        CEF_ALPHA_TYPE_PREMULTIPLIED, width, height);
  ASSERT_TRUE(bitmap);
  uint32_t first_pixel = 0;
  // Copies only the first four bytes, one pixel; the source has a single colour.
  bitmap->GetData(&first_pixel, sizeof(first_pixel), 0);
  EXPECT_EQ(color, first_pixel);
}

// The longer side sets the scale: 17x40 shrinks by 16/40, so the width 6.8 rounds to 7, while 10x6
// already fits and isn't enlarged.
INSTANTIATE_TEST_SUITE_P(Sizes,
                         FaviconFitTest,
                         testing::Values(FaviconCase{16, 16, 16, 16},
                                         FaviconCase{10, 6, 10, 6},
                                         FaviconCase{32, 32, 16, 16},
                                         FaviconCase{64, 32, 16, 8},
                                         FaviconCase{17, 40, 7, 16},
                                         FaviconCase{0, 0, 0, 0}));

TEST(FaviconFitTest, NoImageGivesNoIcon) {
  EXPECT_FALSE(FitImageToFaviconSize(nullptr));
}

}  // namespace
}  // namespace client
