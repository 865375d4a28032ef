// A screen: its bounds, work area and scale factor.

#ifndef CEF_INCLUDE_VIEWS_CEF_DISPLAY_H_
#define CEF_INCLUDE_VIEWS_CEF_DISPLAY_H_

#include <vector>

#include "include/cef_base.h"

// Coordinates are device-independent pixels (DIP) unless noted. Call on the
// UI thread.
class CefDisplay : public CefBaseRefCounted {
 public:
  static CefRefPtr<CefDisplay> GetPrimaryDisplay();
  // The display nearest |point|; |input_pixel_coords| when |point| is in
  // pixels rather than DIP.
  static CefRefPtr<CefDisplay> GetDisplayNearestPoint(const CefPoint& point,
                                                      bool input_pixel_coords);
  // The display that intersects |bounds| the most.
  static CefRefPtr<CefDisplay> GetDisplayMatchingBounds(
      const CefRect& bounds,
      bool input_pixel_coords);
  static size_t GetDisplayCount();
  static void GetAllDisplays(std::vector<CefRefPtr<CefDisplay>>& displays);

  static CefPoint ConvertScreenPointToPixels(const CefPoint& point);
  static CefPoint ConvertScreenPointFromPixels(const CefPoint& point);
  static CefRect ConvertScreenRectToPixels(const CefRect& rect);
  static CefRect ConvertScreenRectFromPixels(const CefRect& rect);

  virtual int64_t GetID() = 0;
  virtual float GetDeviceScaleFactor() = 0;
  // Converts |point| between this display's DIP and pixel coordinates.
  virtual void ConvertPointToPixels(CefPoint& point) = 0;
  virtual void ConvertPointFromPixels(CefPoint& point) = 0;
  virtual CefRect GetBounds() = 0;
  // The bounds less task bars and docks.
  virtual CefRect GetWorkArea() = 0;
  // Clockwise rotation in degrees: 0, 90, 180 or 270.
  virtual int GetRotation() = 0;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_DISPLAY_H_
