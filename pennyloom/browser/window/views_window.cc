#include "pennyloom/browser/window/views_window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <utility>

#include "include/base/cef_logging.h"
#include "include/cef_i18n_util.h"
#include "include/cef_parser.h"
#include "include/views/cef_display.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/app/main_context.h"
#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"
#include "pennyloom/browser/client/base_client_handler.h"
#include "pennyloom/browser/client/default_client_handler.h"
#include "pennyloom/browser/commands/command_menu.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/window/expedition_page_scripts.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/views_style.h"
#include "platform/menu.h"
#include "shared/browser/geometry_util.h"
#include "shared/browser/resource_util.h"
#include "shared/common/client_switches.h"

#include "pennyloom/browser/app/pennyloom_colossix_scheme_handler.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar_client_handler.h"
#include "pennyloom/browser/tabs/pennyloom_tab_strip_client_handler.h"

namespace client {

namespace {

// Parts of a normal window that a switch turns off.
const char kDisableTabs[] = "disable-tabs";
const char kDisableSidebar[] = "disable-sidebar";

const char kStartPageUrl[] = "pennyloom://app/startpage";
const char kInternalScheme[] = "pennyloom://";
const char kMenuIcon[] = "menu_icon";

// The larger side of a window icon made from a page's favicon.
constexpr int kFaviconSize = 16;
// The overlay browser floats this far in from each edge of the window.
constexpr int kOverlayBrowserInset = 200;

// Windows virtual key codes.
constexpr int kKeyReturn = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyAlt = 18;

// Build trace, flushed at once so it interleaves with the engine's output.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fflush(stderr);
}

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

// Every button gets the largest preferred width and height among them as its
// minimum size.
void MakeButtonsSameSize(
    const std::vector<CefRefPtr<CefLabelButton>>& buttons) {
  CefSize size;
  for (const auto& button : buttons) {
    const CefSize preferred = button->GetPreferredSize();
    size.width = std::max(size.width, preferred.width);
    size.height = std::max(size.height, preferred.height);
  }
  for (const auto& button : buttons) {
    button->SetMinimumSize(size);
    button->InvalidateLayout();
  }
}

void SetViewEnabled(CefRefPtr<CefWindow> window, int id, bool enable) {
  if (CefRefPtr<CefView> view = window->GetViewForID(id)) {
    view->SetEnabled(enable);
  }
}

void AddTestMenuItems(CefRefPtr<CefMenuModel> test_menu) {
  for (commands::CommandId id : commands::WindowTestsMenu()) {
    commands::AddCommandItem(test_menu, id);
  }
}

void AddFileMenuItems(CefRefPtr<CefMenuModel> file_menu) {
  commands::AddCommandItem(file_menu, commands::kExit);
}

bool IsInternalAddress(const std::string& url) {
  return url.starts_with(kInternalScheme) ||
         url.starts_with("pennyloom-colossix://search/") ||
         url.starts_with("pennyloom-colossix://app/startpage");
}

// A tab whose web page has loaded: its sidebar's web application has to see
// it (to mark a product page, offer the watch button, start a price search).
bool ShowsLoadedWebPage(const TabState* state) {
  return state && !state->is_loading && !state->url.empty() &&
         !state->url.starts_with("about:") &&
         !state->url.starts_with("pennyloom-colossix://") &&
         !IsInternalAddress(state->url);
}

CefRect WorkAreaFor(CefRefPtr<CefWindow> window, const CefRect& bounds) {
  CefRefPtr<CefDisplay> display = window->GetDisplay();
  if (!display) {
    display =
        CefDisplay::GetDisplayMatchingBounds(bounds,
                                             /*input_pixel_coords=*/false);
  }
  return display ? display->GetWorkArea() : CefRect();
}

}  // namespace

CefRefPtr<CefImage> FitImageToFaviconSize(CefRefPtr<CefImage> image) {
  if (!image || image->IsEmpty()) {
    return nullptr;
  }
  const int width = static_cast<int>(image->GetWidth());
  const int height = static_cast<int>(image->GetHeight());
  const int larger = std::max(width, height);
  if (larger <= 0) {
    return nullptr;
  }
  if (larger <= kFaviconSize) {
    return image;
  }

  // Read the pixels at 1x and average them down to fit 16 pixels.
  int src_width = 0;
  int src_height = 0;
  CefRefPtr<CefBinaryValue> bitmap =
      image->GetAsBitmap(1.0f, CEF_COLOR_TYPE_BGRA_8888,
                         CEF_ALPHA_TYPE_PREMULTIPLIED, src_width, src_height);
  if (!bitmap || src_width <= 0 || src_height <= 0 ||
      bitmap->GetSize() < static_cast<size_t>(src_width) * src_height * 4) {
    return nullptr;
  }
  std::vector<uint8_t> src(bitmap->GetSize());
  bitmap->GetData(src.data(), src.size(), 0);

  const int src_larger = std::max(src_width, src_height);
  const int dst_width =
      std::max(1, (src_width * kFaviconSize + src_larger / 2) / src_larger);
  const int dst_height =
      std::max(1, (src_height * kFaviconSize + src_larger / 2) / src_larger);
  std::vector<uint8_t> dst(static_cast<size_t>(dst_width) * dst_height * 4);
  for (int y = 0; y < dst_height; ++y) {
    const int y0 = y * src_height / dst_height;
    const int y1 = std::max(y0 + 1, (y + 1) * src_height / dst_height);
    for (int x = 0; x < dst_width; ++x) {
      const int x0 = x * src_width / dst_width;
      const int x1 = std::max(x0 + 1, (x + 1) * src_width / dst_width);
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const uint8_t* pixel =
              &src[(static_cast<size_t>(sy) * src_width + sx) * 4];
          for (int c = 0; c < 4; ++c) {
            sum[c] += pixel[c];
          }
        }
      }
      const uint32_t count = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
      uint8_t* out = &dst[(static_cast<size_t>(y) * dst_width + x) * 4];
      for (int c = 0; c < 4; ++c) {
        out[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
      }
    }
  }

  CefRefPtr<CefImage> scaled = CefImage::CreateImage();
  if (!scaled->AddBitmap(1.0f, dst_width, dst_height, CEF_COLOR_TYPE_BGRA_8888,
                         CEF_ALPHA_TYPE_PREMULTIPLIED, dst.data(),
                         dst.size())) {
    return nullptr;
  }
  return scaled;
}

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

  CefRefPtr<ViewsWindow> views_window =
      new ViewsWindow(type, delegate, nullptr, command_line);

  if (command_line->HasSwitch(switches::kShowOverlayBrowser)) {
    views_window->with_overlay_browser_ = true;
    views_window->initial_url_ = url;
    views_window->browser_settings_ = settings;
  }

  // Every browser the window creates later uses the window's context.
  views_window->request_context_ = request_context;
  views_window->start_url_ = url;

  const bool is_normal_type = type == WindowType::NORMAL;
  if (is_normal_type && !command_line->HasSwitch(kDisableSidebar)) {
    views_window->with_sidebar_ = true;
    views_window->chrome_toolbar_type_ = CEF_CTT_NONE;
  }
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
  CHECK(expected_browser_runtime_style == browser_view->GetRuntimeStyle());

  views_window->SetBrowserView(browser_view);

  // The engine calls OnWindowCreated() from here, which builds the views.
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(views_window);
  const cef_runtime_style_t expected_window_runtime_style =
      views_window->use_alloy_style_window_ ? CEF_RUNTIME_STYLE_ALLOY
                                            : CEF_RUNTIME_STYLE_CHROME;
  CHECK(expected_window_runtime_style == window->GetRuntimeStyle());

  return views_window;
}

