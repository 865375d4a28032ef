// A window without tabs, as the browser opens it: built by the root window
// manager with its own browser, on the engine's real views and pages.

#include "pennyloom/browser/window/views_window.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "gtest/gtest.h"
#include "include/cef_drag_data.h"
#include "include/cef_drag_handler.h"
#include "include/cef_task.h"
#include "include/views/cef_display.h"
#include "include/wrapper/cef_closure_task.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/window/image_cache.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "pennyloom/browser/window/root_window_views.h"
#include "shared/browser/main_message_loop.h"
#include "window_test_util.h"

namespace client {
namespace {

using window_test::CommandLineWith;
using window_test::OpenWindow;
using window_test::PageUrl;
using window_test::RunUntil;

// A window without tabs and sidebar: its own browser shows the page.
std::unique_ptr<RootWindowConfig> ConfigFor(
    const std::string& url,
    std::vector<std::string> switches = {}) {
  switches.push_back("disable-tabs");
  switches.push_back("disable-sidebar");
  auto config = std::make_unique<RootWindowConfig>(CommandLineWith(switches));
  config->url = url;
  return config;
}

std::vector<int> ChildIds(CefRefPtr<CefPanel> panel) {
  std::vector<int> ids;
  for (size_t i = 0; i < panel->GetChildViewCount(); ++i) {
    ids.push_back(panel->GetChildViewAt(static_cast<int>(i))->GetID());
  }
  return ids;
}

bool IsEnabled(CefRefPtr<CefWindow> window, int id) {
  CefRefPtr<CefView> view = window->GetViewForID(id);
  return view && view->IsEnabled();
}

struct LayoutCase {
  const char* name;
  std::vector<std::string> switches;
  bool with_controls;
  bool toolbar_at_bottom;
};

class WindowLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(WindowLayoutTest, BuildsTheViewTreeOfAWindowWithoutTabs) {
  const LayoutCase& c = GetParam();
  OpenWindow open(ConfigFor(PageUrl("Layout"), c.switches));
  ASSERT_TRUE(open.ready());
  CefRefPtr<CefWindow> window = open.window();
  CefRefPtr<ViewsWindow> views_window = open.views_window();
  EXPECT_FALSE(views_window->IsTabsEnabled());
  EXPECT_EQ(0u, views_window->GetSidebarCount());
  EXPECT_EQ(ViewsWindow::ID_WINDOW, window->GetID());

  if (!c.with_controls) {
    EXPECT_EQ(std::vector<int>{ViewsWindow::ID_BROWSER_VIEW}, ChildIds(window));
    EXPECT_FALSE(window->GetViewForID(ViewsWindow::ID_MENU_BUTTON));
    const CefSize minimum = views_window->GetMinimumSize(window);
    EXPECT_EQ(100, minimum.width);
    EXPECT_EQ(100, minimum.height);
    return;
  }

  // The toolbar and the content panel, with 2 points between them.
  ASSERT_EQ(2u, window->GetChildViewCount());
  CefRefPtr<CefView> toolbar =
      window->GetChildViewAt(c.toolbar_at_bottom ? 1 : 0);
  CefRefPtr<CefView> content =
      window->GetChildViewAt(c.toolbar_at_bottom ? 0 : 1);
  ASSERT_TRUE(toolbar->AsPanel());
  ASSERT_TRUE(content->AsPanel());
  EXPECT_EQ((std::vector<int>{
                ViewsWindow::ID_BACK_BUTTON, ViewsWindow::ID_FORWARD_BUTTON,
                ViewsWindow::ID_RELOAD_BUTTON, ViewsWindow::ID_STOP_BUTTON,
                ViewsWindow::ID_URL_TEXTFIELD, ViewsWindow::ID_MENU_BUTTON}),
            ChildIds(toolbar->AsPanel()));
  EXPECT_EQ(std::vector<int>{ViewsWindow::ID_BROWSER_VIEW},
            ChildIds(content->AsPanel()));
  const CefRect toolbar_bounds = toolbar->GetBounds();
  const CefRect content_bounds = content->GetBounds();
  if (c.toolbar_at_bottom) {
    EXPECT_EQ(content_bounds.y + content_bounds.height + 2, toolbar_bounds.y);
  } else {
    EXPECT_EQ(toolbar_bounds.y + toolbar_bounds.height + 2, content_bounds.y);
  }
  EXPECT_GT(content_bounds.height, toolbar_bounds.height);

