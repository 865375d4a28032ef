// Windowless browsers on real pages: frames of the page reach OnPaint at the
// view's size and scale, and the client's input reaches the page.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QWebEngineView>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "dialogs/page_modality.h"
#include "engine_test_util.h"
#include "include/cef_parser.h"
#include "include/cef_render_handler.h"
#include "osr/windowless_view.h"
#include "pennyloom/browser/osr/osr_accessibility_helper.h"
#include "pennyloom/browser/osr/osr_accessibility_node.h"
#include "pennyloom/browser/osr/osr_accessibility_node_mac.h"
#include "pennyloom/browser/osr/text_input_client_osr_mac.h"
#include "platform/gl_view.h"
#include "platform/no_vptr_check.h"
#include "support/page_clicks.h"

namespace engine_test {
namespace {

// The page colour, and its BGRA bytes in a frame.
constexpr char kPageColor[] = "rgb(0, 128, 255)";
// Blue comes first, so rgb(0, 128, 255) turns into 255, 128, 0, followed by an opaque alpha of
// 255. Change it together with kPageColor.
constexpr uint8_t kPageBGRA[] = {255, 128, 0, 255};

// Acts as its own render and accessibility handler and stores what the browser reports in public
// fields. The tests also steer it through those fields: they change a size, scale or rectangle,
// then tell the browser to ask again.
class WindowlessClient : public TestClient,
                         public CefRenderHandler,
                         public CefAccessibilityHandler {
 public:
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
  CefRefPtr<CefAccessibilityHandler> GetAccessibilityHandler() override {
    return this;
  }

  void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override {
    // The size is in view units, not pixels. The scale is reported separately, so 320x240 at a
    // scale of 2 is painted as 640x480.
    rect = CefRect(0, 0, view_size.width, view_size.height);
  }
  bool GetScreenInfo(CefRefPtr<CefBrowser> browser,
                     CefScreenInfo& info) override {
    // The scale is meant to be used even while screen_rect is empty, so the answer is true in both
    // cases.
    info.device_scale_factor = scale_factor;
    info.rect = screen_rect;
    info.available_rect = screen_rect;
    return true;
  }
  bool GetRootScreenRect(CefRefPtr<CefBrowser> browser,
                         CefRect& rect) override {
    rect = root_rect;
    // False tells the browser there is no window rectangle to use, and it falls back on the
    // view's.
    return !root_rect.IsEmpty();
  }
  void OnPaint(CefRefPtr<CefBrowser> browser,
               PaintElementType type,
               const RectList& dirty_rects,
               const void* buffer,
               int width,
               int height) override {
    // A popup, such as a select's list, is painted in calls of its own. Separate frames keep it
    // from overwriting the page's pixels.
    Frame& frame = type == PET_VIEW ? view_frame : popup_frame;
    frame.width = width;
    frame.height = height;
    // The pixels are copied because the buffer belongs to the caller. Four bytes each make 307200
    // for 320x240; the cast makes the multiplication run in size_t and not in int.
    frame.pixels.assign(static_cast<const uint8_t*>(buffer),
                        static_cast<const uint8_t*>(buffer) +
                            static_cast<size_t>(width) * height * 4);
    frame.dirty = dirty_rects;
    // Lets a test notice a new frame even when its pixels equal the last one's.
    ++frame.count;
  }
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override {
    // Hiding leaves popup_rect and popup_frame as they were, so check this flag before reading
    // them as current.
    popup_shown = show;
  }
  void OnPopupSize(CefRefPtr<CefBrowser> browser,
                   const CefRect& rect) override {
    popup_rect = rect;
  }
  void OnAccessibilityTreeChange(CefRefPtr<CefValue> value) override {
    // The list only grows, so a test can note its size and later look at just the changes that
    // came after.
    tree_changes.push_back(value);
  }
  void OnAccessibilityLocationChange(CefRefPtr<CefValue> value) override {
    location_changes.push_back(value);
  }
  bool GetScreenPoint(CefRefPtr<CefBrowser> browser,
                      int view_x,
                      int view_y,
                      int& screen_x,
                      int& screen_y) override {
    // Shifts by the view's place on the screen: (40, 50) in the view becomes (340, 250) with the
    // default origin.
    screen_x = view_origin.x + view_x;
    screen_y = view_origin.y + view_y;
    return true;
  }
  bool StartDragging(CefRefPtr<CefBrowser> browser,
                     CefRefPtr<CefDragData> drag_data,
                     CefRenderHandler::DragOperationsMask allowed_ops,
                     int x,
                     int y) override {
    started_drag = drag_data;
    started_drag_ops = allowed_ops;
    // False refuses to carry the drag out. The data and the allowed operations stay recorded for
    // the test.
    return false;
  }
  void UpdateDragCursor(CefRefPtr<CefBrowser> browser,
                        CefRenderHandler::DragOperation operation) override {
    drag_cursor = operation;
  }

  struct Frame {
    int width = 0;
    int height = 0;
    int count = 0;
    std::vector<uint8_t> pixels;
    RectList dirty;
    // Rows are packed without padding, so (10, 10) in a 320 wide frame starts at byte (10 * 320 +
    // 10) * 4 = 12840. There is no range check: compare with width and height first.
    const uint8_t* Pixel(int x, int y) const {
      return &pixels[(static_cast<size_t>(y) * width + x) * 4];
    }
  };

  // Read each time the browser asks, so a new value takes effect after WasResized.
  CefSize view_size{320, 240};
  // Takes effect after NotifyScreenInfoChanged, which makes the browser ask again.
  float scale_factor = 1.0f;
  Frame view_frame;
  Frame popup_frame;
  bool popup_shown = false;
  CefRect popup_rect;
  std::vector<CefRefPtr<CefValue>> tree_changes;
  std::vector<CefRefPtr<CefValue>> location_changes;
  // Where the client shows the view on the screen.
  CefPoint view_origin{300, 200};
  // The screen and window the client reports; empty ones are not reported.
  CefRect screen_rect;
  CefRect root_rect;
  CefRefPtr<CefDragData> started_drag;
  CefRenderHandler::DragOperationsMask started_drag_ops = DRAG_OPERATION_NONE;
  // An int so that -1 can mean "not told yet", which differs from DRAG_OPERATION_NONE.
  int drag_cursor = -1;

  // Several bases declare the reference counting functions. This implements them once, with one
  // count for the whole object whichever base it is held through.
  IMPLEMENT_REFCOUNTING(WindowlessClient);
};

class WindowlessTest : public testing::Test {
 protected:
  // Tests that never got as far as a client have nothing to close.
  void TearDown() override {
    if (client_)
      client_->CloseAndWait();
  }

