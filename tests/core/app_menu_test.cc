// The menu bar built from the menu definition.

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "pennyloom/browser/commands/menu_bar_commands.h"
#include "platform/application.h"
#include "platform/menu.h"
#include "shared/browser/resource_util.h"

namespace {

// An application object that records quit requests and routed actions.
class RecordingApplication : public platform::Application {
 public:
  void Terminate(void* sender) override { ++terminate_requests; }
  int terminate_requests = 0;
};

class RecordingDelegate : public platform::ApplicationDelegate {
 public:
  bool PerformAction(const std::string& selector,
                     platform::MenuItem* sender) override {
    actions.push_back(selector);
    return true;
  }
  std::vector<std::string> actions;
};

class MenuBarTest : public testing::Test {
 protected:
  void SetUp() override {
    app_ =
        static_cast<RecordingApplication*>(platform::Application::InstallShared(
            std::make_unique<RecordingApplication>()));
    app_->set_delegate(&delegate_);
    std::string resource_dir;
    ASSERT_TRUE(client::GetResourceDir(resource_dir));
    ASSERT_TRUE(platform::LoadMenuDefinitionNamed(
        "MainMenu", resource_dir, client::commands::LookUpMenuCommand));
  }
  void TearDown() override { platform::Application::ReleaseShared(); }

