/*
 * Hosts one browser window built on the Views framework and passes calls and events between the
 * browser, that window and a delegate. A normal window starts in Init(), moves to the UI thread,
 * loads its default images and is then built by CreateViewsWindow(); a popup starts in
 * InitAsPopup() and gets its window through its opener's GetDelegateForPopup(). The window pointer
 * and the initial geometry are set on the UI thread, the browser pointer and the destroyed flags
 * on the main thread, so many methods post themselves to the thread they need. The delegate hears
 * of the end only after both window and browser are gone, in whichever order that happens.
 */
#include "pennyloom/browser/window/root_window_views.h"

#include <iterator>
#include <utility>

#include "include/base/cef_callback.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/client_handler_std.h"
#include "pennyloom/browser/window/client_prefs.h"
#include "shared/browser/main_message_loop.h"

namespace client {

namespace {

// Images every window needs before it is built: the menu button's image and
// the window icon.
const char* const kDefaultImageCache[] = {"menu_icon", "window_icon"};
// Must also be an entry of kDefaultImageCache: OnSetLoadingState() takes this image from the cache
// by name and relies on it having been loaded before the window was built.
const char kWindowIcon[] = "window_icon";

}  // namespace

RootWindowViews::RootWindowViews(bool use_alloy_style)
    : RootWindow(use_alloy_style) {}

// Tasks on both threads hold references to this object, but the last one has to be released so
// that destruction runs on the main thread.
RootWindowViews::~RootWindowViews() {
  REQUIRE_MAIN_THREAD();
}

// A height set while there is no window is dropped, not kept for a window made later.
void RootWindowViews::SetTitlebarHeight(const std::optional<float>& height) {
  if (window_) {
    window_->SetTitlebarHeight(height);
  }
}

// Null until OnViewsWindowCreated() and again after OnViewsWindowDestroyed().
CefRefPtr<ViewsWindow> RootWindowViews::GetViewsWindow() const {
  return window_;
}

// Runs once per object and excludes InitAsPopup(), since both check and set initialized_. Takes
// over |config|, which the later steps on the UI thread go on reading.
void RootWindowViews::Init(RootWindow::Delegate* delegate,
                           std::unique_ptr<RootWindowConfig> config,
                           const CefBrowserSettings& settings) {
  CHECK(delegate);
  CHECK(config->command_line);
  CHECK(!config->with_osr);  // Windowless rendering is not supported here.
  CHECK(!initialized_);

  delegate_ = delegate;
  config_ = std::move(config);

  // Needs config_ in place already, because the handler is built with its with_controls setting.
  CreateClientHandler(config_->url);
  initialized_ = true;

  if (config_->opened_by_user && CefCurrentlyOn(TID_UI)) {
    // Made now: a key typed after the command that opens the window can't
    // reach another window before this one's omnibar asks for the keys.
    CefRefPtr<CefRequestContext> request_context =
        config_->request_context ? config_->request_context
                                 : delegate_->GetRequestContext();
    InitOnUIThread(settings, request_context);
    return;
  }
  // A context given in the config wins over the delegate's. In the other case the delegate
  // delivers one through the callback, on a thread this code doesn't fix; InitOnUIThread() moves
  // itself to the UI thread if needed.
  if (CefRefPtr<CefRequestContext> request_context = config_->request_context) {
    CefPostTask(TID_UI, base::BindOnce(&RootWindowViews::InitOnUIThread, this,
                                       settings, request_context));
  } else {
    delegate_->GetRequestContext(
        base::BindOnce(&RootWindowViews::InitOnUIThread, this, settings));
  }
}

// The popup counterpart of Init(): no config is passed in, so a minimal one is made here for the
// methods that read config_ later, such as WithControls() and InitiallyHidden(). No images are
// loaded and no window is created on this path.
void RootWindowViews::InitAsPopup(RootWindow::Delegate* delegate,
                                  bool with_controls,
                                  bool with_osr,
                                  const CefPopupFeatures& popupFeatures,
                                  CefWindowInfo& windowInfo,
                                  CefRefPtr<CefClient>& client,
                                  CefBrowserSettings& settings) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(delegate);
  CHECK(!with_osr);
  CHECK(!initialized_);

