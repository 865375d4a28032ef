// Names that hold direction controls, from a real page on a loopback server
// in a tabbed window: its address and title, and the same name typed for a
// new profile. Wherever the browser shows or writes such a name (the
// omnibar, the window's title the desktop lists, the question about a page
// that stopped responding, a profile's folder) the controls can't turn it
// around: the address shows them percent-encoded and still loads the same
// page, the names go without them.

#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "hang_monitor/hang_dialog.h"
#include "include/cef_parser.h"
#include "include/views/cef_window.h"
#include "page_hooks/periphery_registry.h"
#include "pennyloom/browser/data/app_paths.h"
#include "pennyloom/browser/data/pennyloom_profile_manager.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"
#include "support/js_string.h"
#include "support/thread_http_server.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

struct TurnedName {
  const char* name;     // As the page or the user gives it.
  const char* shown;    // As the browser shows or writes it.
  const char* encoded;  // Its first control, as the address shows it.
  const char* control;  // That control itself.
};

const TurnedName kNames[] = {
    // Right-to-left override: "HANG exe.jpg".
    {"HANG \u202Egpj.exe\u202C", "HANG gpj.exe", "%E2%80%AE", "\u202E"},
    // Right-to-left isolate.
    {"\u2067Shop\u2069 lamp.exe", "Shop lamp.exe", "%E2%81%A7", "\u2067"},
    // Right-to-left mark.
    {"Deals \u200F(1)\u200F", "Deals (1)", "%E2%80%8F", "\u200F"},
};

// Every direction control a test name holds, in UTF-8.
const char* const kControls[] = {"\u202E", "\u202C", "\u2067", "\u2069",
                                 "\u200F"};

bool HoldsControl(const std::string& text) {
  for (const char* control : kControls) {
    if (text.find(control) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The window's title as the desktop reads it (_NET_WM_NAME).
std::string NetWmName(QWidget* window) {
  const std::string command = "LC_ALL=C.UTF-8 timeout 10 xprop -id " +
                              std::to_string(window->winId()) +
                              " -notype _NET_WM_NAME 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    return "(xprop did not run)";
  }
  std::string output;
  char buffer[256];
  size_t read = 0;
  while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    output.append(buffer, read);
  }
  pclose(pipe);
  while (!output.empty() && output.back() == '\n') {
    output.pop_back();
  }
  return output;
}

class DirectionControlsTest : public TabbedWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.listening());
    OpenTabbedWindow(nullptr, [this] {
      CefRefPtr<CefBrowser> omnibar = views_->GetOmnibarHtml()->GetBrowser();
      return omnibar && !omnibar->IsLoading() &&
             omnibar->GetMainFrame()->GetURL().ToString().starts_with(
                 "pennyloom://");
    });
  }

  CefRefPtr<CefFrame> OmnibarFrame() {
    return views_->GetOmnibarHtml()->GetBrowser()->GetMainFrame();
  }

  std::string OmnibarText() {
    return Evaluate(OmnibarFrame(), "document.getElementById('input').value");
  }

  // Types |address| into the omnibar and presses Enter, as the omnibar
  // tests do.
  void TypeAndEnter(const std::string& address) {
    RunScript(views_->GetOmnibarHtml()->GetBrowser(),
              "(function(){var i=document.getElementById('input');i.focus();"
              "i.value=" +
                  test_support::JsString(address) +
                  ";i.dispatchEvent(new Event('input'));"
                  "i.dispatchEvent(new KeyboardEvent('keydown',"
                  "{key:'Enter',bubbles:true}));})();");
  }

  // Serves a page titled |name| at an address whose query holds it; the
  // path as the engine asks for it.
  std::string ServePageNamed(const std::string& name) {
    const std::string path = "/title?t=" + std::to_string(++pages_) + "&r=" +
                             CefURIEncode(name, /*use_plus=*/false).ToString();
    server_.Put(path,
                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" +
                    name + "</title></head><body>Named</body></html>");
    return path;
  }

  // The omnibar shows |text| as the active tab's address, no longer as
  // typed: the tab has the page, and the field has no keys.
  bool ShowsAddress(const std::string& text, const std::string& path) {
    CefRefPtr<CefDictionaryValue> state = ParseState();
    const std::string page = path.substr(0, path.find("&r="));
    return state && !tabs_->GetActiveBrowser()->IsLoading() &&
           state->GetString("realUrl").ToString().find(page) !=
               std::string::npos &&
           state->GetString("url").ToString() == text &&
           Evaluate(OmnibarFrame(), "document.activeElement.id") != "input";
  }

  CefRefPtr<CefDictionaryValue> ParseState() {
    CefRefPtr<CefValue> state = CefParseJSON(
        views_->GetOmnibarHtml()->BuildStateJSON(), JSON_PARSER_RFC);
    return state ? state->GetDictionary() : nullptr;
  }

  QWidget* WindowWidget() {
    return static_cast<QWidget*>(views_->GetWindow()->GetWindowHandle());
  }

  test_support::ThreadHttpServer server_;
  int pages_ = 0;
};