  // Opens a windowless browser on |html|, drawn for the view |parent| (none
  // by default), and waits for its first frame of the page.
  CefRefPtr<CefBrowser> Open(const std::string& name,
                             const std::string& html,
                             cef_window_handle_t parent = nullptr) {
    client_ = new WindowlessClient();
    // The page has to be stored before the browser is created, as creation already starts loading
    // it.
    Pages()->Put("windowless/" + name, html);
    CefWindowInfo info;
    info.SetAsWindowless(parent);
    CefBrowserSettings settings;
    settings.windowless_frame_rate = 30;
    CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(
        info, client_.get(), "enginetest://windowless/" + name, settings,
        nullptr, nullptr);
    // Null goes back to the caller, whose ASSERT_TRUE stops the test there.
    if (!browser)
      return nullptr;
    // The results of both waits are ignored. A test that depends on the page checks for itself,
    // and one whose page covers the point (10, 10) would make the second wait run to its limit.
    RunLoopUntil([&] { return client_->main_frame_load_ends() > 0; });
    WaitForPageColorAt(10, 10);
    return browser;
  }

  bool ShowsPageColorAt(int x, int y) {
    const auto& frame = client_->view_frame;
    // Also covers the time before the first paint, when the width is 0, and keeps Pixel within its
    // buffer.
    if (frame.width <= x || frame.height <= y)
      return false;
    // An exact match of all four bytes, so it suits flat areas and not the edges of boxes.
    return std::memcmp(frame.Pixel(x, y), kPageBGRA, 4) == 0;
  }
  bool WaitForPageColorAt(int x, int y) {
    return RunLoopUntil([&] { return ShowsPageColorAt(x, y); });
  }
  bool WaitForTitle(const std::string& title) {
    return RunLoopUntil([&] { return client_->last_title() == title; });
  }

  // Sends what a real mouse would: the pointer arrives first, then the button goes down (false)
  // and up (true) at the same place. The coordinates are the view's, not the frame's pixels.
  void Click(int x, int y) {
    CefMouseEvent event;
    event.x = x;
    event.y = y;
    CefRefPtr<CefBrowserHost> host = client_->browser()->GetHost();
    host->SendMouseMoveEvent(event, false);
    host->SendMouseClickEvent(event, MBT_LEFT, false, 1);
    host->SendMouseClickEvent(event, MBT_LEFT, true, 1);
  }

  // A keystroke is three events, and the CHAR one in the middle carries the text to insert. The
  // same struct is sent each time with just its type changed.
  void Type(char c) {
    CefKeyEvent event;
    event.character = c;
    event.unmodified_character = c;
    CefRefPtr<CefBrowserHost> host = client_->browser()->GetHost();
    event.type = KEYEVENT_KEYDOWN;
    host->SendKeyEvent(event);
    event.type = KEYEVENT_CHAR;
    host->SendKeyEvent(event);
    event.type = KEYEVENT_KEYUP;
    host->SendKeyEvent(event);
  }

