#ifndef CEF_INCLUDE_CEF_REQUEST_CONTEXT_H_
#define CEF_INCLUDE_CEF_REQUEST_CONTEXT_H_

#include <vector>

#include "include/cef_base.h"
#include "include/cef_callback.h"
#include "include/cef_preference.h"
#include "include/cef_request_context_handler.h"
#include "include/cef_values.h"
#include "include/internal/cef_types_browser.h"

class CefMediaRouter;
class CefSchemeHandlerFactory;

// Hears the result of CefRequestContext::ResolveHost; UI thread.
class CefResolveCallback : public virtual CefBaseRefCounted {
 public:
  // |resolved_ips| holds every address of the host, textual, when |result|
  // is ERR_NONE.
  virtual void OnResolveCompleted(
      cef_errorcode_t result,
      const std::vector<CefString>& resolved_ips) = 0;
};

// Hears changes of content settings; UI thread.
class CefSettingObserver : public virtual CefBaseRefCounted {
 public:
  virtual void OnSettingChanged(const CefString& requesting_url,
                                const CefString& top_level_url,
                                cef_content_setting_types_t content_type) = 0;
};

// The storage, cache and per-profile state that browsers share. Contexts with
// the same cache path share one storage; a context with an empty cache path
// keeps everything in memory. All methods may be called on any thread unless
// noted.
class CefRequestContext : public CefPreferenceManager {
 public:
  static CefRefPtr<CefRequestContext> GetGlobalContext();
  static CefRefPtr<CefRequestContext> CreateContext(
      const CefRequestContextSettings& settings,
      CefRefPtr<CefRequestContextHandler> handler);
  // A new context that shares the storage of `other`.
  static CefRefPtr<CefRequestContext> CreateContext(
      CefRefPtr<CefRequestContext> other,
      CefRefPtr<CefRequestContextHandler> handler);

  virtual bool IsSame(CefRefPtr<CefRequestContext> other) = 0;
  virtual bool IsSharingWith(CefRefPtr<CefRequestContext> other) = 0;
  virtual bool IsGlobal() = 0;
  virtual CefRefPtr<CefRequestContextHandler> GetHandler() = 0;
  virtual CefString GetCachePath() = 0;

  // Replaces any factory registered for the same scheme and domain on this
  // context. Context factories are consulted before global ones.
  virtual bool RegisterSchemeHandlerFactory(
      const CefString& scheme_name,
      const CefString& domain_name,
      CefRefPtr<CefSchemeHandlerFactory> factory) = 0;
  virtual bool ClearSchemeHandlerFactories() = 0;

  virtual void ClearCertificateExceptions(
      CefRefPtr<CefCompletionCallback> callback) = 0;
  virtual void ClearHttpAuthCredentials(
      CefRefPtr<CefCompletionCallback> callback) = 0;
  virtual void CloseAllConnections(
      CefRefPtr<CefCompletionCallback> callback) = 0;

  // Resolves the host of |origin| (a URL) with the resolver this context's
  // requests use, so a request made soon after reaches the same addresses.
  virtual void ResolveHost(const CefString& origin,
                           CefRefPtr<CefResolveCallback> callback) = 0;

  virtual CefRefPtr<CefValue> GetWebsiteSetting(
      const CefString& requesting_url,
      const CefString& top_level_url,
      cef_content_setting_types_t content_type) = 0;
  virtual void SetWebsiteSetting(const CefString& requesting_url,
                                 const CefString& top_level_url,
                                 cef_content_setting_types_t content_type,
                                 CefRefPtr<CefValue> value) = 0;
  virtual cef_content_setting_values_t GetContentSetting(
      const CefString& requesting_url,
      const CefString& top_level_url,
      cef_content_setting_types_t content_type) = 0;
  virtual void SetContentSetting(const CefString& requesting_url,
                                 const CefString& top_level_url,
                                 cef_content_setting_types_t content_type,
                                 cef_content_setting_values_t value) = 0;

  // Observes every content setting of the context until the registration is
  // released. UI thread.
  virtual CefRefPtr<CefRegistration> AddSettingObserver(
      CefRefPtr<CefSettingObserver> observer) = 0;

  // The media router of this context's browsers.
  virtual CefRefPtr<CefMediaRouter> GetMediaRouter(
      CefRefPtr<CefCompletionCallback> callback) = 0;

  virtual void SetChromeColorScheme(cef_color_variant_t variant,
                                    cef_color_t user_color) = 0;
  virtual cef_color_variant_t GetChromeColorSchemeMode() = 0;
  virtual cef_color_t GetChromeColorSchemeColor() = 0;
  virtual cef_color_variant_t GetChromeColorSchemeVariant() = 0;
};

#endif  // CEF_INCLUDE_CEF_REQUEST_CONTEXT_H_
