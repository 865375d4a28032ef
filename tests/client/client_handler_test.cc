// The own browser's client handler on real pages: console records, the
// Chrome command filter, the context menu and a crashed renderer.

#include <signal.h>

#include <algorithm>

#include <QCoreApplication>
#include <QProcess>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "client_test_util.h"
#include "include/cef_command_ids.h"
#include "include/cef_command_line.h"
#include "include/cef_id_mappers.h"
#include "menus/context_menu.h"
#include "page_hooks/periphery_hooks.h"
#include "page_hooks/periphery_registry.h"
#include "pennyloom/browser/client/client_handler_std.h"
#include "ssl/ssl_status.h"
#include "support/page_clicks.h"
#include "test_origin/test_origin_certificate.h"

namespace {

using client_test::LoadAndWait;
using client_test::OpenBrowser;
using client_test::ReadFile;
using client_test::RunLoopUntil;
using client_test::WaitForUrl;

// Both the page Open() loads and the start URL given to the handlers, so a test has to navigate
// elsewhere before a reload of the start URL can show.
constexpr char kStartUrl[] = "https://tests/request";

// Tests that only call handler methods skip Open() and build handlers of their own, which leaves
// handler_ and browser_ null.
class ClientHandlerTest : public ::testing::Test {
 protected:
  // Without controls the handler filters Chrome's commands and menu items, which
  // FilteredContextMenuKeepsAllowedItemsOnly relies on.
  void Open(bool with_controls = true) {
    handler_ = new client::ClientHandlerStd(nullptr, with_controls, kStartUrl);
    browser_ = OpenBrowser(handler_.get(), kStartUrl);
    ASSERT_TRUE(browser_);
    // The test origin is a secure connection: its SSL status arrives once
    // the engine's own probe of the server is done.
    ASSERT_TRUE(
        RunLoopUntil([&] { return handler_->HasSSLInformation(browser_); }));
  }
  void TearDown() override { client_test::CloseBrowser(browser_); }

