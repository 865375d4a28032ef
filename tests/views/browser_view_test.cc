// Browser views: the browser exists once the view is in a window, and goes
// away with the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWidget>
#include <QScreen>
#include <QWidget>

#include "browser/hidden_view_memory.h"
#include "include/cef_client.h"
#include "include/cef_display_handler.h"
#include "include/cef_life_span_handler.h"
#include "include/cef_request_context.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_window.h"
#include "support/page_clicks.h"
#include "views_test_util.h"

using views_test::EventLog;
using views_test::RecordingWindowDelegate;

namespace {

class TitleClient : public CefClient,
                    public CefDisplayHandler,
                    public CefLifeSpanHandler {
 public:
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& new_title) override {
    title = new_title.ToString();
  }
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override { closed = true; }

  std::string title;
  bool closed = false;

 private:
  IMPLEMENT_REFCOUNTING(TitleClient);
};

class BrowserViewDelegate : public CefBrowserViewDelegate {
 public:
  void OnBrowserCreated(CefRefPtr<CefBrowserView> browser_view,
                        CefRefPtr<CefBrowser> browser) override {
    created = browser;
  }
  void OnWindowChanged(CefRefPtr<CefView> view, bool added) override {
    if (added)
      browser_when_added = view->AsBrowserView()->GetBrowser();
  }
  cef_runtime_style_t GetBrowserRuntimeStyle() override { return style; }

  cef_runtime_style_t style = CEF_RUNTIME_STYLE_DEFAULT;
  CefRefPtr<CefBrowser> created;
  CefRefPtr<CefBrowser> browser_when_added;

 private:
  IMPLEMENT_REFCOUNTING(BrowserViewDelegate);
};

TEST(ViewsBrowserViewTest, BrowserIsCreatedWhenTheViewJoinsAWindow) {
  CefRefPtr<TitleClient> client = new TitleClient();
  CefRefPtr<BrowserViewDelegate> view_delegate = new BrowserViewDelegate();
  view_delegate->style = CEF_RUNTIME_STYLE_ALLOY;
  CefRefPtr<CefBrowserView> view = CefBrowserView::CreateBrowserView(
      client, "data:text/html,<title>Views page</title>hello",
      CefBrowserSettings(), nullptr, nullptr, view_delegate);
  ASSERT_TRUE(view);
  EXPECT_EQ(CEF_RUNTIME_STYLE_ALLOY, view->GetRuntimeStyle());
  EXPECT_FALSE(view->GetBrowser());
  EXPECT_FALSE(view->GetChromeToolbar());

  EventLog log;
  CefRefPtr<RecordingWindowDelegate> delegate =
      new RecordingWindowDelegate(&log);
  delegate->on_created = [view](CefRefPtr<CefWindow> window) {
    window->AddChildView(view);
  };
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(delegate);
  window->Show();
  ASSERT_TRUE(view->GetBrowser());
  // The browser exists by the time the delegate hears the view was added.
  EXPECT_TRUE(view_delegate->browser_when_added);
  EXPECT_TRUE(view_delegate->created->IsSame(view->GetBrowser()));
  EXPECT_TRUE(CefBrowserView::GetForBrowser(view->GetBrowser())->IsSame(view));
  EXPECT_TRUE(views_test::WaitFor(
      [client]() { return client->title == "Views page"; }));
  EXPECT_EQ(CefRect(0, 0, 400, 300), view->GetBounds());

  views_test::CloseAndWait(window);
  EXPECT_TRUE(views_test::WaitFor([client]() { return client->closed; }));
  EXPECT_FALSE(view->GetBrowser());
}

class DestroyedViewDelegate : public CefBrowserViewDelegate {
 public:
  void OnBrowserDestroyed(CefRefPtr<CefBrowserView> browser_view,
                          CefRefPtr<CefBrowser> browser) override {
    destroyed = true;
  }
  bool destroyed = false;

