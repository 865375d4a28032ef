/*
 * Receives the engine's callbacks for a window's tab browsers and passes most of them to the
 * shared tab manager, which holds the tab state. Where the return value matters, the answer is
 * settled here: whether a popup or new tab may open, whether a request is cancelled, and whether a
 * key is consumed. A popup that passes is announced to the manager before the engine makes its
 * view, and its id is kept so that a later abort can be matched to it. Callbacks run on the UI
 * thread, except for OnBeforeResourceLoad, which runs on the IO thread.
 */
#include "pennyloom/browser/tabs/pennyloom_tab_client_handler.h"

#include "include/base/cef_callback.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"
#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/data/address_rules.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/tabs/tab_page_context_menu.h"
#include "pennyloom/browser/window/views_window.h"
#include "shared/common/string_util.h"

namespace client {

namespace {

// Prefix test that keeps the content blocker and its cosmetic script away from the product's own
// pages.
bool IsProductUrl(const std::string& url) {
  return url.starts_with("pennyloom://") ||
         url.starts_with("pennyloom-colossix://");
}

// Pages may open tabs and popups only on web pages, the product's own pages
// and the blank page (an empty target is the blank page); web pages can't
// open the product's pages.
bool IsAllowedTargetUrl(const std::string& url, CefRefPtr<CefFrame> opener) {
  // A popup without an opener frame is judged with an empty opener address.
  const std::string opener_url =
      opener ? opener->GetURL().ToString() : std::string();
  // An empty target skips the navigation check but must still pass IsRefusedPopupTarget, which
  // weighs it against the opener's address.
  return (url.empty() || IsAllowedNavigationURL(url)) &&
         !BaseClientHandler::IsRefusedPopupTarget(url, opener_url);
}

// Sorts the engine's levels into three labels: everything above a warning, fatal included, reads
// ERROR, and everything below it, debug output included, reads INFO.
const char* ConsoleLevelLabel(cef_log_severity_t level) {
  if (level == LOGSEVERITY_WARNING) {
    return "WARN";
  }
  return level > LOGSEVERITY_WARNING ? "ERROR" : "INFO";
}

}  // namespace

// The manager is held as a plain pointer and has to outlive the callbacks that use it. The
// download handler gets a weak pointer instead, so holding it doesn't extend the manager's life.
PennyloomTabClientHandler::PennyloomTabClientHandler(
    PennyloomTabManager* tab_manager,
    bool use_alloy_style)
    : DefaultClientHandler(use_alloy_style),
      tab_manager_(tab_manager),
      download_handler_(new TabDownloadHandler(tab_manager->GetWeakPtr())) {
  CHECK(tab_manager_);
  // Tabs close with their window; they never keep the application alive.
  set_track_as_other_browser(false);
}

// The base class sees the new browser first; the manager then matches it to the tab whose view
// created it.
void PennyloomTabClientHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  BaseClientHandler::OnAfterCreated(browser);
  tab_manager_->OnAfterCreated(browser);
}

// The reverse of OnAfterCreated: the manager drops what it stored under this browser's id before
// the base class finishes with the browser.
void PennyloomTabClientHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  tab_manager_->OnBeforeClose(browser);
  DefaultClientHandler::OnBeforeClose(browser);
}

// The manager gets the status alone, because the notice it shows words its reason from that; the
// error code and text go no further than the base class.
void PennyloomTabClientHandler::OnRenderProcessTerminated(
    CefRefPtr<CefBrowser> browser,
    TerminationStatus status,
    int error_code,
    const CefString& error_string) {
  CEF_REQUIRE_UI_THREAD();
  DefaultClientHandler::OnRenderProcessTerminated(browser, status, error_code,
                                                  error_string);
  tab_manager_->OnRenderProcessTerminated(browser, status);
}

// The manager answers false, which lets the engine carry on with its normal close.
bool PennyloomTabClientHandler::DoClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  return tab_manager_->DoClose(browser);
}

