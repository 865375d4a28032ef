// Enumerations, flags and plain structures of the engine API.

#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_H_

#include <climits>
#include <cstddef>
#include <cstdint>

#include "include/internal/cef_string.h"
#include "include/internal/cef_string_list.h"
#include "include/internal/cef_string_map.h"
#include "include/internal/cef_string_multimap.h"
#include "include/internal/cef_time.h"
#include "include/internal/cef_types_geometry.h"
#include "include/internal/cef_types_linux.h"

// 32-bit ARGB colour.
typedef uint32_t cef_color_t;

// Alpha is the top byte: for 0x80FF0000 this gives 0x80 and CefColorGetR gives 0xFF.
#define CefColorGetA(color) (((color) >> 24) & 0xFF)
#define CefColorGetR(color) (((color) >> 16) & 0xFF)
#define CefColorGetG(color) (((color) >> 8) & 0xFF)
#define CefColorGetB(color) (((color) >> 0) & 0xFF)
// Each channel must be within 0 to 255, as nothing is masked: a green of 0x100 would land in the
// lowest bit of red. The casts to unsigned keep an alpha of 0x80 or more from being shifted into a
// sign bit.
#define CefColorSetARGB(a, r, g, b)                                         \
  static_cast<cef_color_t>(                                                 \
      (static_cast<unsigned>(a) << 24) | (static_cast<unsigned>(r) << 16) | \
      (static_cast<unsigned>(g) << 8) | (static_cast<unsigned>(b) << 0))

// The low half goes through uint32_t so that a negative value is not sign-extended over the high
// half: low -1 with high 1 gives 0x1FFFFFFFF. The shift binds tighter than the OR, so only the
// high half is shifted.
#define CefInt64Set(int32_low, int32_high) \
  static_cast<int64_t>(                    \
      (static_cast<uint32_t>(int32_low)) | \
      (static_cast<int64_t>(static_cast<int32_t>(int32_high))) << 32)
// Returns the low 32 bits as signed: 0x1FFFFFFFF gives -1 here and 1 from CefInt64GetHigh, the
// same halves that CefInt64Set takes.
#define CefInt64GetLow(int64_val) static_cast<int32_t>(int64_val)
#define CefInt64GetHigh(int64_val) \
  static_cast<int32_t>((static_cast<int64_t>(int64_val) >> 32) & 0xFFFFFFFFL)

// Severity rises with the number. DEBUG shares the value 1 with VERBOSE, so the two cannot be told
// apart and cannot both be cases of one switch; DISABLE lies above all the others.
typedef enum {
  LOGSEVERITY_DEFAULT,
  LOGSEVERITY_VERBOSE,
  LOGSEVERITY_DEBUG = LOGSEVERITY_VERBOSE,
  LOGSEVERITY_INFO,
  LOGSEVERITY_WARNING,
  LOGSEVERITY_ERROR,
  LOGSEVERITY_FATAL,
  LOGSEVERITY_DISABLE = 99
} cef_log_severity_t;

// NONE takes bit 0, which keeps "no items" distinct from the zero default, so the combinable flags
// start at bit 1. Process id with time stamp is 2 | 8 = 10.
typedef enum {
  LOG_ITEMS_DEFAULT = 0,
  LOG_ITEMS_NONE = 1,
  LOG_ITEMS_FLAG_PROCESS_ID = 1 << 1,
  LOG_ITEMS_FLAG_THREAD_ID = 1 << 2,
  LOG_ITEMS_FLAG_TIME_STAMP = 1 << 3,
  LOG_ITEMS_FLAG_TICK_COUNT = 1 << 4,
} cef_log_items_t;

// Three states, so that a zeroed field means "not set" and differs from an explicit "disabled".
typedef enum {
  STATE_DEFAULT = 0,
  STATE_ENABLED,
  STATE_DISABLED,
} cef_state_t;

typedef enum {
  CEF_RUNTIME_STYLE_DEFAULT,
  CEF_RUNTIME_STYLE_CHROME,
  CEF_RUNTIME_STYLE_ALLOY,
} cef_runtime_style_t;

typedef enum {
  CEF_SHOW_STATE_NORMAL = 0,
  CEF_SHOW_STATE_MINIMIZED,
  CEF_SHOW_STATE_MAXIMIZED,
  CEF_SHOW_STATE_FULLSCREEN,
  CEF_SHOW_STATE_HIDDEN,
} cef_show_state_t;

typedef enum {
  CEF_PREFERENCES_TYPE_GLOBAL = 0,
  CEF_PREFERENCES_TYPE_REQUEST_CONTEXT,
} cef_preferences_type_t;

