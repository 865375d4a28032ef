/*
 * Builds, drives and tears down a top-level browser window on CEF's Views framework. The
 * constructor turns command-line switches and the owner's answers into flags; Create() then
 * adjusts them for tabs and sidebar, makes the window's own browser view and opens the CEF window.
 * That calls back into OnWindowCreated(), which sets up the tab manager and chrome pages and adds
 * the browser view, and the view's arrival makes OnWindowChanged() add the controls. Much of the
 * later work is forwarded to helper objects that see the window through Host interfaces. Teardown
 * runs from Close() or CanClose() through OnWindowChanged() to OnWindowDestroyed(), which drops
 * the references that would keep the window alive.
 */
#include "pennyloom/browser/window/views_window.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"
#include "pennyloom/browser/client/base_client_handler.h"
#include "pennyloom/browser/client/default_client_handler.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/client/views_style.h"
#include "pennyloom/browser/commands/key_codes.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/data/pennyloom_watching_cache.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/views_window_util.h"
#include "platform/menu.h"
#include "shared/browser/resource_util.h"
#include "shared/common/client_switches.h"

#include "pennyloom/browser/client/pennyloom_colossix_scheme_handler.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar_client_handler.h"
#include "pennyloom/browser/tabs/pennyloom_tab_strip_client_handler.h"

namespace client {

namespace {

// Return pressed alone: what commits the omnibar's text.
bool IsPlainReturnDown(const CefKeyEvent& event) {
  // Lock keys are left out of the mask, so Return with Caps Lock on still counts as plain, while
  // Shift+Return leaves a bit set and does not.
  constexpr uint32_t kModifiers = EVENTFLAG_SHIFT_DOWN |
                                  EVENTFLAG_CONTROL_DOWN | EVENTFLAG_ALT_DOWN |
                                  EVENTFLAG_COMMAND_DOWN;
  // Both key-down types are accepted because a press can arrive as either; key-up and character
  // events are left out, so one press is not counted again by them.
  return (event.type == KEYEVENT_RAWKEYDOWN ||
          event.type == KEYEVENT_KEYDOWN) &&
         event.windows_key_code == key_codes::kKeyReturn &&
         (event.modifiers & kModifiers) == 0;
}

// Parts of a normal window that a switch turns off.
const char kDisableTabs[] = "disable-tabs";
const char kDisableSidebar[] = "disable-sidebar";

// The order of the tests decides: a reason to hide the toolbar beats any requested type. For
// example, "location" in an Alloy style window still gives CEF_CTT_NONE. A missing switch arrives
// as an empty string, which matches neither name and ends as CEF_CTT_NORMAL unless overlay
// controls ask for the location bar.
CefBrowserViewDelegate::ChromeToolbarType CalculateChromeToolbarType(
    bool use_alloy_style,
    const std::string& toolbar_type,
    bool hide_toolbar,
    bool with_overlay_controls) {
  if (use_alloy_style || toolbar_type == "none" || hide_toolbar) {
    return CEF_CTT_NONE;
  }
  if (toolbar_type == "location" || with_overlay_controls) {
    return CEF_CTT_LOCATION;
  }
  return CEF_CTT_NORMAL;
}

}  // namespace

// static
CefRefPtr<ViewsWindow> ViewsWindow::Create(
    WindowType type,
    Delegate* delegate,
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefRequestContext> request_context,
    CefRefPtr<CefCommandLine> command_line) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(delegate);

  // The window is made without a browser view because the view needs the window as its delegate.
  // SetBrowserView() closes the circle below.
  CefRefPtr<ViewsWindow> views_window =
      new ViewsWindow(type, delegate, nullptr, command_line);

  // The overlay browser is made only when the own browser view joins the window, in
  // OnWindowChanged(), so its address and settings are kept until then.
  if (command_line->HasSwitch(switches::kShowOverlayBrowser)) {
    views_window->with_overlay_browser_ = true;
    views_window->initial_url_ = url;
    views_window->browser_settings_ = settings;
  }

  // Every browser the window creates later uses the window's context.
  views_window->request_context_ = request_context;
  views_window->start_url_ = url;

  const bool is_normal_type = type == WindowType::NORMAL;
  // These changes replace what the constructor worked out, and have to be made before the browser
  // view and the CEF window are created with this object as their delegate.
  if (is_normal_type && !command_line->HasSwitch(kDisableSidebar)) {
    views_window->with_sidebar_ = true;
    views_window->chrome_toolbar_type_ = CEF_CTT_NONE;
  }
  // Tabs make the window frameless even without the hide-frame switch, yet keep the standard
  // buttons. The height goes into both fields: GetTitlebarHeight() reads the override, and the
  // default stays available to the operations helper.
  if (is_normal_type && !command_line->HasSwitch(kDisableTabs)) {
    views_window->with_tabs_ = true;
    views_window->frameless_ = true;
    views_window->with_standard_buttons_ = true;
    views_window->default_titlebar_height_ = kTitleBarHeight;
    views_window->override_titlebar_height_ = kTitleBarHeight;
  }

