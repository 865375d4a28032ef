#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "include/base/cef_ref_counted.h"
#include "include/cef_command_line.h"
#include "include/cef_image.h"
#include "include/cef_menu_model.h"
#include "include/cef_menu_model_delegate.h"
#include "include/cef_request_context.h"
#include "include/views/cef_box_layout.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_browser_view_delegate.h"
#include "include/views/cef_label_button.h"
#include "include/views/cef_menu_button.h"
#include "include/views/cef_menu_button_delegate.h"
#include "include/views/cef_panel.h"
#include "include/views/cef_panel_delegate.h"
#include "include/views/cef_textfield.h"
#include "include/views/cef_textfield_delegate.h"
#include "include/views/cef_window.h"
#include "include/views/cef_window_delegate.h"
#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/window/find_bar.h"
#include "pennyloom/browser/window/image_cache.h"
#include "pennyloom/browser/window/notice_bar.h"
#include "pennyloom/browser/window/root_window.h"
#include "pennyloom/browser/window/views_overlay_browser.h"
#include "pennyloom/browser/window/views_overlay_controls.h"
#include "pennyloom/browser/window/views_window_commands.h"
#include "pennyloom/browser/window/views_window_keys.h"
#include "pennyloom/browser/window/views_window_omnibar.h"
#include "pennyloom/browser/window/views_window_operations.h"
#include "pennyloom/browser/window/views_window_page_scripts.h"
#include "pennyloom/browser/window/views_window_page_state.h"
#include "pennyloom/browser/window/views_window_sidebars.h"
#include "pennyloom/browser/window/views_window_tab_context_menu.h"
#include "pennyloom/browser/window/views_window_tab_observer.h"

#include "pennyloom/browser/omnibar/pennyloom_omnibar.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_dropdown_html.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar_client_handler.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/tabs/pennyloom_tab_strip_html.h"

