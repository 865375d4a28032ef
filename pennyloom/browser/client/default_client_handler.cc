/*
 * Decides what becomes of a page's popup: the engine keeps it, it is refused, or the window opener
 * prepares a root window for it. The Alloy style is settled once, at construction, and passed on
 * to each window prepared here.
 */
#include "pennyloom/browser/client/default_client_handler.h"

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "include/cef_task.h"
#include "pennyloom/browser/client/main_context.h"
#include "shared/common/client_switches.h"

namespace client {

// An explicit false counts as a choice; only an absent value falls back to the global setting.
DefaultClientHandler::DefaultClientHandler(std::optional<bool> use_alloy_style)
    : use_alloy_style_(use_alloy_style.has_value()
                           ? *use_alloy_style
                           : MainContext::Get()->UseAlloyStyleGlobal()) {}

// static
CefRefPtr<DefaultClientHandler> DefaultClientHandler::GetForClient(
    CefRefPtr<CefClient> client) {
  auto base = BaseClientHandler::GetForClient(client);
  // The address of the type key identifies the concrete class, which is what makes the downcast
  // valid. A null or different handler gives null.
  if (base && base->GetTypeKey() == &kTypeKey) {
    return static_cast<DefaultClientHandler*>(base.get());
  }
  return nullptr;
}

bool DefaultClientHandler::OnBeforePopup(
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
    bool* no_javascript_access) {
  CHECK(CefCurrentlyOn(TID_UI));

  // Popups the engine handles itself leave before the refusal check and get no root window.
  if (UseEngineDefaultPopup(target_disposition, client)) {
    return false;
  }
  if (IsRefusedPopupTarget(
          target_url, frame ? frame->GetURL().ToString() : std::string())) {
    LOG(WARNING) << "Refused a web page's popup";
    // True cancels the popup, whereas false lets its creation go on.
    return true;
  }

  const bool with_controls = !CefCommandLine::GetGlobalCommandLine()->HasSwitch(
      switches::kHideControls);
  // The manager keeps the window; the popup proceeds either way.
  MainContext::Get()->GetWindowOpener()->OpenPopupWindow(
      MainContext::Get()->UseViewsGlobal(), use_alloy_style_, with_controls,
      /*with_osr=*/false, browser->GetIdentifier(), popup_id,
      /*is_devtools=*/false, popupFeatures, windowInfo, client, settings);
  return false;
}

}  // namespace client