  views_window->client_ = client;

  // With tabs the first tab opens the window's address; the own browser stays
  // hidden and gets no address, so the page is not loaded twice.
  const CefString own_url = views_window->ShowsTabs() ? CefString() : url;
  CefRefPtr<CefBrowserView> browser_view = CefBrowserView::CreateBrowserView(
      client, own_url, settings, nullptr, request_context, views_window);
  const cef_runtime_style_t expected_browser_runtime_style =
      views_window->use_alloy_style_ ? CEF_RUNTIME_STYLE_ALLOY
                                     : CEF_RUNTIME_STYLE_CHROME;
  // GetBrowserRuntimeStyle() asks for the default style when Alloy is off, so this confirms that
  // the engine resolved that default to Chrome style. A mismatch stops the process here.
  CHECK(expected_browser_runtime_style == browser_view->GetRuntimeStyle());

  // This has to come before the CEF window is created, since OnWindowCreated() checks that a
  // browser view is present.
  views_window->SetBrowserView(browser_view);

  // The engine calls OnWindowCreated() from here, which builds the views.
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(views_window);
  const cef_runtime_style_t expected_window_runtime_style =
      views_window->use_alloy_style_window_ ? CEF_RUNTIME_STYLE_ALLOY
                                            : CEF_RUNTIME_STYLE_CHROME;
  CHECK(expected_window_runtime_style == window->GetRuntimeStyle());

  return views_window;
}

// The helpers are built in the order the header declares them, not the order written here.
// sidebars_, page_scripts_ and tab_context_menu_ must stay declared before the helpers that take
// references to them. The flags below are set only after all helpers exist, so a helper must not
// rely on them in its own constructor.
ViewsWindow::ViewsWindow(WindowType type,
                         Delegate* delegate,
                         CefRefPtr<CefBrowserView> browser_view,
                         CefRefPtr<CefCommandLine> command_line)
    : type_(type),
      delegate_(delegate),
      command_line_(command_line),
      page_state_(std::make_unique<ViewsWindowPageState>(
          static_cast<ViewsWindowPageState::Host&>(*this))),
      sidebars_(std::make_unique<ViewsWindowSidebars>(
          static_cast<ViewsWindowSidebars::Host&>(*this),
          *this)),
      page_scripts_(std::make_unique<ViewsWindowPageScripts>(
          static_cast<ViewsWindowPageScripts::Host&>(*this))),
      tab_observer_(std::make_unique<ViewsWindowTabObserver>(
          static_cast<ViewsWindowTabObserver::Host&>(*this),
          *sidebars_,
          *page_scripts_)),
      tab_context_menu_(std::make_unique<ViewsWindowTabContextMenu>(
          static_cast<ViewsWindowTabContextMenu::Host&>(*this),
          this)),
      omnibar_handler_(std::make_unique<ViewsWindowOmnibar>(
          static_cast<ViewsWindowOmnibar::Host&>(*this))),
      operations_(std::make_unique<ViewsWindowOperations>(
          static_cast<ViewsWindowOperations::Host&>(*this))),
      keys_(std::make_unique<ViewsWindowKeys>(
          static_cast<ViewsWindowKeys::Host&>(*this))),
      commands_(std::make_unique<ViewsWindowCommands>(
          static_cast<ViewsWindowCommands::Host&>(*this),
          this,
          *sidebars_,
          *tab_context_menu_)) {
  CHECK(delegate_);
  use_alloy_style_ = delegate_->UseAlloyStyle();

  if (browser_view) {
    SetBrowserView(browser_view);
  }

  // An Alloy style window needs an Alloy style browser and no switch against it. An Alloy browser
  // with the switch therefore sits in a Chrome style window, but a Chrome style browser never gets
  // an Alloy window.
  use_alloy_style_window_ =
      use_alloy_style_ &&
      !command_line_->HasSwitch(switches::kUseChromeStyleWindow);

  const bool is_normal_type = type_ == WindowType::NORMAL;
  with_controls_ = is_normal_type && delegate_->WithControls();

  const bool hide_frame = command_line_->HasSwitch(switches::kHideFrame);
  const bool hide_overlays = command_line_->HasSwitch(switches::kHideOverlays);
  const bool show_window_buttons =
      command_line_->HasSwitch(switches::kShowWindowButtons);
  accepts_first_mouse_ = command_line_->HasSwitch(switches::kAcceptsFirstMouse);
  hide_on_close_ = command_line_->HasSwitch(switches::kHideWindowOnClose);
  const std::string toolbar_type =
      command_line_->GetSwitchValue(switches::kShowChromeToolbar);
  use_bottom_controls_ = command_line_->HasSwitch(switches::kUseBottomControls);
  use_window_modal_dialog_ =
      command_line_->HasSwitch(switches::kUseWindowModalDialog);
  hide_pip_frame_ = command_line_->HasSwitch(switches::kHidePipFrame);
  move_pip_enabled_ = command_line_->HasSwitch(switches::kMovePipEnabled);
  pip_no_user_activation_ =
      command_line_->HasSwitch(switches::kPipNoUserActivationEnabled);

  // Overlay controls stand in for regular ones on a frameless normal window, so the two flags are
  // never both true. With the hide-frame switch set and an owner that wants no controls, this is
  // true unless the switch that hides overlays is set too.
  with_overlay_controls_ =
      is_normal_type && hide_frame && !with_controls_ && !hide_overlays;
  frameless_ = hide_frame;
  // A framed window always counts as having the standard buttons; a frameless one has them only
  // when the switch asks for them.
  with_standard_buttons_ = !frameless_ || show_window_buttons;
  // Other windows leave both heights empty, so GetTitlebarHeight() returns false and the engine
  // keeps its own height.
  if (frameless_ && with_standard_buttons_) {
    default_titlebar_height_ = kTitleBarHeight;
    override_titlebar_height_ = kTitleBarHeight;
  }

  const bool hide_toolbar = !with_controls_ && !with_overlay_controls_;
  chrome_toolbar_type_ = CalculateChromeToolbarType(
      use_alloy_style_, toolbar_type, hide_toolbar, with_overlay_controls_);
}

