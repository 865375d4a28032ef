/*
 * Ties request contexts to the storage behind them. A context is a thin object over a shared
 * ProfileState, which holds the web engine profile, the preferences, the website settings, the
 * scheme factories and the contexts' handlers; contexts on the same non-empty cache path, or made
 * from one another, share one state. StorageFor finds or makes the state, and the web engine
 * profile follows when profile() is first called. SetRequestContextDefaults should run before the
 * first context is made, and ShutdownAll comes last, once pages are closed.
 */
#include "browser/request_context_impl.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QHostInfo>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "browser/browser_impl.h"
#include "browser/page_dialog_requests.h"
#include "browser/preference_manager.h"
#include "browser/request_interceptor.h"
#include "browser/scheme_impl.h"
#include "browser/thread_util.h"
#include "include/base/cef_logging.h"
#include "include/cef_media_router.h"
#include "include/wrapper/cef_helpers.h"
#include "qt/core/startup_trace.h"
#include "urlrequest/profile_network.h"

namespace cefqt {

namespace {

// Held for the defaults, the global context and both storage tables below. It is not recursive, so
// code that holds it must not call StorageFor.
std::mutex g_contexts_lock;
std::string g_global_cache_path;
std::string g_accept_language_list;
CefRefPtr<RequestContextImpl> g_global_context;
// One storage per folder; in-memory storages are never shared by path.
std::map<std::string, std::weak_ptr<ProfileState>>& Storages() {
  // The weak pointers only find a state again and do not keep it alive; StorageFor replaces an
  // entry that has expired.
  static auto* storages =
      new std::map<std::string, std::weak_ptr<ProfileState>>();
  return *storages;
}
// These strong references keep a state alive after its last context has gone, until ShutdownAll
// takes the list.
std::vector<std::shared_ptr<ProfileState>>& LiveStorages() {
  static auto* live = new std::vector<std::shared_ptr<ProfileState>>();
  return *live;
}

// Returns the state for a canonical path, making it when there is none. A state found by path
// keeps the language list it was made with: after a context on "/data/a" with "de", a second one
// on "/data/a" with "fr" gets the state with "de".
std::shared_ptr<ProfileState> StorageFor(
    const std::string& cache_path,
    const std::string& accept_language_list) {
  std::lock_guard<std::mutex> guard(g_contexts_lock);
  if (!cache_path.empty()) {
    auto it = Storages().find(cache_path);
    if (it != Storages().end()) {
      if (auto state = it->second.lock())
        return state;
    }
  }
  // An empty language list falls back to the application-wide one.
  auto state = std::make_shared<ProfileState>(
      cache_path, accept_language_list.empty() ? g_accept_language_list
                                               : accept_language_list);
  if (!cache_path.empty())
    Storages()[cache_path] = state;
  // Profiles live until the engine shuts down: pages may outlive contexts.
  LiveStorages().push_back(state);
  return state;
}

// Gives one spelling to a folder, as the path is the key of the storage table: "/data/x/../a/"
// becomes "/data/a". Symbolic links are not resolved, so a link and its target count as two
// folders.
std::string CanonicalPath(const std::string& path) {
  // An empty path means in-memory storage and has to stay empty; QDir would turn it into the
  // current directory.
  if (path.empty())
    return path;
  return QDir::cleanPath(QDir(QString::fromStdString(path)).absolutePath())
      .toStdString();
}

}  // namespace

// ---- ProfileState ----

struct ProfileState::SettingObservers {
  // Entries are removed by id and not by observer, so an observer added twice has two
  // registrations that end separately.
  struct Entry {
    int id;
    CefRefPtr<CefSettingObserver> observer;
  };
  std::vector<Entry> entries;
  // Raised before use, so the first id is 1; ids are not used again after a removal.
  int next_id = 0;
};

namespace {

// Chromium's preference names with a web engine equivalent.
constexpr char kAcceptLanguages[] = "intl.accept_languages";
constexpr char kEnableSpellchecking[] = "browser.enable_spellchecking";
constexpr char kSpellcheckDictionaries[] = "spellcheck.dictionaries";
constexpr char kAllowInsecureContent[] =
    "webkit.webprefs.allow_running_insecure_content";
constexpr char kContextPreferencesFile[] = "context_preferences.json";

CefRefPtr<CefValue> StringValue(const std::string& text) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetString(text);
  return value;
}

CefRefPtr<CefValue> BoolValue(bool flag) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetBool(flag);
  return value;
}

