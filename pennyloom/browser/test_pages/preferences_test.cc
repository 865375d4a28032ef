/*
 * Answers the preferences test page's JSON queries, which read all preferences, write a tree of
 * them or report a few command line switches. A write picks the global manager or the browser's
 * request context, then walks the given dictionary recursively until it meets registered names and
 * sets each of those. The walk shares one error text and one list of changed names, from which the
 * reply is composed. Handler construction and query handling are bound to the UI thread.
 */
#include "pennyloom/browser/test_pages/preferences_test.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "include/cef_command_line.h"
#include "include/cef_preference.h"
#include "include/cef_request_context.h"
#include "include/wrapper/cef_helpers.h"

namespace client::preferences_test {

namespace {

const char kTestUrlPath[] = "/preferences";

using Callback = CefMessageRouterBrowserSide::Callback;

// A text given for a preference of another type, read as that type.
CefRefPtr<CefValue> ConvertText(CefRefPtr<CefValue> value,
                                cef_value_type_t existing_type) {
  // The result is a new value, so the caller's own is left as it came. Text that cannot be read as
  // a bool, and text for a type without a case here, comes back as the original string value.
  const std::string text = value->GetString();
  CefRefPtr<CefValue> converted = CefValue::Create();
  switch (existing_type) {
    case VTYPE_BOOL:
      if (text == "true" || text == "1") {
        converted->SetBool(true);
      } else if (text == "false" || text == "0") {
        converted->SetBool(false);
      } else {
        return value;
      }
      return converted;
    case VTYPE_INT:
      // atoi gives 0 for text without a leading number and ignores what follows one: "12px"
      // becomes 12 and "abc" becomes 0. atof below treats its text the same way.
      converted->SetInt(atoi(text.c_str()));
      return converted;
    case VTYPE_DOUBLE:
      converted->SetDouble(atof(text.c_str()));
      return converted;
    default:
      return value;
  }
}

// True means the preference now holds the value, whether or not it had to be written;
// changed_names tells the two apart, as only real writes are added to it.
bool SetPref(CefRefPtr<CefPreferenceManager> manager,
             const std::string& name,
             CefRefPtr<CefValue> value,
             std::string& error,
             std::vector<std::string>& changed_names) {
  CefRefPtr<CefValue> existing = manager->GetPreference(name);
  // Only text is converted, and only when the current value shows which type is wanted; other
  // mismatches are left for SetPreference to judge.
  if (existing && value->GetType() == VTYPE_STRING &&
      existing->GetType() != VTYPE_STRING) {
    value = ConvertText(value, existing->GetType());
  }
  // Compared after the conversion, so the text "1" for a bool that is already true counts as
  // unchanged and stays out of the report.
  if (existing && existing->IsEqual(value)) {
    return true;
  }
  CefString cef_error;
  if (!manager->SetPreference(name, value, cef_error)) {
    error = cef_error.ToString() + ": " + name;
    return false;
  }
  changed_names.push_back(name);
  return true;
}

// Sets registered preferences, walking objects under unregistered names as
// branches of the dotted name tree.
bool ApplyPrefs(CefRefPtr<CefPreferenceManager> manager,
                const std::string& name,
                CefRefPtr<CefValue> value,
                std::string& error,
                std::vector<std::string>& changed_names) {
  // Tested before the dictionary branch, so a registered preference that itself holds a dictionary
  // is set whole instead of being walked. The empty name is the root of the walk and stands for no
  // preference.
  if (!name.empty() && manager->HasPreference(name)) {
    return SetPref(manager, name, value, error, changed_names);
  }
  if (value->GetType() == VTYPE_DICTIONARY) {
    CefRefPtr<CefDictionaryValue> dict = value->GetDictionary();
    CefDictionaryValue::KeyList keys;
    dict->GetKeys(keys);
    for (const CefString& key : keys) {
      // Joins the path so far with the key: {"a": {"b": 1}} is tried first as "a" and, if that is
      // not registered, as "a.b".
      const std::string child =
          name.empty() ? key.ToString() : name + "." + key.ToString();
      // The first failure ends the whole walk. Preferences set before it keep their new values,
      // and their names stay in changed_names for the report.
      if (!ApplyPrefs(manager, child, dict->GetValue(key), error,
                      changed_names)) {
        return false;
      }
    }
    return true;
  }
  error = "Trying to create an unregistered preference: " + name;
  return false;
}

// Shows and edits preferences of the global manager or of the browser's
// request context.
class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  Handler() { CEF_REQUIRE_UI_THREAD(); }

  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    CEF_REQUIRE_UI_THREAD();
    if (!test_runner::IsTestURL(frame->GetURL(), kTestUrlPath)) {
      return false;
    }
    CefRefPtr<CefDictionaryValue> message =
        test_runner::ParseJSONRequest(request, "name", callback);
    // Returning true without a message still claims the query, so the router offers it to no other
    // handler.
    if (!message) {
      return true;
    }
    const std::string name = message->GetString("name");
    if (name == "preferences_get") {
      if (test_runner::RequireKey(message, "global_prefs", VTYPE_BOOL,
                                  callback) &&
          test_runner::RequireKey(message, "include_defaults", VTYPE_BOOL,
                                  callback)) {
        CefRefPtr<CefDictionaryValue> all =
            Manager(browser, message->GetBool("global_prefs"))
                ->GetAllPreferences(message->GetBool("include_defaults"));
        callback->Success(test_runner::WriteJSON(all));
      }
      return true;
    }
    if (name == "preferences_set") {
      if (test_runner::RequireKey(message, "global_prefs", VTYPE_BOOL,
                                  callback) &&
          test_runner::RequireKey(message, "preferences", VTYPE_DICTIONARY,
                                  callback)) {
        OnPreferencesSet(Manager(browser, message->GetBool("global_prefs")),
                         message->GetValue("preferences"), callback);
      }
      return true;
    }
    if (name == "preferences_state") {
      SendState(callback);
      return true;
    }
    // An unknown name is left for the other handlers of the router.
    return false;
  }