// Makes the delegate for a popup's window. The new object has no browser view yet, so
// SetBrowserView() must be called on it before its CEF window is created. The tab and sidebar
// flags are set only in Create(), so they stay false here.
CefRefPtr<CefBrowserViewDelegate> ViewsWindow::MakePopupWindow(
    CefRefPtr<CefClient> client,
    bool is_devtools) {
  Delegate* popup_delegate = delegate_->GetDelegateForPopup(client);
  if (!popup_delegate) {
    return nullptr;
  }
  // The owner is called back about one window's life and bounds; sharing it between opener and
  // popup would mix the two up.
  CHECK(popup_delegate != delegate_);

  // The popup's window shows only its browser: no tabs, no sidebar.
  return new ViewsWindow(
      is_devtools ? WindowType::DEVTOOLS : WindowType::NORMAL, popup_delegate,
      nullptr, command_line_);
}

// static
bool ViewsWindow::SupportsWindowRestore(WindowType type) {
  return type == WindowType::NORMAL;
}

bool ViewsWindow::SupportsWindowRestore() const {
  return SupportsWindowRestore(type_);
}

bool ViewsWindow::HasChromeToolbar() const {
  // There is no Chrome UI in this engine: GetChromeToolbar() gives nothing
  // and the native toolbar stands in for it.
  return chrome_toolbar_type_ == CEF_CTT_NORMAL && toolbar_ && !native_toolbar_;
}

void ViewsWindow::Close(bool force) {
  CEF_REQUIRE_UI_THREAD();

  // An application close is never turned into hiding.
  hide_on_close_ = false;

  // The pages around the content go first and the own browser last. The fields are cleared as they
  // go, so a later teardown step finds nothing left to destroy. The tab manager itself is kept
  // until OnWindowDestroyed().
  sidebars_->CloseBrowsers();
  if (tab_strip_html_) {
    // The page state may still refer to the strip's view as the source of the draggable regions,
    // so it has to let go before the strip is destroyed.
    page_state_->ForgetRegionsSourceView();
    tab_strip_html_->Destroy();
    tab_strip_html_ = nullptr;
  }
  DestroyOmnibar();
  if (with_tabs_ && tab_manager_) {
    tab_manager_->CloseAllTabs();
  }

  if (browser_view_) {
    if (CefRefPtr<CefBrowser> browser = browser_view_->GetBrowser()) {
      browser->GetHost()->CloseBrowser(force);
    }
  }
}

// Collects live browsers without closing any. The own browser is listed even when tabs hide it,
// and is skipped when its view or browser does not exist.
std::vector<CefRefPtr<CefBrowser>> ViewsWindow::GetBrowsersToAskBeforeClose() {
  CEF_REQUIRE_UI_THREAD();
  std::vector<CefRefPtr<CefBrowser>> browsers;
  if (with_tabs_ && tab_manager_) {
    browsers = tab_manager_->GetTabBrowsers();
  }
  if (browser_view_) {
    if (CefRefPtr<CefBrowser> browser = browser_view_->GetBrowser()) {
      browsers.push_back(browser);
    }
  }
  return browsers;
}