 private:
  IMPLEMENT_REFCOUNTING(DestroyedViewDelegate);
};

// A page closing itself ends its own browser. Only the window's own browser
// view (the first to join it) takes the window with it: a page in any other
// browser view of the window (a tab, a panel) goes alone, and its view's
// delegate hears of it.
TEST(ViewsBrowserViewTest, APageClosesItsWindowOnlyFromTheWindowsOwnView) {
  // Pages that have not navigated since they were made may close themselves.
  const std::string page = "data:text/html,<title>Closable</title>";
  CefRefPtr<TitleClient> own_client = new TitleClient();
  CefRefPtr<CefBrowserView> own = CefBrowserView::CreateBrowserView(
      own_client, page, CefBrowserSettings(), nullptr, nullptr, nullptr);
  CefRefPtr<TitleClient> tab_client = new TitleClient();
  CefRefPtr<DestroyedViewDelegate> tab_delegate = new DestroyedViewDelegate();
  CefRefPtr<CefBrowserView> tab = CefBrowserView::CreateBrowserView(
      tab_client, page, CefBrowserSettings(), nullptr, nullptr, tab_delegate);

  EventLog log;
  CefRefPtr<RecordingWindowDelegate> delegate =
      new RecordingWindowDelegate(&log);
  delegate->on_created = [own, tab](CefRefPtr<CefWindow> window) {
    window->AddChildView(own);
    window->AddChildView(tab);
  };
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(delegate);
  window->Show();
  ASSERT_TRUE(views_test::WaitFor([&]() {
    return own_client->title == "Closable" && tab_client->title == "Closable";
  }));

  tab->GetBrowser()->GetMainFrame()->ExecuteJavaScript("window.close()", "", 0);
  EXPECT_TRUE(views_test::WaitFor([&]() { return tab_delegate->destroyed; }));
  EXPECT_TRUE(tab_client->closed);
  EXPECT_FALSE(tab->GetBrowser());
  EXPECT_FALSE(log.Contains("Window:OnWindowClosing"));
  EXPECT_FALSE(window->IsClosed());
  EXPECT_FALSE(own_client->closed);

  own->GetBrowser()->GetMainFrame()->ExecuteJavaScript("window.close()", "", 0);
  EXPECT_TRUE(views_test::WaitFor(
      [&]() { return log.Contains("Window:OnWindowDestroyed"); }));
  EXPECT_TRUE(own_client->closed);
}

TEST(ViewsBrowserViewTest, DefaultStyleReportsChrome) {
  CefRefPtr<CefBrowserView> view = CefBrowserView::CreateBrowserView(
      new TitleClient(), "about:blank", CefBrowserSettings(), nullptr, nullptr,
      new BrowserViewDelegate());
  EXPECT_EQ(CEF_RUNTIME_STYLE_CHROME, view->GetRuntimeStyle());
  EXPECT_EQ(CefSize(0, 0), view->GetPreferredSize());
}

}  // namespace

namespace {

// Places popups of its browser view in windows of their own.
class PopupPlacingDelegate : public CefBrowserViewDelegate {
 public:
  CefRefPtr<CefBrowserViewDelegate> GetDelegateForPopupBrowserView(
      CefRefPtr<CefBrowserView> browser_view,
      const CefBrowserSettings& settings,
      CefRefPtr<CefClient> client,
      bool is_devtools) override {
    asked_for_popup_delegate = true;
    popup_delegate = new BrowserViewDelegate();
    return popup_delegate;
  }
  bool OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> browser_view,
                                 CefRefPtr<CefBrowserView> popup_browser_view,
                                 bool is_devtools) override {
    popup_view = popup_browser_view;
    CefRefPtr<views_test::RecordingWindowDelegate> window_delegate =
        new views_test::RecordingWindowDelegate(&log);
    window_delegate->on_created =
        [popup_browser_view](CefRefPtr<CefWindow> window) {
          window->AddChildView(popup_browser_view);
          window->Show();
        };
    popup_window = CefWindow::CreateTopLevelWindow(window_delegate);
    return true;
  }

