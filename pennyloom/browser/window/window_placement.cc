/*
 * Computes a new window's rectangle by arithmetic alone, except that WorkAreaFor asks CEF for the
 * display. Beside takes one CascadeFrom step from the active window, then repeats it while another
 * window has the same corner.
 */
#include "pennyloom/browser/window/window_placement.h"

#include <algorithm>

#include "include/views/cef_display.h"

namespace client::window_placement {

namespace {

// Enough to step past every open window of a session.
constexpr int kMaxSteps = 64;

// One step stays free so that a window placed one step in still fits: in a work area 1000 wide the
// width is at most 970, and 30 + 970 ends on the edge.
CefRect FittedSize(const CefRect& bounds, const CefRect& work_area) {
  CefRect fitted = bounds;
  fitted.width = std::min(bounds.width, work_area.width - kCascadeStep);
  fitted.height = std::min(bounds.height, work_area.height - kCascadeStep);
  return fitted;
}

bool SamePlace(const CefRect& a, const CefRect& b) {
  return a.x == b.x && a.y == b.y;
}

}  // namespace

CefRect CascadeFrom(const CefRect& previous, const CefRect& work_area) {
  // Fitting to an empty area would give a negative size (0 - 30), so the size is kept.
  if (work_area.IsEmpty()) {
    return CefRect(previous.x + kCascadeStep, previous.y + kCascadeStep,
                   previous.width, previous.height);
  }
  CefRect next = FittedSize(previous, work_area);
  next.x = std::max(previous.x, work_area.x) + kCascadeStep;
  next.y = std::max(previous.y, work_area.y) + kCascadeStep;
  // Crossing either edge resets both coordinates: 800 wide at x 210 ends at 1010, past 1000.
  if (next.x + next.width > work_area.x + work_area.width ||
      next.y + next.height > work_area.y + work_area.height) {
    next.x = work_area.x + kCascadeStep;
    next.y = work_area.y + kCascadeStep;
  }
  return next;
}

CefRect Beside(const CefRect& active,
               const std::vector<CefRect>& taken,
               const CefRect& work_area) {
  CefRect next = CascadeFrom(active, work_area);
  // The cascade can wrap round to corners already tried; the limit then ends the search, and the
  // result may still cover a window.
  for (int step = 0; step < kMaxSteps; ++step) {
    const bool covers = std::any_of(
        taken.begin(), taken.end(),
        [&next](const CefRect& other) { return SamePlace(next, other); });
    if (!covers) {
      break;
    }
    next = CascadeFrom(next, work_area);
  }
  return next;
}

CefRect CenteredIn(const CefSize& size, const CefRect& work_area) {
  const int width = std::min(size.width, work_area.width);
  const int height = std::min(size.height, work_area.height);
  return CefRect(work_area.x + (work_area.width - width) / 2,
                 work_area.y + (work_area.height - height) / 2, width, height);
}

CefRect WorkAreaFor(const CefRect& bounds) {
  CefRefPtr<CefDisplay> display =
      bounds.IsEmpty() ? CefDisplay::GetPrimaryDisplay()
                       : CefDisplay::GetDisplayMatchingBounds(
                             bounds, /*input_pixel_coords=*/false);
  return display ? display->GetWorkArea() : CefRect();
}

}  // namespace client::window_placement