ViewsWindow::ViewsWindow(WindowType type,
                         Delegate* delegate,
                         CefRefPtr<CefBrowserView> browser_view,
                         CefRefPtr<CefCommandLine> command_line)
    : type_(type), delegate_(delegate), command_line_(command_line) {
  CHECK(delegate_);
  use_alloy_style_ = delegate_->UseAlloyStyle();

  if (browser_view) {
    SetBrowserView(browser_view);
  }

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

  with_overlay_controls_ =
      is_normal_type && hide_frame && !with_controls_ && !hide_overlays;
  frameless_ = hide_frame;
  with_standard_buttons_ = !frameless_ || show_window_buttons;
  if (frameless_ && with_standard_buttons_) {
    default_titlebar_height_ = kTitleBarHeight;
    override_titlebar_height_ = kTitleBarHeight;
  }

  const bool hide_toolbar = !with_controls_ && !with_overlay_controls_;
  chrome_toolbar_type_ = CalculateChromeToolbarType(
      use_alloy_style_, toolbar_type, hide_toolbar, with_overlay_controls_);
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

  for (auto& [tab_index, sidebar] : sidebars_) {
    if (sidebar) {
      if (CefRefPtr<CefBrowser> browser = sidebar->GetBrowser()) {
        browser->GetHost()->CloseBrowser(true);
      }
    }
  }
  if (tab_strip_html_) {
    // The tab strip's view may be the draggable regions' source; kept, it
    // would outlive its closed browser inside the window.
    last_regions_source_view_ = nullptr;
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

void ViewsWindow::SetAddress(const std::string& url) {
  CEF_REQUIRE_UI_THREAD();
  Trace("PENNYLOOM-DBG: SetAddress url=%s\n", url.c_str());

  if (!window_) {
    Trace("PENNYLOOM-DBG: SetAddress - no window!\n");
    return;
  }

  if (omnibar_html_) {
    omnibar_html_->SetAddress(url);
  } else if (omnibar_) {
    omnibar_->SetAddress(url);
  } else if (location_bar_) {
    if (CefRefPtr<CefTextfield> textfield = location_bar_->AsTextfield()) {
      textfield->SetText(url);
      // Unless the user is editing, show the start of the address, where
      // the host is, also when the field is too narrow for all of it.
      if (!textfield->HasFocus()) {
        textfield->SelectRange(CefRange(0, 0));
      }
    }
  }

  if (omnibar_html_ && IsInternalAddress(url)) {
    omnibar_html_->SetProductPage(false);
    omnibar_html_->SetExpeditionState(0, 0, 0);
  }
  if (omnibar_ && IsInternalAddress(url)) {
    omnibar_->SetExpeditionState(0, 0, 0);
  }

  if (with_sidebar_ && sidebar_container_ && sidebar_container_delegate_) {
    auto* container_delegate = static_cast<SidebarContainerDelegate*>(
        sidebar_container_delegate_.get());
    CefRefPtr<PennyloomSidebar> active_sidebar = GetActiveSidebar();
    if (IsInternalAddress(url)) {
      sidebar_visible_ = false;
      if (tab_manager_) {
        sidebar_visible_by_tab_[tab_manager_->GetActiveTabIndex()] = false;
      }
      container_delegate->SetSidebarVisible(false);
      if (active_sidebar) {
        active_sidebar->SetLayoutHidden(true);
      }
      if (CefRefPtr<CefView> parent = sidebar_container_->GetParentView()) {
        parent->InvalidateLayout();
      }
      UpdateDraggableRegions();
      Trace(
          "PENNYLOOM-DBG: SetAddress layout-hid sidebar for internal page: "
          "%s\n",
          url.c_str());
    } else if (!sidebar_visible_) {
      container_delegate->SetSidebarVisible(false);
      if (active_sidebar) {
        active_sidebar->SetLayoutHidden(true);
      }
    }
  }

  if (!with_sidebar_) {
    return;
  }
  const int tab = tab_manager_ ? tab_manager_->GetActiveTabIndex() : 0;
  CefRefPtr<PennyloomSidebar> sidebar = GetSidebarForTab(tab);
  Trace(
      "PENNYLOOM-DBG: SetAddress sidebar check: with_sidebar_=%d "
      "active_tab=%d sidebar=%p\n",
      with_sidebar_, tab, static_cast<void*>(sidebar.get()));
  if (!sidebar) {
    return;
  }
  if (!sidebar->IsPageLoaded()) {
    // The message would be lost; the page asks for the address once it is
    // ready (OnSidebarReady), so nothing is recorded as sent.
    Trace("PENNYLOOM-DBG: SetAddress sidebar not loaded yet\n");
    return;
  }
  const std::string normalized = url.substr(0, url.find_first_of("?#"));
  std::string& last_url = last_sidebar_url_by_tab_[tab];
  if (normalized == last_url) {
    Trace("PENNYLOOM-DBG: SetAddress SKIPPING duplicate URL\n");
    return;
  }
  // A sidebar page that is still loading drops the message; left unrecorded,
  // it goes again when that sidebar reports ready (OnSidebarReady).
  CefRefPtr<CefBrowser> sidebar_browser = sidebar->GetBrowser();
  if (sidebar_browser && !sidebar_browser->IsLoading() &&
      sidebar_browser->GetMainFrame() &&
      sidebar_browser->GetMainFrame()->GetURL().ToString().starts_with(
          kInternalScheme)) {
    last_url = normalized;
  }
  ExpeditionStateCache& state = expedition_state_by_tab_[tab];
  if (state.overlay_injected) {
    RemoveExpeditionOverlay();
    state.overlay_injected = false;
  }
  Trace("PENNYLOOM-DBG: SetAddress SENDING url-changed to sidebar for %s\n",
        url.c_str());
  sidebar->SendURLChangedMessage(url);
}

void ViewsWindow::SetTitle(const std::string& title) {
  CEF_REQUIRE_UI_THREAD();
  last_title_ = title;
  if (window_) {
    window_->SetTitle(title);
  }
}

void ViewsWindow::SetFavicon(CefRefPtr<CefImage> image) {
  CEF_REQUIRE_UI_THREAD();

  // A site controls its favicon: one of another size is scaled to fit, one
  // that cannot be read is ignored.
  CefRefPtr<CefImage> icon = FitImageToFaviconSize(image);
  if (!icon) {
    LOG(WARNING) << "Ignoring a favicon that cannot be used as window icon";
    return;
  }
  if (window_) {
    window_->SetWindowIcon(icon);
  }
}

void ViewsWindow::SetLoadingState(bool is_loading,
                                  bool can_go_back,
                                  bool can_go_forward) {
  CEF_REQUIRE_UI_THREAD();
  is_loading_ = is_loading;
  can_go_back_ = can_go_back;
  can_go_forward_ = can_go_forward;

  if (omnibar_html_) {
    omnibar_html_->SetLoading(is_loading);
    omnibar_html_->SetNavigationState(can_go_back, can_go_forward);
  }

  if (window_ && with_controls_ && !HasChromeToolbar() && toolbar_) {
    UpdateToolbarButtonState();
  }
}

void ViewsWindow::UpdateToolbarButtonState() {
  if (!window_) {
    return;
  }
  SetViewEnabled(window_, ID_BACK_BUTTON, can_go_back_);
  SetViewEnabled(window_, ID_FORWARD_BUTTON, can_go_forward_);
  SetViewEnabled(window_, ID_RELOAD_BUTTON, !is_loading_);
  SetViewEnabled(window_, ID_STOP_BUTTON, is_loading_);
}

void ViewsWindow::SyncTabStripState() {
  CEF_REQUIRE_UI_THREAD();
  if (tab_strip_html_) {
    tab_strip_html_->SyncTabState();
  }
}

void ViewsWindow::SetDraggableRegions(
    const std::vector<CefDraggableRegion>& regions,
    CefRefPtr<CefBrowserView> source_view) {
  CEF_REQUIRE_UI_THREAD();
  if (!window_) {
    return;
  }

  const bool from_source_view = !!source_view;
  last_draggable_regions_ = regions;
  last_regions_source_view_ = source_view ? source_view : browser_view_;

  std::vector<CefDraggableRegion> window_regions = regions;
  if (last_regions_source_view_) {
    for (auto& region : window_regions) {
      CefPoint origin(region.bounds.x, region.bounds.y);
      last_regions_source_view_->ConvertPointToWindow(origin);
      region.bounds.x = origin.x;
      region.bounds.y = origin.y;
    }
  }

  if (sidebar_visible_) {
    if (CefRefPtr<PennyloomSidebar> sidebar = GetActiveSidebar()) {
      sidebar->UpdateDraggableRegions(window_regions);
    }
  }
  if (overlay_controls_) {
    overlay_controls_->UpdateDraggableRegions(window_regions);
  }
  if (overlay_browser_) {
    overlay_browser_->UpdateDraggableRegions(window_regions);
  }

  Trace(
      "PENNYLOOM-DBG: SetDraggableRegions - %zu window regions applied "
      "(source_view=%s)\n",
      window_regions.size(), from_source_view ? "tab_strip" : "default");
  for (size_t i = 0; i < window_regions.size(); ++i) {
    const CefDraggableRegion& region = window_regions[i];
    Trace("PENNYLOOM-DBG:   region[%zu]: x=%d y=%d w=%d h=%d draggable=%d\n", i,
          region.bounds.x, region.bounds.y, region.bounds.width,
          region.bounds.height, region.draggable ? 1 : 0);
  }

  window_->SetDraggableRegions(window_regions);
}

void ViewsWindow::UpdateDraggableRegions() {
  const std::vector<CefDraggableRegion> regions = last_draggable_regions_;
  SetDraggableRegions(regions, last_regions_source_view_);
}

void ViewsWindow::FocusOmnibar() {
  CEF_REQUIRE_UI_THREAD();
  FocusAddress(/*with_dropdown=*/true);
}

void ViewsWindow::SetAuthState(bool signed_in) {
  CEF_REQUIRE_UI_THREAD();
  is_signed_in_ = signed_in;
  Trace("PENNYLOOM: Auth state changed to %s\n",
        signed_in ? "signed in" : "signed out");
}

bool ViewsWindow::IsOnInternalPage() {
  CEF_REQUIRE_UI_THREAD();
  std::string url;
  if (with_tabs_ && tab_manager_) {
    const int index = tab_manager_->GetActiveTabIndex();
    if (index >= 0) {
      if (const TabState* state = tab_manager_->GetTabState(index)) {
        url = state->url;
      }
    }
  } else if (browser_view_) {
    if (CefRefPtr<CefBrowser> browser = browser_view_->GetBrowser()) {
      if (CefRefPtr<CefFrame> frame = browser->GetMainFrame()) {
        url = frame->GetURL();
      }
    }
  }
  return url.size() >= 12 && url.starts_with(kInternalScheme);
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
  const CefRect bounds = window_->GetBoundsInScreen();
  const int screen_x = bounds.x + x;
  const int screen_y = bounds.y + y;
  LOG(INFO) << "TestSendMouseClick: (" << x << "," << y << ") -> screen ("
            << screen_x << "," << screen_y << ") right=" << right_button;
  window_->SendMouseMove(screen_x, screen_y);
  window_->SendMouseEvents(right_button ? MBT_RIGHT : MBT_LEFT,
                           /*mouse_down=*/true, /*mouse_up=*/true);
}

CefRefPtr<CefBrowser> ViewsWindow::GetActiveBrowser() {
  if (ShowsTabs() && tab_manager_) {
    return tab_manager_->GetActiveBrowser();
  }
  return browser_view_ ? browser_view_->GetBrowser() : nullptr;
}

void ViewsWindow::DestroyOmnibar() {
  if (omnibar_html_) {
    omnibar_html_->Destroy();
    omnibar_html_ = nullptr;
  }
  if (omnibar_dropdown_html_) {
    omnibar_dropdown_html_->Destroy();
    omnibar_dropdown_html_ = nullptr;
  }
}

bool ViewsWindow::IsPrivate() const {
  return PennyloomProfileManager::GetInstance()->IsGuestRequestContext(
      request_context_);
}

void ViewsWindow::LoadInActiveBrowser(const std::string& url) {
  CefRefPtr<CefBrowser> browser = GetActiveBrowser();
  if (CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr) {
    frame->LoadURL(url);
  }
}

void ViewsWindow::OnOmnibarNavigate(const std::string& url) {
  CEF_REQUIRE_UI_THREAD();
  Trace("PENNYLOOM-DBG: OnOmnibarNavigate url=%s\n", url.c_str());
  LoadInActiveBrowser(url);
}

void ViewsWindow::OnOmnibarSearch(const std::string& query) {
  CEF_REQUIRE_UI_THREAD();
  Trace("PENNYLOOM-DBG: OnOmnibarSearch query=%s\n", query.c_str());
  const std::string address =
      "pennyloom://search/?q=" + CefURIEncode(query, false).ToString();
  Trace("PENNYLOOM-DBG: OnOmnibarSearch navigating to: %s\n", address.c_str());
  LoadInActiveBrowser(address);
}

void ViewsWindow::OnOmnibarAction(const std::string& action_id) {
  CEF_REQUIRE_UI_THREAD();
  Trace("PENNYLOOM-DBG: OnOmnibarAction action_id=%s\n", action_id.c_str());
  if (action_id == "toggle-sidebar") {
    ToggleSidebar();
  } else if (action_id == "sign-in" && with_sidebar_) {
    if (CefRefPtr<PennyloomSidebar> sidebar = GetActiveSidebar()) {
      sidebar->SendShowSignInMessage();
    }
  }
}

void ViewsWindow::OnOmnibarExpeditionClicked() {
  CEF_REQUIRE_UI_THREAD();
  Trace("PENNYLOOM-DBG: OnOmnibarExpeditionClicked - toggling sidebar\n");
  if (!IsOnInternalPage()) {
    ToggleSidebar();
  }
}

void ViewsWindow::OnOmnibarFocusChanged(bool focused) {
  CEF_REQUIRE_UI_THREAD();
  Trace("PENNYLOOM-DBG: OnOmnibarFocusChanged focused=%d\n", focused);
}

void ViewsWindow::OnDropdownSuggestionSelected(int index) {
  OnOmnibarSuggestionSelected(index);
}

void ViewsWindow::OnDropdownDismissed() {
  HideOmnibarDropdown();
}

void ViewsWindow::ShowOmnibarDropdown(const std::string& suggestions_json,
                                      int selected_index,
                                      int count) {
  CEF_REQUIRE_UI_THREAD();
  if (omnibar_dropdown_html_) {
    omnibar_dropdown_html_->ShowWithSuggestions(suggestions_json,
                                                selected_index, count);
  }
}

void ViewsWindow::HideOmnibarDropdown() {
  CEF_REQUIRE_UI_THREAD();
  if (omnibar_dropdown_html_) {
    omnibar_dropdown_html_->Hide();
  }
}

void ViewsWindow::OnOmnibarSuggestionSelected(int index) {
  CEF_REQUIRE_UI_THREAD();
  HideOmnibarDropdown();
  if (omnibar_html_) {
    omnibar_html_->ExecuteJavaScript(
        "window.postMessage({type:'executeSelection',data:{index:" +
        std::to_string(index) + "}}, '*');");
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

void ViewsWindow::Show() {
  CEF_REQUIRE_UI_THREAD();
  if (window_) {
    if (type_ == WindowType::DIALOG && !use_window_modal_dialog_) {
      // Browser-modal: shown over the parent window's own browser.
      CefRefPtr<CefBrowserView> browser_view;
      if (CefRefPtr<CefWindow> parent = delegate_->GetParentWindow()) {
        if (CefRefPtr<CefView> view = parent->GetViewForID(ID_BROWSER_VIEW)) {
          browser_view = view->AsBrowserView();
        }
      }
      CHECK(browser_view);
      window_->ShowAsBrowserModalDialog(browser_view);
    } else {
      window_->Show();
    }
  }
  MaybeRequestBrowserFocus();
}

void ViewsWindow::Hide() {
  CEF_REQUIRE_UI_THREAD();
  if (window_) {
    window_->Hide();
  }
}

void ViewsWindow::Minimize() {
  CEF_REQUIRE_UI_THREAD();
  if (window_) {
    window_->Minimize();
  }
}

void ViewsWindow::Maximize() {
  CEF_REQUIRE_UI_THREAD();
  if (window_) {
    window_->Maximize();
  }
}

void ViewsWindow::SetBounds(const CefRect& bounds) {
  CEF_REQUIRE_UI_THREAD();
  if (!window_) {
    return;
  }
  CefRect window_bounds = bounds;
  const CefRect work_area = WorkAreaFor(window_, bounds);
  if (!work_area.IsEmpty()) {
    ConstrainWindowBounds(work_area, window_bounds);
  }
  window_->SetBounds(window_bounds);
}

void ViewsWindow::SetBrowserSize(const CefSize& size,
                                 bool has_position,
                                 const CefPoint& position) {
  CEF_REQUIRE_UI_THREAD();
  if (browser_view_) {
    browser_view_->SetSize(size);
  }
  if (window_) {
    window_->SizeToPreferredSize();
    if (has_position) {
      window_->SetPosition(position);
    }
  }
}

void ViewsWindow::SetFullscreen(bool fullscreen) {
  CEF_REQUIRE_UI_THREAD();
  // A Chrome-style window manages page fullscreen itself.
  if (use_alloy_style_ && window_) {
    window_->SetFullscreen(fullscreen);
  }
}

void ViewsWindow::SetAlwaysOnTop(bool on_top) {
  CEF_REQUIRE_UI_THREAD();
  if (window_) {
    window_->SetAlwaysOnTop(on_top);
  }
}

void ViewsWindow::SetTitlebarHeight(const std::optional<float>& height) {
  CEF_REQUIRE_UI_THREAD();
  override_titlebar_height_ =
      height.has_value() ? height : default_titlebar_height_;
  NudgeWindow();
}

bool ViewsWindow::GetWindowRestorePreferences(cef_show_state_t& show_state,
                                              std::optional<CefRect>& bounds) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(SupportsWindowRestore());
  if (!window_) {
    return false;
  }

  show_state = CEF_SHOW_STATE_NORMAL;
  if (window_->IsMinimized()) {
    show_state = CEF_SHOW_STATE_MINIMIZED;
  } else if (window_->IsFullscreen()) {
    show_state = CEF_SHOW_STATE_FULLSCREEN;
  } else if (window_->IsMaximized()) {
    show_state = CEF_SHOW_STATE_MAXIMIZED;
  }

  if (show_state == CEF_SHOW_STATE_NORMAL) {
    bounds = window_->GetBoundsInScreen();
  } else {
    bounds = last_normal_bounds_;
  }
  return true;
}

bool ViewsWindow::OnSetFocus(cef_focus_source_t source) {
  CEF_REQUIRE_UI_THREAD();
  if (source == FOCUS_SOURCE_SYSTEM) {
    return false;
  }
  // Navigation: the window places the focus itself.
  RequestBrowserFocus();
  return true;
}

void ViewsWindow::TakeFocus(bool next) {
  CEF_REQUIRE_UI_THREAD();
  if (!window_) {
    return;
  }
  if (HasChromeToolbar()) {
    toolbar_->RequestFocus();
  } else if (location_bar_) {
    location_bar_->RequestFocus();
  }
}

void ViewsWindow::RequestBrowserFocus() {
  if (window_ && window_->IsMinimized()) {
    return;
  }
  if (overlay_browser_ && overlay_browser_->RequestFocus()) {
    return;
  }
  if (with_tabs_ && tab_manager_) {
    if (CefRefPtr<CefBrowserView> view = tab_manager_->GetActiveBrowserView()) {
      view->RequestFocus();
      return;
    }
  }
  if (browser_view_) {
    browser_view_->RequestFocus();
  }
}

void ViewsWindow::MaybeRequestBrowserFocus() {
  CefRefPtr<CefBrowser> browser = GetActiveBrowser();
  if (!browser) {
    return;
  }
  CefRefPtr<BaseClientHandler> handler =
      BaseClientHandler::GetForBrowser(browser);
  if (handler && handler->ShouldRequestFocus()) {
    RequestBrowserFocus();
  }
}

void ViewsWindow::OnBeforeContextMenu(CefRefPtr<CefMenuModel> model) {
  CEF_REQUIRE_UI_THREAD();
  views_style::ApplyTo(model);
}

void ViewsWindow::SetBrowserView(CefRefPtr<CefBrowserView> browser_view) {
  CHECK(!browser_view_);
  CHECK(browser_view);
  CHECK(browser_view->IsValid());
  CHECK(!browser_view->IsAttached());
  browser_view_ = browser_view;
  browser_view_->SetID(ID_BROWSER_VIEW);
}

CefRefPtr<CefBrowserViewDelegate> ViewsWindow::GetDelegateForPopupBrowserView(
    CefRefPtr<CefBrowserView> browser_view,
    const CefBrowserSettings& settings,
    CefRefPtr<CefClient> client,
    bool is_devtools) {
  CEF_REQUIRE_UI_THREAD();

  Delegate* popup_delegate = delegate_->GetDelegateForPopup(client);
  if (!popup_delegate) {
    return nullptr;
  }
  CHECK(popup_delegate != delegate_);

  // The popup's window shows only its browser: no tabs, no sidebar.
  return new ViewsWindow(
      is_devtools ? WindowType::DEVTOOLS : WindowType::NORMAL, popup_delegate,
      nullptr, command_line_);
}

bool ViewsWindow::OnPopupBrowserViewCreated(
    CefRefPtr<CefBrowserView> browser_view,
    CefRefPtr<CefBrowserView> popup_browser_view,
    bool is_devtools) {
  CEF_REQUIRE_UI_THREAD();

  CefRefPtr<CefViewDelegate> popup_delegate = popup_browser_view->GetDelegate();
  CefRefPtr<ViewsWindow> popup_window =
      dynamic_cast<ViewsWindow*>(popup_delegate.get());
  if (!popup_window) {
    return false;
  }
  CHECK(popup_window != this);

  popup_window->SetBrowserView(popup_browser_view);
  CefWindow::CreateTopLevelWindow(popup_window);
  return true;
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

void ViewsWindow::OnButtonPressed(CefRefPtr<CefButton> button) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(with_controls_);

  CefRefPtr<CefBrowser> browser = GetActiveBrowser();
  if (!browser) {
    return;
  }
  switch (button->GetID()) {
    case ID_BACK_BUTTON:
      browser->GoBack();
      break;
    case ID_FORWARD_BUTTON:
      browser->GoForward();
      break;
    case ID_STOP_BUTTON:
      browser->StopLoad();
      break;
    case ID_RELOAD_BUTTON:
      browser->Reload();
      break;
    default:
      // The menu button opens its menu through OnMenuButtonPressed().
      break;
  }
}

void ViewsWindow::OnMenuButtonPressed(
    CefRefPtr<CefMenuButton> menu_button,
    const CefPoint& screen_point,
    CefRefPtr<CefMenuButtonPressedLock> button_pressed_lock) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(with_controls_ || with_overlay_controls_);
  CHECK_EQ(ID_MENU_BUTTON, menu_button->GetID());

  const CefRect button_bounds = menu_button->GetBoundsInScreen();
  CefPoint point = screen_point;

  if (with_overlay_controls_) {
    // The menu opens beside the button, away from the window's edge.
    const int shift = button_bounds.width - 4;
    point.x += CefIsRTL() ? shift : -shift;
  }

  if (use_bottom_controls_) {
    CefRect work_area;
    if (CefRefPtr<CefWindow> window = menu_button->GetWindow()) {
      if (CefRefPtr<CefDisplay> display = window->GetDisplay()) {
        work_area = display->GetWorkArea();
      }
    }
    const int available_height =
        work_area.y + work_area.height - button_bounds.y - button_bounds.height;
    const int menu_height =
        static_cast<int>(menu_button_model_->GetCount()) * button_bounds.height;
    if (menu_height > available_height) {
      point.y -= button_bounds.height - 8;
    }
  }

  menu_button->ShowMenu(menu_button_model_, point,
                        with_overlay_controls_ ? CEF_MENU_ANCHOR_TOPLEFT
                                               : CEF_MENU_ANCHOR_TOPRIGHT);
}

void ViewsWindow::ExecuteCommand(CefRefPtr<CefMenuModel> menu_model,
                                 int command_id,
                                 cef_event_flags_t event_flags) {
  CEF_REQUIRE_UI_THREAD();

  if (command_id >= ID_TAB_NEW_TO_RIGHT &&
      command_id <= ID_TAB_CLOSE_TO_RIGHT) {
    ExecuteTabCommand(command_id);
    return;
  }

  CHECK(with_controls_ || with_overlay_controls_);
  if (command_id == ID_EXIT) {
    delegate_->OnExit();
  } else if (command_id >= ID_TESTS_FIRST && command_id <= ID_TESTS_LAST) {
    delegate_->OnTest(command_id);
  }
}

void ViewsWindow::ExecuteTabCommand(int command_id) {
  const int menu_index = context_menu_tab_index_;
  const int menu_browser_id = context_menu_browser_id_;
  context_menu_tab_index_ = -1;
  context_menu_browser_id_ = -1;
  if (!tab_manager_ || menu_index < 0) {
    return;
  }
  // The command acts on the tab the menu was opened for, wherever it is now;
  // nothing when it has gone.
  const int index = menu_browser_id != -1
                        ? tab_manager_->FindTabIndexByBrowserId(menu_browser_id)
                        : menu_index;
  if (!tab_manager_->GetTabState(index)) {
    return;
  }

  switch (command_id) {
    case ID_TAB_NEW_TO_RIGHT: {
      const int new_index = tab_manager_->CreateTab(kStartPageUrl, index + 1);
      if (new_index >= 0) {
        tab_manager_->ActivateTab(new_index);
      }
      break;
    }
    case ID_TAB_RELOAD:
      tab_manager_->ReloadTab(index);
      break;
    case ID_TAB_DUPLICATE:
      if (const TabState* state = tab_manager_->GetTabState(index)) {
        const std::string url = state->url;
        const int new_index = tab_manager_->CreateTab(url, index + 1);
        if (new_index >= 0) {
          tab_manager_->ActivateTab(new_index);
        }
      }
      break;
    case ID_TAB_PIN:
    case ID_TAB_UNPIN:
      tab_manager_->PinTab(index, command_id == ID_TAB_PIN);
      break;
    case ID_TAB_MUTE:
    case ID_TAB_UNMUTE:
      tab_manager_->MuteTab(index, command_id == ID_TAB_MUTE);
      break;
    case ID_TAB_MOVE_TO_NEW_WINDOW: {
      const TabState* state = tab_manager_->GetTabState(index);
      if (!state || state->url.empty()) {
        break;
      }
      const std::string url = state->url;
      auto config = std::make_unique<RootWindowConfig>();
      config->url = url;
      config->with_controls = true;
      config->with_osr = false;
      if (browser_view_) {
        if (CefRefPtr<CefBrowser> browser = browser_view_->GetBrowser()) {
          config->request_context = browser->GetHost()->GetRequestContext();
        }
      }
      MainContext::Get()->GetRootWindowManager()->CreateRootWindow(
          std::move(config));
      tab_manager_->CloseTab(index);
      LOG(INFO) << "PENNYLOOM: Moved tab to new window: " << url;
      break;
    }
    case ID_TAB_CLOSE:
      tab_manager_->CloseTab(index);
      break;
    case ID_TAB_CLOSE_OTHERS: {
      const int count = tab_manager_->GetTabCount();
      for (int j = count - 1; j >= 0; --j) {
        if (j != index) {
          tab_manager_->CloseTab(j);
        }
      }
      break;
    }
    case ID_TAB_CLOSE_TO_RIGHT: {
      const int count = tab_manager_->GetTabCount();
      for (int j = count - 1; j > index; --j) {
        tab_manager_->CloseTab(j);
      }
      break;
    }
    default:
      break;
  }
  SyncTabStripState();
}

bool ViewsWindow::OnKeyEvent(CefRefPtr<CefTextfield> textfield,
                             const CefKeyEvent& event) {
  CEF_REQUIRE_UI_THREAD();
  CHECK_EQ(ID_URL_TEXTFIELD, textfield->GetID());

  if (!window_ || event.type != KEYEVENT_RAWKEYDOWN) {
    return false;
  }
  CefRefPtr<CefBrowser> browser = GetActiveBrowser();
  if (event.windows_key_code == kKeyReturn) {
    const CefString url = textfield->GetText();
    if (browser && !url.empty()) {
      browser->GetMainFrame()->LoadURL(url);
      // The page takes the keys next (scrolling, its own fields).
      RequestBrowserFocus();
    }
    return true;
  }
  if (event.windows_key_code == kKeyEscape && browser) {
    // Drop the edit: the field shows the page's address again.
    textfield->SetText(browser->GetMainFrame()->GetURL());
    textfield->SelectAll(false);
    return true;
  }
  return false;
}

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
    const CefRect bounds = delegate_->GetInitialBounds();
    if (bounds.IsEmpty()) {
      window_->CenterWindow(CefSize(800, 600));
    } else if (SupportsWindowRestore()) {
      last_normal_bounds_ = bounds;
    }
  }

  if (with_controls_ || with_overlay_controls_) {
    CreateMenuModel();
  }

  // Browser windows show the application's menu bar.
  if (type_ == WindowType::NORMAL) {
    platform::ShowMenuBarInWindow(window_->GetWindowHandle());
  }

  // The content blocker starts once per process, with the first window.
  PennyloomContentBlocker* content_blocker =
      PennyloomContentBlocker::GetInstance();
  std::string resource_dir;
  if (!content_blocker->IsInitialized() && GetResourceDir(resource_dir)) {
    content_blocker->Initialize(resource_dir);
  }

  if (with_sidebar_) {
    pennyloom_colossix::RegisterSchemeHandlerFactory(request_context_);
    Trace(
        "PENNYLOOM-DBG: Sidebar system initialized (per-tab sidebars created "
        "on tab creation)\n");
  }

  Trace("PENNYLOOM-DBG: with_tabs_=%d\n", with_tabs_);
  if (with_tabs_) {
    Trace("PENNYLOOM-DBG: Creating tab manager\n");
    tab_manager_ = new PennyloomTabManager(this);
    Trace("PENNYLOOM-DBG: Adding observer\n");
    tab_manager_->AddObserver(this);
    Trace("PENNYLOOM-DBG: Tab manager initialized\n");
    Trace("PENNYLOOM-DBG: Creating HTML tab strip\n");
    tab_strip_html_ = new PennyloomTabStripHtml(this, tab_manager_.get());
    tab_strip_html_->Initialize(new PennyloomTabStripClientHandler(this),
                                CefBrowserSettings(), request_context_);
    Trace("PENNYLOOM-DBG: HTML tab strip initialized\n");
  }
  // The HTML omnibar replaces the native toolbar of a tabbed window; a
  // window without tabs keeps the native location bar.
  if (with_tabs_ && with_sidebar_ && with_controls_) {
    omnibar_html_ = new PennyloomOmnibarHtml(this);
    omnibar_html_->Initialize(new SidebarClientHandler(), CefBrowserSettings(),
                              request_context_);
    omnibar_dropdown_html_ = new PennyloomOmnibarDropdownHtml(this);
    omnibar_dropdown_html_->Initialize(new SidebarClientHandler(),
                                       CefBrowserSettings(), request_context_);
  }
  Trace("PENNYLOOM-DBG: with_controls_=%d\n", with_controls_);
  if (with_controls_) {
    Trace("PENNYLOOM-DBG: Calling AddBrowserView\n");
    AddBrowserView();
    AddAccelerators();
    if (delegate_->GetInitialShowState() == CEF_SHOW_STATE_FULLSCREEN) {
      ShowTopControls(false);
    }
  } else {
    window_->AddChildView(browser_view_);
    minimum_window_size_ = CefSize(100, 100);
  }

  if (!delegate_->InitiallyHidden()) {
    Show();
  }
}