  views_test::EventLog log;
  bool asked_for_popup_delegate = false;
  CefRefPtr<BrowserViewDelegate> popup_delegate;
  CefRefPtr<CefBrowserView> popup_view;
  CefRefPtr<CefWindow> popup_window;

 private:
  IMPLEMENT_REFCOUNTING(PopupPlacingDelegate);
};

TEST(ViewsBrowserViewTest, PopupsBecomeBrowserViewsPlacedByTheDelegate) {
  CefRefPtr<TitleClient> client = new TitleClient();
  CefRefPtr<PopupPlacingDelegate> view_delegate = new PopupPlacingDelegate();
  const std::string opener =
      "data:text/html,<title>Opener</title><script>"
      "window.open('about:blank', 'popup', 'width=300,height=200');"
      "</script>";
  // The opener opens its popup without a click: its origin allows it.
  CefRequestContext::GetGlobalContext()->SetContentSetting(
      opener, opener, CEF_CONTENT_SETTING_TYPE_POPUPS,
      CEF_CONTENT_SETTING_VALUE_ALLOW);
  CefRefPtr<CefBrowserView> view = CefBrowserView::CreateBrowserView(
      client, opener, CefBrowserSettings(), nullptr, nullptr, view_delegate);
  EventLog log;
  CefRefPtr<RecordingWindowDelegate> delegate =
      new RecordingWindowDelegate(&log);
  delegate->on_created = [view](CefRefPtr<CefWindow> window) {
    window->AddChildView(view);
  };
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(delegate);
  window->Show();
  ASSERT_TRUE(views_test::WaitFor(
      [view_delegate]() { return view_delegate->popup_view != nullptr; }));
  EXPECT_TRUE(view_delegate->asked_for_popup_delegate);
  CefRefPtr<CefBrowser> popup = view_delegate->popup_view->GetBrowser();
  ASSERT_TRUE(popup);
  EXPECT_TRUE(view_delegate->popup_delegate->created->IsSame(popup));
  EXPECT_TRUE(
      CefBrowserView::GetForBrowser(popup)->IsSame(view_delegate->popup_view));
  EXPECT_TRUE(view_delegate->popup_view->GetWindow()->IsSame(
      view_delegate->popup_window));

  views_test::CloseAndWait(view_delegate->popup_window);
  views_test::CloseAndWait(window);
}

}  // namespace

namespace {

// A key the page leaves alone comes back to the window after the page saw
// it; a high-priority accelerator fires before the page.
TEST(ViewsBrowserViewTest, PageKeysReachTheWindowAfterThePage) {
  CefRefPtr<TitleClient> client = new TitleClient();
  CefRefPtr<CefBrowserView> view = CefBrowserView::CreateBrowserView(
      client, "data:text/html,<title>Keys</title><p>keys</p>",
      CefBrowserSettings(), nullptr, nullptr, new BrowserViewDelegate());
  EventLog log;
  CefRefPtr<RecordingWindowDelegate> delegate =
      new RecordingWindowDelegate(&log);
  delegate->on_created = [view](CefRefPtr<CefWindow> window) {
    window->AddChildView(view);
    window->SetAccelerator(7, 'K', false, true, false, true);
  };
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(delegate);
  window->Show();
  ASSERT_TRUE(
      views_test::WaitFor([client]() { return client->title == "Keys"; }));
  auto* host = static_cast<QWidget*>(window->GetWindowHandle());
  host->activateWindow();
  view->RequestFocus();
  ASSERT_TRUE(views_test::WaitFor([view]() { return view->HasFocus(); }));
  QWidget* target = QApplication::focusWidget();
  ASSERT_TRUE(target);

  auto press = [target](int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier);
    QApplication::sendEvent(target, &event);
  };
  press(Qt::Key_K);
  EXPECT_EQ(std::vector<int>{7}, delegate->accelerators);
  press(Qt::Key_L);
  EXPECT_TRUE(views_test::WaitFor([delegate]() {
    for (const CefKeyEvent& event : delegate->key_events) {
      if (event.windows_key_code == 'L' &&
          (event.modifiers & EVENTFLAG_COMMAND_DOWN)) {
        return true;
      }
    }
    return false;
  }));
  views_test::CloseAndWait(window);
}

