#include "qt/views/image_util.h"

#include <QImage>

#include <vector>

namespace cefqt {

QPixmap PixmapFromImage(CefRefPtr<CefImage> image, float scale_factor) {
  if (!image || image->IsEmpty())
    return QPixmap();
  int width = 0;
  int height = 0;
  CefRefPtr<CefBinaryValue> png =
      image->GetAsPNG(scale_factor, true, width, height);
  if (!png || png->GetSize() == 0)
    return QPixmap();
  std::vector<unsigned char> bytes(png->GetSize());
  png->GetData(bytes.data(), bytes.size(), 0);
  QImage decoded;
  if (!decoded.loadFromData(bytes.data(), static_cast<int>(bytes.size()),
                            "PNG")) {
    return QPixmap();
  }
  QPixmap pixmap = QPixmap::fromImage(decoded);
  // The pixmap covers the image's DIP size whatever its pixel size.
  if (image->GetWidth() > 0 && pixmap.width() > 0) {
    pixmap.setDevicePixelRatio(static_cast<qreal>(pixmap.width()) /
                               static_cast<qreal>(image->GetWidth()));
  }
  return pixmap;
}

void AddImageToIcon(CefRefPtr<CefImage> image, QIcon* icon) {
  if (!image || image->IsEmpty())
    return;
  for (float scale : {1.0f, 2.0f}) {
    if (!image->HasRepresentation(scale) && scale != 1.0f)
      continue;
    QPixmap pixmap = PixmapFromImage(image, scale);
    if (!pixmap.isNull())
      icon->addPixmap(pixmap);
  }
}

}  // namespace cefqt