void ViewsWindow::SyncTabStripState() {
  CEF_REQUIRE_UI_THREAD();
  if (tab_strip_html_) {
    tab_strip_html_->SyncTabState();
  }
}

void ViewsWindow::ResendTabStripState() {
  CEF_REQUIRE_UI_THREAD();
  if (tab_strip_html_) {
    tab_strip_html_->ResendTabState();
  }
}

void ViewsWindow::FocusOmnibar() {
  CEF_REQUIRE_UI_THREAD();
  FocusAddress(/*with_dropdown=*/true);
}

void ViewsWindow::TestSendKeyPress(int key_code, uint32_t modifiers) {
  CEF_REQUIRE_UI_THREAD();
  if (!window_) {
    LOG(ERROR) << "TestSendKeyPress: window_ is null";
    return;
  }
  LOG(INFO) << "TestSendKeyPress: key_code=" << key_code
            << " flags=" << modifiers;
  window_->SendKeyPress(key_code, modifiers);
}

void ViewsWindow::TestSendMouseClick(int x, int y, bool right_button) {
  CEF_REQUIRE_UI_THREAD();
  if (!window_) {
    LOG(ERROR) << "TestSendMouseClick: window_ is null";
    return;
  }
  // The point is relative to the window's top left corner: with the window at (100, 50), a click
  // at (20, 30) goes to (120, 80) on the screen.
  const CefRect bounds = window_->GetBoundsInScreen();
  const int screen_x = bounds.x + x;
  const int screen_y = bounds.y + y;
  LOG(INFO) << "TestSendMouseClick: (" << x << "," << y << ") -> screen ("
            << screen_x << "," << screen_y << ") right=" << right_button;
  // The button events are sent at the current cursor position, so the cursor has to be moved
  // first.
  window_->SendMouseMove(screen_x, screen_y);
  window_->SendMouseEvents(right_button ? MBT_RIGHT : MBT_LEFT,
                           /*mouse_down=*/true, /*mouse_up=*/true);
}

// With tabs shown, the tab manager's answer is final: when no tab has a browser the result is
// null, not the hidden own browser. Callers have to check for null.
CefRefPtr<CefBrowser> ViewsWindow::GetActiveBrowser() {
  if (ShowsTabs() && tab_manager_) {
    return tab_manager_->GetActiveBrowser();
  }
  return browser_view_ ? browser_view_->GetBrowser() : nullptr;
}

// Safe to repeat, because each field is cleared once handled: both Close() and the own view's
// removal in OnWindowChanged() call it.
void ViewsWindow::DestroyOmnibar() {
  if (omnibar_client_) {
    // The callbacks hold a bare pointer to this window, and the client is reference counted and
    // may live on elsewhere. They are cleared before the pages are destroyed so that none runs on
    // a window being torn down.
    omnibar_client_->set_on_pre_key(nullptr);
    omnibar_client_->set_on_loaded(nullptr);
    omnibar_client_->set_on_renderer_ended(nullptr);
    omnibar_client_ = nullptr;
  }
  if (omnibar_html_) {
    omnibar_html_->Destroy();
    omnibar_html_ = nullptr;
  }
  if (omnibar_dropdown_html_) {
    omnibar_dropdown_html_->Destroy();
    omnibar_dropdown_html_ = nullptr;
  }
  omnibar_row_ = nullptr;
}

PennyloomWatchingCache* ViewsWindow::GetWatching() const {
  return PennyloomWatchingCache::ForContext(request_context_);
}

void ViewsWindow::SignOut() {
  // Without a valid sidebar the message is skipped, but the menu state and the stored copy are
  // still signed out.
  CefRefPtr<PennyloomSidebar> sidebar = GetActiveSidebar();
  if (sidebar && sidebar->IsValid()) {
    sidebar->DeliverToPage("window.postMessage({ id: 'sign-out' }, '*');");
    LOG(INFO) << "Sent sign-out message to sidebar";
  }
  SetAuthState(false);
  // A private window's copy has no file to save to.
  PennyloomWatchingCache* watching = GetWatching();
  // The flag is changed before saving, so that the saved state is the signed-out one and the next
  // window of the profile does not start as signed in.
  watching->SetSignedIn(false);
  watching->Save();
}

bool ViewsWindow::IsPrivate() const {
  return PennyloomProfileManager::GetInstance()->IsGuestRequestContext(
      request_context_);
}