  delegate_ = delegate;
  CHECK(!config_);
  config_ = std::make_unique<RootWindowConfig>();
  config_->use_views = true;
  config_->use_alloy_style = IsAlloyStyle();
  config_->with_controls = with_controls;

  // Turns the size and position the page asked for into initial_bounds_, which the popup's window
  // later reads through GetInitialBounds().
  ApplyPopupFeatures(popupFeatures, initial_bounds_);

  CreateClientHandler(std::string());
  initialized_ = true;

  // The engine creates the popup's browser view; the opener's window makes
  // the popup's window through GetDelegateForPopup().
  client = client_handler_;
}

// Without a window the request is dropped, not remembered. The task posted from another thread
// holds a reference, so this object outlives the wait.
void RootWindowViews::Show(ShowMode mode) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&RootWindowViews::Show, this, mode));
    return;
  }
  if (!window_) {
    return;
  }
  window_->Show();
  switch (mode) {
    case ShowMinimized:
      window_->Minimize();
      break;
    case ShowMaximized:
      window_->Maximize();
      break;
    default:
      break;
  }
}

void RootWindowViews::Hide() {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&RootWindowViews::Hide, this));
    return;
  }
  if (window_) {
    window_->Hide();
  }
}

void RootWindowViews::SetBounds(int x,
                                int y,
                                size_t width,
                                size_t height,
                                bool content_bounds) {
  // Checked before the thread hop, so a wrong call fails on the caller's own stack and not in a
  // later task.
  CHECK(!content_bounds);  // Views windows take window bounds only.
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&RootWindowViews::SetBounds, this, x, y,
                                       width, height, content_bounds));
    return;
  }
  if (window_) {
    window_->SetBounds(
        CefRect(x, y, static_cast<int>(width), static_cast<int>(height)));
  }
}

bool RootWindowViews::DefaultToContentBounds() const {
  return false;
}

// Only passes the request on to the window. The end of the window is reported separately, through
// OnViewsWindowDestroyed().
void RootWindowViews::Close(bool force) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&RootWindowViews::Close, this, force));
    return;
  }
  if (window_) {
    window_->Close(force);
  }
}

void RootWindowViews::SetDeviceScaleFactor(float device_scale_factor) {
  // Only windowless browsers have their own scale factor.
  CHECK(false);
}

std::optional<float> RootWindowViews::GetDeviceScaleFactor() const {
  CHECK(false);
  return std::nullopt;
}

CefRefPtr<CefBrowser> RootWindowViews::GetBrowser() const {
  REQUIRE_MAIN_THREAD();
  return browser_;
}

// Once the window is gone, or before it exists, the base class's answer is used instead.
std::vector<CefRefPtr<CefBrowser>>
RootWindowViews::GetBrowsersToAskBeforeClose() {
  REQUIRE_MAIN_THREAD();
  return window_ ? window_->GetBrowsersToAskBeforeClose()
                 : RootWindow::GetBrowsersToAskBeforeClose();
}

CefRefPtr<CefBrowser> RootWindowViews::GetActiveBrowser() const {
  REQUIRE_MAIN_THREAD();
  // A window with tabs shows the active tab's page; its own browser stays
  // hidden without one.
  return window_ ? window_->GetActiveBrowser() : browser_;
}

// Gives the handle of the root's own browser, even when a tab is active, and an empty handle while
// there is no browser.
cef_window_handle_t RootWindowViews::GetWindowHandle() const {
  REQUIRE_MAIN_THREAD();
  if (browser_) {
    return browser_->GetHost()->GetWindowHandle();
  }
  return cef_window_handle_t();
}