  // The address field takes the toolbar's free width; the four browse
  // buttons share one size.
  CefRefPtr<CefView> location =
      window->GetViewForID(ViewsWindow::ID_URL_TEXTFIELD);
  ASSERT_TRUE(location->AsTextfield());
  const CefRect back =
      window->GetViewForID(ViewsWindow::ID_BACK_BUTTON)->GetBounds();
  for (int id : {ViewsWindow::ID_FORWARD_BUTTON, ViewsWindow::ID_RELOAD_BUTTON,
                 ViewsWindow::ID_STOP_BUTTON}) {
    const CefRect bounds = window->GetViewForID(id)->GetBounds();
    EXPECT_EQ(back.width, bounds.width) << id;
    EXPECT_EQ(back.height, bounds.height) << id;
  }
  const CefRect menu =
      window->GetViewForID(ViewsWindow::ID_MENU_BUTTON)->GetBounds();
  EXPECT_GT(location->GetBounds().width, back.width);

  const CefSize minimum = views_window->GetMinimumSize(window);
  EXPECT_EQ(4 * back.width + menu.width + 100, minimum.width);
  EXPECT_EQ(toolbar_bounds.height + 100, minimum.height);
}

INSTANTIATE_TEST_SUITE_P(
    Windows,
    WindowLayoutTest,
    testing::Values(
        LayoutCase{"Controls", {}, true, false},
        LayoutCase{"BottomControls", {"use-bottom-controls"}, true, true},
        LayoutCase{"NoControls", {"hide-controls"}, false, false}),
    [](const testing::TestParamInfo<LayoutCase>& info) {
      return std::string(info.param.name);
    });

TEST(WindowToolbarTest, ButtonsFollowLoadingAndHistory) {
  const std::string first = PageUrl("First");
  const std::string second = PageUrl("Second");
  OpenWindow open(ConfigFor(first));
  ASSERT_TRUE(open.ready());
  ASSERT_TRUE(open.WaitForPage(first));
  CefRefPtr<CefWindow> window = open.window();
  CefRefPtr<ViewsWindow> views_window = open.views_window();

  auto states = [&window] {
    return std::vector<bool>{IsEnabled(window, ViewsWindow::ID_BACK_BUTTON),
                             IsEnabled(window, ViewsWindow::ID_FORWARD_BUTTON),
                             IsEnabled(window, ViewsWindow::ID_RELOAD_BUTTON),
                             IsEnabled(window, ViewsWindow::ID_STOP_BUTTON)};
  };
  // Back, forward, reload, stop.
  EXPECT_TRUE(RunUntil([&] {
    return states() == std::vector<bool>{false, false, true, false};
  }));
  EXPECT_EQ("First", views_window->GetLastTitle());

  // Return in the address field loads the typed address.
  CefRefPtr<CefTextfield> address =
      window->GetViewForID(ViewsWindow::ID_URL_TEXTFIELD)->AsTextfield();
  EXPECT_EQ(first, address->GetText().ToString());
  address->SetText(second);
  CefKeyEvent return_key;
  return_key.type = KEYEVENT_RAWKEYDOWN;
  return_key.windows_key_code = 13;
  EXPECT_TRUE(views_window->OnKeyEvent(address, return_key));
  ASSERT_TRUE(open.WaitForPage(second));
  EXPECT_TRUE(RunUntil([&] {
    return states() == std::vector<bool>{true, false, true, false};
  }));
  EXPECT_EQ("Second", views_window->GetLastTitle());
  EXPECT_EQ(second, address->GetText().ToString());

  // Back.
  views_window->OnButtonPressed(
      window->GetViewForID(ViewsWindow::ID_BACK_BUTTON)->AsButton());
  ASSERT_TRUE(open.WaitForPage(first));
  EXPECT_TRUE(RunUntil([&] {
    return states() == std::vector<bool>{false, true, true, false};
  }));

  // While a page loads only Stop is offered.
  views_window->SetLoadingState(true, false, true);
  EXPECT_EQ((std::vector<bool>{false, true, false, true}), states());

  // Return with an empty field is consumed and loads nothing.
  address->SetText("");
  EXPECT_TRUE(views_window->OnKeyEvent(address, return_key));
  RunUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(first, open.browser()->GetMainFrame()->GetURL().ToString());
}

TEST(WindowRestoreTest, WindowClosedMaximisedReopensMaximised) {
  {
    OpenWindow open(ConfigFor(PageUrl("Restore")));
    ASSERT_TRUE(open.ready());
    open.root()->Show(RootWindow::ShowMaximized);
    ASSERT_TRUE(RunUntil([&] { return open.window()->IsMaximized(); }));
  }
  {
    OpenWindow open(ConfigFor(PageUrl("Restore")));
    ASSERT_TRUE(open.ready());
    EXPECT_EQ(CEF_SHOW_STATE_MAXIMIZED, open.root()->GetInitialShowState());
    EXPECT_TRUE(RunUntil([&] { return open.window()->IsMaximized(); }));

    // Leave a normal window behind for the other tests.
    open.window()->Restore();
    ASSERT_TRUE(RunUntil([&] { return !open.window()->IsMaximized(); }));
  }
  OpenWindow open(ConfigFor(PageUrl("Restore")));
  ASSERT_TRUE(open.ready());
  EXPECT_EQ(CEF_SHOW_STATE_NORMAL, open.root()->GetInitialShowState());
}

TEST(WindowRestoreTest, BoundsOffScreenAreConstrainedToTheDisplay) {
  OpenWindow open(ConfigFor(PageUrl("Bounds")));
  ASSERT_TRUE(open.ready());
  const CefRect work_area = open.window()->GetDisplay()->GetWorkArea();
  open.root()->SetBounds(work_area.x - 5000, work_area.y - 5000, 400, 300,
                         false);
  EXPECT_TRUE(RunUntil([&] {
    const CefRect bounds = open.window()->GetBoundsInScreen();
    return bounds.x >= work_area.x && bounds.y >= work_area.y &&
           bounds.x + bounds.width <= work_area.x + work_area.width &&
           bounds.y + bounds.height <= work_area.y + work_area.height;
  }));
}

TEST(WindowCloseTest, ClosesWhenTheOwnBrowserConsents) {
  OpenWindow open(ConfigFor(PageUrl("Consent")));
  ASSERT_TRUE(open.ready());
  ASSERT_TRUE(open.WaitForPage(PageUrl("Consent")));
  // The engine asks CanClose(), which asks the page.
  open.window()->Close();
  EXPECT_TRUE(RunUntil([&] { return open.closed(); }));
}

TEST(WindowCloseTest, AClosedWindowIsReleased) {
  CefRefPtr<ViewsWindow> views_window;
  {
    OpenWindow open(ConfigFor(PageUrl("Released")));
    ASSERT_TRUE(open.ready());
    ASSERT_TRUE(open.WaitForPage(PageUrl("Released")));
    views_window = open.views_window();
    ASSERT_TRUE(open.CloseAndWait());
  }
  // Nothing but this test holds the window object any more.
  EXPECT_TRUE(RunUntil([&] { return views_window->HasOneRef(); }));
}

TEST(WindowCloseTest, HidesInsteadOfClosingUntilTheApplicationCloses) {
  OpenWindow open(ConfigFor(PageUrl("Hidden"), {"hide-window-on-close"}));
  ASSERT_TRUE(open.ready());
  ASSERT_TRUE(open.WaitForPage(PageUrl("Hidden")));
  open.window()->Close();
  EXPECT_TRUE(RunUntil([&] { return !open.window()->IsVisible(); }));
  EXPECT_FALSE(open.closed());
  ASSERT_TRUE(open.views_window());

  // The application's own close is never turned into hiding.
  EXPECT_TRUE(open.CloseAndWait(/*force=*/false));
}

TEST(WindowFullscreenTest, FullscreenHidesTheToolbarUntilItEnds) {
  OpenWindow open(ConfigFor(PageUrl("Fullscreen")));
  ASSERT_TRUE(open.ready());
  CefRefPtr<CefWindow> window = open.window();
  CefRefPtr<CefView> toolbar = window->GetChildViewAt(0);
  ASSERT_TRUE(toolbar->IsVisible());

  window->SetFullscreen(true);
  EXPECT_TRUE(RunUntil(
      [&] { return window->IsFullscreen() && !toolbar->IsVisible(); }));
  cef_show_state_t show_state = CEF_SHOW_STATE_NORMAL;
  std::optional<CefRect> bounds;
  EXPECT_TRUE(
      open.views_window()->GetWindowRestorePreferences(show_state, bounds));
  EXPECT_EQ(CEF_SHOW_STATE_FULLSCREEN, show_state);

  window->SetFullscreen(false);
  EXPECT_TRUE(RunUntil(
      [&] { return !window->IsFullscreen() && toolbar->IsVisible(); }));
}

// The root window that hosts the page at |url| in its own browser, among
// the browsers created after |after_browser_id|.
scoped_refptr<RootWindow> FindWindowShowing(const std::string& url,
                                            int after_browser_id) {
  RootWindowManager* manager = MainContext::Get()->GetRootWindowManager();
  for (int id = after_browser_id + 1; id <= after_browser_id + 20; ++id) {
    scoped_refptr<RootWindow> root = manager->GetWindowForBrowser(id);
    if (root && root->GetBrowser() &&
        root->GetBrowser()->GetMainFrame()->GetURL().ToString() == url) {
      return root;
    }
  }
  return nullptr;
}

TEST(WindowPopupTest, ALinkToANewWindowOpensAViewsWindowWithItsToolbar) {
  const std::string popup_url = PageUrl("PopupPage");
  const std::string path = std::string(getenv("HOME")) + "/Opener.html";
  std::ofstream(path) << "<!DOCTYPE html><html><head><title>Opener</title>"
                      << "</head><body style='margin:0'><a href='" << popup_url
                      << "' target='_blank' style='display:block;height:100vh'"
                      << ">open</a></body></html>";
  const std::string opener_url = "file://" + path;
  OpenWindow open(ConfigFor(opener_url));
  ASSERT_TRUE(open.ready());
  ASSERT_TRUE(open.WaitForPage(opener_url));

  // A click in the page, below the toolbar.
  const CefRect content = open.window()
                              ->GetViewForID(ViewsWindow::ID_BROWSER_VIEW)
                              ->GetBoundsInScreen();
  const CefRect window_bounds = open.window()->GetBoundsInScreen();
  // On a busy machine the first click can reach the window before it takes
  // input; click again until the popup shows.
  scoped_refptr<RootWindow> popup;
  for (int attempt = 0; attempt < 5 && !popup; ++attempt) {
    open.views_window()->TestSendMouseClick(
        content.x - window_bounds.x + content.width / 2,
        content.y - window_bounds.y + content.height / 2, false);
    RunUntil(
        [&] {
          popup = FindWindowShowing(popup_url, open.browser()->GetIdentifier());
          return !!popup;
        },
        std::chrono::milliseconds(5000));
  }
  ASSERT_TRUE(popup);
  auto* popup_root = static_cast<RootWindowViews*>(popup.get());
  ASSERT_TRUE(popup_root->IsViewsHosted());
  ASSERT_TRUE(RunUntil([&] { return !!popup_root->GetViewsWindow(); }));
  CefRefPtr<CefWindow> popup_window = popup_root->GetViewsWindow()->GetWindow();
  EXPECT_TRUE(popup_window->GetViewForID(ViewsWindow::ID_URL_TEXTFIELD));
  EXPECT_TRUE(popup_window->GetViewForID(ViewsWindow::ID_MENU_BUTTON));
  // The opener stays where it was.
  EXPECT_EQ(opener_url, open.browser()->GetMainFrame()->GetURL().ToString());

  popup_root->Close(true);
  EXPECT_TRUE(RunUntil([&] { return !popup_root->GetBrowser(); }));
}

CefKeyEvent KeyDown(int key_code, uint32_t modifiers) {
  CefKeyEvent event;
  event.type = KEYEVENT_RAWKEYDOWN;
  event.windows_key_code = key_code;
  event.modifiers = modifiers;
  return event;
}

constexpr uint32_t kCtrl = EVENTFLAG_COMMAND_DOWN;  // Ctrl plays Command.
constexpr uint32_t kShift = EVENTFLAG_SHIFT_DOWN;
constexpr uint32_t kAlt = EVENTFLAG_ALT_DOWN;

TEST(WindowShortcutTest, CtrlKeysOfAWindowWithoutTabs) {
  const std::string first = PageUrl("KeysFirst");
  const std::string second = PageUrl("KeysSecond");
  OpenWindow open(ConfigFor(first));
  ASSERT_TRUE(open.ready());
  ASSERT_TRUE(open.WaitForPage(first));
  CefRefPtr<CefWindow> window = open.window();
  CefRefPtr<ViewsWindow> views_window = open.views_window();
  open.browser()->GetMainFrame()->LoadURL(second);
  ASSERT_TRUE(open.WaitForPage(second));

  // Ctrl+[ and Ctrl+] go back and forward.
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown(219, kCtrl)));
  ASSERT_TRUE(open.WaitForPage(first));
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown(221, kCtrl)));
  ASSERT_TRUE(open.WaitForPage(second));

  // Keys for the tabs and the sidebar are not taken by a window without
  // them, nor are Ctrl keys held with Alt, nor plain keys.
  const struct {
    int key_code;
    uint32_t modifiers;
    bool consumed;
  } cases[] = {
      {'S', kCtrl | kShift, false}, {'T', kCtrl | kShift, false},
      {'1', kCtrl, false},          {'9', kCtrl, false},
      {'R', kCtrl | kAlt, false},   {'R', 0, false},
      {'D', kCtrl, true},           {'I', kCtrl | kAlt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.consumed, views_window->OnKeyEvent(
                              window, KeyDown(c.key_code, c.modifiers)))
        << c.key_code << " " << c.modifiers;
  }

  // Ctrl+L selects the address, so that what is typed next replaces it.
  CefRefPtr<CefTextfield> address =
      window->GetViewForID(ViewsWindow::ID_URL_TEXTFIELD)->AsTextfield();
  ASSERT_TRUE(address);
  ASSERT_FALSE(address->HasSelection());
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown('L', kCtrl)));
  EXPECT_EQ(second, address->GetSelectedText().ToString());

  // Ctrl+W closes the window.
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown('W', kCtrl)));
  EXPECT_TRUE(RunUntil([&] { return open.closed(); }));
}

