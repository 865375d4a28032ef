// Request contexts over web engine profiles: one profile per storage folder,
// an off-the-record profile for each in-memory context.
#ifndef CEFQT_BROWSER_REQUEST_CONTEXT_IMPL_H_
#define CEFQT_BROWSER_REQUEST_CONTEXT_IMPL_H_

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "include/cef_request_context.h"
#include "include/cef_scheme.h"
#include "preferences/preference_store.h"

class QWebEngineProfile;

namespace cefqt {

class SchemeHandlerQt;

// The storage shared by every context created over the same folder (or by
// CreateContext(other, ...)).
class ProfileState : public std::enable_shared_from_this<ProfileState> {
 public:
  ProfileState(const std::string& cache_path,
               const std::string& accept_language_list);
  ~ProfileState();

  const std::string& cache_path() const { return cache_path_; }
  // UI thread; made on first use.
  QWebEngineProfile* profile();

  // Scheme handler factories of the contexts over this storage; any thread.
  void SetFactory(const std::string& scheme,
                  const std::string& domain,
                  CefRefPtr<CefSchemeHandlerFactory> factory);
  void ClearFactories();
  CefRefPtr<CefSchemeHandlerFactory> FindFactory(const std::string& scheme,
                                                 const std::string& host);

  // The handlers of the contexts over this storage, in the order the contexts
  // were made; they judge the requests that belong to no page. Any thread.
  void AddContextHandler(const void* context,
                         CefRefPtr<CefRequestContextHandler> handler);
  void RemoveContextHandler(const void* context);
  std::vector<CefRefPtr<CefRequestContextHandler>> ContextHandlers();

  // Context preferences and settings; UI thread.
  PreferenceStore& preferences() { return preferences_; }
  CefRefPtr<CefValue> GetWebsiteSetting(const std::string& requesting_url,
                                        const std::string& top_level_url,
                                        int content_type);
  void SetWebsiteSetting(const std::string& requesting_url,
                         const std::string& top_level_url,
                         int content_type,
                         CefRefPtr<CefValue> value);
  CefRefPtr<CefRegistration> AddSettingObserver(
      CefRefPtr<CefSettingObserver> observer);
  const std::map<std::tuple<std::string, std::string, int>,
                 CefRefPtr<CefValue>>&
  website_settings() const {
    return website_settings_;
  }
  cef_color_variant_t color_variant = CEF_COLOR_VARIANT_SYSTEM;
  cef_color_t user_color = 0;

 private:
  const std::string cache_path_;
  QWebEngineProfile* profile_ = nullptr;
  SchemeHandlerQt* scheme_handler_ = nullptr;
  std::mutex lock_;
  std::map<std::pair<std::string, std::string>,
           CefRefPtr<CefSchemeHandlerFactory>>
      factories_;
  std::vector<std::pair<const void*, CefRefPtr<CefRequestContextHandler>>>
      context_handlers_;
  // The Chromium preferences the web engine has an equivalent for.
  void RegisterEnginePreferences();
  void ApplyEnginePreferences();

  const std::string accept_language_list_;
  PreferenceStore preferences_;
  std::map<std::tuple<std::string, std::string, int>, CefRefPtr<CefValue>>
      website_settings_;
  struct SettingObservers;
  std::shared_ptr<SettingObservers> setting_observers_;
};

class RequestContextImpl : public CefRequestContext {
 public:
  RequestContextImpl(std::shared_ptr<ProfileState> state,
                     CefRefPtr<CefRequestContextHandler> handler,
                     bool is_global);
  ~RequestContextImpl() override;

  // The context's implementation, or the global one for null.
  static CefRefPtr<RequestContextImpl> Get(
      CefRefPtr<CefRequestContext> context);
  // Drops every profile; at engine shutdown, after the last page is gone.
  static void ShutdownAll();

  std::shared_ptr<ProfileState> state() const { return state_; }

  // Whether the pop-up content setting of |page_url|'s origin is "allow":
  // such a page may open windows without a user gesture. UI thread.
  bool AllowsPopupsFrom(const std::string& page_url);
  QWebEngineProfile* profile() { return state_->profile(); }

  // CefPreferenceManager:
  bool HasPreference(const CefString& name) override;
  CefRefPtr<CefValue> GetPreference(const CefString& name) override;
  CefRefPtr<CefDictionaryValue> GetAllPreferences(
      bool include_defaults) override;
  bool CanSetPreference(const CefString& name) override;
  bool SetPreference(const CefString& name,
                     CefRefPtr<CefValue> value,
                     CefString& error) override;

  // CefRequestContext:
  bool IsSame(CefRefPtr<CefRequestContext> other) override;
  bool IsSharingWith(CefRefPtr<CefRequestContext> other) override;
  bool IsGlobal() override;
  CefRefPtr<CefRequestContextHandler> GetHandler() override;
  CefString GetCachePath() override;
  CefRefPtr<CefRegistration> AddPreferenceObserver(
      const CefString& name,
      CefRefPtr<CefPreferenceObserver> observer) override;
  CefRefPtr<CefRegistration> AddSettingObserver(
      CefRefPtr<CefSettingObserver> observer) override;
  CefRefPtr<CefMediaRouter> GetMediaRouter(
      CefRefPtr<CefCompletionCallback> callback) override;
  bool RegisterSchemeHandlerFactory(
      const CefString& scheme_name,
      const CefString& domain_name,
      CefRefPtr<CefSchemeHandlerFactory> factory) override;
  bool ClearSchemeHandlerFactories() override;
  void ClearCertificateExceptions(
      CefRefPtr<CefCompletionCallback> callback) override;
  void ClearHttpAuthCredentials(
      CefRefPtr<CefCompletionCallback> callback) override;
  void CloseAllConnections(CefRefPtr<CefCompletionCallback> callback) override;
  void ResolveHost(const CefString& origin,
                   CefRefPtr<CefResolveCallback> callback) override;
  CefRefPtr<CefValue> GetWebsiteSetting(
      const CefString& requesting_url,
      const CefString& top_level_url,
      cef_content_setting_types_t content_type) override;
  void SetWebsiteSetting(const CefString& requesting_url,
                         const CefString& top_level_url,
                         cef_content_setting_types_t content_type,
                         CefRefPtr<CefValue> value) override;
  cef_content_setting_values_t GetContentSetting(
      const CefString& requesting_url,
      const CefString& top_level_url,
      cef_content_setting_types_t content_type) override;
  void SetContentSetting(const CefString& requesting_url,
                         const CefString& top_level_url,
                         cef_content_setting_types_t content_type,
                         cef_content_setting_values_t value) override;
  void SetChromeColorScheme(cef_color_variant_t variant,
                            cef_color_t user_color) override;
  cef_color_variant_t GetChromeColorSchemeMode() override;
  cef_color_t GetChromeColorSchemeColor() override;
  cef_color_variant_t GetChromeColorSchemeVariant() override;

 private:
  std::shared_ptr<ProfileState> state_;
  CefRefPtr<CefRequestContextHandler> handler_;
  const bool is_global_;
  IMPLEMENT_REFCOUNTING(RequestContextImpl);
};

// Global settings the contexts need; set by the engine's initialisation.
// |accept_language_list| comes from CefSettings ("lang").
void SetRequestContextDefaults(const std::string& global_cache_path,
                               const std::string& accept_language_list);

}  // namespace cefqt

#endif  // CEFQT_BROWSER_REQUEST_CONTEXT_IMPL_H_
