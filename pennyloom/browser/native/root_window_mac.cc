/*
 * Runs a native macOS root window that pairs a platform window with one browser, windowed or
 * windowless. RootWindowMac forwards to RootWindowMacImpl, which owns both halves, while
 * RootWindowDelegate turns window events and toolbar input into browser calls. An ordinary window
 * builds its native window first and then the browser in it; for a popup the browser comes first
 * and OnBrowserCreated builds the window around it. Closing runs through both halves in either
 * order, and the owner is told only when both are gone. The helpers convert between top-down
 * screen coordinates and the platform's bottom-up ones.
 */
#include "pennyloom/browser/native/root_window_mac.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "include/base/cef_logging.h"
#include "include/views/cef_display.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/native/browser_window_std_mac.h"
#include "pennyloom/browser/native/window_test_runner_mac.h"
#include "pennyloom/browser/osr/browser_window_osr_mac.h"
#include "pennyloom/browser/window/client_prefs.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/temp_window_mac.h"
#include "pennyloom/browser/window/window_placement.h"
#include "pennyloom/common/url_display.h"
#include "platform/native_window.h"
#include "shared/browser/main_message_loop.h"
#include "shared/common/string_util.h"

namespace client {

namespace {

constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr int kToolbarHeight = platform::NativeWindow::kToolbarHeight;
constexpr char kInitialTitle[] = "Pennyloom";

// The origin is the bottom-left corner and the title bar sits at the top, so only the height
// changes: a frame 628 high with a 28 high bar leaves 600. A frame shorter than the bar gives
// height 0, never a negative one.
CefRect ContentForFrame(const CefRect& frame, int title_bar_height) {
  return CefRect(frame.x, frame.y, frame.width,
                 std::max(0, frame.height - title_bar_height));
}

// The reverse of ContentForFrame; the origin again stays, and a height of 600 with a 28 high bar
// becomes 628.
CefRect FrameForContent(const CefRect& content, int title_bar_height) {
  return CefRect(content.x, content.y, content.width,
                 content.height + title_bar_height);
}

// Takes an unsigned char because std::isalnum is undefined for negative values, which a plain char
// can hold for bytes outside ASCII.
bool IsURLCharacter(unsigned char c) {
  return std::isalnum(c) || std::strchr("-._~:/?#[]@!$&'()*+,;=%", c);
}

// Whether |text| reads as a URL at all (characters a URL may hold).
bool ParsesAsURL(const std::string& text) {
  if (text.empty()) {
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = text[i];
    if (!IsURLCharacter(c)) {
      return false;
    }
    // A percent sign must have two characters after it. In "100%" it is the last one, so i + 2
    // passes the end and the text is refused before those positions are read.
    if (c == '%' && (i + 2 >= text.size() || !std::isxdigit(text[i + 1]) ||
                     !std::isxdigit(text[i + 2]))) {
      return false;
    }
  }
  return true;
}

bool HasScheme(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(text[0])) {
    return false;
  }
  for (size_t i = 1; i < colon; ++i) {
    const unsigned char c = text[i];
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

}  // namespace

CefRect ClampNSBoundsToWorkArea(const CefRect& frame,
                                const CefRect& display_bounds,
                                const CefRect& work_area) {
  // The work area in the bottom-up coordinates of |frame|.
  const CefRect flipped_work_area(
      work_area.x, display_bounds.height - (work_area.height + work_area.y),
      work_area.width, work_area.height);
  CefRect bounds = frame;
  prefs::ClampBoundsToWorkArea(flipped_work_area, bounds);
  return bounds;
}

// Does the whole calculation from plain numbers, with no display or window queried. The input is
// either the content or the frame, as input_content_bounds says, and the result always has both.
NSBounds GetNSBoundsInDisplay(const CefRect& dip_bounds,
                              bool input_content_bounds,
                              bool add_controls,
                              int title_bar_height,
                              const CefRect& display_bounds,
                              const CefRect& work_area) {
  CefRect converted = dip_bounds;
  // Measures from the display's bottom to the rectangle's bottom edge. On a display 900 high, a
  // rectangle at y 100 and 600 high gets y = 900 - 600 - 100 = 200.
  converted.y = display_bounds.height - dip_bounds.height - dip_bounds.y;

  NSBounds result;
  // Tells whether the content was derived from a frame. Such content still includes the toolbar's
  // space, which has to come off at the end; content given by the caller does not.
  bool changed_content = false;
  // The caller's content size is kept and the frame grows around it by the title bar and, if asked
  // for, the toolbar.
  if (input_content_bounds) {
    result.content = converted;
    result.frame = FrameForContent(converted, title_bar_height);
    if (add_controls) {
      result.frame.height += kToolbarHeight;
    }
    result.frame.x = converted.x;
    result.frame.y = converted.y;
  } else {
    result.frame = converted;
    result.content = ContentForFrame(converted, title_bar_height);
    changed_content = true;
  }

  const CefRect clamped =
      ClampNSBoundsToWorkArea(result.frame, display_bounds, work_area);
  // The frame decides once it has been clamped: the content is worked out again from it, even when
  // the caller gave content bounds, so the two keep matching.
  if (clamped != result.frame) {
    result.frame = clamped;
    result.content = ContentForFrame(clamped, title_bar_height);
    changed_content = true;
  }

  if (changed_content && add_controls) {
    result.content.y -= kToolbarHeight;
    result.content.height -= kToolbarHeight;
  }
  return result;
}

NSBounds GetNSBoundsInDisplay(const CefRect& dip_bounds,
                              bool input_content_bounds,
                              bool add_controls) {
  // The false argument says the bounds are in density-independent coordinates, not pixels.
  CefRefPtr<CefDisplay> display =
      CefDisplay::GetDisplayMatchingBounds(dip_bounds, false);
  const CefRect display_bounds = display ? display->GetBounds() : CefRect();
  const CefRect work_area = display ? display->GetWorkArea() : CefRect();
  return GetNSBoundsInDisplay(dip_bounds, input_content_bounds, add_controls,
                              platform::NativeWindow::TitleBarHeight(),
                              display_bounds, work_area);
}

std::string AddressFieldURL(const std::string& text) {
  if (ParsesAsURL(text) && !HasScheme(text)) {
    return "http://" + text;
  }
  return text;
}

// The native window's delegate and the target of its toolbar.
class RootWindowDelegate : public platform::NativeWindowDelegate {
 public:
  RootWindowDelegate(platform::NativeWindow* window, RootWindowMac* root_window)
      : window_(window), root_window_(root_window) {
    window_->SetDelegate(this);
  }
  // After Cleanup the pointer is null and the window already detached, so there is nothing to
  // undo. Otherwise the window must forget this object before it goes.
  ~RootWindowDelegate() override {
    if (window_) {
      window_->SetDelegate(nullptr);
    }
  }

