#include "qt/views/image_util.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>

#include <utility>
#include <vector>

namespace cefqt {

namespace {

// An icon of fixed pixmaps, handed out as they are. Qt's own icon keeps
// every size it is asked for in the application's pixmap cache, under a
// key of the pixmap's: a window whose icon follows its pages' favicons
// left an entry there for each icon it showed, up to the cache's limit.
class FixedPixmapIconEngine : public QIconEngine {
 public:
  explicit FixedPixmapIconEngine(QList<QPixmap> pixmaps)
      : pixmaps_(std::move(pixmaps)) {}

  void paint(QPainter* painter,
             const QRect& rect,
             QIcon::Mode mode,
             QIcon::State state) override {
    const QPixmap best = pixmap(rect.size(), mode, state);
    if (!best.isNull())
      painter->drawPixmap(rect, best);
  }

  // As Qt's own icons: a larger pixmap is scaled down to fit, a smaller one
  // is never scaled up.
  QPixmap pixmap(const QSize& size,
                 QIcon::Mode mode,
                 QIcon::State state) override {
    const QPixmap best = Best(size);
    const QSize fitted = actualSize(size, mode, state);
    if (best.isNull() || best.size() == fitted)
      return best;
    return best.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }

  QSize actualSize(const QSize& size,
                   QIcon::Mode mode,
                   QIcon::State state) override {
    QSize actual = Best(size).size();
    if (actual.width() > size.width() || actual.height() > size.height())
      actual.scale(size, Qt::KeepAspectRatio);
    return actual;
  }

  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    QList<QSize> sizes;
    for (const QPixmap& pixmap : pixmaps_)
      sizes.append(pixmap.size());
    return sizes;
  }

  QIconEngine* clone() const override {
    return new FixedPixmapIconEngine(pixmaps_);
  }

  QString key() const override { return QStringLiteral("cefqt-fixed-pixmaps"); }

 private:
  // The smallest pixmap that covers |size|, else the largest.
  QPixmap Best(const QSize& size) const {
    QPixmap best;
    for (const QPixmap& pixmap : pixmaps_) {
      const bool covers =
          pixmap.width() >= size.width() && pixmap.height() >= size.height();
      const bool best_covers = !best.isNull() && best.width() >= size.width() &&
                               best.height() >= size.height();
      if (best.isNull() ||
          (covers && (!best_covers || pixmap.width() < best.width())) ||
          (!covers && !best_covers && pixmap.width() > best.width())) {
        best = pixmap;
      }
    }
    return best;
  }

  const QList<QPixmap> pixmaps_;
};

}  // namespace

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

QIcon IconOfImages(std::initializer_list<CefRefPtr<CefImage>> images) {
  QList<QPixmap> pixmaps;
  for (const CefRefPtr<CefImage>& image : images) {
    if (!image || image->IsEmpty())
      continue;
    for (float scale : {1.0f, 2.0f}) {
      if (!image->HasRepresentation(scale) && scale != 1.0f)
        continue;
      QPixmap pixmap = PixmapFromImage(image, scale);
      if (!pixmap.isNull())
        pixmaps.append(pixmap);
    }
  }
  return pixmaps.isEmpty() ? QIcon()
                           : QIcon(new FixedPixmapIconEngine(pixmaps));
}

}  // namespace cefqt
