// Menu models: items, submenus, check and radio items, accelerators and
// colours, and the QMenu built from them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <memory>

#include "include/cef_menu_model.h"
#include "include/views/cef_window.h"
#include "qt/views/menu_util.h"
#include "views_test_util.h"

namespace {

// Keeps command ids apart from the sequence of callbacks: commands tells which item ran, events
// tells whether it ran before or after the menu was reported closed.
class CommandRecorder : public CefMenuModelDelegate {
 public:
  void ExecuteCommand(CefRefPtr<CefMenuModel> menu_model,
                      int command_id,
                      cef_event_flags_t event_flags) override {
    commands.push_back(command_id);
    events.push_back("command");
  }
  void MenuWillShow(CefRefPtr<CefMenuModel> menu_model) override {
    events.push_back("will-show");
  }
  void MenuClosed(CefRefPtr<CefMenuModel> menu_model) override {
    events.push_back("closed");
  }
  std::vector<int> commands;
  std::vector<std::string> events;

 private:
  IMPLEMENT_REFCOUNTING(CommandRecorder);
};

// Compares the whole text, including the ampersand that marks the mnemonic, so "Exit" would not
// find "E&xit". It looks only at the menu's own actions, not into submenus, and gives null when
// none matches.
QAction* FindAction(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text)
      return action;
  }
  return nullptr;
}

class MenuModelTest : public ::testing::Test {
 protected:
  // Builds a model whose top level is submenu, separator, hidden item, Exit, at indexes 0 to 3.
  // The tests rely on these positions as well as on the command ids.
  void SetUp() override {
    recorder_ = new CommandRecorder();
    model_ = CefMenuModel::CreateMenuModel(recorder_);
    submenu_ = model_->AddSubMenu(0, "&Tests");
    submenu_->AddItem(10, "Get Source");
    submenu_->AddCheckItem(11, "Wrap");
    // Both radio items are in group 1, which is what makes them exclude each other.
    submenu_->AddRadioItem(12, "Small", 1);
    submenu_->AddRadioItem(13, "Large", 1);
    model_->AddSeparator();
    model_->AddItem(20, "Hidden");
    model_->SetVisible(20, false);
    model_->AddItem(30, "E&xit");
    // The accelerator is set by position, here 4 - 1 = 3, the item just added. The flags are
    // shift, ctrl and alt, so this is Alt+X.
    model_->SetAcceleratorAt(model_->GetCount() - 1, 'X', false, false, true);
  }

  CefRefPtr<CommandRecorder> recorder_;
  CefRefPtr<CefMenuModel> model_;
  CefRefPtr<CefMenuModel> submenu_;
};

TEST_F(MenuModelTest, ItemsKeepTheirTypesAndOrder) {
  ASSERT_EQ(4u, model_->GetCount());
  EXPECT_EQ(MENUITEMTYPE_SUBMENU, model_->GetTypeAt(0));
  EXPECT_EQ(MENUITEMTYPE_SEPARATOR, model_->GetTypeAt(1));
  EXPECT_TRUE(submenu_->IsSubMenu());
  EXPECT_FALSE(model_->IsSubMenu());
  EXPECT_EQ(submenu_.get(), model_->GetSubMenuAt(0).get());
  EXPECT_EQ(3, model_->GetIndexOf(30));
  EXPECT_EQ(-1, model_->GetIndexOf(99));
  EXPECT_EQ("E&xit", model_->GetLabel(30).ToString());
  int key = 0;
  // Each output starts with the opposite of the expected value, so a call that leaves one
  // untouched fails the checks.
  bool shift = true, ctrl = true, alt = false;
  ASSERT_TRUE(model_->GetAccelerator(30, key, shift, ctrl, alt));
  EXPECT_EQ('X', key);
  EXPECT_FALSE(shift);
  EXPECT_FALSE(ctrl);
  EXPECT_TRUE(alt);
  EXPECT_FALSE(model_->SetLabelAt(1, "separator"));
  // RemoveAt takes an index, not a command id; 10 is beyond the four items, so nothing is removed.
  EXPECT_FALSE(model_->RemoveAt(10));
}

TEST_F(MenuModelTest, RadioItemsOfAGroupExcludeEachOther) {
  EXPECT_TRUE(submenu_->SetChecked(12, true));
  EXPECT_TRUE(submenu_->SetChecked(13, true));
  EXPECT_FALSE(submenu_->IsChecked(12));
  EXPECT_TRUE(submenu_->IsChecked(13));
  // The check item is outside the radio group, so checking it leaves the chosen radio item alone.
  EXPECT_TRUE(submenu_->SetChecked(11, true));
  EXPECT_TRUE(submenu_->IsChecked(13));
  EXPECT_FALSE(submenu_->SetChecked(10, true));  // A plain command.
}

