// Platform types of the engine API on this platform.

#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_LINUX_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_LINUX_H_

#include "include/internal/cef_string.h"
#include "include/internal/cef_types_geometry.h"

// A native window or view; here the engine's widget pointer.
typedef void* cef_window_handle_t;
typedef void* cef_cursor_handle_t;
typedef void* cef_event_handle_t;
#define kNullWindowHandle nullptr
#define kNullCursorHandle nullptr
#define kNullEventHandle nullptr

typedef struct _cef_main_args_t {
  int argc;
  char** argv;
} cef_main_args_t;

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_LINUX_H_
