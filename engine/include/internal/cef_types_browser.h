// Browser-side enums and structures of the embedding API: navigation, loading,
// requests, schemes, popups and the settings records of browsers and request
// contexts.
#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_BROWSER_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_BROWSER_H_

#include <cstdint>

#include "include/cef_base.h"
#include "include/internal/cef_types_linux.h"

#define CefEventHandle cef_event_handle_t
#define CefCursorHandle cef_cursor_handle_t

// Network error codes (negative) as the network stack reports them.
typedef enum {
  // Zero is success and the errors are negative, so compare with zero rather than testing for a
  // positive code.
  ERR_NONE = 0,
  // Negative like the errors, but it means that the operation has not finished yet, not that it
  // failed.
  ERR_IO_PENDING = -1,
  ERR_FAILED = -2,
  ERR_ABORTED = -3,
  ERR_INVALID_ARGUMENT = -4,
  ERR_INVALID_HANDLE = -5,
  ERR_FILE_NOT_FOUND = -6,
  ERR_TIMED_OUT = -7,
  ERR_FILE_TOO_BIG = -8,
  ERR_UNEXPECTED = -9,
  ERR_ACCESS_DENIED = -10,
  ERR_NOT_IMPLEMENTED = -11,
  ERR_BLOCKED_BY_CLIENT = -20,
  ERR_BLOCKED_BY_RESPONSE = -27,
  ERR_CONNECTION_CLOSED = -100,
  ERR_CONNECTION_RESET = -101,
  ERR_CONNECTION_REFUSED = -102,
  ERR_CONNECTION_ABORTED = -103,
  ERR_CONNECTION_FAILED = -104,
  ERR_NAME_NOT_RESOLVED = -105,
  ERR_INTERNET_DISCONNECTED = -106,
  ERR_SSL_PROTOCOL_ERROR = -107,
  ERR_ADDRESS_INVALID = -108,
  ERR_ADDRESS_UNREACHABLE = -109,
  ERR_SSL_CLIENT_AUTH_CERT_NEEDED = -110,
  ERR_TUNNEL_CONNECTION_FAILED = -111,
  ERR_SSL_VERSION_OR_CIPHER_MISMATCH = -113,
  ERR_SSL_RENEGOTIATION_REQUESTED = -114,
  ERR_CERT_COMMON_NAME_INVALID = -200,
  // Start of the certificate range. Codes run downwards, so a certificate error satisfies code <=
  // ERR_CERT_BEGIN && code > ERR_CERT_END: -202 passes, while -300 fails the second test.
  ERR_CERT_BEGIN = ERR_CERT_COMMON_NAME_INVALID,
  ERR_CERT_DATE_INVALID = -201,
  ERR_CERT_AUTHORITY_INVALID = -202,
  ERR_CERT_CONTAINS_ERRORS = -203,
  ERR_CERT_NO_REVOCATION_MECHANISM = -204,
  ERR_CERT_UNABLE_TO_CHECK_REVOCATION = -205,
  ERR_CERT_REVOKED = -206,
  ERR_CERT_INVALID = -207,
  ERR_CERT_WEAK_SIGNATURE_ALGORITHM = -208,
  ERR_CERT_NON_UNIQUE_NAME = -210,
  ERR_CERT_WEAK_KEY = -211,
  ERR_CERT_NAME_CONSTRAINT_VIOLATION = -212,
  ERR_CERT_VALIDITY_TOO_LONG = -213,
  // A bound of the range, not an error of its own. New certificate codes must stay above it.
  ERR_CERT_END = -220,
  ERR_INVALID_URL = -300,
  ERR_DISALLOWED_URL_SCHEME = -301,
  ERR_UNKNOWN_URL_SCHEME = -302,
  ERR_TOO_MANY_REDIRECTS = -310,
  ERR_UNSAFE_REDIRECT = -311,
  ERR_UNSAFE_PORT = -312,
  ERR_INVALID_RESPONSE = -320,
  ERR_INVALID_CHUNKED_ENCODING = -321,
  ERR_METHOD_NOT_SUPPORTED = -322,
  ERR_UNEXPECTED_PROXY_AUTH = -323,
  ERR_EMPTY_RESPONSE = -324,
  ERR_RESPONSE_HEADERS_TOO_BIG = -325,
  ERR_CACHE_MISS = -400,
  ERR_INSECURE_RESPONSE = -501,
} cef_errorcode_t;

