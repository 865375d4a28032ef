/*
 * Keeps the list of browser profiles in memory and in a JSON file, and hands out the CEF request
 * context that goes with a profile or with guest windows. The constructor reads the file, leaves
 * out unusable entries, makes sure a default profile is listed and writes the list back when
 * something changed. Creating or deleting a profile changes the list in memory first, saves it
 * whole, and takes the change back when the save fails. Contexts are made on first request and
 * cached; a second map, keyed by cache path, leads from a context back to its profile name.
 */
#include "pennyloom/browser/data/pennyloom_profile_manager.h"

#include "pennyloom/browser/data/app_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/cef_values.h"
#include "pennyloom/browser/blocker/content_blocker_context_handler.h"
#include "pennyloom/browser/data/damaged_file.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"
#include "shared/browser/file_util.h"
#include "shared/common/string_util.h"

namespace client {

namespace {

using file_util::ReadResult;
using file_util::ReadWholeFile;

// Made by the first GetInstance call and kept until ResetForTesting deletes it.
PennyloomProfileManager* g_profile_manager = nullptr;

constexpr char kDefaultProfileName[] = "Default";
// Starts with a slash, as does the cache folder below, because both are appended directly to a
// folder path that has none at its end.
constexpr char kProfilesFileName[] = "/profiles.json";
constexpr char kCacheFolderName[] = "/cache";

// Members of another JSON type than expected read as empty, false or 0.
std::string ReadString(const CefRefPtr<CefDictionaryValue>& dict,
                       const char* key) {
  // A missing key has the type VTYPE_INVALID, so it reads as empty just like a member of the wrong
  // type.
  return dict->GetType(key) == VTYPE_STRING ? dict->GetString(key).ToString()
                                            : std::string();
}

bool ReadBool(const CefRefPtr<CefDictionaryValue>& dict, const char* key) {
  return dict->GetType(key) == VTYPE_BOOL && dict->GetBool(key);
}

// The JSON parser gives a whole number that fits 32 bits as an int and a larger one as a double. A
// time in milliseconds such as 1700000000000 is above 2147483647, so it arrives through the double
// case; a small one such as 0 may arrive as an int.
int64_t ReadTime(const CefRefPtr<CefDictionaryValue>& dict, const char* key) {
  switch (dict->GetType(key)) {
    case VTYPE_INT:
      return dict->GetInt(key);
    case VTYPE_DOUBLE:
      return TimeFromJSONNumber(dict->GetDouble(key));
    default:
      return 0;
  }
}

// Reads one entry; false when it is not an object or its name is no plain
// folder name (".", "a/b", empty): the name is the profile's folder.
bool ReadProfile(const CefRefPtr<CefListValue>& list,
                 size_t index,
                 ProfileInfo* profile) {
  if (list->GetType(index) != VTYPE_DICTIONARY) {
    return false;
  }
  CefRefPtr<CefDictionaryValue> entry = list->GetDictionary(index);
  profile->name = ReadString(entry, "name");
  profile->display_name = ReadString(entry, "display_name");
  profile->created_time = ReadTime(entry, "created_time");
  profile->is_guest = ReadBool(entry, "is_guest");
  profile->is_default = ReadBool(entry, "is_default");
  // The name is checked last, so |profile| is already filled when this returns false; the caller
  // has to drop it then.
  return app_paths::IsPlainFolderName(profile->name);
}

// When the folder at |path| was made, in milliseconds since the epoch; 0
// when it is not there or the file system does not keep that time.
int64_t FolderBirthTimeMs(const std::string& path) {
  // AT_SYMLINK_NOFOLLOW looks at the link itself, so a symbolic link in the folder's place fails
  // the S_ISDIR test and gives 0. The mask has to be tested as well: statx can succeed without
  // filling in the birth time.
  struct statx info = {};
  if (path.empty() ||
      statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info) !=
          0 ||
      !(info.stx_mask & STATX_BTIME) || !S_ISDIR(info.stx_mode)) {
    return 0;
  }
  // Seconds and nanoseconds both become milliseconds: 1700000000 s and 250000000 ns give
  // 1700000000000 + 250 = 1700000000250.
  return static_cast<int64_t>(info.stx_btime.tv_sec) * 1000 +
         info.stx_btime.tv_nsec / 1000000;
}

// What reading "profiles.json" left out or changed. Names from the file are
// not repeated to the user: only how many entries, which the user can find
// in the copy set aside.
struct ListRepairs {
  // Set as soon as the whole text fails to parse; it only counts when the leading part then turns
  // out to hold a usable list.
  bool junk_after_list = false;
  int entries_without_folder = 0;
  int entries_listed_again = 0;
  bool default_flag_moved = false;