// Runs its release function when the last reference goes, so a client observes for as long as it
// holds the registration.
class SettingRegistration : public CefRegistration {
 public:
  SettingRegistration(std::function<void()> release)
      : release_(std::move(release)) {}
  ~SettingRegistration() override { release_(); }

 private:
  std::function<void()> release_;
  IMPLEMENT_REFCOUNTING(SettingRegistration);
};

}  // namespace

// Registers the application's preferences, then the engine's, and only then loads the stored
// values. Nothing here may reach profile(): it calls shared_from_this(), which throws until a
// shared_ptr owns this object.
ProfileState::ProfileState(const std::string& cache_path,
                           const std::string& accept_language_list)
    : cache_path_(cache_path),
      accept_language_list_(accept_language_list),
      setting_observers_(std::make_shared<SettingObservers>()) {
  std::map<std::string, CefRefPtr<CefValue>> app_preferences;
  RegisterContextPreferences(&app_preferences);
  for (auto& [name, value] : app_preferences)
    preferences_.Register(name, value);
  RegisterEnginePreferences();
  preferences_.Load(cache_path_.empty()
                        ? std::string()
                        : cache_path_ + "/" + kContextPreferencesFile);
}

// Gives each engine preference a default and an applier that passes a value on to the web engine.
// The appliers capture this, which holds because the store is a member. They go through profile(),
// so running one makes the profile if there is none yet.
void ProfileState::RegisterEnginePreferences() {
  preferences_.Register(
      kAcceptLanguages,
      StringValue(accept_language_list_.empty() ? "en-US,en"
                                                : accept_language_list_));
  preferences_.SetApplier(kAcceptLanguages, [this](CefRefPtr<CefValue> v) {
    profile()->setHttpAcceptLanguage(
        QString::fromStdString(v->GetString().ToString()));
  });
  preferences_.Register(kEnableSpellchecking, BoolValue(true));
  preferences_.SetApplier(kEnableSpellchecking, [this](CefRefPtr<CefValue> v) {
    profile()->setSpellCheckEnabled(v->GetBool());
  });
  // The default is an empty list rather than a null value, so the applier has a list to walk.
  CefRefPtr<CefValue> no_dictionaries = CefValue::Create();
  no_dictionaries->SetList(CefListValue::Create());
  preferences_.Register(kSpellcheckDictionaries, no_dictionaries);
  preferences_.SetApplier(
      kSpellcheckDictionaries, [this](CefRefPtr<CefValue> v) {
        QStringList languages;
        CefRefPtr<CefListValue> list = v->GetList();
        for (size_t i = 0; i < list->GetSize(); ++i) {
          // Entries of another type are skipped, as the list comes from the client and may hold
          // anything.
          if (list->GetType(i) == VTYPE_STRING)
            languages << QString::fromStdString(list->GetString(i));
        }
        profile()->setSpellCheckLanguages(languages);
      });
  preferences_.Register(kAllowInsecureContent, BoolValue(false));
  preferences_.SetApplier(kAllowInsecureContent, [this](CefRefPtr<CefValue> v) {
    profile()->settings()->setAttribute(
        QWebEngineSettings::AllowRunningInsecureContent, v->GetBool());
  });
}

// What was set, and the accept-language list of the settings, reach the
// new profile; everything else keeps the web engine's own defaults.
void ProfileState::ApplyEnginePreferences() {
  // Runs inside profile() and uses profile_ directly. The names here have to match those of
  // RegisterEnginePreferences: a preference added there needs its own branch below, because the
  // last else treats whatever is left as the dictionary list.
  for (const char* name : {kAcceptLanguages, kEnableSpellchecking,
                           kSpellcheckDictionaries, kAllowInsecureContent}) {
    // The list from the settings is registered as a mere default, so IsSet alone would miss it.
    // With "de-DE,de" in the settings and nothing stored, this flag still sends it to the profile.
    // With an empty list nothing is sent, although the preference reads "en-US,en".
    const bool from_settings =
        name == std::string(kAcceptLanguages) && !accept_language_list_.empty();
    if (!preferences_.IsSet(name) && !from_settings)
      continue;
    std::string unused;
    CefRefPtr<CefValue> value = preferences_.Get(name);
    if (std::string(name) == kAcceptLanguages) {
      profile_->setHttpAcceptLanguage(
          QString::fromStdString(value->GetString().ToString()));
    } else if (std::string(name) == kEnableSpellchecking) {
      profile_->setSpellCheckEnabled(value->GetBool());
    } else if (std::string(name) == kAllowInsecureContent) {
      profile_->settings()->setAttribute(
          QWebEngineSettings::AllowRunningInsecureContent, value->GetBool());
    } else {
      QStringList languages;
      CefRefPtr<CefListValue> list = value->GetList();
      for (size_t i = 0; i < list->GetSize(); ++i)
        languages << QString::fromStdString(list->GetString(i));
      profile_->setSpellCheckLanguages(languages);
    }
  }
}

