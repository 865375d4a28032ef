/*
 * Keeps the process-wide preferences in one PreferenceStore behind a single manager object, and
 * gathers what the application registers. Start-up first lets the client's browser process handler
 * register names with defaults, then loads the stored file; afterwards the accessors forward to
 * the store on the UI thread. The same registration callback serves request contexts, whose
 * entries go into a map the caller owns. InitializeGlobalPreferences has to run before
 * RegisterContextPreferences, since the handler is reached through the app it keeps.
 */
#include "browser/preference_manager.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <map>

#include "include/base/cef_logging.h"
#include "include/cef_browser_process_handler.h"
#include "include/cef_parser.h"
#include "include/cef_preference.h"
#include "include/wrapper/cef_helpers.h"
#include "preferences/preference_store.h"

namespace cefqt {

namespace {

constexpr char kPreferencesFile[] = "global_preferences.json";

// Collects registrations into a map it does not own. It lives on the stack for one
// OnRegisterCustomPreferences call, so the client must not keep the pointer it is given.
class Registrar : public CefPreferenceRegistrar {
 public:
  explicit Registrar(std::map<std::string, CefRefPtr<CefValue>>* defaults)
      : defaults_(defaults) {}
  bool AddPreference(const CefString& name,
                     CefRefPtr<CefValue> default_value) override {
    const std::string key = name.ToString();
    // The first registration of a name wins: a repeated name, an empty one or a null default is
    // refused and leaves the map as it was.
    if (key.empty() || !default_value || defaults_->count(key))
      return false;
    (*defaults_)[key] = default_value->Copy();
    return true;
  }

 private:
  std::map<std::string, CefRefPtr<CefValue>>* defaults_;
};

class GlobalPreferences : public CefPreferenceManager {
 public:
  void Initialize(CefRefPtr<CefApp> app, const std::string& folder) {
    app_ = app;
    // A repeated start-up begins from an empty store, so registrations of an earlier app do not
    // linger.
    store_.Clear();
    CefRefPtr<CefBrowserProcessHandler> handler =
        app ? app->GetBrowserProcessHandler() : nullptr;
    if (handler) {
      std::map<std::string, CefRefPtr<CefValue>> defaults;
      Registrar registrar(&defaults);
      handler->OnRegisterCustomPreferences(CEF_PREFERENCES_TYPE_GLOBAL,
                                           &registrar);
      for (auto& [name, value] : defaults)
        store_.Register(name, value);
    }
    // Without a folder the path stays empty and names no file.
    std::string path;
    if (!folder.empty()) {
      QDir().mkpath(QString::fromStdString(folder));
      path = folder + "/" + kPreferencesFile;
    }
    store_.Load(path);
  }

  void RegisterForContext(std::map<std::string, CefRefPtr<CefValue>>* prefs) {
    CefRefPtr<CefBrowserProcessHandler> handler =
        app_ ? app_->GetBrowserProcessHandler() : nullptr;
    // Without an app or a handler the caller's map stays as it came.
    if (!handler)
      return;
    Registrar registrar(prefs);
    handler->OnRegisterCustomPreferences(CEF_PREFERENCES_TYPE_REQUEST_CONTEXT,
                                         &registrar);
  }

  // Once the app is let go, RegisterForContext finds no handler and adds nothing.
  void Shutdown() {
    app_ = nullptr;
    store_.Clear();
  }

  bool HasPreference(const CefString& name) override {
    CEF_REQUIRE_UI_THREAD();
    return store_.Has(name);
  }

  CefRefPtr<CefValue> GetPreference(const CefString& name) override {
    CEF_REQUIRE_UI_THREAD();
    return store_.Get(name);
  }

  CefRefPtr<CefDictionaryValue> GetAllPreferences(
      bool include_defaults) override {
    CEF_REQUIRE_UI_THREAD();
    return store_.GetAll(include_defaults);
  }

  bool CanSetPreference(const CefString& name) override {
    return HasPreference(name);
  }

  bool SetPreference(const CefString& name,
                     CefRefPtr<CefValue> value,
                     CefString& error) override {
    CEF_REQUIRE_UI_THREAD();
    // The store reports into a std::string; the copy is made on success too, so an old message in
    // the caller's string is replaced.
    std::string text;
    const bool ok = store_.Set(name, value, &text);
    error = text;
    return ok;
  }

  CefRefPtr<CefRegistration> AddPreferenceObserver(
      const CefString& name,
      CefRefPtr<CefPreferenceObserver> observer) override {
    CEF_REQUIRE_UI_THREAD();
    return store_.AddObserver(name, observer);
  }

 private:
  CefRefPtr<CefApp> app_;
  PreferenceStore store_;
  IMPLEMENT_REFCOUNTING(GlobalPreferences);
};

CefRefPtr<GlobalPreferences>& Global() {
  // Allocated once and not deleted, so no destructor runs at process exit while a client may still
  // hold a reference.
  static auto* global =
      new CefRefPtr<GlobalPreferences>(new GlobalPreferences());
  return *global;
}

}  // namespace

void InitializeGlobalPreferences(CefRefPtr<CefApp> app,
                                 const std::string& folder) {
  Global()->Initialize(app, folder);
}

void RegisterContextPreferences(
    std::map<std::string, CefRefPtr<CefValue>>* prefs) {
  Global()->RegisterForContext(prefs);
}

void ShutdownGlobalPreferences() {
  Global()->Shutdown();
}

}  // namespace cefqt

CefRefPtr<CefPreferenceManager>
CefPreferenceManager::GetGlobalPreferenceManager() {
  return cefqt::Global().get();
}

void CefPreferenceManager::GetChromeVariationsAsSwitches(
    std::vector<CefString>& switches) {
  // No field trials run in this engine.
  switches.clear();
}

void CefPreferenceManager::GetChromeVariationsAsStrings(
    std::vector<CefString>& strings) {
  strings.clear();
}