// One own browser at a time: a second one before OnBrowserClosed() has cleared the first fails the
// check.
void RootWindowViews::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  CHECK(!browser_);
  browser_ = browser;
}

void RootWindowViews::OnBrowserClosing(CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
}

void RootWindowViews::OnBrowserClosed(CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  // browser_ may be null here, if the browser was never reported through OnBrowserCreated(); the
  // rest of the teardown has to run all the same.
  if (browser_) {
    CHECK(browser->GetIdentifier() == browser_->GetIdentifier());
    browser_ = nullptr;
  }

  // The window was given the handler too, so others may still hold it after this reference is
  // dropped. Detaching first keeps it from calling back into this object.
  client_handler_->DetachDelegate();
  client_handler_ = nullptr;

  if (!had_window_) {
    // A popup whose opener is not in a window of ours was shown in the
    // engine's default window: no window of this root will report its end.
    window_destroyed_ = true;
  }
  browser_destroyed_ = true;
  NotifyDestroyedIfDone();
}

// Reads window_ without a test, so callers must check it for null first.
bool RootWindowViews::ShowsOwnBrowser() const {
  // In a window with tabs the active tab's page is what the window shows;
  // the own browser, kept out of sight, must not overwrite its state.
  return !window_->IsTabsEnabled();
}

// The URL travels with the posted task, and window_ is tested only once on the UI thread, since
// the window may go away while the task waits. The title, favicon, loading state and draggable
// region methods follow the same pattern.
void RootWindowViews::OnSetAddress(const std::string& url) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI,
                base::BindOnce(&RootWindowViews::OnSetAddress, this, url));
    return;
  }
  if (window_ && ShowsOwnBrowser()) {
    window_->SetAddress(url);
  }
}

void RootWindowViews::OnSetTitle(const std::string& title) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI,
                base::BindOnce(&RootWindowViews::OnSetTitle, this, title));
    return;
  }
  if (window_ && ShowsOwnBrowser()) {
    window_->SetTitle(title);
  }
}

void RootWindowViews::OnSetFavicon(CefRefPtr<CefImage> image) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI,
                base::BindOnce(&RootWindowViews::OnSetFavicon, this, image));
    return;
  }
  if (window_ && ShowsOwnBrowser()) {
    window_->SetFavicon(image);
  }
}

void RootWindowViews::OnSetFullscreen(bool fullscreen) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&RootWindowViews::OnSetFullscreen, this,
                                       fullscreen));
    return;
  }
  // Not limited by ShowsOwnBrowser(), unlike the address or title: fullscreen is applied to the
  // window with or without tabs.
  if (window_) {
    window_->SetFullscreen(fullscreen);
  }
}

void RootWindowViews::OnAutoResize(const CefSize& new_size) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI,
                base::BindOnce(&RootWindowViews::OnAutoResize, this, new_size));
    return;
  }

  bool has_position = false;
  CefPoint position;
  // With source bounds at (100, 200) sized 80x30 and a new size of 200x300, x is 100 + (80 - 200)
  // / 2 = 40 and y is 200 + 30 = 230. A page wider than its source thus sticks out equally on both
  // sides.
  if (position_on_first_resize_) {
    // Centred directly below the source bounds, once.
    position.x =
        initial_bounds_.x + (initial_bounds_.width - new_size.width) / 2;
    position.y = initial_bounds_.y + initial_bounds_.height;
    has_position = true;
    // Later resizes leave has_position false and so change the size only; otherwise each one would
    // pull the window back to the source bounds.
    position_on_first_resize_ = false;
  }

  // Showing comes after sizing, so a window that started hidden appears with its size and place
  // already set.
  if (window_) {
    window_->SetBrowserSize(new_size, has_position, position);
    window_->Show();
  }
}