// INVALID and NULL differ: a null value is a real value of type 1, while 0 stands for no valid
// type. VTYPE_NUM_VALUES is 9, one past the last type, so new types go before it.
typedef enum {
  VTYPE_INVALID = 0,
  VTYPE_NULL,
  VTYPE_BOOL,
  VTYPE_INT,
  VTYPE_DOUBLE,
  VTYPE_STRING,
  VTYPE_BINARY,
  VTYPE_DICTIONARY,
  VTYPE_LIST,
  VTYPE_NUM_VALUES,
} cef_value_type_t;

typedef enum {
  JSON_PARSER_RFC = 0,
  JSON_PARSER_ALLOW_TRAILING_COMMAS = 1 << 0,
} cef_json_parser_options_t;

// Bits to be ORed: pretty printing without binary values is 4 | 1 = 5.
typedef enum {
  JSON_WRITER_DEFAULT = 0,
  JSON_WRITER_OMIT_BINARY_VALUES = 1 << 0,
  JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION = 1 << 1,
  JSON_WRITER_PRETTY_PRINT = 1 << 2,
} cef_json_writer_options_t;

typedef enum {
  TID_UI,
  TID_FILE_BACKGROUND,
  TID_FILE_USER_VISIBLE,
  TID_FILE_USER_BLOCKING,
  TID_PROCESS_LAUNCHER,
  TID_IO,
  TID_RENDERER,
  TID_NUM_VALUES,
} cef_thread_id_t;

typedef enum {
  TP_BACKGROUND,
  TP_NORMAL,
  TP_DISPLAY,
  TP_REALTIME_AUDIO,
} cef_thread_priority_t;

typedef enum {
  ML_TYPE_DEFAULT,
  ML_TYPE_UI,
  ML_TYPE_IO,
} cef_message_loop_type_t;

typedef enum {
  COM_INIT_MODE_NONE,
  COM_INIT_MODE_STA,
  COM_INIT_MODE_MTA,
} cef_com_init_mode_t;

typedef enum {
  PK_DIR_CURRENT,
  PK_DIR_EXE,
  PK_DIR_MODULE,
  PK_DIR_TEMP,
  PK_FILE_EXE,
  PK_FILE_MODULE,
  PK_LOCAL_APP_DATA,
  PK_USER_DATA,
  PK_DIR_RESOURCES,
  PK_NUM_VALUES,
} cef_path_key_t;

// Apart from UU_NONE each rule is its own bit: spaces and path separators together are 2 | 4 = 6.
typedef enum {
  UU_NONE = 0,
  UU_NORMAL = 1 << 0,
  UU_SPACES = 1 << 1,
  UU_PATH_SEPARATORS = 1 << 2,
  UU_URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS = 1 << 3,
  UU_REPLACE_PLUS_WITH_SPACE = 1 << 4,
} cef_uri_unescape_rule_t;

// Process exit codes.
typedef enum {
  // The numbers are written out and have gaps because other processes see them; keep existing
  // values when adding one.
  CEF_RESULT_CODE_NORMAL_EXIT = 0,
  CEF_RESULT_CODE_KILLED = 1,
  CEF_RESULT_CODE_HUNG = 2,
  CEF_RESULT_CODE_KILLED_BAD_MESSAGE = 3,
  CEF_RESULT_CODE_GPU_DEAD_ON_ARRIVAL = 4,
  CEF_RESULT_CODE_CHROME_FIRST = 5,
  CEF_RESULT_CODE_MISSING_DATA = 7,
  CEF_RESULT_CODE_UNSUPPORTED_PARAM = 13,
  CEF_RESULT_CODE_PROFILE_IN_USE = 21,
  CEF_RESULT_CODE_PACK_EXTENSION_ERROR = 22,
  // Another instance was running and was handed this launch.
  CEF_RESULT_CODE_NORMAL_EXIT_PROCESS_NOTIFIED = 24,
  CEF_RESULT_CODE_INVALID_SANDBOX_STATE = 31,
  CEF_RESULT_CODE_CLOUD_POLICY_ENROLLMENT_FAILED = 32,
  CEF_RESULT_CODE_GPU_EXIT_ON_CONTEXT_LOST = 34,
  CEF_RESULT_CODE_NORMAL_EXIT_PACK_EXTENSION_SUCCESS = 36,
  CEF_RESULT_CODE_SYSTEM_RESOURCE_EXHAUSTED = 37,
  CEF_RESULT_CODE_CHROME_LAST = 39,
  // On POSIX systems the usual wait status keeps only the low eight bits of an exit code, so a
  // parent would read 7006 as 94.
  CEF_RESULT_CODE_SANDBOX_FATAL_FIRST = 7006,
  CEF_RESULT_CODE_SANDBOX_FATAL_LAST = 7018,
} cef_resultcode_t;