  RecordingApplication* app_ = nullptr;
  RecordingDelegate delegate_;
};

TEST_F(MenuBarTest, DefinitionHasTheMenusStartUpNeeds) {
  for (long tag : {4L, 5L, 8L}) {
    platform::MenuItem* item = platform::GetMenuBarMenuWithTag(tag);
    ASSERT_NE(nullptr, item) << tag;
    EXPECT_NE(nullptr, item->submenu()) << tag;
  }
  platform::Menu* tests = platform::GetMenuBarMenuWithTag(8)->submenu();
  for (const char* action : {"menuTestsSetFPS:", "menuTestsSetScaleFactor:",
                             "menuTestsWindowDialog:"}) {
    EXPECT_GE(tests->IndexOfItemWithAction(action), 0) << action;
  }
  EXPECT_EQ(nullptr, platform::GetMenuBarMenuWithTag(99));
  ASSERT_NE(nullptr, app_->main_menu()->menu_bar());
}

TEST_F(MenuBarTest, RemoveMenuItemRemovesOnlyThatItem) {
  platform::Menu* tests = platform::GetMenuBarMenuWithTag(8)->submenu();
  const int count = tests->NumberOfItems();
  platform::RemoveMenuItem(tests, "menuTestsSetFPS:");
  EXPECT_EQ(count - 1, tests->NumberOfItems());
  EXPECT_EQ(-1, tests->IndexOfItemWithAction("menuTestsSetFPS:"));
  EXPECT_EQ(count - 1, static_cast<int>(tests->qt_menu()->actions().size()));
  // An action no item has: nothing changes.
  platform::RemoveMenuItem(tests, "menuTestsSetFPS:");
  EXPECT_EQ(count - 1, tests->NumberOfItems());
}

TEST_F(MenuBarTest, QuitItemReachesTerminate) {
  platform::Menu* app_menu = app_->main_menu()->ItemAtIndex(0)->submenu();
  const int index = app_menu->IndexOfItemWithAction("terminate:");
  ASSERT_GE(index, 0);
  QAction* quit = app_menu->ItemAtIndex(index)->qt_action();
  ASSERT_NE(nullptr, quit);
  EXPECT_EQ(QKeySequence("Ctrl+Q"), quit->shortcut());
  quit->trigger();
  EXPECT_EQ(1, app_->terminate_requests);
}

// Counts quit requests and keeps the application running.
class QuitCountingDelegate : public platform::ApplicationDelegate {
 public:
  bool ApplicationShouldTerminate() override {
    ++quit_requests;
    return false;
  }
  int quit_requests = 0;
};

TEST(ApplicationQuitTest, AQuitRequestEndsAnOpenDialogAndProceeds) {
  platform::Application* app = platform::Application::InstallShared(
      std::make_unique<platform::Application>());
  QuitCountingDelegate delegate;
  app->set_delegate(&delegate);

  // The dialog stands for a page's alert, with its own nested loop.
  QDialog dialog;
  bool timed_out = false;
  QTimer::singleShot(0, [app] { app->Terminate(nullptr); });
  QTimer::singleShot(5000, &dialog, [&] {
    timed_out = true;
    dialog.done(QDialog::Accepted);
  });
  EXPECT_EQ(QDialog::Rejected, dialog.exec());
  EXPECT_FALSE(timed_out);
  // The request goes on once the dialog's loop has returned.
  EXPECT_EQ(0, delegate.quit_requests);
  QElapsedTimer waited;
  waited.start();
  while (delegate.quit_requests == 0 && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(1, delegate.quit_requests);
  platform::Application::ReleaseShared();
}

TEST_F(MenuBarTest, UntargetedActionsGoToTheDelegate) {
  platform::Menu* view = platform::GetMenuBarMenuWithTag(5)->submenu();
  platform::MenuItem* item =
      view->AddItem("Show Sidebar", "menuViewToggleSidebar:", "S");
  item->SetKeyEquivalentModifierMask(platform::kKeyModifierCommand |
                                     platform::kKeyModifierShift);
  EXPECT_EQ(QKeySequence("Ctrl+Shift+S"), item->qt_action()->shortcut());
  item->qt_action()->trigger();
  EXPECT_EQ(std::vector<std::string>({"menuViewToggleSidebar:"}),
            delegate_.actions);
}

TEST(MenuDefinitionTest, MalformedDefinitionsAreRefused) {
  for (const char* text :
       {"", "{", "[]", "{\"menus\": 3}", "{\"menus\": [{\"tag\": 1}]}",
        "{\"menus\": [{\"title\": \"A\", \"submenu\": \"x\"}]}"}) {
    std::string error;
    EXPECT_EQ(nullptr, platform::MenuFromDefinition(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace

namespace {

TEST_F(MenuBarTest, KeyEquivalentsWorkInWindowsShowingTheMenuBar) {
  app_->InstallKeyEquivalentFilter();
  QWidget window;

  // A window without the menu bar (a developer tools window, a dialog)
  // keeps its keys.
  QKeyEvent ignored_override(QEvent::ShortcutOverride, Qt::Key_Q,
                             Qt::ControlModifier);
  ignored_override.ignore();
  QCoreApplication::sendEvent(&window, &ignored_override);
  EXPECT_FALSE(ignored_override.isAccepted());
  EXPECT_EQ(0, app_->terminate_requests);

  platform::ShowMenuBarInWindow(&window);
  EXPECT_TRUE(platform::WindowShowsMenuBar(&window));
  QKeyEvent quit_override(QEvent::ShortcutOverride, Qt::Key_Q,
                          Qt::ControlModifier);
  QCoreApplication::sendEvent(&window, &quit_override);
  EXPECT_TRUE(quit_override.isAccepted());
  EXPECT_EQ(1, app_->terminate_requests);
  // Keys that are no key equivalent go on to the window.
  QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_W, Qt::ControlModifier);
  other.ignore();
  QCoreApplication::sendEvent(&window, &other);
  EXPECT_FALSE(other.isAccepted());
  EXPECT_EQ(1, app_->terminate_requests);
}

// A window whose key presses are counted.
class KeyCountingWindow : public QWidget {
 public:
  int presses = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override { ++presses; }
};

// A held key's repeats choose a menu item again only where the item
// repeats (Find Next); the others' are taken and choose nothing. A press
// is dropped only with its own shortcut override: one whose press never
// came (a filter asked first took it) does not cost the next press of the
// key, which reaches the window.
TEST_F(MenuBarTest, HeldKeyEquivalentsActOncePerPressUnlessTheyRepeat) {
  app_->InstallKeyEquivalentFilter();
  KeyCountingWindow window;
  platform::ShowMenuBarInWindow(&window);
  auto stroke = [&window](QEvent::Type type, Qt::Key key, bool repeat,
                          quint64 timestamp) {
    QKeyEvent event(type, key, Qt::ControlModifier, QString(), repeat);
    event.setTimestamp(timestamp);
    event.ignore();
    QCoreApplication::sendEvent(&window, &event);
    return event.isAccepted();
  };
  quint64 time = 100;
  for (const Qt::Key key : {Qt::Key_F, Qt::Key_G}) {
    delegate_.actions.clear();
    for (int press = 0; press < 4; ++press, time += 33) {
      EXPECT_TRUE(stroke(QEvent::ShortcutOverride, key, press > 0, time));
      stroke(QEvent::KeyPress, key, press > 0, time);
    }
    EXPECT_EQ(key == Qt::Key_G ? 4u : 1u, delegate_.actions.size()) << key;
  }
  EXPECT_EQ(0, window.presses) << "a press the menu took reached the window";

  // Ctrl+F's press never comes; the next press of F is a new one.
  EXPECT_TRUE(stroke(QEvent::ShortcutOverride, Qt::Key_F, false, 1000));
  const int before = window.presses;
  QKeyEvent plain(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, "f");
  plain.setTimestamp(2000);
  QCoreApplication::sendEvent(&window, &plain);
  EXPECT_EQ(before + 1, window.presses) << "the next press of the key was lost";
}

// A window that holds its parent keeps its own keys, but the application's
// quit acts from it as from any window; a dialog (a page's question) keeps
// every key.
TEST_F(MenuBarTest, AWindowHoldingItsParentKeepsItsKeysButQuitActsFromIt) {
  app_->InstallKeyEquivalentFilter();
  platform::Menu* app_menu = app_->main_menu()->ItemAtIndex(0)->submenu();
  platform::MenuItem* other = app_menu->AddItem("Other", "menuOther:", "k");
  other->SetKeyEquivalentModifierMask(platform::kKeyModifierCommand);
  QWidget window;
  window.show();
  QWidget dialog(&window, Qt::Dialog);
  dialog.setWindowModality(Qt::WindowModal);
  dialog.show();

  auto override_taken = [](QWidget* receiver, Qt::Key key) {
    QKeyEvent event(QEvent::ShortcutOverride, key, Qt::ControlModifier);
    event.ignore();
    QCoreApplication::sendEvent(receiver, &event);
    return event.isAccepted();
  };
  EXPECT_FALSE(override_taken(&dialog, Qt::Key_K));
  EXPECT_TRUE(delegate_.actions.empty());
  EXPECT_TRUE(override_taken(&dialog, Qt::Key_Q));
  EXPECT_EQ(1, app_->terminate_requests);
  {
    QDialog question(&window);
    question.setWindowModality(Qt::WindowModal);
    question.show();
    EXPECT_FALSE(override_taken(&question, Qt::Key_Q));
    EXPECT_EQ(1, app_->terminate_requests);
  }
  // Once the dialog is gone, its window takes the other key.
  dialog.hide();
  EXPECT_TRUE(override_taken(&window, Qt::Key_K));
  EXPECT_EQ(std::vector<std::string>{"menuOther:"}, delegate_.actions);
}

}  // namespace

namespace {

TEST_F(MenuBarTest, TestsItemsShowTheCommandTable) {
  platform::Menu* tests = platform::GetMenuBarMenuWithTag(8)->submenu();
  int commands_seen = 0;
  for (int i = 0; i < tests->NumberOfItems(); ++i) {
    platform::MenuItem* item = tests->ItemAtIndex(i);
    if (item->is_separator()) {
      continue;
    }
    const client::commands::Command* command =
        client::commands::FindCommand(static_cast<int>(item->tag()));
    ASSERT_NE(nullptr, command) << item->title();
    EXPECT_EQ(command->label, item->title());
    EXPECT_EQ(command->menu_action, item->action());
    ++commands_seen;
  }
  EXPECT_EQ(client::commands::kLastTestCommand -
                client::commands::kFirstTestCommand + 1,
            commands_seen);
}

TEST(MenuDefinitionTest, UnknownCommandsAreRefused) {
  std::string error;
  EXPECT_EQ(nullptr, platform::MenuFromDefinition(
                         R"({"menus": [{"command": "no.such_command"}]})",
                         &error, client::commands::LookUpMenuCommand));
  EXPECT_NE(std::string::npos, error.find("no.such_command"));
}

}  // namespace