namespace client {

class PennyloomWatchingCache;

// Height of the title-bar area of frameless windows with standard buttons.
inline constexpr float kTitleBarHeight = 35.0f;

// The product's browser window: a top-level CefWindow holding the window's
// own browser view under a native toolbar (or, with tabs, the tab strip, the
// omnibar and the tabs). One per Views root window, which owns it.
//
// Each part of its work sees it only through a Host interface of its own,
// which it implements privately; some of its public calls serve those too.
class ViewsWindow : public CefBrowserViewDelegate,
                    public CefMenuButtonDelegate,
                    public CefMenuModelDelegate,
                    public CefTextfieldDelegate,
                    public CefWindowDelegate,
                    public PennyloomTabManager::Observer,
                    public PennyloomOmnibar::Delegate,
                    public PennyloomOmnibarHtml::Delegate,
                    public PennyloomOmnibarDropdownHtml::Delegate,
                    public FindBar::Delegate,
                    public NoticeBar::Delegate,
                    public PennyloomSidebar::Owner,
                    private ViewsWindowCommands::Host,
                    private ViewsWindowKeys::Host,
                    private ViewsWindowOmnibar::Host,
                    private ViewsWindowOperations::Host,
                    private ViewsWindowPageState::Host,
                    private ViewsWindowPageScripts::Host,
                    private ViewsWindowSidebars::Host,
                    private ViewsWindowTabContextMenu::Host,
                    private ViewsWindowTabObserver::Host {
 public:
  // The window's owner, implemented by RootWindowViews. Called on the UI
  // thread.
  class Delegate {
   public:
    virtual bool UseAlloyStyle() const = 0;
    virtual bool WithControls() = 0;
    // When false the window shows itself as soon as it is created.
    virtual bool InitiallyHidden() = 0;
    // Parent of dialog windows.
    virtual CefRefPtr<CefWindow> GetParentWindow() = 0;
    virtual CefRect GetInitialBounds() = 0;
    virtual cef_show_state_t GetInitialShowState() = 0;
    virtual scoped_refptr<ImageCache> GetImageCache() = 0;

    virtual void OnViewsWindowCreated(CefRefPtr<ViewsWindow> window) = 0;
    virtual void OnViewsWindowClosing(CefRefPtr<ViewsWindow> window) = 0;
    virtual void OnViewsWindowDestroyed(CefRefPtr<ViewsWindow> window) = 0;
    virtual void OnViewsWindowActivated(CefRefPtr<ViewsWindow> window) = 0;

    // The owner of a popup's window, or null to leave the popup to the
    // engine.
    virtual ViewsWindow::Delegate* GetDelegateForPopup(
        CefRefPtr<CefClient> client) = 0;

    // A Tests menu command, run on the window's own browser.
    virtual void OnTest(int test_id) = 0;
    // The user asked to quit.
    virtual void OnExit() = 0;

   protected:
    virtual ~Delegate() = default;
  };

  // Per-tab page state of the product's page scripts.
  using ExpeditionStateCache = client::ExpeditionStateCache;

  // View ids.
  enum ControlIds {
    ID_WINDOW = 1,
    ID_BROWSER_VIEW,
    ID_BACK_BUTTON,
    ID_FORWARD_BUTTON,
    ID_STOP_BUTTON,
    ID_RELOAD_BUTTON,
    ID_URL_TEXTFIELD,
    ID_MENU_BUTTON,
  };

  // Window command ids (numbers, labels and keys: commands/command_table).
  enum CommandIds {
    ID_EXIT = commands::kExit,
    ID_POPOUT_OVERLAY = commands::kPopOutOverlay,
    ID_NEXT_TAB = commands::kNextTab,
    ID_PREV_TAB = commands::kPreviousTab,
    ID_TESTS_FIRST = commands::kFirstTestCommand,
    ID_TESTS_LAST = commands::kLastTestCommand,
    ID_TAB_NEW_TO_RIGHT = commands::kTabNewToRight,
    ID_TAB_RELOAD = commands::kTabReload,
    ID_TAB_DUPLICATE = commands::kTabDuplicate,
    ID_TAB_PIN = commands::kTabPin,
    ID_TAB_UNPIN = commands::kTabUnpin,
    ID_TAB_MUTE = commands::kTabMute,
    ID_TAB_UNMUTE = commands::kTabUnmute,
    ID_TAB_MOVE_TO_NEW_WINDOW = commands::kTabMoveToNewWindow,
    ID_TAB_CLOSE = commands::kTabClose,
    ID_TAB_CLOSE_OTHERS = commands::kTabCloseOthers,
    ID_TAB_CLOSE_TO_RIGHT = commands::kTabCloseToRight,
  };

  // Creates a new window with its own browser on |url|. UI thread only.
  static CefRefPtr<ViewsWindow> Create(
      WindowType type,
      Delegate* delegate,
      CefRefPtr<CefClient> client,
      const CefString& url,
      const CefBrowserSettings& settings,
      CefRefPtr<CefRequestContext> request_context,
      CefRefPtr<CefCommandLine> command_line);

  // Normal windows remember their state and bounds for the next start.
  static bool SupportsWindowRestore(WindowType type);
  bool SupportsWindowRestore() const override;

  // Parts of the window that other code reaches.
  CefRefPtr<CefWindow> GetWindow() const override { return window_; }
  bool IsTabsEnabled() const override { return with_tabs_; }
  // Whether the pages are shown in tabs. A window without controls shows its
  // own browser alone, even with a tab manager.
  bool ShowsTabs() const override { return with_tabs_ && with_controls_; }
  size_t GetSidebarCount() const { return sidebars_->count(); }
  std::string GetLastTitle() const { return page_state_->last_title(); }
  bool IsSignedIn() const { return page_state_->is_signed_in(); }
  // The copy of the signed-in user and watched items of the window's
  // profile.
  PennyloomWatchingCache* GetWatching() const;
  bool IsSidebarPanelVisible() const { return sidebars_->visible(); }
  // Whether the window shows sidebars: each tab has its own, so a window
  // without tabs has none to show, whatever its switches say.
  bool CanShowSidebar() const override { return with_sidebar_ && tab_manager_; }
  CefRefPtr<PennyloomTabManager> GetTabManager() const override {
    return tab_manager_;
  }
  CefRefPtr<PennyloomTabStripHtml> GetTabStrip() const {
    return tab_strip_html_;
  }
  CefRefPtr<PennyloomOmnibarHtml> GetOmnibarHtml() const override {
    return omnibar_html_;
  }
  CefRefPtr<PennyloomOmnibarDropdownHtml> GetOmnibarDropdownHtml()
      const override {
    return omnibar_dropdown_html_;
  }
  // The native omnibar of a window with overlay controls; else null.
  CefRefPtr<PennyloomOmnibar> GetNativeOmnibar() const override {
    return omnibar_;
  }
  CefRefPtr<ViewsOverlayControls> GetOverlayControls() const override {
    return overlay_controls_;
  }
  // The floating browser of a window with "show-overlay-browser"; else null.
  CefRefPtr<ViewsOverlayBrowser> GetOverlayBrowser() const override {
    return overlay_browser_;
  }
  // A window on the shared in-memory context of private windows.
  bool IsPrivate() const;

  // The find bar of a tabbed window with controls; null in other windows.
  CefRefPtr<FindBar> GetFindBar() const override { return find_bar_; }
  // A find command (IDC_FIND, IDC_FIND_NEXT, IDC_FIND_PREVIOUS) sent to the
  // window; true when the window took it.
  bool CommandDispatch(int command_id) {
    return commands_->CommandDispatch(command_id);
  }
  // A key that closes the tab or the window, typed in one of the browser's
  // dialogs over the window: it closes what it closes in the window. False
  // for any other command.
  bool RunCloseKeyFromDialog(int command_id);

  // FindBar::Delegate:
  CefRefPtr<CefBrowser> GetFindTarget() override;
  void OnFindBarVisibilityChanged() override;

  // The bar that tells about the user's data in a tabbed window; null in
  // other windows.
  CefRefPtr<NoticeBar> GetNoticeBar() const override { return notice_bar_; }
  // NoticeBar::Delegate:
  void OnNoticeBarVisibilityChanged() override;
  // The notice of the active tab's blocked pop-up: its button opens it, its
  // close lets it go.
  void OnPageNoticeAction() override;
  void OnPageNoticeClosed() override;

  // The omnibar page's next navigation or search answers its |number|th
  // Return press.
  void OnOmnibarAnswerForReturn(int number) {
    omnibar_handler_->OnAnswerForReturn(number);
  }
  // PennyloomOmnibar::Delegate and PennyloomOmnibarHtml::Delegate (the
  // omnibar's work: views_window_omnibar):
  void OnOmnibarNavigate(const std::string& url) override {
    omnibar_handler_->OnNavigate(url);
  }
  void OnOmnibarSearch(const std::string& query) override {
    omnibar_handler_->OnSearch(query);
  }
  void OnOmnibarAction(const std::string& action_id) override {
    omnibar_handler_->OnAction(action_id);
  }
  void OnOmnibarExpeditionClicked() override {
    omnibar_handler_->OnExpeditionClicked();
  }
  void OnOmnibarFocusChanged(bool focused) override {
    omnibar_handler_->OnFocusChanged(focused);
  }

  // PennyloomOmnibarDropdownHtml::Delegate:
  void OnDropdownSuggestionSelected(int index) override {
    OnOmnibarSuggestionSelected(index);
  }
  void OnDropdownDismissed() override { HideOmnibarDropdown(); }

  // The suggestion dropdown, driven by the omnibar page through the bridge.
  void ShowOmnibarDropdown(const std::string& suggestions_json,
                           int selected_index,
                           int count) {
    omnibar_handler_->ShowDropdown(suggestions_json, selected_index, count);
  }
  void HideOmnibarDropdown() { omnibar_handler_->HideDropdown(); }
  // Hides the dropdown and has the omnibar page run its suggestion |index|.
  void OnOmnibarSuggestionSelected(int index) {
    omnibar_handler_->OnSuggestionSelected(index);
  }

  // Closes the window: the chrome pages, sidebars and tabs with force, then
  // the own browser with |force|.
  void Close(bool force) override;
  // The pages a user may have left work in: every tab (the active one
  // first), then the own browser.
  std::vector<CefRefPtr<CefBrowser>> GetBrowsersToAskBeforeClose();

  // State of the active page (views_window_page_state).
  void SetAddress(const std::string& url) override {
    page_state_->SetAddress(url);
  }
  // Shows |url| in the address field without making it the page's address:
  // an address the active tab loads, until it commits.
  void ShowAddress(const std::string& url) override {
    page_state_->ShowAddress(url);
  }
  void SetTitle(const std::string& title) override {
    page_state_->SetTitle(title);
  }
  void SetFavicon(CefRefPtr<CefImage> image) override {
    page_state_->SetFavicon(image);
  }
  void SetLoadingState(bool is_loading,
                       bool can_go_back,
                       bool can_go_forward) override {
    page_state_->SetLoadingState(is_loading, can_go_back, can_go_forward);
  }

  // Pushes the tab list to the tab strip page when it changed.
  void SyncTabStripState() override;
  // Pushes it even so: the page has just loaded or asked for it.
  void ResendTabStripState();
  void SetDraggableRegions(const std::vector<CefDraggableRegion>& regions,
                           CefRefPtr<CefBrowserView> source_view = nullptr) {
    page_state_->SetDraggableRegions(regions, source_view);
  }
  void UpdateDraggableRegions() override {
    page_state_->UpdateDraggableRegions();
  }
  void FocusOmnibar();
  // Focuses the address field, with its suggestions when |with_dropdown|.
  void FocusAddress(bool with_dropdown) override {
    omnibar_handler_->FocusAddress(with_dropdown);
  }
  void SetAuthState(bool signed_in) { page_state_->SetAuthState(signed_in); }
  // Signs the window's profile out, wherever the user asked (File > Sign
  // Out, the profiles page): the web application forgets the account (its
  // sidebar's page is made for it when none exists yet), and the menus'
  // copy follows.
  void SignOut();
  bool IsOnInternalPage() override { return page_state_->IsOnInternalPage(); }
  void TestSendKeyPress(int key_code, uint32_t modifiers);
  void TestSendMouseClick(int x, int y, bool right_button);

  // Navigation of the active browser; the page bridge calls these too.
  void NavigateBack();
  void NavigateForward();
  void NavigateReload();
  void NavigateStop();

  // Window operations (views_window_operations).
  void Show() { operations_->Show(); }
  void Hide() { operations_->Hide(); }
  void Minimize() { operations_->Minimize(); }
  void Maximize() { operations_->Maximize(); }
  void SetBounds(const CefRect& bounds) { operations_->SetBounds(bounds); }
  void SetBrowserSize(const CefSize& size,
                      bool has_position,
                      const CefPoint& position) {
    operations_->SetBrowserSize(size, has_position, position);
  }
  void SetFullscreen(bool fullscreen) {
    operations_->SetFullscreen(fullscreen);
  }
  void SetAlwaysOnTop(bool on_top) { operations_->SetAlwaysOnTop(on_top); }
  void SetTitlebarHeight(const std::optional<float>& height) {
    operations_->SetTitlebarHeight(height);
  }
  bool GetWindowRestorePreferences(cef_show_state_t& show_state,
                                   std::optional<CefRect>& bounds) {
    return operations_->GetWindowRestorePreferences(show_state, bounds);
  }
  bool OnSetFocus(cef_focus_source_t source) {
    return operations_->OnSetFocus(source);
  }
  void TakeFocus(bool next) { operations_->TakeFocus(next); }
  void OnBeforeContextMenu(CefRefPtr<CefMenuModel> model);
  void SetBrowserView(CefRefPtr<CefBrowserView> browser_view);

  // The browser that navigation acts on: the active tab's with tabs, else
  // the window's own. May be null.
  CefRefPtr<CefBrowser> GetActiveBrowser() override;

  // CefBrowserViewDelegate methods:
  CefRefPtr<CefBrowserViewDelegate> GetDelegateForPopupBrowserView(
      CefRefPtr<CefBrowserView> browser_view,
      const CefBrowserSettings& settings,
      CefRefPtr<CefClient> client,
      bool is_devtools) override {
    return operations_->GetDelegateForPopupBrowserView(client, is_devtools);
  }
  bool OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> browser_view,
                                 CefRefPtr<CefBrowserView> popup_browser_view,
                                 bool is_devtools) override {
    return operations_->OnPopupBrowserViewCreated(popup_browser_view);
  }
  ChromeToolbarType GetChromeToolbarType(
      CefRefPtr<CefBrowserView> browser_view) override;
  bool UseFramelessWindowForPictureInPicture(
      CefRefPtr<CefBrowserView> browser_view) override;
  bool AllowMoveForPictureInPicture(
      CefRefPtr<CefBrowserView> browser_view) override;
  bool AllowPictureInPictureWithoutUserActivation(
      CefRefPtr<CefBrowserView> browser_view) override;
  cef_runtime_style_t GetBrowserRuntimeStyle() override;

