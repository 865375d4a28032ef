// Geometry structures of the engine API (C form).

#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_GEOMETRY_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_GEOMETRY_H_

// Plain C structs that carry points, rectangles, sizes, ranges and insets through the engine API.
// They have no default values, so whoever creates one must initialise its fields.
typedef struct _cef_point_t {
  int x;
  int y;
} cef_point_t;

typedef struct _cef_rect_t {
  int x;
  int y;
  int width;
  int height;
} cef_rect_t;

typedef struct _cef_size_t {
  int width;
  int height;
} cef_size_t;

typedef struct _cef_range_t {
  unsigned int from;
  unsigned int to;
} cef_range_t;

typedef struct _cef_insets_t {
  int top;
  int left;
  int bottom;
  int right;
} cef_insets_t;

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_GEOMETRY_H_
