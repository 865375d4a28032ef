// One set of preferences: registered names with defaults, the values set,
// observers, an optional JSON file that keeps the values between runs, and
// appliers that carry a preference into the web engine. Names are dotted
// paths ("intl.accept_languages"); GetAll answers them as nested objects.
// UI thread.
#ifndef CEFQT_PREFERENCES_PREFERENCE_STORE_H_
#define CEFQT_PREFERENCES_PREFERENCE_STORE_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "include/cef_preference.h"
#include "include/cef_registration.h"
#include "include/cef_values.h"

namespace cefqt {

class PreferenceStore {
 public:
  using Applier = std::function<void(CefRefPtr<CefValue> value)>;

  PreferenceStore();
  ~PreferenceStore();

  // False for an empty name, a null default or a name already registered.
  bool Register(const std::string& name, CefRefPtr<CefValue> default_value);
  // Called with the effective value whenever it changes.
  void SetApplier(const std::string& name, Applier applier);
  // Runs every applier with the current effective value.
  void ApplyAll();

  // Reads the stored values from |path| (empty: in memory only). Values of
  // unknown names or of another type than the default are dropped.
  void Load(const std::string& path);
  void Clear();

  bool Has(const std::string& name) const;
  // Whether a value (not the default) is set.
  bool IsSet(const std::string& name) const;
  CefRefPtr<CefValue> Get(const std::string& name) const;
  CefRefPtr<CefDictionaryValue> GetAll(bool include_defaults) const;
  // A null value restores the default. False with CEF's error text.
  bool Set(const std::string& name,
           CefRefPtr<CefValue> value,
           std::string* error);

  // An empty name observes every preference. The registration ends the
  // observation when released.
  CefRefPtr<CefRegistration> AddObserver(
      const std::string& name,
      CefRefPtr<CefPreferenceObserver> observer);

  struct Observers;

 private:
  bool Save() const;
  void Notify(const std::string& name);

  std::map<std::string, CefRefPtr<CefValue>> defaults_;
  std::map<std::string, CefRefPtr<CefValue>> values_;
  std::map<std::string, Applier> appliers_;
  std::string path_;
  std::shared_ptr<Observers> observers_;
};

}  // namespace cefqt

#endif  // CEFQT_PREFERENCES_PREFERENCE_STORE_H_
