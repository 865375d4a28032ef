#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_H_

#include <map>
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
#include "pennyloom/browser/window/root_window.h"
#include "pennyloom/browser/window/views_overlay_browser.h"
#include "pennyloom/browser/window/views_overlay_controls.h"

#include "pennyloom/browser/omnibar/pennyloom_omnibar.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_dropdown_html.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/tabs/pennyloom_tab_strip_html.h"

namespace client {

// Height of the title-bar area of frameless windows with standard buttons.
inline constexpr float kTitleBarHeight = 35.0f;

// A favicon fitted for the window icon: an image no larger than 16 pixels is
// kept, a larger one is scaled down to 16 pixels on its larger side, and an
// empty or unreadable one gives null.
CefRefPtr<CefImage> FitImageToFaviconSize(CefRefPtr<CefImage> image);

// Sizes the panel that shows the active tab's sidebar.
class SidebarContainerDelegate : public CefPanelDelegate {
 public:
  SidebarContainerDelegate() = default;

  void SetSidebarVisible(bool visible) { visible_ = visible; }

  CefSize GetPreferredSize(CefRefPtr<CefView> view) override {
    return visible_ ? CefSize(375, 600) : CefSize(1, 1);
  }
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override {
    return visible_ ? CefSize(375, 200) : CefSize(1, 1);
  }

 private:
  bool visible_ = false;

