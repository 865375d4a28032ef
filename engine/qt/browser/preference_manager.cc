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

namespace cefqt {

namespace {

constexpr char kPreferencesFile[] = "global_preferences.json";

class Registrar : public CefPreferenceRegistrar {
 public:
  explicit Registrar(std::map<std::string, CefRefPtr<CefValue>>* defaults)
      : defaults_(defaults) {}
  bool AddPreference(const CefString& name,
                     CefRefPtr<CefValue> default_value) override {
    const std::string key = name.ToString();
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
    CefRefPtr<CefBrowserProcessHandler> handler =
        app ? app->GetBrowserProcessHandler() : nullptr;
    if (handler) {
      Registrar registrar(&defaults_);
      handler->OnRegisterCustomPreferences(CEF_PREFERENCES_TYPE_GLOBAL,
                                           &registrar);
    }
    path_.clear();
    if (!folder.empty()) {
      QDir().mkpath(QString::fromStdString(folder));
      path_ = folder + "/" + kPreferencesFile;
    }
    Load();
  }

  void RegisterForContext(std::map<std::string, CefRefPtr<CefValue>>* prefs) {
    CefRefPtr<CefBrowserProcessHandler> handler =
        app_ ? app_->GetBrowserProcessHandler() : nullptr;
    if (!handler)
      return;
    Registrar registrar(prefs);
    handler->OnRegisterCustomPreferences(CEF_PREFERENCES_TYPE_REQUEST_CONTEXT,
                                         &registrar);
  }

  void Shutdown() {
    app_ = nullptr;
    defaults_.clear();
    values_.clear();
    path_.clear();
  }

  bool HasPreference(const CefString& name) override {
    CEF_REQUIRE_UI_THREAD();
    return defaults_.count(name.ToString()) > 0;
  }

  CefRefPtr<CefValue> GetPreference(const CefString& name) override {
    CEF_REQUIRE_UI_THREAD();
    const std::string key = name.ToString();
    auto value = values_.find(key);
    if (value != values_.end())
      return value->second->Copy();
    auto def = defaults_.find(key);
    return def == defaults_.end() ? nullptr : def->second->Copy();
  }

  CefRefPtr<CefDictionaryValue> GetAllPreferences(
      bool include_defaults) override {
    CEF_REQUIRE_UI_THREAD();
    CefRefPtr<CefDictionaryValue> all = CefDictionaryValue::Create();
    for (auto& entry : defaults_) {
      auto value = values_.find(entry.first);
      if (value != values_.end())
        all->SetValue(entry.first, value->second->Copy());
      else if (include_defaults)
        all->SetValue(entry.first, entry.second->Copy());
    }
    return all;
  }

  bool CanSetPreference(const CefString& name) override {
    return HasPreference(name);
  }

  bool SetPreference(const CefString& name,
                     CefRefPtr<CefValue> value,
                     CefString& error) override {
    CEF_REQUIRE_UI_THREAD();
    const std::string key = name.ToString();
    auto def = defaults_.find(key);
    if (def == defaults_.end()) {
      error = "Trying to modify an unregistered preference";
      return false;
    }
    if (value && value->GetType() != def->second->GetType()) {
      error = "Wrong type for preference";
      return false;
    }
    if (value)
      values_[key] = value->Copy();
    else
      values_.erase(key);
    if (!Save()) {
      error = "The preferences could not be written";
      return false;
    }
    return true;
  }

 private:
  void Load() {
    values_.clear();
    if (path_.empty())
      return;
    QFile file(QString::fromStdString(path_));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
      return;
    const std::string text = file.readAll().toStdString();
    CefRefPtr<CefValue> root = CefParseJSON(text, JSON_PARSER_RFC);
    if (!root || root->GetType() != VTYPE_DICTIONARY) {
      LOG(WARNING) << "Ignoring damaged preferences file " << path_;
      return;
    }
    CefRefPtr<CefDictionaryValue> dict = root->GetDictionary();
    CefDictionaryValue::KeyList keys;
    dict->GetKeys(keys);
    for (const CefString& key : keys) {
      auto def = defaults_.find(key.ToString());
      CefRefPtr<CefValue> value = dict->GetValue(key);
      // Stored values of unknown or changed preferences are dropped.
      if (def != defaults_.end() && value &&
          value->GetType() == def->second->GetType()) {
        values_[key.ToString()] = value->Copy();
      }
    }
  }

  bool Save() {
    if (path_.empty())
      return true;  // In memory only.
    CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
    for (auto& entry : values_)
      dict->SetValue(entry.first, entry.second->Copy());
    CefRefPtr<CefValue> root = CefValue::Create();
    root->SetDictionary(dict);
    const std::string text =
        CefWriteJSON(root, JSON_WRITER_PRETTY_PRINT).ToString();
    QSaveFile file(QString::fromStdString(path_));
    if (!file.open(QIODevice::WriteOnly))
      return false;
    file.write(text.data(), static_cast<qint64>(text.size()));
    return file.commit();
  }

  CefRefPtr<CefApp> app_;
  std::map<std::string, CefRefPtr<CefValue>> defaults_;
  std::map<std::string, CefRefPtr<CefValue>> values_;
  std::string path_;
  IMPLEMENT_REFCOUNTING(GlobalPreferences);
};

CefRefPtr<GlobalPreferences>& Global() {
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