  bool any() const {
    return junk_after_list || entries_without_folder > 0 ||
           entries_listed_again > 0 || default_flag_moved;
  }

  // Then the file's readable start is what is kept, as of any file.
  bool OnlyJunkAfterList() const {
    // LoadProfiles uses this to choose the notice: with junk as the only trouble no entry was
    // dropped or changed, so the itemised text of Describe is not needed.
    return junk_after_list && entries_without_folder == 0 &&
           entries_listed_again == 0 && !default_flag_moved;
  }

  // What happened, in the user's words.
  std::string Describe() const {
    // The parts are gathered in a fixed order, and only for what happened, so the joining below
    // needs to know nothing but their number.
    std::vector<std::string> parts;
    if (entries_without_folder > 0) {
      parts.push_back(CountedEntries(entries_without_folder) +
                      " naming no usable folder " +
                      LeftOut(entries_without_folder));
    }
    if (entries_listed_again > 0) {
      parts.push_back(CountedEntries(entries_listed_again) +
                      " listing a profile a second time " +
                      LeftOut(entries_listed_again));
    }
    if (default_flag_moved) {
      parts.push_back(
          "the default mark on another profile went back to \"Default\"");
    }
    if (junk_after_list) {
      parts.push_back("what followed the list was not read");
    }
    std::string text = "was repaired: ";
    for (size_t i = 0; i < parts.size(); ++i) {
      // The first part gets no separator, the last one " and ", those between a comma: three parts
      // read "a, b and c", two read "a and b". Testing i == 0 first keeps a single part, which is
      // also the last, free of " and ".
      text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    }
    return text + "; every other profile is kept as it was.";
  }

  // Gives "one entry" for 1 and "3 entries" for 3; LeftOut picks the verb by the same test, so the
  // two agree when given the same count.
  static std::string CountedEntries(int count) {
    return count == 1 ? std::string("one entry")
                      : std::to_string(count) + " entries";
  }
  static std::string LeftOut(int count) {
    return count == 1 ? "was left out" : "were left out";
  }
};

CefRefPtr<CefValue> ProfilesToValue(const std::vector<ProfileInfo>& profiles) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  for (size_t i = 0; i < profiles.size(); ++i) {
    const ProfileInfo& profile = profiles[i];
    CefRefPtr<CefDictionaryValue> entry = CefDictionaryValue::Create();
    entry->SetString("name", profile.name);
    entry->SetString("display_name", profile.display_name);
    // Stored as a double because the dictionary's int is 32 bits wide, too narrow for milliseconds
    // since the epoch. A double holds whole numbers exactly up to 2^53, far beyond present times.
    entry->SetDouble("created_time", static_cast<double>(profile.created_time));
    entry->SetBool("is_guest", profile.is_guest);
    entry->SetBool("is_default", profile.is_default);
    list->SetDictionary(i, entry);
  }
  // LoadProfiles accepts only this shape, an object whose "profiles" member is a list; a change
  // here has to be made there too.
  CefRefPtr<CefDictionaryValue> root = CefDictionaryValue::Create();
  root->SetList("profiles", list);
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(root);
  return value;
}

}  // namespace

// static
PennyloomProfileManager* PennyloomProfileManager::GetInstance() {
  // The first call does the disk work: the constructor loads the list and may write it back.
  if (!g_profile_manager) {
    g_profile_manager = new PennyloomProfileManager();
  }
  return g_profile_manager;
}

// static
void PennyloomProfileManager::ResetForTesting() {
  // Pointers from earlier GetInstance calls dangle after this. The next call builds a new manager,
  // which reads the list from disk again and starts with no cached contexts.
  delete g_profile_manager;
  g_profile_manager = nullptr;
}