  // CefButtonDelegate methods (views_window_keys):
  void OnButtonPressed(CefRefPtr<CefButton> button) override {
    keys_->OnButtonPressed(button);
  }

  // CefMenuButtonDelegate methods (views_window_commands):
  void OnMenuButtonPressed(
      CefRefPtr<CefMenuButton> menu_button,
      const CefPoint& screen_point,
      CefRefPtr<CefMenuButtonPressedLock> button_pressed_lock) override {
    commands_->OnMenuButtonPressed(menu_button, screen_point);
  }

  // CefMenuModelDelegate methods, of the menu button's menu and the tab
  // context menu (views_window_commands):
  void ExecuteCommand(CefRefPtr<CefMenuModel> menu_model,
                      int command_id,
                      cef_event_flags_t event_flags) override {
    commands_->ExecuteCommand(command_id);
  }

  // CefTextfieldDelegate methods (views_window_keys):
  bool OnKeyEvent(CefRefPtr<CefTextfield> textfield,
                  const CefKeyEvent& event) override {
    return keys_->OnAddressKeyEvent(textfield, event);
  }

  // CefWindowDelegate methods:
  void OnWindowCreated(CefRefPtr<CefWindow> window) override;
  void OnWindowClosing(CefRefPtr<CefWindow> window) override;
  void OnWindowDestroyed(CefRefPtr<CefWindow> window) override;
  void OnWindowActivationChanged(CefRefPtr<CefWindow> window,
                                 bool active) override;
  void OnWindowBoundsChanged(CefRefPtr<CefWindow> window,
                             const CefRect& new_bounds) override;
  void OnWindowFullscreenTransition(CefRefPtr<CefWindow> window,
                                    bool is_completed) override;
  CefRefPtr<CefWindow> GetParentWindow(CefRefPtr<CefWindow> window,
                                       bool* is_menu,
                                       bool* can_activate_menu) override;
  bool IsWindowModalDialog(CefRefPtr<CefWindow> window) override;
  CefRect GetInitialBounds(CefRefPtr<CefWindow> window) override;
  cef_show_state_t GetInitialShowState(CefRefPtr<CefWindow> window) override;
  bool IsFrameless(CefRefPtr<CefWindow> window) override;
  bool WithStandardWindowButtons(CefRefPtr<CefWindow> window) override;
  bool GetTitlebarHeight(CefRefPtr<CefWindow> window, float* height) override;
  cef_state_t AcceptsFirstMouse(CefRefPtr<CefWindow> window) override;
  bool CanResize(CefRefPtr<CefWindow> window) override;
  bool CanMaximize(CefRefPtr<CefWindow> window) override;
  bool CanMinimize(CefRefPtr<CefWindow> window) override;
  bool CanClose(CefRefPtr<CefWindow> window) override;
  // The window's keys (views_window_keys).
  bool OnAccelerator(CefRefPtr<CefWindow> window, int command_id) override {
    return keys_->OnAccelerator(window, command_id);
  }
  bool IsAcceleratorRepeatable(CefRefPtr<CefWindow> window,
                               int command_id) override {
    return keys_->IsAcceleratorRepeatable(command_id);
  }
  bool OnKeyEvent(CefRefPtr<CefWindow> window,
                  const CefKeyEvent& event) override {
    return keys_->OnWindowKeyEvent(event);
  }
  void OnThemeColorsChanged(CefRefPtr<CefWindow> window,
                            bool chrome_theme) override;
  cef_runtime_style_t GetWindowRuntimeStyle() override;

