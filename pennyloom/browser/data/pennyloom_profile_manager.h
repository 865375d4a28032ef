#ifndef PENNYLOOM_BROWSER_DATA_PENNYLOOM_PROFILE_MANAGER_H_
#define PENNYLOOM_BROWSER_DATA_PENNYLOOM_PROFILE_MANAGER_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_request_context.h"

namespace client {

struct ProfileInfo {
  std::string name;  // Also the name of the profile's folder.
  std::string display_name;
  int64_t created_time = 0;
  bool is_guest = false;
  bool is_default = false;
};

// Keeps the list of profiles in "profiles.json", the current profile's name,
// one request context per profile (cache in the profile's folder) and one
// shared in-memory context for private windows. Used on the UI thread only.
class PennyloomProfileManager {
 public:
  static PennyloomProfileManager* GetInstance();

  PennyloomProfileManager(const PennyloomProfileManager&) = delete;
  PennyloomProfileManager& operator=(const PennyloomProfileManager&) = delete;

  static std::string GetDefaultProfileName();

  std::string GetCurrentProfileName() const;
  void SetCurrentProfile(const std::string& name);

  std::vector<ProfileInfo> GetAvailableProfiles() const;
  bool ProfileExists(const std::string& name) const;

  // The profile a user's |typed| name makes: its name, which is also its
  // folder's, is the typed name as TextForTitle shows names, without control
  // characters or direction controls (a folder "\u202Egpj.exe" would list
  // as "exe.jpg" in a file manager).
  static std::string ProfileNameFor(const std::string& typed);

  // Both return false, and leave list, file and folders as they were, when
  // the change cannot be made or cannot be saved. CreateProfile makes the
  // profile ProfileNameFor(|typed|).
  bool CreateProfile(const std::string& typed);
  bool DeleteProfile(const std::string& name);

  // The profile's context, created at the first request; null for a name
  // that is not listed.
  CefRefPtr<CefRequestContext> GetRequestContextForProfile(
      const std::string& name);
  // The one in-memory context that every private window shares.
  CefRefPtr<CefRequestContext> GetGuestRequestContext();
  // Whether |context| is that in-memory context (never creates it).
  bool IsGuestRequestContext(CefRefPtr<CefRequestContext> context) const;
  // Whether |browser| belongs to a private window (uses that context); such
  // a browser's doings must reach no file.
  bool IsGuestBrowser(CefRefPtr<CefBrowser> browser) const;
  // The name of the profile whose request context |context| is: a profile's
  // own (also after the profile was deleted, while its windows live), else
  // the default profile's, whose is the browser's shared context; empty for
  // the private windows' in-memory context.
  std::string GetProfileNameForContext(
      CefRefPtr<CefRequestContext> context) const;
  // The profile a window shows as its own: that of |browser|'s context
  // (any of the window's browsers), empty in a private window; without a
  // browser, the current profile.
  std::string GetProfileNameForBrowser(CefRefPtr<CefBrowser> browser) const;

  static std::string GetAppSupportDir();
  bool EnsureAppSupportDirExists();
  // Empty for a name that is no plain folder name, or without HOME.
  std::string GetProfilePath(const std::string& name) const;

  // Reads "profiles.json". A file that exists but cannot be read, or holds
  // entries that cannot be read (a name that is no plain folder name, a
  // name listed again) or the default flag on another profile than
  // "Default", is moved aside to "profiles.json.bad", with the notice; the
  // readable profiles are kept, also those of a whole file followed by junk.
  void LoadProfiles();
  // Replaces "profiles.json" atomically; false (and logged) on any failure.
  bool SaveProfiles();

  // Tests only: forgets the instance, so the next GetInstance starts up
  // afresh from the files under the current HOME.
  static void ResetForTesting();

 private:
  PennyloomProfileManager();
  ~PennyloomProfileManager() = default;

  std::string GetProfilesFilePath() const;
  // Start-up repairs of the list; each says whether it changed it. A list
  // without the default flag has it set on its "Default" entry, or gains
  // that entry when there is none.
  bool EnsureDefaultProfile();
  // The default flag belongs to "Default", whose folder holds the history
  // and which the browser opens: a flag on another profile (a second one,
  // or one standing in for a missing "Default") is taken off.
  bool ClearForeignDefaultFlags();
  // Profiles whose creation time is unknown take their folder's.
  bool FillUnknownCreationTimes();
  // Sets the file aside and tells the user; |kept_readable_part| when the
  // profiles read from it are used.
  void MoveDamagedFileAside(const std::string& path, bool kept_readable_part);
  // Sets aside a file whose readable profiles are all used, telling the user
  // |what_happened| to the rest.
  void MoveRepairedFileAside(const std::string& path,
                             const std::string& what_happened);

  std::string current_profile_;
  std::vector<ProfileInfo> profiles_;
  std::map<std::string, CefRefPtr<CefRequestContext>> profile_contexts_;
  // The profile of each context made here, by the context's cache folder;
  // never forgotten, so that a deleted profile's windows stay its own.
  std::map<std::string, std::string> profile_names_by_cache_path_;
  CefRefPtr<CefRequestContext> guest_context_;

  // Set by LoadProfiles when the file was moved aside, so that start-up
  // writes the profiles it could read back to a fresh file.
  bool needs_rewrite_ = false;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_PENNYLOOM_PROFILE_MANAGER_H_
