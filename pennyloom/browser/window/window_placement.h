#ifndef PENNYLOOM_BROWSER_WINDOW_WINDOW_PLACEMENT_H_
#define PENNYLOOM_BROWSER_WINDOW_WINDOW_PLACEMENT_H_

#include <vector>

#include "include/internal/cef_types_wrappers.h"

// Where a browser window opens when nothing asked for its place. Rectangles
// are a window's own area in screen coordinates, top-left origin, as Views
// bounds are.
namespace client::window_placement {

// How far a new window opens below and right of the last active one, as
// desktop browsers cascade their windows: far enough that the last one's
// title bar still shows.
inline constexpr int kCascadeStep = 30;

// |previous| one step lower and further right, with its size, inside
// |work_area|. A window that would cross the work area's right or bottom
// edge starts again at its top left, one step in (a window manager's title
// bar above the window stays on the screen); none is larger than the work
// area.
CefRect CascadeFrom(const CefRect& previous, const CefRect& work_area);

// Cascaded from |active|, the last active window, and on past each place in
// |taken| (the other open windows') it would cover exactly: windows opened
// in quick succession, before the last of them became active, open apart.
CefRect Beside(const CefRect& active,
               const std::vector<CefRect>& taken,
               const CefRect& work_area);

// |size| centred in |work_area|, no larger than it.
CefRect CenteredIn(const CefSize& size, const CefRect& work_area);

// The work area of the display that shows most of |bounds| (the primary
// display's for an empty rectangle); empty without displays.
CefRect WorkAreaFor(const CefRect& bounds);

}  // namespace client::window_placement

#endif  // PENNYLOOM_BROWSER_WINDOW_WINDOW_PLACEMENT_H_