// TS_NUM_VALUES is 6, one past the last status; add new ones before it so that it stays the count.
typedef enum {
  TS_ABNORMAL_TERMINATION = 0,
  TS_PROCESS_WAS_KILLED,
  TS_PROCESS_CRASHED,
  TS_PROCESS_OOM,
  TS_LAUNCH_FAILED,
  TS_INTEGRITY_FAILURE,
  TS_NUM_VALUES,
} cef_termination_status_t;

typedef enum {
  CEF_WOD_UNKNOWN = 0,
  CEF_WOD_CURRENT_TAB = 1,
  CEF_WOD_SINGLETON_TAB = 2,
  CEF_WOD_NEW_FOREGROUND_TAB = 3,
  CEF_WOD_NEW_BACKGROUND_TAB = 4,
  CEF_WOD_NEW_POPUP = 5,
  CEF_WOD_NEW_WINDOW = 6,
  CEF_WOD_SAVE_TO_DISK = 7,
  CEF_WOD_OFF_THE_RECORD = 8,
  CEF_WOD_IGNORE_ACTION = 9,
  CEF_WOD_SWITCH_TO_TAB = 10,
  CEF_WOD_NEW_PICTURE_IN_PICTURE = 11,
  CEF_WOD_NUM_VALUES,
} cef_window_open_disposition_t;

// One source value in the low byte, combined with any number of qualifier bits above it. Mask
// before comparing: 0x01000008 & TT_SOURCE_MASK is 8, TT_RELOAD, while the rest is
// TT_FORWARD_BACK_FLAG. Comparing the whole value with TT_RELOAD would miss it.
typedef enum {
  // Zero, so it cannot be tested with &; compare the masked source with it instead.
  TT_LINK = 0,
  TT_EXPLICIT = 1,
  TT_AUTO_BOOKMARK = 2,
  TT_AUTO_SUBFRAME = 3,
  TT_MANUAL_SUBFRAME = 4,
  TT_GENERATED = 5,
  TT_AUTO_TOPLEVEL = 6,
  TT_FORM_SUBMIT = 7,
  TT_RELOAD = 8,
  TT_KEYWORD = 9,
  TT_KEYWORD_GENERATED = 10,
  TT_SOURCE_MASK = 0xFF,
  TT_BLOCKED_FLAG = 0x00800000,
  TT_FORWARD_BACK_FLAG = 0x01000000,
  TT_DIRECT_LOAD_FLAG = 0x02000000,
  TT_HOME_PAGE_FLAG = 0x04000000,
  TT_FROM_API_FLAG = 0x08000000,
  TT_CHAIN_START_FLAG = 0x10000000,
  TT_CHAIN_END_FLAG = 0x20000000,
  TT_CLIENT_REDIRECT_FLAG = 0x40000000,
  // Uses the top bit, so the value does not fit a signed 32-bit int; keep transitions in an
  // unsigned type of at least 32 bits.
  TT_SERVER_REDIRECT_FLAG = 0x80000000,
  // The client and server redirect bits together, 0x40000000 | 0x80000000; a non-zero result of &
  // means either kind of redirect.
  TT_IS_REDIRECT_MASK = 0xC0000000,
  // The complement of TT_SOURCE_MASK: the two masks split a transition with no overlap.
  TT_QUALIFIER_MASK = 0xFFFFFF00,
} cef_transition_type_t;