PennyloomProfileManager::PennyloomProfileManager() {
  LoadProfiles();
  // The single | makes both functions run. With || a true result from one would skip the other,
  // and its repair would not be made.
  const bool repaired = EnsureDefaultProfile() | FillUnknownCreationTimes();
  // needs_rewrite_ is raised while loading, when the old file was set aside. The list then has to
  // be written anew even if neither step above changed it.
  if (repaired || needs_rewrite_) {
    SaveProfiles();
  }
  needs_rewrite_ = false;

  // The choice of profile is not part of the saved list, so each start begins with the default
  // one.
  current_profile_ = kDefaultProfileName;
}

// Returns true when it changed the list, which makes the constructor save it. LoadProfiles has
// already cleared the flag on profiles of other names, so a flag found here belongs to "Default".
bool PennyloomProfileManager::EnsureDefaultProfile() {
  if (std::any_of(
          profiles_.begin(), profiles_.end(),
          [](const ProfileInfo& profile) { return profile.is_default; })) {
    return false;
  }
  // A list that lost its flag still names the profile whose folder holds the
  // history: that one is the default, not a second entry of the same name.
  auto listed = std::find_if(profiles_.begin(), profiles_.end(),
                             [](const ProfileInfo& profile) {
                               return profile.name == kDefaultProfileName;
                             });
  if (listed != profiles_.end()) {
    listed->is_default = true;
    return true;
  }
  ProfileInfo profile;
  profile.name = kDefaultProfileName;
  profile.display_name = kDefaultProfileName;
  profile.is_default = true;
  profiles_.push_back(profile);
  return true;
}

// Run after loading and before EnsureDefaultProfile, which stops at the first flag it finds. If
// the file marks "Work" instead of "Default", this clears "Work" and EnsureDefaultProfile then
// marks "Default"; without it "Work" would stay the profile that can't be deleted.
bool PennyloomProfileManager::ClearForeignDefaultFlags() {
  bool cleared = false;
  for (ProfileInfo& profile : profiles_) {
    if (profile.is_default && profile.name != kDefaultProfileName) {
      profile.is_default = false;
      cleared = true;
    }
  }
  return cleared;
}

// Zero and negative times count as unknown; ReadTime gives 0 for a member that is missing or no
// number. Returning true has the result saved, so that a profile dated "now" keeps that date at
// later starts instead of getting a new one.
bool PennyloomProfileManager::FillUnknownCreationTimes() {
  bool filled = false;
  for (ProfileInfo& profile : profiles_) {
    if (profile.created_time > 0) {
      continue;
    }
    // The profile is as old as its folder, when the file system knows when
    // that was made; otherwise it starts now.
    profile.created_time = FolderBirthTimeMs(GetProfilePath(profile.name));
    if (profile.created_time <= 0) {
      profile.created_time = GetCurrentTimeMs();
    }
    filled = true;
  }
  return filled;
}

// static
std::string PennyloomProfileManager::GetDefaultProfileName() {
  return kDefaultProfileName;
}

std::string PennyloomProfileManager::GetCurrentProfileName() const {
  return current_profile_;
}

// The name is stored as given, without a look at the list, and is kept in memory only. From then
// on DeleteProfile refuses it, and GetProfileNameForBrowser answers with it when there is no
// browser host.
void PennyloomProfileManager::SetCurrentProfile(const std::string& name) {
  current_profile_ = name;
}

// Returns a copy, so a caller can go through it while profiles are created or deleted.
std::vector<ProfileInfo> PennyloomProfileManager::GetAvailableProfiles() const {
  return profiles_;
}

// Names are compared byte for byte: "Work" and "work" are two profiles.
bool PennyloomProfileManager::ProfileExists(const std::string& name) const {
  return std::any_of(
      profiles_.begin(), profiles_.end(),
      [&name](const ProfileInfo& profile) { return profile.name == name; });
}

// static
std::string PennyloomProfileManager::ProfileNameFor(const std::string& typed) {
  // CreateProfile derives the name through this same function, so a caller can learn beforehand
  // which name a typed text would be listed under.
  return TextForTitle(typed);
}

