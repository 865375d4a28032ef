#include "pennyloom/browser/window/views_window_omnibar.h"

#include <utility>

#include "include/cef_parser.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/views_style.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar_client_handler.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"
#include "pennyloom/browser/window/views_window_util.h"

namespace client {

ViewsWindowOmnibar::ViewsWindowOmnibar(Host& host) : host_(host) {}

namespace {
// How long after Return its answer is still taken as the answer to it.
constexpr auto kReturnAnswerWindow = std::chrono::seconds(10);
// Presses kept waiting for their answers at the most (a Return on an empty
// field is never answered).
constexpr size_t kMaxNotedReturns = 32;
}  // namespace

void ViewsWindowOmnibar::OnReturnToPage() {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<PennyloomTabManager> tabs = host_.GetTabManager();
  noted_returns_.push_back({++returns_noted_,
                            tabs ? tabs->GetActiveBrowserView() : nullptr,
                            std::chrono::steady_clock::now()});
  if (noted_returns_.size() > kMaxNotedReturns) {
    noted_returns_.pop_front();
  }
}

void ViewsWindowOmnibar::OnAnswerForReturn(int number) {
  CEF_REQUIRE_UI_THREAD();
  answered_return_.reset();
  // Presses before this one were answered already or never will be.
  while (!noted_returns_.empty() && noted_returns_.front().number <= number) {
    if (noted_returns_.front().number == number) {
      answered_return_ = noted_returns_.front();
    }
    noted_returns_.pop_front();
  }
}

void ViewsWindowOmnibar::LoadInTarget(const std::string& url) {
  const std::optional<NotedReturn> press =
      std::exchange(answered_return_, std::nullopt);
  // A window without controls shows its own browser, also with tabs.
  CefRefPtr<PennyloomTabManager> tabs =
      host_.ShowsTabs() ? host_.GetTabManager() : nullptr;
  if (!tabs) {
    host_.LoadInActiveBrowser(url);
    return;
  }
  const bool answers_press =
      press && press->tab_view &&
      std::chrono::steady_clock::now() - press->time <= kReturnAnswerWindow;
  tabs->LoadInTab(
      answers_press ? press->tab_view : tabs->GetActiveBrowserView(), url);
}

void ViewsWindowOmnibar::OnNavigate(const std::string& url) {
  CEF_REQUIRE_UI_THREAD();
  LoadInTarget(url);
}

void ViewsWindowOmnibar::OnSearch(const std::string& query) {
  CEF_REQUIRE_UI_THREAD();
  LoadInTarget("pennyloom://search/?q=" +
               CefURIEncode(query, false).ToString());
}

void ViewsWindowOmnibar::OnAction(const std::string& action_id) {
  CEF_REQUIRE_UI_THREAD();
  if (action_id == "toggle-sidebar") {
    host_.ToggleSidebar();
  } else if (action_id == "sign-in" && host_.HasSidebars()) {
    // The click on the omnibar's button took the keys from the page; the
    // dialog gives them back to the view that has them when it opens, so
    // the page gets them back, not the address selected whole.
    host_.RequestBrowserFocus();
    if (CefRefPtr<PennyloomSidebar> sidebar = host_.GetActiveSidebar()) {
      sidebar->SendShowSignInMessage();
    }
  }
}

void ViewsWindowOmnibar::OnExpeditionClicked() {
  CEF_REQUIRE_UI_THREAD();
  if (!host_.IsOnInternalPage()) {
    host_.ToggleSidebar();
  }
}

void ViewsWindowOmnibar::OnFocusChanged(bool focused) {
  CEF_REQUIRE_UI_THREAD();
  if (!focused || dropdown_wanted_) {
    return;
  }
  // Suggestions follow the keys the field now takes: the dropdown's page
  // is made for them, once the active tab's first page has loaded.
  dropdown_wanted_ = true;
  CefRefPtr<PennyloomTabManager> tabs = host_.GetTabManager();
  const TabState* tab =
      tabs ? tabs->GetTabState(tabs->GetActiveTabIndex()) : nullptr;
  if (tab) {
    MakeDropdownOnceLoaded(*tab);
  }
}

void ViewsWindowOmnibar::ShowDropdown(const std::string& suggestions_json,
                                      int selected_index,
                                      int count) {
  CEF_REQUIRE_UI_THREAD();
  if (dropdown_html()) {
    // Suggestions before the first page has loaded: the dropdown is made
    // now and shows them once its page has loaded.
    MakeDropdown();
    dropdown_html()->ShowWithSuggestions(suggestions_json, selected_index,
                                         count);
  }
}

void ViewsWindowOmnibar::HideDropdown() {
  CEF_REQUIRE_UI_THREAD();
  if (PennyloomOmnibarDropdownHtml* dropdown = dropdown_html()) {
    dropdown->Hide();
  }
}

void ViewsWindowOmnibar::OnSuggestionSelected(int index) {
  CEF_REQUIRE_UI_THREAD();
  HideDropdown();
  if (PennyloomOmnibarHtml* omnibar = omnibar_html()) {
    omnibar->ExecuteJavaScript(
        "window.postMessage({type:'executeSelection',data:{index:" +
        std::to_string(index) + "}}, '*');");
  }
}

bool ViewsWindowOmnibar::DropdownDue(const TabState& tab) const {
  CefRefPtr<CefBrowser> browser =
      tab.browser_view ? tab.browser_view->GetBrowser() : nullptr;
  PennyloomOmnibarDropdownHtml* dropdown = dropdown_html();
  return dropdown_wanted_ && dropdown && !dropdown->GetBrowserView() &&
         browser && browser->HasDocument() && !tab.is_loading;
}

void ViewsWindowOmnibar::MakeDropdownOnceLoaded(const TabState& tab) {
  if (DropdownDue(tab)) {
    MakeDropdown();
  }
}

void ViewsWindowOmnibar::MakeDropdown() {
  CefRefPtr<PennyloomOmnibarDropdownHtml> dropdown =
      host_.GetOmnibarDropdownHtml();
  if (!dropdown || dropdown->GetBrowserView()) {
    return;
  }
  CefRefPtr<SidebarClientHandler> client = new SidebarClientHandler();
  // Until the browser closes, its client keeps the dropdown it reports to.
  client->set_on_loaded([dropdown](CefRefPtr<CefBrowser> browser) {
    dropdown->OnPageLoaded(browser);
  });
  client->set_on_renderer_ended([dropdown](CefRefPtr<CefBrowser> browser) {
    dropdown->OnRendererEnded(browser);
  });
  client->set_renews_when_grown(true);
  dropdown->Initialize(client, CefBrowserSettings(), host_.GetRequestContext());
  AttachDropdownView();
}

void ViewsWindowOmnibar::AttachDropdownView() {
  PennyloomOmnibarDropdownHtml* dropdown = dropdown_html();
  if (dropdown) {
    dropdown->AttachOver(host_.GetWindow(), host_.GetDropdownAnchor());
  }
}

void ViewsWindowOmnibar::FocusAddress(bool with_dropdown) {
  if (PennyloomOmnibar* native_omnibar = host_.GetNativeOmnibar().get()) {
    native_omnibar->GetTextField()->RequestFocus();
    return;
  }
  if (PennyloomOmnibarHtml* omnibar = omnibar_html()) {
    if (with_dropdown) {
      omnibar->Focus();
    } else {
      omnibar->FocusWithoutDropdown();
    }
    return;
  }
  if (CefView* location_bar = host_.GetLocationBar().get()) {
    location_bar->RequestFocus();
    // The address is focused to be replaced: select it, so that typing
    // does not append to the current page's URL.
    if (CefRefPtr<CefTextfield> field = location_bar->AsTextfield()) {
      field->SelectAll(/*reversed=*/false);
    }
  }
}

}  // namespace client