// DefaultToContentBounds() is false here, which is the only value SetBounds() above accepts.
void RootWindowViews::OnContentsBounds(const CefRect& new_bounds) {
  RootWindow::SetBounds(new_bounds, DefaultToContentBounds());
}

void RootWindowViews::OnSetLoadingState(bool isLoading,
                                        bool canGoBack,
                                        bool canGoForward) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI,
                base::BindOnce(&RootWindowViews::OnSetLoadingState, this,
                               isLoading, canGoBack, canGoForward));
    return;
  }
  if (!window_ || !ShowsOwnBrowser()) {
    return;
  }
  window_->SetLoadingState(isLoading, canGoBack, canGoForward);
  // image_cache_ is set whenever a window exists: InitOnUIThread() fills it before building one,
  // and GetDelegateForPopup() hands it to a popup beforehand.
  if (isLoading) {
    // A new load starts with the default icon until its favicon arrives.
    window_->SetFavicon(image_cache_->GetCachedImage(kWindowIcon));
  }
}

void RootWindowViews::OnSetDraggableRegions(
    const std::vector<CefDraggableRegion>& regions) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&RootWindowViews::OnSetDraggableRegions,
                                       this, regions));
    return;
  }
  if (window_ && ShowsOwnBrowser()) {
    window_->SetDraggableRegions(regions);
  }
}

// The caller needs the answer at once, so this can't post itself to the UI thread like its
// neighbours and must be called there.
bool RootWindowViews::OnSetFocus(cef_focus_source_t source) {
  CEF_REQUIRE_UI_THREAD();
  return window_ ? window_->OnSetFocus(source) : false;
}

CefRefPtr<CefFindHandler> RootWindowViews::GetFindHandler() {
  CEF_REQUIRE_UI_THREAD();
  return window_ ? window_->GetFindBar() : nullptr;
}

void RootWindowViews::OnTakeFocus(bool next) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI,
                base::BindOnce(&RootWindowViews::OnTakeFocus, this, next));
    return;
  }
  if (window_) {
    window_->TakeFocus(next);
  }
}

void RootWindowViews::OnBeforeContextMenu(CefRefPtr<CefMenuModel> model) {
  CEF_REQUIRE_UI_THREAD();
  if (window_) {
    window_->OnBeforeContextMenu(model);
  }
}

bool RootWindowViews::WithControls() {
  CHECK(initialized_);
  return config_->with_controls;
}

// Hidden if either source says so: the show state taken from the config or the saved preferences,
// or the config's own flag.
bool RootWindowViews::InitiallyHidden() {
  CEF_REQUIRE_UI_THREAD();
  return initial_show_state_ == CEF_SHOW_STATE_HIDDEN ||
         config_->initially_hidden;
}

CefRefPtr<CefWindow> RootWindowViews::GetParentWindow() {
  CEF_REQUIRE_UI_THREAD();
  return config_->parent_window;
}

CefRect RootWindowViews::GetInitialBounds() {
  CEF_REQUIRE_UI_THREAD();
  return initial_bounds_;
}

cef_show_state_t RootWindowViews::GetInitialShowState() {
  CEF_REQUIRE_UI_THREAD();
  return initial_show_state_;
}

scoped_refptr<ImageCache> RootWindowViews::GetImageCache() {
  CEF_REQUIRE_UI_THREAD();
  return image_cache_;
}

void RootWindowViews::OnViewsWindowCreated(CefRefPtr<ViewsWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(!window_);
  window_ = window;
  // Stays true after window_ is cleared, so OnBrowserClosed() can tell a window that has already
  // gone from one that never existed.
  had_window_ = true;
  window_->SetAlwaysOnTop(config_->always_on_top);

  // If the UI thread is also the main thread, the flag is set before this method returns;
  // otherwise it follows in a posted task.
  if (CURRENTLY_ON_MAIN_THREAD()) {
    MarkWindowCreated();
  } else {
    MainMessageLoop::Get()->PostClosure(base::BindOnce(
        &RootWindowViews::MarkWindowCreated, scoped_refptr(this)));
  }
}

