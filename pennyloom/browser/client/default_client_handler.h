#ifndef PENNYLOOM_BROWSER_CLIENT_DEFAULT_CLIENT_HANDLER_H_
#define PENNYLOOM_BROWSER_CLIENT_DEFAULT_CLIENT_HANDLER_H_

#include <optional>

#include "pennyloom/browser/client/base_client_handler.h"

namespace client {

// The minimal handler of browsers that are not a root window's own: default
// popups, browsers the engine creates without a client, the overlay browser,
// and the base of the tab, tab-strip and sidebar handlers. Every popup of its
// browsers becomes a popup root window.
class DefaultClientHandler : public BaseClientHandler {
 public:
  // Without a value, the global style choice applies.
  explicit DefaultClientHandler(
      std::optional<bool> use_alloy_style = std::nullopt);

  // |client| when it is exactly a DefaultClientHandler (not a subclass), else
  // null.
  static CefRefPtr<DefaultClientHandler> GetForClient(
      CefRefPtr<CefClient> client);

  // CefLifeSpanHandler:
  bool OnBeforePopup(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      int popup_id,
      const CefString& target_url,
      const CefString& target_frame_name,
      CefLifeSpanHandler::WindowOpenDisposition target_disposition,
      bool user_gesture,
      const CefPopupFeatures& popupFeatures,
      CefWindowInfo& windowInfo,
      CefRefPtr<CefClient>& client,
      CefBrowserSettings& settings,
      CefRefPtr<CefDictionaryValue>& extra_info,
      bool* no_javascript_access) override;

  const void* GetTypeKey() const override { return &kTypeKey; }

 protected:
  bool use_alloy_style() const { return use_alloy_style_; }

 private:
  static constexpr int kTypeKey = 0;

  const bool use_alloy_style_;

  IMPLEMENT_REFCOUNTING(DefaultClientHandler);
  DISALLOW_COPY_AND_ASSIGN(DefaultClientHandler);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_DEFAULT_CLIENT_HANDLER_H_
