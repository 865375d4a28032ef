/*
 * Keeps the registry of open root windows and decides when the application ends. Windows enter
 * root_windows_ through OnRootWindowCreated and leave through OnRootWindowDestroyed; browsers
 * tracked apart from them are counted in other_browser_ct_. When both are empty, MaybeCleanup may
 * post the final cleanup and quit. The registry belongs to the main thread, so several methods
 * repost themselves there when called from another thread. Those tasks hold an unretained pointer,
 * so the manager must outlive them. It also serves its windows as their delegate, handing out
 * request contexts and the image cache.
 */
#include "pennyloom/browser/window/root_window_manager.h"

#include <ctime>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_browser.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/blocker/content_blocker_context_handler.h"
#include "pennyloom/browser/client/client_strings.h"
#include "pennyloom/browser/client/default_client_handler.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/window/root_window_views.h"
#include "pennyloom/browser/window/views_window.h"
#include "pennyloom/browser/window/window_placement.h"
#include "shared/browser/main_message_loop.h"
#include "shared/common/client_switches.h"

namespace client {

namespace {

// Runs |callback| with |context| as a task of its own.
void PostRequestContextCallback(
    RootWindow::Delegate::RequestContextCallback callback,
    CefRefPtr<CefRequestContext> context) {
  // The callback can only be moved, so base::Passed hands it over to the task. The bound context
  // reference keeps the context alive until the task has run.
  CefPostTask(TID_UI,
              base::BindOnce(
                  [](RootWindow::Delegate::RequestContextCallback callback,
                     CefRefPtr<CefRequestContext> context) {
                    std::move(callback).Run(context);
                  },
                  base::Passed(std::move(callback)), context));
}

// Whether the pop-up blocker spares the site of the start URL |url|: the
// browser's own start page and its built-in test pages, whose tests open
// windows without a click. A web site named on the command line keeps the
// blocker, as any site the user opens does.
bool StartUrlOpensWindowsFreely(const std::string& url) {
  for (const char* own : {"pennyloom:", "client://tests/", kTestOrigin}) {
    // Searching from position 0 makes this a prefix test: the same text further into the URL does
    // not count.
    if (url.rfind(own, 0) == 0) {
      return true;
    }
  }
  return false;
}

// Hands a new request context to a waiting callback once it is usable, and
// lets the start page open windows without the pop-up blocker. The content
// blocker judges the context's requests that no page made.
class ClientRequestContextHandler : public ContentBlockerContextHandler {
 public:
  explicit ClientRequestContextHandler(
      RootWindow::Delegate::RequestContextCallback callback)
      : callback_(std::move(callback)) {}

  void OnRequestContextInitialized(
      CefRefPtr<CefRequestContext> request_context) override {
    CEF_REQUIRE_UI_THREAD();

    const std::string start_url = MainContext::Get()->GetMainURL(nullptr);
    if (StartUrlOpensWindowsFreely(start_url)) {
      // The start URL is given both as the requesting and as the top-level address, so the
      // permission covers that site and not the others opened in this context.
      request_context->SetContentSetting(start_url, start_url,
                                         CEF_CONTENT_SETTING_TYPE_POPUPS,
                                         CEF_CONTENT_SETTING_VALUE_ALLOW);
    }

    // Null when the shared context was first asked for through the synchronous
    // GetRequestContext(). Moving the callback out empties the member, so it cannot run twice.
    if (!callback_.is_null()) {
      PostRequestContextCallback(std::move(callback_), request_context);
    }
  }

 private:
  // Owned here until the context reports that it is initialised.
  RootWindow::Delegate::RequestContextCallback callback_;