// Looks up the exact triple of both addresses and the type; there is no matching by origin or
// pattern. The caller gets a copy, so changing it leaves the stored value alone, or null when
// nothing is stored.
CefRefPtr<CefValue> ProfileState::GetWebsiteSetting(
    const std::string& requesting_url,
    const std::string& top_level_url,
    int content_type) {
  auto it =
      website_settings_.find({requesting_url, top_level_url, content_type});
  return it == website_settings_.end() ? nullptr : it->second->Copy();
}

// Stores, replaces or removes one setting, then tells the observers. They hear of real changes
// only: removing what is not there or storing an equal value returns early.
void ProfileState::SetWebsiteSetting(const std::string& requesting_url,
                                     const std::string& top_level_url,
                                     int content_type,
                                     CefRefPtr<CefValue> value) {
  const auto key = std::make_tuple(requesting_url, top_level_url, content_type);
  auto it = website_settings_.find(key);
  const bool had = it != website_settings_.end();
  // A null pointer and a value of null type both mean removal.
  if (!value || value->GetType() == VTYPE_NULL) {
    if (!had)
      return;
    website_settings_.erase(it);
  } else {
    if (had && it->second->IsEqual(value))
      return;
    // A copy is stored, so that the caller's later changes to its value do not alter the setting
    // unannounced.
    website_settings_[key] = value->Copy();
  }
  // Walks a copy, because an observer may add or release a registration from its callback and so
  // change the list. An observer released during the round is still told of this change.
  const auto entries = setting_observers_->entries;
  for (const auto& entry : entries) {
    entry.observer->OnSettingChanged(
        requesting_url, top_level_url,
        static_cast<cef_content_setting_types_t>(content_type));
  }
}

CefRefPtr<CefRegistration> ProfileState::AddSettingObserver(
    CefRefPtr<CefSettingObserver> observer) {
  if (!observer)
    return nullptr;
  const int id = ++setting_observers_->next_id;
  setting_observers_->entries.push_back({id, observer});
  // The registration belongs to the client and may outlive this state; the weak pointer then fails
  // to lock and the release does nothing.
  std::weak_ptr<SettingObservers> weak = setting_observers_;
  return new SettingRegistration([weak, id]() {
    if (auto observers = weak.lock()) {
      auto& entries = observers->entries;
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [id](const auto& e) { return e.id == id; }),
                    entries.end());
    }
  });
}

ProfileState::~ProfileState() {
  // Pages were closed and deleted first (engine shutdown).
  delete profile_;
}

// Makes the web engine profile on the first call and returns the same one afterwards. profile_ is
// assigned before the set-up steps, so code they call that asks for the profile gets this one and
// does not start a second.
QWebEngineProfile* ProfileState::profile() {
  CEF_REQUIRE_UI_THREAD();
  if (profile_)
    return profile_;
  StartupTrace("web engine profile: making");
  if (cache_path_.empty()) {
    profile_ = new QWebEngineProfile();  // Off the record.
  } else {
    const QString path = QString::fromStdString(cache_path_);
    QDir().mkpath(path);
    // The profile's name is derived from the path, so a folder gets the same name in each run. The
    // first 16 hex digits are 64 of the hash's 160 bits, and contain no character that is special
    // in a path.
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16));
    profile_ = new QWebEngineProfile(QStringLiteral("cefqt-") + name);
    // Set explicitly, since Qt would otherwise choose a place of its own from the profile's name.
    profile_->setPersistentStoragePath(path);
    profile_->setCachePath(path + QStringLiteral("/Cache"));
    profile_->setPersistentCookiesPolicy(
        QWebEngineProfile::AllowPersistentCookies);
  }
  ApplyEnginePreferences();
  // Made now, so that its cookie jar has seen every cookie of the profile
  // before the first URL request.
  NetworkManagerFor(profile_);
  // One handler object serves every custom scheme of this profile. The scheme names are read once,
  // here, so a scheme added later is not installed on a profile already made.
  scheme_handler_ = new SchemeHandlerQt(this, profile_);
  for (const std::string& scheme : CustomSchemeNames()) {
    profile_->installUrlSchemeHandler(QByteArray::fromStdString(scheme),
                                      scheme_handler_);
  }
  InstallPageDialogHandler(profile_);
  InstallProfileRequestInterceptor(shared_from_this(), profile_);
  StartupTrace("web engine profile: made");
  return profile_;
}

