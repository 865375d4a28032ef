// Windows: the delegate's questions and notifications in CEF's order,
// closing through CanClose, frameless windows, overlays and window state.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPixmapCache>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <optional>
#include <string>

#include "include/cef_image.h"
#include "include/views/cef_window.h"
#include "qt/dialogs/window_modality.h"
#include "qt/views/window_impl.h"
#include "views_test_util.h"

using views_test::EventLog;
using views_test::RecordingWindowDelegate;
using views_test::SizedViewDelegate;

namespace {

// The one log is handed to the window's delegate and to both views' delegates, so entries from all
// three fall into one sequence and their order can be compared by index.
TEST(ViewsWindowTest, CreationAsksInOrderThenNotifiesTheViewTree) {
  EventLog log;
  CefRefPtr<RecordingWindowDelegate> delegate =
      new RecordingWindowDelegate(&log);
  // The hook is set before CreateTopLevelWindow, because the entries it causes are read from the
  // log straight after that call, with no wait in between. The leaf joins the panel first and the
  // panel joins the window last, so a single AddChildView brings the whole tree into the window.
  delegate->on_created = [&log](CefRefPtr<CefWindow> window) {
    CefRefPtr<CefPanel> panel = CefPanel::CreatePanel(
        new SizedViewDelegate("Panel", CefSize(10, 10), &log));
    panel->AddChildView(CefPanel::CreatePanel(
        new SizedViewDelegate("Leaf", CefSize(5, 5), &log)));
    window->AddChildView(panel);
  };
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(delegate);
  ASSERT_TRUE(window);
  EXPECT_EQ(CEF_RUNTIME_STYLE_ALLOY, window->GetRuntimeStyle());

  const std::vector<std::string> in_order = {"Window:GetWindowRuntimeStyle",
                                             "Window:GetParentWindow",
                                             "Window:IsFrameless",
                                             "Window:CanResize",
                                             "Window:GetInitialBounds",
                                             "Window:GetInitialShowState",
                                             "Window:OnWindowCreated",
                                             "Leaf:WindowAdded",
                                             "Panel:WindowAdded",
                                             "Leaf:ThemeChanged",
                                             "Panel:ThemeChanged"};
  // Starting at -1 lets the first entry sit at index 0. Other entries may lie between the listed
  // ones, since only the relative order is checked.
  int last = -1;
  for (const std::string& entry : in_order) {
    int index = log.IndexOf(entry);
    EXPECT_GT(index, last) << entry;
    // The maximum keeps one misplaced entry from hiding the next. With indices 5, 3, 4 the mark
    // stays at 5 and both 3 and 4 fail; taking the plain index would drop it to 3 and let 4 pass.
    last = std::max(last, index);
  }
  // The leaf joined its parent before either was in a window.
  EXPECT_LT(log.IndexOf("Leaf:ParentAdded"), log.IndexOf("Leaf:WindowAdded"));
  EXPECT_LT(log.IndexOf("Panel:ParentAdded"), log.IndexOf("Panel:WindowAdded"));
  // Bounds come from GetInitialBounds.
  EXPECT_EQ(CefRect(100, 100, 400, 300), window->GetBounds());
  // The delegates hold the address of the local log, so the window is closed and waited for before
  // the log goes out of scope.
  views_test::CloseAndWait(window);
}

// One window goes through both attempts: the first Close is refused and must leave it usable, the
// second is allowed and must run the whole closing sequence.
TEST(ViewsWindowTest, CanCloseDecidesAndDestructionNotifiesViews) {
  EventLog log;
  CefRefPtr<RecordingWindowDelegate> delegate =
      new RecordingWindowDelegate(&log);
  // Kept outside the hook so that the test still holds a reference once the window is gone and can
  // ask the view whether it is valid.
  CefRefPtr<CefPanel> child;
  delegate->on_created = [&log, &child](CefRefPtr<CefWindow> window) {
    child = CefPanel::CreatePanel(
        new SizedViewDelegate("Child", CefSize(10, 10), &log));
    window->AddChildView(child);
  };
  delegate->can_close = false;
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(delegate);
  window->Show();
  // The window has to be up before the first Close, or its being visible after the refusal would
  // show nothing.
  ASSERT_TRUE(views_test::WaitFor([window]() { return window->IsVisible(); }));

  window->Close();
  // The next checks are about things that must not happen, which gives no condition to wait for.
  // Settling first gives a close that went through after all the time to show.
  views_test::Settle();
  EXPECT_TRUE(log.Contains("Window:CanClose"));
  EXPECT_FALSE(log.Contains("Window:OnWindowClosing"));
  EXPECT_FALSE(window->IsClosed());
  EXPECT_TRUE(window->IsVisible());

  // The refused attempt has already logged a CanClose. Clearing makes sure that the one found
  // below belongs to the second Close.
  log.Clear();
  delegate->can_close = true;
  window->Close();
  ASSERT_TRUE(views_test::WaitFor([window]() { return window->IsClosed(); }));
  const std::vector<std::string> expected = {
      "Window:CanClose", "Window:OnWindowClosing", "Child:WindowRemoved",
      "Window:OnWindowDestroyed"};
  int last = -1;
  for (const std::string& entry : expected) {
    EXPECT_GT(log.IndexOf(entry), last) << entry;
    last = log.IndexOf(entry);
  }
  // The references held here keep the two objects in memory, but not the view and window behind
  // them: both report themselves invalid after destruction.
  EXPECT_FALSE(child->IsValid());
  EXPECT_FALSE(window->IsValid());
}

// Checks a vertical box layout at two window sizes. Top keeps its preferred height of 40, a gap of
// 2 follows, and Content takes what is left of the height; both are stretched to the window's
// width, whatever width they prefer.
TEST(ViewsWindowTest, BoxLayoutInAWindowLaysOutOnResize) {
  EventLog log;
  CefRefPtr<RecordingWindowDelegate> delegate =
      new RecordingWindowDelegate(&log);
  CefRefPtr<CefPanel> top, content;
  delegate->on_created = [&](CefRefPtr<CefWindow> window) {
    CefBoxLayoutSettings settings;
    settings.between_child_spacing = 2;
    CefRefPtr<CefBoxLayout> layout = window->SetToBoxLayout(settings);
    top = CefPanel::CreatePanel(
        new SizedViewDelegate("Top", CefSize(100, 40), &log));
    content = CefPanel::CreatePanel(
        new SizedViewDelegate("Content", CefSize(10, 10), &log));
    window->AddChildView(top);
    window->AddChildView(content);
    // Content is the only view with a flex weight, so all the free height goes to it and none to
    // Top.
    layout->SetFlexForView(content, 1);
  };
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(delegate);
  window->Show();
  // The bounds are polled because the layout may follow the showing later. Content starts at 40 +
  // 2 = 42 and is 300 - 42 = 258 high.
  ASSERT_TRUE(views_test::WaitFor([&]() {
    return content->GetBounds() == CefRect(0, 42, 400, 258);
  })) << content->ToString(false).ToString();
  EXPECT_EQ(CefRect(0, 0, 400, 40), top->GetBounds());
  EXPECT_TRUE(log.Contains("Content:LayoutChanged"));

  // No Layout call follows: the resize alone must bring the new one. Content's height becomes 400
  // - 42 = 358 and its width 500.
  window->SetSize(CefSize(500, 400));
  ASSERT_TRUE(views_test::WaitFor([&]() {
    return content->GetBounds() == CefRect(0, 42, 500, 358);
  })) << window->ToString(true).ToString();
  views_test::CloseAndWait(window);
}

// The window is never shown here. The answers come from its regions and its size of 400 by 300, so
// no real mouse is needed.
TEST(ViewsWindowTest, FramelessWindowAcceptsDraggableRegions) {
  EventLog log;
  CefRefPtr<RecordingWindowDelegate> delegate =
      new RecordingWindowDelegate(&log);
  delegate->frameless = true;
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(delegate);
  // The first region is a strip that drags the window, the second a hole in it, from x 100 to 149
  // and y 5 to 34. A point in both is not draggable: the exclusion wins.
  std::vector<CefDraggableRegion> regions = {
      CefDraggableRegion(CefRect(0, 0, 300, 40), true),
      CefDraggableRegion(CefRect(100, 5, 50, 30), false)};
  window->SetDraggableRegions(regions);

  // The hit tests are not part of CefWindow's interface, so the test reaches for the implementing
  // class. The cast is unchecked and holds only while the window really is a WindowImpl.
  auto* impl = static_cast<cefqt::WindowImpl*>(window.get());
  EXPECT_TRUE(impl->frameless());
  struct Case {
    QPoint point;
    bool draggable;
  } cases[] = {{QPoint(10, 10), true},
               {QPoint(120, 10), false},  // Inside the hole.
               {QPoint(10, 60), false},   // Below the strip.
               {QPoint(299, 39), true}};
  // The point (299, 39) is the last pixel of the 300 by 40 strip, which pins down that the far
  // edges still count as inside.
  for (const Case& c : cases) {
    EXPECT_EQ(c.draggable, impl->IsInDraggableRegion(c.point))
        << c.point.x() << "," << c.point.y();
  }
  // An empty list takes the earlier regions away instead of leaving them in force, so a point that
  // was draggable above no longer is.
  window->SetDraggableRegions({});
  EXPECT_FALSE(impl->IsInDraggableRegion(QPoint(10, 10)));
  // Without a frame, the window's edges resize it.
  EXPECT_EQ(Qt::Edges(Qt::LeftEdge | Qt::TopEdge),
            impl->ResizeEdgesAt(QPoint(1, 2)));
  // At x 398 the point is 2 pixels short of the width of 400 and at half the height, so only the
  // right edge answers. The centre, tested next, belongs to no edge.
  EXPECT_EQ(Qt::Edges(Qt::RightEdge), impl->ResizeEdgesAt(QPoint(398, 150)));
  EXPECT_EQ(Qt::Edges(), impl->ResizeEdgesAt(QPoint(200, 150)));
  views_test::CloseAndWait(window);
}

// The delegate's title-bar height places the standard buttons of a
// frameless window; a changed answer holds from the next layout on.
TEST(ViewsWindowTest, TitlebarHeightIsReadAgainAtEachLayout) {
  EventLog log;
  class TitlebarDelegate : public RecordingWindowDelegate {
   public:
    using RecordingWindowDelegate::RecordingWindowDelegate;
    // The test measures where the close button sits, so the window must be given its standard
    // buttons.
    bool WithStandardWindowButtons(CefRefPtr<CefWindow> w) override {
      return true;
    }
    // Returning false leaves the height unset and tells the window that the delegate has no
    // opinion; the window then falls back to a bar of its own.
    bool GetTitlebarHeight(CefRefPtr<CefWindow> w, float* height) override {
      if (!titlebar_height.has_value())
        return false;
      *height = *titlebar_height;
      return true;
    }
    // Public, so that the test can change the answer between two layouts without the window
    // hearing of it.
    std::optional<float> titlebar_height = 35.0f;
  };
  CefRefPtr<TitlebarDelegate> delegate = new TitlebarDelegate(&log);
  delegate->frameless = true;
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(delegate);
  window->Show();
  auto* impl = static_cast<cefqt::WindowImpl*>(window.get());
  ASSERT_TRUE(
      views_test::WaitFor([&]() { return impl->widget()->isVisible(); }));
  // The button is found by its accessible name. The search goes through all levels of children, so
  // it doesn't matter how deep the button lies, but renaming it breaks the test.
  QWidget* close_button = nullptr;
  for (QWidget* child : impl->widget()->findChildren<QWidget*>()) {
    if (child->accessibleName() == "Close")
      close_button = child;
  }
  ASSERT_TRUE(close_button);
  // A widget's own position is relative to its direct parent, so it is mapped to the window's
  // widget to get the distance from the window's top.
  auto button_top = [&]() {
    return close_button->mapTo(impl->widget(), QPoint(0, 0)).y();
  };
  const int button_height = close_button->height();
  // The button is centred in the bar with integer division: one 24 pixels high would sit at (35 -
  // 24) / 2 = 5.
  EXPECT_EQ((35 - button_height) / 2, button_top());

  // Without a delegate height the bar is the button's height plus 16, which leaves 8 pixels above
  // and below. The last case goes back to the starting height, so growing, shrinking and returning
  // are all covered.
  struct Case {
    std::optional<float> height;
    int bar_height;  // the bar the buttons are centred in
  } cases[] = {{80.0f, 80},
               {48.0f, 48},
               {std::nullopt, button_height + 16},
               {35.0f, 35}};
  for (const Case& c : cases) {
    delegate->titlebar_height = c.height;
    // Nothing tells the window that the answer changed, so a layout is asked for. The position is
    // read right afterwards without waiting, which relies on Layout placing the buttons before it
    // returns.
    window->Layout();
    EXPECT_EQ((c.bar_height - button_height) / 2, button_top()) << c.bar_height;
  }
  views_test::CloseAndWait(window);
}

TEST(ViewsWindowTest, StateChangesAndFullscreenTransition) {
  EventLog log;
  class FullscreenDelegate : public RecordingWindowDelegate {
   public:
    using RecordingWindowDelegate::RecordingWindowDelegate;
    void OnWindowFullscreenTransition(CefRefPtr<CefWindow> w,
                                      bool is_completed) override {
      // Stores the flag together with what the window itself reports at that moment, so that the
      // order of state change and notification can be checked later.
      transitions.push_back({is_completed, w->IsFullscreen()});
    }
    std::vector<std::pair<bool, bool>> transitions;
  };
  CefRefPtr<FullscreenDelegate> delegate = new FullscreenDelegate(&log);
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(delegate);
  window->Show();
  window->SetTitle("Views title");
  EXPECT_EQ("Views title", window->GetTitle().ToString());

  window->SetFullscreen(true);
  // Each transition notifies twice, at its start and at its end. Entering brings the count to 2
  // and leaving brings it to 4.
  ASSERT_TRUE(
      views_test::WaitFor([&]() { return delegate->transitions.size() == 2; }));
  // The new state is visible from the start of the transition.
  EXPECT_EQ(std::make_pair(false, true), delegate->transitions[0]);
  EXPECT_EQ(std::make_pair(true, true), delegate->transitions[1]);
  window->SetFullscreen(false);
  ASSERT_TRUE(
      views_test::WaitFor([&]() { return delegate->transitions.size() == 4; }));
  EXPECT_FALSE(window->IsFullscreen());

  window->SetAlwaysOnTop(true);
  EXPECT_TRUE(window->IsAlwaysOnTop());
  // Changing a Qt widget's window flags can hide it until it is shown again, so the window must be
  // seen to be still visible after the change.
  EXPECT_TRUE(window->IsVisible());
  views_test::CloseAndWait(window);
}

// Follows an overlay from hidden to shown, through a resize of its window, to its removal.
TEST(ViewsWindowTest, OverlayDocksToItsCorner) {
  EventLog log;
  CefRefPtr<RecordingWindowDelegate> delegate =
      new RecordingWindowDelegate(&log);
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(delegate);
  window->Show();
  CefRefPtr<CefPanel> badge =
      CefPanel::CreatePanel(new SizedViewDelegate("Badge", CefSize(30, 20)));
  CefRefPtr<CefOverlayController> overlay =
      window->AddOverlayView(badge, CEF_DOCKING_MODE_TOP_RIGHT, false);
  ASSERT_TRUE(overlay);
  // A new overlay stays hidden until it is told otherwise, which leaves time to set its insets
  // first.
  EXPECT_FALSE(overlay->IsVisible());
  // The order is top, left, bottom, right: 4 from the top and 6 from the right. Docked at the top
  // right, the badge lands at x 400 - 30 - 6 = 364 and y 4, in its preferred size.
  overlay->SetInsets(CefInsets(4, 0, 0, 6));
  overlay->SetVisible(true);
  EXPECT_TRUE(overlay->IsVisible());
  EXPECT_EQ(CefRect(400 - 30 - 6, 4, 30, 20), overlay->GetBounds());
  EXPECT_TRUE(badge->GetWindow()->IsSame(window));

  // The overlay keeps its distance from the right edge, so at a width of 500 its x must move to
  // 464.
  window->SetSize(CefSize(500, 300));
  ASSERT_TRUE(views_test::WaitFor(
      [&]() { return overlay->GetBounds().x == 500 - 30 - 6; }));
  overlay->Destroy();
  EXPECT_FALSE(overlay->IsValid());
  // Destroying the controller also takes the view out of the window, although the test still holds
  // references to both.
  EXPECT_FALSE(badge->GetWindow());
  views_test::CloseAndWait(window);
}

// An image of |size| pixels for |scale|, as PNG.
void AddSolidPng(CefRefPtr<CefImage> image, int size, float scale) {
  QImage pixels(size, size, QImage::Format_ARGB32);
  pixels.fill(Qt::darkGreen);
  QByteArray png;
  QBuffer buffer(&png);
  // The buffer has to be open for writing before the image can be saved into it.
  buffer.open(QIODevice::WriteOnly);
  pixels.save(&buffer, "PNG");
  // A failed ASSERT returns from this helper only, which is also why it must return void; the
  // calling test runs on.
  ASSERT_TRUE(image->AddPNG(scale, png.constData(), png.size()));
}

TEST(ViewsWindowTest, WindowIconsTakeEveryRepresentation) {
  EventLog log;
  CefRefPtr<CefWindow> window =
      CefWindow::CreateTopLevelWindow(new RecordingWindowDelegate(&log));
  CefRefPtr<CefImage> icon = CefImage::CreateImage();
  // Both representations are the same icon of 16 units: 16 pixels at scale 1 and 32 pixels at
  // scale 2.
  AddSolidPng(icon, 16, 1.0f);
  AddSolidPng(icon, 32, 2.0f);
  window->SetWindowIcon(icon);
  EXPECT_TRUE(window->GetWindowIcon()->IsSame(icon));
  // The window handle is a plain handle type, and here it carries a QWidget pointer. The icon is
  // read back from that widget to see what the toolkit was really given.
  auto* widget = static_cast<QWidget*>(window->GetWindowHandle());
  ASSERT_TRUE(widget);
  QList<QSize> sizes = widget->windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
  window->SetWindowIcon(nullptr);
  EXPECT_TRUE(widget->windowIcon().isNull());
  views_test::CloseAndWait(window);
}

// A window whose icon follows its pages' favicons keeps none of them in the
// application's pixmap cache: the toolkit's own icon left each size of
// every icon shown there, until the cache's limit.
TEST(ViewsWindowTest, WindowIconsLeaveNothingInThePixmapCache) {
  EventLog log;
  CefRefPtr<CefWindow> window =
      CefWindow::CreateTopLevelWindow(new RecordingWindowDelegate(&log));
  window->Show();
  // The pixmap cache belongs to the whole application, so its limit is kept here and put back at
  // the end for the tests that follow.
  const int limit = QPixmapCache::cacheLimit();
  QPixmapCache::clear();
  // Room for the marker alone (16 KB): any other entry pushes it out.
  QPixmapCache::setCacheLimit(20);
  QPixmap marker(64, 64);
  marker.fill(Qt::red);
  ASSERT_TRUE(QPixmapCache::insert(QStringLiteral("marker"), marker));
  // Each round makes a new image with two sizes, so 20 different pixmaps pass through the window's
  // icon.
  for (int i = 0; i < 10; ++i) {
    CefRefPtr<CefImage> icon = CefImage::CreateImage();
    AddSolidPng(icon, 16, 1.0f);
    AddSolidPng(icon, 32, 2.0f);
    window->SetWindowIcon(icon);
  }
  auto* widget = static_cast<QWidget*>(window->GetWindowHandle());
  ASSERT_TRUE(widget);
  // Asking for a pixmap makes the icon produce one, the step at which a caching icon would store
  // it. It must therefore come before the marker is looked up.
  EXPECT_FALSE(widget->windowIcon().pixmap(QSize(32, 32)).isNull());
  QPixmap found;
  EXPECT_TRUE(QPixmapCache::find(QStringLiteral("marker"), &found));
  QPixmapCache::setCacheLimit(limit);
  views_test::CloseAndWait(window);
}

// A dialog whose delegate names a parent window.
class DialogDelegate : public RecordingWindowDelegate {
 public:
  DialogDelegate(EventLog* log, CefRefPtr<CefWindow> parent)
      : RecordingWindowDelegate(log), parent_(parent) {}
  CefRefPtr<CefWindow> GetParentWindow(CefRefPtr<CefWindow> w,
                                       bool* is_menu,
                                       bool* can_activate_menu) override {
    return parent_;
  }
  bool IsWindowModalDialog(CefRefPtr<CefWindow> w) override { return true; }
  // Replaces the recording version, so the destruction is noted in the flag. Dropping the parent
  // here ends the delegate's hold on the parent's window object.
  void OnWindowDestroyed(CefRefPtr<CefWindow> destroyed) override {
    destroyed_ = true;
    parent_ = nullptr;
  }
  bool destroyed_ = false;