void ViewsWindow::AddBrowserView() {
  Trace("PENNYLOOM-DBG: AddBrowserView ENTER\n");
  CefBoxLayoutSettings window_layout_settings;
  window_layout_settings.horizontal = false;
  window_layout_settings.between_child_spacing = 2;
  window_layout_ = window_->SetToBoxLayout(window_layout_settings);
  Trace("PENNYLOOM-DBG: AddBrowserView window layout set\n");

  CefBoxLayoutSettings row_settings;
  row_settings.horizontal = true;

  // Each chrome page sits in a row panel of its own.
  auto add_row = [&](CefRefPtr<CefBrowserView> view) {
    CefRefPtr<CefPanel> row = CefPanel::CreatePanel(nullptr);
    CefRefPtr<CefBoxLayout> row_layout = row->SetToBoxLayout(row_settings);
    row->AddChildView(view);
    row_layout->SetFlexForView(view, 1);
    window_->AddChildView(row);
    return row;
  };
  if (with_tabs_ && tab_strip_html_ && tab_strip_html_->GetBrowserView()) {
    Trace("PENNYLOOM-DBG: AddBrowserView adding HTML tab strip\n");
    add_row(tab_strip_html_->GetBrowserView());
    Trace("PENNYLOOM-DBG: AddBrowserView HTML tab strip added to window\n");
  }
  if (omnibar_html_ && omnibar_dropdown_html_) {
    add_row(omnibar_html_->GetBrowserView());
    // The dropdown's panel stays hidden until suggestions are shown; while
    // shown it takes room and pushes the content down.
    CefRefPtr<CefPanel> dropdown_row =
        add_row(omnibar_dropdown_html_->GetBrowserView());
    dropdown_row->SetVisible(false);
  }
  // The find bar of the tabbed window sits above the pages and takes room
  // only while shown.
  if (with_tabs_ && tab_manager_) {
    find_bar_ = new FindBar(this);
    window_->AddChildView(find_bar_->GetPanel());
  }

  content_panel_ = CefPanel::CreatePanel(this);
  CefRefPtr<CefBoxLayout> content_layout =
      content_panel_->SetToBoxLayout(row_settings);

  Trace("PENNYLOOM-DBG: AddBrowserView with_tabs_=%d tab_manager_=%s\n",
        with_tabs_, with_tabs_ ? "valid" : "null");
  auto add_sidebar_container = [&](const char* suffix) {
    Trace("PENNYLOOM-DBG: AddBrowserView creating sidebar container panel%s\n",
          suffix);
    CefRefPtr<SidebarContainerDelegate> container_delegate =
        new SidebarContainerDelegate();
    sidebar_container_delegate_ = container_delegate;
    sidebar_container_ = CefPanel::CreatePanel(container_delegate);
    CefBoxLayoutSettings column_settings;
    column_settings.horizontal = false;
    sidebar_container_->SetToBoxLayout(column_settings);
    content_panel_->AddChildView(sidebar_container_);
    content_layout->SetFlexForView(sidebar_container_, 0);
    sidebar_visible_ = false;
    container_delegate->SetSidebarVisible(false);
    Trace("PENNYLOOM-DBG: AddBrowserView sidebar container added%s\n", suffix);
  };
  if (with_tabs_ && tab_manager_) {
    Trace("PENNYLOOM-DBG: AddBrowserView Creating browser container\n");
    CefBoxLayoutSettings column_settings;
    column_settings.horizontal = false;
    CefRefPtr<CefPanel> browser_container = CefPanel::CreatePanel(nullptr);
    CefRefPtr<CefBoxLayout> container_layout =
        browser_container->SetToBoxLayout(column_settings);
    browser_container->AddChildView(browser_view_);
    container_layout->SetFlexForView(browser_view_, 0);
    // The tabs show the pages; the own browser keeps no room of its own.
    browser_view_->SetVisible(false);
    Trace("PENNYLOOM-DBG: AddBrowserView browser_view_ added for toolbar\n");
    tabs_container_ = CefPanel::CreatePanel(nullptr);
    tabs_container_->SetToBoxLayout(column_settings);
    browser_container->AddChildView(tabs_container_);
    container_layout->SetFlexForView(tabs_container_, 1);
    content_panel_->AddChildView(browser_container);
    content_layout->SetFlexForView(browser_container, 1);
    Trace(
        "PENNYLOOM-DBG: AddBrowserView browser container created and added\n");

    Trace("PENNYLOOM-DBG: AddBrowserView checking with_sidebar_=%d\n",
          with_sidebar_);
    if (with_sidebar_) {
      add_sidebar_container("");
    }

    Trace("PENNYLOOM-DBG: AddBrowserView Calling tab_manager_->Initialize\n");
    tab_manager_->Initialize(tabs_container_, client_, request_context_);
    Trace("PENNYLOOM-DBG: AddBrowserView tab_manager_ initialized\n");

    Trace("PENNYLOOM-DBG: AddBrowserView Getting initial URL\n");
    // The first tab shows what the window was opened on; the own browser,
    // when it already exists, has no address of its own.
    std::string first_url;
    if (CefRefPtr<CefBrowser> browser = browser_view_->GetBrowser()) {
      first_url = browser->GetMainFrame()->GetURL();
    }
    if (first_url.empty()) {
      first_url = with_overlay_browser_ ? initial_url_ : start_url_;
    }
    if (first_url.empty()) {
      first_url = kStartPageUrl;
    }
    Trace("PENNYLOOM-DBG: AddBrowserView Calling CreateTab url=%s\n",
          first_url.c_str());
    tab_manager_->CreateTab(first_url, -1);
    Trace("PENNYLOOM-DBG: AddBrowserView CreateTab returned\n");
    Trace("PENNYLOOM-DBG: AddBrowserView tab manager setup done\n");
  } else {
    content_panel_->AddChildView(browser_view_);
    content_layout->SetFlexForView(browser_view_, 1);
    if (with_sidebar_) {
      add_sidebar_container(" (non-tab)");
    }
  }

  Trace("PENNYLOOM-DBG: AddBrowserView adding content panel to window\n");
  // Attaching the own browser view reaches OnWindowChanged(), which builds
  // the controls.
  window_->AddChildView(content_panel_);
  Trace("PENNYLOOM-DBG: AddBrowserView content panel added\n");
  window_layout_->SetFlexForView(content_panel_, 1);
  Trace("PENNYLOOM-DBG: AddBrowserView flex set\n");
  Trace("PENNYLOOM-DBG: AddBrowserView DONE\n");
}

