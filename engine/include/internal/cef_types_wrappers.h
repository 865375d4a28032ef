// C++ forms of the engine API's structures: geometry, settings, events.

#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_WRAPPERS_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_WRAPPERS_H_

#include <cstddef>
#include <vector>

#include "include/internal/cef_string.h"
#include "include/internal/cef_time_wrappers.h"
#include "include/internal/cef_types.h"

// ---- Geometry --------------------------------------------------------------

class CefPoint : public cef_point_t {
 public:
  // The empty braces value-initialise the C base, which has no initialisers of its own, so both
  // coordinates start at 0 rather than indeterminate.
  CefPoint() : cef_point_t{} {}
  CefPoint(const cef_point_t& r) : cef_point_t(r) {}  // NOLINT
  CefPoint(int x, int y) : cef_point_t{x, y} {}

  // Both coordinates must be zero or negative, unlike the rectangle and size tests, where one is
  // enough. So (0, 0) and (-3, -1) are empty, but (5, 0) is not.
  bool IsEmpty() const { return x <= 0 && y <= 0; }
  void Set(int x_val, int y_val) {
    x = x_val;
    y = y_val;
  }
  bool operator==(const CefPoint& b) const { return x == b.x && y == b.y; }
  bool operator!=(const CefPoint& b) const { return !(*this == b); }
};

class CefRect : public cef_rect_t {
 public:
  CefRect() : cef_rect_t{} {}
  CefRect(const cef_rect_t& r) : cef_rect_t(r) {}  // NOLINT
  CefRect(int x, int y, int width, int height)
      : cef_rect_t{x, y, width, height} {}

  // One dimension of zero or less makes the rectangle empty, whatever its position: 10 by 0 is
  // empty.
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  void Set(int x_val, int y_val, int width_val, int height_val) {
    x = x_val;
    y = y_val;
    width = width_val;
    height = height_val;
  }
  // The left and top edges are inside, the right and bottom edges outside, so adjoining rectangles
  // never share a point. With x = 10 and width = 5, columns 10 to 14 match and 15 does not. An
  // empty rectangle contains no point.
  bool Contains(int point_x, int point_y) const {
    return point_x >= x && point_x < x + width && point_y >= y &&
           point_y < y + height;
  }
  bool Contains(const CefPoint& point) const {
    return Contains(point.x, point.y);
  }
  // Compares position as well as size, so two empty rectangles at different origins are unequal.
  // Use IsEmpty() to test for emptiness.
  bool operator==(const CefRect& b) const {
    return x == b.x && y == b.y && width == b.width && height == b.height;
  }
  bool operator!=(const CefRect& b) const { return !(*this == b); }
};

class CefSize : public cef_size_t {
 public:
  CefSize() : cef_size_t{} {}
  CefSize(const cef_size_t& r) : cef_size_t(r) {}  // NOLINT
  CefSize(int width, int height) : cef_size_t{width, height} {}

  // Matches CefRect::IsEmpty(): a single dimension of zero or less is enough.
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  void Set(int width_val, int height_val) {
    width = width_val;
    height = height_val;
  }
  bool operator==(const CefSize& b) const {
    return width == b.width && height == b.height;
  }
  bool operator!=(const CefSize& b) const { return !(*this == b); }
};

// A pair of unsigned positions. Nothing here orders or checks them, so from may be greater than to
// and callers must handle that themselves.
class CefRange : public cef_range_t {
 public:
  CefRange() : cef_range_t{} {}
  CefRange(const cef_range_t& r) : cef_range_t(r) {}  // NOLINT
  CefRange(unsigned int from, unsigned int to) : cef_range_t{from, to} {}

  // Sets both ends to the largest 32-bit value as a marker. It differs from a default-constructed
  // range, which is 0 to 0, so the two must not be used interchangeably to mean "no range".
  static CefRange InvalidRange() { return CefRange(UINT32_MAX, UINT32_MAX); }
  void Set(unsigned int from_val, unsigned int to_val) {
    from = from_val;
    to = to_val;
  }
  bool operator==(const CefRange& b) const {
    return from == b.from && to == b.to;
  }
  bool operator!=(const CefRange& b) const { return !(*this == b); }
};

class CefInsets : public cef_insets_t {
 public:
  CefInsets() : cef_insets_t{} {}
  CefInsets(const cef_insets_t& r) : cef_insets_t(r) {}  // NOLINT
  // The order is top, left, bottom, right, so the vertical value comes first, unlike the x, y
  // order of CefRect. CefInsets(1, 2, 3, 4) gives left 2 and right 4; swapped arguments still
  // compile, as all are ints.
  CefInsets(int top, int left, int bottom, int right)
      : cef_insets_t{top, left, bottom, right} {}