  RootWindowMac* root_window() const { return root_window_; }
  // Lets CreateRootWindow supply the starting bounds, so that there is something to save even if
  // the window is never moved or resized.
  void set_last_visible_bounds(const std::optional<CefRect>& bounds) {
    last_visible_bounds_ = bounds;
  }
  void set_force_close(bool force) { force_close_ = force; }

  // platform::NativeWindowDelegate:
  bool WindowShouldClose() override;
  void WindowDidBecomeKey() override {
    // The browser window can already be gone while the native window is still closing, hence the
    // test here and in the handlers below.
    if (BrowserWindow* browser_window = root_window_->browser_window()) {
      browser_window->SetFocus(true);
    }
    root_window_->delegate()->OnRootWindowActivated(root_window_);
  }
  void WindowDidResignKey() override {
    if (BrowserWindow* browser_window = root_window_->browser_window()) {
      browser_window->SetFocus(false);
    }
  }
  void WindowDidMiniaturize() override {
    if (BrowserWindow* browser_window = root_window_->browser_window()) {
      browser_window->Hide();
    }
  }
  void WindowDidDeminiaturize() override {
    if (BrowserWindow* browser_window = root_window_->browser_window()) {
      browser_window->Show();
    }
  }
  void WindowDidResize() override { RememberVisibleBounds(); }
  void WindowDidMove() override;
  void GoBack() override {
    if (CefRefPtr<CefBrowser> browser = root_window_->GetBrowser()) {
      browser->GoBack();
    }
  }
  void GoForward() override {
    if (CefRefPtr<CefBrowser> browser = root_window_->GetBrowser()) {
      browser->GoForward();
    }
  }
  void Reload() override {
    if (CefRefPtr<CefBrowser> browser = root_window_->GetBrowser()) {
      browser->Reload();
    }
  }
  void StopLoading() override {
    if (CefRefPtr<CefBrowser> browser = root_window_->GetBrowser()) {
      browser->StopLoad();
    }
  }
  void TakeURLStringValue(const std::string& text) override {
    if (CefRefPtr<CefBrowser> browser = root_window_->GetBrowser()) {
      // The typed text goes through AddressFieldURL first, so a bare host name gets its scheme.
      browser->GetMainFrame()->LoadURL(AddressFieldURL(text));
    }
  }