  CefRefPtr<client::ClientHandlerStd> handler_;
  CefRefPtr<CefBrowser> browser_;
};

// Reads the whole file again on each call. Records are appended to it, so tests note its size
// first and compare only what comes after that offset.
std::string ConsoleLog() {
  return ReadFile(client_test::ScratchFolder() + "console.log");
}

TEST_F(ClientHandlerTest, ConsoleMessagesAppendFiveLineRecords) {
  Open();
  const size_t before = ConsoleLog().size();
  handler_->SetStringResource("get_text.html",
                              "<html><body><script>\n"
                              "console.log('plain');\n"
                              "console.warn('careful');\n"
                              "console.error('two\\nlines\\\\n');\n"
                              "</script></body></html>");
  ASSERT_TRUE(LoadAndWait(browser_, "https://tests/get_text.html"));
  // Console messages may arrive after the load has ended. The error is logged last, so once "two"
  // appears past the old end, the two earlier records are there as well.
  ASSERT_TRUE(RunLoopUntil(
      [&] { return ConsoleLog().find("two", before) != std::string::npos; }));
  const std::string hyphens = "-----------------------\n";
  const std::string source = "Source: https://tests/get_text.html\n";
  // The whole new part of the log is compared, so an extra record fails the test too. In the third
  // message the line break is written as \n and the literal backslash is doubled, which keeps the
  // two apart.
  EXPECT_EQ("Level: Info\nMessage: plain\n" + source + "Line: 2\n" + hyphens +
                "Level: Warn\nMessage: careful\n" + source + "Line: 3\n" +
                hyphens +
                // The message's own line break cannot split its record.
                "Level: Error\nMessage: two\\nlines\\\\n\n" + source +
                "Line: 4\n" + hyphens,
            ConsoleLog().substr(before));
}

TEST_F(ClientHandlerTest, DebugLevelIsNamedDebug) {
  Open();
  const size_t before = ConsoleLog().size();
  // Called directly, without a page, and read back without waiting: the record has to be in the
  // file when the call returns.
  handler_->GetDisplayHandler()->OnConsoleMessage(browser_, LOGSEVERITY_DEBUG,
                                                  "quiet", "src", 3);
  EXPECT_EQ(
      "Level: Debug\nMessage: quiet\nSource: src\nLine: 3\n"
      "-----------------------\n",
      ConsoleLog().substr(before));
}

// One command with its expected result in three setups: with controls, without controls, and with
// controls plus the filter switch. True means OnChromeCommand returns true, which tells the engine
// that the command is handled and keeps it from running.
struct CommandCase {
  const char* name;
  cef_window_open_disposition_t disposition;
  bool blocked_with_controls;
  bool blocked_without_controls;
  bool blocked_when_filtering;
};

// The table holds names and looks the numbers up at run time, because Chrome's command numbers may
// differ between engine builds.
int IdOf(const char* name) {
  return cef_id_for_command_id_name(name);
}

// The disposition counts as well as the id: IDC_NEW_WINDOW passes everywhere for the current tab,
// but is blocked without controls when it asks for a new window. The switch leaves that case alone
// and blocks only the last two rows.
const CommandCase kCommandCases[] = {
    {"IDC_NEW_WINDOW", CEF_WOD_CURRENT_TAB, false, false, false},
    {"IDC_NEW_WINDOW", CEF_WOD_NEW_WINDOW, false, true, false},
    {"IDC_CONTENT_CONTEXT_COPY", CEF_WOD_CURRENT_TAB, false, false, false},
    {"IDC_CONTENT_CONTEXT_CUSTOM_FIRST", CEF_WOD_CURRENT_TAB, false, false,
     false},
    {"IDC_EXTENSIONS_CONTEXT_CUSTOM_LAST", CEF_WOD_CURRENT_TAB, false, false,
     false},
    {"IDC_VIEW_SOURCE", CEF_WOD_CURRENT_TAB, false, true, true},
    {"IDC_NEW_TAB", CEF_WOD_NEW_FOREGROUND_TAB, false, true, true},
};

TEST_F(ClientHandlerTest, ChromeCommandFilter) {
  CefRefPtr<client::ClientHandlerStd> with_controls =
      new client::ClientHandlerStd(nullptr, true, kStartUrl);
  CefRefPtr<client::ClientHandlerStd> without_controls =
      new client::ClientHandlerStd(nullptr, false, kStartUrl);
  // The browser argument is null, so for these rows the answer has to come from the handler's
  // settings, the id and the disposition alone.
  for (const CommandCase& c : kCommandCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.blocked_with_controls,
              with_controls->GetCommandHandler()->OnChromeCommand(
                  nullptr, IdOf(c.name), c.disposition));
    EXPECT_EQ(c.blocked_without_controls,
              without_controls->GetCommandHandler()->OnChromeCommand(
                  nullptr, IdOf(c.name), c.disposition));
  }
  // With controls and no switch nothing is hidden, not even the items that the filtering test
  // below finds hidden.
  EXPECT_TRUE(with_controls->GetCommandHandler()->IsChromeAppMenuItemVisible(
      nullptr, IdOf("IDC_NEW_TAB")));
  EXPECT_TRUE(with_controls->GetCommandHandler()->IsChromeToolbarButtonVisible(
      CEF_CTBT_CAST));
  EXPECT_TRUE(with_controls->GetCommandHandler()->IsChromePageActionIconVisible(
      CEF_CPAIT_TRANSLATE));
}

// Switches are read from the process's command line, which cannot change
// once the engine runs: runs |test| again in a process of its own with
// |switch_arg|.
void ExpectPassesWithSwitch(const std::string& test,
                            const std::string& switch_arg) {
  // The child is this same test program, limited to one test. Its output is forwarded, so a
  // failure inside it can be read in the parent's log.
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  // The name has to follow the test when that is renamed: by default gtest treats a filter that
  // matches nothing as a success, and the child would then exit with 0 without checking anything.
  child.start(
      QCoreApplication::applicationFilePath(),
      {QString::fromStdString("--gtest_filter=ClientHandlerTest." + test),
       QString::fromStdString(switch_arg)});
  // Waits up to two minutes. If the child fails to start or runs longer, the assertion leaves this
  // function and QProcess kills the child as it is destroyed.
  ASSERT_TRUE(child.waitForFinished(120000));
  // The exit code means something only after a normal exit, so a crash is checked for separately.
  EXPECT_EQ(QProcess::NormalExit, child.exitStatus());
  EXPECT_EQ(0, child.exitCode());
}

