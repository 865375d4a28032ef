// Images: representations in and out, and favicon downloads from a page's
// custom scheme.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "engine_test_util.h"
#include "include/cef_image.h"

namespace engine_test {
namespace {

// Encodes a plain-colored image in memory. The buffer must be open for writing before the save,
// and the returned string carries its length, so zero bytes inside the PNG survive.
std::string PngOfSize(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

TEST(ImageTest, RepresentationsRoundTrip) {
  CefRefPtr<CefImage> image = CefImage::CreateImage();
  EXPECT_TRUE(image->IsEmpty());
  const std::string png1x = PngOfSize(16, 16, Qt::red);
  const std::string png2x = PngOfSize(32, 32, Qt::red);
  // Sizes are in scale-independent units: 16 pixels at 1x and 32 pixels at 2x are both 16 wide,
  // which is why the width below stays 16.
  ASSERT_TRUE(image->AddPNG(1.0f, png1x.data(), png1x.size()));
  ASSERT_TRUE(image->AddPNG(2.0f, png2x.data(), png2x.size()));
  // A scale that is already held is refused, and so are the 9 bytes that do not decode as PNG.
  EXPECT_FALSE(image->AddPNG(1.0f, png1x.data(), png1x.size()));
  EXPECT_FALSE(image->AddPNG(3.0f, "not a png", 9));
  EXPECT_EQ(16u, image->GetWidth());
  EXPECT_EQ(16u, image->GetHeight());

  float scale = 0;
  int width = 0, height = 0;
  // No 1.5x representation exists, so the 2x one answers with its pixel width, 32.
  ASSERT_TRUE(image->GetRepresentationInfo(1.5f, scale, width, height));
  EXPECT_EQ(2.0f, scale);
  EXPECT_EQ(32, width);

  CefRefPtr<CefBinaryValue> bitmap =
      image->GetAsBitmap(1.0f, CEF_COLOR_TYPE_BGRA_8888,
                         CEF_ALPHA_TYPE_PREMULTIPLIED, width, height);
  ASSERT_TRUE(bitmap);
  // Four bytes per pixel without row padding: 16 * 16 * 4 = 1024.
  EXPECT_EQ(16u * 16u * 4u, bitmap->GetSize());
  unsigned char pixel[4];
  bitmap->GetData(pixel, 4, 0);
  EXPECT_EQ(0xFF, pixel[2]);  // Red, in BGRA order.
  EXPECT_EQ(0x00, pixel[0]);

  CefRefPtr<CefBinaryValue> png = image->GetAsPNG(1.0f, true, width, height);
  ASSERT_TRUE(png);
  CefRefPtr<CefImage> again = CefImage::CreateImage();
  // GetData writes into existing storage, so the string is sized first.
  std::string bytes(png->GetSize(), '\0');
  png->GetData(bytes.data(), bytes.size(), 0);
  EXPECT_TRUE(again->AddPNG(1.0f, bytes.data(), bytes.size()));
  EXPECT_EQ(16u, again->GetWidth());
}

// Keeps the outcome of one download. The flag is separate from the image because a failed download
// also finishes, with a null image.
class Downloaded : public CefDownloadImageCallback {
 public:
  void OnDownloadImageFinished(const CefString& image_url,
                               int http_status_code,
                               CefRefPtr<CefImage> image) override {
    done = true;
    // The parameter hides the member of the same name, hence the explicit this.
    this->image = image;
  }
  bool done = false;
  CefRefPtr<CefImage> image;
  IMPLEMENT_REFCOUNTING(Downloaded);
};

TEST(ImageTest, DownloadImageFetchesAndFitsFavicons) {
  Pages()->Put("img/icon.png", PngOfSize(64, 64, Qt::blue), "image/png");
  Pages()->Put("img/page.html", "<title>icon</title>");
  CefRefPtr<TestClient> client = new TestClient();
  CefRefPtr<CefBrowser> browser =
      OpenBrowser(client, "enginetest://img/page.html");
  ASSERT_TRUE(browser);

  CefRefPtr<Downloaded> found = new Downloaded();
  // The limit of 16 makes the 64-pixel icon come back scaled down to 16.
  browser->GetHost()->DownloadImage("enginetest://img/icon.png", true, 16,
                                    false, found.get());
  CefRefPtr<Downloaded> missing = new Downloaded();
  // Nothing was put under this path, so this download must finish without an image.
  browser->GetHost()->DownloadImage("enginetest://img/none.png", true, 16,
                                    false, missing.get());
  // Waits for both, as either may finish first.
  ASSERT_TRUE(RunLoopUntil([&]() { return found->done && missing->done; }));
  ASSERT_TRUE(found->image);
  EXPECT_EQ(16u, found->image->GetWidth());
  EXPECT_FALSE(missing->image);
  client->CloseAndWait();
}

}  // namespace
}  // namespace engine_test
