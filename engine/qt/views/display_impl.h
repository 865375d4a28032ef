// Displays are the screens Qt knows.

#ifndef CEFQT_VIEWS_DISPLAY_IMPL_H_
#define CEFQT_VIEWS_DISPLAY_IMPL_H_

#include <QPointer>
#include <QScreen>

#include "include/views/cef_display.h"

namespace cefqt {

class DisplayImpl : public CefDisplay {
 public:
  // Null when |screen| is null.
  static CefRefPtr<CefDisplay> ForScreen(QScreen* screen);

  explicit DisplayImpl(QScreen* screen);

  int64_t GetID() override;
  float GetDeviceScaleFactor() override;
  void ConvertPointToPixels(CefPoint& point) override;
  void ConvertPointFromPixels(CefPoint& point) override;
  CefRect GetBounds() override;
  CefRect GetWorkArea() override;
  int GetRotation() override;

 private:
  QPointer<QScreen> screen_;
  // Kept so a display whose screen went away still answers sensibly.
  CefRect bounds_;
  CefRect work_area_;
  float scale_ = 1.0f;

  IMPLEMENT_REFCOUNTING(DisplayImpl);
};

}  // namespace cefqt

#endif  // CEFQT_VIEWS_DISPLAY_IMPL_H_