// The filter switch, in a process of its own.
TEST_F(ClientHandlerTest, ChromeCommandFilterWithSwitch) {
  // Parent and child run the same body. The parent lacks the switch, starts the child and returns;
  // the child has it and goes on to the checks, so no further process is started.
  if (!CefCommandLine::GetGlobalCommandLine()->HasSwitch(
          "filter-chrome-commands")) {
    ExpectPassesWithSwitch("ChromeCommandFilterWithSwitch",
                           "--filter-chrome-commands");
    return;
  }
  // Built with controls, so whatever is blocked or hidden below is due to the switch and not to
  // missing controls.
  CefRefPtr<client::ClientHandlerStd> filtering =
      new client::ClientHandlerStd(nullptr, true, kStartUrl);
  for (const CommandCase& c : kCommandCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.blocked_when_filtering,
              filtering->GetCommandHandler()->OnChromeCommand(
                  nullptr, IdOf(c.name), c.disposition));
  }
  // Filtering doesn't hide everything: the exit item and the find and zoom icons stay, while the
  // new tab item, the translate icon and the cast button go.
  EXPECT_TRUE(filtering->GetCommandHandler()->IsChromeAppMenuItemVisible(
      nullptr, IdOf("IDC_EXIT")));
  EXPECT_FALSE(filtering->GetCommandHandler()->IsChromeAppMenuItemVisible(
      nullptr, IdOf("IDC_NEW_TAB")));
  EXPECT_TRUE(filtering->GetCommandHandler()->IsChromePageActionIconVisible(
      CEF_CPAIT_FIND));
  EXPECT_TRUE(filtering->GetCommandHandler()->IsChromePageActionIconVisible(
      CEF_CPAIT_ZOOM));
  EXPECT_FALSE(filtering->GetCommandHandler()->IsChromePageActionIconVisible(
      CEF_CPAIT_TRANSLATE));
  EXPECT_FALSE(filtering->GetCommandHandler()->IsChromeToolbarButtonVisible(
      CEF_CTBT_CAST));
}

// Keeps every answer in order, with a null certificate recorded as "none", so a second or missing
// call to Select shows up in the list.
class RecordedSelection : public CefSelectClientCertificateCallback {
 public:
  void Select(CefRefPtr<CefX509Certificate> cert) override {
    answers.push_back(cert ? cert->GetSubject()->GetDisplayName().ToString()
                           : "none");
  }
  std::vector<std::string> answers;

 private:
  IMPLEMENT_REFCOUNTING(RecordedSelection);
};

// Makes a new self-signed certificate on each call and drops its private key. That is enough here,
// since no connection is made and only the subject is read.
CefRefPtr<CefX509Certificate> CertificateFor(const char* name) {
  return cefqt::MakeX509Certificate(
      {cefqt::GenerateSelfSignedIdentity(name).certificate});
}