typedef enum {
  RT_MAIN_FRAME = 0,
  RT_SUB_FRAME,
  RT_STYLESHEET,
  RT_SCRIPT,
  RT_IMAGE,
  RT_FONT_RESOURCE,
  RT_SUB_RESOURCE,
  RT_OBJECT,
  RT_MEDIA,
  RT_WORKER,
  RT_SHARED_WORKER,
  RT_PREFETCH,
  RT_FAVICON,
  RT_XHR,
  RT_PING,
  RT_SERVICE_WORKER,
  RT_CSP_REPORT,
  RT_PLUGIN_RESOURCE,
  // Set explicitly, leaving 18 unused. RT_NUM_VALUES is therefore 21, one past the highest value,
  // though only 20 types are named; a loop up to it meets the gap.
  RT_NAVIGATION_PRELOAD_MAIN_FRAME = 19,
  RT_NAVIGATION_PRELOAD_SUB_FRAME,
  RT_NUM_VALUES,
} cef_resource_type_t;

typedef enum {
  PDE_TYPE_EMPTY = 0,
  PDE_TYPE_BYTES,
  PDE_TYPE_FILE,
  PDE_TYPE_NUM_VALUES,
} cef_postdataelement_type_t;

typedef enum {
  // Zero cancels, so a value that is merely zeroed stops the request; set RV_CONTINUE explicitly
  // to let it go on.
  RV_CANCEL = 0,
  RV_CONTINUE,
  RV_CONTINUE_ASYNC,
} cef_return_value_t;

// Options are ORed for one scheme: standard, secure, CORS enabled and fetch enabled is 1 | 8 | 16
// | 64 = 89.
typedef enum {
  CEF_SCHEME_OPTION_NONE = 0,
  CEF_SCHEME_OPTION_STANDARD = 1 << 0,
  CEF_SCHEME_OPTION_LOCAL = 1 << 1,
  CEF_SCHEME_OPTION_DISPLAY_ISOLATED = 1 << 2,
  CEF_SCHEME_OPTION_SECURE = 1 << 3,
  CEF_SCHEME_OPTION_CORS_ENABLED = 1 << 4,
  CEF_SCHEME_OPTION_CSP_BYPASSING = 1 << 5,
  CEF_SCHEME_OPTION_FETCH_ENABLED = 1 << 6,
} cef_scheme_options_t;

typedef enum {
  UR_UNKNOWN = 0,
  UR_SUCCESS,
  UR_IO_PENDING,
  UR_CANCELED,
  UR_FAILED,
  UR_NUM_VALUES,
} cef_urlrequest_status_t;

typedef enum {
  REFERRER_POLICY_CLEAR_REFERRER_ON_TRANSITION_FROM_SECURE_TO_INSECURE = 0,
  // An alias of the value 0. Numbering goes on from it, so the next policy is 1 and
  // REFERRER_POLICY_NUM_VALUES is 8. Pointing the alias at another policy here would renumber
  // those that follow.
  REFERRER_POLICY_DEFAULT =
      REFERRER_POLICY_CLEAR_REFERRER_ON_TRANSITION_FROM_SECURE_TO_INSECURE,
  REFERRER_POLICY_REDUCE_REFERRER_GRANULARITY_ON_TRANSITION_CROSS_ORIGIN,
  REFERRER_POLICY_ORIGIN_ONLY_ON_TRANSITION_CROSS_ORIGIN,
  REFERRER_POLICY_NEVER_CLEAR_REFERRER,
  REFERRER_POLICY_ORIGIN,
  REFERRER_POLICY_CLEAR_REFERRER_ON_TRANSITION_CROSS_ORIGIN,
  REFERRER_POLICY_ORIGIN_CLEAR_ON_TRANSITION_FROM_SECURE_TO_INSECURE,
  REFERRER_POLICY_NO_REFERRER,
  REFERRER_POLICY_NUM_VALUES,
} cef_referrer_policy_t;

typedef enum {
  PID_BROWSER = 0,
  PID_RENDERER,
} cef_process_id_t;