// Returning true cancels the popup, false lets the engine create it. A popup let through here goes
// on to the manager's GetDelegateForPopupBrowserView and OnPopupBrowserViewCreated, or else ends
// in OnBeforePopupAborted.
bool PennyloomTabClientHandler::OnBeforePopup(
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
  CEF_REQUIRE_UI_THREAD();
  // These popups stay with the engine: they are neither checked against the address rules nor
  // announced to the manager, so they don't become tabs.
  if (UseEngineDefaultPopup(target_disposition, client)) {
    return false;
  }
  const std::string url = target_url;
  if (!IsAllowedTargetUrl(url, frame)) {
    LOG(WARNING) << "PennyloomTabClientHandler: Refused a popup";
    return true;
  }
  // Recorded after the checks, so that a popup refused above leaves the previous record untouched.
  last_popup_id_ = popup_id;
  last_popup_clicked_ = user_gesture;
  last_popup_url_ = url;
  // The engine's own new page becomes the tab, so that window.opener, the
  // POST body and the window name survive; the manager places it when its
  // view arrives.
  client = this;
  // Has to agree with the manager's GetBrowserRuntimeStyle, which answers Alloy for the tab views
  // as well.
  windowInfo.runtime_style = CEF_RUNTIME_STYLE_ALLOY;
  // Must happen before returning: the manager takes the coming view as a tab only while it expects
  // one.
  tab_manager_->ExpectPopupTab(
      url, target_disposition == CEF_WOD_NEW_BACKGROUND_TAB);
  return false;
}

// Handles the popup that was let through last and then came to nothing. If popup 5 was the last
// one, an abort of 4 is ignored, the first abort of 5 is handled, and a second abort of 5 is
// ignored because the id has been reset to 0.
void PennyloomTabClientHandler::OnBeforePopupAborted(
    CefRefPtr<CefBrowser> browser,
    int popup_id) {
  CEF_REQUIRE_UI_THREAD();
  DefaultClientHandler::OnBeforePopupAborted(browser, popup_id);
  if (popup_id <= 0 || popup_id != last_popup_id_) {
    return;
  }
  last_popup_id_ = 0;
  // The manager hears of a clicked popup too, since it must stop expecting the view, but only one
  // without a click counts as blocked.
  tab_manager_->OnPopupAborted(browser, /*blocked=*/!last_popup_clicked_,
                               last_popup_url_);
}

// Takes over links opened into a new foreground or background tab. False leaves other dispositions
// to the engine; true means the navigation was dealt with here, whether by opening a tab or by
// refusing the address.
bool PennyloomTabClientHandler::OnOpenURLFromTab(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    const CefString& target_url,
    CefRequestHandler::WindowOpenDisposition target_disposition,
    bool user_gesture) {
  CEF_REQUIRE_UI_THREAD();
  if (target_disposition != CEF_WOD_NEW_FOREGROUND_TAB &&
      target_disposition != CEF_WOD_NEW_BACKGROUND_TAB) {
    return false;
  }
  const std::string url = target_url;
  if (!IsAllowedTargetUrl(url, frame)) {
    LOG(WARNING) << "PennyloomTabClientHandler: Refused a new tab";
    return true;
  }
  // The new tab goes right after the active one. With no active tab the index is -1, so the new
  // tab goes to position 0.
  const int index =
      tab_manager_->CreateTab(url, tab_manager_->GetActiveTabIndex() + 1);
  // CreateTab leaves the current tab in front, so a foreground link needs this extra step. A
  // negative index means that no tab was made.
  if (index >= 0 && target_disposition == CEF_WOD_NEW_FOREGROUND_TAB) {
    tab_manager_->ActivateTab(index);
  }
  return true;
}