// Sets the factory for exactly this scheme and domain, replacing an earlier one; a null factory
// removes the entry. An empty domain stands for the hosts without an entry of their own, see
// FindFactory.
void ProfileState::SetFactory(const std::string& scheme,
                              const std::string& domain,
                              CefRefPtr<CefSchemeHandlerFactory> factory) {
  std::lock_guard<std::mutex> guard(lock_);
  if (factory)
    factories_[{scheme, domain}] = factory;
  else
    factories_.erase({scheme, domain});
}

// The context's address serves only as a key for RemoveContextHandler and is not dereferenced.
void ProfileState::AddContextHandler(
    const void* context,
    CefRefPtr<CefRequestContextHandler> handler) {
  std::lock_guard<std::mutex> guard(lock_);
  context_handlers_.emplace_back(context, handler);
}

// Finding no entry is normal: the context's destructor calls this even when it had no handler.
void ProfileState::RemoveContextHandler(const void* context) {
  std::lock_guard<std::mutex> guard(lock_);
  std::erase_if(context_handlers_, [context](const auto& entry) {
    return entry.first == context;
  });
}

// Returns a copy taken under the lock, so the caller can run the handlers without holding it; a
// handler may then create or drop a context on this state without a deadlock.
std::vector<CefRefPtr<CefRequestContextHandler>>
ProfileState::ContextHandlers() {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<CefRefPtr<CefRequestContextHandler>> handlers;
  for (const auto& entry : context_handlers_)
    handlers.push_back(entry.second);
  return handlers;
}

void ProfileState::ClearFactories() {
  std::lock_guard<std::mutex> guard(lock_);
  factories_.clear();
}

// Prefers the host's own factory and falls back to the one with an empty domain. With factories
// for ("app", "a.test") and ("app", ""), host "a.test" gets the first and "b.test" the second.
// RegisterSchemeHandlerFactory stores lower case and the comparison is exact, so both arguments
// must be lower case.
CefRefPtr<CefSchemeHandlerFactory> ProfileState::FindFactory(
    const std::string& scheme,
    const std::string& host) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = factories_.find({scheme, host});
  if (it == factories_.end())
    it = factories_.find({scheme, std::string()});
  return it == factories_.end() ? nullptr : it->second;
}

// ---- RequestContextImpl ----

void SetRequestContextDefaults(const std::string& global_cache_path,
                               const std::string& accept_language_list) {
  // States made earlier keep their path and languages; only those made from now on see the new
  // defaults.
  std::lock_guard<std::mutex> guard(g_contexts_lock);
  // Canonical like the path in CreateContext, so that a context on the same folder finds the
  // global context's storage.
  g_global_cache_path = CanonicalPath(global_cache_path);
  g_accept_language_list = accept_language_list;
}

RequestContextImpl::RequestContextImpl(
    std::shared_ptr<ProfileState> state,
    CefRefPtr<CefRequestContextHandler> handler,
    bool is_global)
    : state_(std::move(state)), handler_(handler), is_global_(is_global) {
  if (handler_)
    state_->AddContextHandler(this, handler_);
}

RequestContextImpl::~RequestContextImpl() {
  // Ends what the constructor registered under this address, before another context can be
  // allocated at the same place.
  state_->RemoveContextHandler(this);
}

// A null context stands for the global one. The casts rely on GetGlobalContext and both
// CreateContext functions making nothing but RequestContextImpl objects.
CefRefPtr<RequestContextImpl> RequestContextImpl::Get(
    CefRefPtr<CefRequestContext> context) {
  if (context)
    return static_cast<RequestContextImpl*>(context.get());
  return static_cast<RequestContextImpl*>(
      CefRequestContext::GetGlobalContext().get());
}

