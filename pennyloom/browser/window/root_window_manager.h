#ifndef PENNYLOOM_BROWSER_WINDOW_ROOT_WINDOW_MANAGER_H_
#define PENNYLOOM_BROWSER_WINDOW_ROOT_WINDOW_MANAGER_H_

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "include/cef_command_line.h"
#include "include/cef_request_context_handler.h"
#include "pennyloom/browser/client/window_opener.h"
#include "pennyloom/browser/window/image_cache.h"
#include "pennyloom/browser/window/root_window.h"
#include "pennyloom/browser/window/temp_window_mac.h"

namespace client {

class ViewsWindow;

// Owns every root window of the process, tracks the browsers that keep the
// application alive, and ends the main loop when none is left.
class RootWindowManager : public RootWindow::Delegate, public WindowOpener {
 public:
  // With |terminate_when_all_windows_closed| the main loop quits once no
  // root window and no tracked browser is left.
  explicit RootWindowManager(bool terminate_when_all_windows_closed);
  ~RootWindowManager() override;

  RootWindowManager(const RootWindowManager&) = delete;
  RootWindowManager& operator=(const RootWindowManager&) = delete;

  // Creates and registers a root window; main thread.
  scoped_refptr<RootWindow> CreateRootWindow(
      std::unique_ptr<RootWindowConfig> config);

  // Creates a root window for a popup the engine is about to create, or
  // none when the popup keeps the engine's default window (then |client| may
  // be replaced by a DefaultClientHandler). UI thread.
  scoped_refptr<RootWindow> CreateRootWindowAsPopup(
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
      CefBrowserSettings& settings);

  // The root window whose own browser has |browser_id|, or null; main
  // thread.
  scoped_refptr<RootWindow> GetWindowForBrowser(int browser_id) const;

  // The window most recently activated, or null; main thread.
  scoped_refptr<RootWindow> GetActiveRootWindow() const;

  // Every open root window; main thread.
  std::vector<scoped_refptr<RootWindow>> GetRootWindows() const;

  // Closes every root window; any thread. Without |force| every page is
  // asked first, in turn, and the windows close only when all agree.
  void CloseAllWindows(bool force);
  // The browser asks its pages, one after another, whether every window may
  // close (a quit).
  bool IsAskingPagesBeforeClosingAll() const {
    return asking_pages_before_closing_all_;
  }

  // WindowOpener:
  void OpenWindow(const std::string& url,
                  bool with_controls,
                  bool with_osr) override;
  bool OpenPopupWindow(bool use_views,
                       bool use_alloy_style,
                       bool with_controls,
                       bool with_osr,
                       int opener_browser_id,
                       int popup_id,
                       bool is_devtools,
                       const CefPopupFeatures& popup_features,
                       CefWindowInfo& window_info,
                       CefRefPtr<CefClient>& client,
                       CefBrowserSettings& settings) override;
  void AbortOrClosePopup(int opener_browser_id, int popup_id) override;
  void OtherBrowserCreated(int browser_id, int opener_browser_id) override;
  void OtherBrowserClosed(int browser_id, int opener_browser_id) override;
  bool IsBrowserWindow(CefRefPtr<CefWindow> window) override;
  bool RunCloseKeyInWindow(CefRefPtr<CefWindow> window,
                           int command_id) override;

  // RootWindow::Delegate:
  CefRefPtr<CefRequestContext> GetRequestContext() override;
  void GetRequestContext(RequestContextCallback callback) override;
  scoped_refptr<ImageCache> GetImageCache() override;
  void OnTest(RootWindow* root_window, int test_id) override;
  void OnExit(RootWindow* root_window) override;
  void OnRootWindowDestroyed(RootWindow* root_window) override;
  void OnRootWindowActivated(RootWindow* root_window) override;
  std::optional<CefRect> GetNewWindowBounds(const RootWindow* opening) override;

 private:
  // The open browser window that |window| is; null when none is.
  CefRefPtr<ViewsWindow> ViewsWindowFor(CefRefPtr<CefWindow> window) const;

  // Corrects unsupported combinations, with a warning each.
  static void SanityCheckWindowConfig(bool is_devtools,
                                      bool use_views,
                                      bool& use_alloy_style,
                                      bool& with_osr);

  void OnRootWindowCreated(scoped_refptr<RootWindow> root_window);
  // Asks the first of |pending| whether its page may close once the one
  // before agreed (|may_close|); closes every window when none is left.
  void AskNextPageBeforeClosingAll(std::vector<CefRefPtr<CefBrowser>> pending,
                                   bool may_close);
  void OnAbortOrClosePopup(int opener_browser_id, int popup_id);

  CefRefPtr<CefRequestContext> CreateRequestContext(
      RequestContextCallback callback);

  // Quits the main loop when nothing is left that keeps the application
  // alive.
  void MaybeCleanup();
  void CleanupOnUIThread();

  const bool terminate_when_all_windows_closed_;
  bool request_context_per_browser_;
  bool request_context_shared_cache_;

  using RootWindowSet = std::set<scoped_refptr<RootWindow>>;
  RootWindowSet root_windows_;

  int other_browser_ct_ = 0;
  std::map<int, std::set<int>> other_browser_owners_;

  scoped_refptr<RootWindow> active_root_window_;

  // Set while the pages are asked before every window closes.
  bool asking_pages_before_closing_all_ = false;

  CefRefPtr<CefRequestContext> shared_request_context_;

  scoped_refptr<ImageCache> image_cache_;

  // Parent of native popups until their own window exists; made with the
  // first one.
  std::unique_ptr<TempWindowMac> temp_window_;
};

// Opens a normal window with controls, drawn on screen, whose browsers use
// |request_context| (null: the one the manager gives every window). Main
// thread.
void OpenWindowWithControls(CefRefPtr<CefRequestContext> request_context);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_ROOT_WINDOW_MANAGER_H_
