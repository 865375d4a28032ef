#ifndef PENNYLOOM_BROWSER_WINDOW_CLIENT_PREFS_H_
#define PENNYLOOM_BROWSER_WINDOW_CLIENT_PREFS_H_

#include <optional>

#include "include/cef_preference.h"
#include "include/cef_values.h"

namespace client::prefs {

// The global preference that remembers the last window's state and bounds.
inline constexpr char kPrefWindowRestore[] = "quillmoor.window_restore";
inline constexpr char kWindowRestoreStateKey[] = "state";
inline constexpr char kWindowRestoreBoundsKey[] = "bounds";
inline constexpr char kWindowRestoreBoundsKey_X[] = "x";
inline constexpr char kWindowRestoreBoundsKey_Y[] = "y";
inline constexpr char kWindowRestoreBoundsKey_W[] = "w";
inline constexpr char kWindowRestoreBoundsKey_H[] = "h";

// Adds the preference with its default ("normal", no bounds).
void RegisterGlobalPreferences(CefRawPtr<CefPreferenceRegistrar> registrar);

// The show state and bounds a new window should take: the "initial-show-state"
// switch wins, else the stored preference (bounds clamped to the work area
// of the display they match best). False when neither names a state; the
// outputs are then left as they were. UI thread.
bool LoadWindowRestorePreferences(cef_show_state_t& show_state,
                                  std::optional<CefRect>& bounds);

// Stores the state and, when given, the bounds. UI thread.
bool SaveWindowRestorePreferences(cef_show_state_t show_state,
                                  std::optional<CefRect> bounds);

// Reads a stored value: true with the state when it names one; bounds only
// when all four are integers and the size is positive.
bool ParseWindowRestoreValue(CefRefPtr<CefValue> value,
                             cef_show_state_t& show_state,
                             std::optional<CefRect>& bounds);

// The value stored for a state and optional bounds.
CefRefPtr<CefValue> CreateWindowRestoreValue(cef_show_state_t show_state,
                                             std::optional<CefRect> bounds);

// Keeps |bounds| inside |work_area| as far as its size allows.
void ClampBoundsToWorkArea(const CefRect& work_area, CefRect& bounds);

}  // namespace client::prefs

#endif  // PENNYLOOM_BROWSER_WINDOW_CLIENT_PREFS_H_