// Placement has to be saved at this point, while window_ is still set; OnViewsWindowDestroyed()
// clears it.
void RootWindowViews::OnViewsWindowClosing(CefRefPtr<ViewsWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(window_);

  // The last normal window to close decides how the next one opens. A
  // popup's window has the normal type but its size is the page's choice; a
  // private window leaves nothing behind.
  if (window_->SupportsWindowRestore() && opener_browser_id() == 0 &&
      !window_->IsPrivate()) {
    cef_show_state_t show_state;
    std::optional<CefRect> bounds;
    // When the window has no preferences to give, those saved earlier stay as they are.
    if (window_->GetWindowRestorePreferences(show_state, bounds)) {
      prefs::SaveWindowRestorePreferences(show_state, bounds);
    }
  }
}

void RootWindowViews::OnViewsWindowDestroyed(CefRefPtr<ViewsWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  // Cleared before the main thread is told, so UI-thread tasks still waiting find null and do
  // nothing.
  window_ = nullptr;

  MainMessageLoop::Get()->PostClosure(base::BindOnce(
      &RootWindowViews::NotifyViewsWindowDestroyed, scoped_refptr(this)));
}

void RootWindowViews::OnViewsWindowActivated(CefRefPtr<ViewsWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  MainMessageLoop::Get()->PostClosure(base::BindOnce(
      &RootWindowViews::NotifyViewsWindowActivated, scoped_refptr(this)));
}

// Called on the opener's root window. Null tells the caller that |client| doesn't lead to a root
// window of this class.
ViewsWindow::Delegate* RootWindowViews::GetDelegateForPopup(
    CefRefPtr<CefClient> client) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<ClientHandlerStd> handler = ClientHandlerStd::GetForClient(client);
  if (!handler) {
    return nullptr;
  }
  // The popup's root window, made by InitAsPopup().
  auto* popup_root_window = dynamic_cast<RootWindowViews*>(handler->delegate());
  // The cast gives null both for a null delegate and for a delegate of another class.
  if (!popup_root_window) {
    return nullptr;
  }
  // A popup never runs InitOnUIThread(), so this is where it gets its image cache: it shares the
  // opener's, default images included.
  popup_root_window->image_cache_ = image_cache_;
  return popup_root_window;
}

// Hops the other way from most methods here: the window calls it, and the delegate must be reached
// on the main thread. OnExit() does the same.
void RootWindowViews::OnTest(int test_id) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MainMessageLoop::Get()->PostClosure(
        base::BindOnce(&RootWindowViews::OnTest, scoped_refptr(this), test_id));
    return;
  }
  delegate_->OnTest(this, test_id);
}

void RootWindowViews::OnExit() {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MainMessageLoop::Get()->PostClosure(
        base::BindOnce(&RootWindowViews::OnExit, scoped_refptr(this)));
    return;
  }
  delegate_->OnExit(this);
}

// The handler reports to this object as its delegate until OnBrowserClosed() detaches it. Both
// init paths must set config_ before calling this.
void RootWindowViews::CreateClientHandler(const std::string& url) {
  CHECK(!client_handler_);
  client_handler_ = new ClientHandlerStd(this, config_->with_controls, url);
  client_handler_->set_download_favicon_images(true);
}

