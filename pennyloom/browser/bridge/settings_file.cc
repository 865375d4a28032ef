#include "pennyloom/browser/bridge/settings_file.h"

#include "include/base/cef_logging.h"
#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/bridge_action_families.h"
#include "pennyloom/browser/bridge/bridge_action_names.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/data/app_paths.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "shared/browser/file_util.h"

namespace client::pennyloom_http {

namespace {

constexpr char kSettingsFileName[] = "settings.json";
constexpr char kEmptySettings[] = "{}";

std::string GetSettingsFolder() {
  return app_paths::GetProfileDir(
      PennyloomProfileManager::GetDefaultProfileName());
}

// Temporary files of a write that a crash interrupted go before the first
// write to |path| in this run.
void RemoveStaleTemporaryFilesOnce(const std::string& path) {
  static std::string* cleaned_path = new std::string();
  if (*cleaned_path != path) {
    file_util::RemoveStaleTemporaryFiles(path);
    *cleaned_path = path;
  }
}

// Private windows' settings: one copy for all of them, as they share one
// in-memory request context.
std::string* PrivateSettings() {
  static std::string* settings = nullptr;
  if (!settings) {
    settings = new std::string(ReadSettingsFile());
  }
  return settings;
}

bool IsPrivateSender(CefRefPtr<CefBrowser> sender) {
  return PennyloomProfileManager::GetInstance()->IsGuestBrowser(sender);
}

// Stores the request's "value" under |key| by its JSON type; anything but a
// string, integer, double or boolean (or no value) stores the empty string.
void StoreValue(CefRefPtr<CefDictionaryValue> settings,
                const std::string& key,
                CefRefPtr<CefDictionaryValue> args) {
  switch (args->GetType("value")) {
    case VTYPE_STRING:
      settings->SetString(key, args->GetString("value"));
      break;
    case VTYPE_INT:
      settings->SetInt(key, args->GetInt("value"));
      break;
    case VTYPE_DOUBLE:
      settings->SetDouble(key, args->GetDouble("value"));
      break;
    case VTYPE_BOOL:
      settings->SetBool(key, args->GetBool("value"));
      break;
    default:
      settings->SetString(key, std::string());
      break;
  }
}

void HandleSettingsSet(const ActionRequest& request) {
  const std::string key = GetStringMember(request, "key");
  if (key.empty()) {
    AnswerRefused(request, "Missing key");
    return;
  }
  CefRefPtr<CefDictionaryValue> settings =
      ParseJSON(ReadSettingsFor(request.browser));
  if (!settings) {
    settings = CefDictionaryValue::Create();
  }
  StoreValue(settings, key, request.args);
  if (IsPrivateSender(request.browser)) {
    *PrivateSettings() = ToJSON(settings);
    AnswerSucceeded(request);
    return;
  }
  AnswerOutcome(request, WriteSettingsFile(ToJSON(settings)),
                "Failed to save settings");
}

void HandleSettingsGet(const ActionRequest& request) {
  AnswerText(request, ReadSettingsFor(request.browser));
}

}  // namespace

std::string GetSettingsFilePath() {
  const std::string folder = GetSettingsFolder();
  return folder.empty() ? std::string() : folder + "/" + kSettingsFileName;
}

std::string ReadSettingsFile() {
  const std::string path = GetSettingsFilePath();
  if (path.empty()) {
    return kEmptySettings;
  }
  RemoveStaleTemporaryFilesOnce(path);
  std::string text;
  const file_util::ReadResult read = file_util::ReadWholeFile(path, &text);
  if (read == file_util::ReadResult::kMissing) {
    return kEmptySettings;
  }
  if (read != file_util::ReadResult::kOk || !ParseJSON(text)) {
    // Kept for the user: the next save would overwrite it otherwise.
    const std::string aside = file_util::MoveDamagedFileAside(path);
    LOG(WARNING) << "PENNYLOOM: settings.json is damaged; "
                 << (aside.empty() ? "could not move it aside"
                                   : "moved it to " + aside);
    return kEmptySettings;
  }
  return text;
}

bool WriteSettingsFile(const std::string& text) {
  const std::string path = GetSettingsFilePath();
  bool written = false;
  if (!path.empty() && file_util::CreatePrivateDirectory(GetSettingsFolder())) {
    RemoveStaleTemporaryFilesOnce(path);
    written = file_util::WriteFileAtomically(path, text);
  }
  if (!written) {
    LOG(ERROR) << "PENNYLOOM: Failed to open settings.json for writing: "
               << path;
  }
  return written;
}

std::string ReadSettingsFor(CefRefPtr<CefBrowser> sender) {
  return IsPrivateSender(sender) ? *PrivateSettings() : ReadSettingsFile();
}

void RegisterSettingsFileActions(ActionTable& table) {
  table.Add(kActionSettingsSet, HandleSettingsSet);
  table.Add(kActionSettingsGet, HandleSettingsGet);
}

}  // namespace client::pennyloom_http