typedef enum {
  CEF_TEXT_INPUT_MODE_DEFAULT,
  CEF_TEXT_INPUT_MODE_NONE,
  CEF_TEXT_INPUT_MODE_TEXT,
  CEF_TEXT_INPUT_MODE_TEL,
  CEF_TEXT_INPUT_MODE_URL,
  CEF_TEXT_INPUT_MODE_EMAIL,
  CEF_TEXT_INPUT_MODE_NUMERIC,
  CEF_TEXT_INPUT_MODE_DECIMAL,
  CEF_TEXT_INPUT_MODE_SEARCH,
  CEF_TEXT_INPUT_MODE_NUM_VALUES,
} cef_text_input_mode_t;

typedef enum {
  UR_FLAG_NONE = 0,
  UR_FLAG_SKIP_CACHE = 1 << 0,
  UR_FLAG_ONLY_FROM_CACHE = 1 << 1,
  UR_FLAG_DISABLE_CACHE = 1 << 2,
  UR_FLAG_ALLOW_STORED_CREDENTIALS = 1 << 3,
  UR_FLAG_REPORT_UPLOAD_PROGRESS = 1 << 4,
  UR_FLAG_NO_DOWNLOAD_DATA = 1 << 5,
  UR_FLAG_NO_RETRY_ON_5XX = 1 << 6,
  UR_FLAG_STOP_ON_REDIRECT = 1 << 7,
} cef_urlrequest_flags_t;

// UNSPECIFIED means the cookie carries no SameSite attribute; NO_RESTRICTION is an explicit
// SameSite=None.
typedef enum {
  CEF_COOKIE_SAME_SITE_UNSPECIFIED,
  CEF_COOKIE_SAME_SITE_NO_RESTRICTION,
  CEF_COOKIE_SAME_SITE_LAX_MODE,
  CEF_COOKIE_SAME_SITE_STRICT_MODE,
  CEF_COOKIE_SAME_SITE_NUM_VALUES,
} cef_cookie_same_site_t;

// Centred on zero, so a zeroed field is medium priority and the values compare in order of
// priority.
typedef enum {
  CEF_COOKIE_PRIORITY_LOW = -1,
  CEF_COOKIE_PRIORITY_MEDIUM = 0,
  CEF_COOKIE_PRIORITY_HIGH = 1,
} cef_cookie_priority_t;

// Keyboard and mouse event modifier flags.
typedef enum {
  // Keys and mouse buttons share one mask: Control and Shift with the left button held is 4 | 2 |
  // 16 = 22. Test single bits with &, since lock keys may be set as well.
  EVENTFLAG_NONE = 0,
  EVENTFLAG_CAPS_LOCK_ON = 1 << 0,
  EVENTFLAG_SHIFT_DOWN = 1 << 1,
  EVENTFLAG_CONTROL_DOWN = 1 << 2,
  EVENTFLAG_ALT_DOWN = 1 << 3,
  EVENTFLAG_LEFT_MOUSE_BUTTON = 1 << 4,
  EVENTFLAG_MIDDLE_MOUSE_BUTTON = 1 << 5,
  EVENTFLAG_RIGHT_MOUSE_BUTTON = 1 << 6,
  EVENTFLAG_COMMAND_DOWN = 1 << 7,
  EVENTFLAG_NUM_LOCK_ON = 1 << 8,
  EVENTFLAG_IS_KEY_PAD = 1 << 9,
  EVENTFLAG_IS_LEFT = 1 << 10,
  EVENTFLAG_IS_RIGHT = 1 << 11,
  EVENTFLAG_ALTGR_DOWN = 1 << 12,
  EVENTFLAG_IS_REPEAT = 1 << 13,
  EVENTFLAG_PRECISION_SCROLLING_DELTA = 1 << 14,
  EVENTFLAG_SCROLL_BY_PAGE = 1 << 15,
} cef_event_flags_t;

typedef enum {
  KEYEVENT_RAWKEYDOWN = 0,
  KEYEVENT_KEYDOWN,
  KEYEVENT_KEYUP,
  KEYEVENT_CHAR,
} cef_key_event_type_t;

// Same numbering as button in DOM mouse events: 0 left, 1 middle, 2 right.
typedef enum {
  MBT_LEFT = 0,
  MBT_MIDDLE,
  MBT_RIGHT,
} cef_mouse_button_type_t;

typedef enum {
  FOCUS_SOURCE_NAVIGATION = 0,
  FOCUS_SOURCE_SYSTEM,
  FOCUS_SOURCE_NUM_VALUES,
} cef_focus_source_t;

typedef enum {
  CEF_PDF_PRINT_MARGIN_DEFAULT,
  CEF_PDF_PRINT_MARGIN_NONE,
  CEF_PDF_PRINT_MARGIN_CUSTOM,
} cef_pdf_print_margin_type_t;

typedef struct _cef_draggable_region_t {
  cef_rect_t bounds;
  // Has no default, so value-initialise the structure or set this field before reading it.
  int draggable;
} cef_draggable_region_t;

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_H_