void ViewsWindow::AddControls() {
  if (chrome_toolbar_type_ == CEF_CTT_NORMAL) {
    toolbar_ = browser_view_->GetChromeToolbar();
    if (toolbar_) {
      Trace("PENNYLOOM-DBG: AddControls got Chrome toolbar\n");
      if (with_tabs_) {
        browser_view_->SetVisible(false);
        Trace("PENNYLOOM-DBG: AddControls hid browser_view_ (tabs enabled)\n");
      }
    } else {
      Trace("PENNYLOOM-DBG: AddControls Chrome toolbar is NULL\n");
    }
  }

  // The HTML omnibar replaces the native toolbar once the window has one.
  const bool has_html_omnibar = !!omnibar_html_;

  std::vector<CefRefPtr<CefLabelButton>> browse_buttons;
  if (!toolbar_ && !has_html_omnibar) {
    browse_buttons.push_back(CreateBrowseButton("Back", ID_BACK_BUTTON));
    browse_buttons.push_back(CreateBrowseButton("Forward", ID_FORWARD_BUTTON));
    browse_buttons.push_back(CreateBrowseButton("Reload", ID_RELOAD_BUTTON));
    browse_buttons.push_back(CreateBrowseButton("Stop", ID_STOP_BUTTON));

    CefRefPtr<CefView> location_bar = CreateLocationBar();
    CefRefPtr<CefMenuButton> menu_button = CreateMenuButton();

    CefRefPtr<CefPanel> toolbar = CefPanel::CreatePanel(this);
    CefBoxLayoutSettings toolbar_settings;
    toolbar_settings.horizontal = true;
    CefRefPtr<CefBoxLayout> toolbar_layout =
        toolbar->SetToBoxLayout(toolbar_settings);
    for (const auto& button : browse_buttons) {
      toolbar->AddChildView(button);
    }
    toolbar->AddChildView(location_bar);
    toolbar->AddChildView(menu_button);
    toolbar_layout->SetFlexForView(location_bar, 1);

    toolbar_ = toolbar;
    native_toolbar_ = true;
  }

  if (toolbar_ && frameless_ && with_standard_buttons_) {
    // Room for the window buttons drawn over the top left corner.
    CefInsets insets = toolbar_->GetInsets();
    insets.left = 78;
    toolbar_->SetInsets(insets);
  }

  if (toolbar_) {
    if (use_bottom_controls_) {
      window_->AddChildView(toolbar_);
    } else {
      bool has_tab_strip = false;
      has_tab_strip =
          with_tabs_ && tab_strip_html_ && tab_strip_html_->GetBrowserView();
      window_->AddChildViewAt(toolbar_, has_tab_strip ? 1 : 0);
    }
  }

  window_->Layout();

  int min_width = 200;
  if (!browse_buttons.empty()) {
    MakeButtonsSameSize(browse_buttons);
    window_->Layout();
    min_width = static_cast<int>(browse_buttons.size()) *
                    browse_buttons[0]->GetBounds().width +
                menu_button_->GetBounds().width + 100;
  }

  int min_height = 100;
  if (toolbar_) {
    min_height = toolbar_->GetBounds().height + 100;
  } else if (has_html_omnibar) {
    min_height = 140;
  }

  minimum_window_size_ = CefSize(min_width, min_height);
  UpdateToolbarButtonState();
}

