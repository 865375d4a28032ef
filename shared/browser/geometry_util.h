#ifndef PENNYLOOM_SHARED_BROWSER_GEOMETRY_UTIL_H_
#define PENNYLOOM_SHARED_BROWSER_GEOMETRY_UTIL_H_

#include "include/internal/cef_types_wrappers.h"

namespace client {

// Logical to device pixels: value times factor, rounded down.
int LogicalToDevice(int value, float device_scale_factor);
CefRect LogicalToDevice(const CefRect& value, float device_scale_factor);

// Device to logical pixels: value divided by factor, rounded down.
int DeviceToLogical(int value, float device_scale_factor);

// Moves and sizes |window| so that it fits |display| as far as it can, with
// a window at least 100 by 100.
void ConstrainWindowBounds(const CefRect& display, CefRect& window);

}  // namespace client

#endif  // PENNYLOOM_SHARED_BROWSER_GEOMETRY_UTIL_H_