// The keys Linux users press do the same commands as the Ctrl forms.
TEST(WindowShortcutTest, LinuxKeysOfAWindowWithoutTabs) {
  const std::string first = PageUrl("LinuxKeysFirst");
  const std::string second = PageUrl("LinuxKeysSecond");
  OpenWindow open(ConfigFor(first));
  ASSERT_TRUE(open.ready());
  ASSERT_TRUE(open.WaitForPage(first));
  CefRefPtr<CefWindow> window = open.window();
  CefRefPtr<ViewsWindow> views_window = open.views_window();
  CefRefPtr<CefBrowserHost> host = open.browser()->GetHost();
  open.browser()->GetMainFrame()->LoadURL(second);
  ASSERT_TRUE(open.WaitForPage(second));

  constexpr int kLeft = 37, kRight = 39, kEscape = 27, kF5 = 116, kF11 = 122;
  constexpr int kPlus = 187, kMinus = 189;
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown(kLeft, kAlt)));
  ASSERT_TRUE(open.WaitForPage(first));
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown(kRight, kAlt)));
  ASSERT_TRUE(open.WaitForPage(second));
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown(kF5, 0)));
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown(kF5, kCtrl)));
  ASSERT_TRUE(RunUntil([&] { return !open.browser()->IsLoading(); }));
  // Escape is left to the page when nothing loads.
  EXPECT_FALSE(views_window->OnKeyEvent(window, KeyDown(kEscape, 0)));

  // Zoom in, out and back, a zoom made otherwise included.
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown(kPlus, kCtrl)));
  EXPECT_TRUE(RunUntil([&] { return host->GetZoomLevel() > 0; }));
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown(kMinus, kCtrl)));
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown(kMinus, kCtrl)));
  EXPECT_TRUE(RunUntil([&] { return host->GetZoomLevel() < 0; }));
  host->SetZoomLevel(1.7);
  EXPECT_TRUE(RunUntil([&] { return host->GetZoomLevel() > 1; }));
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown('0', kCtrl)));
  EXPECT_TRUE(RunUntil([&] { return host->GetZoomLevel() == 0; }));

  // F11 puts the window in full screen and takes it out again.
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown(kF11, 0)));
  EXPECT_TRUE(RunUntil([&] { return window->IsFullscreen(); }));
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown(kF11, 0)));
  EXPECT_TRUE(RunUntil([&] { return !window->IsFullscreen(); }));

  // F12 and Ctrl+Shift+I open the developer tools.
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown(123, 0)));
  EXPECT_TRUE(RunUntil([&] { return host->HasDevTools(); }));
  host->CloseDevTools();
  EXPECT_TRUE(RunUntil([&] { return !host->HasDevTools(); }));
  EXPECT_TRUE(views_window->OnKeyEvent(window, KeyDown('I', kCtrl | kShift)));
  EXPECT_TRUE(RunUntil([&] { return host->HasDevTools(); }));
  host->CloseDevTools();
  EXPECT_TRUE(RunUntil([&] { return !host->HasDevTools(); }));
}