 private:
  CefRefPtr<CefWindow> parent_;
};

// Only the parent is closed. The dialog is checked right after that without a wait of its own, so
// it must be gone by the time the parent is.
TEST(ViewsWindowTest, ClosingAParentEndsItsDialogs) {
  EventLog log;
  CefRefPtr<CefWindow> parent =
      CefWindow::CreateTopLevelWindow(new RecordingWindowDelegate(&log));
  parent->Show();
  EventLog dialog_log;
  CefRefPtr<DialogDelegate> dialog_delegate =
      new DialogDelegate(&dialog_log, parent);
  CefRefPtr<CefWindow> dialog =
      CefWindow::CreateTopLevelWindow(dialog_delegate);
  dialog->Show();
  EXPECT_TRUE(
      cefqt::IsModalToWindow(static_cast<QWidget*>(dialog->GetWindowHandle())));
  views_test::CloseAndWait(parent);
  EXPECT_TRUE(dialog_delegate->destroyed_);
  EXPECT_TRUE(dialog->IsClosed());
}

// Counts the presses that reach the widget it watches.
class PressCounter : public QObject {
 public:
  int presses = 0;

 protected:
  // Returning false lets the event go on to the widget, so counting doesn't change what the click
  // does.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress)
      ++presses;
    return false;
  }
};