// Values follow from position, so an insertion in the middle shifts every later cursor;
// CT_NUM_VALUES is 50. Zero is the ordinary pointer, whereas CT_NONE is 37.
typedef enum {
  CT_POINTER = 0,
  CT_CROSS,
  CT_HAND,
  CT_IBEAM,
  CT_WAIT,
  CT_HELP,
  CT_EASTRESIZE,
  CT_NORTHRESIZE,
  CT_NORTHEASTRESIZE,
  CT_NORTHWESTRESIZE,
  CT_SOUTHRESIZE,
  CT_SOUTHEASTRESIZE,
  CT_SOUTHWESTRESIZE,
  CT_WESTRESIZE,
  CT_NORTHSOUTHRESIZE,
  CT_EASTWESTRESIZE,
  CT_NORTHEASTSOUTHWESTRESIZE,
  CT_NORTHWESTSOUTHEASTRESIZE,
  CT_COLUMNRESIZE,
  CT_ROWRESIZE,
  CT_MIDDLEPANNING,
  CT_EASTPANNING,
  CT_NORTHPANNING,
  CT_NORTHEASTPANNING,
  CT_NORTHWESTPANNING,
  CT_SOUTHPANNING,
  CT_SOUTHEASTPANNING,
  CT_SOUTHWESTPANNING,
  CT_WESTPANNING,
  CT_MOVE,
  CT_VERTICALTEXT,
  CT_CELL,
  CT_CONTEXTMENU,
  CT_ALIAS,
  CT_PROGRESS,
  CT_NODROP,
  CT_COPY,
  CT_NONE,
  CT_NOTALLOWED,
  CT_ZOOMIN,
  CT_ZOOMOUT,
  CT_GRAB,
  CT_GRABBING,
  CT_MIDDLE_PANNING_VERTICAL,
  CT_MIDDLE_PANNING_HORIZONTAL,
  CT_CUSTOM,
  CT_DND_NONE,
  CT_DND_MOVE,
  CT_DND_COPY,
  CT_DND_LINK,
  CT_NUM_VALUES,
} cef_cursor_type_t;

// A mask of permitted operations: copy and move is 1 | 16 = 17.
typedef enum {
  DRAG_OPERATION_NONE = 0,
  DRAG_OPERATION_COPY = 1,
  DRAG_OPERATION_LINK = 2,
  DRAG_OPERATION_GENERIC = 4,
  DRAG_OPERATION_PRIVATE = 8,
  DRAG_OPERATION_MOVE = 16,
  DRAG_OPERATION_DELETE = 32,
  // Sets all 32 bits, including ones with no named operation. Test for an operation with &, not by
  // equality.
  DRAG_OPERATION_EVERY = UINT32_MAX,
} cef_drag_operations_mask_t;

typedef enum {
  JSDIALOGTYPE_ALERT = 0,
  JSDIALOGTYPE_CONFIRM,
  JSDIALOGTYPE_PROMPT,
} cef_jsdialog_type_t;

typedef enum {
  FILE_DIALOG_OPEN = 0,
  FILE_DIALOG_OPEN_MULTIPLE,
  FILE_DIALOG_OPEN_FOLDER,
  FILE_DIALOG_SAVE,
} cef_file_dialog_mode_t;

// Bits, as one request can ask for several: device audio with device video is 1 | 2 = 3.
typedef enum {
  CEF_MEDIA_PERMISSION_NONE = 0,
  CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE = 1 << 0,
  CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE = 1 << 1,
  CEF_MEDIA_PERMISSION_DESKTOP_AUDIO_CAPTURE = 1 << 2,
  CEF_MEDIA_PERMISSION_DESKTOP_VIDEO_CAPTURE = 1 << 3,
} cef_media_access_permission_types_t;