  IMPLEMENT_REFCOUNTING(ClientRequestContextHandler);
  DISALLOW_COPY_AND_ASSIGN(ClientRequestContextHandler);
};

}  // namespace

RootWindowManager::RootWindowManager(bool terminate_when_all_windows_closed)
    : terminate_when_all_windows_closed_(terminate_when_all_windows_closed) {
  CefRefPtr<CefCommandLine> command_line =
      CefCommandLine::GetGlobalCommandLine();
  CHECK(command_line.get());
  // Both switches are read once, so the way contexts are made stays the same for the manager's
  // whole life.
  request_context_per_browser_ =
      command_line->HasSwitch(switches::kRequestContextPerBrowser);
  request_context_shared_cache_ =
      command_line->HasSwitch(switches::kRequestContextSharedCache);
}

RootWindowManager::~RootWindowManager() {
  // All root windows must have been destroyed by now.
  CHECK(root_windows_.empty());
}

scoped_refptr<RootWindow> RootWindowManager::CreateRootWindow(
    std::unique_ptr<RootWindowConfig> config) {
  CefBrowserSettings settings;
  MainContext::Get()->PopulateBrowserSettings(&settings);

  // Comes before Create and Init because it may rewrite use_alloy_style and with_osr inside
  // config, and both calls must see the corrected values.
  SanityCheckWindowConfig(/*is_devtools=*/false, config->use_views,
                          config->use_alloy_style, config->with_osr);

  scoped_refptr<RootWindow> root_window =
      RootWindow::Create(config->use_views, config->use_alloy_style);
  if (!root_window) {
    return nullptr;
  }
  // Known before Init(): a window the user opened is made within it.
  OnRootWindowCreated(root_window);
  // Gives config away, so nothing may read it after this call.
  root_window->Init(this, std::move(config), settings);
  return root_window;
}

scoped_refptr<RootWindow> RootWindowManager::CreateRootWindowAsPopup(
    bool use_views,
    bool use_alloy_style,
    bool with_controls,
    bool with_osr,
    int opener_browser_id,
    int popup_id,
    bool is_devtools,
    const CefPopupFeatures& popup_features,
    CefWindowInfo& window_info,
    CefRefPtr<CefClient>& client,
    CefBrowserSettings& settings) {
  // A null result means that no root window hosts the popup, either because the engine's default
  // window is used or because Create made none. OpenPopupWindow turns that into false.
  CHECK(CefCurrentlyOn(TID_UI));

  if (MainContext::Get()->UseDefaultPopup() || (is_devtools && !use_views)) {
    // The engine's default popup window, served by a plain default handler.
    if (!DefaultClientHandler::GetForClient(client)) {
      client = new DefaultClientHandler(use_alloy_style);
    }
    return nullptr;
  }

  CHECK_GT(opener_browser_id, 0);
  // DevTools may come without a popup id. Its window is therefore never given one below, where
  // SetPopupId would insist on a positive number, and so OnAbortOrClosePopup does not match it.
  CHECK(popup_id > 0 || is_devtools);

  SanityCheckWindowConfig(is_devtools, use_views, use_alloy_style, with_osr);

  MainContext::Get()->PopulateBrowserSettings(&settings);

  // Made once, before the first native popup is initialised, and kept for later ones until
  // CleanupOnUIThread.
  if (!temp_window_ && !use_views) {
    temp_window_ = std::make_unique<TempWindowMac>();
  }

  scoped_refptr<RootWindow> root_window =
      RootWindow::Create(use_views, use_alloy_style);
  if (!root_window) {
    return nullptr;
  }
  if (!is_devtools) {
    root_window->SetPopupId(opener_browser_id, popup_id);
  }
  root_window->InitAsPopup(this, with_controls, with_osr, popup_features,
                           window_info, client, settings);

  OnRootWindowCreated(root_window);
  return root_window;
}

void RootWindowManager::OpenWindow(const std::string& url,
                                   bool with_controls,
                                   bool with_osr) {
  // The config starts from the process's command line, and the arguments then override three of
  // its defaults. The returned reference can be dropped, since the registry keeps the window
  // alive.
  auto config = std::make_unique<RootWindowConfig>();
  config->with_controls = with_controls;
  config->with_osr = with_osr;
  config->url = url;
  CreateRootWindow(std::move(config));
}

bool RootWindowManager::OpenPopupWindow(bool use_views,
                                        bool use_alloy_style,
                                        bool with_controls,
                                        bool with_osr,
                                        int opener_browser_id,
                                        int popup_id,
                                        bool is_devtools,
                                        const CefPopupFeatures& popup_features,
                                        CefWindowInfo& window_info,
                                        CefRefPtr<CefClient>& client,
                                        CefBrowserSettings& settings) {
  return !!CreateRootWindowAsPopup(
      use_views, use_alloy_style, with_controls, with_osr, opener_browser_id,
      popup_id, is_devtools, popup_features, window_info, client, settings);
}

void RootWindowManager::AbortOrClosePopup(int opener_browser_id, int popup_id) {
  CHECK(CefCurrentlyOn(TID_UI));
  // The caller is on the UI thread; the registry is searched on the main thread, to which this
  // call moves itself if the two differ.
  OnAbortOrClosePopup(opener_browser_id, popup_id);
}

CefRefPtr<ViewsWindow> RootWindowManager::ViewsWindowFor(
    CefRefPtr<CefWindow> window) const {
  if (!window) {
    return nullptr;
  }
  for (const scoped_refptr<RootWindow>& root : root_windows_) {
    // The cast below depends on this test: a window that answers true must be a RootWindowViews.
    if (!root->IsViewsHosted()) {
      continue;
    }
    CefRefPtr<ViewsWindow> views_window =
        static_cast<RootWindowViews*>(root.get())->GetViewsWindow();
    // The views window may have no CefWindow at the moment. IsSame compares the windows behind the
    // references, as two references to one window can be different objects.
    if (views_window && views_window->GetWindow() &&
        views_window->GetWindow()->IsSame(window)) {
      return views_window;
    }
  }
  return nullptr;
}

bool RootWindowManager::IsBrowserWindow(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  return !!ViewsWindowFor(window);
}

bool RootWindowManager::RunCloseKeyInWindow(CefRefPtr<CefWindow> window,
                                            int command_id) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<ViewsWindow> views_window = ViewsWindowFor(window);
  // False when window is not one of the registered Views windows, so the caller can tell that the
  // key was not handled here.
  return views_window && views_window->RunCloseKeyFromDialog(command_id);
}

