#ifndef CEF_INCLUDE_CEF_PREFERENCE_H_
#define CEF_INCLUDE_CEF_PREFERENCE_H_

#include <vector>

#include "include/cef_base.h"
#include "include/cef_registration.h"
#include "include/cef_values.h"

// Registers application preferences with their defaults; only valid inside
// CefBrowserProcessHandler::OnRegisterCustomPreferences.
class CefPreferenceRegistrar {
 public:
  virtual ~CefPreferenceRegistrar() = default;
  // False for an empty name, a null default or a name already registered.
  virtual bool AddPreference(const CefString& name,
                             CefRefPtr<CefValue> default_value) = 0;
};

// Hears changes of preferences; UI thread.
class CefPreferenceObserver : public virtual CefBaseRefCounted {
 public:
  virtual void OnPreferenceChanged(const CefString& name) = 0;
};

// Reads and writes preferences; all methods run on the UI thread.
class CefPreferenceManager : public virtual CefBaseRefCounted {
 public:
  // The process-wide preferences, kept between runs.
  static CefRefPtr<CefPreferenceManager> GetGlobalPreferenceManager();
  // The field-trial configuration as command-line switches and as strings;
  // empty when none is in force.
  static void GetChromeVariationsAsSwitches(std::vector<CefString>& switches);
  static void GetChromeVariationsAsStrings(std::vector<CefString>& strings);

  virtual bool HasPreference(const CefString& name) = 0;
  // A copy of the value (or of its default), null when unknown.
  virtual CefRefPtr<CefValue> GetPreference(const CefString& name) = 0;
  virtual CefRefPtr<CefDictionaryValue> GetAllPreferences(
      bool include_defaults) = 0;
  virtual bool CanSetPreference(const CefString& name) = 0;
  // A null value restores the default. On failure error says why.
  virtual bool SetPreference(const CefString& name,
                             CefRefPtr<CefValue> value,
                             CefString& error) = 0;
  // Observes the preference |name|, or every preference for an empty name,
  // until the registration is released.
  virtual CefRefPtr<CefRegistration> AddPreferenceObserver(
      const CefString& name,
      CefRefPtr<CefPreferenceObserver> observer) = 0;
};

#endif  // CEF_INCLUDE_CEF_PREFERENCE_H_
