// The window's view tree and its layout: the rows of the chrome pages, the
// content row with the tabs and the sidebar, the native toolbar and the
// overlays.

#include <algorithm>
#include <vector>

#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/default_client_handler.h"
#include "pennyloom/browser/client/views_style.h"
#include "pennyloom/browser/window/views_window.h"
#include "pennyloom/browser/window/views_window_util.h"

namespace client {

namespace {

const char kMenuIcon[] = "menu_icon";

// The overlay browser floats this far in from each edge of the window.
constexpr int kOverlayBrowserInset = 200;

// Every button gets the largest preferred width and height among them as its
// minimum size.
void MakeButtonsSameSize(
    const std::vector<CefRefPtr<CefLabelButton>>& buttons) {
  CefSize size;
  for (const auto& button : buttons) {
    const CefSize preferred = button->GetPreferredSize();
    size.width = std::max(size.width, preferred.width);
    size.height = std::max(size.height, preferred.height);
  }
  for (const auto& button : buttons) {
    button->SetMinimumSize(size);
    button->InvalidateLayout();
  }
}

}  // namespace

void ViewsWindow::AddBrowserView() {
  CefBoxLayoutSettings window_layout_settings;
  window_layout_settings.horizontal = false;
  window_layout_settings.between_child_spacing = 2;
  window_layout_ = window_->SetToBoxLayout(window_layout_settings);

  // A tabbed window with the HTML omnibar takes in its content panel first,
  // so that the first tab's browser is made, and its page starts loading,
  // before the chrome pages' browsers; the rows go in above it. Other
  // windows build top down: their toolbar finds its place among the rows.
  const bool content_first = with_tabs_ && tab_manager_ && omnibar_html_;
  if (content_first) {
    AddContentPanel();
  }

  CefBoxLayoutSettings row_settings;
  row_settings.horizontal = true;

  // Each chrome page sits in a row panel of its own, the rows in order
  // above the content panel.
  int next_row_index = 0;
  auto add_row = [&](CefRefPtr<CefView> view) {
    CefRefPtr<CefPanel> row = CefPanel::CreatePanel(nullptr);
    CefRefPtr<CefBoxLayout> row_layout = row->SetToBoxLayout(row_settings);
    if (view) {
      row->AddChildView(view);
      row_layout->SetFlexForView(view, 1);
    }
    window_->AddChildViewAt(row, next_row_index++);
    return row;
  };
  if (with_tabs_ && tab_strip_html_ && tab_strip_html_->GetBrowserView()) {
    add_row(tab_strip_html_->GetBrowserView());
  }
  if (omnibar_html_ && omnibar_dropdown_html_) {
    // The dropdown is drawn over the page under this row once made (after
    // the first tab's page has loaded); it takes no room of its own.
    omnibar_row_ = add_row(omnibar_html_->GetBrowserView());
    omnibar_handler_->AttachDropdownView();
  }
  // The find bar of the tabbed window sits above the pages and takes room
  // only while shown.
  if (with_tabs_ && tab_manager_) {
    // Notices about the user's data (a file set aside, saves failing) show
    // above the pages in the window that is active when they come.
    notice_bar_ = new NoticeBar(this);
    window_->AddChildViewAt(notice_bar_->GetPanel(), next_row_index++);
    notice_bar_->TakeNotices();
    find_bar_ = new FindBar(this);
    window_->AddChildViewAt(find_bar_->GetPanel(), next_row_index++);
  }

  if (!content_first) {
    AddContentPanel();
  }
  window_layout_->SetFlexForView(content_panel_, 1);
}

void ViewsWindow::AddContentPanel() {
  CefBoxLayoutSettings row_settings;
  row_settings.horizontal = true;
  content_panel_ = CefPanel::CreatePanel(this);
  CefRefPtr<CefBoxLayout> content_layout =
      content_panel_->SetToBoxLayout(row_settings);

  if (with_tabs_ && tab_manager_) {
    CefBoxLayoutSettings column_settings;
    column_settings.horizontal = false;
    CefRefPtr<CefPanel> browser_container = CefPanel::CreatePanel(nullptr);
    CefRefPtr<CefBoxLayout> container_layout =
        browser_container->SetToBoxLayout(column_settings);
    browser_container->AddChildView(browser_view_);
    container_layout->SetFlexForView(browser_view_, 0);
    // The tabs show the pages; the own browser keeps no room of its own.
    browser_view_->SetVisible(false);
    tabs_container_ = CefPanel::CreatePanel(nullptr);
    tabs_container_->SetToBoxLayout(column_settings);
    browser_container->AddChildView(tabs_container_);
    container_layout->SetFlexForView(tabs_container_, 1);
    content_panel_->AddChildView(browser_container);
    content_layout->SetFlexForView(browser_container, 1);

    if (with_sidebar_) {
      sidebars_->AddContainer(content_panel_, content_layout, "");
    }

    tab_manager_->Initialize(tabs_container_, client_, request_context_);

    const std::string first_url = FirstTabUrl();
    tab_manager_->CreateTab(first_url, -1);
  } else {
    content_panel_->AddChildView(browser_view_);
    content_layout->SetFlexForView(browser_view_, 1);
    if (with_sidebar_) {
      sidebars_->AddContainer(content_panel_, content_layout, " (non-tab)");
    }
  }

  // Attaching the own browser view reaches OnWindowChanged(), which builds
  // the controls.
  window_->AddChildView(content_panel_);
}

std::string ViewsWindow::FirstTabUrl() {
  // The first tab shows what the window was opened on; the own browser,
  // when it already exists, has no address of its own.
  std::string first_url;
  if (CefRefPtr<CefBrowser> browser = browser_view_->GetBrowser()) {
    first_url = browser->GetMainFrame()->GetURL();
  }
  if (first_url.empty()) {
    first_url = with_overlay_browser_ ? initial_url_ : start_url_;
  }
  if (first_url.empty()) {
    first_url = views_window_util::kStartPageUrl;
  }
  return first_url;
}

void ViewsWindow::AddControls() {
  if (chrome_toolbar_type_ == CEF_CTT_NORMAL) {
    toolbar_ = browser_view_->GetChromeToolbar();
    if (toolbar_ && with_tabs_) {
      browser_view_->SetVisible(false);
    }
  }

  // The HTML omnibar replaces the native toolbar once the window has one.
  const bool has_html_omnibar = !!omnibar_html_;

  std::vector<CefRefPtr<CefLabelButton>> browse_buttons;
  if (!toolbar_ && !has_html_omnibar) {
    browse_buttons.push_back(CreateBrowseButton("Back", ID_BACK_BUTTON));
    browse_buttons.push_back(CreateBrowseButton("Forward", ID_FORWARD_BUTTON));
    browse_buttons.push_back(CreateBrowseButton("Reload", ID_RELOAD_BUTTON));
    browse_buttons.push_back(CreateBrowseButton("Stop", ID_STOP_BUTTON));

    CefRefPtr<CefView> location_bar = CreateLocationBar();
    CefRefPtr<CefMenuButton> menu_button = CreateMenuButton();

    CefRefPtr<CefPanel> toolbar = CefPanel::CreatePanel(this);
    CefBoxLayoutSettings toolbar_settings;
    toolbar_settings.horizontal = true;
    CefRefPtr<CefBoxLayout> toolbar_layout =
        toolbar->SetToBoxLayout(toolbar_settings);
    for (const auto& button : browse_buttons) {
      toolbar->AddChildView(button);
    }
    toolbar->AddChildView(location_bar);
    toolbar->AddChildView(menu_button);
    toolbar_layout->SetFlexForView(location_bar, 1);

    toolbar_ = toolbar;
    native_toolbar_ = true;
  }

  if (toolbar_ && frameless_ && with_standard_buttons_) {
    // Room for the window buttons drawn over the top left corner.
    CefInsets insets = toolbar_->GetInsets();
    insets.left = 78;
    toolbar_->SetInsets(insets);
  }

  if (toolbar_) {
    if (use_bottom_controls_) {
      window_->AddChildView(toolbar_);
    } else {
      bool has_tab_strip = false;
      has_tab_strip =
          with_tabs_ && tab_strip_html_ && tab_strip_html_->GetBrowserView();
      window_->AddChildViewAt(toolbar_, has_tab_strip ? 1 : 0);
    }
  }

  window_->Layout();

  int min_width = 200;
  if (!browse_buttons.empty()) {
    MakeButtonsSameSize(browse_buttons);
    window_->Layout();
    min_width = static_cast<int>(browse_buttons.size()) *
                    browse_buttons[0]->GetBounds().width +
                menu_button_->GetBounds().width + 100;
  }

  int min_height = 100;
  if (toolbar_) {
    min_height = toolbar_->GetBounds().height + 100;
  } else if (has_html_omnibar) {
    min_height = 140;
  }

  minimum_window_size_ = CefSize(min_width, min_height);
  page_state_->UpdateToolbarButtonState();
}

CefRefPtr<CefLabelButton> ViewsWindow::CreateBrowseButton(
    const std::string& label,
    int id) {
  CefRefPtr<CefLabelButton> button =
      CefLabelButton::CreateLabelButton(this, label);
  button->SetID(id);
  button->SetInkDropEnabled(true);
  button->SetEnabled(false);    // Enabled by the loading state.
  button->SetFocusable(false);  // Tab skips the buttons.
  return button;
}

CefRefPtr<CefMenuButton> ViewsWindow::CreateMenuButton() {
  CHECK(!menu_button_);
  menu_button_ = CefMenuButton::CreateMenuButton(this, CefString());
  menu_button_->SetID(ID_MENU_BUTTON);
  menu_button_->SetImage(CEF_BUTTON_STATE_NORMAL,
                         delegate_->GetImageCache()->GetCachedImage(kMenuIcon));
  menu_button_->SetInkDropEnabled(true);
  menu_button_->SetMinimumSize(CefSize(0, 0));
  return menu_button_;
}

CefRefPtr<CefView> ViewsWindow::CreateLocationBar() {
  CHECK(!location_bar_);

  // The floating location bar of a window with a sidebar is the native
  // omnibar; the native toolbar keeps its plain address field.
  if (with_sidebar_ && with_overlay_controls_) {
    omnibar_ = new PennyloomOmnibar(this);
    location_bar_ = omnibar_->Create();
    omnibar_->SetParentWindow(window_);
    return location_bar_;
  }

  if (chrome_toolbar_type_ == CEF_CTT_LOCATION) {
    location_bar_ = browser_view_->GetChromeToolbar();
  }
  if (!location_bar_) {
    CefRefPtr<CefTextfield> textfield = CefTextfield::CreateTextfield(this);
    textfield->SetID(ID_URL_TEXTFIELD);
    location_bar_ = textfield;
  }
  return location_bar_;
}

void ViewsWindow::ShowTopControls(bool show) {
  if (!window_ || !with_controls_ || !toolbar_) {
    return;
  }
  if (toolbar_->IsVisible() != show) {
    toolbar_->SetVisible(show);
    toolbar_->InvalidateLayout();
  }
}

CefSize ViewsWindow::GetPreferredSize(CefRefPtr<CefView> view) {
  CEF_REQUIRE_UI_THREAD();
  if (view->GetID() == ID_WINDOW && type_ == WindowType::DIALOG) {
    return CefSize(800, 600);
  }
  return CefSize();
}

CefSize ViewsWindow::GetMinimumSize(CefRefPtr<CefView> view) {
  CEF_REQUIRE_UI_THREAD();
  if (view->GetID() == ID_WINDOW) {
    return minimum_window_size_;
  }
  return CefSize();
}

void ViewsWindow::OnLayoutChanged(CefRefPtr<CefView> view,
                                  const CefRect& new_bounds) {
  // The overlays follow the own browser view's layout. In a tabbed window
  // that view is hidden and never laid out again, so the overlay browser
  // follows the content panel, which fills the window's width too.
  const bool own_browser_view = view->GetID() == ID_BROWSER_VIEW;
  const bool content_panel = content_panel_ && view->IsSame(content_panel_);
  if (own_browser_view && overlay_controls_) {
    overlay_controls_->UpdateControls();
  }
  // A shown dropdown keeps under the omnibar as the window resizes.
  if (content_panel && omnibar_dropdown_html_) {
    omnibar_dropdown_html_->FollowAnchor();
  }
  if ((own_browser_view || content_panel) && overlay_browser_) {
    overlay_browser_->UpdateBounds(
        CefInsets(kOverlayBrowserInset, kOverlayBrowserInset,
                  kOverlayBrowserInset, kOverlayBrowserInset));
  }
}

void ViewsWindow::AddOverlayBrowser() {
  overlay_browser_ = new ViewsOverlayBrowser(this);
  overlay_browser_->Initialize(
      window_, new DefaultClientHandler(/*use_alloy_style=*/true), initial_url_,
      browser_settings_, request_context_);
}

void ViewsWindow::AddOverlayControls() {
  overlay_controls_ =
      new ViewsOverlayControls(!with_standard_buttons_, use_bottom_controls_);
  CefRefPtr<CefMenuButton> menu_button = CreateMenuButton();
  CefRefPtr<CefView> location_bar = CreateLocationBar();
  overlay_controls_->Initialize(window_, menu_button, location_bar,
                                chrome_toolbar_type_ != CEF_CTT_NONE);
  if (omnibar_) {
    omnibar_->SetAddress(start_url_);
  }
}

void ViewsWindow::OnThemeChanged(CefRefPtr<CefView> view) {
  views_style::OnThemeChanged(view);
}

}  // namespace client
