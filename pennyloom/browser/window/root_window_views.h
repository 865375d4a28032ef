/*
 * Declares a root window that acts as the delegate of both its browser's client handler and its
 * Views window, so the reports of page and window meet in one object. The window starts through
 * one of two entry points: Init takes a ready configuration, InitAsPopup works on the arguments of
 * a popup that is being opened. After that the private helpers and the overridden callbacks share
 * the fields at the end of the class. The browser and the window each have their own destroyed
 * flag, because they are separate objects with separate ends.
 */
#ifndef PENNYLOOM_BROWSER_WINDOW_ROOT_WINDOW_VIEWS_H_
#define PENNYLOOM_BROWSER_WINDOW_ROOT_WINDOW_VIEWS_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pennyloom/browser/client/client_handler.h"
#include "pennyloom/browser/window/image_cache.h"
#include "pennyloom/browser/window/root_window.h"
#include "pennyloom/browser/window/views_window.h"

namespace client {

// The root window of every window built on the Views framework. Creates the
// own browser's client handler and the ViewsWindow, and passes calls between
// the window, the own browser's handler and the root window manager. Lives
// and dies on the main thread, which is also the UI thread.
class RootWindowViews : public RootWindow,
                        public ClientHandler::Delegate,
                        public ViewsWindow::Delegate {
 public:
  explicit RootWindowViews(bool use_alloy_style);
  ~RootWindowViews() override;

  // Copying is ruled out because the client handler and the window report to one particular
  // object; a copy would hold the same references without being the delegate of either.
  RootWindowViews(const RootWindowViews&) = delete;
  RootWindowViews& operator=(const RootWindowViews&) = delete;

  // An empty optional means that no height is given, which is different from a height of 0.
  void SetTitlebarHeight(const std::optional<float>& height);
  CefRefPtr<ViewsWindow> GetViewsWindow() const;

  // RootWindow methods:
  bool IsViewsHosted() const override { return true; }
  // Takes over |config|: the caller's pointer is null after the move, so anything still needed
  // from it must be read beforehand.
  void Init(RootWindow::Delegate* delegate,
            std::unique_ptr<RootWindowConfig> config,
            const CefBrowserSettings& settings) override;
  // |windowInfo|, |client| and |settings| are non-const references, so changes made to them here
  // reach the caller, while |popupFeatures| is input only.
  void InitAsPopup(RootWindow::Delegate* delegate,
                   bool with_controls,
                   bool with_osr,
                   const CefPopupFeatures& popupFeatures,
                   CefWindowInfo& windowInfo,
                   CefRefPtr<CefClient>& client,
                   CefBrowserSettings& settings) override;
  void Show(ShowMode mode) override;
  void Hide() override;
  void SetBounds(int x,
                 int y,
                 size_t width,
                 size_t height,
                 bool content_bounds) override;
  bool DefaultToContentBounds() const override;
  void Close(bool force) override;
  void SetDeviceScaleFactor(float device_scale_factor) override;
  // Empty when there is no scale factor to report, so callers must test the result before using
  // it.
  std::optional<float> GetDeviceScaleFactor() const override;
  CefRefPtr<CefBrowser> GetBrowser() const override;
  std::vector<CefRefPtr<CefBrowser>> GetBrowsersToAskBeforeClose() override;
  CefRefPtr<CefBrowser> GetActiveBrowser() const override;
  cef_window_handle_t GetWindowHandle() const override;
  std::optional<CefRect> GetScreenBounds() const override;
  bool WithWindowlessRendering() const override { return false; }

  // ClientHandler::Delegate methods:
  bool UseViews() const override { return true; }
  // Forwards to the root window's own style, so that the two interfaces cannot give different
  // answers.
  bool UseAlloyStyle() const override { return IsAlloyStyle(); }
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosing(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override;
  // Whether the window shows its own browser, whose reports then reach it.
  bool ShowsOwnBrowser() const;

  void OnSetAddress(const std::string& url) override;
  void OnSetTitle(const std::string& title) override;
  void OnSetFavicon(CefRefPtr<CefImage> image) override;
  void OnSetFullscreen(bool fullscreen) override;
  void OnAutoResize(const CefSize& new_size) override;
  void OnContentsBounds(const CefRect& new_bounds) override;
  void OnSetLoadingState(bool isLoading,
                         bool canGoBack,
                         bool canGoForward) override;
  void OnSetDraggableRegions(
      const std::vector<CefDraggableRegion>& regions) override;
  bool OnSetFocus(cef_focus_source_t source) override;
  void OnTakeFocus(bool next) override;
  CefRefPtr<CefFindHandler> GetFindHandler() override;
  void OnBeforeContextMenu(CefRefPtr<CefMenuModel> model) override;

  // ViewsWindow::Delegate methods:
  bool WithControls() override;
  bool InitiallyHidden() override;
  CefRefPtr<CefWindow> GetParentWindow() override;
  CefRect GetInitialBounds() override;
  cef_show_state_t GetInitialShowState() override;
  scoped_refptr<ImageCache> GetImageCache() override;
  void OnViewsWindowCreated(CefRefPtr<ViewsWindow> window) override;
  void OnViewsWindowClosing(CefRefPtr<ViewsWindow> window) override;
  void OnViewsWindowDestroyed(CefRefPtr<ViewsWindow> window) override;
  void OnViewsWindowActivated(CefRefPtr<ViewsWindow> window) override;
  // Returns a plain pointer, so no ownership passes to the caller and the delegate has to outlive
  // its use.
  ViewsWindow::Delegate* GetDelegateForPopup(
      CefRefPtr<CefClient> client) override;
  void OnTest(int test_id) override;
  void OnExit() override;

 private:
  void CreateClientHandler(const std::string& url);

  void InitOnUIThread(const CefBrowserSettings& settings,
                      CefRefPtr<CefRequestContext> request_context);
  // |images| arrives as a finished set, so the images must be at hand before the window can be
  // made.
  void CreateViewsWindow(const CefBrowserSettings& settings,
                         CefRefPtr<CefRequestContext> request_context,
                         const ImageCache::ImageSet& images);

  void MarkWindowCreated();
  void NotifyViewsWindowDestroyed();
  void NotifyViewsWindowActivated();
  void NotifyDestroyedIfDone();

  // Only accessed on the main thread.
  std::unique_ptr<RootWindowConfig> config_;
  CefRefPtr<ClientHandler> client_handler_;
  CefRefPtr<CefBrowser> browser_;
  // Kept apart from |browser_destroyed_| so that the two ends can be recorded in either order.
  bool window_destroyed_ = false;
  bool browser_destroyed_ = false;
  // A ViewsWindow was made for this root (a popup's may never be).
  bool had_window_ = false;

  // Only accessed on the UI thread.
  CefRect initial_bounds_;
  cef_show_state_t initial_show_state_ = CEF_SHOW_STATE_NORMAL;
  bool position_on_first_resize_ = false;
  CefRefPtr<ViewsWindow> window_;
  scoped_refptr<ImageCache> image_cache_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_ROOT_WINDOW_VIEWS_H_