// The manager updates the tab first. The cosmetic script waits for the end of the load, when the
// main frame's address is that of the page it is meant for.
void PennyloomTabClientHandler::OnLoadingStateChange(
    CefRefPtr<CefBrowser> browser,
    bool isLoading,
    bool canGoBack,
    bool canGoForward) {
  CEF_REQUIRE_UI_THREAD();
  BaseClientHandler::OnLoadingStateChange(browser, isLoading, canGoBack,
                                          canGoForward);
  tab_manager_->OnLoadingStateChange(browser, isLoading, canGoBack,
                                     canGoForward);
  if (!isLoading) {
    InjectCosmeticScript(browser);
  }
}

void PennyloomTabClientHandler::OnLoadStart(CefRefPtr<CefBrowser> browser,
                                            CefRefPtr<CefFrame> frame,
                                            TransitionType transition_type) {
  CEF_REQUIRE_UI_THREAD();
  BaseClientHandler::OnLoadStart(browser, frame, transition_type);
  tab_manager_->OnLoadStart(browser, frame, transition_type);
}

// Asks the blocker for a script made for the page's address and runs it in the main frame. Product
// pages, "about:" pages, a blocker that is off or not ready, and an empty script each end it
// early.
void PennyloomTabClientHandler::InjectCosmeticScript(
    CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  if (!frame) {
    return;
  }
  const std::string url = frame->GetURL();
  if (IsProductUrl(url) || url.starts_with("about:")) {
    return;
  }
  PennyloomContentBlocker* blocker = PennyloomContentBlocker::GetInstance();
  if (!blocker->IsInitialized() || !blocker->IsEnabled()) {
    return;
  }
  const std::string script = blocker->GetCSSAndScriptForURL(url);
  if (script.empty()) {
    return;
  }
  // Runs after the current load callback has returned. The page may have changed its frame by
  // then, so the frame is tested again before use; the script and address are bound as copies and
  // don't depend on this call's locals.
  CefPostTask(TID_UI, base::BindOnce(
                          [](CefRefPtr<CefFrame> frame, std::string script,
                             std::string url) {
                            if (frame->IsValid()) {
                              frame->ExecuteJavaScript(script, url, 0);
                            }
                          },
                          frame, script, url));
}

// Runs on the IO thread, while InjectCosmeticScript asks the same blocker instance on the UI
// thread, so whatever both reach in the blocker has to cope with two threads. A request that isn't
// cancelled still goes through the base class's decision.
cef_return_value_t PennyloomTabClientHandler::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefCallback> callback) {
  CEF_REQUIRE_IO_THREAD();
  const std::string request_url = request->GetURL();
  if (!IsProductUrl(request_url)) {
    PennyloomContentBlocker* blocker = PennyloomContentBlocker::GetInstance();
    if (blocker->IsInitialized() && blocker->IsEnabled()) {
      // A request may come without a browser; the blocker is then asked with an empty page
      // address.
      CefRefPtr<CefFrame> main_frame =
          browser ? browser->GetMainFrame() : nullptr;
      const std::string page_url =
          main_frame ? main_frame->GetURL().ToString() : std::string();
      if (blocker->ShouldBlockRequest(request_url, page_url)) {
        return RV_CANCEL;
      }
    }
  }
  return BaseClientHandler::OnBeforeResourceLoad(browser, frame, request,
                                                 callback);
}

void PennyloomTabClientHandler::OnTitleChange(CefRefPtr<CefBrowser> browser,
                                              const CefString& title) {
  CEF_REQUIRE_UI_THREAD();
  tab_manager_->OnTitleChange(browser, title);
}

void PennyloomTabClientHandler::OnFaviconURLChange(
    CefRefPtr<CefBrowser> browser,
    const std::vector<CefString>& icon_urls) {
  CEF_REQUIRE_UI_THREAD();
  tab_manager_->OnFaviconURLChange(browser, icon_urls);
}

// Subframe changes are passed on as well; the manager picks out the main frame's.
void PennyloomTabClientHandler::OnAddressChange(CefRefPtr<CefBrowser> browser,
                                                CefRefPtr<CefFrame> frame,
                                                const CefString& url) {
  CEF_REQUIRE_UI_THREAD();
  tab_manager_->OnAddressChange(browser, frame, url);
}