scoped_refptr<RootWindow> RootWindowManager::GetWindowForBrowser(
    int browser_id) const {
  CHECK(CURRENTLY_ON_MAIN_THREAD());
  for (const auto& window : root_windows_) {
    // Only the window's own browser is compared, and it is null before creation and after closing.
    // A tab's browser id therefore finds nothing unless it is that browser.
    CefRefPtr<CefBrowser> browser = window->GetBrowser();
    if (browser.get() && browser->GetIdentifier() == browser_id) {
      return window;
    }
  }
  return nullptr;
}

scoped_refptr<RootWindow> RootWindowManager::GetActiveRootWindow() const {
  CHECK(CURRENTLY_ON_MAIN_THREAD());
  return active_root_window_;
}

std::vector<scoped_refptr<RootWindow>> RootWindowManager::GetRootWindows()
    const {
  CHECK(CURRENTLY_ON_MAIN_THREAD());
  // A copy, so the caller can close windows while going through it without upsetting the registry.
  return {root_windows_.begin(), root_windows_.end()};
}

// Without force this only starts a round of questions; when the last page agrees, the round calls
// back with force set, and that call does the closing. A forced call skips the questions even if a
// round is under way.
void RootWindowManager::CloseAllWindows(bool force) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::BindOnce(&RootWindowManager::CloseAllWindows,
                                     base::Unretained(this), force));
    return;
  }
  if (root_windows_.empty()) {
    return;
  }
  if (!force) {
    // One page whose user stays keeps every window open: no window closes
    // before every page has agreed, and then none is asked again.
    if (asking_pages_before_closing_all_) {
      return;
    }
    asking_pages_before_closing_all_ = true;
    std::vector<CefRefPtr<CefBrowser>> browsers;
    // With windows A, B and C and B active, the queue holds B's browsers, then those of A and C in
    // the order of the set. The test in the loop keeps B from being added again.
    auto add_pages_of = [&browsers](const scoped_refptr<RootWindow>& window) {
      for (CefRefPtr<CefBrowser> browser :
           window->GetBrowsersToAskBeforeClose()) {
        browsers.push_back(browser);
      }
    };
    // The window the user looks at first.
    if (active_root_window_) {
      add_pages_of(active_root_window_);
    }
    for (const auto& window : root_windows_) {
      if (window != active_root_window_) {
        add_pages_of(window);
      }
    }
    // Nobody has refused yet, so the round starts with a yes.
    AskNextPageBeforeClosingAll(std::move(browsers), true);
    return;
  }
  // Windows remove themselves from the set while they close.
  const RootWindowSet windows = root_windows_;
  for (const auto& window : windows) {
    window->Close(force);
  }
}