CefRefPtr<CefLabelButton> ViewsWindow::CreateBrowseButton(
    const std::string& label,
    int id) {
  CefRefPtr<CefLabelButton> button =
      CefLabelButton::CreateLabelButton(this, label);
  button->SetID(id);
  button->SetInkDropEnabled(true);
  button->SetEnabled(false);    // Enabled by the loading state.
  button->SetFocusable(false);  // Tab skips the buttons.
  return button;
}

CefRefPtr<CefMenuButton> ViewsWindow::CreateMenuButton() {
  CHECK(!menu_button_);
  menu_button_ = CefMenuButton::CreateMenuButton(this, CefString());
  menu_button_->SetID(ID_MENU_BUTTON);
  menu_button_->SetImage(CEF_BUTTON_STATE_NORMAL,
                         delegate_->GetImageCache()->GetCachedImage(kMenuIcon));
  menu_button_->SetInkDropEnabled(true);
  menu_button_->SetMinimumSize(CefSize(0, 0));
  return menu_button_;
}

CefRefPtr<CefView> ViewsWindow::CreateLocationBar() {
  CHECK(!location_bar_);

  // The floating location bar of a window with a sidebar is the native
  // omnibar; the native toolbar keeps its plain address field.
  if (with_sidebar_ && with_overlay_controls_) {
    omnibar_ = new PennyloomOmnibar(this);
    location_bar_ = omnibar_->Create();
    omnibar_->SetParentWindow(window_);
    return location_bar_;
  }

  if (chrome_toolbar_type_ == CEF_CTT_LOCATION) {
    location_bar_ = browser_view_->GetChromeToolbar();
    if (location_bar_) {
      Trace("PENNYLOOM-DBG: CreateLocationBar got Chrome location bar\n");
    }
  }
  if (!location_bar_) {
    CefRefPtr<CefTextfield> textfield = CefTextfield::CreateTextfield(this);
    textfield->SetID(ID_URL_TEXTFIELD);
    location_bar_ = textfield;
  }
  return location_bar_;
}

void ViewsWindow::CreateMenuModel() {
  menu_button_model_ = CefMenuModel::CreateMenuModel(this);
  CefRefPtr<CefMenuModel> test_menu =
      menu_button_model_->AddSubMenu(0, "&Tests");
  views_style::ApplyTo(menu_button_model_);
  AddTestMenuItems(test_menu);
  AddFileMenuItems(menu_button_model_);
}

void ViewsWindow::AddAccelerators() {
  for (const commands::KeyBinding& binding : commands::AllKeyBindings()) {
    if (!(binding.uses & commands::kWindowAccelerator)) {
      continue;
    }
    const bool tab_command = binding.command == commands::kNextTab ||
                             binding.command == commands::kPreviousTab;
    // The overlay browser registers its own key on the windows showing it.
    if ((tab_command && !with_tabs_) ||
        binding.command == commands::kPopOutOverlay) {
      continue;
    }
    const uint32_t modifiers = binding.key.modifiers;
    window_->SetAccelerator(
        binding.command, binding.key.key_code, modifiers & commands::kShift,
        modifiers & commands::kControl, modifiers & commands::kAlt,
        /*high_priority=*/true);
  }
}

bool ViewsWindow::OnAccelerator(CefRefPtr<CefWindow> window, int command_id) {
  CEF_REQUIRE_UI_THREAD();

  if (command_id == ID_EXIT) {
    delegate_->OnExit();
    return true;
  }

  if (with_tabs_ && tab_manager_ &&
      (command_id == ID_NEXT_TAB || command_id == ID_PREV_TAB)) {
    SelectNeighbourTab(command_id == ID_NEXT_TAB ? 1 : -1);
    return true;
  }

  if (overlay_browser_) {
    return overlay_browser_->OnAccelerator(window, command_id);
  }
  return false;
}

bool ViewsWindow::OnKeyEvent(CefRefPtr<CefWindow> window,
                             const CefKeyEvent& event) {
  CEF_REQUIRE_UI_THREAD();

  if (!window_ || event.type != KEYEVENT_RAWKEYDOWN) {
    return false;
  }
  if (omnibar_ && omnibar_->OnWindowKeyEvent(event)) {
    return true;
  }
  const int key_code = event.windows_key_code;
  const commands::KeyBinding* binding =
      commands::FindKeyBinding(commands::kWindowKey, key_code, event.modifiers);
  if (!with_controls_) {
    // A DevTools window closes on the keys that close a window.
    const bool close_key =
        binding && (binding->command == commands::kCloseTab ||
                    binding->command == commands::kCloseWindow);
    if (close_key && type_ == WindowType::DEVTOOLS) {
      window_->Close();
      return true;
    }
    return false;
  }

  if (binding && HandleCommandKey(binding->command)) {
    return true;
  }

  if (key_code == kKeyAlt) {
    // Alt moves the focus to the menu button and back.
    const bool had_focus = menu_has_focus_;
    const int last_focused_view = last_focused_view_;
    SetMenuFocusable(!had_focus);
    if (had_focus && last_focused_view != 0) {
      if (CefRefPtr<CefView> view = window_->GetViewForID(last_focused_view)) {
        view->RequestFocus();
      }
    }
    return true;
  }

  return false;
}

void ViewsWindow::SelectNeighbourTab(int step) {
  const int count = tab_manager_ ? tab_manager_->GetTabCount() : 0;
  if (count > 1) {
    const int active = tab_manager_->GetActiveTabIndex();
    tab_manager_->ActivateTab(((active + step) % count + count) % count);
  }
}

bool ViewsWindow::HandleCommandKey(int command_id) {
  switch (command_id) {
    case commands::kNextTab:
    case commands::kPreviousTab:
      if (!with_tabs_ || !tab_manager_) {
        return false;
      }
      SelectNeighbourTab(command_id == commands::kNextTab ? 1 : -1);
      return true;
    case commands::kFind:
    case commands::kFindNext:
    case commands::kFindPrevious:
      return CommandDispatch(command_id);
    case commands::kToggleSidebar:
      if (!with_sidebar_) {
        return false;
      }
      if (!IsOnInternalPage()) {
        ToggleSidebar();
      }
      return true;
    case commands::kReloadIgnoringCache:
      if (CefRefPtr<CefBrowser> browser = GetActiveBrowser()) {
        browser->ReloadIgnoreCache();
      }
      return true;
    case commands::kReopenClosedTab:
      if (with_tabs_ && tab_manager_) {
        tab_manager_->ReopenClosedTab();
        return true;
      }
      return false;
    case commands::kNewPrivateWindow:
      if (CefRefPtr<CefRequestContext> guest_context =
              PennyloomProfileManager::GetInstance()
                  ->GetGuestRequestContext()) {
        OpenNewWindow(guest_context);
      }
      return true;
    case commands::kCloseWindow:
      if (!window_) {
        return false;
      }
      window_->Close();
      return true;
    case commands::kNewTab:
      if (with_tabs_ && tab_manager_) {
        const int index = tab_manager_->CreateTab(kStartPageUrl, -1);
        if (index >= 0) {
          tab_manager_->ActivateTab(index);
          FocusAddress(/*with_dropdown=*/false);
        }
        return true;
      }
      OpenNewWindow(nullptr);
      return true;
    case commands::kNewWindow:
      OpenNewWindow(nullptr);
      return true;
    case commands::kCloseTab:
      if (with_tabs_ && tab_manager_) {
        const int index = tab_manager_->GetActiveTabIndex();
        if (index >= 0) {
          tab_manager_->CloseTab(index);
        }
        return true;
      }
      if (window_) {
        window_->Close();
      }
      return true;
    case commands::kReload:
      if (CefRefPtr<CefBrowser> browser = GetActiveBrowser()) {
        browser->Reload();
      }
      return true;
    case commands::kFocusLocation:
      FocusAddress(/*with_dropdown=*/true);
      return true;
    case commands::kBack:
      if (CefRefPtr<CefBrowser> browser = GetActiveBrowser()) {
        if (browser->CanGoBack()) {
          browser->GoBack();
        }
      }
      return true;
    case commands::kForward:
      if (CefRefPtr<CefBrowser> browser = GetActiveBrowser()) {
        if (browser->CanGoForward()) {
          browser->GoForward();
        }
      }
      return true;
    case commands::kWatchThisPage:
      WatchThisPage();
      return true;
    case commands::kTestZoomIn:
    case commands::kTestZoomOut:
    case commands::kTestZoomReset:
      if (CefRefPtr<CefBrowser> browser = GetActiveBrowser()) {
        browser->GetHost()->Zoom(
            command_id == commands::kTestZoomIn    ? CEF_ZOOM_COMMAND_IN
            : command_id == commands::kTestZoomOut ? CEF_ZOOM_COMMAND_OUT
                                                   : CEF_ZOOM_COMMAND_RESET);
      }
      return true;
    case commands::kToggleFullscreen:
      window_->SetFullscreen(!window_->IsFullscreen());
      return true;
    case commands::kShowDevTools:
      if (CefRefPtr<CefBrowser> browser = GetActiveBrowser()) {
        browser->GetHost()->ShowDevTools(CefWindowInfo(), nullptr,
                                         CefBrowserSettings(), CefPoint());
      }
      return true;
    case commands::kStopLoading: {
      // Escape goes on to the page or the field unless a load is stopped.
      CefRefPtr<CefBrowser> browser = GetActiveBrowser();
      if (!browser || !browser->IsLoading()) {
        return false;
      }
      browser->StopLoad();
      return true;
    }
    case commands::kSidebarDevTools:
      if (!with_sidebar_) {
        return false;
      }
      {
        CefRefPtr<PennyloomSidebar> sidebar = GetActiveSidebar();
        if (sidebar && sidebar->IsValid()) {
          if (CefRefPtr<CefBrowser> browser = sidebar->GetBrowser()) {
            browser->GetHost()->ShowDevTools(CefWindowInfo(), nullptr,
                                             CefBrowserSettings(), CefPoint());
          }
        }
      }
      return true;
    default:
      break;
  }

  if (with_tabs_ && tab_manager_) {
    if (command_id >= commands::kSelectTab1 &&
        command_id <= commands::kSelectTab8) {
      const int index = command_id - commands::kSelectTab1;
      if (index < tab_manager_->GetTabCount()) {
        tab_manager_->ActivateTab(index);
      }
      return true;
    }
    if (command_id == commands::kSelectLastTab) {
      const int count = tab_manager_->GetTabCount();
      if (count > 0) {
        tab_manager_->ActivateTab(count - 1);
      }
      return true;
    }
  }
  return false;
}