// A real click, through the display, at |widget|'s point |at|.
bool ClickOnDisplay(QWidget* widget, const QPoint& at) {
  // The tool moves the pointer in screen coordinates, so the widget's own point is converted
  // first.
  const QPoint global = widget->mapToGlobal(at);
  const std::string command =
      "timeout 30 xdotool mousemove " + std::to_string(global.x()) + " " +
      std::to_string(global.y()) + " click 1 >/dev/null 2>&1";
  // True means that the command ran and succeeded, not that the click has arrived. Callers wait
  // for its effect.
  return system(command.c_str()) == 0;
}

// A window-modal dialog holds what its parent shows, not the parent's own
// buttons: a real click on the parent's views reaches nothing while it is
// up, and one on the parent's close button closes the parent, and the
// dialog with it.
TEST(ViewsWindowTest, AWindowModalDialogHoldsTheViewsButNotTheCloseButton) {
  EventLog log;
  class ButtonsDelegate : public RecordingWindowDelegate {
   public:
    using RecordingWindowDelegate::RecordingWindowDelegate;
    bool WithStandardWindowButtons(CefRefPtr<CefWindow> w) override {
      return true;
    }
  };
  CefRefPtr<ButtonsDelegate> parent_delegate = new ButtonsDelegate(&log);
  parent_delegate->frameless = true;
  parent_delegate->on_created = [&log](CefRefPtr<CefWindow> window) {
    window->AddChildView(CefPanel::CreatePanel(
        new SizedViewDelegate("Content", CefSize(100, 100), &log)));
  };
  CefRefPtr<CefWindow> parent =
      CefWindow::CreateTopLevelWindow(parent_delegate);
  parent->Show();
  auto* parent_widget = static_cast<QWidget*>(parent->GetWindowHandle());
  // A real click only lands on a window that is on the screen. The window handle can still be null
  // before the native window exists, so it is tested before its exposure is asked for.
  ASSERT_TRUE(views_test::WaitFor([&] {
    return parent_widget->isVisible() && parent_widget->windowHandle() &&
           parent_widget->windowHandle()->isExposed();
  }));
  const QPoint on_content(200, 200);
  // Takes whichever widget really lies at the point, since that is the one a click would reach.
  QWidget* content = parent_widget->childAt(on_content);
  ASSERT_TRUE(content);
  PressCounter counter;
  content->installEventFilter(&counter);
  QWidget* close_button = nullptr;
  for (QWidget* child : parent_widget->findChildren<QWidget*>()) {
    if (child->accessibleName() == "Close")
      close_button = child;
  }
  ASSERT_TRUE(close_button);
  // Clicks reach the content before the dialog is up.
  ASSERT_TRUE(ClickOnDisplay(parent_widget, on_content));
  // This first press proves that the clicks and the counter work. Without it, a count that stays
  // at 1 later could just mean that clicks never arrive.
  ASSERT_TRUE(views_test::WaitFor([&] { return counter.presses == 1; }));

  EventLog dialog_log;
  CefRefPtr<DialogDelegate> dialog_delegate =
      new DialogDelegate(&dialog_log, parent);
  // The dialog is placed to the right of the parent, which ends at x 500, so it covers neither of
  // the points clicked below. What stops the press is modality, not the dialog lying on top.
  dialog_delegate->initial_bounds = CefRect(600, 100, 200, 150);
  CefRefPtr<CefWindow> dialog =
      CefWindow::CreateTopLevelWindow(dialog_delegate);
  dialog->Show();
  auto* dialog_widget = static_cast<QWidget*>(dialog->GetWindowHandle());
  ASSERT_TRUE(views_test::WaitFor([&] {
    return dialog_widget->isVisible() && dialog_widget->windowHandle() &&
           dialog_widget->windowHandle()->isExposed();
  }));

  ASSERT_TRUE(ClickOnDisplay(parent_widget, on_content));
  ASSERT_TRUE(ClickOnDisplay(close_button, close_button->rect().center()));
  // The display's events come in order: the close came after the press.
  EXPECT_TRUE(views_test::WaitFor([&] { return dialog_delegate->destroyed_; }));
  EXPECT_TRUE(views_test::WaitFor([&] { return parent->IsClosed(); }));
  EXPECT_EQ(1, counter.presses);
  // If the click did not close the parent, it is closed here so that no window outlives the locals
  // its delegates point to.
  if (!parent->IsClosed())
    views_test::CloseAndWait(parent);
}

}  // namespace