// Each step handles the answer to the question before it. With pages P1 and P2, a yes from P1
// leads to P2, and a yes from P2 finds the queue empty and closes the windows. A no from P1 ends
// the round without asking P2.
void RootWindowManager::AskNextPageBeforeClosingAll(
    std::vector<CefRefPtr<CefBrowser>> pending,
    bool may_close) {
  CHECK(CURRENTLY_ON_MAIN_THREAD());
  if (!may_close) {
    LOG(INFO) << "A page was kept open; no window closes.";
    // The flag must be cleared at both ends of a round, or later unforced requests would be
    // ignored.
    asking_pages_before_closing_all_ = false;
    return;
  }
  if (pending.empty()) {
    asking_pages_before_closing_all_ = false;
    CloseAllWindows(true);
    return;
  }
  // Taken out before pending is moved into the next step. That step leaves may_close unbound, and
  // CefAskBrowserToClose fills it with the page's answer.
  CefRefPtr<CefBrowser> next = pending.front();
  pending.erase(pending.begin());
  CefAskBrowserToClose(
      next, base::BindOnce(&RootWindowManager::AskNextPageBeforeClosingAll,
                           base::Unretained(this), std::move(pending)));
}

void RootWindowManager::OtherBrowserCreated(int browser_id,
                                            int opener_browser_id) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::BindOnce(&RootWindowManager::OtherBrowserCreated,
                                     base::Unretained(this), browser_id,
                                     opener_browser_id));
    return;
  }
  // The count alone keeps the application running; the owner map serves to close these browsers
  // together with their opener. A browser without a positive opener id is counted but not mapped.
  ++other_browser_ct_;
  if (opener_browser_id > 0) {
    other_browser_owners_[opener_browser_id].insert(browser_id);
  }
}

void RootWindowManager::OtherBrowserClosed(int browser_id,
                                           int opener_browser_id) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::BindOnce(&RootWindowManager::OtherBrowserClosed,
                                     base::Unretained(this), browser_id,
                                     opener_browser_id));
    return;
  }
  // Each report must pair with an earlier OtherBrowserCreated that had the same two ids; an
  // unmatched one fails a CHECK here or below.
  CHECK_GT(other_browser_ct_, 0);
  --other_browser_ct_;

  if (opener_browser_id > 0) {
    auto it = other_browser_owners_.find(opener_browser_id);
    CHECK(it != other_browser_owners_.end());
    auto& child_set = it->second;
    CHECK(child_set.find(browser_id) != child_set.end());
    child_set.erase(browser_id);
    // With opener 7 owning {11, 12}, closing 11 leaves {12}, and closing 12 removes the entry.
    // child_set refers into that entry, so it must not be used after the erase.
    if (child_set.empty()) {
      other_browser_owners_.erase(it);
    }
  }

  MaybeCleanup();
}

CefRefPtr<CefRequestContext> RootWindowManager::GetRequestContext() {
  CHECK(CURRENTLY_ON_MAIN_THREAD());
  if (request_context_per_browser_) {
    // The synchronous form must give a usable context at once: a new
    // per-browser context whose initialisation is not awaited.
    return CreateRequestContext(
        base::BindOnce([](CefRefPtr<CefRequestContext>) {}));
  }
  // The null callback is allowed for the shared context, which is returned directly and not waited
  // for.
  return CreateRequestContext(RequestContextCallback());
}

void RootWindowManager::GetRequestContext(RequestContextCallback callback) {
  CHECK(!callback.is_null());
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    // The cast picks one of the two GetRequestContext overloads, which BindOnce could not choose
    // between by itself.
    MAIN_POST_CLOSURE(base::BindOnce(
        static_cast<void (RootWindowManager::*)(RequestContextCallback)>(
            &RootWindowManager::GetRequestContext),
        base::Unretained(this), base::Passed(std::move(callback))));
    return;
  }
  // The returned context is ignored because the callback delivers it.
  CreateRequestContext(std::move(callback));
}

scoped_refptr<ImageCache> RootWindowManager::GetImageCache() {
  CEF_REQUIRE_UI_THREAD();
  // Made on first request and held until CleanupOnUIThread; a holder of another reference keeps it
  // alive beyond that.
  if (!image_cache_) {
    image_cache_ = new ImageCache();
  }
  return image_cache_;
}

void RootWindowManager::OnTest(RootWindow* root_window, int test_id) {
  CHECK(CURRENTLY_ON_MAIN_THREAD());
  // The Tests commands act on the page the window shows (its active tab).
  MainContext::Get()->RunTest(root_window->GetActiveBrowser(), test_id);
}

