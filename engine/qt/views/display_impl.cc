/*
 * Answers display queries from Qt's screens. The static CefDisplay lookups choose a QScreen, by
 * position, by overlap or as the primary one, and wrap it in a new DisplayImpl. That object reads
 * the live screen while it exists and falls back to values saved at construction, or to fixed
 * ones, once it is gone. Pixel input to the lookups is converted with the primary screen's scale,
 * whereas a display's own conversions use that display's scale.
 */
#include "qt/views/display_impl.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <functional>

#include "include/wrapper/cef_helpers.h"

namespace cefqt {

namespace {

CefRect FromQRect(const QRect& rect) {
  return CefRect(rect.x(), rect.y(), rect.width(), rect.height());
}

// Returns the screen containing the point, else the one whose edge is closest. With no screens the
// result is the primary screen, which may be null.
QScreen* ScreenNearest(const QPoint& point) {
  QScreen* best = QGuiApplication::primaryScreen();
  // Negative means no screen has been measured yet.
  long long best_distance = -1;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect geometry = screen->geometry();
    if (geometry.contains(point))
      return screen;
    // At most one of the outer terms is positive, and 0 means the point lies within the screen's
    // span on this axis. QRect's right() is the last column inside, so for a 1920 wide screen at 0
    // a point at x 2000 gives 2000 - 1919 = 81.
    long long dx = std::max(
        {geometry.left() - point.x(), 0, point.x() - geometry.right()});
    long long dy = std::max(
        {geometry.top() - point.y(), 0, point.y() - geometry.bottom()});
    // Squared distance is enough for comparing. On a tie the earlier screen stays.
    long long distance = dx * dx + dy * dy;
    if (best_distance < 0 || distance < best_distance) {
      best_distance = distance;
      best = screen;
    }
  }
  return best;
}

float PrimaryScale() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen, coordinates pass through unscaled.
  return screen ? static_cast<float>(screen->devicePixelRatio()) : 1.0f;
}

}  // namespace

// static
CefRefPtr<CefDisplay> DisplayImpl::ForScreen(QScreen* screen) {
  if (!screen)
    return nullptr;
  return new DisplayImpl(screen);
}

// |screen| must not be null; ForScreen tests it first.
DisplayImpl::DisplayImpl(QScreen* screen) : screen_(screen) {
  bounds_ = FromQRect(screen->geometry());
  work_area_ = FromQRect(screen->availableGeometry());
  scale_ = static_cast<float>(screen->devicePixelRatio());
}

int64_t DisplayImpl::GetID() {
  if (!screen_)
    return -1;
  // The ID comes from the screen's name and serial number, so separate objects for one screen
  // agree on it while the program runs.
  const std::string key =
      (screen_->name() + "/" + screen_->serialNumber()).toStdString();
  // The shift clears the top bit, so the ID is never negative and can't be mistaken for the -1 of
  // a lost screen.
  return static_cast<int64_t>(std::hash<std::string>()(key) >> 1);
}

float DisplayImpl::GetDeviceScaleFactor() {
  return screen_ ? static_cast<float>(screen_->devicePixelRatio()) : scale_;
}

void DisplayImpl::ConvertPointToPixels(CefPoint& point) {
  const float scale = GetDeviceScaleFactor();
  // lround takes halves away from zero: at scale 1.5, x 101 becomes 151.5 and then 152. Going
  // back, 152 / 1.5 is 101.3, which gives 101 again.
  point = CefPoint(static_cast<int>(std::lround(point.x * scale)),
                   static_cast<int>(std::lround(point.y * scale)));
}

void DisplayImpl::ConvertPointFromPixels(CefPoint& point) {
  const float scale = GetDeviceScaleFactor();
  point = CefPoint(static_cast<int>(std::lround(point.x / scale)),
                   static_cast<int>(std::lround(point.y / scale)));
}

CefRect DisplayImpl::GetBounds() {
  return screen_ ? FromQRect(screen_->geometry()) : bounds_;
}

CefRect DisplayImpl::GetWorkArea() {
  return screen_ ? FromQRect(screen_->availableGeometry()) : work_area_;
}

