#ifndef PENNYLOOM_BROWSER_WINDOW_ROOT_WINDOW_H_
#define PENNYLOOM_BROWSER_WINDOW_ROOT_WINDOW_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "include/base/cef_callback.h"
#include "include/base/cef_ref_counted.h"
#include "include/cef_browser.h"
#include "include/cef_command_line.h"
#include "include/cef_request_context.h"
#include "include/views/cef_window.h"
#include "shared/browser/main_message_loop.h"

namespace client {

class ImageCache;

// The kind of a top-level window.
enum class WindowType {
  NORMAL = 0,
  DIALOG = 1,
  DEVTOOLS = 2,
};

// Parameters of a new root window, filled with defaults on construction.
struct RootWindowConfig {
  // |command_line| defaults to the process's.
  explicit RootWindowConfig(CefRefPtr<CefCommandLine> command_line = nullptr);

  // The command line the window reads its options from.
  const CefRefPtr<CefCommandLine> command_line;

  // Views window (else a native one); Alloy style (else Chrome style).
  bool use_views;
  bool use_alloy_style;

  WindowType window_type = WindowType::NORMAL;
  bool always_on_top = false;
  // Toolbar, tab strip and omnibar.
  bool with_controls;
  // Windowless rendering.
  bool with_osr = false;
  bool initially_hidden = false;
  // A window the user opened to work in (a window command, the menu, a
  // profile): made at once, within the command, and its omnibar takes the
  // keys, so that an address typed right after the command lands there.
  bool opened_by_user = false;

  // Requested position and size in screen coordinates; empty for defaults.
  CefRect bounds;
  // Bounds of the window this one comes from (for initially hidden ones).
  CefRect source_bounds;
  cef_show_state_t show_state = CEF_SHOW_STATE_NORMAL;

  // Parent of a dialog window (Views windows only).
  CefRefPtr<CefWindow> parent_window;

  // Runs on the main thread once the window has closed (Views windows only).
  base::OnceClosure close_callback;

  // The first page of the window's own browser.
  std::string url;