// A window whose page is a text field, as large as the page, with the keys;
// what the field holds shows in the title ("<name> <text>").
struct FieldWindow {
  explicit FieldWindow(const std::string& name)
      : name(name),
        client(new TitleClient()),
        view(CefBrowserView::CreateBrowserView(
            client,
            "data:text/html,<title>" + name +
                "</title><textarea style='display:block;width:100%25;"
                "height:100vh' oninput=\"document.title='" +
                name +
                " '%2Bthis.value\"></textarea>"
                "<script>document.querySelector('textarea').focus()</script>",
            CefBrowserSettings(),
            nullptr,
            nullptr,
            new BrowserViewDelegate())),
        delegate(new RecordingWindowDelegate(&log)) {
    CefRefPtr<CefBrowserView> added = view;
    delegate->on_created = [added](CefRefPtr<CefWindow> created) {
      created->AddChildView(added);
    };
    window = CefWindow::CreateTopLevelWindow(delegate);
  }
  QWidget* host() const {
    return static_cast<QWidget*>(window->GetWindowHandle());
  }

  const std::string name;
  EventLog log;
  CefRefPtr<TitleClient> client;
  CefRefPtr<CefBrowserView> view;
  CefRefPtr<RecordingWindowDelegate> delegate;
  CefRefPtr<CefWindow> window;
};

// Sends a key event to |target|; |timestamp| as the display stamps it, or
// 0 for the time it is handled.
void SendKey(QWidget* target,
             QEvent::Type type,
             int key,
             const QString& text,
             bool auto_repeat = false,
             quint64 timestamp = 0) {
  QKeyEvent event(type, key, Qt::NoModifier, text, auto_repeat);
  if (timestamp)
    event.setTimestamp(timestamp);
  QApplication::sendEvent(target, &event);
}

// Presses and releases |key|, typing |text|.
void Type(QWidget* target, int key, const QString& text) {
  SendKey(target, QEvent::KeyPress, key, text);
  SendKey(target, QEvent::KeyRelease, key, text);
}