// F12 asks the client where the developer tools go: the root window manager
// opens a DevTools window of their own, and Ctrl+W there closes only it.
TEST(WindowDevToolsTest, F12OpensADevToolsWindowThatCtrlWCloses) {
  const std::string url = PageUrl("Inspected");
  OpenWindow open(ConfigFor(url));
  ASSERT_TRUE(open.ready());
  ASSERT_TRUE(open.WaitForPage(url));
  CefRefPtr<CefBrowserHost> host = open.browser()->GetHost();
  constexpr int kF12 = 123;
  EXPECT_TRUE(open.views_window()->OnKeyEvent(open.window(), KeyDown(kF12, 0)));

  RootWindowManager* manager = MainContext::Get()->GetRootWindowManager();
  scoped_refptr<RootWindow> tools;
  ASSERT_TRUE(RunUntil([&] {
    for (int id = open.browser()->GetIdentifier() + 1;
         !tools && id <= open.browser()->GetIdentifier() + 20; ++id) {
      scoped_refptr<RootWindow> root = manager->GetWindowForBrowser(id);
      if (root && root->GetBrowser() &&
          root->GetBrowser()->GetMainFrame()->GetURL().ToString().rfind(
              "devtools://", 0) == 0) {
        tools = root;
      }
    }
    return tools != nullptr;
  }));
  EXPECT_TRUE(host->HasDevTools());
  EXPECT_TRUE(tools->GetBrowser()->IsPopup());
  CefRefPtr<ViewsWindow> tools_window =
      static_cast<RootWindowViews*>(tools.get())->GetViewsWindow();
  ASSERT_TRUE(tools_window);
  EXPECT_FALSE(tools_window->SupportsWindowRestore());
  // A second F12 brings the same window forward.
  EXPECT_TRUE(open.views_window()->OnKeyEvent(open.window(), KeyDown(kF12, 0)));
  const int tools_id = tools->GetBrowser()->GetIdentifier();

  EXPECT_TRUE(
      tools_window->OnKeyEvent(tools_window->GetWindow(), KeyDown('W', kCtrl)));
  EXPECT_TRUE(RunUntil([&] {
    return !manager->GetWindowForBrowser(tools_id) && !host->HasDevTools();
  }));
  EXPECT_FALSE(open.closed());
  EXPECT_EQ(url, open.browser()->GetMainFrame()->GetURL().ToString());
}