bool PennyloomProfileManager::CreateProfile(const std::string& typed) {
  // A name that would be no folder name of its own is refused as typed, not
  // mended; what is left of one that is must still be.
  const std::string name = ProfileNameFor(typed);
  if (!app_paths::IsPlainFolderName(typed) ||
      !app_paths::IsPlainFolderName(name)) {
    return false;
  }
  // The derived name is what gets compared, so two different typed texts that come out as the same
  // name can't both be created.
  if (ProfileExists(name)) {
    LOG(WARNING) << "PENNYLOOM-PROFILES: Profile already exists: " << name;
    return false;
  }
  const std::string path = GetProfilePath(name);
  if (path.empty()) {
    LOG(ERROR) << "PENNYLOOM-PROFILES: HOME is not set; refusing to create "
                  "profile: "
               << name;
    return false;
  }
  // Fails too when the folder already exists. As DeleteProfile leaves folders on disk, the name of
  // a deleted profile can't be created again while its folder is there, and the new profile does
  // not take over the old data. Only the last folder of the path is made, so its parent has to
  // exist.
  if (mkdir(path.c_str(), 0700) != 0) {
    LOG(ERROR) << "PENNYLOOM-PROFILES: Failed to create profile directory: "
               << path;
    return false;
  }

  ProfileInfo profile;
  profile.name = name;
  profile.display_name = name;
  profile.created_time = GetCurrentTimeMs();
  profiles_.push_back(profile);
  if (!SaveProfiles()) {
    // Undo, so that the list on disk and in memory agree and a retry can
    // create the folder again.
    profiles_.pop_back();
    // rmdir removes only an empty folder, which this one still is, as nothing was put into it
    // since mkdir.
    rmdir(path.c_str());
    LOG(ERROR) << "PENNYLOOM-PROFILES: Failed to save new profile: " << name;
    return false;
  }
  LOG(INFO) << "PENNYLOOM-PROFILES: Created profile: " << name;
  return true;
}

bool PennyloomProfileManager::DeleteProfile(const std::string& name) {
  auto it = std::find_if(
      profiles_.begin(), profiles_.end(),
      [&name](const ProfileInfo& profile) { return profile.name == name; });
  // |it| may be end() for a name that is not listed, so it is tested before it is followed.
  if (it != profiles_.end() && it->is_default) {
    LOG(WARNING) << "PENNYLOOM-PROFILES: Cannot delete default profile";
    return false;
  }
  if (name == current_profile_) {
    LOG(WARNING) << "PENNYLOOM-PROFILES: Cannot delete currently active "
                    "profile";
    return false;
  }

  // A full copy rather than the erased entry alone, so that a failed save brings the list back in
  // its old order.
  std::vector<ProfileInfo> previous_profiles = profiles_;
  if (it != profiles_.end()) {
    profiles_.erase(it);
  }
  if (!SaveProfiles()) {
    profiles_ = std::move(previous_profiles);
    LOG(ERROR) << "PENNYLOOM-PROFILES: Failed to save after deleting "
                  "profile: "
               << name;
    return false;
  }
  // Windows that use the context keep it alive; its folder stays on disk.
  profile_contexts_.erase(name);
  LOG(INFO) << "PENNYLOOM-PROFILES: Deleted profile: " << name;
  return true;
}

CefRefPtr<CefRequestContext>
PennyloomProfileManager::GetRequestContextForProfile(const std::string& name) {
  // Callers asking for the same name get the same context, so the windows of one profile share
  // cookies and cache.
  auto cached = profile_contexts_.find(name);
  if (cached != profile_contexts_.end()) {
    return cached->second;
  }
  if (!ProfileExists(name)) {
    LOG(WARNING) << "PENNYLOOM-PROFILES: Profile not found: " << name;
    return nullptr;
  }
  const std::string path = GetProfilePath(name);
  if (path.empty()) {
    return nullptr;
  }

  CefRequestContextSettings settings;
  // The CefString wraps the settings field, so the assignment writes into |settings|. The cache
  // gets a subfolder of its own, apart from whatever else lies in the profile's folder.
  CefString(&settings.cache_path) = path + kCacheFolderName;
  CefRefPtr<CefRequestContext> context = CefRequestContext::CreateContext(
      settings, new ContentBlockerContextHandler());
  // A failed creation is not cached, so the next request tries again.
  if (context) {
    profile_contexts_[name] = context;
    // The key is the path the context itself reports, not the string set above, because
    // GetProfileNameForContext looks it up by that same call. DeleteProfile leaves the entry in
    // place, so a window still open on a deleted profile keeps its name rather than passing for
    // "Default".
    profile_names_by_cache_path_[context->GetCachePath().ToString()] = name;
    LOG(INFO) << "PENNYLOOM-PROFILES: Created request context for: " << name;
  }
  return context;
}

