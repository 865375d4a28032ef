// Label and menu buttons: sizes, presses and the pressed lock.
#include <gtest/gtest.h>

#include <QPushButton>

#include "include/views/cef_label_button.h"
#include "include/views/cef_menu_button.h"
#include "include/views/cef_window.h"
#include "qt/views/button_impl.h"
#include "views_test_util.h"

namespace {

// Serves label and menu buttons alike. Both callbacks append the button's ID to one list, so a
// test sees which buttons fired, how often and in what order.
class PressRecorder : public CefMenuButtonDelegate {
 public:
  void OnButtonPressed(CefRefPtr<CefButton> button) override {
    pressed.push_back(button->GetID());
  }
  void OnMenuButtonPressed(
      CefRefPtr<CefMenuButton> menu_button,
      const CefPoint& screen_point,
      CefRefPtr<CefMenuButtonPressedLock> button_pressed_lock) override {
    menu_point = screen_point;
    // The lock is not kept past this call, so the pressed state has to be read here; read after
    // the call, the button is expected to be normal again.
    state_while_locked = menu_button->GetState();
    pressed.push_back(menu_button->GetID());
  }
  std::vector<int> pressed;
  CefPoint menu_point;
  // Starts as normal, so a callback that never ran cannot pass for a pressed button.
  cef_button_state_t state_while_locked = CEF_BUTTON_STATE_NORMAL;

 private:
  IMPLEMENT_REFCOUNTING(PressRecorder);
};

TEST(ViewsButtonTest, MinimumSizeRaisesThePreferredSize) {
  CefRefPtr<CefLabelButton> button =
      CefLabelButton::CreateLabelButton(new PressRecorder(), "Back");
  CefSize natural = button->GetPreferredSize();
  EXPECT_GT(natural.width, 0);
  // Larger than the natural size both ways, so the minimum must win on each axis: a natural 60x30
  // becomes 100x40.
  button->SetMinimumSize(CefSize(natural.width + 40, natural.height + 10));
  EXPECT_EQ(CefSize(natural.width + 40, natural.height + 10),
            button->GetPreferredSize());
  EXPECT_EQ("Back", button->GetText().ToString());
  EXPECT_TRUE(button->AsButton());
  EXPECT_FALSE(button->AsMenuButton());
}

TEST(ViewsButtonTest, DisabledStateAndPresses) {
  CefRefPtr<PressRecorder> recorder = new PressRecorder();
  CefRefPtr<CefLabelButton> button =
      CefLabelButton::CreateLabelButton(recorder, "Reload");
  button->SetID(6);
  button->SetEnabled(false);
  EXPECT_EQ(CEF_BUTTON_STATE_DISABLED, button->GetState());
  button->SetEnabled(true);
  EXPECT_EQ(CEF_BUTTON_STATE_NORMAL, button->GetState());
  // The click goes to the Qt widget beneath the CEF button. The cast is unchecked and relies on
  // the button being a LabelButtonImpl.
  QPushButton* widget =
      static_cast<cefqt::LabelButtonImpl*>(button.get())->button();
  widget->click();
  EXPECT_EQ(std::vector<int>{6}, recorder->pressed);
  button->SetEnabled(false);
  // Qt ignores click() on a disabled button, so the list keeps just the entry from the first
  // click.
  widget->click();
  EXPECT_EQ(1u, recorder->pressed.size());
  button->SetFocusable(false);
  EXPECT_FALSE(button->IsFocusable());
}

TEST(ViewsButtonTest, MenuButtonIsPressedWhileLocked) {
  CefRefPtr<PressRecorder> recorder = new PressRecorder();
  CefRefPtr<CefMenuButton> button =
      CefMenuButton::CreateMenuButton(recorder, "");
  button->SetID(8);
  views_test::EventLog log;
  CefRefPtr<views_test::RecordingWindowDelegate> delegate =
      new views_test::RecordingWindowDelegate(&log);
  delegate->on_created = [button](CefRefPtr<CefWindow> window) {
    CefBoxLayoutSettings settings;
    settings.horizontal = true;
    // End on the main axis and start on the cross axis put the button at the row's far end,
    // without stretching it to the window's height.
    settings.main_axis_alignment = CEF_AXIS_ALIGNMENT_END;
    settings.cross_axis_alignment = CEF_AXIS_ALIGNMENT_START;
    window->SetToBoxLayout(settings);
    window->AddChildView(button);
  };
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(delegate);
  window->Show();
  // Settles the button's bounds first, as the expected menu point is worked out from them.
  window->Layout();
  button->TriggerMenu();
  // Checked without waiting, so the callback must run inside TriggerMenu(). A failure stops the
  // test here, since the recorded state and point mean nothing without that call.
  ASSERT_EQ(std::vector<int>{8}, recorder->pressed);
  EXPECT_EQ(CEF_BUTTON_STATE_PRESSED, recorder->state_while_locked);
  EXPECT_EQ(CEF_BUTTON_STATE_NORMAL, button->GetState());
  // The menu opens from the button's bottom trailing corner.
  CefRect bounds = button->GetBoundsInScreen();
  EXPECT_EQ(CefPoint(bounds.x + bounds.width, bounds.y + bounds.height),
            recorder->menu_point);
  views_test::CloseAndWait(window);
}

TEST(ViewsButtonTest, SimulatedClickPressesTheButtonUnderTheMouse) {
  CefRefPtr<PressRecorder> recorder = new PressRecorder();
  CefRefPtr<CefLabelButton> button =
      CefLabelButton::CreateLabelButton(recorder, "Forward");
  button->SetID(4);
  views_test::EventLog log;
  CefRefPtr<views_test::RecordingWindowDelegate> delegate =
      new views_test::RecordingWindowDelegate(&log);
  delegate->on_created = [button](CefRefPtr<CefWindow> window) {
    window->AddChildView(button);
  };
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(delegate);
  window->Show();
  ASSERT_TRUE(views_test::WaitFor([window]() { return window->IsVisible(); }));
  window->Layout();
  CefRect bounds = button->GetBoundsInScreen();
  // The click below carries no position, so the mouse has to be moved first. The middle is used: a
  // button at x 100 and 80 wide is hit at x 140.
  window->SendMouseMove(bounds.x + bounds.width / 2,
                        bounds.y + bounds.height / 2);
  // Down and up in one call make a full click, which must record a single press.
  window->SendMouseEvents(MBT_LEFT, true, true);
  EXPECT_EQ(std::vector<int>{4}, recorder->pressed);
  views_test::CloseAndWait(window);
}

}  // namespace