// The bit positions are not consecutive. Camera with microphone is (1 << 2) | (1 << 15) = 32772,
// so do not derive a type from its place in the list.
typedef enum {
  CEF_PERMISSION_TYPE_NONE = 0,
  CEF_PERMISSION_TYPE_CAMERA_STREAM = 1 << 2,
  CEF_PERMISSION_TYPE_CLIPBOARD = 1 << 4,
  CEF_PERMISSION_TYPE_GEOLOCATION = 1 << 9,
  CEF_PERMISSION_TYPE_MIC_STREAM = 1 << 15,
  CEF_PERMISSION_TYPE_NOTIFICATIONS = 1 << 19,
} cef_permission_request_types_t;

typedef enum {
  // Zero grants the permission, so a result variable should be given an explicit value and not
  // left zeroed.
  CEF_PERMISSION_RESULT_ACCEPT = 0,
  CEF_PERMISSION_RESULT_DENY,
  CEF_PERMISSION_RESULT_DISMISS,
  CEF_PERMISSION_RESULT_IGNORE,
  CEF_PERMISSION_RESULT_NUM_VALUES,
} cef_permission_request_result_t;

typedef enum {
  CEF_ZOOM_COMMAND_OUT = 0,
  CEF_ZOOM_COMMAND_RESET,
  CEF_ZOOM_COMMAND_IN,
} cef_zoom_command_t;

// A bit set, unlike the ERR_CERT codes, which name one error at a time: an expired certificate
// from an unknown authority has 2 | 4 = 6.
typedef enum {
  CERT_STATUS_NONE = 0,
  CERT_STATUS_FIRST_ERROR = 1 << 0,
  CERT_STATUS_COMMON_NAME_INVALID = CERT_STATUS_FIRST_ERROR,
  CERT_STATUS_DATE_INVALID = 1 << 1,
  CERT_STATUS_AUTHORITY_INVALID = 1 << 2,
  CERT_STATUS_NO_REVOCATION_MECHANISM = 1 << 4,
  CERT_STATUS_UNABLE_TO_CHECK_REVOCATION = 1 << 5,
  CERT_STATUS_REVOKED = 1 << 6,
  CERT_STATUS_INVALID = 1 << 7,
  CERT_STATUS_WEAK_SIGNATURE_ALGORITHM = 1 << 8,
  CERT_STATUS_NON_UNIQUE_NAME = 1 << 10,
  CERT_STATUS_WEAK_KEY = 1 << 11,
  CERT_STATUS_PINNED_KEY_MISSING = 1 << 13,
  CERT_STATUS_NAME_CONSTRAINT_VIOLATION = 1 << 14,
  CERT_STATUS_VALIDITY_TOO_LONG = 1 << 15,
  // Errors occupy the bits from FIRST_ERROR up to this one, that is within 0xFFFF. The bits above
  // are outside that range: 0x10006 holds the errors 6 along with CERT_STATUS_IS_EV.
  CERT_STATUS_LAST_ERROR = CERT_STATUS_VALIDITY_TOO_LONG,
  CERT_STATUS_IS_EV = 1 << 16,
  CERT_STATUS_REV_CHECKING_ENABLED = 1 << 17,
  CERT_STATUS_SHA1_SIGNATURE_PRESENT = 1 << 19,
  CERT_STATUS_CT_COMPLIANCE_FAILED = 1 << 20,
} cef_cert_status_t;

typedef enum {
  CEF_CONTENT_SETTING_TYPE_COOKIES = 0,
  CEF_CONTENT_SETTING_TYPE_IMAGES,
  CEF_CONTENT_SETTING_TYPE_JAVASCRIPT,
  CEF_CONTENT_SETTING_TYPE_POPUPS,
  CEF_CONTENT_SETTING_TYPE_GEOLOCATION,
  CEF_CONTENT_SETTING_TYPE_NOTIFICATIONS,
  // A fixed bound, not a count of the six types named above; values in between have no name here.
  CEF_CONTENT_SETTING_TYPE_NUM_TYPES = 128,
} cef_content_setting_types_t;