void ViewsWindow::WatchThisPage() {
  if (IsOnInternalPage()) {
    return;
  }
  CefRefPtr<PennyloomSidebar> sidebar = GetActiveSidebar();
  CefRefPtr<CefBrowser> browser = GetActiveBrowser();
  if (!sidebar || !browser || !browser->GetMainFrame()) {
    return;
  }
  const std::string url = browser->GetMainFrame()->GetURL();
  if (!sidebar_visible_ && sidebar_container_ && sidebar_container_delegate_) {
    sidebar_visible_ = true;
    AttachSidebarView(sidebar);
    static_cast<SidebarContainerDelegate*>(sidebar_container_delegate_.get())
        ->SetSidebarVisible(true);
    if (sidebar_container_->IsAttached()) {
      if (CefRefPtr<CefView> parent = sidebar_container_->GetParentView()) {
        parent->InvalidateLayout();
      }
    }
    UpdateDraggableRegions();
  }
  sidebar->SendNavigateMessage(url, "");
  LOG(INFO) << "PENNYLOOM: Cmd+D - Watch This Page: " << url;
}

void ViewsWindow::OpenNewWindow(CefRefPtr<CefRequestContext> request_context) {
  auto config = std::make_unique<RootWindowConfig>();
  config->with_controls = true;
  config->with_osr = false;
  if (request_context) {
    config->request_context = request_context;
  }
  MainContext::Get()->GetRootWindowManager()->CreateRootWindow(
      std::move(config));
}

bool ViewsWindow::CommandDispatch(int command_id) {
  CEF_REQUIRE_UI_THREAD();
  if (!find_bar_) {
    return false;
  }
  switch (command_id) {
    case commands::kFind:
      find_bar_->Show();
      return true;
    case commands::kFindNext:
      find_bar_->FindAgain(/*forward=*/true);
      return true;
    case commands::kFindPrevious:
      find_bar_->FindAgain(/*forward=*/false);
      return true;
    default:
      return false;
  }
}

CefRefPtr<CefBrowser> ViewsWindow::GetFindTarget() {
  return GetActiveBrowser();
}

void ViewsWindow::OnFindBarVisibilityChanged() {
  if (window_) {
    window_->InvalidateLayout();
    window_->Layout();
  }
}

void ViewsWindow::FocusAddress(bool with_dropdown) {
  if (omnibar_) {
    omnibar_->GetTextField()->RequestFocus();
    return;
  }
  if (omnibar_html_) {
    if (with_dropdown) {
      omnibar_html_->Focus();
    } else {
      omnibar_html_->FocusWithoutDropdown();
    }
    return;
  }
  if (location_bar_) {
    location_bar_->RequestFocus();
    // The address is focused to be replaced: select it, so that typing
    // does not append to the current page's URL.
    if (CefRefPtr<CefTextfield> field = location_bar_->AsTextfield()) {
      field->SelectAll(/*reversed=*/false);
    }
  }
}

void ViewsWindow::SetMenuFocusable(bool focusable) {
  if (!window_ || !with_controls_) {
    return;
  }
  if (menu_button_) {
    menu_button_->SetFocusable(focusable);
    if (focusable) {
      menu_button_->RequestFocus();
    }
  }
  menu_has_focus_ = focusable;
}

void ViewsWindow::OnFocus(CefRefPtr<CefView> view) {
  CEF_REQUIRE_UI_THREAD();
  const int view_id = view->GetID();
  last_focused_view_ = view_id;
  if (menu_has_focus_ && view_id != ID_MENU_BUTTON) {
    SetMenuFocusable(false);
  }
}

void ViewsWindow::ShowTopControls(bool show) {
  if (!window_ || !with_controls_ || !toolbar_) {
    return;
  }
  if (toolbar_->IsVisible() != show) {
    toolbar_->SetVisible(show);
    toolbar_->InvalidateLayout();
  }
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
  CEF_REQUIRE_UI_THREAD();
  CHECK(window_);

  delegate_->OnViewsWindowDestroyed(this);

  if (tab_manager_) {
    tab_manager_->RemoveObserver(this);
    tab_manager_->CloseAllTabs();
    tab_manager_ = nullptr;
  }
  tabs_container_ = nullptr;
  for (auto& [tab_index, sidebar] : sidebars_) {
    if (sidebar) {
      sidebar->Destroy();
    }
  }
  sidebars_.clear();
  expedition_state_by_tab_.clear();
  last_sidebar_url_by_tab_.clear();
  sidebar_container_ = nullptr;
  active_sidebar_tab_index_ = -1;

  browser_view_ = nullptr;
  // These hold views whose delegate is this window: kept, they would keep
  // it alive after its window is gone.
  content_panel_ = nullptr;
  window_layout_ = nullptr;
  last_regions_source_view_ = nullptr;
  menu_button_model_ = nullptr;
  menu_button_ = nullptr;
  window_ = nullptr;
}

void ViewsWindow::OnWindowActivationChanged(CefRefPtr<CefWindow> window,
                                            bool active) {
  if (active) {
    delegate_->OnViewsWindowActivated(this);
  }
}

void ViewsWindow::OnWindowBoundsChanged(CefRefPtr<CefWindow> window,
                                        const CefRect& new_bounds) {
  const bool is_fullscreen = window->IsFullscreen();
  if (SupportsWindowRestore() && !window->IsMinimized() &&
      !window->IsMaximized() && !is_fullscreen) {
    last_normal_bounds_ = new_bounds;
  }

  if (frameless_ && with_standard_buttons_ && toolbar_) {
    CefInsets insets = toolbar_->GetInsets();
    insets.left = is_fullscreen ? 0 : 78;
    toolbar_->SetInsets(insets);
  }
}