  void Set(int top_val, int left_val, int bottom_val, int right_val) {
    top = top_val;
    left = left_val;
    bottom = bottom_val;
    right = right_val;
  }
  bool operator==(const CefInsets& b) const {
    return top == b.top && left == b.left && bottom == b.bottom &&
           right == b.right;
  }
  bool operator!=(const CefInsets& b) const { return !(*this == b); }
};

class CefDraggableRegion : public cef_draggable_region_t {
 public:
  CefDraggableRegion() : cef_draggable_region_t{} {}
  CefDraggableRegion(const cef_draggable_region_t& r)  // NOLINT
      : cef_draggable_region_t(r) {}
  // A CefRect can be passed as bounds because it derives from cef_rect_t; its fields are copied.
  // Unlike the geometry classes above, this class defines no comparison operators.
  CefDraggableRegion(const cef_rect_t& bounds, bool draggable)
      : cef_draggable_region_t{bounds, draggable} {}

  void Set(const cef_rect_t& bounds_val, bool draggable_val) {
    bounds = bounds_val;
    draggable = draggable_val;
  }
};

// ---- Settings --------------------------------------------------------------
// (CefBrowserSettings, CefRequestContextSettings, CefWindowInfo,
// CefPopupFeatures and the browser-side enumerations are in
// include/internal/cef_types_browser.h.)

// Global settings given to CefInitialize.
struct CefSettings {
  // Filled in with the struct's size as the including code was compiled. Clearing the whole struct
  // with memset after construction would wipe this value, so rely on the member initialisers
  // instead.
  size_t size = sizeof(CefSettings);
  int no_sandbox = 0;
  cef_string_t browser_subprocess_path;
  cef_string_t framework_dir_path;
  cef_string_t main_bundle_path;
  int multi_threaded_message_loop = 0;
  int external_message_pump = 0;
  int windowless_rendering_enabled = 0;
  int command_line_args_disabled = 0;
  // Folder of the global request context; empty keeps its data in memory.
  cef_string_t cache_path;
  // Common parent of every cache folder; also keys the single-instance check.
  cef_string_t root_cache_path;
  int persist_session_cookies = 0;
  cef_string_t user_agent;
  cef_string_t user_agent_product;
  cef_string_t locale;
  cef_string_t log_file;
  cef_log_severity_t log_severity = LOGSEVERITY_DEFAULT;
  cef_log_items_t log_items = LOG_ITEMS_DEFAULT;
  cef_string_t javascript_flags;
  cef_string_t resources_dir_path;
  cef_string_t locales_dir_path;
  int remote_debugging_port = 0;
  int uncaught_exception_stack_size = 0;
  cef_color_t background_color = 0;
  cef_string_t accept_language_list;
  cef_string_t cookieable_schemes_list;
  int cookieable_schemes_exclude_defaults = 0;
  cef_string_t chrome_policy_id;
  int chrome_app_icon_id = 0;
  int disable_signal_handlers = 0;
};
// Here the C name is an alias of the C++ struct, the reverse of the geometry classes, which derive
// from C structs. Both names mean one type, so no conversion takes place between them.
typedef CefSettings cef_settings_t;

// Parts of a URL (CefParseURL / CefCreateURL).
struct CefURLParts {
  cef_string_t spec;
  cef_string_t scheme;
  cef_string_t username;
  cef_string_t password;
  cef_string_t host;
  cef_string_t port;
  cef_string_t origin;
  cef_string_t path;
  cef_string_t query;
  cef_string_t fragment;
};
typedef CefURLParts cef_urlparts_t;

struct CefCookie {
  cef_string_t name;
  cef_string_t value;
  cef_string_t domain;
  cef_string_t path;
  int secure = 0;
  int httponly = 0;
  cef_basetime_t creation{0};
  cef_basetime_t last_access{0};
  // Stays 0 for a cookie without an expiry time. The flag is separate because expires holds a
  // valid-looking 0 by default and cannot show by itself whether it was set.
  int has_expires = 0;
  cef_basetime_t expires{0};
  cef_cookie_same_site_t same_site = CEF_COOKIE_SAME_SITE_UNSPECIFIED;
  cef_cookie_priority_t priority = CEF_COOKIE_PRIORITY_MEDIUM;
};
typedef CefCookie cef_cookie_t;