typedef enum {
  // Zero means that no explicit choice was made, which is different from both allow and block.
  CEF_CONTENT_SETTING_VALUE_DEFAULT = 0,
  CEF_CONTENT_SETTING_VALUE_ALLOW,
  CEF_CONTENT_SETTING_VALUE_BLOCK,
  CEF_CONTENT_SETTING_VALUE_ASK,
  CEF_CONTENT_SETTING_VALUE_SESSION_ONLY,
  CEF_CONTENT_SETTING_VALUE_DETECT_IMPORTANT_CONTENT,
  CEF_CONTENT_SETTING_VALUE_NUM_VALUES,
} cef_content_setting_values_t;

typedef enum {
  CEF_COLOR_VARIANT_SYSTEM = 0,
  CEF_COLOR_VARIANT_LIGHT,
  CEF_COLOR_VARIANT_DARK,
  CEF_COLOR_VARIANT_TONAL_SPOT,
  CEF_COLOR_VARIANT_NEUTRAL,
  CEF_COLOR_VARIANT_VIBRANT,
  CEF_COLOR_VARIANT_EXPRESSIVE,
} cef_color_variant_t;

typedef enum {
  CEF_COLOR_TYPE_RGBA_8888 = 0,
  CEF_COLOR_TYPE_BGRA_8888,
} cef_color_type_t;

typedef enum {
  CEF_ALPHA_TYPE_OPAQUE = 0,
  // Colour channels are already multiplied by alpha: pure red at alpha 0x80 stores red as 0x80,
  // where POSTMULTIPLIED would store 0xFF.
  CEF_ALPHA_TYPE_PREMULTIPLIED,
  CEF_ALPHA_TYPE_POSTMULTIPLIED,
} cef_alpha_type_t;

typedef enum {
  PET_VIEW = 0,
  PET_POPUP,
} cef_paint_element_type_t;

// Where a popup asked to be placed; the *Set flags say which values the page
// gave.
typedef struct _cef_popup_features_t {
  // Filled in by the initialiser in every new object; clearing the structure with memset would
  // lose it.
  size_t size = sizeof(_cef_popup_features_t);
  int x = 0;
  // Tells a requested 0 from no request: a page that asks for the left edge gives x = 0 with xSet
  // = 1. Read each value only after its flag.
  int xSet = 0;
  int y = 0;
  int ySet = 0;
  int width = 0;
  int widthSet = 0;
  int height = 0;
  int heightSet = 0;
  int isPopup = 0;
} cef_popup_features_t;
typedef cef_popup_features_t CefPopupFeatures;

// Settings of one browser. Only the values the engine can honour over its web
// engine have an effect; the rest are kept for callers that set them.
struct CefBrowserSettings {
  // The structure holds CefString members, so reset it by assigning a fresh CefBrowserSettings,
  // not by writing zero bytes over it.
  size_t size = sizeof(CefBrowserSettings);
  int windowless_frame_rate = 0;
  CefString standard_font_family;
  CefString fixed_font_family;
  CefString serif_font_family;
  CefString sans_serif_font_family;
  CefString cursive_font_family;
  CefString fantasy_font_family;
  int default_font_size = 0;
  int default_fixed_font_size = 0;
  int minimum_font_size = 0;
  int minimum_logical_font_size = 0;
  CefString default_encoding;
  // STATE_DEFAULT in this and the other switches means that the caller expressed no wish, so
  // setting one leaves the rest undecided.
  cef_state_t remote_fonts = STATE_DEFAULT;
  cef_state_t javascript = STATE_DEFAULT;
  cef_state_t javascript_close_windows = STATE_DEFAULT;
  cef_state_t javascript_access_clipboard = STATE_DEFAULT;
  cef_state_t javascript_dom_paste = STATE_DEFAULT;
  cef_state_t image_loading = STATE_DEFAULT;
  cef_state_t image_shrink_standalone_to_fit = STATE_DEFAULT;
  cef_state_t text_area_resize = STATE_DEFAULT;
  cef_state_t tab_to_links = STATE_DEFAULT;
  cef_state_t local_storage = STATE_DEFAULT;
  cef_state_t databases = STATE_DEFAULT;
  cef_state_t webgl = STATE_DEFAULT;
  // ARGB, so the default 0 has alpha 0. An opaque colour needs 0xFF in the top byte: opaque white
  // is 0xFFFFFFFF.
  cef_color_t background_color = 0;
  cef_state_t chrome_status_bubble = STATE_DEFAULT;
  cef_state_t chrome_zoom_bubble = STATE_DEFAULT;
};
// The C-style name is the same C++ type, so its strings are constructed and destroyed as usual and
// no conversion is needed.
typedef CefBrowserSettings cef_browser_settings_t;