void RootWindowManager::OnExit(RootWindow* root_window) {
  CHECK(CURRENTLY_ON_MAIN_THREAD());
  // Quitting concerns all windows, not just the one it was asked from, and gives their pages a
  // chance to refuse.
  CloseAllWindows(false);
}

void RootWindowManager::OnRootWindowDestroyed(RootWindow* root_window) {
  CHECK(CURRENTLY_ON_MAIN_THREAD());

  auto it = root_windows_.find(scoped_refptr<RootWindow>(root_window));
  // A window must be registered and may report its end only once; a second report stops the
  // program here.
  CHECK(it != root_windows_.end());
  root_windows_.erase(it);

  // root_window is only compared after the erase, which may have released the last reference to
  // it.
  if (root_window == active_root_window_.get()) {
    // No other window is chosen until one reports its activation.
    active_root_window_ = nullptr;
  }

  MaybeCleanup();
}

void RootWindowManager::OnRootWindowActivated(RootWindow* root_window) {
  CHECK(CURRENTLY_ON_MAIN_THREAD());
  if (root_window == active_root_window_.get()) {
    return;
  }
  active_root_window_ = root_window;
}

std::optional<CefRect> RootWindowManager::GetNewWindowBounds(
    const RootWindow* opening) {
  CHECK(CURRENTLY_ON_MAIN_THREAD());
  // CreateRootWindow registers a window before Init, so the very first window is already the
  // active one and may ask about itself. There is then no other window to be placed beside, and
  // the caller gets no bounds.
  if (!active_root_window_ || active_root_window_.get() == opening) {
    return std::nullopt;
  }
  const std::optional<CefRect> active = active_root_window_->GetScreenBounds();
  if (!active || active->IsEmpty()) {
    return std::nullopt;
  }
  std::vector<CefRect> taken;
  // The active window's own bounds are collected too; the opening window is left out, as its place
  // is still to be chosen.
  for (const auto& window : root_windows_) {
    if (window.get() == opening) {
      continue;
    }
    if (std::optional<CefRect> bounds = window->GetScreenBounds()) {
      taken.push_back(*bounds);
    }
  }
  return window_placement::Beside(*active, taken,
                                  window_placement::WorkAreaFor(*active));
}

// static
void RootWindowManager::SanityCheckWindowConfig(bool is_devtools,
                                                bool use_views,
                                                bool& use_alloy_style,
                                                bool& with_osr) {
  // CreateRootWindowAsPopup sends DevTools without Views to the engine's default window before it
  // gets here, so this combination is a caller's mistake.
  CHECK(!(is_devtools && !use_views));
  // Must come before the next test, which depends on the style. DevTools asked for with Alloy
  // style and windowless rendering loses first the style and then, for lack of it, the windowless
  // rendering.
  if (is_devtools && use_alloy_style) {
    LOG(WARNING) << "Alloy style is not supported with Chrome runtime "
                    "DevTools; using Chrome style.";
    use_alloy_style = false;
  }
  if (!use_alloy_style && with_osr) {
    LOG(WARNING) << "Windowless rendering is not supported with Chrome "
                    "style; using windowed rendering.";
    with_osr = false;
  }
  // After this test, windowless rendering is left only to native windows in Alloy style.
  if (use_views && with_osr) {
    LOG(WARNING) << "Windowless rendering is not supported with Views; "
                    "using windowed rendering.";
    with_osr = false;
  }
}

void RootWindowManager::OnRootWindowCreated(
    scoped_refptr<RootWindow> root_window) {
  // The posted task holds a reference, so the window stays alive until it is registered.
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::BindOnce(&RootWindowManager::OnRootWindowCreated,
                                     base::Unretained(this), root_window));
    return;
  }
  root_windows_.insert(root_window);
  if (root_windows_.size() == 1U) {
    // The first window is the active one until another reports itself.
    OnRootWindowActivated(root_window.get());
  }
}