void PennyloomTabClientHandler::OnLoadingProgressChange(
    CefRefPtr<CefBrowser> browser,
    double progress) {
  CEF_REQUIRE_UI_THREAD();
  tab_manager_->OnLoadingProgressChange(browser, progress);
}

void PennyloomTabClientHandler::OnFullscreenModeChange(
    CefRefPtr<CefBrowser> browser,
    bool fullscreen) {
  CEF_REQUIRE_UI_THREAD();
  tab_manager_->OnFullscreenModeChange(browser, fullscreen);
}

// False leaves the dialog to the engine, so the callback and suppress_message stay untouched. The
// mark set here is cleared by OnDialogClosed or OnResetDialogState.
bool PennyloomTabClientHandler::OnJSDialog(
    CefRefPtr<CefBrowser> browser,
    const CefString& origin_url,
    JSDialogType dialog_type,
    const CefString& message_text,
    const CefString& default_prompt_text,
    CefRefPtr<CefJSDialogCallback> callback,
    bool& suppress_message) {
  CEF_REQUIRE_UI_THREAD();
  tab_manager_->OnPageAsking(browser, true);
  return false;
}

// Goes through its own manager call, because this question can also bring the tab to the front
// while all windows are closing.
bool PennyloomTabClientHandler::OnBeforeUnloadDialog(
    CefRefPtr<CefBrowser> browser,
    const CefString& message_text,
    bool is_reload,
    CefRefPtr<CefJSDialogCallback> callback) {
  CEF_REQUIRE_UI_THREAD();
  tab_manager_->OnLeavePageAsked(browser);
  return false;
}

// The engine drops pending dialogs here, for example on navigation, so the mark must go even
// though nobody answered. If the dialog was already closed, the manager ignores the repeat.
void PennyloomTabClientHandler::OnResetDialogState(
    CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  tab_manager_->OnPageAsking(browser, false);
}

void PennyloomTabClientHandler::OnDialogClosed(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  tab_manager_->OnPageAsking(browser, false);
}

bool PennyloomTabClientHandler::OnConsoleMessage(CefRefPtr<CefBrowser> browser,
                                                 cef_log_severity_t level,
                                                 const CefString& message,
                                                 const CefString& source,
                                                 int line) {
  // A page's own words, cut and escaped; its address stays out of the log,
  // and a private window's pages say nothing at all.
  if (!tab_manager_->IsOffTheRecord()) {
    LOG(INFO) << "PENNYLOOM-JS-TAB [" << ConsoleLevelLabel(level)
              << "]: " << TextForLog(message.ToString());
  }
  // Handled: the engine's own line would name the page's address.
  return true;
}

// Null when there is no window to report to; find results then have no receiver.
CefRefPtr<CefFindHandler> PennyloomTabClientHandler::GetFindHandler() {
  CEF_REQUIRE_UI_THREAD();
  ViewsWindow* window = tab_manager_ ? tab_manager_->GetViewsWindow() : nullptr;
  return window ? window->GetFindBar() : nullptr;
}