  IMPLEMENT_REFCOUNTING(SidebarContainerDelegate);
};

// The product's browser window: a top-level CefWindow holding the window's
// own browser view under a native toolbar (or, with tabs, the tab strip, the
// omnibar and the tabs). One per Views root window, which owns it.
class ViewsWindow : public CefBrowserViewDelegate,
                    public CefMenuButtonDelegate,
                    public CefMenuModelDelegate,
                    public CefTextfieldDelegate,
                    public CefWindowDelegate,
                    public PennyloomTabManager::Observer,
                    public PennyloomOmnibar::Delegate,
                    public PennyloomOmnibarHtml::Delegate,
                    public PennyloomOmnibarDropdownHtml::Delegate,
                    public FindBar::Delegate {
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
  struct ExpeditionStateCache {
    int progress = 0;
    bool complete = false;
    int offers = 0;
    bool error = false;
    bool overlay_injected = false;
    bool is_product_page = false;
    std::string identifier_product;
  };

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
  bool SupportsWindowRestore() const;

  // Parts of the window that other code reaches.
  CefRefPtr<CefWindow> GetWindow() const { return window_; }
  bool IsTabsEnabled() const { return with_tabs_; }
  // Whether the pages are shown in tabs. A window without controls shows its
  // own browser alone, even with a tab manager.
  bool ShowsTabs() const { return with_tabs_ && with_controls_; }
  size_t GetSidebarCount() const { return sidebars_.size(); }
  std::string GetLastTitle() const { return last_title_; }
  bool IsSignedIn() const { return is_signed_in_; }
  bool IsSidebarPanelVisible() const { return sidebar_visible_; }
  CefRefPtr<PennyloomTabManager> GetTabManager() const { return tab_manager_; }
  CefRefPtr<PennyloomTabStripHtml> GetTabStrip() const {
    return tab_strip_html_;
  }
  CefRefPtr<PennyloomOmnibarHtml> GetOmnibarHtml() const {
    return omnibar_html_;
  }
  CefRefPtr<PennyloomOmnibarDropdownHtml> GetOmnibarDropdownHtml() const {
    return omnibar_dropdown_html_;
  }
  // The native omnibar of a window with overlay controls; else null.
  CefRefPtr<PennyloomOmnibar> GetNativeOmnibar() const { return omnibar_; }
  CefRefPtr<ViewsOverlayControls> GetOverlayControls() const {
    return overlay_controls_;
  }
  // The floating browser of a window with "show-overlay-browser"; else null.
  CefRefPtr<ViewsOverlayBrowser> GetOverlayBrowser() const {
    return overlay_browser_;
  }
  // A window on the shared in-memory context of private windows.
  bool IsPrivate() const;

  // The find bar of a tabbed window with controls; null in other windows.
  CefRefPtr<FindBar> GetFindBar() const { return find_bar_; }
  // A find command (IDC_FIND, IDC_FIND_NEXT, IDC_FIND_PREVIOUS) sent to the
  // window; true when the window took it.
  bool CommandDispatch(int command_id);

  // FindBar::Delegate:
  CefRefPtr<CefBrowser> GetFindTarget() override;
  void OnFindBarVisibilityChanged() override;

  // PennyloomOmnibar::Delegate and PennyloomOmnibarHtml::Delegate:
  void OnOmnibarNavigate(const std::string& url) override;
  void OnOmnibarSearch(const std::string& query) override;
  void OnOmnibarAction(const std::string& action_id) override;
  void OnOmnibarExpeditionClicked() override;
  void OnOmnibarFocusChanged(bool focused) override;

  // PennyloomOmnibarDropdownHtml::Delegate:
  void OnDropdownSuggestionSelected(int index) override;
  void OnDropdownDismissed() override;

  // The suggestion dropdown, driven by the omnibar page through the bridge.
  void ShowOmnibarDropdown(const std::string& suggestions_json,
                           int selected_index,
                           int count);
  void HideOmnibarDropdown();
  // Hides the dropdown and has the omnibar page run its suggestion |index|.
  void OnOmnibarSuggestionSelected(int index);

  // Closes the window: the chrome pages, sidebars and tabs with force, then
  // the own browser with |force|.
  void Close(bool force);
  // The pages a user may have left work in: every tab (the active one
  // first), then the own browser.
  std::vector<CefRefPtr<CefBrowser>> GetBrowsersToAskBeforeClose();

  // State of the active page.
  void SetAddress(const std::string& url);
  void SetTitle(const std::string& title);
  void SetFavicon(CefRefPtr<CefImage> image);
  void SetLoadingState(bool is_loading, bool can_go_back, bool can_go_forward);

  void SyncTabStripState();
  void SetDraggableRegions(const std::vector<CefDraggableRegion>& regions,
                           CefRefPtr<CefBrowserView> source_view = nullptr);
  void UpdateDraggableRegions();
  void FocusOmnibar();
  // Focuses the address field, with its suggestions when |with_dropdown|.
  void FocusAddress(bool with_dropdown);
  void SetAuthState(bool signed_in);
  bool IsOnInternalPage();
  void TestSendKeyPress(int key_code, uint32_t modifiers);
  void TestSendMouseClick(int x, int y, bool right_button);

  // Navigation of the active browser; the page bridge calls these too.
  void NavigateBack();
  void NavigateForward();
  void NavigateReload();
  void NavigateStop();

  // Window operations.
  void Show();
  void Hide();
  void Minimize();
  void Maximize();
  void SetBounds(const CefRect& bounds);
  void SetBrowserSize(const CefSize& size,
                      bool has_position,
                      const CefPoint& position);
  void SetFullscreen(bool fullscreen);
  void SetAlwaysOnTop(bool on_top);
  void SetTitlebarHeight(const std::optional<float>& height);
  bool GetWindowRestorePreferences(cef_show_state_t& show_state,
                                   std::optional<CefRect>& bounds);
  bool OnSetFocus(cef_focus_source_t source);
  void TakeFocus(bool next);
  void OnBeforeContextMenu(CefRefPtr<CefMenuModel> model);
  void SetBrowserView(CefRefPtr<CefBrowserView> browser_view);

  // The browser that navigation acts on: the active tab's with tabs, else
  // the window's own. May be null.
  CefRefPtr<CefBrowser> GetActiveBrowser();

  // CefBrowserViewDelegate methods:
  CefRefPtr<CefBrowserViewDelegate> GetDelegateForPopupBrowserView(
      CefRefPtr<CefBrowserView> browser_view,
      const CefBrowserSettings& settings,
      CefRefPtr<CefClient> client,
      bool is_devtools) override;
  bool OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> browser_view,
                                 CefRefPtr<CefBrowserView> popup_browser_view,
                                 bool is_devtools) override;
  ChromeToolbarType GetChromeToolbarType(
      CefRefPtr<CefBrowserView> browser_view) override;
  bool UseFramelessWindowForPictureInPicture(
      CefRefPtr<CefBrowserView> browser_view) override;
  bool AllowMoveForPictureInPicture(
      CefRefPtr<CefBrowserView> browser_view) override;
  bool AllowPictureInPictureWithoutUserActivation(
      CefRefPtr<CefBrowserView> browser_view) override;
  cef_runtime_style_t GetBrowserRuntimeStyle() override;