void RootWindowManager::OnAbortOrClosePopup(int opener_browser_id,
                                            int popup_id) {
  // Has to move to the main thread before the loop, because IsWindowCreated insists on it.
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::BindOnce(&RootWindowManager::OnAbortOrClosePopup,
                                     base::Unretained(this), opener_browser_id,
                                     popup_id));
    return;
  }

  // Windows may go away while this runs.
  const RootWindowSet windows = root_windows_;
  for (const auto& window : windows) {
    if (!window->IsPopupIdMatch(opener_browser_id, popup_id)) {
      continue;
    }
    // Read once up front, so the log line and the branch below agree.
    const bool window_created = window->IsWindowCreated();
    LOG(INFO) << (window_created ? "Closing" : "Aborting") << " popup "
              << window->popup_id() << " of browser " << opener_browser_id;
    if (window_created) {
      // Unforced, so the popup's page may still keep it open; the window leaves the registry when
      // it reports its own end.
      window->Close(/*force=*/false);
    } else {
      // Never shown: it is gone as far as the registry goes.
      OnRootWindowDestroyed(window.get());
    }
  }

  // The owner map records no popup ids, so its browsers cannot be matched to a single popup. They
  // are closed only when every popup of the opener is meant.
  if (popup_id < 0) {
    auto it = other_browser_owners_.find(opener_browser_id);
    if (it != other_browser_owners_.end()) {
      // The entry shrinks as the browsers report their closing.
      const std::set<int> browser_ids = it->second;
      for (int browser_id : browser_ids) {
        CefRefPtr<CefBrowser> browser =
            CefBrowserHost::GetBrowserByIdentifier(browser_id);
        // An id may outlive its browser, in which case there is nothing left to close.
        if (browser) {
          LOG(INFO) << "Closing popup browser " << browser_id << " of browser "
                    << opener_browser_id;
          browser->GetHost()->CloseBrowser(/*force_close=*/false);
        }
      }
    }
  }
}

CefRefPtr<CefRequestContext> RootWindowManager::CreateRequestContext(
    RequestContextCallback callback) {
  CHECK(CURRENTLY_ON_MAIN_THREAD());

  if (request_context_per_browser_) {
    // A callback is required in this mode, which is why the synchronous GetRequestContext() passes
    // one that does nothing.
    CHECK(!callback.is_null());

    CefRequestContextSettings settings;
    CefRefPtr<CefCommandLine> command_line =
        CefCommandLine::GetGlobalCommandLine();
    if (command_line->HasSwitch(switches::kCachePath)) {
      const std::string cache_path =
          command_line->GetSwitchValue(switches::kCachePath).ToString();
      if (request_context_shared_cache_) {
        settings.cache_path = cache_path;
      } else {
        // A fresh folder per context, named by the current second.
        std::stringstream ss;
        // A cache path of "/c" at second 100 gives "/c/100".
        ss << cache_path << "/" << std::time(nullptr);
        settings.cache_path = ss.str();
      }
    }
    return CefRequestContext::CreateContext(
        settings, new ClientRequestContextHandler(std::move(callback)));
  }

  // The first call hands its callback to the new context's handler, which passes it on at
  // initialisation. Later calls create no handler, so their callback is posted directly with the
  // existing context.
  if (!shared_request_context_) {
    // Shares the global context's storage.
    shared_request_context_ = CefRequestContext::CreateContext(
        CefRequestContext::GetGlobalContext(),
        new ClientRequestContextHandler(std::move(callback)));
  } else if (!callback.is_null()) {
    PostRequestContextCallback(std::move(callback), shared_request_context_);
  }
  return shared_request_context_;
}

void RootWindowManager::MaybeCleanup() {
  CHECK(CURRENTLY_ON_MAIN_THREAD());
  // Called after a window or a counted browser has gone. With the last window closed but
  // other_browser_ct_ still at 1, nothing happens; the report that brings it to 0 ends the
  // application.
  if (terminate_when_all_windows_closed_ && root_windows_.empty() &&
      other_browser_ct_ == 0) {
    CefPostTask(TID_UI, base::BindOnce(&RootWindowManager::CleanupOnUIThread,
                                       base::Unretained(this)));
  }
}

void RootWindowManager::CleanupOnUIThread() {
  CHECK(CefCurrentlyOn(TID_UI));
  // The cache and the helper window are released on the UI thread before the message loop is told
  // to stop.
  image_cache_ = nullptr;
  temp_window_.reset();
  MainMessageLoop::Get()->Quit();
}

void OpenWindowWithControls(CefRefPtr<CefRequestContext> request_context) {
  auto config = std::make_unique<RootWindowConfig>();
  config->with_controls = true;
  config->with_osr = false;
  // A null context makes the window ask its delegate for one. The url stays at the main URL that
  // RootWindowConfig filled in.
  config->request_context = request_context;
  config->opened_by_user = true;
  MainContext::Get()->GetRootWindowManager()->CreateRootWindow(
      std::move(config));
}

}  // namespace client