struct CefKeyEvent {
  size_t size = sizeof(CefKeyEvent);
  // An event left at its defaults is a raw key press, so code that sends a release or a character
  // must set the type itself.
  cef_key_event_type_t type = KEYEVENT_RAWKEYDOWN;
  uint32_t modifiers = 0;
  int windows_key_code = 0;
  int native_key_code = 0;
  int is_system_key = 0;
  // One UTF-16 code unit. A character above U+FFFF takes a surrogate pair and does not fit in a
  // single event.
  char16_t character = 0;
  char16_t unmodified_character = 0;
  int focus_on_editable_field = 0;
};
typedef CefKeyEvent cef_key_event_t;

// Unlike CefKeyEvent, this struct has no size member, and its defaults describe the point (0, 0)
// with no modifiers.
struct CefMouseEvent {
  int x = 0;
  int y = 0;
  uint32_t modifiers = 0;
};
typedef CefMouseEvent cef_mouse_event_t;

struct CefScreenInfo {
  size_t size = sizeof(CefScreenInfo);
  // Starts at 1 rather than 0, so that a struct nobody filled in means unscaled output;
  // multiplying by 0 would collapse every dimension.
  float device_scale_factor = 1.0f;
  int depth = 0;
  int depth_per_component = 0;
  int is_monochrome = 0;
  // The braces are needed because cef_rect_t has no initialisers; without them both rectangles
  // would hold indeterminate values. Zeroed, each one counts as empty by CefRect::IsEmpty().
  cef_rect_t rect{};
  cef_rect_t available_rect{};
};
typedef CefScreenInfo cef_screen_info_t;

// The values count up from 0 in this order, so inserting one in the middle renumbers those after
// it and breaks code compiled against the old values.
typedef enum {
  CEF_TET_RELEASED = 0,
  CEF_TET_PRESSED,
  CEF_TET_MOVED,
  CEF_TET_CANCELLED,
} cef_touch_event_type_t;

// Touch is 0 and the unknown type comes last, so a zeroed field reads as touch, not as unknown.
typedef enum {
  CEF_POINTER_TYPE_TOUCH = 0,
  CEF_POINTER_TYPE_MOUSE,
  CEF_POINTER_TYPE_PEN,
  CEF_POINTER_TYPE_ERASER,
  CEF_POINTER_TYPE_UNKNOWN,
} cef_pointer_type_t;

// One touch point; coordinates in logical view pixels.
struct CefTouchEvent {
  int id = 0;
  float x = 0;
  float y = 0;
  float radius_x = 0;
  float radius_y = 0;
  float rotation_angle = 0;
  float pressure = 0;
  // The default is a release, so a new press or move must set the type explicitly.
  cef_touch_event_type_t type = CEF_TET_RELEASED;
  uint32_t modifiers = 0;
  cef_pointer_type_t pointer_type = CEF_POINTER_TYPE_TOUCH;
};
typedef CefTouchEvent cef_touch_event_t;

// Solid is 0 and therefore the default; having no underline needs an explicit CEF_CUS_NONE.
typedef enum {
  CEF_CUS_SOLID = 0,
  CEF_CUS_DOT,
  CEF_CUS_DASH,
  CEF_CUS_NONE,
} cef_composition_underline_style_t;

// Styling of a part of the text being composed by an input method.
struct CefCompositionUnderline {
  size_t size = sizeof(CefCompositionUnderline);
  // Starts as 0 to 0, which is not the marker CefRange::InvalidRange() returns. A CefRange can be
  // assigned directly, since it derives from cef_range_t.
  cef_range_t range{};
  cef_color_t color = 0;
  cef_color_t background_color = 0;
  int thick = 0;
  cef_composition_underline_style_t style = CEF_CUS_SOLID;
};
typedef CefCompositionUnderline cef_composition_underline_t;

// A frame in a texture shared with the client. This engine never produces
// one: frames always arrive as pixel buffers.
struct CefAcceleratedPaintInfo {
  size_t size = sizeof(CefAcceleratedPaintInfo);
  void* shared_texture_io_surface = nullptr;
  int format = 0;
};
typedef CefAcceleratedPaintInfo cef_accelerated_paint_info_t;

// ---- C++ names of the enumerations -----------------------------------------

typedef cef_thread_id_t CefThreadId;
typedef cef_value_type_t CefValueType;
// An untyped void pointer on this platform, so any object pointer converts to it without a cast
// and the compiler cannot catch a wrong one. kNullWindowHandle is its null value.
typedef cef_window_handle_t CefWindowHandle;
typedef cef_color_t CefColor;

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_WRAPPERS_H_