TEST_F(MenuModelTest, DefaultColoursAreKeptAndInherited) {
  // Index -1 sets the colour for items without their own, which is why index 3 reports it. The
  // colour set on command 30 below then takes precedence, while an index such as 42 is refused.
  EXPECT_TRUE(model_->SetColorAt(-1, CEF_MENU_COLOR_TEXT, 0xFF102030));
  cef_color_t color = 0;
  EXPECT_TRUE(model_->GetColorAt(3, CEF_MENU_COLOR_TEXT, color));
  EXPECT_EQ(0xFF102030u, color);
  EXPECT_TRUE(model_->SetColor(30, CEF_MENU_COLOR_TEXT, 0xFFFFFFFF));
  EXPECT_TRUE(model_->GetColor(30, CEF_MENU_COLOR_TEXT, color));
  EXPECT_EQ(0xFFFFFFFFu, color);
  EXPECT_FALSE(model_->SetColorAt(42, CEF_MENU_COLOR_TEXT, 0xFF000000));
}

TEST_F(MenuModelTest, QMenuShowsTheModelAndRunsCommands) {
  submenu_->SetChecked(11, true);
  submenu_->SetEnabled(10, false);
  // With an empty callback, triggered actions go to the model's delegate. The second menu below
  // passes a callback, which receives the command instead, so the recorder's count stays at 2.
  std::unique_ptr<QMenu> menu(cefqt::BuildQMenu(model_, nullptr, {}));
  ASSERT_TRUE(menu);
  // The hidden item is left out: submenu, separator, Exit.
  ASSERT_EQ(3, menu->actions().size());
  QAction* exit = FindAction(menu.get(), "E&xit");
  ASSERT_TRUE(exit);
  EXPECT_EQ(QKeySequence(Qt::ALT | Qt::Key_X), exit->shortcut());

  QMenu* tests = menu->actions()[0]->menu();
  ASSERT_TRUE(tests);
  EXPECT_EQ("&Tests", tests->title());
  ASSERT_EQ(4, tests->actions().size());
  EXPECT_FALSE(FindAction(tests, "Get Source")->isEnabled());
  EXPECT_TRUE(FindAction(tests, "Wrap")->isChecked());
  EXPECT_TRUE(FindAction(tests, "Small")->actionGroup());

  // Triggers an item of the submenu and one of the top level, to show that both reach the same
  // recorder, in order: 13, then 30.
  FindAction(tests, "Large")->trigger();
  exit->trigger();
  EXPECT_EQ((std::vector<int>{13, 30}), recorder_->commands);

  std::vector<int> routed;
  std::unique_ptr<QMenu> routed_menu(cefqt::BuildQMenu(
      model_, nullptr,
      [&routed](int command_id, int flags) { routed.push_back(command_id); }));
  FindAction(routed_menu.get(), "E&xit")->trigger();
  EXPECT_EQ(std::vector<int>{30}, routed);
  EXPECT_EQ(2u, recorder_->commands.size());
}

TEST_F(MenuModelTest, WindowMenuRunsTheCommandThenCloses) {
  // The window delegate keeps a plain pointer to this log, so the log must outlive the window's
  // callbacks. Closing the window and waiting at the end of the test sees to that.
  views_test::EventLog log;
  CefRefPtr<CefWindow> window = CefWindow::CreateTopLevelWindow(
      new views_test::RecordingWindowDelegate(&log));
  window->Show();
  window->ShowMenu(model_, CefPoint(150, 150), CEF_MENU_ANCHOR_TOPLEFT);
  ASSERT_TRUE(views_test::WaitFor(
      []() { return QApplication::activePopupWidget() != nullptr; }));
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(menu);
  QAction* exit = FindAction(menu, "E&xit");
  ASSERT_TRUE(exit);
  // The menu is hidden before its action is triggered, yet "command" is expected ahead of
  // "closed". The close must therefore be reported late enough for a command chosen from the menu
  // to run first.
  menu->hide();
  exit->trigger();
  ASSERT_TRUE(
      views_test::WaitFor([this]() { return recorder_->events.size() == 3; }));
  EXPECT_EQ((std::vector<std::string>{"will-show", "command", "closed"}),
            recorder_->events);

  // Starts a fresh record, so the second menu is judged on its own: cancelled without a choice, it
  // yields two events and no command.
  recorder_->events.clear();
  window->ShowMenu(model_, CefPoint(150, 150), CEF_MENU_ANCHOR_TOPRIGHT);
  window->CancelMenu();
  ASSERT_TRUE(
      views_test::WaitFor([this]() { return recorder_->events.size() == 2; }));
  EXPECT_EQ((std::vector<std::string>{"will-show", "closed"}),
            recorder_->events);
  views_test::CloseAndWait(window);
}

}  // namespace
