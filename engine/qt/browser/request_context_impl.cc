#include "browser/request_context_impl.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "browser/preference_manager.h"
#include "browser/scheme_impl.h"
#include "browser/thread_util.h"
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {

namespace {

std::mutex g_contexts_lock;
std::string g_global_cache_path;
CefRefPtr<RequestContextImpl> g_global_context;
// One storage per folder; in-memory storages are never shared by path.
std::map<std::string, std::weak_ptr<ProfileState>>& Storages() {
  static auto* storages =
      new std::map<std::string, std::weak_ptr<ProfileState>>();
  return *storages;
}
std::vector<std::shared_ptr<ProfileState>>& LiveStorages() {
  static auto* live = new std::vector<std::shared_ptr<ProfileState>>();
  return *live;
}

std::shared_ptr<ProfileState> StorageFor(const std::string& cache_path) {
  std::lock_guard<std::mutex> guard(g_contexts_lock);
  if (!cache_path.empty()) {
    auto it = Storages().find(cache_path);
    if (it != Storages().end()) {
      if (auto state = it->second.lock())
        return state;
    }
  }
  auto state = std::make_shared<ProfileState>(cache_path);
  RegisterContextPreferences(&state->preferences());
  if (!cache_path.empty())
    Storages()[cache_path] = state;
  // Profiles live until the engine shuts down: pages may outlive contexts.
  LiveStorages().push_back(state);
  return state;
}

std::string CanonicalPath(const std::string& path) {
  if (path.empty())
    return path;
  return QDir::cleanPath(QDir(QString::fromStdString(path)).absolutePath())
      .toStdString();
}

}  // namespace

// ---- ProfileState ----

ProfileState::ProfileState(const std::string& cache_path)
    : cache_path_(cache_path) {}

ProfileState::~ProfileState() {
  // Pages were closed and deleted first (engine shutdown).
  delete profile_;
}

QWebEngineProfile* ProfileState::profile() {
  CEF_REQUIRE_UI_THREAD();
  if (profile_)
    return profile_;
  if (cache_path_.empty()) {
    profile_ = new QWebEngineProfile();  // Off the record.
  } else {
    const QString path = QString::fromStdString(cache_path_);
    QDir().mkpath(path);
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16));
    profile_ = new QWebEngineProfile(QStringLiteral("cefqt-") + name);
    profile_->setPersistentStoragePath(path);
    profile_->setCachePath(path + QStringLiteral("/Cache"));
    profile_->setPersistentCookiesPolicy(
        QWebEngineProfile::AllowPersistentCookies);
  }
  scheme_handler_ = new SchemeHandlerQt(this, profile_);
  for (const std::string& scheme : CustomSchemeNames()) {
    profile_->installUrlSchemeHandler(QByteArray::fromStdString(scheme),
                                      scheme_handler_);
  }
  return profile_;
}

void ProfileState::SetFactory(const std::string& scheme,
                              const std::string& domain,
                              CefRefPtr<CefSchemeHandlerFactory> factory) {
  std::lock_guard<std::mutex> guard(lock_);
  if (factory)
    factories_[{scheme, domain}] = factory;
  else
    factories_.erase({scheme, domain});
}

void ProfileState::ClearFactories() {
  std::lock_guard<std::mutex> guard(lock_);
  factories_.clear();
}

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

void SetRequestContextDefaults(const std::string& global_cache_path) {
  std::lock_guard<std::mutex> guard(g_contexts_lock);
  g_global_cache_path = CanonicalPath(global_cache_path);
}

RequestContextImpl::RequestContextImpl(
    std::shared_ptr<ProfileState> state,
    CefRefPtr<CefRequestContextHandler> handler,
    bool is_global)
    : state_(std::move(state)), handler_(handler), is_global_(is_global) {}

CefRefPtr<RequestContextImpl> RequestContextImpl::Get(
    CefRefPtr<CefRequestContext> context) {
  if (context)
    return static_cast<RequestContextImpl*>(context.get());
  return static_cast<RequestContextImpl*>(
      CefRequestContext::GetGlobalContext().get());
}

void RequestContextImpl::ShutdownAll() {
  CEF_REQUIRE_UI_THREAD();
  // Closed pages must be gone before their profiles.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
  state_->SetFactory(scheme, domain, factory);
  return true;
}

bool RequestContextImpl::ClearSchemeHandlerFactories() {
  state_->ClearFactories();
  return true;
}

