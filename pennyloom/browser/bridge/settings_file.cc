#include "pennyloom/browser/bridge/settings_file.h"

#include <stdio.h>
#include <sys/stat.h>

#include <map>
#include <set>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/bridge_action_families.h"
#include "pennyloom/browser/bridge/bridge_action_names.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/data/app_paths.h"
#include "pennyloom/browser/data/damaged_file.h"
#include "pennyloom/browser/data/data_notices.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "shared/browser/file_util.h"

namespace client::pennyloom_http {

namespace {

constexpr char kSettingsFileName[] = "settings.json";
constexpr char kEmptySettings[] = "{}";
// The web application keeps the products and searches the user watches and
// the sign-in here.
const data_notices::DataFileWords& SettingsWords() {
  static const data_notices::DataFileWords* words =
      new data_notices::DataFileWords{
          "Your web application's settings",
          "the products and searches you watch and your sign-in in the "
          "sidebar",
          "Sign in again in the sidebar, then watch your products and "
          "searches again."};
  return *words;
}
// The web application keeps a few preferences here; a file far larger is
// not its own and would hold the UI thread on every read and save.
constexpr size_t kMaxSettingsFileBytes = 2 * 1024 * 1024;

// Which file was read: a change of any of these means another program
// replaced or changed it, and it is read again.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified_ns = 0;

  bool operator==(const FileIdentity& other) const {
    return exists == other.exists && device == other.device &&
           inode == other.inode && size == other.size &&
           modified_ns == other.modified_ns;
  }
};

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity identity;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    return identity;
  }
  identity.exists = true;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
  identity.modified_ns =
      int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
  return identity;
}

// The settings of one file as last read or written, so that a get or set
// does not read and parse the whole file again.
struct CachedSettings {
  FileIdentity identity;
  std::string text;
};

// By path: each profile has a file of its own.
std::map<std::string, CachedSettings>& Cached() {
  static auto* cached = new std::map<std::string, CachedSettings>();
  return *cached;
}

// Reads the file at |path| (of |identity|), setting a damaged or oversized
// file aside; its readable start is kept and written back.
std::string LoadSettingsText(const std::string& path,
                             const FileIdentity& identity) {
  if (!identity.exists) {
    return kEmptySettings;
  }
  std::string text;
  const file_util::ReadResult read =
      file_util::ReadWholeFile(path, &text, kMaxSettingsFileBytes);
  if (read == file_util::ReadResult::kMissing) {
    return kEmptySettings;
  }
  if (read == file_util::ReadResult::kOk && ParseJSON(text)) {
    return text;
  }
  // Kept for the user: the next save would overwrite it otherwise.
  const std::string leading = read == file_util::ReadResult::kOk
                                  ? damaged_file::LeadingJsonValue(text)
                                  : std::string();
  const bool keep = !leading.empty() && ParseJSON(leading);
  damaged_file::SetAside(path, SettingsWords(), keep);
  if (!keep) {
    return kEmptySettings;
  }
  file_util::WriteFileAtomically(path, leading);
  return leading;
}

std::string DefaultProfile() {
  return PennyloomProfileManager::GetDefaultProfileName();
}

std::string SettingsFolderOf(const std::string& profile) {
  return app_paths::GetProfileDir(profile);
}

// Temporary files of a write that a crash interrupted go before the first
// use of |path| in this run.
void RemoveStaleTemporaryFilesOnce(const std::string& path) {
  static auto* cleaned_paths = new std::set<std::string>();
  if (cleaned_paths->insert(path).second) {
    file_util::RemoveStaleTemporaryFiles(path);
  }
}