void ViewsWindow::LoadInActiveBrowser(const std::string& url) {
  CefRefPtr<CefBrowser> browser = GetActiveBrowser();
  // A missing browser or main frame ends here quietly; the address is then dropped, not kept for
  // later.
  if (CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr) {
    frame->LoadURL(url);
  }
}

void ViewsWindow::NavigateBack() {
  CEF_REQUIRE_UI_THREAD();
  if (CefRefPtr<CefBrowser> browser = GetActiveBrowser()) {
    if (browser->CanGoBack()) {
      browser->GoBack();
    }
  }
}

void ViewsWindow::NavigateForward() {
  CEF_REQUIRE_UI_THREAD();
  if (CefRefPtr<CefBrowser> browser = GetActiveBrowser()) {
    if (browser->CanGoForward()) {
      browser->GoForward();
    }
  }
}

void ViewsWindow::NavigateReload() {
  CEF_REQUIRE_UI_THREAD();
  if (CefRefPtr<CefBrowser> browser = GetActiveBrowser()) {
    browser->Reload();
  }
}

void ViewsWindow::NavigateStop() {
  CEF_REQUIRE_UI_THREAD();
  if (CefRefPtr<CefBrowser> browser = GetActiveBrowser()) {
    browser->StopLoad();
  }
}

void ViewsWindow::OnBeforeContextMenu(CefRefPtr<CefMenuModel> model) {
  CEF_REQUIRE_UI_THREAD();
  views_style::ApplyTo(model);
}

// Gives the window its own browser view, once and for good until the window is destroyed. The view
// must not sit in another window yet. OnWindowChanged() recognises it by the ID set here; without
// that ID no controls or overlays would be added.
void ViewsWindow::SetBrowserView(CefRefPtr<CefBrowserView> browser_view) {
  CHECK(!browser_view_);
  CHECK(browser_view);
  CHECK(browser_view->IsValid());
  CHECK(!browser_view->IsAttached());
  browser_view_ = browser_view;
  browser_view_->SetID(ID_BROWSER_VIEW);
}

CefBrowserViewDelegate::ChromeToolbarType ViewsWindow::GetChromeToolbarType(
    CefRefPtr<CefBrowserView> browser_view) {
  return chrome_toolbar_type_;
}

bool ViewsWindow::UseFramelessWindowForPictureInPicture(
    CefRefPtr<CefBrowserView> browser_view) {
  return hide_pip_frame_;
}

bool ViewsWindow::AllowMoveForPictureInPicture(
    CefRefPtr<CefBrowserView> browser_view) {
  return move_pip_enabled_;
}

bool ViewsWindow::AllowPictureInPictureWithoutUserActivation(
    CefRefPtr<CefBrowserView> browser_view) {
  return pip_no_user_activation_;
}

cef_runtime_style_t ViewsWindow::GetBrowserRuntimeStyle() {
  return use_alloy_style_ ? CEF_RUNTIME_STYLE_ALLOY : CEF_RUNTIME_STYLE_DEFAULT;
}

