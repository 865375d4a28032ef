// The profile actions: list, create, switch (a new window on the profile's
// request context), delete, and private windows on the in-memory context.

#include <optional>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/bridge/bridge_action.h"
#include "pennyloom/browser/bridge/bridge_action_families.h"
#include "pennyloom/browser/bridge/bridge_action_names.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/window/root_window_manager.h"

namespace client::pennyloom_http {

namespace {

// The id is profile.name, the key that the switch and delete actions expect back as profileId;
// display_name is only sent as the label. CEF dictionaries hold no 64-bit integers, so the
// creation time travels as a double.
CefRefPtr<CefDictionaryValue> ProfileToItem(const ProfileInfo& profile,
                                            const std::string& current) {
  CefRefPtr<CefDictionaryValue> item = CefDictionaryValue::Create();
  item->SetString("id", profile.name);
  item->SetString("name", profile.display_name);
  item->SetDouble("created_time", static_cast<double>(profile.created_time));
  item->SetBool("is_default", profile.is_default);
  item->SetBool("is_current", profile.name == current);
  return item;
}

// Returns a copy, so the result stays valid after the list from GetAvailableProfiles is gone. The
// match is exact and case-sensitive.
std::optional<ProfileInfo> FindProfile(PennyloomProfileManager* profiles,
                                       const std::string& name) {
  for (const ProfileInfo& profile : profiles->GetAvailableProfiles()) {
    if (profile.name == name) {
      return profile;
    }
  }
  return std::nullopt;
}

void HandleGetProfilesAll(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: GetProfilesAll";
  PennyloomProfileManager* profiles = PennyloomProfileManager::GetInstance();
  if (!profiles) {
    AnswerFailure(request, "Profile manager not available");
    return;
  }
  // The asking page's window marks its own profile as current.
  const std::string current =
      profiles->GetProfileNameForBrowser(request.browser);
  // The current name was looked up once, before the loop, so all items are compared with the same
  // value. With no profiles the page still gets an empty "profiles" list.
  CefRefPtr<CefListValue> list = CefListValue::Create();
  for (const ProfileInfo& profile : profiles->GetAvailableProfiles()) {
    list->SetDictionary(list->GetSize(), ProfileToItem(profile, current));
  }
  CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
  answer->SetList("profiles", list);
  AnswerJSON(request, answer);
}

// ProfileNameFor turns the typed text into the stored name, and the empty and duplicate checks use
// that name, so two different texts that yield one name count as the same profile. CreateProfile
// is given the typed text, not the derived name.
void HandleCreateProfile(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: CreateProfile";
  if (!RequireMember(request, "name")) {
    return;
  }
  const std::string typed = GetStringMember(request, "name");
  const std::string name = PennyloomProfileManager::ProfileNameFor(typed);
  PennyloomProfileManager* profiles = PennyloomProfileManager::GetInstance();
  if (name.empty()) {
    AnswerRefused(request, "Profile name is empty");
  } else if (profiles->ProfileExists(name)) {
    // CreateProfile runs inside the next condition, so it is reached only once the name is known
    // to be non-empty and unused, and its result picks the answer.
    AnswerRefused(request, "Profile already exists");
  } else if (!profiles->CreateProfile(typed)) {
    AnswerRefused(request, "Failed to create profile");
  } else {
    AnswerSucceeded(request);
  }
}

// Leaves the asking window as it is and opens another one on the chosen profile's request context.
void HandleSwitchProfile(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: SwitchProfile";
  if (!RequireMember(request, "profileId")) {
    return;
  }
  const std::string profile_id = GetStringMember(request, "profileId");
  PennyloomProfileManager* profiles = PennyloomProfileManager::GetInstance();
  // The comparison is with the profile of the asking browser, not with the manager's current
  // profile. Choosing the profile already in use reports success with a message and opens no
  // second window.
  if (profile_id == profiles->GetProfileNameForBrowser(request.browser)) {
    LOG(INFO) << "PennyloomHTTP: Already on profile: " << profile_id;
    CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
    answer->SetBool("success", true);
    answer->SetString("message", "Already on this profile");
    AnswerJSON(request, answer);
    return;
  }
  CefRefPtr<CefRequestContext> context =
      profiles->GetRequestContextForProfile(profile_id);
  // The context is obtained before SetCurrentProfile, so a failure here leaves the current profile
  // unchanged and opens no window.
  if (!context) {
    AnswerFailure(request, "Failed to get context for profile");
    return;
  }
  profiles->SetCurrentProfile(profile_id);
  OpenWindowWithControls(context);
  LOG(INFO) << "PennyloomHTTP: Created new window for profile: " << profile_id;
  AnswerSucceeded(request);
}

// The checks run in a fixed order: the missing-profile branch must stay first because the next one
// dereferences |profile|, and DeleteProfile must stay last because evaluating that condition
// performs the deletion.
void HandleDeleteProfile(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: DeleteProfile";
  if (!RequireMember(request, "profileId")) {
    return;
  }
  const std::string profile_id = GetStringMember(request, "profileId");
  PennyloomProfileManager* profiles = PennyloomProfileManager::GetInstance();
  const std::optional<ProfileInfo> profile = FindProfile(profiles, profile_id);
  if (!profile) {
    AnswerRefused(request, "Profile not found");
  } else if (profile->is_default) {
    // Current here means the manager's current profile, the one HandleSwitchProfile sets, and not
    // the profile of the asking browser.
    AnswerRefused(request, "Cannot delete the default profile");
  } else if (profile_id == profiles->GetCurrentProfileName()) {
    AnswerRefused(request, "Cannot delete the current profile");
  } else if (!profiles->DeleteProfile(profile_id)) {
    AnswerRefused(request, "Failed to delete profile");
  } else {
    AnswerSucceeded(request);
  }
}

// Unlike a profile switch this does not call SetCurrentProfile, so opening a guest window does not
// affect which profile the delete action refuses as current.
void HandleOpenGuestWindow(const ActionRequest& request) {
  LOG(INFO) << "PennyloomHTTP: OpenGuestWindow";
  CefRefPtr<CefRequestContext> context =
      PennyloomProfileManager::GetInstance()->GetGuestRequestContext();
  if (!context) {
    AnswerFailure(request, "Failed to get guest request context");
    return;
  }
  OpenWindowWithControls(context);
  LOG(INFO) << "PennyloomHTTP: Created guest window (ephemeral)";
  AnswerSucceeded(request);
}

}  // namespace

// Ties each action name to its function; Handler::OnQuery finds it here by the request's "action"
// and runs it only after its own sender checks.
void RegisterProfileActions(ActionTable& table) {
  table.Add(kActionGetProfilesAll, HandleGetProfilesAll);
  table.Add(kActionCreateProfile, HandleCreateProfile);
  table.Add(kActionSwitchProfile, HandleSwitchProfile);
  table.Add(kActionDeleteProfile, HandleDeleteProfile);
  table.Add(kActionOpenGuestWindow, HandleOpenGuestWindow);
}

}  // namespace client::pennyloom_http