  // Null until a test opens a browser; the helpers above read it, so they may be called only after
  // that.
  CefRefPtr<WindowlessClient> client_;
};

// Without margins, page coordinates equal view coordinates, which the click positions in the tests
// rely on. Scripts passed as the head run before the body is parsed.
std::string ColoredPage(const std::string& body, const std::string& head = "") {
  return std::string("<html><head>") + head +
         "<style>html,body{margin:0;background:" + kPageColor +
         "}</style></head><body>" + body + "</body></html>";
}

TEST_F(WindowlessTest, PaintsThePageAtTheViewSizeAndScale) {
  ASSERT_TRUE(Open("colour.html", ColoredPage("")));
  EXPECT_TRUE(client_->browser()->GetHost()->IsWindowRenderingDisabled());
  EXPECT_EQ(320, client_->view_frame.width);
  EXPECT_EQ(240, client_->view_frame.height);
  EXPECT_TRUE(ShowsPageColorAt(160, 120));
  // The dirty list belongs to the latest frame, and here it is a single rectangle covering the
  // whole view.
  ASSERT_EQ(1u, client_->view_frame.dirty.size());
  EXPECT_EQ(CefRect(0, 0, 320, 240), client_->view_frame.dirty[0]);

  // The new size must be in place before WasResized, which makes the browser ask for it.
  client_->view_size = CefSize(400, 300);
  client_->browser()->GetHost()->WasResized();
  // (399, 299) is the last pixel of the new size, so the page itself has grown and not just the
  // buffer.
  EXPECT_TRUE(RunLoopUntil([&] {
    return client_->view_frame.width == 400 &&
           client_->view_frame.height == 300 && ShowsPageColorAt(399, 299);
  }));

  client_->scale_factor = 2.0f;
  client_->browser()->GetHost()->NotifyScreenInfoChanged();
  // The view stays 400x300, and twice the scale gives a frame of 800x600.
  EXPECT_TRUE(RunLoopUntil([&] {
    return client_->view_frame.width == 800 &&
           client_->view_frame.height == 600 && ShowsPageColorAt(790, 590);
  }));
}

TEST_F(WindowlessTest, ClickAndTypedTextReachAFormField) {
  ASSERT_TRUE(
      Open("form.html",
           ColoredPage("<input id=field style='position:absolute;left:20px;"
                       "top:20px;width:200px;height:30px' "
                       "oninput='document.title = this.value'>")));
  // The field spans 20 to 220 across and starts at 20 down, so this lands inside it and gives it
  // the focus the typed keys need.
  Click(100, 35);
  Type('h');
  Type('i');
  // The page copies the field's value into its title on each input, which lets the test read the
  // field from outside.
  EXPECT_TRUE(WaitForTitle("hi"));

  // Text committed by an input method lands in the field too.
  client_->browser()->GetHost()->ImeCommitText(u"\u00e9", CefRange(), 0);
  // The title is compared in UTF-8, where U+00E9 is the two bytes C3 A9.
  EXPECT_TRUE(WaitForTitle("hi\xc3\xa9"));
}

// The dialogs of a windowless page belong to the window the client draws
// it in, the one the user sees and types in: an alert shows over that
// window while it is active, modal to the page.
TEST_F(WindowlessTest, APagesDialogShowsOverTheWindowItIsDrawnIn) {
  QWidget shown_window;
  shown_window.resize(400, 300);
  // A child of the window and owned by it. The browser is given this inner widget, so finding the
  // dialog's window means climbing to the top level.
  auto* drawn_in = new QWidget(&shown_window);
  drawn_in->setGeometry(0, 0, 400, 300);
  shown_window.show();
  ASSERT_TRUE(test_support::ActivateWindowOf(&shown_window));
  ASSERT_TRUE(Open("asks.html", ColoredPage(""), drawn_in));
  // The alert holds the script until it is answered, so the title can change only after the dialog
  // has been closed.
  client_->browser()->GetMainFrame()->ExecuteJavaScript(
      "alert('Hello'); document.title = 'answered';", "", 0);
  QDialog* dialog = nullptr;
  ASSERT_TRUE(RunLoopUntil([&]() {
    // The alert's widget isn't handed to the client, so it is looked for among the application's
    // top-level windows.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* shown = qobject_cast<QDialog*>(widget);
      if (shown && shown->isVisible())
        dialog = shown;
    }
    return dialog;
  })) << "no dialog shown";
  // Checked first because the next line goes through it.
  ASSERT_TRUE(dialog->parentWidget());
  // The parent may be any widget inside the window, so the comparison is made on its top-level
  // window.
  EXPECT_EQ(&shown_window, dialog->parentWidget()->window());
  EXPECT_TRUE(cefqt::IsModalToPage(dialog));
  // Answers the alert, which lets the page's script go on to set the title.
  dialog->accept();
  EXPECT_TRUE(WaitForTitle("answered"));
}

// The windowless view's input-method client: what it answers the input
// method, and the composition and text it hands to a real page's field.
TEST_F(WindowlessTest, TextInputClientAnswers) {
  ASSERT_TRUE(
      Open("ime.html",
           ColoredPage("<input id=field style='position:absolute;left:20px;"
                       "top:20px;width:200px;height:30px' "
                       "oninput='document.title = this.value'>")));
  // Gives the field the focus, without which the composition would have nowhere to go.
  Click(100, 35);
  client::CefTextInputClientOSRMac client(client_->browser());
  using client::TextRange;
  // Before any composition both ranges equal a default TextRange, the "not found" answer.
  EXPECT_EQ(TextRange(), client.MarkedRange());
  EXPECT_EQ(TextRange(), client.SelectedRange());

  // The selection {2, 0} is a caret behind the two letters, and the default last range replaces
  // nothing.
  client.SetMarkedText(u"ab", TextRange{2, 0}, TextRange());
  EXPECT_TRUE(client.HasMarkedText());
  // The composition shows in the field while it is open.
  EXPECT_TRUE(WaitForTitle("ab"));
  // An empty selection answers "not found".
  EXPECT_EQ(TextRange(), client.SelectedRange());
  // Stands in for the browser's report on the composition: characters 4 up to 6, with a rectangle
  // for each of the two.
  client.ChangeCompositionRange(CefRange(4, 6),
                                {CefRect(10, 0, 8, 16), CefRect(18, 0, 8, 16)});
  // CefRange holds a start and an end, TextRange a start and a length, so 4 to 6 becomes {4, 2}.
  EXPECT_EQ((TextRange{4, 2}), client.MarkedRange());
  TextRange actual;
  // Character 5 is the second of the composition that starts at 4, so the second rectangle
  // answers. The actual range comes back counted from the composition's start, as {1, 1}.
  EXPECT_EQ(CefRect(18, 0, 8, 16),
            client.FirstViewRectForCharacterRange(TextRange{5, 1}, &actual));
  EXPECT_EQ((TextRange{1, 1}), actual);
  // Character 9 lies outside 4 to 6 and gives an empty rectangle. The null shows that the actual
  // range is optional.
  EXPECT_EQ(CefRect(),
            client.FirstViewRectForCharacterRange(TextRange{9, 1}, nullptr));

  // Ending the composition keeps its text; committed text follows it.
  client.UnmarkText();
  EXPECT_FALSE(client.HasMarkedText());
  // The default range again means no replacement, so the text goes in at the caret and "ab"
  // becomes "ab!".
  client.InsertText(u"!", TextRange());
  EXPECT_TRUE(WaitForTitle("ab!")) << client_->last_title();

  // Once detached, nothing reaches the page any more.
  client.Detach();
  client.InsertText(u"?", TextRange());
  // Typed through the browser directly, past the detached client. When "z" shows up without "?"
  // before it, the earlier text was dropped and is not merely late.
  Type('z');
  EXPECT_TRUE(WaitForTitle("ab!z")) << client_->last_title();

  // Components come as red, green, blue and alpha from 0 to 1 and go out as ARGB. A half is
  // rounded up, 127.5 to 0x80, and values out of range are clamped, so -1 gives 00 and 2 gives FF.
  EXPECT_EQ(0xFFFF0000u, client::CefColorFromNSColor(1.0, 0.0, 0.0, 1.0));
  EXPECT_EQ(0x80000080u, client::CefColorFromNSColor(0.0, 0.0, 0.5, 0.5));
  EXPECT_EQ(0xFF00FF00u, client::CefColorFromNSColor(-1.0, 2.0, 0.0, 1.0));
}

TEST_F(WindowlessTest, WheelScrollsThePage) {
  ASSERT_TRUE(
      Open("tall.html",
           ColoredPage("<div style='height:5000px'></div>",
                       "<script>onscroll = () => document.title = 'scrolled ' "
                       "+ (scrollY > 0);</script>")));
  // The pointer is over the middle of the view, where the tall box lies; at 5000 px it leaves
  // plenty to scroll in a view 240 high.
  CefMouseEvent event;
  event.x = 160;
  event.y = 120;
  // A negative vertical delta scrolls down, which makes scrollY positive.
  client_->browser()->GetHost()->SendMouseWheelEvent(event, 0, -240);
  EXPECT_TRUE(WaitForTitle("scrolled true"));
}

TEST_F(WindowlessTest, FramesComeAtMostAtTheFrameRate) {
  // The page changes its colour on every animation frame.
  ASSERT_TRUE(Open(
      "animated.html",
      ColoredPage("<div id=box style='margin:150px;width:100px;height:50px'>"
                  "</div><script>let n = 0; function step() {"
                  "box.style.background = 'rgb(' + (n++ % 256) +"
                  "',0,0)'; requestAnimationFrame(step); }"
                  "step();</script>")));
  // Changed on the running browser, which Open started at 30 frames a second.
  client_->browser()->GetHost()->SetWindowlessFrameRate(5);
  EXPECT_EQ(5, client_->browser()->GetHost()->GetWindowlessFrameRate());
  // Lets frames already under way at the old rate arrive before the counting starts.
  RunLoopUntil([] { return false; }, 300);
  const int before = client_->view_frame.count;
  // The loop may run somewhat longer than asked, so the limit below is worked out from the time
  // that really passed.
  const auto start = std::chrono::steady_clock::now();
  RunLoopUntil([] { return false; }, 2000);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  const int frames = client_->view_frame.count - before;
  EXPECT_GE(frames, 2);
  // Two seconds at 5 a second allow 10 frames, plus 2 for those at the edges of the period: 12. At
  // the old rate of 30 there would be about 60.
  EXPECT_LE(frames, static_cast<int>(5 * seconds) + 2);
}

// The engine paints only what changed: a page at rest gets no frames, and
// the view stops making them until something changes.
TEST_F(WindowlessTest, AnIdlePageGetsNoFramesUntilItChanges) {
  ASSERT_TRUE(Open("resting.html", ColoredPage("")));
  cefqt::WindowlessView* view =
      cefqt::WindowlessView::For(client_->browser()->GetIdentifier());
  ASSERT_TRUE(view);
  // The count below has to be taken after the view has come to rest, or a late frame of the load
  // would be counted as a new one.
  EXPECT_TRUE(RunLoopUntil([&] { return !view->producing_frames(); }));
  const int frames = client_->view_frame.count;
  RunLoopUntil([] { return false; }, 1000);
  EXPECT_EQ(frames, client_->view_frame.count);
  EXPECT_FALSE(view->producing_frames());

  // A change after the rest is painted, and the view rests again.
  client_->browser()->GetMainFrame()->ExecuteJavaScript(
      "document.body.style.background = 'rgb(255, 0, 0)';", "", 0);
  // Red in BGRA order is 0, 0, 255, 255. Asking for a higher count as well ties the colour to a
  // frame painted after the rest.
  EXPECT_TRUE(RunLoopUntil([&] {
    const auto& frame = client_->view_frame;
    const uint8_t red[] = {0, 0, 255, 255};
    return frame.count > frames && frame.width > 10 &&
           std::memcmp(frame.Pixel(10, 10), red, 4) == 0;
  }));
  EXPECT_TRUE(RunLoopUntil([&] { return !view->producing_frames(); }));

  // So is a view hidden and shown again.
  const int before_hiding = client_->view_frame.count;
  // The loop doesn't run between the two calls, and nothing in the page has changed, yet the
  // client must get a fresh frame.
  client_->browser()->GetHost()->WasHidden(true);
  client_->browser()->GetHost()->WasHidden(false);
  EXPECT_TRUE(
      RunLoopUntil([&] { return client_->view_frame.count > before_hiding; }));
}

// A popup's own changes (the row under the pointer) reach the client while
// the page under it rests.
TEST_F(WindowlessTest, APopupIsPaintedAgainAsItChanges) {
  ASSERT_TRUE(
      Open("select-rows.html",
           ColoredPage("<select style='position:absolute;left:20px;top:20px;"
                       "width:150px'><option>one<option>two<option>three"
                       "</select>")));
  // Falls on the select, which starts at (20, 20) and is 150 wide.
  Click(60, 30);
  // Visibility, place and pixels come through three separate callbacks, so all of them are waited
  // for.
  ASSERT_TRUE(RunLoopUntil([&] {
    return client_->popup_shown && client_->popup_rect.height > 0 &&
           client_->popup_frame.count > 0;
  }));
  const CefRect popup = client_->popup_rect;
  // Time for the popup's first frames to settle, so that a difference found later comes from the
  // pointer.
  RunLoopUntil([] { return false; }, 300);
  // A copy, because the next paint overwrites the popup's frame.
  const std::vector<uint8_t> first = client_->popup_frame.pixels;
  const int frames = client_->popup_frame.count;
  // The pointer moves over the last row, which lights up.
  CefMouseEvent event;
  event.x = popup.x + popup.width / 2;
  // Five sixths of the height is the middle of the last of three equal rows: in a popup 60 high
  // that is 50, between 40 and 60. The popup's rectangle is in view coordinates, so the event can
  // use it directly.
  event.y = popup.y + popup.height * 5 / 6;
  client_->browser()->GetHost()->SendMouseMoveEvent(event, false);
  // Both conditions count: a repaint with the same pixels would not show the row lighting up.
  EXPECT_TRUE(RunLoopUntil([&] {
    return client_->popup_frame.count > frames &&
           client_->popup_frame.pixels != first;
  }));
}

TEST_F(WindowlessTest, SelectPopupIsReportedPaintedAndChosenFrom) {
  ASSERT_TRUE(
      Open("select.html",
           ColoredPage("<select style='position:absolute;left:20px;top:20px;"
                       "width:150px' onchange='document.title = this.value'>"
                       "<option>one<option>two<option>three</select>")));
  Click(60, 30);
  ASSERT_TRUE(RunLoopUntil([&] {
    return client_->popup_shown && client_->popup_rect.width > 0 &&
           client_->popup_frame.count > 0;
  }));
  const CefRect popup = client_->popup_rect;
  EXPECT_GT(popup.height, 0);
  // The select begins at 20, and its list must not open above that.
  EXPECT_GE(popup.y, 20);

  // A click on the last of the three rows chooses it and closes the popup.
  Click(popup.x + popup.width / 2, popup.y + popup.height * 5 / 6);
  // The options have no value attribute, so the value the page puts in its title is the option's
  // text.
  EXPECT_TRUE(WaitForTitle("three"));
  EXPECT_TRUE(RunLoopUntil([&] { return !client_->popup_shown; }));
}

TEST_F(WindowlessTest, AccessibilityTreeIsReportedWhenTurnedOn) {
  ASSERT_TRUE(
      Open("a11y.html",
           ColoredPage("<button style='margin:100px'>Buy now</button>")));
  // Nothing may be reported before accessibility is turned on, so later entries are the result of
  // the next line.
  EXPECT_TRUE(client_->tree_changes.empty());
  client_->browser()->GetHost()->SetAccessibilityState(STATE_ENABLED);
  // The button may be in any of several changes, so each is searched, but role, name and tree id
  // have to be found together in one.
  auto has_button = [&] {
    for (const auto& change : client_->tree_changes) {
      const std::string json = CefWriteJSON(change, JSON_WRITER_DEFAULT);
      if (json.find("\"role\":\"button\"") != std::string::npos &&
          json.find("Buy now") != std::string::npos &&
          json.find("\"ax_tree_id\"") != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  // On failure the message shows how many changes came and the last one's JSON. The empty case is
  // handled because back() needs an element.
  EXPECT_TRUE(RunLoopUntil(has_button))
      << client_->tree_changes.size() << " changes, last: "
      << (client_->tree_changes.empty()
              ? std::string()
              : CefWriteJSON(client_->tree_changes.back(), JSON_WRITER_DEFAULT)
                    .ToString());
}

// The JSON text of a reported value.
std::string Json(CefRefPtr<CefValue> value) {
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

// The number of nodes a tree change carries.
size_t NodeCount(CefRefPtr<CefValue> change) {
  // Adds up the nodes over all updates of the change: two updates with 3 and 1 nodes give 4. The
  // value must hold a dictionary.
  size_t count = 0;
  CefRefPtr<CefListValue> updates = change->GetDictionary()->GetList("updates");
  // A change without an "updates" list leaves the pointer null, and the loop then ends at once
  // with a count of 0.
  for (size_t i = 0; updates && i < updates->GetSize(); ++i) {
    CefRefPtr<CefDictionaryValue> update = updates->GetDictionary(i);
    if (update && update->HasKey("nodes"))
      count += update->GetList("nodes")->GetSize();
  }
  return count;
}

TEST_F(WindowlessTest, ThePageFillsTheFrameAtEachScale) {
  // A box in each corner of the view shows where the page's edges land.
  ASSERT_TRUE(Open(
      "corners.html",
      ColoredPage("<div style='position:fixed;left:20px;top:20px;"
                  "width:40px;height:40px;background:red'></div><div style='"
                  "position:fixed;right:0;bottom:0;width:40px;height:40px;"
                  "background:red'></div>")));
  for (float scale : {1.0f, 1.5f, 2.0f}) {
    client_->scale_factor = scale;
    client_->browser()->GetHost()->NotifyScreenInfoChanged();
    // At a scale of 1.5 the frame is 480x360, a 40 px box covers 60 pixels and its inset of 20
    // becomes 30.
    const int width = static_cast<int>(320 * scale);
    const int height = static_cast<int>(240 * scale);
    const int box = static_cast<int>(40 * scale);
    ASSERT_TRUE(RunLoopUntil([&] {
      return client_->view_frame.width == width &&
             client_->view_frame.height == height;
    })) << scale;
    // Thresholds instead of an exact match, in BGRA order: a strong third byte and weak first and
    // second ones.
    auto red = [&](int x, int y) {
      const uint8_t* pixel = client_->view_frame.Pixel(x, y);
      return pixel[2] > 200 && pixel[1] < 60 && pixel[0] < 60;
    };
    // The first box spans 20 to 60 page pixels.
    const int inset = static_cast<int>(20 * scale);
    // Each probe stays 4 pixels off an edge, where colours may blend at a fractional scale. At 1.5
    // the page colour is expected at 26, red at 34 and 86, and the page colour again at 94.
    EXPECT_TRUE(ShowsPageColorAt(inset - 4, inset - 4)) << scale;
    EXPECT_TRUE(red(inset + 4, inset + 4)) << scale;
    EXPECT_TRUE(red(inset + box - 4, inset + box - 4)) << scale;
    EXPECT_TRUE(ShowsPageColorAt(inset + box + 4, inset + box + 4)) << scale;
    // The second box touches the bottom right corner. At 1.5 red is expected at (424, 304) and the
    // page colour at (416, 296), so a page drawn too small or too large fails here.
    EXPECT_TRUE(red(width - box + 4, height - box + 4)) << scale;
    EXPECT_TRUE(ShowsPageColorAt(width - box - 4, height - box - 4)) << scale;
  }
}

TEST_F(WindowlessTest, ADragThePageStartsGoesToTheClient) {
  ASSERT_TRUE(
      Open("drag.html",
           ColoredPage("<div draggable=true style='position:absolute;left:20px;"
                       "top:20px;width:120px;height:40px;background:red' "
                       "ondragstart=\"event.dataTransfer.setData('text/plain', "
                       "'cart item')\">item</div>")));
  CefRefPtr<CefBrowserHost> host = client_->browser()->GetHost();
  CefMouseEvent event;
  event.x = 60;
  event.y = 40;
  host->SendMouseMoveEvent(event, false);
  host->SendMouseClickEvent(event, MBT_LEFT, false, 1);
  // Marks the moves that follow as made with the button held; without it they would be plain
  // hovering.
  event.modifiers = EVENTFLAG_LEFT_MOUSE_BUTTON;
  // The page starts its drag once the pointer has moved far enough.
  for (int step = 1; step <= 20 && !client_->started_drag; ++step) {
    // Six units each way per step, at most to (180, 160), which stays inside the 320x240 view.
    event.x = 60 + step * 6;
    event.y = 40 + step * 6;
    host->SendMouseMoveEvent(event, false);
    // Gives the page up to 100 ms per step to start its drag, and the loop stops as soon as the
    // client has it. A timeout here is normal; the check after the loop decides.
    RunLoopUntil([&] { return client_->started_drag != nullptr; }, 100);
  }
  ASSERT_TRUE(RunLoopUntil([&] { return client_->started_drag != nullptr; }));
  EXPECT_EQ("cart item", client_->started_drag->GetFragmentText().ToString());
  // The operations are a bit mask that may allow more than copying, so just this bit is tested.
  EXPECT_NE(0, client_->started_drag_ops & DRAG_OPERATION_COPY);
  // The client refused to run the drag, so the button is still down for the page and has to be
  // released.
  host->SendMouseClickEvent(event, MBT_LEFT, true, 1);
}

TEST_F(WindowlessTest, ADropIntoThePageArrivesOnce) {
  ASSERT_TRUE(Open(
      "drop.html",
      ColoredPage("<div style='position:absolute;inset:0' "
                  "ondragover='event.preventDefault()' "
                  "ondrop=\"event.preventDefault(); drops++; document.title ="
                  " 'drops ' + drops + ' ' + "
                  "event.dataTransfer.getData('text/plain')\" "
                  "onclick=\"document.title = 'clicked ' + drops\"></div>",
                  "<script>let drops = 0;</script>")));
  CefRefPtr<CefBrowserHost> host = client_->browser()->GetHost();
  CefRefPtr<CefDragData> data = CefDragData::Create();
  data->SetFragmentText("hello");
  CefMouseEvent event;
  event.x = 100;
  event.y = 100;
  // Enter, over and drop have to come in this order. The data is handed over here alone; the later
  // calls carry just the position.
  host->DragTargetDragEnter(data, event, DRAG_OPERATION_COPY);
  for (int step = 0; step < 5; ++step) {
    event.x += 10;
    host->DragTargetDragOver(event, DRAG_OPERATION_COPY);
  }
  // The page accepts by cancelling its dragover event, and that comes back as the copy cursor.
  // Waiting for it makes sure the drop falls on a target that has agreed to take it.
  EXPECT_TRUE(RunLoopUntil(
      [&] { return client_->drag_cursor == DRAG_OPERATION_COPY; }));
  host->DragTargetDrop(event);
  // The title holds the count and the text, so one check covers both.
  EXPECT_TRUE(WaitForTitle("drops 1 hello"));
  // Nothing more arrives: a click after it still counts one drop.
  Click(200, 200);
  EXPECT_TRUE(WaitForTitle("clicked 1"));
}

TEST_F(WindowlessTest, AContextMenuOpensWhereTheClientShowsTheView) {
  ASSERT_TRUE(
      Open("menu.html", ColoredPage("<p style='margin:100px'>text</p>")));
  CefRefPtr<CefBrowserHost> host = client_->browser()->GetHost();
  CefMouseEvent event;
  event.x = 40;
  event.y = 50;
  // A right click by hand, since Click sends the left button.
  host->SendMouseMoveEvent(event, false);
  host->SendMouseClickEvent(event, MBT_RIGHT, false, 1);
  host->SendMouseClickEvent(event, MBT_RIGHT, true, 1);
  QMenu* menu = nullptr;
  // The menu is a Qt popup of the application and not something the client is handed, so it is
  // found as the active popup.
  ASSERT_TRUE(RunLoopUntil([&] {
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->isVisible();
  }));
  // The click at (40, 50) plus the view's origin (300, 200), as GetScreenPoint works it out.
  EXPECT_EQ(QPoint(340, 250), menu->pos());
  // An open popup would keep taking the input of whatever runs next.
  menu->close();
}

// Assistive technology turning on tells the application, which turns the
// browser's accessibility on (again).
class ReenablingObserver : public QAccessible::ActivationObserver {
 public:
  explicit ReenablingObserver(CefRefPtr<CefBrowser> browser)
      : browser_(browser) {}
  void accessibilityActiveChanged(bool active) override {
    // Turning accessibility on from inside the notification could notify again. The limit of 100
    // ends such a loop, so that the test fails on the count and does not overflow the stack.
    if (active && ++calls_ < 100)
      browser_->GetHost()->SetAccessibilityState(STATE_ENABLED);
  }
  int calls() const { return calls_; }

 private:
  CefRefPtr<CefBrowser> browser_;
  int calls_ = 0;
};

TEST_F(WindowlessTest, AccessibilityTurnsOnOnceAndReportsOnlyChanges) {
  ASSERT_TRUE(
      Open("a11y-changes.html",
           ColoredPage("<button style='position:absolute;left:100px;top:100px' "
                       "onclick=\"this.textContent = 'Added'; "
                       "box.style.left = '60px'\">Buy now</button>"
                       "<div id=box role=img aria-label=box style='position:"
                       "absolute;left:10px;top:200px;width:20px;height:20px'>"
                       "</div><p>one</p><p>two</p><p>three</p>")));
  // Observers hear of a change of state, so the state has to be off before it is turned on.
  QAccessible::setActive(false);
  ReenablingObserver observer(client_->browser());
  QAccessible::installActivationObserver(&observer);
  client_->browser()->GetHost()->SetAccessibilityState(STATE_ENABLED);
  // The observer is a local that was registered by pointer, so it is taken out again before it
  // goes out of scope.
  QAccessible::removeActivationObserver(&observer);
  // The observer's own call, made while the state was already turning on, did not cause a second
  // notification.
  EXPECT_EQ(1, observer.calls());

  auto reported = [&](const std::string& text) {
    for (const auto& change : client_->tree_changes) {
      if (Json(change).find(text) != std::string::npos)
        return true;
    }
    return false;
  };
  ASSERT_TRUE(RunLoopUntil([&] { return reported("Buy now"); }));
  // The last paragraph as well as the button: both have to be reported before the size is noted,
  // or the rest of the first tree would pass for changes.
  ASSERT_TRUE(RunLoopUntil([&] { return reported("three"); }));
  const size_t before = client_->tree_changes.size();
  // The largest change so far serves as the size of a full report.
  size_t whole_tree = 0;
  for (const auto& change : client_->tree_changes)
    whole_tree = std::max(whole_tree, NodeCount(change));

  // Inside the button, which starts at (100, 100). Its handler changes its own text and moves the
  // box from 10 to 60.
  Click(110, 110);
  ASSERT_TRUE(RunLoopUntil([&] { return reported("Added"); }));
  for (size_t i = before; i < client_->tree_changes.size(); ++i) {
    // Only what changed is sent again, and nothing is cleared.
    const std::string json = Json(client_->tree_changes[i]);
    // A node to clear would mean that a part of the tree was thrown away and built anew.
    EXPECT_EQ(std::string::npos, json.find("node_id_to_clear")) << json;
    EXPECT_LT(NodeCount(client_->tree_changes[i]), whole_tree) << json;
    // The third paragraph was not touched, so its text may not be sent again.
    EXPECT_EQ(std::string::npos, json.find("three")) << json;
  }
  // The box only moved: its new place comes as a location change.
  EXPECT_TRUE(RunLoopUntil([&] {
    // The box's new left edge, 60, is the value to find; any of the reports may hold it.
    for (const auto& change : client_->location_changes) {
      const std::string json = Json(change);
      if (json.find("\"x\":60") != std::string::npos ||
          json.find("\"x\":60.0") != std::string::npos) {
        return true;
      }
    }
    return false;
  })) << client_->location_changes.size()
      << " location changes";
}

// Shows a windowless page's tree through the client's mirror, in a view
// of a window on the screen, as the off-screen browser window does.
class MirrorViewDelegate : public platform::GLViewDelegate {
 public:
  void PaintGL() override {}
  void HandleEvent(const platform::Event& event) override {}
  bool AcceptsFirstResponder() override { return false; }
  // Offers the mirror's root as the view's accessible child, and nothing while there is no mirror
  // or it has no root yet.
  std::vector<platform::AccessibleElement*> AccessibleChildren() override {
    client::OsrAXNode* root = mirror ? mirror->GetRootNode() : nullptr;
    if (!root)
      return {};
    return {root->GetNativeAccessibleObject(nullptr)};
  }
  // Empty until the test has a first tree change to build it from.
  std::unique_ptr<client::OsrAccessibilityHelper> mirror;
};

// The page's buttons named |name| met on a walk down from |node|, with
// whether the mirror's view was passed on the way. The page's nodes are the
// web engine's own objects, which the vptr check can't see.
PLATFORM_NO_VPTR_CHECK void FindButtons(QAccessibleInterface* node,
                                        const QString& name,
                                        const QObject* mirror_view,
                                        bool in_mirror,
                                        int depth,
                                        int* visited,
                                        std::vector<bool>* found) {
  // The limits end the walk even if the tree is huge or leads back into itself. The visit count is
  // shared by the whole recursion through its pointer, while the depth belongs to each branch.
  if (!node || !node->isValid() || depth > 64 || ++*visited > 20000)
    return;
  // Once set it holds for everything below that node. A null mirror view matches nothing.
  in_mirror = in_mirror || (mirror_view && node->object() == mirror_view);
  if (node->role() == QAccessible::Button &&
      node->text(QAccessible::Name) == name) {
    // One entry for each meeting, so the size of the list tells how often the button was found.
    found->push_back(in_mirror);
  }
  for (int i = 0; i < node->childCount(); ++i) {
    FindButtons(node->child(i), name, mirror_view, in_mirror, depth + 1,
                visited, found);
  }
}

TEST_F(WindowlessTest, AssistiveSoftwareMeetsThePageOnceThroughTheMirror) {
  ASSERT_TRUE(Open("mirror-only.html",
                   ColoredPage("<button style='margin:40px'>Sole button"
                               "</button>")));
  client_->browser()->GetHost()->SetAccessibilityState(STATE_ENABLED);
  auto mirrored = [&] {
    for (const auto& change : client_->tree_changes) {
      if (Json(change).find("Sole button") != std::string::npos)
        return true;
    }
    return false;
  };
  // The mirror is built from the recorded changes, so the button has to be among them first.
  ASSERT_TRUE(RunLoopUntil(mirrored));

  QWidget window;
  window.resize(320, 240);
  window.show();
  // Declared before the view, which holds a pointer to it and is therefore destroyed first.
  MirrorViewDelegate delegate;
  platform::GLView view(&window, &delegate);
  // Replayed in the order they came: the first change creates the mirror and the others update it.
  // Leaving one out could lose nodes, as a later change need not repeat them.
  for (const auto& change : client_->tree_changes) {
    if (!delegate.mirror) {
      delegate.mirror = std::make_unique<client::OsrAccessibilityHelper>(
          change, client_->browser());
    } else {
      delegate.mirror->UpdateAccessibilityTree(change);
    }
  }
  ASSERT_TRUE(RunLoopUntil([&] { return window.isVisible(); }));

  // Starting from the application itself makes the walk cover all its windows, as a screen reader
  // would, and not just the mirror's.
  QAccessibleInterface* application =
      QAccessible::queryAccessibleInterface(QCoreApplication::instance());
  ASSERT_TRUE(application);
  std::vector<bool> found;
  int visited = 0;
  FindButtons(application, "Sole button", static_cast<QObject*>(view.widget()),
              false, 0, &visited, &found);
  // Two entries would mean that the page is offered both directly and through the mirror. An
  // ASSERT, since the next line reads the first entry.
  ASSERT_EQ(1u, found.size()) << "the page's button is met once";
  EXPECT_TRUE(found[0]) << "and in the mirror";
  // The hidden page still has its tree: the mirror is made from it.
  EXPECT_GT(QAccessible::queryAccessibleInterface(
                cefqt::WindowlessView::For(client_->browser()->GetIdentifier())
                    ->view())
                ->childCount(),
            0);
}

TEST_F(WindowlessTest, ThePageSeesTheScreenTheClientReports) {
  client_ = nullptr;
  const struct {
    CefRect root;
    const char* expected;
  } kCases[] = {
      // A client that keeps its window's place to itself (fake screen
      // bounds): the view is the screen.
      {CefRect(), "320x240 at 0,0"},
      {CefRect(150, 90, 640, 480), "1600x900 at 150,90"},
  };
  for (const auto& c : kCases) {
    // The first round finds no client here. The second closes the browser of the first before
    // replacing it, and TearDown closes the last.
    if (client_)
      client_->CloseAndWait();
    const std::string page = ColoredPage(
        "",
        "<script>onclick = () => document.title = screen.width + 'x' + "
        "screen.height + ' at ' + screenX + ',' + screenY;</script>");
    // Not opened through Open, which makes its own client: the rectangles have to be set before
    // the browser is created and first asks for them.
    client_ = new WindowlessClient();
    client_->root_rect = c.root;
    // Without a window rectangle the reported screen is as large as the view, 320x240.
    client_->screen_rect =
        c.root.IsEmpty() ? CefRect(0, 0, 320, 240) : CefRect(0, 0, 1600, 900);
    Pages()->Put("windowless/screen.html", page);
    CefWindowInfo info;
    info.SetAsWindowless(nullptr);
    CefBrowserSettings settings;
    ASSERT_TRUE(CefBrowserHost::CreateBrowserSync(
        info, client_.get(), "enginetest://windowless/screen.html", settings,
        nullptr, nullptr));
    ASSERT_TRUE(
        RunLoopUntil([&] { return client_->main_frame_load_ends() > 0; }));
    WaitForPageColorAt(10, 10);
    // The page reads its screen values when clicked, so the title shows what it sees once it is
    // loaded and painted.
    Click(100, 100);
    // In the second case the size is the screen's, 1600x900, and the position is the window's,
    // 150,90; the window's own 640x480 does not appear.
    EXPECT_TRUE(WaitForTitle(c.expected)) << client_->last_title();
  }
}

}  // namespace
}  // namespace engine_test
