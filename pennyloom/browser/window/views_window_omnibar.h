#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_OMNIBAR_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_OMNIBAR_H_

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "include/cef_request_context.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_panel.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_dropdown_html.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"

namespace client {

// What the window does for its omnibar (the HTML omnibar page with its
// suggestion dropdown, or the native one): navigation, search, actions and
// the dropdown, and focusing the address. The window stays the omnibars'
// delegate and hands their calls over. Owned by the window; UI thread.
class ViewsWindowOmnibar {
 public:
  // What the omnibar's work needs of its window.
  class Host {
   public:
    // Whether answers load in the tabs; else in the window's own browser.
    virtual bool ShowsTabs() const = 0;
    // Null in a window without tabs.
    virtual CefRefPtr<PennyloomTabManager> GetTabManager() const = 0;
    virtual void LoadInActiveBrowser(const std::string& url) = 0;
    virtual bool IsOnInternalPage() = 0;
    // Hands the keys back to the active page.
    virtual void RequestBrowserFocus() = 0;

    // The sidebar the omnibar's buttons open or sign in through.
    virtual bool HasSidebars() const = 0;
    virtual void ToggleSidebar() = 0;
    virtual CefRefPtr<PennyloomSidebar> GetActiveSidebar() = 0;

    // The omnibars and the address field, whichever the window has; each
    // may be null.
    virtual CefRefPtr<PennyloomOmnibar> GetNativeOmnibar() const = 0;
    virtual CefRefPtr<PennyloomOmnibarHtml> GetOmnibarHtml() const = 0;
    virtual CefRefPtr<CefView> GetLocationBar() const = 0;
    // The dropdown's page, the window it is drawn over, the view it opens
    // under, and the context it loads in.
    virtual CefRefPtr<PennyloomOmnibarDropdownHtml> GetOmnibarDropdownHtml()
        const = 0;
    virtual CefRefPtr<CefWindow> GetWindow() const = 0;
    virtual CefRefPtr<CefView> GetDropdownAnchor() const = 0;
    virtual CefRefPtr<CefRequestContext> GetRequestContext() const = 0;

   protected:
    virtual ~Host() = default;
  };

  explicit ViewsWindowOmnibar(Host& host);
  ViewsWindowOmnibar(const ViewsWindowOmnibar&) = delete;
  ViewsWindowOmnibar& operator=(const ViewsWindowOmnibar&) = delete;

  // Return was pressed in the omnibar's page: what it navigates or
  // searches for is for the tab active now, even when a window key typed
  // right after it (Ctrl+T, Ctrl+Tab) is handled before the page's answer
  // comes. Presses are numbered from 1 in the order they pass.
  void OnReturnToPage();
  // The page's next answer is for its |number|th Return press (the page
  // counts them as the window does): several presses may wait for their
  // answers at once when keys come faster than the page answers.
  void OnAnswerForReturn(int number);
  void OnNavigate(const std::string& url);
  void OnSearch(const std::string& query);
  void OnAction(const std::string& action_id);
  void OnExpeditionClicked();
  void OnFocusChanged(bool focused);

  void ShowDropdown(const std::string& suggestions_json,
                    int selected_index,
                    int count);
  void HideDropdown();
  // Hides the dropdown and has the omnibar page run its suggestion |index|.
  void OnSuggestionSelected(int index);

  // Focuses the address field, with its suggestions when |with_dropdown|.
  void FocusAddress(bool with_dropdown);

  // Makes the dropdown's page once the field has had the keys and |tab|, the
  // active tab, has loaded its first page, unless it exists already.
  void MakeDropdownOnceLoaded(const TabState& tab);
  // Whether MakeDropdownOnceLoaded(|tab|) would make the dropdown now.
  bool DropdownDue(const TabState& tab) const;
  // Puts the dropdown's view, when made, over the window under the omnibar.
  void AttachDropdownView();

 private:
  // Makes the dropdown's page unless it exists already.
  void MakeDropdown();
  // Loads an omnibar answer in the tab its Return was pressed for, while
  // the press is recent, else (a click, no press named) in the active tab;
  // a tab whose browser is not made yet loads it once it is.
  void LoadInTarget(const std::string& url);

  struct NotedReturn {
    int number = 0;
    CefRefPtr<CefBrowserView> tab_view;
    std::chrono::steady_clock::time_point time;
  };

  PennyloomOmnibarHtml* omnibar_html() const {
    return host_.GetOmnibarHtml().get();
  }
  PennyloomOmnibarDropdownHtml* dropdown_html() const {
    return host_.GetOmnibarDropdownHtml().get();
  }

  Host& host_;
  // The field has had the keys: suggestions may come. Until then the
  // dropdown has no page (nor renderer).
  bool dropdown_wanted_ = false;
  int returns_noted_ = 0;
  // Return presses whose answers have not come yet, oldest first.
  std::deque<NotedReturn> noted_returns_;
  // The press the next answer is for, when the page named one.
  std::optional<NotedReturn> answered_return_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_OMNIBAR_H_