// The steps depend on each other: the tab manager comes before the strip that takes it, and the
// chrome pages before the browser view, whose arrival triggers AddControls(). Showing the window
// comes last, when its views are in place.
void ViewsWindow::OnWindowCreated(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(browser_view_);
  CHECK(!window_);
  CHECK(window);

  window_ = window;
  window_->SetID(ID_WINDOW);
  views_style::ApplyTo(window_);
  window_->ThemeChanged();

  delegate_->OnViewsWindowCreated(this);

  if (type_ != WindowType::DIALOG) {
    // The owner is asked directly, not through GetInitialBounds(), which replaces empty bounds for
    // a frameless window. A frameless window without stored bounds is thus still centred here at
    // 800 by 600. Given bounds are remembered as the normal ones in case the window never moves.
    const CefRect bounds = delegate_->GetInitialBounds();
    if (bounds.IsEmpty()) {
      window_->CenterWindow(CefSize(800, 600));
    } else if (SupportsWindowRestore()) {
      last_normal_bounds_ = bounds;
    }
  }

  if (with_controls_ || with_overlay_controls_) {
    commands_->CreateMenuModel();
  }

  // Browser windows show the application's menu bar.
  if (type_ == WindowType::NORMAL) {
    platform::ShowMenuBarInWindow(window_->GetWindowHandle());
  }

  // The content blocker starts once per process, with the first window.
  PennyloomContentBlocker* content_blocker =
      PennyloomContentBlocker::GetInstance();
  std::string resource_dir;
  // When the resource directory is not found the blocker stays uninitialised, and the next window
  // tries again.
  if (!content_blocker->IsInitialized() && GetResourceDir(resource_dir)) {
    content_blocker->Initialize(resource_dir);
  }

  // The stored sign-in and watched items of the window's profile, taken
  // once per profile with its first window: the menus show them before the
  // web application's page in a sidebar (made once a web page loads)
  // reports.
  SetAuthState(GetWatching()->GetData().signed_in);

  if (with_sidebar_) {
    pennyloom_colossix::RegisterSchemeHandlerFactory(request_context_);
  }

  if (with_tabs_) {
    tab_manager_ = new PennyloomTabManager(this);
    // Observing starts before the window opens its first tab, so the tab observer hears of that
    // one too.
    tab_manager_->AddObserver(this);
    tab_strip_html_ = new PennyloomTabStripHtml(this, tab_manager_.get());
    CefRefPtr<PennyloomTabStripClientHandler> strip_client =
        new PennyloomTabStripClientHandler(this);
    strip_client->set_renews_when_grown(true);
    tab_strip_html_->Initialize(strip_client, CefBrowserSettings(),
                                request_context_);
  }
  // The HTML omnibar replaces the native toolbar of a tabbed window; a
  // window without tabs keeps the native location bar.
  if (with_tabs_ && with_sidebar_ && with_controls_) {
    omnibar_html_ = new PennyloomOmnibarHtml(this);
    omnibar_client_ = new SidebarClientHandler();
    // The window's keys act before the omnibar's page sees them (Escape
    // excepted): keys typed right after Ctrl+L or Ctrl+T then reach the page
    // after what those do.
    omnibar_client_->set_on_pre_key([this](const CefKeyEvent& event) {
      // The Return is noted before the window's keys get their turn. The page answers later with
      // the number of the press, through OnOmnibarAnswerForReturn().
      if (IsPlainReturnDown(event)) {
        omnibar_handler_->OnReturnToPage();
      }
      return keys_->RunWindowKeyBeforeOmnibar(event);
    });
    omnibar_client_->set_on_loaded([this](CefRefPtr<CefBrowser> browser) {
      // Checked at call time because the omnibar page can be gone by then while the client still
      // exists.
      if (omnibar_html_) {
        omnibar_html_->OnPageLoaded(browser);
      }
    });
    // The suggestions were for text the page that ended held.
    omnibar_client_->set_on_renderer_ended(
        [this](CefRefPtr<CefBrowser> browser) {
          omnibar_handler_->HideDropdown();
          if (omnibar_html_) {
            omnibar_html_->OnRendererEnded(browser);
          }
        });
    omnibar_client_->set_renews_when_grown(true);
    omnibar_html_->Initialize(omnibar_client_, CefBrowserSettings(),
                              request_context_);
    // The dropdown's page (and its renderer) is made once the field has had
    // the keys and the first tab's page has loaded, or at once when
    // suggestions come before that: neither the first page nor a window
    // nobody types in pays for it.
    omnibar_dropdown_html_ = new PennyloomOmnibarDropdownHtml(this);
  }
  if (with_controls_) {
    AddBrowserView();
    keys_->AddAccelerators();
    // A window that starts in fullscreen gets its controls hidden here, as
    // OnWindowFullscreenTransition() does for one that enters it later.
    if (delegate_->GetInitialShowState() == CEF_SHOW_STATE_FULLSCREEN) {
      ShowTopControls(false);
    }
  } else {
    // Without controls the browser view is a direct child of the window and nothing else shares
    // the layout. Adding it still triggers OnWindowChanged(), which is where overlay controls and
    // the overlay browser are made.
    window_->AddChildView(browser_view_);
    minimum_window_size_ = CefSize(100, 100);
  }

  if (!delegate_->InitiallyHidden()) {
    Show();
  }
}

CefRefPtr<CefBrowser> ViewsWindow::GetFindTarget() {
  return GetActiveBrowser();
}

void ViewsWindow::OnFindBarVisibilityChanged() {
  // Showing or hiding a bar changes the room left for the page, so the old layout is discarded and
  // a new one made at once. The window can already be gone when a bar reports during teardown.
  if (window_) {
    window_->InvalidateLayout();
    window_->Layout();
  }
}

void ViewsWindow::OnNoticeBarVisibilityChanged() {
  OnFindBarVisibilityChanged();
}

void ViewsWindow::OnPageNoticeAction() {
  CEF_REQUIRE_UI_THREAD();
  if (tab_manager_) {
    // The index is read when the button is pressed, so the notice acts on the tab that is active
    // at that moment.
    tab_manager_->OpenBlockedPopup(tab_manager_->GetActiveTabIndex());
  }
}