// Settings of a request context. An empty cache_path makes an in-memory
// (off the record) context.
struct CefRequestContextSettings {
  size_t size = sizeof(CefRequestContextSettings);
  CefString cache_path;
  // An int used as a flag; the default 0 leaves session cookies unpersisted.
  int persist_session_cookies = 0;
  CefString accept_language_list;
  CefString cookieable_schemes_list;
  int cookieable_schemes_exclude_defaults = 0;
};
typedef CefRequestContextSettings cef_request_context_settings_t;

// Where and how a browser window is made. A windowless browser
// (SetAsWindowless) paints through its client's render handler; shared
// textures and external begin frames are not available and fall back to
// frames at the windowless frame rate.
struct CefWindowInfo {
  size_t size = sizeof(CefWindowInfo);
  CefString window_name;
  CefRect bounds;
  // Kept in step with parent_view by the two helpers below; code that sets the fields by hand
  // should set both.
  cef_window_handle_t parent_window = nullptr;
  cef_window_handle_t parent_view = nullptr;
  int hidden = 0;
  int windowless_rendering_enabled = 0;
  int shared_texture_enabled = 0;
  int external_begin_frame_enabled = 0;
  cef_window_handle_t window = nullptr;
  cef_window_handle_t view = nullptr;
  cef_runtime_style_t runtime_style = CEF_RUNTIME_STYLE_DEFAULT;

  // Leaves windowless_rendering_enabled alone, so calling it after SetAsWindowless still describes
  // a windowless browser. Start from a fresh object to switch modes.
  void SetAsChild(cef_window_handle_t parent, const CefRect& child_bounds) {
    parent_window = parent;
    parent_view = parent;
    bounds = child_bounds;
  }
  // Sets no bounds and does not clear earlier ones, so bounds from a previous SetAsChild call stay
  // in place.
  void SetAsWindowless(cef_window_handle_t parent) {
    windowless_rendering_enabled = 1;
    parent_window = parent;
    parent_view = parent;
  }
};
typedef CefWindowInfo cef_window_info_t;

struct CefCursorInfo {
  CefPoint hotspot;
  float image_scale_factor = 1.0f;
  // A plain pointer: the structure neither allocates nor frees the image, and copies share it. Do
  // not keep it past the life of its owner.
  void* buffer = nullptr;
  // The dimensions of the image, not the structure's byte size that the field of this name holds
  // elsewhere.
  CefSize size;
};
typedef CefCursorInfo cef_cursor_info_t;

struct CefPdfPrintSettings {
  size_t size = sizeof(CefPdfPrintSettings);
  int landscape = 0;
  int print_background = 0;
  double scale = 0;
  double paper_width = 0;
  double paper_height = 0;
  int prefer_css_page_size = 0;
  // An int that holds a cef_pdf_print_margin_type_t. The four margins below go with
  // CEF_PDF_PRINT_MARGIN_CUSTOM, which is 2; the default 0 is CEF_PDF_PRINT_MARGIN_DEFAULT.
  int margin_type = 0;
  double margin_top = 0;
  double margin_right = 0;
  double margin_bottom = 0;
  double margin_left = 0;
  CefString page_ranges;
  int display_header_footer = 0;
  CefString header_template;
  CefString footer_template;
  int generate_tagged_pdf = 0;
  int generate_document_outline = 0;
};
typedef CefPdfPrintSettings cef_pdf_print_settings_t;

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_BROWSER_H_