// The tabs' window makes no window for the developer tools of a tab: F12
// opens them in the engine's own window, inspecting the active tab.
class TabbedWindowDevToolsTest : public window_test::TabbedWindowTest {};

bool DevToolsWindowShown() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle().startsWith("DevTools"))
      return true;
  }
  return false;
}

TEST_F(TabbedWindowDevToolsTest, F12InspectsTheActiveTabInTheEnginesWindow) {
  CefRefPtr<CefBrowser> tab = tabs_->GetActiveBrowser();
  ASSERT_TRUE(tab);
  constexpr int kF12 = 123;
  EXPECT_TRUE(views_->OnKeyEvent(views_->GetWindow(), KeyDown(kF12, 0)));
  EXPECT_TRUE(RunUntil(
      [&] { return tab->GetHost()->HasDevTools() && DevToolsWindowShown(); }));
  tab->GetHost()->CloseDevTools();
  EXPECT_TRUE(RunUntil([&] {
    return !tab->GetHost()->HasDevTools() && !DevToolsWindowShown();
  }));
}

// The address field hands the page the keys after Return, drops an edit on
// Escape, and shows the start of an address (its host) when not editing.
TEST(WindowAddressTest, AddressFieldFocusEscapeAndStartOfTheAddress) {
  const std::string first = PageUrl("AddressFirst");
  const std::string second =
      PageUrl("AddressSecondWithAVeryLongNameThatDoesNotFitTheNarrowField");
  OpenWindow open(ConfigFor(first));
  ASSERT_TRUE(open.ready());
  ASSERT_TRUE(open.WaitForPage(first));
  CefRefPtr<CefWindow> window = open.window();
  CefRefPtr<ViewsWindow> views_window = open.views_window();
  CefRefPtr<CefTextfield> address =
      window->GetViewForID(ViewsWindow::ID_URL_TEXTFIELD)->AsTextfield();
  CefRefPtr<CefView> page = window->GetViewForID(ViewsWindow::ID_BROWSER_VIEW);
  window->Activate();
  address->RequestFocus();
  ASSERT_TRUE(RunUntil([&] { return address->HasFocus(); }));

  address->SetText(second);
  constexpr int kReturn = 13, kEscape = 27;
  EXPECT_TRUE(views_window->OnKeyEvent(address, KeyDown(kReturn, 0)));
  ASSERT_TRUE(open.WaitForPage(second));
  EXPECT_TRUE(RunUntil([&] { return page->HasFocus(); }));
  EXPECT_FALSE(address->HasFocus());
  EXPECT_EQ(second, address->GetText().ToString());
  EXPECT_EQ(0u, address->GetCursorPosition());

  address->RequestFocus();
  ASSERT_TRUE(RunUntil([&] { return address->HasFocus(); }));
  address->SetText("half typed");
  EXPECT_TRUE(views_window->OnKeyEvent(address, KeyDown(kEscape, 0)));
  EXPECT_EQ(second, address->GetText().ToString());
  EXPECT_TRUE(address->HasFocus());
}