// The switch names the client certificate to choose by its subject; without
// it the engine's default acts.
TEST_F(ClientHandlerTest, ClientCertificateChosenByTheSwitch) {
  CefRefPtr<client::ClientHandlerStd> handler =
      new client::ClientHandlerStd(nullptr, true, kStartUrl);
  const CefRequestHandler::X509CertificateList offered = {
      CertificateFor("first"), CertificateFor("second")};
  CefRefPtr<RecordedSelection> selection = new RecordedSelection();
  // Without the switch the handler has to return false and leave the callback unused. The parent
  // then repeats this test in a child that is told to pick "second".
  if (!CefCommandLine::GetGlobalCommandLine()->HasSwitch(
          "ssl-client-certificate")) {
    EXPECT_FALSE(handler->GetRequestHandler()->OnSelectClientCertificate(
        nullptr, false, "localhost", 443, offered, selection));
    EXPECT_TRUE(selection->answers.empty());
    ExpectPassesWithSwitch("ClientCertificateChosenByTheSwitch",
                           "--ssl-client-certificate=second");
    return;
  }
  // The wanted certificate is the second of two, so a handler that just took the first offered
  // would fail.
  EXPECT_TRUE(handler->GetRequestHandler()->OnSelectClientCertificate(
      nullptr, false, "localhost", 443, offered, selection));
  // None of the name: the connection goes on without one.
  EXPECT_TRUE(handler->GetRequestHandler()->OnSelectClientCertificate(
      nullptr, false, "localhost", 443, {offered.front()}, selection));
  // One recorder serves both calls, so this checks their order and that each of them answered
  // exactly once.
  EXPECT_EQ(std::vector<std::string>({"second", "none"}), selection->answers);
}

// The final model of a context menu, as the engine would show it.
std::vector<std::string> MenuOf(CefRefPtr<CefBrowser> browser,
                                const cefqt::ContextMenuData& data) {
  // Flattens the menu into strings: the command id, a star if it is checked, "-" for a separator,
  // and two leading spaces per submenu level. "  26508*" is thus a checked item one level down.
  std::vector<std::string> items;
  // Held in a std::function because the lambda calls itself for submenus.
  std::function<void(CefRefPtr<CefMenuModel>, const std::string&)> walk =
      [&](CefRefPtr<CefMenuModel> model, const std::string& prefix) {
        for (size_t i = 0; i < model->GetCount(); ++i) {
          if (model->GetTypeAt(i) == MENUITEMTYPE_SEPARATOR) {
            items.push_back(prefix + "-");
            continue;
          }
          std::string item = prefix + std::to_string(model->GetCommandIdAt(i));
          if (model->IsCheckedAt(i))
            item += "*";
          // The parent goes in before its submenu is walked, so its children follow it directly in
          // the list.
          items.push_back(item);
          if (model->GetTypeAt(i) == MENUITEMTYPE_SUBMENU)
            walk(model->GetSubMenuAt(i), prefix + "  ");
        }
      };
  // The observer has to run before RunContextMenu returns, because items is returned right
  // afterwards.
  cefqt::SetContextMenuObserverForTesting(
      [&](CefRefPtr<CefMenuModel> model, const cefqt::ContextMenuData&) {
        walk(model, "");
        return -1;
      });
  cefqt::RunContextMenu(
      browser, cefqt::PeripheryPageForBrowser(browser->GetIdentifier()),
      nullptr, data);
  // The observer refers to walk and items, which die with this function, so it must not stay
  // installed.
  cefqt::SetContextMenuObserverForTesting(nullptr);
  return items;
}