  // None means: ask the delegate.
  CefRefPtr<CefRequestContext> request_context;
};

// A top-level browser window. Reference counted; always deleted on the main
// thread.
class RootWindow
    : public base::RefCountedThreadSafe<RootWindow, DeleteOnMainThread> {
 public:
  // What a root window may ask of its owner, the root window manager.
  class Delegate {
   public:
    // The request context for a new browser, at once.
    virtual CefRefPtr<CefRequestContext> GetRequestContext() = 0;

    using RequestContextCallback =
        base::OnceCallback<void(CefRefPtr<CefRequestContext>)>;
    // The same, handed to |callback| once usable.
    virtual void GetRequestContext(RequestContextCallback callback) = 0;

    // The shared image cache.
    virtual scoped_refptr<ImageCache> GetImageCache() = 0;

    // Runs a Tests command on the window's browser.
    virtual void OnTest(RootWindow* root_window, int test_id) = 0;

    // The user asked to quit from |root_window|.
    virtual void OnExit(RootWindow* root_window) = 0;

    virtual void OnRootWindowDestroyed(RootWindow* root_window) = 0;
    virtual void OnRootWindowActivated(RootWindow* root_window) = 0;

   protected:
    virtual ~Delegate() = default;
  };

  // The argument of Show().
  enum ShowMode {
    ShowNormal,
    ShowMinimized,
    ShowMaximized,
    ShowNoActivate,
  };

  // A new root window of the implementation that |use_views| picks. The
  // caller calls Init() or InitAsPopup() next.
  static scoped_refptr<RootWindow> Create(bool use_views, bool use_alloy_style);

  // Tests replace the implementations with windows of their own; a null
  // callback restores them.
  using CreateCallback =
      base::RepeatingCallback<scoped_refptr<RootWindow>(bool use_views,
                                                        bool use_alloy_style)>;
  static void SetCreateCallbackForTesting(CreateCallback callback);

  // The root window whose own browser has |browser_id|, or null.
  static scoped_refptr<RootWindow> GetForBrowser(int browser_id);

  virtual bool IsViewsHosted() const { return false; }

  // Creates the window and its own browser.
  virtual void Init(RootWindow::Delegate* delegate,
                    std::unique_ptr<RootWindowConfig> config,
                    const CefBrowserSettings& settings) = 0;

  // Prepares to host a popup that the engine is about to create; hands back
  // the popup's client through |client|.
  virtual void InitAsPopup(RootWindow::Delegate* delegate,
                           bool with_controls,
                           bool with_osr,
                           const CefPopupFeatures& popup_features,
                           CefWindowInfo& window_info,
                           CefRefPtr<CefClient>& client,
                           CefBrowserSettings& settings) = 0;

  virtual void Show(ShowMode mode) = 0;
  virtual void Hide() = 0;

  // Positions the window; |content_bounds| says the rectangle is the content
  // area, not the frame.
  virtual void SetBounds(int x,
                         int y,
                         size_t width,
                         size_t height,
                         bool content_bounds = false) = 0;
  void SetBounds(const CefRect& bounds, bool content_bounds = false) {
    SetBounds(bounds.x, bounds.y, bounds.width, bounds.height, content_bounds);
  }

  // Whether bounds given without |content_bounds| mean content bounds.
  virtual bool DefaultToContentBounds() const = 0;

  // Closes the window; |force| closes without asking the page.
  virtual void Close(bool force) = 0;

  virtual void SetDeviceScaleFactor(float device_scale_factor) = 0;
  virtual std::optional<float> GetDeviceScaleFactor() const = 0;

  // The window's own browser; null before it exists or after it closed.
  virtual CefRefPtr<CefBrowser> GetBrowser() const = 0;

  // The browsers whose pages may want to be asked before the window closes:
  // the own browser here; a tabbed window adds its tabs. Main thread.
  virtual std::vector<CefRefPtr<CefBrowser>> GetBrowsersToAskBeforeClose();

  // The browser whose page the window shows, which commands on "the page"
  // act on: the own browser unless the window shows its pages elsewhere
  // (in tabs). May be null.
  virtual CefRefPtr<CefBrowser> GetActiveBrowser() const {
    return GetBrowser();
  }

  virtual cef_window_handle_t GetWindowHandle() const = 0;

  virtual bool WithWindowlessRendering() const = 0;

  // Main thread only: whether the platform window exists.
  bool IsWindowCreated() const;

  // Marks this window as the host of popup |popup_id| of browser
  // |opener_browser_id|; both must be positive.
  void SetPopupId(int opener_browser_id, int popup_id);

  // Whether this window hosts the popup; a negative |popup_id| matches every
  // popup of the opener. A window that hosts no popup matches nothing.
  bool IsPopupIdMatch(int opener_browser_id, int popup_id) const;

  int opener_browser_id() const { return opener_browser_id_; }
  int popup_id() const { return popup_id_; }
  bool IsAlloyStyle() const { return use_alloy_style_; }

 protected:
  friend struct DeleteOnMainThread;
  friend class base::RefCountedThreadSafe<RootWindow, DeleteOnMainThread>;

  explicit RootWindow(bool use_alloy_style);
  virtual ~RootWindow();

  RootWindow::Delegate* delegate_ = nullptr;
  bool initialized_ = false;
  // Set by the implementation on the main thread once its window exists.
  bool window_created_ = false;

 private:
  const bool use_alloy_style_;
  int opener_browser_id_ = 0;
  int popup_id_ = 0;
};

// Takes the position and size a popup asked for into |bounds|; what it did
// not ask for stays as it was.
void ApplyPopupFeatures(const CefPopupFeatures& features, CefRect& bounds);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_ROOT_WINDOW_H_