 private:
  // Both results serve as a CefPreferenceManager because CefRequestContext derives from it, so
  // reading and writing need no separate path for each.
  static CefRefPtr<CefPreferenceManager> Manager(CefRefPtr<CefBrowser> browser,
                                                 bool global) {
    if (global) {
      return CefPreferenceManager::GetGlobalPreferenceManager();
    }
    return browser->GetHost()->GetRequestContext();
  }

  static void OnPreferencesSet(CefRefPtr<CefPreferenceManager> manager,
                               CefRefPtr<CefValue> preferences,
                               CefRefPtr<Callback> callback) {
    std::string error;
    std::vector<std::string> changed_names;
    const bool success =
        ApplyPrefs(manager, std::string(), preferences, error, changed_names);
    // The report can carry changes and an error together. Two changes before a failure give the
    // count and both names, then the error on a new line; a failure with no change gives the
    // error, then "No preferences changed."
    std::string report;
    if (!changed_names.empty()) {
      report = "Successfully changed " + std::to_string(changed_names.size()) +
               " preferences; ";
      for (size_t i = 0; i < changed_names.size(); ++i) {
        report += (i ? ", " : "") + changed_names[i];
      }
    }
    if (!success) {
      report += (report.empty() ? "" : "\n") + error;
    }
    if (changed_names.empty()) {
      report +=
          std::string(report.empty() ? "" : "\n") + "No preferences changed.";
    }
    if (success) {
      callback->Success(report);
    } else {
      callback->Failure(1, report);
    }
  }

  static void SendState(CefRefPtr<Callback> callback) {
    CefRefPtr<CefCommandLine> command_line =
        CefCommandLine::GetGlobalCommandLine();
    CefRefPtr<CefDictionaryValue> state = CefDictionaryValue::Create();
    state->SetBool("spellcheck_disabled",
                   command_line->HasSwitch("disable-spell-checking"));
    // One of the four switches is enough, so "no-proxy-server" counts as a configured proxy too.
    state->SetBool("proxy_configured",
                   command_line->HasSwitch("no-proxy-server") ||
                       command_line->HasSwitch("proxy-auto-detect") ||
                       command_line->HasSwitch("proxy-pac-url") ||
                       command_line->HasSwitch("proxy-server"));
    state->SetBool("allow_running_insecure_content",
                   command_line->HasSwitch("allow-running-insecure-content"));
    callback->Success(test_runner::WriteJSON(state));
  }
};

}  // namespace

void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers) {
  handlers.insert(new Handler());
}

}  // namespace client::preferences_test
