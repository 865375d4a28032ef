/*
 * Keeps a window's show state and bounds in one global preference, a dictionary with the state's
 * name and an optional inner dictionary for the bounds. CreateWindowRestoreValue and
 * ParseWindowRestoreValue are the two halves of that format and must change together. Registration
 * supplies the default, saving replaces the whole value, and loading lets a command-line show
 * state win over the stored one and fits stored bounds to a display.
 */
#include "pennyloom/browser/window/client_prefs.h"

#include <algorithm>

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "include/cef_task.h"
#include "include/views/cef_display.h"
#include "shared/common/client_switches.h"
#include "shared/common/string_util.h"

namespace client::prefs {

namespace {

// Names of the show states, looked up in this order.
const struct {
  // Must be lower case, because ShowStateFromString lowers only its input. The names are also the
  // stored form, so renaming one makes values saved under it unreadable.
  const char* name;
  cef_show_state_t state;
} kWindowRestoreStateValueMap[] = {
    {"normal", CEF_SHOW_STATE_NORMAL},
    {"minimized", CEF_SHOW_STATE_MINIMIZED},
    {"maximized", CEF_SHOW_STATE_MAXIMIZED},
    {"fullscreen", CEF_SHOW_STATE_FULLSCREEN},
    {"hidden", CEF_SHOW_STATE_HIDDEN},
};

std::optional<cef_show_state_t> ShowStateFromString(const std::string& text) {
  const std::string name = AsciiStrToLower(text);
  for (const auto& entry : kWindowRestoreStateValueMap) {
    if (name == entry.name) {
      return entry.state;
    }
  }
  return std::nullopt;
}

const char* ShowStateToString(cef_show_state_t show_state) {
  for (const auto& entry : kWindowRestoreStateValueMap) {
    if (entry.state == show_state) {
      return entry.name;
    }
  }
  // A state without a table entry ends the process, so a new state needs an entry before it can be
  // saved.
  CHECK(false);
  return nullptr;
}

std::optional<CefRect> BoundsFromDictionary(
    CefRefPtr<CefDictionaryValue> dict) {
  const char* keys[] = {kWindowRestoreBoundsKey_X, kWindowRestoreBoundsKey_Y,
                        kWindowRestoreBoundsKey_W, kWindowRestoreBoundsKey_H};
  for (const char* key : keys) {
    // A missing key has another type too, so bounds count only when all four numbers are there.
    // Negative positions pass, as a display can lie left of or above the main one.
    if (dict->GetType(key) != VTYPE_INT) {
      return std::nullopt;
    }
  }
  CefRect bounds(dict->GetInt(kWindowRestoreBoundsKey_X),
                 dict->GetInt(kWindowRestoreBoundsKey_Y),
                 dict->GetInt(kWindowRestoreBoundsKey_W),
                 dict->GetInt(kWindowRestoreBoundsKey_H));
  if (bounds.width <= 0 || bounds.height <= 0) {
    // No window can take such a size.
    return std::nullopt;
  }
  return bounds;
}

}  // namespace

void RegisterGlobalPreferences(CefRawPtr<CefPreferenceRegistrar> registrar) {
  registrar->AddPreference(
      kPrefWindowRestore,
      CreateWindowRestoreValue(CEF_SHOW_STATE_NORMAL, std::nullopt));
}

// True means that the state was read; the bounds may still be unset. Missing or bad bounds don't
// spoil a good state, and on false neither output has been touched.
bool ParseWindowRestoreValue(CefRefPtr<CefValue> value,
                             cef_show_state_t& show_state,
                             std::optional<CefRect>& bounds) {
  if (!value || value->GetType() != VTYPE_DICTIONARY) {
    return false;
  }
  CefRefPtr<CefDictionaryValue> dict = value->GetDictionary();
  if (dict->GetType(kWindowRestoreStateKey) != VTYPE_STRING) {
    return false;
  }
  const auto state =
      ShowStateFromString(dict->GetString(kWindowRestoreStateKey).ToString());
  if (!state) {
    return false;
  }
  show_state = *state;
  if (dict->GetType(kWindowRestoreBoundsKey) == VTYPE_DICTIONARY) {
    if (auto stored = BoundsFromDictionary(
            dict->GetDictionary(kWindowRestoreBoundsKey))) {
      bounds = stored;
    }
  }
  return true;
}

CefRefPtr<CefValue> CreateWindowRestoreValue(cef_show_state_t show_state,
                                             std::optional<CefRect> bounds) {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetString(kWindowRestoreStateKey, ShowStateToString(show_state));
  // Without bounds the key is left out, which ParseWindowRestoreValue reads as none stored.
  if (bounds) {
    CefRefPtr<CefDictionaryValue> bounds_dict = CefDictionaryValue::Create();
    bounds_dict->SetInt(kWindowRestoreBoundsKey_X, bounds->x);
    bounds_dict->SetInt(kWindowRestoreBoundsKey_Y, bounds->y);
    bounds_dict->SetInt(kWindowRestoreBoundsKey_W, bounds->width);
    bounds_dict->SetInt(kWindowRestoreBoundsKey_H, bounds->height);
    dict->SetDictionary(kWindowRestoreBoundsKey, bounds_dict);
  }
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(dict);
  return value;
}

void ClampBoundsToWorkArea(const CefRect& work_area, CefRect& bounds) {
  // The size is cut first because the moves below use it. In a work area from 0 with width 1000, x
  // 900 and width 300 end at 1200, so x becomes 700; a width of 1500 is cut to 1000 and x becomes
  // 0.
  bounds.width = std::min(bounds.width, work_area.width);
  bounds.height = std::min(bounds.height, work_area.height);

  if (bounds.x < work_area.x) {
    bounds.x = work_area.x;
  } else if (bounds.x + bounds.width >= work_area.x + work_area.width) {
    bounds.x = work_area.x + work_area.width - bounds.width;
  }
  if (bounds.y < work_area.y) {
    bounds.y = work_area.y;
  } else if (bounds.y + bounds.height >= work_area.y + work_area.height) {
    bounds.y = work_area.y + work_area.height - bounds.height;
  }
}

bool LoadWindowRestorePreferences(cef_show_state_t& show_state,
                                  std::optional<CefRect>& bounds) {
  CHECK(CefCurrentlyOn(TID_UI));

  CefRefPtr<CefCommandLine> command_line =
      CefCommandLine::GetGlobalCommandLine();
  // A valid switch returns before the preference is read, so bounds stay as the caller set them.
  // An unknown name falls through to the stored value.
  if (command_line && command_line->HasSwitch(switches::kInitialShowState)) {
    if (auto state = ShowStateFromString(
            command_line->GetSwitchValue(switches::kInitialShowState)
                .ToString())) {
      show_state = *state;
      return true;
    }
  }

  CefRefPtr<CefPreferenceManager> manager =
      CefPreferenceManager::GetGlobalPreferenceManager();
  if (!manager) {
    return false;
  }
  // Parsing into locals keeps the caller's values unchanged until the stored ones are known to be
  // good.
  cef_show_state_t stored_state = show_state;
  std::optional<CefRect> stored_bounds;
  if (!ParseWindowRestoreValue(manager->GetPreference(kPrefWindowRestore),
                               stored_state, stored_bounds)) {
    return false;
  }
  show_state = stored_state;
  if (stored_bounds) {
    // The display may have changed since the bounds were saved. They are in density-independent
    // units, hence the false; if no display is found they are used as stored.
    if (CefRefPtr<CefDisplay> display = CefDisplay::GetDisplayMatchingBounds(
            *stored_bounds,
            /*input_pixel_coords=*/false)) {
      ClampBoundsToWorkArea(display->GetWorkArea(), *stored_bounds);
    }
    bounds = stored_bounds;
  }
  return true;
}

bool SaveWindowRestorePreferences(cef_show_state_t show_state,
                                  std::optional<CefRect> bounds) {
  CHECK(CefCurrentlyOn(TID_UI));
  CefRefPtr<CefPreferenceManager> manager =
      CefPreferenceManager::GetGlobalPreferenceManager();
  if (!manager) {
    return false;
  }
  // Filled by SetPreference on failure; the caller gets only the bool.
  CefString error;
  return manager->SetPreference(
      kPrefWindowRestore, CreateWindowRestoreValue(show_state, bounds), error);
}

}  // namespace client::prefs
