/*
 * Decides what becomes of the popups and DevTools windows a browser asks for, and passes the other
 * life-span events to the ClientHandler that owns it. Both kinds of window go through
 * CreatePopupWindow, which gives the window opener the engine's window info, client and settings
 * by reference so that it can adjust them.
 */
#include "pennyloom/browser/client/client_life_span_handler.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/client_handler.h"
#include "pennyloom/browser/client/main_context.h"

namespace client {

bool ClientLifeSpanHandler::OnBeforePopup(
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

  // False with nothing changed leaves the popup entirely to the engine.
  if (BaseClientHandler::UseEngineDefaultPopup(target_disposition, client)) {
    return false;
  }
  // A missing opener frame counts as an empty opener URL. True cancels the popup.
  if (BaseClientHandler::IsRefusedPopupTarget(
          target_url, frame ? frame->GetURL().ToString() : std::string())) {
    LOG(WARNING) << "Refused a web page's popup";
    return true;
  }

  // The popup proceeds whether or not a root window was made.
  CreatePopupWindow(browser, popup_id, /*is_devtools=*/false, popupFeatures,
                    windowInfo, client, settings);
  return false;
}

void ClientLifeSpanHandler::OnBeforePopupAborted(CefRefPtr<CefBrowser> browser,
                                                 int popup_id) {
  handler_->OnBeforePopupAborted(browser, popup_id);
}

void ClientLifeSpanHandler::OnBeforeDevToolsPopup(
    CefRefPtr<CefBrowser> browser,
    CefWindowInfo& windowInfo,
    CefRefPtr<CefClient>& client,
    CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue>& extra_info,
    bool* use_default_window) {
  // A DevTools window has no popup id and no requested features, so -1 and a default set stand in
  // for them.
  CHECK(CefCurrentlyOn(TID_UI));
  CefPopupFeatures popup_features;
  if (!CreatePopupWindow(browser, /*popup_id=*/-1, /*is_devtools=*/true,
                         popup_features, windowInfo, client, settings)) {
    // The engine's own window.
    *use_default_window = true;
  }
}

void ClientLifeSpanHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  // The handler's: the message router, offline mode, the delegate.
  handler_->OnAfterCreated(browser);
}

// Tells the owner that closing has begun; OnBeforeClose later reports that it is done.
bool ClientLifeSpanHandler::DoClose(CefRefPtr<CefBrowser> browser) {
  CHECK(CefCurrentlyOn(TID_UI));
  handler_->NotifyBrowserClosing(browser);
  // The engine goes on closing the browser.
  return false;
}

void ClientLifeSpanHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  // The handler's: the browser's popups, the message router, the delegate.
  handler_->OnBeforeClose(browser);
}

bool ClientLifeSpanHandler::CreatePopupWindow(
    CefRefPtr<CefBrowser> browser,
    int popup_id,
    bool is_devtools,
    const CefPopupFeatures& popupFeatures,
    CefWindowInfo& windowInfo,
    CefRefPtr<CefClient>& client,
    CefBrowserSettings& settings) {
  CHECK(CefCurrentlyOn(TID_UI));
  // A popup id is unique only within its opener, so the opener's identifier goes with it. DevTools
  // windows get no controls: with_controls true and is_devtools true give false.
  return MainContext::Get()->GetWindowOpener()->OpenPopupWindow(
      handler_->use_views(), handler_->use_alloy_style(),
      handler_->with_controls() && !is_devtools, handler_->is_osr(),
      browser->GetIdentifier(), popup_id, is_devtools, popupFeatures,
      windowInfo, client, settings);
}

}  // namespace client
