#ifndef PENNYLOOM_BROWSER_TABS_PENNYLOOM_TAB_CLIENT_HANDLER_H_
#define PENNYLOOM_BROWSER_TABS_PENNYLOOM_TAB_CLIENT_HANDLER_H_

#include <string>
#include <vector>

#include "include/cef_context_menu_handler.h"
#include "include/cef_display_handler.h"
#include "include/cef_jsdialog_handler.h"
#include "include/cef_keyboard_handler.h"
#include "pennyloom/browser/client/default_client_handler.h"
#include "pennyloom/browser/tabs/tab_download_handler.h"

namespace client {

class PennyloomTabManager;

// The client of every tab browser of one window. Hands the tab events to the
// tab manager, cancels what the content blocker refuses, injects its
// cosmetic script after each load, turns popups into tabs and carries the
// tab shortcuts. It lets the engine show the pages' dialogs and tells the
// tab manager which tabs ask something. Tab browsers never keep the
// application alive.
class PennyloomTabClientHandler : public DefaultClientHandler,
                                  public CefDisplayHandler,
                                  public CefJSDialogHandler,
                                  public CefKeyboardHandler,
                                  public CefContextMenuHandler {
 public:
  PennyloomTabClientHandler(PennyloomTabManager* tab_manager,
                            bool use_alloy_style);

  // CefClient:
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override {
    return this;
  }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  // Without one the engine drops every download a tab starts.
  CefRefPtr<CefDownloadHandler> GetDownloadHandler() override {
    return download_handler_;
  }
  CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
  // The tab's find results go to its window's find bar.
  CefRefPtr<CefFindHandler> GetFindHandler() override;

  // CefLifeSpanHandler:
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforePopupAborted(CefRefPtr<CefBrowser> browser,
                            int popup_id) override;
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

  // CefLoadHandler:
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                            bool isLoading,
                            bool canGoBack,
                            bool canGoForward) override;
  void OnLoadStart(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   TransitionType transition_type) override;

  // CefResourceRequestHandler:
  cef_return_value_t OnBeforeResourceLoad(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefCallback> callback) override;

  // CefRequestHandler:
  // The router ends the page's queries; the tab then reloads or says what
  // happened.
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                 TerminationStatus status,
                                 int error_code,
                                 const CefString& error_string) override;
  bool OnOpenURLFromTab(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      const CefString& target_url,
      CefRequestHandler::WindowOpenDisposition target_disposition,
      bool user_gesture) override;

  // CefDisplayHandler:
  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override;
  void OnFaviconURLChange(CefRefPtr<CefBrowser> browser,
                          const std::vector<CefString>& icon_urls) override;
  void OnAddressChange(CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefFrame> frame,
                       const CefString& url) override;
  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser,
                        cef_log_severity_t level,
                        const CefString& message,
                        const CefString& source,
                        int line) override;
  void OnLoadingProgressChange(CefRefPtr<CefBrowser> browser,
                               double progress) override;
  // A page of a tab entered or left full screen.
  void OnFullscreenModeChange(CefRefPtr<CefBrowser> browser,
                              bool fullscreen) override;

  // CefContextMenuHandler: the tab page's own menu.
  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override;
  bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser,
                            CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefContextMenuParams> params,
                            int command_id,
                            EventFlags event_flags) override;

  // CefJSDialogHandler: the engine shows the dialog (only while its tab is
  // in front); the tab shows that its page asks until it is answered.
  bool OnJSDialog(CefRefPtr<CefBrowser> browser,
                  const CefString& origin_url,
                  JSDialogType dialog_type,
                  const CefString& message_text,
                  const CefString& default_prompt_text,
                  CefRefPtr<CefJSDialogCallback> callback,
                  bool& suppress_message) override;
  bool OnBeforeUnloadDialog(CefRefPtr<CefBrowser> browser,
                            const CefString& message_text,
                            bool is_reload,
                            CefRefPtr<CefJSDialogCallback> callback) override;
  void OnResetDialogState(CefRefPtr<CefBrowser> browser) override;
  void OnDialogClosed(CefRefPtr<CefBrowser> browser) override;

  // CefKeyboardHandler:
  bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser,
                     const CefKeyEvent& event,
                     CefEventHandle os_event,
                     bool* is_keyboard_shortcut) override;

  const void* GetTypeKey() const override { return &kTypeKey; }

 private:
  // Carries out the tab shortcut |command_id| of the command table; true
  // when it is one (the key is consumed).
  bool RunTabShortcut(int command_id);
  void InjectCosmeticScript(CefRefPtr<CefBrowser> browser);

  static constexpr int kTypeKey = 0;

  PennyloomTabManager* const tab_manager_;
  // Saves into the download folder as a window's own browser does, and
  // marks a tab whose download asks where it goes.
  const CefRefPtr<TabDownloadHandler> download_handler_;
  // The last popup let through, with its address and whether a click
  // opened it: one without that the engine aborts at once was refused by
  // the pop-up blocker.
  int last_popup_id_ = 0;
  bool last_popup_clicked_ = false;
  std::string last_popup_url_;

  IMPLEMENT_REFCOUNTING(PennyloomTabClientHandler);
  DISALLOW_COPY_AND_ASSIGN(PennyloomTabClientHandler);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_TABS_PENNYLOOM_TAB_CLIENT_HANDLER_H_