TEST(WindowImagesTest, AMissingDefaultImageIsDrawnInstead) {
  // An open window keeps the manager's shared cache alive.
  OpenWindow first(ConfigFor(PageUrl("ImagesFirst")));
  ASSERT_TRUE(first.ready());

  // The shared cache now remembers "menu_icon" as an image that failed to
  // load.
  scoped_refptr<ImageCache> cache =
      MainContext::Get()->GetRootWindowManager()->GetImageCache();
  bool loaded = false;
  ImageCache::ImageInfo broken = ImageCache::ImageInfo::Create2x(
      "menu_icon", "/nonexistent/menu_icon.1x.png",
      "/nonexistent/menu_icon.2x.png", /*internal=*/false);
  broken.force_reload_ = true;
  cache->LoadImages(
      {broken},
      base::BindOnce(
          [](bool* loaded, const ImageCache::ImageSet&) { *loaded = true; },
          &loaded));
  ASSERT_TRUE(RunUntil([&] { return loaded; }));
  ASSERT_FALSE(cache->GetCachedImage("menu_icon"));

  // The window still opens, with a drawn menu icon.
  OpenWindow open(ConfigFor(PageUrl("Images")));
  ASSERT_TRUE(open.ready());
  CefRefPtr<CefImage> menu_icon = cache->GetCachedImage("menu_icon");
  ASSERT_TRUE(menu_icon);
  EXPECT_EQ(16u, menu_icon->GetWidth());
  EXPECT_TRUE(open.window()->GetViewForID(ViewsWindow::ID_MENU_BUTTON));
}