CefRefPtr<CefRequestContext> PennyloomProfileManager::GetGuestRequestContext() {
  // One guest context serves all callers, so guest windows share their session with each other. It
  // is held here and thus outlives the last guest window.
  if (guest_context_) {
    return guest_context_;
  }
  // An empty cache path keeps everything in memory.
  CefRequestContextSettings settings;
  guest_context_ = CefRequestContext::CreateContext(
      settings, new ContentBlockerContextHandler());
  if (guest_context_) {
    LOG(INFO) << "PENNYLOOM-PROFILES: Created guest request context "
                 "(ephemeral)";
  }
  return guest_context_;
}

bool PennyloomProfileManager::IsGuestRequestContext(
    CefRefPtr<CefRequestContext> context) const {
  // IsSame compares the contexts behind the objects; CEF may hand out different objects for one
  // context, so comparing the pointers would not do.
  return context && guest_context_ && guest_context_->IsSame(context);
}

bool PennyloomProfileManager::IsGuestBrowser(
    CefRefPtr<CefBrowser> browser) const {
  // Without a browser, or once it has no host, the answer is false: not known to be a guest.
  CefRefPtr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr;
  return host && IsGuestRequestContext(host->GetRequestContext());
}

std::string PennyloomProfileManager::GetProfileNameForContext(
    CefRefPtr<CefRequestContext> context) const {
  // Checked first because a guest context has no folder that leads to a name, and it would
  // otherwise end up as "Default" below. The empty string tells callers that no profile is meant.
  if (IsGuestRequestContext(context)) {
    return std::string();
  }
  if (context) {
    auto named =
        profile_names_by_cache_path_.find(context->GetCachePath().ToString());
    if (named != profile_names_by_cache_path_.end()) {
      return named->second;
    }
  }
  // Reached for a null context and for one that GetRequestContextForProfile did not make, such as
  // CEF's global context.
  return kDefaultProfileName;
}

std::string PennyloomProfileManager::GetProfileNameForBrowser(
    CefRefPtr<CefBrowser> browser) const {
  CefRefPtr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr;
  // Without a host there is no context to ask, so the current profile stands in, which need not be
  // "Default".
  return host ? GetProfileNameForContext(host->GetRequestContext())
              : GetCurrentProfileName();
}

// static
std::string PennyloomProfileManager::GetAppSupportDir() {
  return app_paths::GetAppSupportDir();
}

bool PennyloomProfileManager::EnsureAppSupportDirExists() {
  const std::string dir = GetAppSupportDir();
  if (dir.empty()) {
    return false;
  }
  // A fresh home folder here has no "Library/Application Support" yet, so
  // the missing parents are created too.
  return PennyloomStorageManager::GetInstance()->EnsureProfileDirExists(dir);
}

std::string PennyloomProfileManager::GetProfilePath(
    const std::string& name) const {
  return app_paths::GetProfileDir(name);
}

std::string PennyloomProfileManager::GetProfilesFilePath() const {
  // With an empty support folder this would be "/profiles.json" in the root of the file system, so
  // loading and saving both test for that before they use it.
  return GetAppSupportDir() + kProfilesFileName;
}