TEST_F(DirectionControlsTest, NamesAreShownAndWrittenTheWayTheyRead) {
  for (const TurnedName& turned : kNames) {
    SCOPED_TRACE(turned.shown);
    const std::string path = ServePageNamed(turned.name);
    TypeAndEnter(server_.Url(path));
    ASSERT_TRUE(RunUntil([&] { return server_.Count("GET", path) == 1; }));

    // The omnibar shows the address with the control percent-encoded.
    std::string shown_address;
    EXPECT_TRUE(RunUntil([&] {
      shown_address = OmnibarText();
      return ShowsAddress(shown_address, path) &&
             shown_address.find(turned.encoded) != std::string::npos;
    })) << shown_address
        << "\n"
        << views_->GetOmnibarHtml()->BuildStateJSON();
    EXPECT_FALSE(HoldsControl(shown_address)) << shown_address;
    EXPECT_EQ(server_.Url(path.substr(0, path.find("r=") + 2)),
              shown_address.substr(0, shown_address.find("r=") + 2));

    // The window's title, as the window and the desktop name it.
    EXPECT_TRUE(RunUntil([&] {
      return views_->GetWindow()->GetTitle().ToString() == turned.shown;
    })) << views_->GetWindow()->GetTitle().ToString();
    EXPECT_EQ(std::string("_NET_WM_NAME = \"") + turned.shown + "\"",
              NetWmName(WindowWidget()));

    // The question about the page, should it stop responding, with the
    // title the page gave.
    const TabState* tab = tabs_->GetTabState(tabs_->GetActiveTabIndex());
    ASSERT_TRUE(tab);
    ASSERT_TRUE(HoldsControl(tab->title)) << "the page's own title went";
    QWidget* view = cefqt::PeripheryViewForBrowser(
        tabs_->GetActiveBrowser()->GetIdentifier());
    ASSERT_TRUE(view);
    QPointer<cefqt::HangDialog> question = cefqt::HangDialog::Open(
        view, QString::fromStdString(tab->title), [](bool) {});
    ASSERT_TRUE(question);
    EXPECT_EQ(
        std::string("\u201C") + turned.shown + "\u201D is not responding.",
        question->text().toStdString());
    question->Withdraw();

    // What the omnibar shows, taken as it is (copied, or kept while
    // editing), loads the same page again.
    TypeAndEnter(shown_address);
    EXPECT_TRUE(RunUntil([&] { return server_.Count("GET", path) == 2; }))
        << "the address shown asked for another page";
  }
}

TEST_F(DirectionControlsTest, AProfilesFolderHoldsItsNameWithoutControls) {
  const std::string app_support = app_paths::GetAppSupportDir();
  PennyloomProfileManager* profiles = PennyloomProfileManager::GetInstance();
  for (const TurnedName& turned : kNames) {
    SCOPED_TRACE(turned.shown);
    const std::string name = std::string(turned.name) + " Shop";
    const std::string shown = std::string(turned.shown) + " Shop";
    // Typed into the profiles page, which hands it to the bridge.
    CefRefPtr<CefDictionaryValue> request = CefDictionaryValue::Create();
    request->SetString("action", "createProfile");
    request->SetString("name", name);
    CefRefPtr<CefValue> value = CefValue::Create();
    value->SetDictionary(request);
    const std::string answer = AskAs(
        TabStripFrame(), CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString());
    EXPECT_EQ(R"({"success":true})", answer);

    EXPECT_TRUE(std::filesystem::is_directory(app_support + "/" + shown));
    EXPECT_TRUE(profiles->ProfileExists(shown));
    for (const auto& entry : std::filesystem::directory_iterator(app_support)) {
      EXPECT_FALSE(HoldsControl(entry.path().filename().string()))
          << entry.path();
    }
    // Typed again with other controls, or none: the same name, taken.
    const std::string again =
        AskAs(TabStripFrame(),
              R"({"action":"createProfile","name":")" + shown + "\u200F\"}");
    EXPECT_EQ(R"({"error":"Profile already exists","success":false})", again);
    EXPECT_TRUE(profiles->DeleteProfile(shown));
  }
}

}  // namespace
}  // namespace client::window_test