void RequestContextImpl::ShutdownAll() {
  // Pages are deleted through deferred-delete events, which need an event loop; the call below
  // carries them out now, as the loop may not run again.
  CEF_REQUIRE_UI_THREAD();
  // Closed pages must be gone before their profiles.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The list is swapped out under the lock and emptied after it, so profiles are destroyed without
  // g_contexts_lock held. A state that a client's context still refers to lives on until that
  // context goes.
  std::vector<std::shared_ptr<ProfileState>> live;
  {
    std::lock_guard<std::mutex> guard(g_contexts_lock);
    live.swap(LiveStorages());
    g_global_context = nullptr;
  }
  live.clear();
}

bool RequestContextImpl::IsSame(CefRefPtr<CefRequestContext> other) {
  return other && other.get() == this;
}
// Compares the states and not the paths: two in-memory contexts both have an empty path but share
// only when one was made from the other.
bool RequestContextImpl::IsSharingWith(CefRefPtr<CefRequestContext> other) {
  return other && Get(other)->state_ == state_;
}
bool RequestContextImpl::IsGlobal() {
  return is_global_;
}
CefRefPtr<CefRequestContextHandler> RequestContextImpl::GetHandler() {
  return handler_;
}
CefString RequestContextImpl::GetCachePath() {
  return state_->cache_path();
}

// Scheme and domain are stored in lower case, so "App" and "A.Test" are found as "app" and
// "a.test". Returns false for a scheme that is not one of the application's custom ones, and
// changes nothing then.
bool RequestContextImpl::RegisterSchemeHandlerFactory(
    const CefString& scheme_name,
    const CefString& domain_name,
    CefRefPtr<CefSchemeHandlerFactory> factory) {
  std::string scheme = scheme_name.ToString();
  for (char& c : scheme)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto schemes = CustomSchemeNames();
  if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) {
    LOG(WARNING) << "No handler can be registered for scheme \"" << scheme
                 << "\": only custom schemes can be served";
    return false;
  }
  std::string domain = domain_name.ToString();
  for (char& c : domain)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A null factory goes through as well and unregisters the pair.
  state_->SetFactory(scheme, domain, factory);
  return true;
}

bool RequestContextImpl::ClearSchemeHandlerFactories() {
  state_->ClearFactories();
  return true;
}

namespace {
// Posts to the UI thread, so the client hears there whichever thread it called from; a null
// callback is ignored.
void Complete(CefRefPtr<CefCompletionCallback> callback) {
  if (callback)
    PostTo(TID_UI, [callback]() { callback->OnComplete(); });
}
}  // namespace

void RequestContextImpl::ClearCertificateExceptions(
    CefRefPtr<CefCompletionCallback> callback) {
  Complete(callback);
}
void RequestContextImpl::ClearHttpAuthCredentials(
    CefRefPtr<CefCompletionCallback> callback) {
  Complete(callback);
}
void RequestContextImpl::CloseAllConnections(
    CefRefPtr<CefCompletionCallback> callback) {
  Complete(callback);
}

void RequestContextImpl::ResolveHost(const CefString& origin,
                                     CefRefPtr<CefResolveCallback> callback) {
  if (!callback)
    return;
  const QString host = QUrl(QString::fromStdString(origin.ToString())).host();
  // The lookup is started from the UI thread with the application object as its context, so the
  // answer comes on that object's thread. An address without a host is reported through the
  // callback too, with an empty list.
  PostTo(TID_UI, [host, callback]() {
    if (host.isEmpty()) {
      callback->OnResolveCompleted(ERR_INVALID_URL, {});
      return;
    }
    // Qt's host cache is the one the network manager's connections use, so
    // a request made right after this reaches the addresses reported here.
    QHostInfo::lookupHost(
        host, QCoreApplication::instance(), [callback](const QHostInfo& info) {
          std::vector<CefString> addresses;
          for (const QHostAddress& address : info.addresses())
            addresses.push_back(address.toString().toStdString());
          // An answer without an error but also without addresses counts as not resolved.
          const bool found =
              info.error() == QHostInfo::NoError && !addresses.empty();
          callback->OnResolveCompleted(found ? ERR_NONE : ERR_NAME_NOT_RESOLVED,
                                       addresses);
        });
  });
}