namespace {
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

CefRefPtr<CefValue> RequestContextImpl::GetWebsiteSetting(
    const CefString& requesting_url,
    const CefString& top_level_url,
    cef_content_setting_types_t content_type) {
  return nullptr;
}
void RequestContextImpl::SetWebsiteSetting(
    const CefString& requesting_url,
    const CefString& top_level_url,
    cef_content_setting_types_t content_type,
    CefRefPtr<CefValue> value) {}

cef_content_setting_values_t RequestContextImpl::GetContentSetting(
    const CefString& requesting_url,
    const CefString& top_level_url,
    cef_content_setting_types_t content_type) {
  CEF_REQUIRE_UI_THREAD();
  auto& settings = state_->content_settings();
  auto it = settings.find({requesting_url.ToString(), content_type});
  return it == settings.end()
             ? CEF_CONTENT_SETTING_VALUE_DEFAULT
             : static_cast<cef_content_setting_values_t>(it->second);
}

bool RequestContextImpl::AllowsPopupsFrom(const std::string& page_url) {
  CEF_REQUIRE_UI_THREAD();
  auto origin = [](const std::string& url) {
    const QUrl parsed(QString::fromStdString(url));
    return std::make_tuple(parsed.scheme(), parsed.host(), parsed.port());
  };
  const auto page_origin = origin(page_url);
  if (std::get<0>(page_origin).isEmpty()) {
    return false;
  }
  for (const auto& [key, value] : state_->content_settings()) {
    if (key.second == CEF_CONTENT_SETTING_TYPE_POPUPS &&
        value == CEF_CONTENT_SETTING_VALUE_ALLOW &&
        origin(key.first) == page_origin) {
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
  // Kept for GetContentSetting and the pop-up blocker.
  RunOn(TID_UI, [state = state_, url = requesting_url.ToString(), content_type,
                 value]() {
    state->content_settings()[{url, content_type}] = value;
  });
}

void RequestContextImpl::SetChromeColorScheme(cef_color_variant_t variant,
                                              cef_color_t user_color) {
  RunOn(TID_UI, [state = state_, variant, user_color]() {
    state->color_variant = variant;
    state->user_color = user_color;
  });
}
cef_color_variant_t RequestContextImpl::GetChromeColorSchemeMode() {
  CEF_REQUIRE_UI_THREAD();
  cef_color_variant_t v = state_->color_variant;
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

// Context preferences: only names registered for request contexts exist.
bool RequestContextImpl::HasPreference(const CefString& name) {
  CEF_REQUIRE_UI_THREAD();
  return state_->preferences().count(name.ToString()) > 0;
}
CefRefPtr<CefValue> RequestContextImpl::GetPreference(const CefString& name) {
  CEF_REQUIRE_UI_THREAD();
  auto it = state_->preferences().find(name.ToString());
  return it == state_->preferences().end() ? nullptr : it->second->Copy();
}
CefRefPtr<CefDictionaryValue> RequestContextImpl::GetAllPreferences(
    bool include_defaults) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefDictionaryValue> all = CefDictionaryValue::Create();
  for (auto& entry : state_->preferences())
    all->SetValue(entry.first, entry.second->Copy());
  return all;
}
bool RequestContextImpl::CanSetPreference(const CefString& name) {
  return HasPreference(name);
}
bool RequestContextImpl::SetPreference(const CefString& name,
                                       CefRefPtr<CefValue> value,
                                       CefString& error) {
  CEF_REQUIRE_UI_THREAD();
  auto it = state_->preferences().find(name.ToString());
  if (it == state_->preferences().end()) {
    error = "Trying to modify an unregistered preference";
    return false;
  }
  if (value && value->GetType() != it->second->GetType()) {
    error = "Wrong type for preference";
    return false;
  }
  if (value)
    it->second = value->Copy();
  return true;
}

}  // namespace cefqt

CefRefPtr<CefRequestContext> CefRequestContext::GetGlobalContext() {
  std::string path;
  {
    std::lock_guard<std::mutex> guard(cefqt::g_contexts_lock);
    if (cefqt::g_global_context)
      return cefqt::g_global_context.get();
    path = cefqt::g_global_cache_path;
  }
  auto state = cefqt::StorageFor(path);
  std::lock_guard<std::mutex> guard(cefqt::g_contexts_lock);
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
  cefqt::PostTo(TID_UI, [context, handler]() {
    handler->OnRequestContextInitialized(context);
  });
}
}  // namespace

CefRefPtr<CefRequestContext> CefRequestContext::CreateContext(
    const CefRequestContextSettings& settings,
    CefRefPtr<CefRequestContextHandler> handler) {
  auto state =
      cefqt::StorageFor(cefqt::CanonicalPath(settings.cache_path.ToString()));
  CefRefPtr<CefRequestContext> context =
      new cefqt::RequestContextImpl(state, handler, false);
  NotifyInitialized(context, handler);
  return context;
}

CefRefPtr<CefRequestContext> CefRequestContext::CreateContext(
    CefRefPtr<CefRequestContext> other,
    CefRefPtr<CefRequestContextHandler> handler) {
  if (!other)
    return nullptr;
  CefRefPtr<CefRequestContext> context = new cefqt::RequestContextImpl(
      cefqt::RequestContextImpl::Get(other)->state(), handler, false);
  NotifyInitialized(context, handler);
  return context;
}
