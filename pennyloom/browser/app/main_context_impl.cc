/*
 * Turns the command line into fixed window and rendering choices, and runs the engine from start
 * to stop. The constructor settles the choices in an order that matters, since later ones read
 * earlier ones; the Populate methods then copy them into the engine's settings and the getters
 * hand them out. Initialize() must succeed before the root window manager or the window opener is
 * asked for, and Shutdown() must follow before destruction; fatal checks enforce both. Message
 * handlers, resources, response filters and tests are passed straight on to other modules.
 */
#include "pennyloom/browser/app/main_context_impl.h"

#include <cstdlib>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/app/product_startup.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"
#include "pennyloom/browser/native/root_window_mac.h"
#include "pennyloom/browser/test_pages/test_runner.h"
#include "shared/browser/client_app_browser.h"
#include "shared/common/client_switches.h"
#include "shared/common/string_util.h"

namespace client {

namespace {

// The start page served from the application bundle.
const char kDefaultUrl[] = "pennyloom://app/startpage";

// Policies configured for this reverse-domain identifier apply to us.
const char kChromePolicyId[] = "com.google.Chrome";

// The colour named by |color|, compared without case; 0 means none.
cef_color_t ParseColor(const std::string& color) {
  // The whole name must match: "Red" gives opaque red, while "#ff0000" or an empty string falls
  // through to 0.
  const std::string name = AsciiStrToLower(color);
  if (name == "black") {
    return CefColorSetARGB(255, 0, 0, 0);
  }
  if (name == "blue") {
    return CefColorSetARGB(255, 0, 0, 255);
  }
  if (name == "green") {
    return CefColorSetARGB(255, 0, 255, 0);
  }
  if (name == "red") {
    return CefColorSetARGB(255, 255, 0, 0);
  }
  if (name == "white") {
    return CefColorSetARGB(255, 255, 255, 255);
  }
  return 0;
}

}  // namespace

MainContextImpl::MainContextImpl(CefRefPtr<CefCommandLine> command_line,
                                 bool terminate_when_all_windows_closed)
    : command_line_(command_line),
      terminate_when_all_windows_closed_(terminate_when_all_windows_closed) {
  // Later methods use the command line without a null test, so a missing one stops the process
  // here.
  CHECK(command_line_.get());

  use_windowless_rendering_ =
      command_line_->HasSwitch(switches::kOffScreenRenderingEnabled);

  if (use_windowless_rendering_ &&
      command_line_->HasSwitch(switches::kOffScreenFrameRate)) {
    // Text that is no number gives 0 and is refused like any rate out of range. With "75" the
    // warning is logged, the rate goes back to 0, and the default below makes it 30, or 60 with
    // shared textures.
    windowless_frame_rate_ =
        std::atoi(command_line_->GetSwitchValue(switches::kOffScreenFrameRate)
                      .ToString()
                      .c_str());
    // Only a rate the engine can honour is taken; others mean the default.
    if (windowless_frame_rate_ < 1 || windowless_frame_rate_ > 60) {
      LOG(WARNING) << "Ignoring off-screen frame rate \""
                   << command_line_->GetSwitchValue(
                          switches::kOffScreenFrameRate)
                   << "\" (allowed: 1 to 60)";
      windowless_frame_rate_ = 0;
    }
  }

  const bool transparent_painting =
      use_windowless_rendering_ &&
      command_line_->HasSwitch(switches::kTransparentPaintingEnabled);

  shared_texture_enabled_ =
      use_windowless_rendering_ &&
      command_line_->HasSwitch(switches::kSharedTextureEnabled);
  external_begin_frame_enabled_ =
      use_windowless_rendering_ &&
      command_line_->HasSwitch(switches::kExternalBeginFrameEnabled);

  // Must follow the shared texture choice, on which the default depends. Without windowless
  // rendering the rate ends as 30.
  if (windowless_frame_rate_ <= 0) {
    windowless_frame_rate_ = shared_texture_enabled_ ? 60 : 30;
  }

  use_views_ = command_line_->HasSwitch(switches::kUseViews);
  // Windowless rendering wins when both switches are given. This has to be settled before the
  // style and background colour, which depend on the result.
  if (use_windowless_rendering_ && use_views_) {
    LOG(ERROR) << "Windowless rendering is not supported by the Views "
                  "framework.";
    use_views_ = false;
  }

  use_alloy_style_ = command_line_->HasSwitch(switches::kUseAlloyStyle);
  if (use_windowless_rendering_ && !use_alloy_style_) {
    LOG(WARNING) << "Windowless rendering requires Alloy style.";
    use_alloy_style_ = true;
  }

  if (command_line_->HasSwitch(switches::kUseNative) && !use_alloy_style_) {
    LOG(WARNING) << "Native parent on MacOS requires Alloy style";
    use_alloy_style_ = true;
  }

  // With no switches at all, use_views_ arrives here false and is turned on, giving a Chrome style
  // Views window. The windowless test keeps this from undoing the correction made above.
  if (!use_views_ && !command_line_->HasSwitch(switches::kUseNative) &&
      !use_windowless_rendering_) {
    LOG(WARNING) << "Chrome runtime defaults to the Views framework.";
    use_views_ = true;
  }

  if (command_line_->HasSwitch(switches::kBackgroundColor)) {
    background_color_ = ParseColor(
        command_line_->GetSwitchValue(switches::kBackgroundColor).ToString());
  }

  // Outside Views a missing or unknown colour becomes opaque white. With Views it stays 0, and the
  // Populate methods then leave the settings' colour alone.
  if (background_color_ == 0 && !use_views_) {
    background_color_ = CefColorSetARGB(255, 255, 255, 255);
  }

  // With transparent painting the browser colour stays 0, so browser and off-screen settings
  // receive none, although PopulateSettings() still passes on background_color_.
  if (!transparent_painting) {
    browser_background_color_ = background_color_;
  }

  LOG(WARNING) << "Using " << (use_alloy_style_ ? "Alloy" : "Chrome")
               << " style; " << (use_views_ ? "Views" : "Native")
               << "-hosted window; "
               << (use_windowless_rendering_ ? "Windowless" : "Windowed")
               << " rendering (not a warning)";
}

// A context whose Initialize() was never called, or returned false, may be destroyed without
// Shutdown().
MainContextImpl::~MainContextImpl() {
  // An initialised context must have been shut down.
  CHECK(!initialized_ || shutdown_);
}

CefRefPtr<CefCommandLine> MainContextImpl::GetCommandLine() {
  return command_line_;
}

// When the working folder cannot be had, its part is empty and the result is the relative name
// "console.log".
std::string MainContextImpl::GetConsoleLogPath() {
  return GetAppWorkingDirectory() + "console.log";
}

std::string MainContextImpl::GetDownloadPath(const std::string& file_name) {
  return std::string();
}

std::string MainContextImpl::GetMainURL(
    CefRefPtr<CefCommandLine> command_line) {
  // A relaunch can pass its own command line, but use_views_ below is still the running process's
  // choice.
  if (!command_line) {
    command_line = command_line_;
  }
  // An explicit URL wins over the frameless test page. The switch's presence is what counts, so
  // one without a value returns an empty string, not the start page.
  if (command_line->HasSwitch(switches::kUrl)) {
    return command_line->GetSwitchValue(switches::kUrl).ToString();
  }
  if (use_views_ && command_line->HasSwitch(switches::kHideFrame)) {
    return test_runner::GetTestURL("draggable");
  }
  return kDefaultUrl;
}

cef_color_t MainContextImpl::GetBackgroundColor() {
  return background_color_;
}

bool MainContextImpl::UseViewsGlobal() {
  return use_views_;
}

bool MainContextImpl::UseAlloyStyleGlobal() {
  return use_alloy_style_;
}

bool MainContextImpl::TouchEventsEnabled() {
  // Only the exact value "enabled" counts; a missing switch reads as an empty string and gives
  // false.
  return command_line_->GetSwitchValue("touch-events").ToString() == "enabled";
}

bool MainContextImpl::UseDefaultPopup() {
  return !use_windowless_rendering_ &&
         command_line_->HasSwitch(switches::kUseDefaultPopup);
}

void MainContextImpl::PopulateSettings(CefSettings* settings) {
  // The shared defaults go in first, so that the assignments below override them.
  ClientAppBrowser::PopulateSettings(command_line_, *settings);

  // Assigned even without the switch, which leaves the path empty.
  settings->cache_path = command_line_->GetSwitchValue(switches::kCachePath);

  if (use_windowless_rendering_) {
    settings->windowless_rendering_enabled = true;
  }

  if (background_color_ != 0) {
    settings->background_color = background_color_;
  }

  if (command_line_->HasSwitch("lang")) {
    settings->accept_language_list = command_line_->GetSwitchValue("lang");
  }

  if (command_line_->HasSwitch("enable-chrome-policy")) {
    settings->chrome_policy_id = kChromePolicyId;
  }
}

void MainContextImpl::PopulateBrowserSettings(CefBrowserSettings* settings) {
  settings->windowless_frame_rate = windowless_frame_rate_;

  if (browser_background_color_ != 0) {
    settings->background_color = browser_background_color_;
  }

  if (command_line_->HasSwitch(switches::kHideChromeBubbles)) {
    settings->chrome_status_bubble = STATE_DISABLED;
    settings->chrome_zoom_bubble = STATE_DISABLED;
  }
}

void MainContextImpl::PopulateOsrSettings(OsrRendererSettings* settings) {
  settings->show_update_rect =
      command_line_->HasSwitch(switches::kShowUpdateRect);
  // The switch is inverted: real screen bounds are reported unless fake ones are asked for.
  settings->report_screen_bounds =
      !command_line_->HasSwitch(switches::kFakeScreenBounds);
  settings->shared_texture_enabled = shared_texture_enabled_;
  settings->external_begin_frame_enabled = external_begin_frame_enabled_;
  settings->frame_rate = windowless_frame_rate_;

  if (browser_background_color_ != 0) {
    settings->background_color = browser_background_color_;
  }
}

RootWindowManager* MainContextImpl::GetRootWindowManager() {
  // Stops the process before Initialize() has succeeded and after Shutdown() has finished, so
  // callers need no null test in normal running. GetWindowOpener() comes through here and keeps
  // the same rule.
  CHECK(InValidState());
  return root_window_manager_.get();
}

WindowOpener* MainContextImpl::GetWindowOpener() {
  return GetRootWindowManager();
}

void MainContextImpl::CreateMessageHandlers(MessageHandlerSet& handlers) {
  product_startup::CreateMessageHandlers(handlers);
}

void MainContextImpl::SetupResourceManager(
    scoped_refptr<CefResourceManager> resource_manager,
    StringResourceMap* string_resource_map) {
  product_startup::SetupResourceManager(resource_manager, string_resource_map);
}

CefRefPtr<CefResponseFilter> MainContextImpl::GetResourceResponseFilter(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefResponse> response) {
  return test_runner::GetResourceResponseFilter(browser, frame, request,
                                                response);
}

scoped_refptr<RootWindow> MainContextImpl::CreateNativeRootWindow(
    bool use_alloy_style) {
  return new RootWindowMac(use_alloy_style);
}

void MainContextImpl::RunTest(CefRefPtr<CefBrowser> browser, int test_id) {
  test_runner::RunTest(browser, test_id);
}

bool MainContextImpl::Initialize(const CefMainArgs& args,
                                 const CefSettings& settings,
                                 CefRefPtr<CefApp> application,
                                 void* windows_sandbox_info) {
  CHECK(thread_checker_.CalledOnValidThread());
  CHECK(!initialized_);
  CHECK(!shutdown_);

  // On failure no state has changed: initialized_ stays false, and the destructor accepts the
  // context without a Shutdown().
  if (!CefInitialize(args, settings, application, windows_sandbox_info)) {
    return false;
  }

  root_window_manager_ =
      std::make_unique<RootWindowManager>(terminate_when_all_windows_closed_);

  // Set only once the manager exists. A callback that runs inside CefInitialize() and asks for the
  // manager therefore fails the check in GetRootWindowManager().
  initialized_ = true;
  return true;
}

void MainContextImpl::Shutdown() {
  CHECK(thread_checker_.CalledOnValidThread());
  CHECK(initialized_);
  CHECK(!shutdown_);

  // The manager goes first, while storage and engine are still up for whatever its destruction
  // does.
  root_window_manager_.reset();

  // Every window has gone: what still waits to be written is written or
  // kept for the next start, and the database closed, before the engine
  // goes.
  PennyloomStorageManager::GetInstance()->CloseForQuit();

  CefShutdown();

  // Set last, so InValidState() still holds during the steps above; once the manager has been
  // reset, though, GetRootWindowManager() returns null.
  shutdown_ = true;
}

}  // namespace client