CefRefPtr<CefValue> RequestContextImpl::GetWebsiteSetting(
    const CefString& requesting_url,
    const CefString& top_level_url,
    cef_content_setting_types_t content_type) {
  CEF_REQUIRE_UI_THREAD();
  return state_->GetWebsiteSetting(requesting_url, top_level_url, content_type);
}

void RequestContextImpl::SetWebsiteSetting(
    const CefString& requesting_url,
    const CefString& top_level_url,
    cef_content_setting_types_t content_type,
    CefRefPtr<CefValue> value) {
  // May be called from any thread. The task takes copies of the strings and a reference to the
  // state instead of this, so the context may be gone by the time it runs.
  RunOn(TID_UI, [state = state_, requesting = requesting_url.ToString(),
                 top = top_level_url.ToString(), content_type, value]() {
    state->SetWebsiteSetting(requesting, top, content_type, value);
    // Follows the store, so that what is worked out anew from AllowsPopupsFrom sees the new value.
    if (content_type == CEF_CONTENT_SETTING_TYPE_POPUPS)
      BrowserImpl::RefreshWindowOpening();
  });
}

cef_content_setting_values_t RequestContextImpl::GetContentSetting(
    const CefString& requesting_url,
    const CefString& top_level_url,
    cef_content_setting_types_t content_type) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefValue> value =
      state_->GetWebsiteSetting(requesting_url, top_level_url, content_type);
  // SetWebsiteSetting can store values of any type under the same key; one that is no integer
  // reads as the default.
  return value && value->GetType() == VTYPE_INT
             ? static_cast<cef_content_setting_values_t>(value->GetInt())
             : CEF_CONTENT_SETTING_VALUE_DEFAULT;
}

bool RequestContextImpl::AllowsPopupsFrom(const std::string& page_url) {
  CEF_REQUIRE_UI_THREAD();
  auto origin = [](const std::string& url) {
    const QUrl parsed(QString::fromStdString(url));
    return std::make_tuple(parsed.scheme(), parsed.host(), parsed.port());
  };
  const auto page_origin = origin(page_url);
  // An address without a scheme, such as an empty one, gets no pop-ups; otherwise it would equal a
  // setting stored under an empty address.
  if (std::get<0>(page_origin).isEmpty()) {
    return false;
  }
  // The key's top-level address is not compared, so an allowance stored under any top-level page
  // counts.
  for (const auto& [key, value] : state_->website_settings()) {
    if (std::get<2>(key) == CEF_CONTENT_SETTING_TYPE_POPUPS &&
        value->GetType() == VTYPE_INT &&
        value->GetInt() == CEF_CONTENT_SETTING_VALUE_ALLOW &&
        origin(std::get<0>(key)) == page_origin) {
      return true;
    }
  }
  return false;
}

void RequestContextImpl::SetContentSetting(
    const CefString& requesting_url,
    const CefString& top_level_url,
    cef_content_setting_types_t content_type,
    cef_content_setting_values_t value) {
  // For the default value this stays null, which removes the setting; GetContentSetting then
  // answers with the default again.
  CefRefPtr<CefValue> stored;
  if (value != CEF_CONTENT_SETTING_VALUE_DEFAULT) {
    stored = CefValue::Create();
    stored->SetInt(value);
  }
  SetWebsiteSetting(requesting_url, top_level_url, content_type, stored);
}

CefRefPtr<CefMediaRouter> RequestContextImpl::GetMediaRouter(
    CefRefPtr<CefCompletionCallback> callback) {
  // One router for every context: there are no devices to tell apart.
  return CefMediaRouter::GetGlobalMediaRouter(callback);
}

CefRefPtr<CefRegistration> RequestContextImpl::AddSettingObserver(
    CefRefPtr<CefSettingObserver> observer) {
  CEF_REQUIRE_UI_THREAD();
  return state_->AddSettingObserver(observer);
}

CefRefPtr<CefRegistration> RequestContextImpl::AddPreferenceObserver(
    const CefString& name,
    CefRefPtr<CefPreferenceObserver> observer) {
  CEF_REQUIRE_UI_THREAD();
  return state_->preferences().AddObserver(name, observer);
}