std::vector<std::string> Join(std::vector<std::string> a,
                              const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string Id(int id) {
  return std::to_string(id);
}

// The own items that follow the engine's items, in the Chrome style.
const std::vector<std::string> kOwnItems = {
    "-",        "26500",   "26501",    "-",        "26503",    "-",
    "26506",    "-",       "26507",    "  26508*", "  26509*", "  26510",
    "  26511",  "26512",   "  26513*", "  26514",  "  26515",  "  -",
    "  26516*", "  26517", "  26518",  "  26519",  "  -",      "  26520",
};

// Each list is compared whole, separators included, so a moved, added or missing item fails. What
// was clicked changes the engine's items only; the own items after them stay the same.
TEST_F(ClientHandlerTest, ContextMenuModels) {
  Open();
  cefqt::ContextMenuData page;
  page.type_flags = CM_TYPEFLAG_PAGE;
  page.page_url = kStartUrl;
  EXPECT_EQ(Join({Id(IDC_BACK), Id(IDC_FORWARD), Id(IDC_RELOAD), "-",
                  Id(IDC_SAVE_PAGE), Id(IDC_PRINT), "-", Id(IDC_VIEW_SOURCE),
                  "-", Id(IDC_CONTENT_CONTEXT_INSPECTELEMENT)},
                 kOwnItems),
            MenuOf(browser_, page));

  // The link flag is added to the page flag, not put in its place. The link's items still replace
  // those of the page, so the more specific target wins.
  cefqt::ContextMenuData link = page;
  link.type_flags |= CM_TYPEFLAG_LINK;
  link.link_url = "https://tests/other";
  EXPECT_EQ(Join({Id(IDC_CONTENT_CONTEXT_OPENLINKNEWTAB),
                  Id(IDC_CONTENT_CONTEXT_OPENLINKNEWWINDOW),
                  Id(IDC_CONTENT_CONTEXT_SAVELINKAS),
                  Id(IDC_CONTENT_CONTEXT_COPYLINKLOCATION), "-",
                  Id(IDC_CONTENT_CONTEXT_INSPECTELEMENT)},
                 kOwnItems),
            MenuOf(browser_, link));

  // Being editable is described twice, by the flag and by is_editable, and both are set here as
  // they are for a real click in a text field.
  cefqt::ContextMenuData editable = page;
  editable.type_flags |= CM_TYPEFLAG_EDITABLE;
  editable.is_editable = true;
  EXPECT_EQ(Join({Id(IDC_CONTENT_CONTEXT_UNDO), Id(IDC_CONTENT_CONTEXT_REDO),
                  "-", Id(IDC_CONTENT_CONTEXT_CUT),
                  Id(IDC_CONTENT_CONTEXT_COPY), Id(IDC_CONTENT_CONTEXT_PASTE),
                  Id(IDC_CONTENT_CONTEXT_PASTE_AND_MATCH_STYLE),
                  Id(IDC_CONTENT_CONTEXT_DELETE), "-",
                  Id(IDC_CONTENT_CONTEXT_SELECTALL), "-",
                  Id(IDC_CONTENT_CONTEXT_INSPECTELEMENT)},
                 kOwnItems),
            MenuOf(browser_, editable));

  // Page, selection and no link: only copying and inspecting remain of the engine's items.
  cefqt::ContextMenuData selection = page;
  selection.type_flags |= CM_TYPEFLAG_SELECTION;
  selection.selection_text = "words";
  EXPECT_EQ(Join({Id(IDC_CONTENT_CONTEXT_COPY), "-",
                  Id(IDC_CONTENT_CONTEXT_INSPECTELEMENT)},
                 kOwnItems),
            MenuOf(browser_, selection));
}

TEST_F(ClientHandlerTest, FilteredContextMenuKeepsAllowedItemsOnly) {
  // Without controls Chrome's own items are filtered: no separator is left
  // leading, trailing or doubled.
  Open(/*with_controls=*/false);
  cefqt::ContextMenuData page;
  page.type_flags = CM_TYPEFLAG_PAGE;
  // Compared with the full page menu, saving, viewing the source and inspecting are gone. The
  // separator before the second group stays because printing is left in it, and the groups after
  // it vanish with their separators. The next "-" is the first entry of kOwnItems.
  EXPECT_EQ(
      Join({Id(IDC_BACK), Id(IDC_FORWARD), Id(IDC_RELOAD), "-", Id(IDC_PRINT)},
           kOwnItems),
      MenuOf(browser_, page));

  // All the own ids run from 26500 to 26520 and so contain "265". Searching for that finds them
  // despite indentation or a star.
  cefqt::ContextMenuData none;
  none.type_flags = CM_TYPEFLAG_NONE;
  none.is_editable = false;
  // Neither page nor frame: none of the own items.
  for (const std::string& item : MenuOf(browser_, none))
    EXPECT_EQ(std::string::npos, item.find("265")) << item;
}

// In kOwnItems 26508 starts checked and 26511 unchecked, and one command flips each. The state is
// kept outside the menu model, so it shows when MenuOf() builds the next menu.
TEST_F(ClientHandlerTest, TestMenuCommandsChangeItsState) {
  Open();
  cefqt::ContextMenuData page;
  page.type_flags = CM_TYPEFLAG_PAGE;
  CefRefPtr<CefContextMenuParams> params = cefqt::MakeContextMenuParams(page);
  EXPECT_TRUE(handler_->GetContextMenuHandler()->OnContextMenuCommand(
      browser_, browser_->GetMainFrame(), params, 26508, EVENTFLAG_NONE));
  EXPECT_TRUE(handler_->GetContextMenuHandler()->OnContextMenuCommand(
      browser_, browser_->GetMainFrame(), params, 26511, EVENTFLAG_NONE));
  const std::vector<std::string> items = MenuOf(browser_, page);
  EXPECT_NE(items.end(), std::find(items.begin(), items.end(), "  26508"));
  EXPECT_NE(items.end(), std::find(items.begin(), items.end(), "  26511*"));
  // For an id that isn't its own the handler returns false, which leaves the command to the
  // engine.
  EXPECT_FALSE(handler_->GetContextMenuHandler()->OnContextMenuCommand(
      browser_, browser_->GetMainFrame(), params, 12345, EVENTFLAG_NONE));
}

TEST_F(ClientHandlerTest, OfflineModeTogglesAndDevToolsOpenAndClose) {
  Open();
  cefqt::ContextMenuData page;
  page.type_flags = CM_TYPEFLAG_PAGE;
  CefRefPtr<CefContextMenuParams> params = cefqt::MakeContextMenuParams(page);
  const int id = browser_->GetIdentifier();
  // Passes on the handler's result, so each ASSERT_TRUE below also checks that the command was
  // taken.
  auto run = [&](int command_id) {
    return handler_->GetContextMenuHandler()->OnContextMenuCommand(
        browser_, browser_->GetMainFrame(), params, command_id, EVENTFLAG_NONE);
  };
  // One command serves both directions: the first run takes the browser offline, the second brings
  // it back. The developer tools have separate commands, 26500 to open and 26501 to close.
  ASSERT_TRUE(run(26506));
  EXPECT_TRUE(cefqt::IsBrowserOffline(id));
  ASSERT_TRUE(run(26506));
  EXPECT_FALSE(cefqt::IsBrowserOffline(id));

  ASSERT_TRUE(run(26500));
  EXPECT_TRUE(browser_->GetHost()->HasDevTools());
  ASSERT_TRUE(run(26501));
  EXPECT_FALSE(browser_->GetHost()->HasDevTools());
}

// Right-clicks |browser|'s page at |at| until the engine opens a context
// menu; answers its top-level ids and what it was opened on.
std::vector<std::string> RightClick(CefRefPtr<CefBrowser> browser,
                                    const QPoint& at,
                                    cefqt::ContextMenuData* opened_on) {
  QWebEngineView* view =
      cefqt::PeripheryViewForBrowser(browser->GetIdentifier());
  if (!view) {
    // ASSERT macros can't be used in a function that returns a value, so the failure is recorded
    // and an empty list returned, which the callers assert against.
    ADD_FAILURE() << "no view";
    return {};
  }
  view->show();
  std::vector<std::string> seen;
  cefqt::SetContextMenuObserverForTesting(
      [&](CefRefPtr<CefMenuModel> model, const cefqt::ContextMenuData& data) {
        // Takes the top level only and doesn't leave out separators, so callers look for ids
        // instead of comparing the whole list.
        for (size_t i = 0; i < model->GetCount(); ++i)
          seen.push_back(std::to_string(model->GetCommandIdAt(i)));
        *opened_on = data;
        return -1;
      });
  // The first clicks may come before the page's widget takes input.
  const bool opened = RunLoopUntil([&] {
    // Each round of the outer loop clicks once and then gives the menu some time to open before it
    // clicks again.
    test_support::ClickPage(view, at, Qt::RightButton);
    return RunLoopUntil([&] { return !seen.empty(); }, 1000);
  });
  // Removed before returning, also when no menu came, because the observer refers to seen and
  // writes through the caller's opened_on.
  cefqt::SetContextMenuObserverForTesting(nullptr);
  EXPECT_TRUE(opened) << "no context menu";
  return seen;
}

// A real right click on a link of a page opens the link's menu.
TEST_F(ClientHandlerTest, RightClickOnALinkBuildsTheLinkMenu) {
  Open();
  handler_->SetStringResource(
      "get_text.html",
      "<html><body style='margin:0'><a href='https://tests/other' "
      "style='display:block;width:300px;height:200px'>link</a></body></html>");
  ASSERT_TRUE(LoadAndWait(browser_, "https://tests/get_text.html"));
  cefqt::ContextMenuData opened_on;
  // With no body margin the link fills the area from 0,0 to 300,200, so the point 50,50 is certain
  // to lie on it.
  const std::vector<std::string> seen =
      RightClick(browser_, QPoint(50, 50), &opened_on);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ("https://tests/other", opened_on.link_url);
  EXPECT_EQ(Id(IDC_CONTENT_CONTEXT_OPENLINKNEWTAB), seen.front());
}

// A real right click in a text field opens the editing menu, followed by the
// own items.
TEST_F(ClientHandlerTest, RightClickInATextFieldBuildsTheEditingMenu) {
  Open();
  handler_->SetStringResource(
      "get_text.html",
      "<html><body style='margin:0'><textarea "
      "style='display:block;width:300px;height:200px'></textarea>"
      "</body></html>");
  ASSERT_TRUE(LoadAndWait(browser_, "https://tests/get_text.html"));
  cefqt::ContextMenuData opened_on;
  const std::vector<std::string> seen =
      RightClick(browser_, QPoint(50, 50), &opened_on);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(opened_on.is_editable);
  EXPECT_TRUE(opened_on.type_flags & CM_TYPEFLAG_EDITABLE);
  const std::vector<std::string> editing = {
      Id(IDC_CONTENT_CONTEXT_UNDO),
      Id(IDC_CONTENT_CONTEXT_REDO),
      Id(IDC_CONTENT_CONTEXT_CUT),
      Id(IDC_CONTENT_CONTEXT_COPY),
      Id(IDC_CONTENT_CONTEXT_PASTE),
      Id(IDC_CONTENT_CONTEXT_SELECTALL),
      Id(IDC_CONTENT_CONTEXT_INSPECTELEMENT),
      "26500"};
  // In this order, with separators between groups.
  auto at = seen.begin();
  // Each search starts where the last id was found, which checks the order but lets other entries,
  // such as separators or deleting, stand in between. Once an id is missing, at stays at the end
  // and the later ids fail too.
  for (const std::string& id : editing) {
    at = std::find(at, seen.end(), id);
    EXPECT_NE(seen.end(), at) << id;
  }
}

TEST_F(ClientHandlerTest, CrashedRendererLoadsTheStartUrlOnce) {
  Open();
  // Moves away from the start page first, because the handler reloads the start URL only when the
  // renderer ended on another page.
  ASSERT_TRUE(LoadAndWait(browser_, "https://tests/other"));
  QWebEnginePage* page =
      cefqt::PeripheryPageForBrowser(browser_->GetIdentifier());
  ASSERT_TRUE(page);
  const qint64 first_pid = page->renderProcessPid();
  // Qt reports 0 when there is no renderer, and kill() with pid 0 would signal the whole process
  // group, this test included. The check has to come before the kill.
  ASSERT_GT(first_pid, 0);
  ASSERT_EQ(0, kill(static_cast<pid_t>(first_pid), SIGKILL));
  // The start page comes back, in a new renderer.
  ASSERT_TRUE(RunLoopUntil([&] {
    // The URL alone isn't enough: the load must also be over and a live renderer with a pid other
    // than the killed one must be running.
    return browser_->GetMainFrame()->GetURL().ToString() == kStartUrl &&
           !browser_->IsLoading() && page->renderProcessPid() > 0 &&
           page->renderProcessPid() != first_pid;
  }));
}

TEST_F(ClientHandlerTest, CrashedRendererOnTheStartPageLoadsNothing) {
  Open();
  // Differs from the start URL by its fragment only, so the handler has to count it as the start
  // page although the strings aren't equal.
  const char kStartPage[] = "https://tests/request#top";
  ASSERT_TRUE(LoadAndWait(browser_, kStartPage));
  QWebEnginePage* page =
      cefqt::PeripheryPageForBrowser(browser_->GetIdentifier());
  ASSERT_TRUE(page);
  // Connected after the engine's own connection, so this runs once the
  // handler has answered the renderer's end; a load it asked for would show
  // at once as the requested URL.
  bool ended = false;
  const QMetaObject::Connection connection = QObject::connect(
      page, &QWebEnginePage::renderProcessTerminated, page, [&, page] {
        ended = true;
        EXPECT_EQ(QUrl(kStartPage), page->requestedUrl());
      });
  const qint64 pid = page->renderProcessPid();
  // Guards the kill below against pid 0, which would reach the test's own process group.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(0, kill(static_cast<pid_t>(pid), SIGKILL));
  const bool handled = RunLoopUntil([&] { return ended; });
  // Disconnected before the assertion can leave the test, since the lambda writes to the local
  // variable ended.
  QObject::disconnect(connection);
  ASSERT_TRUE(handled);
  // The frame still names the page that was shown, fragment included, so neither a reload nor an
  // error page has taken its place.
  EXPECT_EQ(kStartPage, browser_->GetMainFrame()->GetURL().ToString());
}

// One state in which a renderer ends. A null loads means that the handler must not ask for any
// page.
struct CrashCase {
  const char* name;
  const char* startup_url;
  const char* shown_url;  // Empty: before any page loaded.
  const char* loads;      // What the main frame loads next, if anything.
};

const CrashCase kCrashCases[] = {
    {"on another page", kStartUrl, "https://tests/other", kStartUrl},
    {"on another page, start URL in capitals", "HTTPS://TESTS/REQUEST",
     "https://tests/other", "HTTPS://TESTS/REQUEST"},
    {"on the start page", kStartUrl, "https://tests/request#top", nullptr},
    {"on the start page, start URL in capitals", "HTTPS://TESTS/REQUEST",
     "https://tests/request?a=1", nullptr},
    {"start URL chrome://crash", "chrome://crash", "https://tests/other",
     nullptr},
    {"no start URL", "", "https://tests/other", nullptr},
    {"before any page", kStartUrl, "", nullptr},
};

// What the handler does after a renderer ended, for each kind of page it
// ended on. A load the engine is asked for shows at once as the page's
// requested URL.
TEST_F(ClientHandlerTest, RendererEndReloadsTheStartUrlOnlyFromOtherPages) {
  Open();
  for (const CrashCase& c : kCrashCases) {
    SCOPED_TRACE(c.name);
    // Pages are shown in the one browser; only "no page yet" needs its own.
    CefRefPtr<CefBrowser> browser = browser_;
    if (*c.shown_url)
      ASSERT_TRUE(LoadAndWait(browser, c.shown_url));
    else
      browser = OpenBrowser(handler_.get(), c.shown_url);
    ASSERT_TRUE(browser);
    QWebEnginePage* page =
        cefqt::PeripheryPageForBrowser(browser->GetIdentifier());
    ASSERT_TRUE(page);
    // Taken before the handler is called, because the cases without a load expect exactly this URL
    // afterwards.
    const QUrl requested = page->requestedUrl();
    // Each case gets a handler with its own start URL and calls it directly. No renderer is really
    // killed, so browser_ can serve one case after another.
    CefRefPtr<client::ClientHandlerStd> handler =
        new client::ClientHandlerStd(nullptr, true, c.startup_url);
    handler->OnRenderProcessTerminated(browser, TS_PROCESS_CRASHED, 1,
                                       "crashed");
    EXPECT_EQ(c.loads ? QUrl(c.loads) : requested, page->requestedUrl());
    // Closes only a browser opened for this case; browser_ is still needed by later rows and is
    // closed in TearDown().
    if (browser != browser_)
      client_test::CloseBrowser(browser);
  }
}

}  // namespace