void ViewsWindow::OnPageNoticeClosed() {
  CEF_REQUIRE_UI_THREAD();
  if (tab_manager_) {
    tab_manager_->ForgetBlockedPopup(tab_manager_->GetActiveTabIndex());
  }
}

void ViewsWindow::OnFocus(CefRefPtr<CefView> view) {
  CEF_REQUIRE_UI_THREAD();
  keys_->OnFocus(view->GetID());
}

void ViewsWindow::OnWindowClosing(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(window_);
  delegate_->OnViewsWindowClosing(this);
}

void ViewsWindow::OnWindowDestroyed(CefRefPtr<CefWindow> window) {
  if (find_bar_) {
    find_bar_->Destroy();
    find_bar_ = nullptr;
  }
  if (notice_bar_) {
    notice_bar_->Destroy();
    notice_bar_ = nullptr;
  }
  CEF_REQUIRE_UI_THREAD();
  CHECK(window_);

  // The owner is told while window_ and browser_view_ are still set, so it can still read them
  // during the call.
  delegate_->OnViewsWindowDestroyed(this);

  if (tab_manager_) {
    // The window stops observing before the tabs close; otherwise each closing tab would be
    // reported to helpers of a window that is going away.
    tab_manager_->RemoveObserver(this);
    tab_manager_->CloseAllTabs();
    tab_manager_ = nullptr;
  }
  tabs_container_ = nullptr;
  sidebars_->Clear();
  page_scripts_->Clear();

  browser_view_ = nullptr;
  // These hold views whose delegate is this window: kept, they would keep
  // it alive after its window is gone.
  content_panel_ = nullptr;
  window_layout_ = nullptr;
  page_state_->ForgetRegionsSourceView();
  commands_->OnWindowDestroyed();
  menu_button_ = nullptr;
  // Cleared last, since methods that can still be called test window_ to learn whether the window
  // exists.
  window_ = nullptr;
}

void ViewsWindow::OnWindowActivationChanged(CefRefPtr<CefWindow> window,
                                            bool active) {
  if (active) {
    if (notice_bar_) {
      notice_bar_->TakeNotices();
    }
    delegate_->OnViewsWindowActivated(this);
  }
}

void ViewsWindow::OnWindowBoundsChanged(CefRefPtr<CefWindow> window,
                                        const CefRect& new_bounds) {
  const bool is_fullscreen = window->IsFullscreen();
  // Only normal bounds are remembered. A window of 1000 by 700 that is maximized keeps 1000 by 700
  // here, so a later restore does not take the maximized size for the normal one.
  if (SupportsWindowRestore() && !window->IsMinimized() &&
      !window->IsMaximized() && !is_fullscreen) {
    last_normal_bounds_ = new_bounds;
  }

  if (frameless_ && with_standard_buttons_ && toolbar_) {
    // The current insets are read first so that only the left one changes: 78 outside fullscreen,
    // 0 inside, where the space at the left is given back to the toolbar.
    CefInsets insets = toolbar_->GetInsets();
    insets.left = is_fullscreen ? 0 : 78;
    toolbar_->SetInsets(insets);
  }
}

void ViewsWindow::OnWindowFullscreenTransition(CefRefPtr<CefWindow> window,
                                               bool is_completed) {
  // This method runs at the start and at the end of a transition. At the start the value is taken
  // as the state being entered: true hides the top controls, false brings them back.
  const bool is_fullscreen = window->IsFullscreen();

  if (!is_completed) {
    if (with_controls_) {
      // Hide the toolbar on the way into fullscreen, show it on the way out.
      ShowTopControls(!is_fullscreen);
    }
    if (use_alloy_style_ && !is_fullscreen) {
      // Leaving window fullscreen also ends the page's fullscreen.
      CefRefPtr<CefBrowser> browser = GetActiveBrowser();
      if (browser && browser->GetHost()->IsFullscreen()) {
        browser->GetHost()->ExitFullscreen(false);
      }
    }
    return;
  }

  // CanClose() sets this flag when a fullscreen window should be hidden. The hiding waits for the
  // transition to end, and the flag is cleared first so that later transitions do not hide the
  // window again.
  if (hide_after_fullscreen_exit_) {
    hide_after_fullscreen_exit_ = false;
    Hide();
  }
}

CefRefPtr<CefWindow> ViewsWindow::GetParentWindow(CefRefPtr<CefWindow> window,
                                                  bool* is_menu,
                                                  bool* can_activate_menu) {
  CEF_REQUIRE_UI_THREAD();
  return delegate_->GetParentWindow();
}

bool ViewsWindow::IsWindowModalDialog(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  // A window can only be modal to a parent, so the question must not come up for one without it.
  CHECK(delegate_->GetParentWindow());
  return use_window_modal_dialog_;
}