// The default profile's file lay in the application-support folder itself
// before profile storage was opened: one left there becomes the default
// profile's, unless that has its own, so that its sign-in is kept.
void AdoptFileOfOldPlace(const std::string& path) {
  const std::string old_path =
      app_paths::GetAppSupportDir() + "/" + kSettingsFileName;
  struct stat info;
  if (lstat(old_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      lstat(path.c_str(), &info) == 0 ||
      !file_util::CreatePrivateDirectory(SettingsFolderOf(DefaultProfile()))) {
    return;
  }
  if (rename(old_path.c_str(), path.c_str()) == 0) {
    LOG(INFO) << "PENNYLOOM: settings.json moved into the default profile";
  }
}

// The profile whose settings the page in |sender| reads and writes: the one
// of the request context the engine made its browser with, whatever the page
// says; empty for a private window's.
std::string ProfileOfSender(CefRefPtr<CefBrowser> sender) {
  CefRefPtr<CefBrowserHost> host = sender ? sender->GetHost() : nullptr;
  return PennyloomProfileManager::GetInstance()->GetProfileNameForContext(
      host ? host->GetRequestContext() : nullptr);
}

// Private windows' settings: one copy for all of them, as they share one
// in-memory request context. It starts empty, as a private window starts
// without the sign-ins of any profile.
std::string* PrivateSettings() {
  static auto* settings = new std::string(kEmptySettings);
  return settings;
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

// Stores the "value" of |args| under |key| in the settings of the page in
// |sender|; false when they could not be written.
bool StoreSetting(CefRefPtr<CefBrowser> sender,
                  const std::string& key,
                  CefRefPtr<CefDictionaryValue> args) {
  const std::string profile = ProfileOfSender(sender);
  CefRefPtr<CefDictionaryValue> settings = ParseJSON(
      profile.empty() ? *PrivateSettings() : ReadSettingsFile(profile));
  if (!settings) {
    settings = CefDictionaryValue::Create();
  }
  StoreValue(settings, key, args);
  if (profile.empty()) {
    *PrivateSettings() = ToJSON(settings);
    return true;
  }
  return WriteSettingsFile(profile, ToJSON(settings));
}

// The web application keeps the products the user watches under this key:
// a JSON list of objects whose "url" the browser's pages open.
constexpr char kWatchedProductsKey[] = "watching.products";

// Whether the watched products in |list_text| hold no address but web ones
// (or none): the pages make links only of those. Text that is no list, and
// a "url" that is no text, hold no address the pages read.
bool WatchesOnlyWebAddresses(const std::string& list_text) {
  CefRefPtr<CefValue> value =
      CefParseJSON(list_text, JSON_PARSER_ALLOW_TRAILING_COMMAS);
  CefRefPtr<CefListValue> list =
      value && value->GetType() == VTYPE_LIST ? value->GetList() : nullptr;
  for (size_t i = 0; list && i < list->GetSize(); ++i) {
    CefRefPtr<CefDictionaryValue> item =
        list->GetType(i) == VTYPE_DICTIONARY ? list->GetDictionary(i) : nullptr;
    if (!item || item->GetType("url") != VTYPE_STRING) {
      continue;
    }
    const std::string url = item->GetString("url").ToString();
    if (!url.empty() && !IsWebURL(url)) {
      return false;
    }
  }
  return true;
}

void HandleSettingsSet(const ActionRequest& request) {
  const std::string key = GetStringMember(request, "key");
  if (key.empty()) {
    AnswerRefused(request, "Missing key");
    return;
  }
  if (key == kWatchedProductsKey &&
      !WatchesOnlyWebAddresses(GetStringMember(request, "value"))) {
    AnswerFailure(request, kURLNotAllowed);
    return;
  }
  AnswerOutcome(request, StoreSetting(request.browser, key, request.args),
                "Failed to save settings");
}

void HandleSettingsGet(const ActionRequest& request) {
  AnswerText(request, ReadSettingsFor(request.browser));
}

}  // namespace

std::string GetSettingsFilePath(const std::string& profile) {
  const std::string folder = SettingsFolderOf(profile);
  return folder.empty() ? std::string() : folder + "/" + kSettingsFileName;
}

std::string GetSettingsFilePath() {
  return GetSettingsFilePath(DefaultProfile());
}

std::string ReadSettingsFile(const std::string& profile) {
  const std::string path = GetSettingsFilePath(profile);
  if (path.empty()) {
    return kEmptySettings;
  }
  if (profile == DefaultProfile()) {
    AdoptFileOfOldPlace(path);
  }
  RemoveStaleTemporaryFilesOnce(path);
  const FileIdentity identity = IdentityOf(path);
  auto cached = Cached().find(path);
  if (cached != Cached().end() && cached->second.identity == identity) {
    return cached->second.text;
  }
  CachedSettings& settings = Cached()[path];
  settings.text = LoadSettingsText(path, identity);
  settings.identity = IdentityOf(path);
  return settings.text;
}

std::string ReadSettingsFile() {
  return ReadSettingsFile(DefaultProfile());
}

bool WriteSettingsFile(const std::string& profile, const std::string& text) {
  const std::string path = GetSettingsFilePath(profile);
  bool written = false;
  if (!path.empty() &&
      file_util::CreatePrivateDirectory(SettingsFolderOf(profile))) {
    RemoveStaleTemporaryFilesOnce(path);
    written = file_util::WriteFileAtomically(path, text);
  }
  if (!written) {
    LOG(ERROR) << "PENNYLOOM: Failed to open settings.json for writing: "
               << path;
    if (!path.empty()) {
      data_notices::ReportSavesFailing();
    }
    return false;
  }
  CachedSettings& settings = Cached()[path];
  settings.identity = IdentityOf(path);
  settings.text = text;
  return true;
}

bool WriteSettingsFile(const std::string& text) {
  return WriteSettingsFile(DefaultProfile(), text);
}

std::string ReadSettingsFor(CefRefPtr<CefBrowser> sender) {
  const std::string profile = ProfileOfSender(sender);
  return profile.empty() ? *PrivateSettings() : ReadSettingsFile(profile);
}

bool ForgetAccountOf(CefRefPtr<CefBrowser> sender) {
  CefRefPtr<CefDictionaryValue> args = CefDictionaryValue::Create();
  args->SetString("value", std::string());
  return StoreSetting(sender, kAccountEmailKey, args);
}

void RegisterSettingsFileActions(ActionTable& table) {
  table.Add(kActionSettingsSet, HandleSettingsSet);
  table.Add(kActionSettingsGet, HandleSettingsGet);
}

}  // namespace client::pennyloom_http