void RootWindowViews::InitOnUIThread(
    const CefBrowserSettings& settings,
    CefRefPtr<CefRequestContext> request_context) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&RootWindowViews::InitOnUIThread, this,
                                       settings, request_context));
    return;
  }

  // The first match decides: source bounds of a hidden window, then explicit bounds, then the
  // saved placement. If none applies, initial_bounds_ and initial_show_state_ keep their default
  // values.
  if (config_->initially_hidden && !config_->source_bounds.IsEmpty()) {
    // Sized and placed by the first auto-resize.
    initial_bounds_ = config_->source_bounds;
    position_on_first_resize_ = true;
  } else if (!config_->bounds.IsEmpty()) {
    initial_bounds_ = config_->bounds;
    initial_show_state_ = config_->show_state;
  } else if (ViewsWindow::SupportsWindowRestore(config_->window_type)) {
    std::optional<CefRect> bounds;
    // The show state is written straight into the member, while the bounds are optional: a saved
    // state without bounds leaves initial_bounds_ untouched.
    if (prefs::LoadWindowRestorePreferences(initial_show_state_, bounds) &&
        bounds) {
      initial_bounds_ = *bounds;
    }
  }

  image_cache_ = delegate_->GetImageCache();

  ImageCache::ImageInfoSet image_set;
  for (const char* id : kDefaultImageCache) {
    image_set.push_back(ImageCache::ImageInfo::Create2x(id));
  }
  // Window creation waits for the images. The callback holds a reference to this object, so it
  // stays alive until they arrive.
  image_cache_->LoadImages(
      image_set, base::BindOnce(&RootWindowViews::CreateViewsWindow, this,
                                settings, request_context));
}

void RootWindowViews::CreateViewsWindow(
    const CefBrowserSettings& settings,
    CefRefPtr<CefRequestContext> request_context,
    const ImageCache::ImageSet& images) {
  CEF_REQUIRE_UI_THREAD();
  CHECK(!window_);
  // Results are matched to names by position: images[0] belongs to "menu_icon" and images[1] to
  // "window_icon". A different count would break that pairing.
  CHECK(images.size() == std::size(kDefaultImageCache));

  // A missing image file must not stop the window from opening: a drawn
  // stand-in takes its place in the cache.
  for (size_t i = 0; i < images.size(); ++i) {
    if (!images[i]) {
      LOG(ERROR) << "Default image " << kDefaultImageCache[i]
                 << " failed to load; using a drawn stand-in";
      image_cache_->ReplaceMissingImage(
          kDefaultImageCache[i],
          ImageCache::CreateFallbackImage(kDefaultImageCache[i]));
    }
  }

  // The window reports itself through OnViewsWindowCreated().
  ViewsWindow::Create(config_->window_type, this, client_handler_, config_->url,
                      settings, request_context, config_->command_line);
  // window_ is set here only if the window reported itself during Create(), hence the test.
  if (config_->opened_by_user && window_) {
    // As after Ctrl+T: the window was opened to type an address into.
    window_->FocusAddress(/*with_dropdown=*/false);
  }
}

void RootWindowViews::MarkWindowCreated() {
  REQUIRE_MAIN_THREAD();
  window_created_ = true;
}

void RootWindowViews::NotifyViewsWindowDestroyed() {
  REQUIRE_MAIN_THREAD();
  window_destroyed_ = true;
  NotifyDestroyedIfDone();
}

void RootWindowViews::NotifyViewsWindowActivated() {
  REQUIRE_MAIN_THREAD();
  delegate_->OnRootWindowActivated(this);
}

// Called on the main thread after either flag changes; the call that finds both set does the
// reporting. If the window goes first, NotifyViewsWindowDestroyed() finds browser_destroyed_ still
// false and does nothing, and OnBrowserClosed() completes the job later. For a popup that never
// had a window, OnBrowserClosed() sets both flags itself.
void RootWindowViews::NotifyDestroyedIfDone() {
  if (window_destroyed_ && browser_destroyed_) {
    // The manager drops its reference; keep this object alive for the close
    // callback.
    scoped_refptr<RootWindowViews> self(this);
    delegate_->OnRootWindowDestroyed(this);
    // Runs after the delegate has been told, so the callback sees a manager that has already
    // handled this window's end.
    if (!config_->close_callback.is_null()) {
      std::move(config_->close_callback).Run();
    }
  }
}

}  // namespace client