  // CefViewDelegate methods:
  CefSize GetPreferredSize(CefRefPtr<CefView> view) override;
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override;
  void OnFocus(CefRefPtr<CefView> view) override;
  void OnWindowChanged(CefRefPtr<CefView> view, bool added) override;
  void OnLayoutChanged(CefRefPtr<CefView> view,
                       const CefRect& new_bounds) override;
  void OnThemeChanged(CefRefPtr<CefView> view) override;

  // PennyloomTabManager::Observer methods (views_window_tab_observer):
  void OnTabCreated(int index, const TabState& state) override {
    tab_observer_->OnTabCreated(index, state);
  }
  void OnTabClosed(int index) override { tab_observer_->OnTabClosed(index); }
  void OnTabActivated(int index) override {
    tab_observer_->OnTabActivated(index);
  }
  void OnTabUpdated(int index, const TabState& state) override {
    tab_observer_->OnTabUpdated(index, state);
  }
  void OnTabMoved(int from_index, int to_index) override {
    tab_observer_->OnTabMoved(from_index, to_index);
  }
  void OnTabPageLoaded(int index) override {
    tab_observer_->OnTabPageLoaded(index);
  }

  // The tab context menu of the tab strip page, at the screen point (x, y).
  void ShowTabContextMenu(int tab_index, int x, int y) {
    tab_context_menu_->Show(tab_index, x, y);
  }