// Sees the key before the page does, and true keeps it from the page. A key goes on to the page
// when it is not a raw key-down, when the table has no row for it, or when RunTabShortcut doesn't
// know the command.
bool PennyloomTabClientHandler::OnPreKeyEvent(CefRefPtr<CefBrowser> browser,
                                              const CefKeyEvent& event,
                                              CefEventHandle os_event,
                                              bool* is_keyboard_shortcut) {
  CEF_REQUIRE_UI_THREAD();
  // No shortcut acts while the user types in a text field.
  if (event.focus_on_editable_field || event.type != KEYEVENT_RAWKEYDOWN) {
    return false;
  }
  const commands::KeyBinding* binding = commands::FindKeyBinding(
      commands::kTabPageKey, event.windows_key_code, event.modifiers);
  // Tried only when the exact modifiers matched no row. The command bit is swapped for the control
  // bit and other modifiers stay: command+shift is looked up again as control+shift.
  if (!binding && (event.modifiers & commands::kCommand)) {
    // Ctrl arrives as the command flag; the Control rows mean that key too.
    const uint32_t as_control =
        (event.modifiers & ~commands::kCommand) | commands::kControl;
    binding = commands::FindKeyBinding(commands::kTabPageKey,
                                       event.windows_key_code, as_control);
  }
  if (!binding) {
    return false;
  }
  // A held key's repeats are the shortcut's too, and run only a command
  // that steps (the next tab).
  if (commands::KeyEventRuns(binding->command, event.modifiers) &&
      !RunTabShortcut(binding->command)) {
    return false;
  }
  if (is_keyboard_shortcut) {
    *is_keyboard_shortcut = true;
  }
  return true;
}

// Returns true for each tab command it knows, even when there is nothing to do, such as stepping
// with a single tab; false hands the key back to the page.
bool PennyloomTabClientHandler::RunTabShortcut(int command_id) {
  const int count = static_cast<int>(tab_manager_->GetTabCount());
  const int active = tab_manager_->GetActiveTabIndex();
  auto activate_step = [&](int step) {
    if (count >= 2) {
      // Adding count keeps the left side of % from going negative. With three tabs, stepping back
      // from 0 gives (0 - 1 + 3) % 3 = 2, and stepping on from 2 gives (2 + 1 + 3) % 3 = 0.
      tab_manager_->ActivateTab((active + step + count) % count);
    }
  };

  switch (command_id) {
    case commands::kNewTab: {
      const int index = tab_manager_->CreateTab(kStartPageUrl, -1);
      if (index >= 0) {
        tab_manager_->ActivateTab(index);
        // Has to follow ActivateTab, which gives the keyboard to the page.
        tab_manager_->FocusOmnibar(/*with_dropdown=*/false);
      }
      return true;
    }
    case commands::kFocusLocation:
      // Before the page, so that keys typed right after it follow the focus.
      tab_manager_->FocusOmnibar(/*with_dropdown=*/true);
      return true;
    case commands::kCloseTab:
      if (active >= 0) {
        tab_manager_->CloseTab(active);
      }
      return true;
    case commands::kToggleSidebar:
      tab_manager_->ToggleSidebar();
      return true;
    case commands::kNextTab:
      activate_step(1);
      return true;
    case commands::kPreviousTab:
      activate_step(-1);
      return true;
    case commands::kSelectLastTab:
      if (count > 0) {
        tab_manager_->ActivateTab(count - 1);
      }
      return true;
    default:
      break;
  }
  // Relies on the ids from kSelectTab1 to kSelectTab8 being consecutive. The id two above
  // kSelectTab1 gives index 2, the third tab; with two tabs open nothing changes, yet the key is
  // consumed.
  if (command_id >= commands::kSelectTab1 &&
      command_id <= commands::kSelectTab8) {
    const int index = command_id - commands::kSelectTab1;
    if (index < count) {
      tab_manager_->ActivateTab(index);
    }
    return true;
  }
  return false;
}

void PennyloomTabClientHandler::OnBeforeContextMenu(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefContextMenuParams> params,
    CefRefPtr<CefMenuModel> model) {
  CEF_REQUIRE_UI_THREAD();
  BuildTabPageContextMenu(browser, params, model);
}

// The result tells the engine whether the command was carried out here; on false it applies its
// own handling.
bool PennyloomTabClientHandler::OnContextMenuCommand(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefContextMenuParams> params,
    int command_id,
    EventFlags event_flags) {
  CEF_REQUIRE_UI_THREAD();
  return RunTabPageContextMenuCommand(tab_manager_, browser, params,
                                      command_id);
}

}  // namespace client