void ViewsWindow::OnWindowFullscreenTransition(CefRefPtr<CefWindow> window,
                                               bool is_completed) {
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

bool ViewsWindow::CanClose(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();

  CefRefPtr<CefBrowser> browser = GetActiveBrowser();
  if (hide_on_close_ && browser && !browser->GetHost()->IsReadyToBeClosed()) {
    // Hide instead of closing.
    if (window->IsFullscreen()) {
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

CefSize ViewsWindow::GetPreferredSize(CefRefPtr<CefView> view) {
  CEF_REQUIRE_UI_THREAD();
  if (view->GetID() == ID_WINDOW && type_ == WindowType::DIALOG) {
    return CefSize(800, 600);
  }
  return CefSize();
}

CefSize ViewsWindow::GetMinimumSize(CefRefPtr<CefView> view) {
  CEF_REQUIRE_UI_THREAD();
  if (view->GetID() == ID_WINDOW) {
    return minimum_window_size_;
  }
  return CefSize();
}

void ViewsWindow::OnWindowChanged(CefRefPtr<CefView> view, bool added) {
  const int view_id = view->GetID();
  Trace(
      "PENNYLOOM-DBG: OnWindowChanged view_id=%d added=%d ID_BROWSER_VIEW=%d\n",
      view_id, added, ID_BROWSER_VIEW);
  if (view_id != ID_BROWSER_VIEW) {
    Trace("PENNYLOOM-DBG: OnWindowChanged skipping non-browser view\n");
    return;
  }

  if (added) {
    Trace(
        "PENNYLOOM-DBG: OnWindowChanged browser view added "
        "with_controls_=%d\n",
        with_controls_);
    if (with_controls_) {
      Trace("PENNYLOOM-DBG: OnWindowChanged calling AddControls\n");
      AddControls();
      Trace("PENNYLOOM-DBG: OnWindowChanged AddControls done\n");
    }
    Trace("PENNYLOOM-DBG: OnWindowChanged with_overlay_controls_=%d\n",
          with_overlay_controls_);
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
  DestroyOmnibar();
  native_toolbar_ = false;
  for (auto& [tab_index, sidebar] : sidebars_) {
    if (sidebar) {
      sidebar->Destroy();
    }
  }
  sidebars_.clear();
  sidebar_container_ = nullptr;
}

void ViewsWindow::OnLayoutChanged(CefRefPtr<CefView> view,
                                  const CefRect& new_bounds) {
  // The overlays follow the own browser view's layout. In a tabbed window
  // that view is hidden and never laid out again, so the overlay browser
  // follows the content panel, which fills the window's width too.
  const bool own_browser_view = view->GetID() == ID_BROWSER_VIEW;
  const bool content_panel = content_panel_ && view->IsSame(content_panel_);
  if (own_browser_view && overlay_controls_) {
    overlay_controls_->UpdateControls();
  }
  if ((own_browser_view || content_panel) && overlay_browser_) {
    overlay_browser_->UpdateBounds(
        CefInsets(kOverlayBrowserInset, kOverlayBrowserInset,
                  kOverlayBrowserInset, kOverlayBrowserInset));
  }
}

void ViewsWindow::AddOverlayBrowser() {
  overlay_browser_ = new ViewsOverlayBrowser(this);
  overlay_browser_->Initialize(
      window_, new DefaultClientHandler(/*use_alloy_style=*/true), initial_url_,
      browser_settings_, request_context_);
}

void ViewsWindow::AddOverlayControls() {
  Trace("PENNYLOOM-DBG: OnWindowChanged creating overlay controls\n");
  overlay_controls_ =
      new ViewsOverlayControls(!with_standard_buttons_, use_bottom_controls_);
  Trace("PENNYLOOM-DBG: OnWindowChanged calling CreateMenuButton\n");
  CefRefPtr<CefMenuButton> menu_button = CreateMenuButton();
  Trace("PENNYLOOM-DBG: OnWindowChanged calling CreateLocationBar\n");
  CefRefPtr<CefView> location_bar = CreateLocationBar();
  Trace("PENNYLOOM-DBG: OnWindowChanged initializing overlay_controls_\n");
  overlay_controls_->Initialize(window_, menu_button, location_bar,
                                chrome_toolbar_type_ != CEF_CTT_NONE);
  Trace("PENNYLOOM-DBG: OnWindowChanged overlay_controls_ initialized\n");
  if (omnibar_) {
    omnibar_->SetAddress(start_url_);
  }
}

void ViewsWindow::OnThemeChanged(CefRefPtr<CefView> view) {
  views_style::OnThemeChanged(view);
}

// ---- Tabs: observer, sidebars and the tab context menu ----

namespace {

const char kSidebarUrl[] = "pennyloom://app/?view=cef-sidebar-product";

// Moves every key of |map| as |new_key| says; keys it maps to -1 are dropped.
template <typename Value, typename KeyMap>
void Rekey(std::map<int, Value>& map, const KeyMap& new_key) {
  std::map<int, Value> rekeyed;
  for (auto& [key, value] : map) {
    const int key_after = new_key(key);
    if (key_after >= 0) {
      rekeyed[key_after] = std::move(value);
    }
  }
  map = std::move(rekeyed);
}

int KeyAfterMove(int key, int from, int to) {
  if (key == from) {
    return to;
  }
  if (from < to && key > from && key <= to) {
    return key - 1;
  }
  if (to < from && key >= to && key < from) {
    return key + 1;
  }
  return key;
}

}  // namespace

SidebarContainerDelegate* ViewsWindow::sidebar_container_delegate() const {
  return static_cast<SidebarContainerDelegate*>(
      sidebar_container_delegate_.get());
}

void ViewsWindow::OnTabCreated(int index, const TabState& state) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "ViewsWindow: Tab created at index " << index
            << " with title: " << state.title;
  if (with_sidebar_) {
    auto insert = [index](int key) { return key >= index ? key + 1 : key; };
    Rekey(sidebars_, insert);
    Rekey(sidebar_visible_by_tab_, insert);
    Rekey(expedition_state_by_tab_, insert);
    Rekey(last_sidebar_url_by_tab_, insert);
    if (active_sidebar_tab_index_ >= index) {
      ++active_sidebar_tab_index_;
    }
    for (auto& [key, sidebar] : sidebars_) {
      sidebar->SetTabIndex(key);
    }
    sidebar_visible_by_tab_[index] = false;
    CreateSidebarForTab(index);
    if (tab_manager_ && tab_manager_->GetActiveTabIndex() == index) {
      ActivateSidebarForTab(index);
    }
  }
  SyncTabStripState();
}

void ViewsWindow::OnTabClosed(int index) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "ViewsWindow: Tab closed at index " << index;
  if (with_sidebar_) {
    DestroySidebarForTab(index);
    auto remove = [index](int key) {
      return key == index ? -1 : (key > index ? key - 1 : key);
    };
    Rekey(sidebars_, remove);
    for (auto& [key, sidebar] : sidebars_) {
      sidebar->SetTabIndex(key);
    }
    Rekey(expedition_state_by_tab_, remove);
    Rekey(last_sidebar_url_by_tab_, remove);
    Rekey(sidebar_visible_by_tab_, remove);
    if (index < active_sidebar_tab_index_) {
      --active_sidebar_tab_index_;
    }
  }
  SyncTabStripState();
  if (tab_manager_ && tab_manager_->GetTabCount() == 0) {
    Close(false);
  }
}

void ViewsWindow::OnTabActivated(int index) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "ViewsWindow: Tab activated at index " << index;
  // The search belonged to the page shown before.
  if (find_bar_) {
    find_bar_->Hide();
  }
  const TabState* state =
      tab_manager_ ? tab_manager_->GetTabState(index) : nullptr;
  if (with_sidebar_ && !sidebar_toggle_in_progress_) {
    auto remembered = sidebar_visible_by_tab_.find(index);
    bool visible =
        remembered != sidebar_visible_by_tab_.end() && remembered->second;
    if (state && IsInternalAddress(state->url)) {
      visible = false;
    }
    sidebar_visible_ = visible;
    ActivateSidebarForTab(index);
    RestoreExpeditionDisplay(index);
    RemoveExpeditionOverlay();
  }
  if (state) {
    // Copies: the calls below may change the tab list.
    const std::string title = state->title;
    const CefRefPtr<CefImage> favicon = state->favicon;
    const std::string url = state->url;
    const bool is_loading = state->is_loading;
    const bool can_go_back = state->can_go_back;
    const bool can_go_forward = state->can_go_forward;
    SetTitle(title);
    if (favicon) {
      SetFavicon(favicon);
    }
    SetAddress(url);
    SetLoadingState(is_loading, can_go_back, can_go_forward);
  }
  SyncTabStripState();
}

void ViewsWindow::OnTabUpdated(int index, const TabState& state) {
  CEF_REQUIRE_UI_THREAD();
  if (tab_manager_ && tab_manager_->GetActiveTabIndex() == index) {
    MakeSidebarPageIfDue(index);
    const std::string title = state.title;
    const CefRefPtr<CefImage> favicon = state.favicon;
    const bool is_loading = state.is_loading;
    const bool can_go_back = state.can_go_back;
    const bool can_go_forward = state.can_go_forward;
    SetTitle(title);
    if (favicon) {
      SetFavicon(favicon);
    }
    SetLoadingState(is_loading, can_go_back, can_go_forward);
  }
  SyncTabStripState();
}

void ViewsWindow::OnTabMoved(int from_index, int to_index) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "ViewsWindow: Tab moved from " << from_index << " to "
            << to_index;
  if (with_sidebar_) {
    auto move = [from_index, to_index](int key) {
      return KeyAfterMove(key, from_index, to_index);
    };
    Rekey(sidebars_, move);
    for (auto& [key, sidebar] : sidebars_) {
      sidebar->SetTabIndex(key);
    }
    Rekey(expedition_state_by_tab_, move);
    Rekey(last_sidebar_url_by_tab_, move);
    Rekey(sidebar_visible_by_tab_, move);
    if (active_sidebar_tab_index_ >= 0) {
      active_sidebar_tab_index_ =
          KeyAfterMove(active_sidebar_tab_index_, from_index, to_index);
    }
  }
  SyncTabStripState();
}

void ViewsWindow::ShowTabContextMenu(int tab_index, int x, int y) {
  CEF_REQUIRE_UI_THREAD();
  if (!tab_manager_ || !window_) {
    return;
  }
  context_menu_tab_index_ = tab_index;
  const TabState* state = tab_manager_->GetTabState(tab_index);
  if (!state) {
    context_menu_browser_id_ = -1;
    return;
  }
  context_menu_browser_id_ = state->browser_id;

  tab_context_menu_model_ = CefMenuModel::CreateMenuModel(this);
  CefRefPtr<CefMenuModel> menu = tab_context_menu_model_;
  menu->AddItem(ID_TAB_NEW_TO_RIGHT, "New Tab to the Right");
  menu->AddSeparator();
  menu->AddItem(ID_TAB_RELOAD, "Reload");
  menu->AddItem(ID_TAB_DUPLICATE, "Duplicate");
  if (state->is_pinned) {
    menu->AddItem(ID_TAB_UNPIN, "Unpin");
  } else {
    menu->AddItem(ID_TAB_PIN, "Pin");
  }
  if (state->is_muted) {
    menu->AddItem(ID_TAB_UNMUTE, "Unmute Site");
  } else {
    menu->AddItem(ID_TAB_MUTE, "Mute Site");
  }
  menu->AddSeparator();
  menu->AddItem(ID_TAB_MOVE_TO_NEW_WINDOW, "Move Tab to New Window");
  menu->AddSeparator();
  menu->AddItem(ID_TAB_CLOSE, "Close");
  menu->AddItem(ID_TAB_CLOSE_OTHERS, "Close Other Tabs");
  menu->AddItem(ID_TAB_CLOSE_TO_RIGHT, "Close Tabs to the Right");
  views_style::ApplyTo(menu);

  window_->ShowMenu(menu, CefPoint(x, y), CEF_MENU_ANCHOR_TOPLEFT);
  LOG(INFO) << "ViewsWindow: Showing tab context menu for tab " << tab_index
            << " at (" << x << ", " << y << ")";
}

void ViewsWindow::CreateSidebarForTab(int tab_index) {
  CEF_REQUIRE_UI_THREAD();
  if (sidebars_.count(tab_index)) {
    return;
  }
  CefRefPtr<PennyloomSidebar> sidebar = new PennyloomSidebar(this, tab_index);
  sidebar->Initialize(new SidebarClientHandler(), kSidebarUrl,
                      CefBrowserSettings(), request_context_);
  auto remembered = sidebar_visible_by_tab_.find(tab_index);
  const bool visible =
      remembered != sidebar_visible_by_tab_.end() && remembered->second;
  sidebar->SetLayoutHidden(!visible);
  sidebars_[tab_index] = sidebar;
  Trace("PENNYLOOM-DBG: Created sidebar for tab %d (total: %zu)\n", tab_index,
        sidebars_.size());
}

void ViewsWindow::ActivateSidebarForTab(int tab_index) {
  CEF_REQUIRE_UI_THREAD();
  if (!sidebar_container_ || tab_index == active_sidebar_tab_index_) {
    return;
  }
  if (CefRefPtr<PennyloomSidebar> previous = GetActiveSidebar()) {
    CefRefPtr<CefBrowserView> view = previous->GetBrowserView();
    if (view && view->IsAttached()) {
      sidebar_container_->RemoveChildView(view);
    }
  }
  CefRefPtr<PennyloomSidebar> sidebar = GetSidebarForTab(tab_index);
  // A sidebar's page (and its renderer) comes into being when it is first
  // shown, or once its tab has loaded a web page, which the web application
  // has to see; until then it stays out of the container.
  if (sidebar && (sidebar_visible_ || sidebar->GetBrowser() ||
                  (tab_manager_ &&
                   ShowsLoadedWebPage(tab_manager_->GetTabState(tab_index))))) {
    AttachSidebarView(sidebar);
  }
  active_sidebar_tab_index_ = tab_index;
  if (sidebar) {
    sidebar->SetLayoutHidden(!sidebar_visible_);
    if (sidebar_visible_) {
      if (CefRefPtr<CefBrowser> browser = sidebar->GetBrowser()) {
        browser->GetHost()->WasResized();
      }
    }
  }
  sidebar_container_delegate()->SetSidebarVisible(sidebar_visible_);
  RelayoutSidebarContainer();
  Trace("PENNYLOOM-DBG: Activated sidebar for tab %d (visible=%d)\n", tab_index,
        sidebar_visible_);
}

void ViewsWindow::DestroySidebarForTab(int tab_index) {
  CEF_REQUIRE_UI_THREAD();
  auto it = sidebars_.find(tab_index);
  if (it == sidebars_.end()) {
    return;
  }
  CefRefPtr<PennyloomSidebar> sidebar = it->second;
  if (tab_index == active_sidebar_tab_index_ && sidebar_container_) {
    CefRefPtr<CefBrowserView> view = sidebar->GetBrowserView();
    if (view && view->IsAttached()) {
      sidebar_container_->RemoveChildView(view);
    }
    active_sidebar_tab_index_ = -1;
  }
  sidebar->Destroy();
  sidebars_.erase(tab_index);
  expedition_state_by_tab_.erase(tab_index);
  last_sidebar_url_by_tab_.erase(tab_index);
  Trace("PENNYLOOM-DBG: Destroyed sidebar for tab %d (remaining: %zu)\n",
        tab_index, sidebars_.size());
}

void ViewsWindow::MakeSidebarPageIfDue(int tab_index) {
  if (!with_sidebar_ || tab_index != active_sidebar_tab_index_) {
    return;
  }
  CefRefPtr<PennyloomSidebar> sidebar = GetSidebarForTab(tab_index);
  if (sidebar && !sidebar->GetBrowser() &&
      ShowsLoadedWebPage(tab_manager_->GetTabState(tab_index))) {
    // Hidden, the view keeps its collapsed size; the page tells the web
    // application the tab's address once it is ready (OnSidebarReady).
    AttachSidebarView(sidebar);
    RelayoutSidebarContainer();
  }
}

void ViewsWindow::AttachSidebarView(CefRefPtr<PennyloomSidebar> sidebar) {
  CefRefPtr<CefBrowserView> view = sidebar->GetBrowserView();
  if (!sidebar_container_ || !view || view->IsAttached()) {
    return;
  }
  sidebar_container_->AddChildView(view);
  if (CefRefPtr<CefLayout> layout = sidebar_container_->GetLayout()) {
    if (CefRefPtr<CefBoxLayout> box = layout->AsBoxLayout()) {
      box->SetFlexForView(view, 1);
    }
  }
}

void ViewsWindow::ApplySidebarVisibility(CefRefPtr<PennyloomSidebar> sidebar,
                                         bool visible) {
  sidebar_container_delegate()->SetSidebarVisible(visible);
  if (sidebar && visible) {
    AttachSidebarView(sidebar);
  }
  if (sidebar) {
    sidebar->SetLayoutHidden(!visible);
    if (CefRefPtr<CefBrowser> browser = sidebar->GetBrowser()) {
      browser->GetHost()->WasResized();
    }
  }
  RelayoutSidebarContainer();
}

void ViewsWindow::RelayoutSidebarContainer() {
  if (sidebar_container_ && sidebar_container_->IsAttached()) {
    if (CefRefPtr<CefView> parent = sidebar_container_->GetParentView()) {
      parent->InvalidateLayout();
    }
  }
  UpdateDraggableRegions();
}

void ViewsWindow::ToggleSidebar() {
  CEF_REQUIRE_UI_THREAD();
  if (sidebar_toggle_in_progress_) {
    return;
  }
  const bool on_internal = IsOnInternalPage();
  Trace(
      "PENNYLOOM-DBG: ToggleSidebar called - container=%p delegate=%p "
      "on_internal=%d\n",
      static_cast<void*>(sidebar_container_.get()),
      static_cast<void*>(sidebar_container_delegate_.get()), on_internal);
  if (!sidebar_container_ || !sidebar_container_delegate_ || on_internal) {
    return;
  }
  sidebar_toggle_in_progress_ = true;
  sidebar_visible_ = !sidebar_visible_;
  if (tab_manager_) {
    sidebar_visible_by_tab_[tab_manager_->GetActiveTabIndex()] =
        sidebar_visible_;
  }
  ApplySidebarVisibility(GetActiveSidebar(), sidebar_visible_);
  sidebar_toggle_in_progress_ = false;
  Trace("PENNYLOOM-DBG: ToggleSidebar done - visible=%d\n", sidebar_visible_);
}

void ViewsWindow::ShowSidebarForWatching() {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<PennyloomSidebar> sidebar = GetActiveSidebar();
  if (sidebar_toggle_in_progress_ || IsOnInternalPage() || !sidebar) {
    return;
  }
  if (!sidebar_visible_ && sidebar_container_ && sidebar_container_delegate_) {
    sidebar_visible_ = true;
    if (tab_manager_) {
      sidebar_visible_by_tab_[tab_manager_->GetActiveTabIndex()] = true;
    }
    ApplySidebarVisibility(sidebar, true);
  }
  if (sidebar->GetBrowser()) {
    // A page shown for the first time just now gets it once it is ready.
    sidebar->PostToPage("window.postMessage({id:'navigate-to-watching'},'*');");
    LOG(INFO) << "PENNYLOOM: Sent navigate-to-watching message to sidebar";
  }
}

void ViewsWindow::OnSidebarReady(int tab_index) {
  CEF_REQUIRE_UI_THREAD();
  std::string& last_url = last_sidebar_url_by_tab_[tab_index];
  if (!last_url.empty()) {
    Trace(
        "PENNYLOOM: OnSidebarReady - tab %d already has URL '%s', skipping "
        "re-send\n",
        tab_index, last_url.c_str());
    return;
  }
  const TabState* state =
      tab_manager_ ? tab_manager_->GetTabState(tab_index) : nullptr;
  CefRefPtr<CefBrowser> browser = state && state->browser_view
                                      ? state->browser_view->GetBrowser()
                                      : nullptr;
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  if (!frame) {
    return;
  }
  const std::string url = frame->GetURL();
  if (url.empty() || url.starts_with("pennyloom://") ||
      url.starts_with("pennyloom-colossix://") || url == "about:blank") {
    Trace(
        "PENNYLOOM: OnSidebarReady - tab %d URL is internal/empty, "
        "skipping\n",
        tab_index);
    return;
  }
  if (CefRefPtr<PennyloomSidebar> sidebar = GetSidebarForTab(tab_index)) {
    Trace("PENNYLOOM: OnSidebarReady - tab %d re-sending url-changed for: %s\n",
          tab_index, url.c_str());
    sidebar->SendURLChangedMessage(url);
    last_sidebar_url_by_tab_[tab_index] =
        url.substr(0, url.find_first_of("?#"));
  }
}

CefRefPtr<PennyloomSidebar> ViewsWindow::GetActiveSidebar() {
  return active_sidebar_tab_index_ >= 0
             ? GetSidebarForTab(active_sidebar_tab_index_)
             : nullptr;
}

CefRefPtr<PennyloomSidebar> ViewsWindow::GetSidebarForTab(int tab_index) {
  auto it = sidebars_.find(tab_index);
  return it != sidebars_.end() ? it->second : nullptr;
}

int ViewsWindow::FindTabIndexBySidebarBrowserId(int browser_id) {
  for (const auto& [key, sidebar] : sidebars_) {
    CefRefPtr<CefBrowser> browser = sidebar->GetBrowser();
    if (browser && browser->GetIdentifier() == browser_id) {
      return key;
    }
  }
  return -1;
}

bool ViewsWindow::IsExpeditionOverlayInjected() {
  const ExpeditionStateCache* state = FindActiveTabPageState();
  return state && state->overlay_injected;
}

void ViewsWindow::RemoveExpeditionOverlay() {
  CEF_REQUIRE_UI_THREAD();
  if (!IsExpeditionOverlayInjected()) {
    return;
  }
  if (CefRefPtr<CefFrame> frame = GetActiveMainFrame()) {
    frame->ExecuteJavaScript(expedition_page_scripts::RemoveOverlayScript(),
                             frame->GetURL(), 0);
    Trace("PENNYLOOM: RemoveExpeditionOverlay\n");
  }
  if (ExpeditionStateCache* state = ActiveTabPageState()) {
    state->overlay_injected = false;
  }
}

void ViewsWindow::InjectWatchButton(const std::string& url) {
  CEF_REQUIRE_UI_THREAD();
  if (omnibar_html_) {
    omnibar_html_->SetProductPage(true);
  }
  if (!browser_view_) {
    return;
  }
  CefRefPtr<CefFrame> frame = GetActiveMainFrame();
  if (!frame) {
    return;
  }
  frame->ExecuteJavaScript(expedition_page_scripts::WatchButtonScript(url),
                           frame->GetURL(), 0);
  LOG(INFO) << "PennyloomHTTP: Watch button injected for URL: " << url;
}

void ViewsWindow::InjectExpeditionOverlay(
    const std::string& expedition_id,
    const std::string& injection_points_json) {
  CEF_REQUIRE_UI_THREAD();
  if (IsExpeditionOverlayInjected()) {
    return;
  }
  if (!GetActiveBrowser()) {
    Trace("PENNYLOOM: InjectExpeditionOverlay - no browser available\n");
    return;
  }
  CefRefPtr<CefFrame> frame = GetActiveMainFrame();
  if (!frame) {
    return;
  }
  frame->ExecuteJavaScript(expedition_page_scripts::InjectOverlayScript(
                               expedition_id, injection_points_json),
                           frame->GetURL(), 0);
  // Recorded whether or not the page offers a place: the overlay is tried
  // once per page.
  if (ExpeditionStateCache* state = ActiveTabPageState()) {
    state->overlay_injected = true;
  }
  Trace("PENNYLOOM: InjectExpeditionOverlay - injected for expedition %s\n",
        expedition_id.c_str());
}

void ViewsWindow::UpdateExpeditionOverlay(
    const std::string& expedition_json,
    const std::string& identifier_product) {
  CEF_REQUIRE_UI_THREAD();
  if (!IsExpeditionOverlayInjected()) {
    return;
  }
  if (CefRefPtr<CefFrame> frame = GetActiveMainFrame()) {
    frame->ExecuteJavaScript(expedition_page_scripts::UpdateOverlayScript(
                                 expedition_json, identifier_product),
                             frame->GetURL(), 0);
  }
}

void ViewsWindow::OnExpeditionStateChanged(int progress,
                                           bool complete,
                                           int offers,
                                           bool error) {
  CEF_REQUIRE_UI_THREAD();
  const auto state =
      expedition_page_scripts::ButtonStateFor(progress, complete, error);
  if (omnibar_html_) {
    omnibar_html_->SetExpeditionState(state, progress, offers);
  }
  Trace(
      "PENNYLOOM-DBG: OnExpeditionStateChanged progress=%d complete=%d "
      "offers=%d error=%d\n",
      progress, complete, offers, error);
}

void ViewsWindow::CacheExpeditionState(int tab_index,
                                       int progress,
                                       bool complete,
                                       int offers,
                                       bool error) {
  CEF_REQUIRE_UI_THREAD();
  ExpeditionStateCache& state = expedition_state_by_tab_[tab_index];
  state.progress = progress;
  state.complete = complete;
  state.offers = offers;
  state.error = error;
}

void ViewsWindow::CacheProductPageState(int tab_index, bool is_product_page) {
  CEF_REQUIRE_UI_THREAD();
  expedition_state_by_tab_[tab_index].is_product_page = is_product_page;
}

void ViewsWindow::CacheIdentifierProduct(int tab_index,
                                         const std::string& identifier) {
  CEF_REQUIRE_UI_THREAD();
  expedition_state_by_tab_[tab_index].identifier_product = identifier;
}

std::string ViewsWindow::GetActiveTabIdentifierProduct() {
  const ExpeditionStateCache* state = FindActiveTabPageState();
  return state ? state->identifier_product : std::string();
}

bool ViewsWindow::IsActiveTabProductPage() {
  const ExpeditionStateCache* state = FindActiveTabPageState();
  return state && state->is_product_page;
}

CefRefPtr<CefFrame> ViewsWindow::GetActiveMainFrame() {
  CefRefPtr<CefBrowser> browser = GetActiveBrowser();
  return browser ? browser->GetMainFrame() : nullptr;
}

ViewsWindow::ExpeditionStateCache* ViewsWindow::ActiveTabPageState() {
  if (!tab_manager_ || tab_manager_->GetActiveTabIndex() < 0) {
    return nullptr;
  }
  return &expedition_state_by_tab_[tab_manager_->GetActiveTabIndex()];
}

const ViewsWindow::ExpeditionStateCache* ViewsWindow::FindActiveTabPageState()
    const {
  if (!tab_manager_) {
    return nullptr;
  }
  auto it = expedition_state_by_tab_.find(tab_manager_->GetActiveTabIndex());
  return it != expedition_state_by_tab_.end() ? &it->second : nullptr;
}

void ViewsWindow::RestoreExpeditionDisplay(int tab_index) {
  auto it = expedition_state_by_tab_.find(tab_index);
  const ExpeditionStateCache state = it != expedition_state_by_tab_.end()
                                         ? it->second
                                         : ExpeditionStateCache();
  if (omnibar_html_) {
    omnibar_html_->SetProductPage(state.is_product_page);
  }
  OnExpeditionStateChanged(state.progress, state.complete, state.offers,
                           state.error);
}

}  // namespace client