  // Per-tab sidebars (views_window_sidebars).
  void ToggleSidebar() override { sidebars_->Toggle(); }
  void DestroyOmnibar();
  // Loads |url| unchanged in the active browser's main frame.
  void LoadInActiveBrowser(const std::string& url) override;
  void ShowSidebarForWatching() { sidebars_->ShowForWatching(); }
  void OnSidebarReady(int tab_index) { sidebars_->OnSidebarReady(tab_index); }
  // Makes the hidden page of the active tab's sidebar when it has none.
  void MakeActiveSidebarPage() override { sidebars_->MakePageOfActive(); }
  CefRefPtr<PennyloomSidebar> GetActiveSidebar() override {
    return sidebars_->GetActive();
  }
  CefRefPtr<PennyloomSidebar> GetSidebarForTab(int tab_index) {
    return sidebars_->GetForTab(tab_index);
  }
  int FindTabIndexBySidebarBrowserId(int browser_id) {
    return sidebars_->FindTabIndexByBrowserId(browser_id);
  }

  // Product page scripts in the active tab and the per-tab page state the
  // bridge reports (views_window_page_scripts). UI thread.
  void InjectWatchButton(const std::string& url) {
    page_scripts_->InjectWatchButton(url);
  }
  void InjectExpeditionOverlay(const std::string& expedition_id,
                               const std::string& injection_points_json) {
    page_scripts_->InjectExpeditionOverlay(expedition_id,
                                           injection_points_json);
  }
  void UpdateExpeditionOverlay(const std::string& expedition_json,
                               const std::string& identifier_product) {
    page_scripts_->UpdateExpeditionOverlay(expedition_json, identifier_product);
  }
  bool IsExpeditionOverlayInjected() {
    return page_scripts_->IsExpeditionOverlayInjected();
  }
  void RemoveExpeditionOverlay() { page_scripts_->RemoveExpeditionOverlay(); }
  // Shows an expedition's progress in the omnibar.
  void OnExpeditionStateChanged(int progress,
                                bool complete,
                                int offers,
                                bool error) {
    page_scripts_->OnExpeditionStateChanged(progress, complete, offers, error);
  }
  void CacheExpeditionState(int tab_index,
                            int progress,
                            bool complete,
                            int offers,
                            bool error) {
    page_scripts_->CacheExpeditionState(tab_index, progress, complete, offers,
                                        error);
  }
  void CacheProductPageState(int tab_index, bool is_product_page) {
    page_scripts_->CacheProductPageState(tab_index, is_product_page);
  }
  void CacheIdentifierProduct(int tab_index, const std::string& identifier) {
    page_scripts_->CacheIdentifierProduct(tab_index, identifier);
  }
  // What the tab's expedition overlay shows, kept so that the overlay comes
  // back with the tab and with a reloaded page.
  void CacheExpeditionOverlay(int tab_index,
                              const std::string& expedition_id,
                              const std::string& expedition_json,
                              const std::string& injection_points_json) {
    page_scripts_->CacheExpeditionOverlay(
        tab_index, expedition_id, expedition_json, injection_points_json);
  }
  std::string GetActiveTabIdentifierProduct() {
    return page_scripts_->GetActiveTabIdentifierProduct();
  }
  bool IsActiveTabProductPage() {
    return page_scripts_->IsActiveTabProductPage();
  }

