/*
 * Scales coordinates between logical and device pixels and fits a window's rectangle to a display.
 */
#include "shared/browser/geometry_util.h"

#include <cmath>

namespace client {

namespace {

constexpr int kMinWindowSize = 100;

}  // namespace

int LogicalToDevice(int value, float device_scale_factor) {
  float scaled = static_cast<float>(value) * device_scale_factor;
  // Floor rounds towards minus infinity, where a bare cast rounds towards zero: -1 at factor 1.5
  // gives -2, not -1.
  return static_cast<int>(std::floor(scaled));
}

CefRect LogicalToDevice(const CefRect& value, float device_scale_factor) {
  return CefRect(LogicalToDevice(value.x, device_scale_factor),
                 LogicalToDevice(value.y, device_scale_factor),
                 LogicalToDevice(value.width, device_scale_factor),
                 LogicalToDevice(value.height, device_scale_factor));
}

int DeviceToLogical(int value, float device_scale_factor) {
  float scaled = static_cast<float>(value) / device_scale_factor;
  return static_cast<int>(std::floor(scaled));
}

void ConstrainWindowBounds(const CefRect& display, CefRect& window) {
  if (window.x < display.x) {
    window.x = display.x;
  }
  if (window.y < display.y) {
    window.y = display.y;
  }

  // The minimum is tested first, so it wins over the display's size: on a display 80 wide, a
  // window of 50 becomes 100.
  if (window.width < kMinWindowSize) {
    window.width = kMinWindowSize;
  } else if (window.width > display.width) {
    window.width = display.width;
  }
  if (window.height < kMinWindowSize) {
    window.height = kMinWindowSize;
  } else if (window.height > display.height) {
    window.height = display.height;
  }

  // Needs the final width from above. With a display from 0 to 1000, a window 300 wide at 900
  // moves to 700.
  if (window.x + window.width >= display.x + display.width) {
    window.x = display.x + display.width - window.width;
  }
  if (window.y + window.height >= display.y + display.height) {
    window.y = display.y + display.height - window.height;
  }
}

}  // namespace client