void PennyloomProfileManager::LoadProfiles() {
  profiles_.clear();
  if (GetAppSupportDir().empty()) {
    return;
  }

  const std::string path = GetProfilesFilePath();
  // Clears what interrupted writes of the list may have left beside it.
  file_util::RemoveStaleTemporaryFiles(path);
  std::string contents;
  switch (ReadWholeFile(path, &contents)) {
    case ReadResult::kMissing:
      // Normal on a first start: nothing is set aside, and the constructor adds the default
      // profile and saves the new list.
      return;
    case ReadResult::kUnreadable:
    case ReadResult::kTooLarge:
      LOG(WARNING) << "PENNYLOOM-PROFILES: Cannot read profiles.json";
      // The list stays empty here, and the constructor will save one with just the default
      // profile. Setting the file aside first keeps its contents from being overwritten.
      MoveDamagedFileAside(path, /*kept_readable_part=*/false);
      return;
    case ReadResult::kOk:
      break;
  }

  CefRefPtr<CefValue> value = CefParseJSON(contents, JSON_PARSER_RFC);
  // A whole file followed by junk (an interrupted copy, an editor's slip):
  // its profiles are still all there.
  ListRepairs repairs;
  if (!value) {
    value =
        CefParseJSON(damaged_file::LeadingJsonValue(contents), JSON_PARSER_RFC);
    repairs.junk_after_list = true;
  }
  if (!value || value->GetType() != VTYPE_DICTIONARY ||
      value->GetDictionary()->GetType("profiles") != VTYPE_LIST) {
    LOG(WARNING) << "PENNYLOOM-PROFILES: Invalid profiles.json format";
    MoveDamagedFileAside(path, /*kept_readable_part=*/false);
    return;
  }

  CefRefPtr<CefListValue> list = value->GetDictionary()->GetList("profiles");
  // The first entry of a name wins, since ProfileExists sees those already accepted. "Default",
  // "Work", "Work", "a/b" give two profiles, one entry listed again and one without a usable
  // folder.
  for (size_t i = 0; i < list->GetSize(); ++i) {
    ProfileInfo profile;
    if (!ReadProfile(list, i, &profile)) {
      ++repairs.entries_without_folder;
    } else if (ProfileExists(profile.name)) {
      // A name is a profile's identity (its folder): a second entry of the
      // same name is the same profile listed again, and kept out, so that
      // every action on a profile reaches the one the user chose.
      ++repairs.entries_listed_again;
    } else {
      profiles_.push_back(std::move(profile));
    }
  }
  // Needs the complete list, so it comes after the loop. A moved flag counts as a repair, which
  // gets the old file set aside too.
  repairs.default_flag_moved = ClearForeignDefaultFlags();
  LOG(INFO) << "PENNYLOOM-PROFILES: Loaded " << profiles_.size() << " profiles";

  // Keep what could not be read: the next save would drop it otherwise.
  if (repairs.any()) {
    LOG(WARNING) << "PENNYLOOM-PROFILES: profiles.json holds unreadable "
                    "entries";
    // With no profile left the file is handled as damaged with nothing kept; with only junk after
    // the list, as damaged with its readable part kept. Otherwise the notice says what was left
    // out or changed.
    if (profiles_.empty() || repairs.OnlyJunkAfterList()) {
      MoveDamagedFileAside(path, /*kept_readable_part=*/!profiles_.empty());
    } else {
      MoveRepairedFileAside(path, repairs.Describe());
    }
  }
}

namespace {

const data_notices::DataFileWords& ProfileListWords() {
  // Built on first use and not deleted, so the reference stays valid until the process ends.
  static const data_notices::DataFileWords* words =
      new data_notices::DataFileWords{
          "Your profile list", "the profiles you added",
          "Their history and settings stay in their folders in "
          "Library/Application Support/Pennyloom."};
  return *words;
}

}  // namespace

void PennyloomProfileManager::MoveDamagedFileAside(const std::string& path,
                                                   bool kept_readable_part) {
  if (!damaged_file::SetAside(path, ProfileListWords(), kept_readable_part)
           .empty()) {
    // Makes the constructor write the list again.
    needs_rewrite_ = true;
  }
}

void PennyloomProfileManager::MoveRepairedFileAside(
    const std::string& path,
    const std::string& what_happened) {
  if (!damaged_file::SetAsideRepaired(path, ProfileListWords().what,
                                      what_happened)
           .empty()) {
    needs_rewrite_ = true;
  }
}

// Writes the whole of profiles_, so callers change the list first. On false the list in memory is
// left as they made it, and undoing the change is up to them.
bool PennyloomProfileManager::SaveProfiles() {
  if (GetAppSupportDir().empty()) {
    LOG(ERROR) << "PENNYLOOM-PROFILES: HOME is not set; refusing to write "
                  "profiles.json";
    return false;
  }
  if (!EnsureAppSupportDirExists()) {
    LOG(ERROR) << "PENNYLOOM-PROFILES: Failed to create app support directory";
    return false;
  }

  const std::string json =
      CefWriteJSON(ProfilesToValue(profiles_), JSON_WRITER_PRETTY_PRINT)
          .ToString();
  if (!file_util::WriteFileAtomically(GetProfilesFilePath(), json)) {
    LOG(ERROR) << "PENNYLOOM-PROFILES: Failed to write profiles.json: "
               << strerror(errno);
    return false;
  }
  LOG(INFO) << "PENNYLOOM-PROFILES: Saved " << profiles_.size() << " profiles";
  return true;
}

}  // namespace client
