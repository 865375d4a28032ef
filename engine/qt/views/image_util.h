// CefImage to Qt pixmaps, through the image's public PNG encoding.

#ifndef CEFQT_VIEWS_IMAGE_UTIL_H_
#define CEFQT_VIEWS_IMAGE_UTIL_H_

#include <QIcon>
#include <QPixmap>

#include "include/cef_image.h"

namespace cefqt {

// The representation of |image| nearest |scale_factor|, with the device
// pixel ratio set; a null pixmap for a null or empty image.
QPixmap PixmapFromImage(CefRefPtr<CefImage> image, float scale_factor);
// Adds the 1x and 2x representations of |image| to |icon|.
void AddImageToIcon(CefRefPtr<CefImage> image, QIcon* icon);

}  // namespace cefqt

#endif  // CEFQT_VIEWS_IMAGE_UTIL_H_