int DisplayImpl::GetRotation() {
  if (!screen_)
    return 0;
  int angle = screen_->angleBetween(screen_->nativeOrientation(),
                                    screen_->orientation());
  // Brings the angle into 0 to 359. The remainder of a negative number is negative in C++, so -90
  // needs the added 360 to become 270.
  return ((angle % 360) + 360) % 360;
}

}  // namespace cefqt

using cefqt::DisplayImpl;

// static
CefRefPtr<CefDisplay> CefDisplay::GetPrimaryDisplay() {
  CEF_REQUIRE_UI_THREAD();
  return DisplayImpl::ForScreen(QGuiApplication::primaryScreen());
}

// static
CefRefPtr<CefDisplay> CefDisplay::GetDisplayNearestPoint(
    const CefPoint& point,
    bool input_pixel_coords) {
  CEF_REQUIRE_UI_THREAD();
  CefPoint dip =
      input_pixel_coords ? ConvertScreenPointFromPixels(point) : point;
  return DisplayImpl::ForScreen(cefqt::ScreenNearest(QPoint(dip.x, dip.y)));
}

// static
CefRefPtr<CefDisplay> CefDisplay::GetDisplayMatchingBounds(
    const CefRect& bounds,
    bool input_pixel_coords) {
  CEF_REQUIRE_UI_THREAD();
  CefRect dip =
      input_pixel_coords ? ConvertScreenRectFromPixels(bounds) : bounds;
  const QRect rect(dip.x, dip.y, dip.width, dip.height);
  QScreen* best = nullptr;
  // Starting at 0 with a strict comparison means a screen that doesn't overlap is never chosen.
  long long best_area = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect overlap = screen->geometry().intersected(rect);
    // An 800x600 window at x 1620 across two 1920 wide screens covers 300 columns of the first and
    // 500 of the second, so the second wins by 300000 to 180000.
    long long area = static_cast<long long>(overlap.width()) * overlap.height();
    if (area > best_area) {
      best_area = area;
      best = screen;
    }
  }
  // Bounds that are empty or off every screen go to the screen nearest their center.
  if (!best)
    best = cefqt::ScreenNearest(rect.center());
  return DisplayImpl::ForScreen(best);
}

// static
size_t CefDisplay::GetDisplayCount() {
  CEF_REQUIRE_UI_THREAD();
  return static_cast<size_t>(QGuiApplication::screens().size());
}

// static
void CefDisplay::GetAllDisplays(std::vector<CefRefPtr<CefDisplay>>& displays) {
  CEF_REQUIRE_UI_THREAD();
  // Whatever the caller's vector held is dropped, not added to.
  displays.clear();
  for (QScreen* screen : QGuiApplication::screens())
    displays.push_back(DisplayImpl::ForScreen(screen));
}

// static
CefPoint CefDisplay::ConvertScreenPointToPixels(const CefPoint& point) {
  const float scale = cefqt::PrimaryScale();
  return CefPoint(static_cast<int>(std::lround(point.x * scale)),
                  static_cast<int>(std::lround(point.y * scale)));
}

// static
CefPoint CefDisplay::ConvertScreenPointFromPixels(const CefPoint& point) {
  const float scale = cefqt::PrimaryScale();
  return CefPoint(static_cast<int>(std::lround(point.x / scale)),
                  static_cast<int>(std::lround(point.y / scale)));
}

// static
CefRect CefDisplay::ConvertScreenRectToPixels(const CefRect& rect) {
  CefPoint origin = ConvertScreenPointToPixels(CefPoint(rect.x, rect.y));
  // A size can go through the point conversion because that only scales and adds no offset. Width
  // and height are rounded apart from the origin.
  CefPoint size = ConvertScreenPointToPixels(CefPoint(rect.width, rect.height));
  return CefRect(origin.x, origin.y, size.x, size.y);
}

// static
CefRect CefDisplay::ConvertScreenRectFromPixels(const CefRect& rect) {
  CefPoint origin = ConvertScreenPointFromPixels(CefPoint(rect.x, rect.y));
  CefPoint size =
      ConvertScreenPointFromPixels(CefPoint(rect.width, rect.height));
  return CefRect(origin.x, origin.y, size.x, size.y);
}
