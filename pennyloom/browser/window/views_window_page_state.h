#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_PAGE_STATE_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_PAGE_STATE_H_

#include <string>
#include <vector>

#include "include/cef_image.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_textfield.h"
#include "include/views/cef_window.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/views_overlay_browser.h"
#include "pennyloom/browser/window/views_overlay_controls.h"

namespace client {

// A favicon fitted for the window icon: an image no larger than 16 pixels is
// kept, a larger one is scaled down to 16 pixels on its larger side, and an
// empty or unreadable one gives null.
CefRefPtr<CefImage> FitImageToFaviconSize(CefRefPtr<CefImage> image);

// The active page's state as the window shows it: address, title, icon,
// loading state and the draggable regions of the window's pages. Owned by
// the window; UI thread.
class ViewsWindowPageState {
 public:
  // What the page state needs of its window.
  class Host {
   public:
    // Null until the window is created and after it is gone.
    virtual CefRefPtr<CefWindow> GetWindow() const = 0;
    virtual bool IsTabsEnabled() const = 0;
    // Null in a window without tabs.
    virtual CefRefPtr<PennyloomTabManager> GetTabManager() const = 0;
    // The window's own browser view: the page without tabs, and the
    // default source of draggable regions.
    virtual CefRefPtr<CefBrowserView> GetBrowserView() const = 0;

    // The address fields, whichever the window has; each may be null.
    virtual CefRefPtr<PennyloomOmnibarHtml> GetOmnibarHtml() const = 0;
    virtual CefRefPtr<PennyloomOmnibar> GetNativeOmnibar() const = 0;
    virtual CefRefPtr<CefView> GetLocationBar() const = 0;
    // Only a native toolbar has buttons to enable.
    virtual bool HasControls() const = 0;
    virtual bool HasChromeToolbar() const = 0;
    virtual CefRefPtr<CefView> GetToolbar() const = 0;
    // Views that take the window's draggable regions; each may be null.
    virtual CefRefPtr<ViewsOverlayControls> GetOverlayControls() const = 0;
    virtual CefRefPtr<ViewsOverlayBrowser> GetOverlayBrowser() const = 0;

    // The page scripts and the sidebars, which are made after the page
    // state. The state the page scripts keep for the tab's former page
    // goes; true when there was some.
    virtual bool ForgetPageScriptStateOfOtherPage(int tab_index,
                                                  const std::string& url) = 0;
    virtual void OnSidebarAddressChanged(const std::string& url) = 0;
    // A shown sidebar page adds its regions to |regions|.
    virtual void UpdateSidebarDraggableRegions(
        std::vector<CefDraggableRegion>& regions) = 0;

   protected:
    virtual ~Host() = default;
  };

  explicit ViewsWindowPageState(Host& host);
  ViewsWindowPageState(const ViewsWindowPageState&) = delete;
  ViewsWindowPageState& operator=(const ViewsWindowPageState&) = delete;

  void SetAddress(const std::string& url);
  // The address shown in whichever address field the window has.
  void ShowAddress(const std::string& url);
  void SetTitle(const std::string& title);
  void SetFavicon(CefRefPtr<CefImage> image);
  void SetLoadingState(bool is_loading, bool can_go_back, bool can_go_forward);
  // Enables the native toolbar's buttons for the last loading state.
  void UpdateToolbarButtonState();
  void SetDraggableRegions(const std::vector<CefDraggableRegion>& regions,
                           CefRefPtr<CefBrowserView> source_view);
  void UpdateDraggableRegions();
  // The tab strip's view may be the regions' source; kept, it would outlive
  // its closed browser inside the window.
  void ForgetRegionsSourceView() { last_regions_source_view_ = nullptr; }
  void SetAuthState(bool signed_in);
  bool IsOnInternalPage();

  const std::string& last_title() const { return last_title_; }
  bool is_signed_in() const { return is_signed_in_; }

 private:
  // Shows |text| in the plain address field unless the user types there.
  void ShowInAddressField(CefTextfield& field, const std::string& text);
  // The browser whose page the window shows: the active tab's, or the
  // window's own without tabs.
  CefRefPtr<CefBrowser> ShownPageBrowser() const;
  // Tells the omnibar what the shown page came over.
  void ShowPageSecurity();

  Host& host_;
  // What the plain address field was last given to show.
  std::string address_field_text_;
  // The address the window last showed, whichever the field.
  std::string shown_address_;
  std::string last_title_;
  // The icon last given, before it was fitted.
  CefRefPtr<CefImage> last_favicon_;
  bool is_loading_ = false;
  bool can_go_back_ = false;
  bool can_go_forward_ = false;
  bool is_signed_in_ = false;
  std::vector<CefDraggableRegion> last_draggable_regions_;
  CefRefPtr<CefBrowserView> last_regions_source_view_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_PAGE_STATE_H_