 private:
  void RememberVisibleBounds() {
    if (!window_) {
      return;
    }
    // When the window reports no bounds the earlier ones are kept, because SaveRestorePreference
    // falls back on them.
    if (std::optional<CefRect> bounds = window_->GetWindowBoundsInScreen()) {
      last_visible_bounds_ = bounds;
    }
  }
  void SaveRestorePreference();
  void Cleanup();

  // Owned by RootWindowMacImpl. Cleanup sets it to null, which also marks the closing work as
  // done.
  platform::NativeWindow* window_;
  RootWindowMac* const root_window_;
  std::optional<CefRect> last_visible_bounds_;
  // Once set, WindowShouldClose no longer asks the page. Nothing sets it back, so a forced close
  // stays forced.
  bool force_close_ = false;
};

// The implementation object: owns the native window and the browser window.
// Destroyed on the main thread.
class RootWindowMacImpl
    : public base::RefCountedThreadSafe<RootWindowMacImpl, DeleteOnMainThread> {
 public:
  explicit RootWindowMacImpl(RootWindowMac& root_window)
      : root_window_(root_window) {}

  void Init(RootWindow::Delegate* delegate,
            std::unique_ptr<RootWindowConfig> config,
            const CefBrowserSettings& settings);
  void InitAsPopup(RootWindow::Delegate* delegate,
                   bool with_controls,
                   bool with_osr,
                   const CefPopupFeatures& popup_features,
                   CefWindowInfo& window_info,
                   CefRefPtr<CefClient>& client,
                   CefBrowserSettings& settings);
  void CreateBrowserWindow(const std::string& startup_url);
  void CreateRootWindow(const CefBrowserSettings& settings,
                        bool initially_hidden);

  void Show(RootWindow::ShowMode mode);
  void Hide();
  void SetBounds(int x, int y, size_t width, size_t height, bool content);
  void Close(bool force);
  void OnBrowserWindowDestroyed();
  void OnSetLoadingState(bool isLoading, bool canGoBack, bool canGoForward);
  void OnAutoResize(const CefSize& new_size);
  void OnNativeWindowClosed();
  void NotifyDestroyedIfDone();

  // A plain reference back to the RootWindowMac that holds this object through impl_.
  RootWindowMac& root_window_;
  bool with_controls_ = false;
  bool with_osr_ = false;
  // Filled only when with_osr_ is true; otherwise it keeps its default values.
  OsrRendererSettings osr_settings_;
  bool is_popup_ = false;
  // Kept as given, not corrected for defaults or toolbar. GetScreenBounds also answers with it
  // while there is no native window.
  CefRect initial_bounds_;
  cef_show_state_t initial_show_state_ = CEF_SHOW_STATE_NORMAL;
  // Takes precedence over the delegate's context; null means the delegate is asked.
  CefRefPtr<CefRequestContext> request_context_;
  std::unique_ptr<BrowserWindow> browser_window_;
  // Declared before window_delegate_ and therefore destroyed after it, since the delegate's
  // destructor may still call the window.
  std::unique_ptr<platform::NativeWindow> window_;
  std::unique_ptr<RootWindowDelegate> window_delegate_;
  // This flag and browser_destroyed_ record the two halves of closing. NotifyDestroyedIfDone waits
  // for both.
  bool window_destroyed_ = false;
  bool browser_destroyed_ = false;

 private:
  friend struct DeleteOnMainThread;
  friend class base::RefCountedThreadSafe<RootWindowMacImpl,
                                          DeleteOnMainThread>;
  ~RootWindowMacImpl() {
    REQUIRE_MAIN_THREAD();
    // Letting go of the object before both halves have ended would leave a window or browser with
    // a dangling owner, so it stops the program.
    CHECK(window_destroyed_);
    CHECK(browser_destroyed_);
  }
};

// ---- RootWindowDelegate ----

void RootWindowDelegate::WindowDidMove() {
  RememberVisibleBounds();
  const OsrRendererSettings* settings = root_window_->osr_settings();
  // Only a windowless browser that reports screen bounds is told of the move, so that the engine
  // asks for its screen information again.
  if (root_window_->WithWindowlessRendering() && settings &&
      settings->report_screen_bounds) {
    if (CefRefPtr<CefBrowser> browser = root_window_->GetBrowser()) {
      browser->GetHost()->NotifyScreenInfoChanged();
    }
  }
}

// A close usually passes here twice. The first call asks the browser and returns false, which
// keeps the window open. When the browser has gone, OnBrowserWindowDestroyed calls Close(true),
// and the second call skips the question and returns true. A browser already marked as closing is
// not asked again.
bool RootWindowDelegate::WindowShouldClose() {
  if (!force_close_) {
    BrowserWindow* browser_window = root_window_->browser_window();
    if (browser_window && !browser_window->IsClosing()) {
      if (CefRefPtr<CefBrowser> browser = browser_window->GetBrowser()) {
        // The page may refuse; the window closes once the browser does.
        browser->GetHost()->CloseBrowser(false);
        return false;
      }
    }
  }
  // Must come before Cleanup, which drops the window pointer that the bounds and state are read
  // from.
  SaveRestorePreference();
  Cleanup();
  return true;
}

void RootWindowDelegate::SaveRestorePreference() {
  if (!window_) {
    return;
  }
  cef_show_state_t state = CEF_SHOW_STATE_NORMAL;
  std::optional<CefRect> bounds;
  // Bounds are read only from a window in its normal state. For a miniaturized or zoomed one the
  // remembered bounds are saved together with that state.
  if (window_->IsMiniaturized()) {
    state = CEF_SHOW_STATE_MINIMIZED;
  } else if (window_->IsZoomed()) {
    state = CEF_SHOW_STATE_MAXIMIZED;
  } else {
    bounds = window_->GetWindowBoundsInScreen();
  }
  if (!bounds) {
    bounds = last_visible_bounds_;
  }
  prefs::SaveWindowRestorePreferences(state, bounds);
}

void RootWindowDelegate::Cleanup() {
  // Makes a repeated call harmless, so the browser and the root window are told of the closing
  // once.
  if (!window_) {
    return;
  }
  // Detached first, so that taking the content view away cannot send further events to this
  // object.
  window_->SetDelegate(nullptr);
  window_->ClearContentView();
  window_ = nullptr;
  // The browser's view went with the window: a browser that is not closing
  // yet goes now.
  BrowserWindow* browser_window = root_window_->browser_window();
  if (browser_window && !browser_window->IsClosing()) {
    if (CefRefPtr<CefBrowser> browser = browser_window->GetBrowser()) {
      // Forced, because the window is already on its way out and the page can no longer keep it
      // open.
      browser->GetHost()->CloseBrowser(true);
    }
  }
  // Kept last: if the browser has already ended, this reports the root window as destroyed, and
  // its owner may then release it.
  root_window_->OnNativeWindowClosed();
}

// ---- RootWindowMacImpl ----

void RootWindowMacImpl::Init(RootWindow::Delegate* delegate,
                             std::unique_ptr<RootWindowConfig> config,
                             const CefBrowserSettings& settings) {
  CHECK(!root_window_.initialized_);
  with_controls_ = config->with_controls;
  with_osr_ = config->with_osr;
  request_context_ = config->request_context;

  // Without bounds from the caller, a place beside the existing windows wins, then the saved
  // bounds, then 800 by 600 in the middle of the work area.
  if (config->bounds.IsEmpty()) {
    std::optional<CefRect> bounds;
    // The show state is read straight into the member, so a loaded state remains even when the
    // bounds are replaced below.
    if (prefs::LoadWindowRestorePreferences(initial_show_state_, bounds) &&
        bounds) {
      initial_bounds_ = *bounds;
    }
    // Beside the windows already open; the first one in the middle of the
    // work area, as a Views window opens, so that the title bar the window
    // manager puts above it is on the screen.
    if (std::optional<CefRect> beside =
            delegate->GetNewWindowBounds(&root_window_)) {
      initial_bounds_ = *beside;
    } else if (initial_bounds_.IsEmpty()) {
      initial_bounds_ = window_placement::CenteredIn(
          CefSize(kDefaultWidth, kDefaultHeight),
          window_placement::WorkAreaFor(CefRect()));
    }
  } else {
    // Given bounds bring the show state with them, and the saved preferences are not read.
    initial_bounds_ = config->bounds;
    initial_show_state_ = config->show_state;
  }

  // Must precede CreateRootWindow, which uses browser_window_ without testing it.
  CreateBrowserWindow(config->url);
  // Set before the native window exists, because its move event reaches WithWindowlessRendering,
  // which checks this flag.
  root_window_.initialized_ = true;
  CreateRootWindow(settings, config->initially_hidden);
}

// Prepares a popup that the engine is about to create. No native window is made here;
// OnBrowserCreated does that once the browser is there.
void RootWindowMacImpl::InitAsPopup(RootWindow::Delegate* delegate,
                                    bool with_controls,
                                    bool with_osr,
                                    const CefPopupFeatures& popup_features,
                                    CefWindowInfo& window_info,
                                    CefRefPtr<CefClient>& client,
                                    CefBrowserSettings& settings) {
  CHECK(!root_window_.initialized_);
  with_controls_ = with_controls;
  with_osr_ = with_osr;
  is_popup_ = true;
  ApplyPopupFeatures(popup_features, initial_bounds_);
  // The address is empty because a popup does not go through CreateBrowser, where a startup URL
  // would be used.
  CreateBrowserWindow(std::string());
  root_window_.initialized_ = true;
  // The popup starts under the temporary window's handle, as its own window does not exist yet.
  browser_window_->GetPopupConfig(TempWindowMac::GetWindowHandle(), window_info,
                                  client, settings);
}

void RootWindowMacImpl::CreateBrowserWindow(const std::string& startup_url) {
  if (with_osr_) {
    // The settings are filled before the browser window is built, since its constructor receives
    // them.
    MainContext::Get()->PopulateOsrSettings(&osr_settings_);
    browser_window_ = std::make_unique<BrowserWindowOsrMac>(
        &root_window_, with_controls_, startup_url, osr_settings_);
  } else {
    browser_window_ = std::make_unique<BrowserWindowStdMac>(
        &root_window_, with_controls_, startup_url);
  }
}

void RootWindowMacImpl::CreateRootWindow(const CefBrowserSettings& settings,
                                         bool initially_hidden) {
  REQUIRE_MAIN_THREAD();
  CHECK(!window_);

  // Works on a copy so that initial_bounds_ keeps what was asked for. A popup that gives no width,
  // for example, gets 800 here.
  CefRect bounds = initial_bounds_;
  if (bounds.width < 1) {
    bounds.width = kDefaultWidth;
  }
  if (bounds.height < 1) {
    bounds.height = kDefaultHeight;
  }
  // A popup's bounds describe its page, so the toolbar is added on top to leave the page its full
  // height. That is why add_controls is false below: the height is already in.
  if (is_popup_ && with_controls_) {
    bounds.height += kToolbarHeight;
  }

  const NSBounds ns_bounds =
      GetNSBoundsInDisplay(bounds, /*input_content_bounds=*/is_popup_,
                           /*add_controls=*/false);

  window_ = platform::NativeWindow::Create(ns_bounds.content);
  window_->SetTitle(kInitialTitle);
  window_delegate_ =
      std::make_unique<RootWindowDelegate>(window_.get(), &root_window_);
  // Without this, a window closed before its first move or resize might have no bounds to save.
  if (!initial_bounds_.IsEmpty()) {
    window_delegate_->set_last_visible_bounds(initial_bounds_);
  }
  window_->SetBackgroundColor(MainContext::Get()->GetBackgroundColor());
  if (with_controls_) {
    window_->AddToolbar();
  }
  // Comes after the toolbar, so the window ends at the computed origin whatever adding the toolbar
  // did to the frame.
  window_->SetFrameOrigin(ns_bounds.frame.x, ns_bounds.frame.y);

  // A windowless browser has to be told its scale. A popup takes its opener's, if that is
  // windowless too; otherwise the matching display's is used, and 1.0 when there is no display.
  if (with_osr_) {
    std::optional<float> scale_factor;
    if (is_popup_) {
      scoped_refptr<RootWindow> opener =
          MainContext::Get()->GetRootWindowManager()->GetWindowForBrowser(
              root_window_.opener_browser_id());
      if (opener) {
        scale_factor = opener->GetDeviceScaleFactor();
      }
    }
    if (!scale_factor) {
      CefRefPtr<CefDisplay> display =
          CefDisplay::GetDisplayMatchingBounds(bounds, false);
      scale_factor = display ? display->GetDeviceScaleFactor() : 1.0f;
    }
    browser_window_->SetDeviceScaleFactor(*scale_factor);
  }

  // Measured only now, with the toolbar in place, so the browser gets the size that is really
  // left.
  const int content_width = window_->ContentWidth();
  const int content_height = window_->ContentHeight();
  // A popup's browser already exists and is moved into this window. For an ordinary window the
  // browser is requested here.
  if (is_popup_) {
    browser_window_->ShowPopup(window_->ContentView(), 0, 0, content_width,
                               content_height);
  } else {
    CefRefPtr<CefRequestContext> context =
        request_context_ ? request_context_
                         : root_window_.delegate_->GetRequestContext();
    browser_window_->CreateBrowser(window_->ContentView(),
                                   CefRect(0, 0, content_width, content_height),
                                   settings, nullptr, context);
  }

  // A window asked to start hidden ignores the show state; it appears on a later Show call.
  if (!initially_hidden) {
    switch (initial_show_state_) {
      case CEF_SHOW_STATE_MAXIMIZED:
        Show(RootWindow::ShowMaximized);
        break;
      case CEF_SHOW_STATE_MINIMIZED:
        Show(RootWindow::ShowMinimized);
        break;
      default:
        Show(RootWindow::ShowNormal);
        break;
    }
  }
  root_window_.window_created_ = true;
}

// Goes by way of the normal state: it first undoes miniaturizing or zooming, then brings the
// window up, then applies the wanted mode. Asking for the present state changes nothing.
void RootWindowMacImpl::Show(RootWindow::ShowMode mode) {
  REQUIRE_MAIN_THREAD();
  if (!window_) {
    return;
  }
  const bool visible = window_->IsVisible();
  const bool minimized = window_->IsMiniaturized();
  const bool zoomed = window_->IsZoomed();
  // For the normal mode the window must also be visible, so a hidden window in its normal state
  // still goes on to be shown.
  if ((mode == RootWindow::ShowMinimized && minimized) ||
      (mode == RootWindow::ShowMaximized && zoomed) ||
      (mode == RootWindow::ShowNormal && visible && !minimized && !zoomed)) {
    return;
  }
  if (minimized) {
    window_->Deminiaturize();
  } else if (zoomed) {
    // Zoom() is a toggle: here it takes the window out of the zoomed state, while further down the
    // same call puts it in. A zoomed window asked to be minimized is therefore unzoomed first and
    // then miniaturized.
    window_->Zoom();
  }
  // Asked again and not taken from the value above, because leaving the miniaturized state may
  // already have shown the window.
  if (!window_->IsVisible()) {
    window_->MakeKeyAndOrderFront();
  }
  if (mode == RootWindow::ShowMinimized) {
    window_->Miniaturize();
  } else if (mode == RootWindow::ShowMaximized) {
    window_->Zoom();
  }
}

void RootWindowMacImpl::Hide() {
  REQUIRE_MAIN_THREAD();
  if (!window_) {
    return;
  }
  // Brought back from the miniaturized state first, so that OrderOut hides the window itself.
  if (window_->IsMiniaturized()) {
    window_->Deminiaturize();
  }
  window_->OrderOut();
}

void RootWindowMacImpl::SetBounds(int x,
                                  int y,
                                  size_t width,
                                  size_t height,
                                  bool content_bounds) {
  REQUIRE_MAIN_THREAD();
  if (!window_) {
    return;
  }
  const CefRect dip_bounds(x, y, static_cast<int>(width),
                           static_cast<int>(height));
  const NSBounds ns_bounds = GetNSBoundsInDisplay(dip_bounds, content_bounds,
                                                  with_osr_ || with_controls_);
  // Only the frame is applied; the content follows from it.
  window_->SetFrame(ns_bounds.frame);
}

void RootWindowMacImpl::Close(bool force) {
  REQUIRE_MAIN_THREAD();
  if (!window_) {
    return;
  }
  if (force) {
    // Has to be set before PerformClose, because WindowShouldClose reads it during that call.
    window_delegate_->set_force_close(true);
  }
  window_->PerformClose();
}

void RootWindowMacImpl::OnBrowserWindowDestroyed() {
  REQUIRE_MAIN_THREAD();
  // Released before the window is closed, so that the closing code finds no browser to ask or to
  // close a second time.
  browser_window_.reset();
  if (!window_destroyed_) {
    // The browser closed by itself (for example the page closed itself).
    Close(true);
  }
  // Set only after Close: if the window ends inside that call, its own NotifyDestroyedIfDone still
  // finds this false, and the owner is told once, by the call below. Setting it earlier could
  // report the destruction twice.
  browser_destroyed_ = true;
  NotifyDestroyedIfDone();
}

// Reload and Stop are enabled in turn, so one of them is available at a time. A window without a
// toolbar skips this part but still gets the accessibility step.
void RootWindowMacImpl::OnSetLoadingState(bool isLoading,
                                          bool canGoBack,
                                          bool canGoForward) {
  REQUIRE_MAIN_THREAD();
  if (with_controls_ && window_ && window_->HasToolbar()) {
    window_->SetAddressEnabled(true);
    window_->SetButtonEnabled(platform::ToolbarButton::kReload, !isLoading);
    window_->SetButtonEnabled(platform::ToolbarButton::kStop, isLoading);
    window_->SetButtonEnabled(platform::ToolbarButton::kBack, canGoBack);
    window_->SetButtonEnabled(platform::ToolbarButton::kForward, canGoForward);
  }
  // Turned on at the end of a load, and only when assistive technology is in use.
  if (!isLoading && platform::AssistiveTechnologyActive()) {
    if (CefRefPtr<CefBrowser> browser = root_window_.GetBrowser()) {
      browser->GetHost()->SetAccessibilityState(STATE_ENABLED);
    }
  }
}

void RootWindowMacImpl::OnAutoResize(const CefSize& new_size) {
  REQUIRE_MAIN_THREAD();
  if (!window_) {
    return;
  }
  CefRect dip_bounds(0, 0, new_size.width, new_size.height);
  // The engine sends only a size, so the present position is added. It decides which display the
  // bounds are matched and clamped to.
  if (std::optional<CefRect> current = window_->GetWindowBoundsInScreen()) {
    dip_bounds.x = current->x;
    dip_bounds.y = current->y;
  }
  NSBounds ns_bounds = GetNSBoundsInDisplay(
      dip_bounds, /*input_content_bounds=*/true, with_controls_);
  const CefRect current_frame = window_->Frame();
  // Clamping may have moved the computed frame. Putting the present origin back changes only the
  // size, with the bottom-left corner fixed.
  ns_bounds.frame.x = current_frame.x;
  ns_bounds.frame.y = current_frame.y;
  window_->SetFrame(ns_bounds.frame);
  // Also the step that makes a still hidden window visible once its page has a size.
  Show(RootWindow::ShowNormal);
}

void RootWindowMacImpl::OnNativeWindowClosed() {
  window_destroyed_ = true;
  // The platform window goes once its close has finished.
  if (window_) {
    // This runs inside the window's own closing callback, so deleting the window here would
    // destroy it in the middle of its call. Releasing it also makes window_ null at once, which
    // turns later Show, Hide and Close calls into no-ops.
    platform::NativeWindow* closing = window_.release();
    MainMessageLoop::Get()->PostClosure(base::BindOnce(
        [](platform::NativeWindow* window) { delete window; }, closing));
  }
  NotifyDestroyedIfDone();
}

void RootWindowMacImpl::NotifyDestroyedIfDone() {
  if (window_destroyed_ && browser_destroyed_) {
    // Whichever half ends last gets here. The owner may drop the root window in this call, so
    // callers do no further work after it.
    root_window_.delegate_->OnRootWindowDestroyed(&root_window_);
  }
}

// ---- RootWindowMac ----

RootWindowMac::RootWindowMac(bool use_alloy_style)
    : RootWindow(use_alloy_style), impl_(new RootWindowMacImpl(*this)) {}

// Defined here, where RootWindowMacImpl is a complete type, as releasing impl_ requires.
RootWindowMac::~RootWindowMac() = default;

BrowserWindow* RootWindowMac::browser_window() const {
  return impl_->browser_window_.get();
}

RootWindow::Delegate* RootWindowMac::delegate() const {
  return delegate_;
}

// Never null, but the values mean something only for a windowless window, so WindowDidMove checks
// that first.
const OsrRendererSettings* RootWindowMac::osr_settings() const {
  return &impl_->osr_settings_;
}

void RootWindowMac::Init(RootWindow::Delegate* delegate,
                         std::unique_ptr<RootWindowConfig> config,
                         const CefBrowserSettings& settings) {
  REQUIRE_MAIN_THREAD();
  CHECK(delegate);
  // Stored before the implementation starts, because CreateRootWindow may ask this delegate for a
  // request context.
  delegate_ = delegate;
  impl_->Init(delegate, std::move(config), settings);
}

void RootWindowMac::InitAsPopup(RootWindow::Delegate* delegate,
                                bool with_controls,
                                bool with_osr,
                                const CefPopupFeatures& popup_features,
                                CefWindowInfo& window_info,
                                CefRefPtr<CefClient>& client,
                                CefBrowserSettings& settings) {
  REQUIRE_MAIN_THREAD();
  CHECK(delegate);
  delegate_ = delegate;
  impl_->InitAsPopup(delegate, with_controls, with_osr, popup_features,
                     window_info, client, settings);
}

void RootWindowMac::Show(ShowMode mode) {
  impl_->Show(mode);
}

void RootWindowMac::Hide() {
  impl_->Hide();
}

void RootWindowMac::SetBounds(int x,
                              int y,
                              size_t width,
                              size_t height,
                              bool content_bounds) {
  impl_->SetBounds(x, y, width, height, content_bounds);
}

bool RootWindowMac::DefaultToContentBounds() const {
  // Bounds count as content bounds only for a windowless window that does not report its screen
  // bounds; otherwise they describe the whole frame.
  return impl_->with_osr_ && !impl_->osr_settings_.report_screen_bounds;
}

void RootWindowMac::Close(bool force) {
  impl_->Close(force);
}

void RootWindowMac::SetDeviceScaleFactor(float device_scale_factor) {
  REQUIRE_MAIN_THREAD();
  // Ignored for a windowed browser and after the browser window has gone.
  if (impl_->browser_window_ && impl_->with_osr_) {
    impl_->browser_window_->SetDeviceScaleFactor(device_scale_factor);
  }
}

std::optional<float> RootWindowMac::GetDeviceScaleFactor() const {
  REQUIRE_MAIN_THREAD();
  if (impl_->browser_window_ && impl_->with_osr_) {
    return impl_->browser_window_->GetDeviceScaleFactor();
  }
  // No value, as opposed to 1.0, tells a popup's CreateRootWindow to use the display's scale.
  return std::nullopt;
}

CefRefPtr<CefBrowser> RootWindowMac::GetBrowser() const {
  REQUIRE_MAIN_THREAD();
  return impl_->browser_window_ ? impl_->browser_window_->GetBrowser()
                                : nullptr;
}

cef_window_handle_t RootWindowMac::GetWindowHandle() const {
  REQUIRE_MAIN_THREAD();
  return impl_->window_ ? impl_->window_->ContentView() : nullptr;
}

std::optional<CefRect> RootWindowMac::GetScreenBounds() const {
  REQUIRE_MAIN_THREAD();
  if (impl_->window_) {
    return impl_->window_->GetWindowBoundsInScreen();
  }
  // Before the native window is built, and again once it has closed, the requested bounds are the
  // answer, unless they are empty.
  if (impl_->initial_bounds_.IsEmpty()) {
    return std::nullopt;
  }
  return impl_->initial_bounds_;
}

bool RootWindowMac::WithWindowlessRendering() const {
  REQUIRE_MAIN_THREAD();
  // The flag keeps its default until Init or InitAsPopup has run, so an earlier answer could be
  // wrong.
  CHECK(initialized_);
  return impl_->with_osr_;
}

bool RootWindowMac::UseAlloyStyle() const {
  return IsAlloyStyle();
}

void RootWindowMac::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  // Now that the popup's browser exists, its window can be built and the browser moved into it.
  // BrowserWindow stores the browser before it calls this, so ShowPopup finds its view. An
  // ordinary window is already being built and needs nothing here.
  if (impl_->is_popup_) {
    impl_->CreateRootWindow(CefBrowserSettings(), false);
  }
}

void RootWindowMac::OnBrowserWindowDestroyed() {
  impl_->OnBrowserWindowDestroyed();
}

void RootWindowMac::OnSetAddress(const std::string& url) {
  REQUIRE_MAIN_THREAD();
  if (impl_->window_) {
    // Shows a display form of the address, so the field's text can differ from the URL that was
    // loaded.
    impl_->window_->SetAddressText(UrlForDisplay(url));
  }
}

void RootWindowMac::OnSetTitle(const std::string& title) {
  REQUIRE_MAIN_THREAD();
  if (impl_->window_) {
    impl_->window_->SetTitle(TextForTitle(title));
  }
}

void RootWindowMac::OnSetFullscreen(bool fullscreen) {
  REQUIRE_MAIN_THREAD();
  CefRefPtr<CefBrowser> browser = GetBrowser();
  if (!browser) {
    return;
  }
  window_test::WindowTestRunnerMac runner;
  // Full screen is carried out as maximizing the browser's window, and leaving it as restoring
  // that window.
  if (fullscreen) {
    runner.Maximize(browser);
  } else {
    runner.Restore(browser);
  }
}

void RootWindowMac::OnAutoResize(const CefSize& new_size) {
  impl_->OnAutoResize(new_size);
}

void RootWindowMac::OnContentsBounds(const CefRect& new_bounds) {
  // The engine's bounds are read as content or frame by the same rule as other default requests,
  // through DefaultToContentBounds.
  RootWindow::SetBounds(new_bounds, DefaultToContentBounds());
}

void RootWindowMac::OnSetLoadingState(bool isLoading,
                                      bool canGoBack,
                                      bool canGoForward) {
  impl_->OnSetLoadingState(isLoading, canGoBack, canGoForward);
}

void RootWindowMac::OnSetDraggableRegions(
    const std::vector<CefDraggableRegion>& regions) {
  REQUIRE_MAIN_THREAD();
}

// Called by RootWindowDelegate at the end of its cleanup. It may lead to this object's release, so
// nothing follows the call.
void RootWindowMac::OnNativeWindowClosed() {
  impl_->OnNativeWindowClosed();
}

}  // namespace client