 private:
  ViewsWindow(WindowType type,
              Delegate* delegate,
              CefRefPtr<CefBrowserView> browser_view,
              CefRefPtr<CefCommandLine> command_line);

  // PennyloomSidebar::Owner:
  ViewsWindow* GetViewsWindow() override { return this; }
  CefBrowserViewDelegate* GetPopupDelegate() override { return this; }

  // ViewsWindowOperations::Host, ViewsWindowPageScripts::Host,
  // ViewsWindowPageState::Host and ViewsWindowTabContextMenu::Host:
  CefRefPtr<CefBrowserView> GetBrowserView() const override {
    return browser_view_;
  }
  // ViewsWindowCommands::Host:
  bool HasOverlayControls() const override { return with_overlay_controls_; }
  bool HasBottomControls() const override { return use_bottom_controls_; }
  void RunTestCommand(int command_id) override {
    delegate_->OnTest(command_id);
  }
  // ViewsWindowCommands::Host and ViewsWindowKeys::Host:
  void RequestExit() override { delegate_->OnExit(); }
  // ViewsWindowCommands::Host, ViewsWindowKeys::Host and
  // ViewsWindowPageState::Host:
  bool HasControls() const override { return with_controls_; }
  // ViewsWindowKeys::Host and ViewsWindowOperations::Host:
  WindowType GetWindowType() const override { return type_; }
  // ViewsWindowKeys::Host:
  CefRefPtr<CefMenuButton> GetMenuButton() const override {
    return menu_button_;
  }
  bool ExecuteKeyCommand(int command_id) override {
    return commands_->ExecuteKeyCommand(command_id);
  }
  void SelectNeighbourTab(int step) override {
    commands_->SelectNeighbourTab(step);
  }
  // ViewsWindowOmnibar::Host, ViewsWindowOperations::Host and
  // ViewsWindowPageState::Host:
  CefRefPtr<CefView> GetLocationBar() const override { return location_bar_; }
  // ViewsWindowOperations::Host and ViewsWindowPageState::Host:
  CefRefPtr<CefView> GetToolbar() const override { return toolbar_; }
  // ViewsWindowPageState::Host:
  bool ForgetPageScriptStateOfOtherPage(int tab_index,
                                        const std::string& url) override {
    return page_scripts_->ForgetStateOfOtherPage(tab_index, url);
  }
  void OnSidebarAddressChanged(const std::string& url) override {
    sidebars_->OnAddressChanged(url);
  }
  void UpdateSidebarDraggableRegions(
      std::vector<CefDraggableRegion>& regions) override {
    sidebars_->UpdateDraggableRegions(regions);
  }
  // ViewsWindowOperations::Host:
  bool UsesWindowModalDialog() const override {
    return use_window_modal_dialog_;
  }
  CefRefPtr<CefWindow> GetDialogParent() override {
    return delegate_->GetParentWindow();
  }
  bool UsesAlloyStyle() const override { return use_alloy_style_; }
  std::optional<float> GetDefaultTitlebarHeight() const override {
    return default_titlebar_height_;
  }
  void SetTitlebarHeightOverride(const std::optional<float>& height) override {
    override_titlebar_height_ = height;
  }
  std::optional<CefRect> GetLastNormalBounds() const override {
    return last_normal_bounds_;
  }
  CefRefPtr<CefBrowserViewDelegate> MakePopupWindow(CefRefPtr<CefClient> client,
                                                    bool is_devtools) override;
  bool IsThisWindow(const ViewsWindow* window) const override {
    return window == this;
  }
  // ViewsWindowOmnibar::Host:
  CefRefPtr<CefView> GetDropdownAnchor() const override { return omnibar_row_; }
  // ViewsWindowSidebars::Host and ViewsWindowTabObserver::Host:
  bool HasSidebars() const override { return with_sidebar_; }
  CefRefPtr<CefRequestContext> GetRequestContext() const override {
    return request_context_;
  }
  void ForgetOverlayOfTab(int tab_index) override {
    page_scripts_->ForgetOverlayOfTab(tab_index);
  }
  // ViewsWindowTabObserver::Host:
  bool OmnibarDropdownDue(const TabState& active_tab) const override {
    return omnibar_handler_->DropdownDue(active_tab);
  }
  void MakeOmnibarDropdownOnceLoaded(const TabState& active_tab) override {
    omnibar_handler_->MakeDropdownOnceLoaded(active_tab);
  }