// A click in the middle of |target|.
void Click(QWidget* target) {
  const QPoint middle = target->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, middle,
                    target->mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, middle,
                      target->mapToGlobal(middle), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

// Shows |window|, makes it the active window and gives its page the keys;
// |keys| is the widget that has them.
void ShowWithTheKeys(FieldWindow& window, QWidget** keys) {
  window.window->Show();
  ASSERT_TRUE(views_test::WaitFor(
      [&window]() { return window.client->title == window.name; }));
  ASSERT_TRUE(test_support::ActivateWindowOf(window.host()));
  window.view->RequestFocus();
  ASSERT_TRUE(
      views_test::WaitFor([&window]() { return window.view->HasFocus(); }));
  *keys = QApplication::focusWidget();
  ASSERT_TRUE(*keys);
}

// How long a window behind another is watched for keys that must not
// reach it: longer than the hold waits for a page to answer (2 s), many
// times its look at its window (a tenth of a second).
constexpr int kWhileBehindMs = 3000;

// Whether |window|'s page took a key within |ms| milliseconds: it watches
// for a key that must not come.
bool KeyLandsWithin(FieldWindow& window, int ms) {
  const std::string before = window.client->title;
  return views_test::WaitFor(
      [&window, &before]() { return window.client->title != before; }, ms);
}

// Keys typed while a window comes to the front are held for it, and are
// that window's alone: the repeats of a key that was down before (the one
// that opened it), flagged or not, are dropped; a press into the window
// the user was in gives that window its keys back at once; the keys held
// until then reach the new window's page once it is in front, never the
// other window's.
TEST(ViewsBrowserViewTest, KeysHeldForAWindowComingGoOnlyToIt) {
  FieldWindow first("First");
  QWidget* first_keys = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowWithTheKeys(first, &first_keys));
  Type(first_keys, Qt::Key_X, "x");
  ASSERT_TRUE(views_test::WaitFor(
      [&first]() { return first.client->title == "First x"; }));

  // The second window opens and its page asks for the keys; in the same
  // moment, before it is in front, the keys still reach the first window.
  FieldWindow second("Second");
  second.window->Show();
  second.view->RequestFocus();
  // The key that opened it repeats: flagged, and as the display sends its
  // repeats, a release and a press at the same moment.
  SendKey(first_keys, QEvent::KeyPress, Qt::Key_N, "n", /*auto_repeat=*/true);
  SendKey(first_keys, QEvent::KeyRelease, Qt::Key_N, "n", false, 240);
  SendKey(first_keys, QEvent::KeyPress, Qt::Key_N, "n", false, 240);
  // Typed for the second window.
  Type(first_keys, Qt::Key_A, "a");
  // The user clicks back into the first window's field and types there.
  Click(first_keys);
  Type(first_keys, Qt::Key_B, "b");
  EXPECT_TRUE(views_test::WaitFor([&first]() {
    return first.client->title == "First xb";
  })) << "the first window did not take the keys typed there: "
      << first.client->title;

  // Its page loaded, the second window still waits behind the first: the
  // keys typed for it wait too, whatever the hold's probes find meanwhile.
  ASSERT_TRUE(views_test::WaitFor(
      [&second]() { return second.client->title == "Second"; }));
  EXPECT_FALSE(KeyLandsWithin(second, kWhileBehindMs))
      << "keys reached the second window in the background: "
      << second.client->title;
  EXPECT_EQ("First xb", first.client->title);

  // The second window in front: its page gets what was typed for it.
  ASSERT_TRUE(test_support::ActivateWindowOf(second.host()));
  EXPECT_TRUE(views_test::WaitFor([&second]() {
    return second.client->title == "Second a";
  })) << second.client->title;
  views_test::Settle();
  EXPECT_EQ("Second a", second.client->title);
  EXPECT_EQ("First xb", first.client->title);
  views_test::CloseAndWait(second.window);
  views_test::CloseAndWait(first.window);
}

// Past the hold's longest waits (10 s for its window to come to the
// front, 2 s for a page to answer), with the user in another window all
// along.
constexpr int kPastTheHoldsTimersMs = 13000;

// The hold's timers end while its window is still behind the one the user
// clicked back into: the keys held until then land neither in the window
// the user is in nor in the one behind, and wait for the user to go there;
// what the user types meanwhile stays where it is typed.
TEST(ViewsBrowserViewTest, HeldKeysWaitForTheirWindowPastTheHoldsTimers) {
  FieldWindow first("First");
  QWidget* first_keys = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowWithTheKeys(first, &first_keys));

  FieldWindow second("Second");
  second.window->Show();
  second.view->RequestFocus();
  Type(first_keys, Qt::Key_A, "a");
  Click(first_keys);
  Type(first_keys, Qt::Key_B, "b");
  ASSERT_TRUE(views_test::WaitFor([&first]() {
    return first.client->title == "First b";
  })) << first.client->title;
  ASSERT_TRUE(views_test::WaitFor(
      [&second]() { return second.client->title == "Second"; }));

  EXPECT_FALSE(KeyLandsWithin(second, kPastTheHoldsTimersMs))
      << "held keys reached the window behind: " << second.client->title;
  EXPECT_EQ("First b", first.client->title)
      << "held keys reached the window the user is in";
  Type(first_keys, Qt::Key_C, "c");
  EXPECT_TRUE(views_test::WaitFor([&first]() {
    return first.client->title == "First bc";
  })) << first.client->title;

  ASSERT_TRUE(test_support::ActivateWindowOf(second.host()));
  EXPECT_TRUE(views_test::WaitFor([&second]() {
    return second.client->title == "Second a";
  })) << second.client->title;
  views_test::Settle();
  EXPECT_EQ("First bc", first.client->title);
  views_test::CloseAndWait(second.window);
  views_test::CloseAndWait(first.window);
}