CefRect ViewsWindow::GetInitialBounds(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  const CefRect bounds = delegate_->GetInitialBounds();
  if (frameless_ && bounds.IsEmpty()) {
    // A frameless window cannot be centred by the window manager's frame.
    return CefRect(0, 0, 800, 600);
  }
  return bounds;
}

cef_show_state_t ViewsWindow::GetInitialShowState(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  return delegate_->GetInitialShowState();
}

bool ViewsWindow::IsFrameless(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  return frameless_;
}

bool ViewsWindow::WithStandardWindowButtons(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  return with_standard_buttons_;
}

bool ViewsWindow::GetTitlebarHeight(CefRefPtr<CefWindow> window,
                                    float* height) {
  CEF_REQUIRE_UI_THREAD();
  // The override can be replaced or emptied at run time through SetTitlebarHeightOverride(). When
  // it is empty, false tells the engine to use its own height and |height| is left untouched.
  if (override_titlebar_height_.has_value()) {
    *height = override_titlebar_height_.value();
    return true;
  }
  return false;
}

cef_state_t ViewsWindow::AcceptsFirstMouse(CefRefPtr<CefWindow> window) {
  return accepts_first_mouse_ ? STATE_ENABLED : STATE_DEFAULT;
}

bool ViewsWindow::CanResize(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  // Dialogs are the fixed-size case; CanMaximize() and CanMinimize() follow this answer.
  return type_ == WindowType::NORMAL || type_ == WindowType::DEVTOOLS;
}

bool ViewsWindow::CanMaximize(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  return CanResize(window);
}

bool ViewsWindow::CanMinimize(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  return CanResize(window);
}

bool ViewsWindow::RunCloseKeyFromDialog(int command_id) {
  CEF_REQUIRE_UI_THREAD();
  // Any other command is refused before it can run, so a dialog cannot trigger the rest of the
  // window's commands.
  if (command_id != commands::kCloseTab &&
      command_id != commands::kCloseWindow) {
    return false;
  }
  return commands_->ExecuteKeyCommand(command_id);
}

bool ViewsWindow::CanClose(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();

  CefRefPtr<CefBrowser> browser = GetActiveBrowser();
  // Hiding applies only while the browser has not finished preparing to close; once it is ready,
  // the close goes through. Close() clears hide_on_close_, so a close it starts does not end up
  // here.
  if (hide_on_close_ && browser && !browser->GetHost()->IsReadyToBeClosed()) {
    // Hide instead of closing.
    if (window->IsFullscreen()) {
      // A fullscreen window leaves fullscreen first, and OnWindowFullscreenTransition() hides it
      // when that is complete.
      hide_after_fullscreen_exit_ = true;
      window->SetFullscreen(false);
    } else {
      window->Hide();
    }
    return false;
  }

  if (browser) {
    // False while the page's unload handlers run.
    return browser->GetHost()->TryCloseBrowser();
  }
  // With no browser there is no page to ask, so the window may close at once.
  return true;
}

void ViewsWindow::OnThemeColorsChanged(CefRefPtr<CefWindow> window,
                                       bool chrome_theme) {
  views_style::ApplyTo(window);
}

cef_runtime_style_t ViewsWindow::GetWindowRuntimeStyle() {
  return use_alloy_style_window_ ? CEF_RUNTIME_STYLE_ALLOY
                                 : CEF_RUNTIME_STYLE_DEFAULT;
}

void ViewsWindow::OnWindowChanged(CefRefPtr<CefView> view, bool added) {
  const int view_id = view->GetID();
  // Other views report here as well. Reacting only to the own browser view keeps the controls from
  // being added again for each child, including the ones added below.
  if (view_id != ID_BROWSER_VIEW) {
    return;
  }

  if (added) {
    if (with_controls_) {
      AddControls();
    }
    if (with_overlay_controls_) {
      AddOverlayControls();
    }
    if (with_overlay_browser_) {
      AddOverlayBrowser();
    }
    return;
  }

  // The own browser view leaves the closing window.
  if (overlay_controls_) {
    overlay_controls_->Destroy();
    overlay_controls_ = nullptr;
  }
  if (overlay_browser_) {
    overlay_browser_->Destroy();
    overlay_browser_ = nullptr;
  }
  if (omnibar_) {
    omnibar_->Detach();
    omnibar_ = nullptr;
  }
  toolbar_ = nullptr;
  location_bar_ = nullptr;
  // After Close() this finds nothing left to do, but a window closed by its frame button reaches
  // this point without Close() having run.
  DestroyOmnibar();
  native_toolbar_ = false;
  sidebars_->DestroyAll();
}

}  // namespace client