  // True when the toolbar is the engine's own Chrome toolbar rather than the
  // native one built here.
  bool HasChromeToolbar() const override;

  CefRefPtr<CefLabelButton> CreateBrowseButton(const std::string& label,
                                               int id);
  CefRefPtr<CefMenuButton> CreateMenuButton();
  CefRefPtr<CefView> CreateLocationBar();

  void AddBrowserView();
  // The content row: the tabs (or the own browser) beside the sidebar.
  void AddContentPanel();
  // The address the first tab opens.
  std::string FirstTabUrl();
  void AddControls();
  void AddOverlayControls();
  void AddOverlayBrowser();

  void ShowTopControls(bool show);
  void RequestBrowserFocus() override { operations_->RequestBrowserFocus(); }

  // Forces the window to lay out again (native window helper).
  void NudgeWindow() override;

  const WindowType type_;
  Delegate* const delegate_;  // Not owned by this object.
  bool use_alloy_style_ = false;
  bool use_alloy_style_window_;
  CefRefPtr<CefBrowserView> browser_view_;
  CefRefPtr<CefCommandLine> command_line_;

  bool frameless_ = false;
  bool with_controls_ = false;
  bool with_overlay_controls_ = false;
  bool with_standard_buttons_ = false;
  ChromeToolbarType chrome_toolbar_type_ = CEF_CTT_NONE;
  bool use_window_modal_dialog_ = false;
  bool use_bottom_controls_ = false;
  bool hide_pip_frame_ = false;
  bool move_pip_enabled_ = false;
  bool pip_no_user_activation_ = false;
  bool accepts_first_mouse_ = false;
  bool hide_on_close_ = false;
  bool hide_after_fullscreen_exit_ = false;