// Runs in a fresh process of its own: the main loop is run, and quit, only
// there, so no other test's closing windows can have asked it to quit.
void RunLoopUntilTheLastWindowCloses() {
  OpenWindow open(ConfigFor(PageUrl("Last")));
  if (!open.ready()) {
    std::_Exit(2);
  }
  // Should the manager never end the loop, end the process instead.
  CefPostDelayedTask(TID_UI, base::BindOnce([] { std::_Exit(3); }), 30000);

  open.root()->Close(false);
  MainMessageLoop::Get()->Run();
  std::_Exit(open.closed() ? 0 : 4);
}

// A link or file dragged into the page is refused in the browser's own
// words, titled with its name: not as an alert of the page, which would
// carry the site's name, read as the site's words and be the page's to
// answer.
TEST(WindowDragTest, ARefusedDragIsToldInTheBrowsersOwnMessage) {
  OpenWindow open(ConfigFor(PageUrl("Dragged")));
  ASSERT_TRUE(open.ready());
  ASSERT_TRUE(open.WaitForPage(PageUrl("Dragged")));
  CefRefPtr<CefBrowser> browser = open.browser();
  CefRefPtr<CefDragData> link = CefDragData::Create();
  link->SetLinkURL("https://shop.example/");
  CefRefPtr<CefDragHandler> drags =
      browser->GetHost()->GetClient()->GetDragHandler();
  ASSERT_TRUE(drags);
  EXPECT_TRUE(drags->OnDragEnter(browser, link, DRAG_OPERATION_LINK));

  QMessageBox* message = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      for (QMessageBox* box : widget->findChildren<QMessageBox*>()) {
        if (box->text().contains("dragging")) {
          message = box;
        }
      }
    }
    return message != nullptr;
  }));
  EXPECT_EQ("Pennyloom", message->windowTitle().toStdString());
  EXPECT_EQ("Pennyloom blocks dragging of URLs and files",
            message->text().toStdString());
  message->close();
}

TEST(WindowCloseTest, TheLastWindowClosingEndsTheMainLoop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunLoopUntilTheLastWindowCloses(), testing::ExitedWithCode(0),
              "");
}

}  // namespace
}  // namespace client