void RequestContextImpl::SetChromeColorScheme(cef_color_variant_t variant,
                                              cef_color_t user_color) {
  // Kept in the state, so contexts that share storage also share their colours.
  RunOn(TID_UI, [state = state_, variant, user_color]() {
    state->color_variant = variant;
    state->user_color = user_color;
  });
}
cef_color_variant_t RequestContextImpl::GetChromeColorSchemeMode() {
  CEF_REQUIRE_UI_THREAD();
  cef_color_variant_t v = state_->color_variant;
  // The mode is only system, light or dark, which come first in the enumeration. Any later
  // variant, such as tonal spot, reads as system here, while GetChromeColorSchemeVariant returns
  // it unchanged.
  return v <= CEF_COLOR_VARIANT_DARK ? v : CEF_COLOR_VARIANT_SYSTEM;
}
cef_color_t RequestContextImpl::GetChromeColorSchemeColor() {
  CEF_REQUIRE_UI_THREAD();
  return state_->user_color;
}
cef_color_variant_t RequestContextImpl::GetChromeColorSchemeVariant() {
  CEF_REQUIRE_UI_THREAD();
  return state_->color_variant;
}

// Context preferences: the application's and the engine's.
bool RequestContextImpl::HasPreference(const CefString& name) {
  // This and the methods below work on the state's store, so a preference set through one context
  // shows in the others that share its storage.
  CEF_REQUIRE_UI_THREAD();
  return state_->preferences().Has(name);
}
CefRefPtr<CefValue> RequestContextImpl::GetPreference(const CefString& name) {
  CEF_REQUIRE_UI_THREAD();
  return state_->preferences().Get(name);
}
CefRefPtr<CefDictionaryValue> RequestContextImpl::GetAllPreferences(
    bool include_defaults) {
  CEF_REQUIRE_UI_THREAD();
  return state_->preferences().GetAll(include_defaults);
}
bool RequestContextImpl::CanSetPreference(const CefString& name) {
  return HasPreference(name);
}
bool RequestContextImpl::SetPreference(const CefString& name,
                                       CefRefPtr<CefValue> value,
                                       CefString& error) {
  CEF_REQUIRE_UI_THREAD();
  std::string text;
  const bool ok = state_->preferences().Set(name, value, &text);
  error = text;
  return ok;
}

}  // namespace cefqt

CefRefPtr<CefRequestContext> CefRequestContext::GetGlobalContext() {
  // The lock is let go before StorageFor, which takes the same lock, and taken again to publish
  // the context.
  std::string path;
  {
    std::lock_guard<std::mutex> guard(cefqt::g_contexts_lock);
    if (cefqt::g_global_context)
      return cefqt::g_global_context.get();
    path = cefqt::g_global_cache_path;
  }
  // The empty language list makes StorageFor use the application-wide one.
  auto state = cefqt::StorageFor(path, std::string());
  std::lock_guard<std::mutex> guard(cefqt::g_contexts_lock);
  // Checked again because another thread may have made the context while the lock was free; the
  // first one stays and both callers get it.
  if (!cefqt::g_global_context)
    cefqt::g_global_context =
        new cefqt::RequestContextImpl(state, nullptr, true);
  return cefqt::g_global_context.get();
}

namespace {
void NotifyInitialized(CefRefPtr<CefRequestContext> context,
                       CefRefPtr<CefRequestContextHandler> handler) {
  if (!handler)
    return;
  // The task holds references to both, so the context exists when the handler is told, even if the
  // caller has dropped it by then.
  cefqt::PostTo(TID_UI, [context, handler]() {
    handler->OnRequestContextInitialized(context);
  });
}
}  // namespace

CefRefPtr<CefRequestContext> CefRequestContext::CreateContext(
    const CefRequestContextSettings& settings,
    CefRefPtr<CefRequestContextHandler> handler) {
  // Without a cache path each call gets a new in-memory storage; with one, the context joins the
  // state already on that folder.
  auto state =
      cefqt::StorageFor(cefqt::CanonicalPath(settings.cache_path.ToString()),
                        settings.accept_language_list.ToString());
  CefRefPtr<CefRequestContext> context =
      new cefqt::RequestContextImpl(state, handler, false);
  NotifyInitialized(context, handler);
  return context;
}

CefRefPtr<CefRequestContext> CefRequestContext::CreateContext(
    CefRefPtr<CefRequestContext> other,
    CefRefPtr<CefRequestContextHandler> handler) {
  // Checked here because Get would take a null context for the global one and share its storage.
  if (!other)
    return nullptr;
  CefRefPtr<CefRequestContext> context = new cefqt::RequestContextImpl(
      cefqt::RequestContextImpl::Get(other)->state(), handler, false);
  NotifyInitialized(context, handler);
  return context;
}