  CefRefPtr<CefWindow> window_;

  CefRefPtr<CefView> toolbar_;
  bool native_toolbar_ = false;
  CefRefPtr<CefMenuButton> menu_button_;
  CefRefPtr<CefView> location_bar_;
  CefRefPtr<CefPanel> content_panel_;
  CefRefPtr<CefBoxLayout> window_layout_;
  CefRefPtr<CefPanel> tabs_container_;
  CefSize minimum_window_size_;

  bool with_tabs_ = false;
  bool with_sidebar_ = false;
  bool with_overlay_browser_ = false;
  std::string initial_url_;
  // The address the window was created on; its first tab opens it.
  std::string start_url_;
  CefBrowserSettings browser_settings_;
  CefRefPtr<CefRequestContext> request_context_;
  CefRefPtr<CefClient> client_;

  CefRefPtr<PennyloomTabStripHtml> tab_strip_html_;
  CefRefPtr<PennyloomOmnibarHtml> omnibar_html_;
  // The omnibar page's client, which hands the window's keys to |keys_|.
  CefRefPtr<SidebarClientHandler> omnibar_client_;
  CefRefPtr<PennyloomOmnibar> omnibar_;
  CefRefPtr<ViewsOverlayControls> overlay_controls_;
  CefRefPtr<ViewsOverlayBrowser> overlay_browser_;
  CefRefPtr<PennyloomOmnibarDropdownHtml> omnibar_dropdown_html_;
  // The omnibar's row, under which the dropdown opens over the page.
  CefRefPtr<CefPanel> omnibar_row_;
  CefRefPtr<FindBar> find_bar_;
  CefRefPtr<NoticeBar> notice_bar_;
  CefRefPtr<PennyloomTabManager> tab_manager_;

  std::optional<float> default_titlebar_height_;
  std::optional<float> override_titlebar_height_;

  std::optional<CefRect> last_normal_bounds_;

  // The window's work by concern. They point back at this window, which
  // owns them; none holds a reference to it.
  std::unique_ptr<ViewsWindowPageState> page_state_;
  std::unique_ptr<ViewsWindowSidebars> sidebars_;
  std::unique_ptr<ViewsWindowPageScripts> page_scripts_;
  std::unique_ptr<ViewsWindowTabObserver> tab_observer_;
  std::unique_ptr<ViewsWindowTabContextMenu> tab_context_menu_;
  std::unique_ptr<ViewsWindowOmnibar> omnibar_handler_;
  std::unique_ptr<ViewsWindowOperations> operations_;
  std::unique_ptr<ViewsWindowKeys> keys_;
  std::unique_ptr<ViewsWindowCommands> commands_;

  IMPLEMENT_REFCOUNTING(ViewsWindow);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_H_
