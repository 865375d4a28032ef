// Keys: Ctrl plays Command; accelerators registered with the control flag
// bind to Ctrl; the window and text field delegates see key events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "include/views/cef_textfield.h"
#include "include/views/cef_window.h"
#include "qt/views/key_util.h"
#include "views_test_util.h"

using views_test::EventLog;
using views_test::RecordingWindowDelegate;

namespace {

constexpr int kNewTab = 100;
constexpr int kNextTab = 101;
constexpr int kExit = 102;

class ReturnDelegate : public CefTextfieldDelegate {
 public:
  bool OnKeyEvent(CefRefPtr<CefTextfield> textfield,
                  const CefKeyEvent& event) override {
    if (event.type == KEYEVENT_RAWKEYDOWN && event.windows_key_code == 13) {
      submitted = textfield->GetText().ToString();
      return true;
    }
    return false;
  }
  std::string submitted;

 private:
  IMPLEMENT_REFCOUNTING(ReturnDelegate);
};

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    delegate_ = new RecordingWindowDelegate(&log_);
    text_delegate_ = new ReturnDelegate();
    delegate_->on_created = [this](CefRefPtr<CefWindow> window) {
      textfield_ = CefTextfield::CreateTextfield(text_delegate_);
      window->AddChildView(textfield_);
      window->SetAccelerator(kNewTab, 'T', false, true, false, false);
      window->SetAccelerator(kNextTab, 9, false, true, false, true);
      window->SetAccelerator(kExit, 'X', false, false, true, true);
    };
    window_ = CefWindow::CreateTopLevelWindow(delegate_);
    window_->Show();
    ASSERT_TRUE(views_test::WaitFor([this]() { return window_->IsVisible(); }));
    textfield_->RequestFocus();
  }
  void TearDown() override { views_test::CloseAndWait(window_); }

  // Sends a real Qt key press to the focused widget of the window.
  void PressQtKey(int key,
                  Qt::KeyboardModifiers modifiers,
                  const QString& text = QString(),
                  bool auto_repeat = false) {
    QWidget* target = QApplication::focusWidget();
    if (!target)
      target = static_cast<QWidget*>(window_->GetWindowHandle());
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text, auto_repeat);
    QApplication::sendEvent(target, &press);
  }

  EventLog log_;
  CefRefPtr<RecordingWindowDelegate> delegate_;
  CefRefPtr<ReturnDelegate> text_delegate_;
  CefRefPtr<CefTextfield> textfield_;
  CefRefPtr<CefWindow> window_;
};

TEST_F(KeysTest, AcceleratorsMatchCtrlShiftAndAlt) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    int expected_command;  // -1: none.
  } cases[] = {
      {Qt::Key_T, Qt::ControlModifier, kNewTab},
      {Qt::Key_T, Qt::NoModifier, -1},
      {Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, -1},
      {Qt::Key_Tab, Qt::ControlModifier, kNextTab},
      {Qt::Key_X, Qt::AltModifier, kExit},
      {Qt::Key_X, Qt::ControlModifier | Qt::AltModifier, -1},
  };
  for (const Case& c : cases) {
    delegate_->accelerators.clear();
    PressQtKey(c.key, c.modifiers);
    if (c.expected_command < 0) {
      EXPECT_TRUE(delegate_->accelerators.empty()) << c.key;
    } else {
      ASSERT_EQ(1u, delegate_->accelerators.size()) << c.key;
      EXPECT_EQ(c.expected_command, delegate_->accelerators[0]);
    }
  }
}

// A held key's repeats run an accelerator again only where the delegate
// says it repeats.
TEST_F(KeysTest, HeldKeysRepeatOnlyRepeatableAccelerators) {
  delegate_->repeatable_accelerators = {kNextTab};
  for (int press = 0; press < 3; ++press) {
    PressQtKey(Qt::Key_T, Qt::ControlModifier, QString(), press > 0);
    PressQtKey(Qt::Key_Tab, Qt::ControlModifier, QString(), press > 0);
  }
  EXPECT_EQ((std::vector<int>{kNewTab, kNextTab, kNextTab, kNextTab}),
            delegate_->accelerators);
}