// Like tabs: of two browser views filling a window, one is shown at a
// time. The hidden one gives back the image its page's scene draws into,
// and when shown again the screen shows its page (not the other one's
// last pixels) at the page's unchanged size.
TEST(ViewsBrowserViewTest, HiddenViewLetsItsSceneImageGoAndShowsItsPageAgain) {
  CefRefPtr<TitleClient> green_client = new TitleClient();
  CefRefPtr<TitleClient> red_client = new TitleClient();
  auto page = [](const char* title, const char* color) {
    return std::string("data:text/html,<title>") + title +
           "</title><body style='margin:0;background:" + color + "'></body>";
  };
  CefRefPtr<CefBrowserView> green = CefBrowserView::CreateBrowserView(
      green_client, page("Green", "rgb(0,128,0)"), CefBrowserSettings(),
      nullptr, nullptr, new BrowserViewDelegate());
  CefRefPtr<CefBrowserView> red = CefBrowserView::CreateBrowserView(
      red_client, page("Red", "rgb(200,0,0)"), CefBrowserSettings(), nullptr,
      nullptr, new BrowserViewDelegate());
  EventLog log;
  CefRefPtr<RecordingWindowDelegate> delegate =
      new RecordingWindowDelegate(&log);
  delegate->on_created = [green, red](CefRefPtr<CefWindow> window) {
    window->AddChildView(green);
    window->AddChildView(red);
    red->SetVisible(false);
  };
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(delegate);
  window->Show();
  ASSERT_TRUE(views_test::WaitFor([green_client, red_client]() {
    return green_client->title == "Green" && red_client->title == "Red";
  }));
  auto* host = static_cast<QWidget*>(window->GetWindowHandle());
  auto screen_shows = [host](const QColor& color) {
    const QPoint center = host->mapToGlobal(host->rect().center());
    const QImage shot =
        host->screen()->grabWindow(0, center.x(), center.y(), 1, 1).toImage();
    return !shot.isNull() && shot.pixelColor(0, 0) == color;
  };
  const QColor green_color(0, 128, 0);
  const QColor red_color(200, 0, 0);
  ASSERT_TRUE(views_test::WaitFor(
      [&screen_shows, green_color]() { return screen_shows(green_color); }));
  auto* green_widget = static_cast<QWidget*>(nullptr);
  for (QQuickWidget* scene : host->findChildren<QQuickWidget*>()) {
    if (scene->isVisible())
      green_widget = scene;
  }
  ASSERT_TRUE(green_widget);
  const QSize green_size = green_widget->size();

  green->SetVisible(false);
  red->SetVisible(true);
  EXPECT_TRUE(views_test::WaitFor(
      [&screen_shows, red_color]() { return screen_shows(red_color); }));
  EXPECT_TRUE(views_test::WaitFor(
      [green_widget]() { return cefqt::SceneImageReleased(green_widget); }));

  red->SetVisible(false);
  green->SetVisible(true);
  EXPECT_FALSE(cefqt::SceneImageReleased(green_widget));
  EXPECT_TRUE(views_test::WaitFor(
      [&screen_shows, green_color]() { return screen_shows(green_color); }));
  EXPECT_EQ(green_size, green_widget->size());
  views_test::CloseAndWait(window);
}

}  // namespace
