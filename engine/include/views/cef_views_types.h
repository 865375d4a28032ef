// Types of the Views framework: docking modes, menu anchors, button states,
// alignments, box layout settings and the other small value types that the
// views headers share.

#ifndef CEF_INCLUDE_VIEWS_CEF_VIEWS_TYPES_H_
#define CEF_INCLUDE_VIEWS_CEF_VIEWS_TYPES_H_

#include "include/cef_base.h"

// Where an overlay view docks inside its window.
typedef enum {
  CEF_DOCKING_MODE_TOP_LEFT = 1,
  CEF_DOCKING_MODE_TOP_RIGHT,
  CEF_DOCKING_MODE_BOTTOM_LEFT,
  CEF_DOCKING_MODE_BOTTOM_RIGHT,
  CEF_DOCKING_MODE_CUSTOM,
} cef_docking_mode_t;

// Which corner of the anchor a menu opens from.
typedef enum {
  CEF_MENU_ANCHOR_TOPLEFT = 0,
  CEF_MENU_ANCHOR_TOPRIGHT,
  CEF_MENU_ANCHOR_BOTTOMCENTER,
} cef_menu_anchor_position_t;

typedef enum {
  CEF_BUTTON_STATE_NORMAL = 0,
  CEF_BUTTON_STATE_HOVERED,
  CEF_BUTTON_STATE_PRESSED,
  CEF_BUTTON_STATE_DISABLED,
} cef_button_state_t;

typedef enum {
  CEF_HORIZONTAL_ALIGNMENT_LEFT = 0,
  CEF_HORIZONTAL_ALIGNMENT_CENTER,
  CEF_HORIZONTAL_ALIGNMENT_RIGHT,
} cef_horizontal_alignment_t;

typedef enum {
  CEF_AXIS_ALIGNMENT_START = 0,
  CEF_AXIS_ALIGNMENT_CENTER,
  CEF_AXIS_ALIGNMENT_END,
  CEF_AXIS_ALIGNMENT_STRETCH,
} cef_axis_alignment_t;

// The toolbar a Chrome-style browser view may show. There is no Chrome UI
// here, so no browser view ever has one.
typedef enum {
  CEF_CTT_UNSPECIFIED = 0,
  CEF_CTT_NONE = 1,
  CEF_CTT_NORMAL = 2,
  CEF_CTT_LOCATION = 3,
} cef_chrome_toolbar_type_t;

typedef enum {
  CEF_TFC_UNKNOWN = 0,
  CEF_TFC_CUT,
  CEF_TFC_COPY,
  CEF_TFC_PASTE,
  CEF_TFC_SELECT_ALL,
  CEF_TFC_SELECT_WORD,
  CEF_TFC_UNDO,
  CEF_TFC_REDO,
  CEF_TFC_DELETE,
} cef_text_field_commands_t;

typedef enum {
  CEF_TEXT_STYLE_BOLD = 0,
  CEF_TEXT_STYLE_ITALIC,
  CEF_TEXT_STYLE_STRIKE,
  CEF_TEXT_STYLE_DIAGONAL_STRIKE,
  CEF_TEXT_STYLE_UNDERLINE,
} cef_text_style_t;

// Settings of a box layout. Defaults as CEF has them: vertical, no borders,
// no spacing, children packed at the start of the main axis and stretched
// along the cross axis, no minimum cross axis size, flex 0.
struct CefBoxLayoutSettings {
  int horizontal = 0;
  int inside_border_horizontal_spacing = 0;
  int inside_border_vertical_spacing = 0;
  CefInsets inside_border_insets;
  int between_child_spacing = 0;
  cef_axis_alignment_t main_axis_alignment = CEF_AXIS_ALIGNMENT_START;
  cef_axis_alignment_t cross_axis_alignment = CEF_AXIS_ALIGNMENT_STRETCH;
  int minimum_cross_axis_size = 0;
  int default_flex = 0;
};

// X11/Wayland window properties a window delegate may set.
struct CefLinuxWindowProperties {
  CefString wayland_app_id;
  CefString wm_class_class;
  CefString wm_class_name;
  CefString wm_role_name;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_VIEWS_TYPES_H_