TEST_F(KeysTest, WindowKeyEventsReportCtrlAsCommand) {
  PressQtKey(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_FALSE(delegate_->key_events.empty());
  const CefKeyEvent& event = delegate_->key_events.back();
  EXPECT_EQ(KEYEVENT_RAWKEYDOWN, event.type);
  EXPECT_EQ('L', event.windows_key_code);
  EXPECT_TRUE(event.modifiers & EVENTFLAG_COMMAND_DOWN);
  EXPECT_TRUE(event.modifiers & EVENTFLAG_SHIFT_DOWN);
  EXPECT_FALSE(event.modifiers & EVENTFLAG_CONTROL_DOWN);
}

TEST_F(KeysTest, SendKeyPressReachesAccelerators) {
  window_->SendKeyPress('T', EVENTFLAG_COMMAND_DOWN);
  ASSERT_EQ(1u, delegate_->accelerators.size());
  EXPECT_EQ(kNewTab, delegate_->accelerators[0]);
  window_->RemoveAccelerator(kNewTab);
  window_->SendKeyPress('T', EVENTFLAG_COMMAND_DOWN);
  EXPECT_EQ(1u, delegate_->accelerators.size());
}

// A key sent to a window goes to the view its focus is on also while the
// window is not the active one: on a display without a window manager no
// window is active once the last active one has closed.
TEST_F(KeysTest, SendKeyPressReachesTheFocusedViewOfAWindowNotActive) {
  ASSERT_TRUE(views_test::WaitFor([this]() { return textfield_->HasFocus(); }));
  textfield_->SetText("example.com");
  QApplication::setActiveWindow(nullptr);
  ASSERT_EQ(nullptr, QApplication::focusWidget());
  window_->SendKeyPress(13, 0);
  EXPECT_EQ("example.com", text_delegate_->submitted);
}

TEST_F(KeysTest, ReturnInTheTextfieldReachesItsDelegate) {
  ASSERT_TRUE(views_test::WaitFor([this]() { return textfield_->HasFocus(); }));
  textfield_->SetText("example.com");
  PressQtKey(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ("example.com", text_delegate_->submitted);
}

}  // namespace

// Qt's own test library reaches QEvent::setSpontaneous() through a friend
// of this name: the display's key events are spontaneous, and only those
// are looked at for repeats.
class QSpontaneKeyEvent {
 public:
  static void SetSpontaneous(QEvent* event) { event->setSpontaneous(); }
};

namespace {

// Records the key events a widget gets: "press", "press (repeat)",
// "release", "override" (a shortcut override).
class KeyRecorder : public QWidget {
 public:
  std::vector<std::string> keys;

 protected:
  bool event(QEvent* event) override {
    const char* name = event->type() == QEvent::KeyPress           ? "press"
                       : event->type() == QEvent::KeyRelease       ? "release"
                       : event->type() == QEvent::ShortcutOverride ? "override"
                                                                   : nullptr;
    if (!name) {
      return QWidget::event(event);
    }
    keys.push_back(
        std::string(name) +
        (static_cast<QKeyEvent*>(event)->isAutoRepeat() ? " (repeat)" : ""));
    return true;
  }
};

// The display sends a held key's repeats as a release and a press at the
// same moment; the toolkit flags them only when the press has come by the
// time it handles the release, so on a busy machine most came unflagged.
// The engine's application flags every such press, and nothing else.
TEST(KeyRepeatTest, TheDisplaysRepeatsAreFlaggedAsRepeats) {
  KeyRecorder recorder;
  constexpr quint32 kScanCodeN = 57;
  constexpr quint32 kScanCodeX = 53;
  // The display's strokes are spontaneous; the toolkit's shortcut
  // overrides, made from a press before it is delivered, are not.
  auto send = [&recorder](QEvent::Type type, quint32 scan_code,
                          quint64 timestamp) {
    QKeyEvent event(type, Qt::Key_N, Qt::ControlModifier, scan_code, 0, 0);
    event.setTimestamp(timestamp);
    if (type != QEvent::ShortcutOverride) {
      QSpontaneKeyEvent::SetSpontaneous(&event);
    }
    qApp->notify(&recorder, &event);
  };
  send(QEvent::ShortcutOverride, kScanCodeN, 1000);
  send(QEvent::KeyPress, kScanCodeN, 1000);
  // Repeats, unflagged.
  send(QEvent::KeyRelease, kScanCodeN, 1250);
  send(QEvent::ShortcutOverride, kScanCodeN, 1250);
  send(QEvent::KeyPress, kScanCodeN, 1250);
  send(QEvent::KeyRelease, kScanCodeN, 1283);
  // A key the engine sends again passes meanwhile.
  send(QEvent::ShortcutOverride, kScanCodeN, 900);
  send(QEvent::ShortcutOverride, kScanCodeN, 1283);
  send(QEvent::KeyPress, kScanCodeN, 1283);
  // Let go, and pressed again later.
  send(QEvent::KeyRelease, kScanCodeN, 1300);
  send(QEvent::KeyPress, kScanCodeN, 1400);
  // Another key between a release and a press at the same moment.
  send(QEvent::KeyRelease, kScanCodeN, 1500);
  send(QEvent::KeyPress, kScanCodeX, 1500);
  send(QEvent::KeyPress, kScanCodeN, 1500);
  EXPECT_EQ(
      (std::vector<std::string>{
          "override", "press", "release", "override (repeat)", "press (repeat)",
          "release", "override", "override (repeat)", "press (repeat)",
          "release", "press", "release", "press", "press"}),
      recorder.keys);
}

TEST(KeyUtilTest, WindowsKeyCodesRoundTrip) {
  struct Case {
    int qt_key;
    int windows_key;
  } cases[] = {{Qt::Key_A, 'A'},
               {Qt::Key_9, '9'},
               {Qt::Key_Return, 13},
               {Qt::Key_Tab, 9},
               {Qt::Key_Alt, 18},
               {Qt::Key_BracketLeft, 219},
               {Qt::Key_BracketRight, 221},
               {Qt::Key_F5, 0x74}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.windows_key, cefqt::WindowsKeyCodeForQtKey(c.qt_key, false));
    EXPECT_EQ(c.qt_key, cefqt::QtKeyForWindowsKeyCode(c.windows_key));
  }
  // Shifted symbols report their key's code, as on a US layout.
  EXPECT_EQ(219, cefqt::WindowsKeyCodeForQtKey(Qt::Key_BraceLeft, false));
  EXPECT_EQ('1', cefqt::WindowsKeyCodeForQtKey(Qt::Key_Exclam, false));
  EXPECT_EQ(0x61, cefqt::WindowsKeyCodeForQtKey(Qt::Key_1, true));
}

}  // namespace
