// CefImage to Qt pixmaps, through the image's public PNG encoding.

#ifndef CEFQT_VIEWS_IMAGE_UTIL_H_
#define CEFQT_VIEWS_IMAGE_UTIL_H_

#include <QIcon>
#include <QPixmap>

#include <initializer_list>

#include "include/cef_image.h"

namespace cefqt {

// The representation of |image| nearest |scale_factor|, with the device
// pixel ratio set; a null pixmap for a null or empty image.
QPixmap PixmapFromImage(CefRefPtr<CefImage> image, float scale_factor);
// An icon of the 1x and 2x representations of |images|; a null icon when
// none has one.
QIcon IconOfImages(std::initializer_list<CefRefPtr<CefImage>> images);

}  // namespace cefqt

#endif  // CEFQT_VIEWS_IMAGE_UTIL_H_