  // CefButtonDelegate methods:
  void OnButtonPressed(CefRefPtr<CefButton> button) override;

  // CefMenuButtonDelegate methods:
  void OnMenuButtonPressed(
      CefRefPtr<CefMenuButton> menu_button,
      const CefPoint& screen_point,
      CefRefPtr<CefMenuButtonPressedLock> button_pressed_lock) override;

  // CefMenuModelDelegate methods:
  void ExecuteCommand(CefRefPtr<CefMenuModel> menu_model,
                      int command_id,
                      cef_event_flags_t event_flags) override;

  // CefTextfieldDelegate methods:
  bool OnKeyEvent(CefRefPtr<CefTextfield> textfield,
                  const CefKeyEvent& event) override;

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
  bool OnAccelerator(CefRefPtr<CefWindow> window, int command_id) override;
  bool OnKeyEvent(CefRefPtr<CefWindow> window,
                  const CefKeyEvent& event) override;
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

  // PennyloomTabManager::Observer methods:
  void OnTabCreated(int index, const TabState& state) override;
  void OnTabClosed(int index) override;
  void OnTabActivated(int index) override;
  void OnTabUpdated(int index, const TabState& state) override;
  void OnTabMoved(int from_index, int to_index) override;

  // The tab context menu of the tab strip page, at the screen point (x, y).
  void ShowTabContextMenu(int tab_index, int x, int y);

  // Per-tab sidebars.
  void ToggleSidebar();
  void DestroyOmnibar();
  // Loads |url| unchanged in the active browser's main frame.
  void LoadInActiveBrowser(const std::string& url);
  void ShowSidebarForWatching();
  void OnSidebarReady(int tab_index);
  CefRefPtr<PennyloomSidebar> GetActiveSidebar();
  CefRefPtr<PennyloomSidebar> GetSidebarForTab(int tab_index);
  int FindTabIndexBySidebarBrowserId(int browser_id);

  // Product page scripts in the active tab and the per-tab page state the
  // bridge reports. UI thread.
  void InjectWatchButton(const std::string& url);
  void InjectExpeditionOverlay(const std::string& expedition_id,
                               const std::string& injection_points_json);
  void UpdateExpeditionOverlay(const std::string& expedition_json,
                               const std::string& identifier_product);
  bool IsExpeditionOverlayInjected();
  void RemoveExpeditionOverlay();
  // Shows an expedition's progress in the omnibar.
  void OnExpeditionStateChanged(int progress,
                                bool complete,
                                int offers,
                                bool error);
  void CacheExpeditionState(int tab_index,
                            int progress,
                            bool complete,
                            int offers,
                            bool error);
  void CacheProductPageState(int tab_index, bool is_product_page);
  void CacheIdentifierProduct(int tab_index, const std::string& identifier);
  std::string GetActiveTabIdentifierProduct();
  bool IsActiveTabProductPage();

 private:
  ViewsWindow(WindowType type,
              Delegate* delegate,
              CefRefPtr<CefBrowserView> browser_view,
              CefRefPtr<CefCommandLine> command_line);

  // True when the toolbar is the engine's own Chrome toolbar rather than the
  // native one built here.
  bool HasChromeToolbar() const;

  void CreateMenuModel();
  CefRefPtr<CefLabelButton> CreateBrowseButton(const std::string& label,
                                               int id);
  CefRefPtr<CefMenuButton> CreateMenuButton();
  CefRefPtr<CefView> CreateLocationBar();

  void AddBrowserView();
  void AddControls();
  void AddOverlayControls();
  void AddOverlayBrowser();
  void AddAccelerators();
  void UpdateToolbarButtonState();

  void SetMenuFocusable(bool focusable);
  void ShowTopControls(bool show);
  void RequestBrowserFocus();
  void MaybeRequestBrowserFocus();

  // Carries out a command reached by one of the window's keys (see the
  // command table); true when handled.
  bool HandleCommandKey(int command_id);
  void WatchThisPage();
  void OpenNewWindow(CefRefPtr<CefRequestContext> request_context);
  void ExecuteTabCommand(int command_id);
  // Activates the tab |step| places to the right (wrapping); with fewer
  // than two tabs nothing changes.
  void SelectNeighbourTab(int step);

  void CreateSidebarForTab(int tab_index);
  void ActivateSidebarForTab(int tab_index);

  CefRefPtr<CefFrame> GetActiveMainFrame();
  // The active tab's page state, made when absent; null without tabs.
  ExpeditionStateCache* ActiveTabPageState();
  // The active tab's page state when it has one.
  const ExpeditionStateCache* FindActiveTabPageState() const;
  // The omnibar's product mark and price search as cached for |tab_index|.
  void RestoreExpeditionDisplay(int tab_index);
  void DestroySidebarForTab(int tab_index);
  // Puts |sidebar|'s view into the container, which creates its browser the
  // first time.
  void AttachSidebarView(CefRefPtr<PennyloomSidebar> sidebar);
  // Makes the page of the active tab's hidden sidebar once that tab has
  // loaded a web page (the start page and other internal pages need none).
  void MakeSidebarPageIfDue(int tab_index);
  // Shows or collapses |sidebar| with the container, then lays out again.
  void ApplySidebarVisibility(CefRefPtr<PennyloomSidebar> sidebar,
                              bool visible);
  void RelayoutSidebarContainer();
  SidebarContainerDelegate* sidebar_container_delegate() const;

  // Forces the window to lay out again (native window helper).
  void NudgeWindow();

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

  CefRefPtr<CefMenuModel> menu_button_model_;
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
  CefRefPtr<PennyloomOmnibar> omnibar_;
  CefRefPtr<ViewsOverlayControls> overlay_controls_;
  CefRefPtr<ViewsOverlayBrowser> overlay_browser_;
  CefRefPtr<PennyloomOmnibarDropdownHtml> omnibar_dropdown_html_;
  CefRefPtr<FindBar> find_bar_;
  CefRefPtr<PennyloomTabManager> tab_manager_;
  std::map<int, CefRefPtr<PennyloomSidebar>> sidebars_;
  CefRefPtr<CefPanel> sidebar_container_;
  CefRefPtr<CefPanelDelegate> sidebar_container_delegate_;
  int active_sidebar_tab_index_ = -1;
  bool sidebar_toggle_in_progress_ = false;
  std::map<int, bool> sidebar_visible_by_tab_;
  std::map<int, ExpeditionStateCache> expedition_state_by_tab_;
  std::map<int, std::string> last_sidebar_url_by_tab_;
  // The tab the open tab context menu belongs to, and its browser, by which
  // a command finds the tab again after the tab list has changed.
  int context_menu_tab_index_ = -1;
  int context_menu_browser_id_ = -1;
  CefRefPtr<CefMenuModel> tab_context_menu_model_;
  bool sidebar_visible_ = false;

  std::optional<float> default_titlebar_height_;
  std::optional<float> override_titlebar_height_;

  std::string last_title_;
  bool is_loading_ = false;
  bool can_go_back_ = false;
  bool can_go_forward_ = false;
  bool is_signed_in_ = false;

  std::vector<CefDraggableRegion> last_draggable_regions_;
  CefRefPtr<CefBrowserView> last_regions_source_view_;

  // Focus bookkeeping for the Alt key.
  bool menu_has_focus_ = false;
  int last_focused_view_ = 0;

  std::optional<CefRect> last_normal_bounds_;

  IMPLEMENT_REFCOUNTING(ViewsWindow);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_H_
