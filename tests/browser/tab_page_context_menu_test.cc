// The menu a right click opens in a tab's page, built for a real browser on
// a real page with the real content blocker.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge_test_util.h"
#include "include/cef_menu_model.h"
#include "include/cef_menu_model_delegate.h"
#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"
#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/tabs/tab_page_context_menu.h"
#include "support/engine_loop.h"
#include "support/memory_page_server.h"
#include "support/temp_home.h"

namespace {

using client::PennyloomContentBlocker;
using ::testing::ElementsAre;

// The click's facts, as the engine would hand them over.
class ClickParams : public CefContextMenuParams {
 public:
  // Takes a plain int so that a test can pass 0 or several CM_TYPEFLAG values joined with |;
  // GetTypeFlags casts it back to the engine's type.
  ClickParams(int type_flags, const std::string& link_url)
      : type_flags_(type_flags), link_url_(link_url) {}
  int GetXCoord() override { return 12; }
  int GetYCoord() override { return 34; }
  TypeFlags GetTypeFlags() override {
    return static_cast<TypeFlags>(type_flags_);
  }
  CefString GetLinkUrl() override { return link_url_; }
  CefString GetUnfilteredLinkUrl() override { return link_url_; }
  CefString GetSourceUrl() override { return ""; }
  bool HasImageContents() override { return false; }
  CefString GetTitleText() override { return ""; }
  CefString GetPageUrl() override { return ""; }
  CefString GetFrameUrl() override { return ""; }
  CefString GetFrameCharset() override { return ""; }
  MediaType GetMediaType() override { return CM_MEDIATYPE_NONE; }
  MediaStateFlags GetMediaStateFlags() override { return CM_MEDIAFLAG_NONE; }
  CefString GetSelectionText() override { return ""; }
  CefString GetMisspelledWord() override { return ""; }
  bool GetDictionarySuggestions(std::vector<CefString>&) override {
    return false;
  }
  bool IsEditable() override { return type_flags_ & CM_TYPEFLAG_EDITABLE; }
  bool IsSpellCheckEnabled() override { return false; }
  // No edit ability is claimed here, yet the tests expect Undo, Cut and the other edit items
  // without "(off)".
  EditStateFlags GetEditStateFlags() override { return CM_EDITFLAG_NONE; }
  bool IsCustomMenu() override { return false; }

 private:
  const int type_flags_;
  const std::string link_url_;
  IMPLEMENT_REFCOUNTING(ClickParams);
};

// Needed only to create a menu model. The tests read the model and run commands through
// RunTabPageContextMenuCommand, so ExecuteCommand has nothing to do.
class NoMenuDelegate : public CefMenuModelDelegate {
 public:
  void ExecuteCommand(CefRefPtr<CefMenuModel>,
                      int,
                      cef_event_flags_t) override {}
  IMPLEMENT_REFCOUNTING(NoMenuDelegate);
};

class PageClient : public test_support::PageClient {
  IMPLEMENT_REFCOUNTING(PageClient);
};

// Each test must call Open before Menu, because Menu uses page_->browser() without a check. The
// content blocker is one shared instance, so a test that changes a site's setting has to put it
// back.
class TabPageContextMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<test_support::ScopedTempHome>("page-menu");
    // A failed assertion here ends SetUp and skips the test body, but TearDown still runs, which
    // is why it checks page_.
    ASSERT_TRUE(home_->made());
    PennyloomContentBlocker::GetInstance()->Initialize(PENNYLOOM_RESOURCES_DIR);
    bridge_test::RegisterTestPages();
    test_support::Pages()->Put("web.bridge-test/menu.html", "<p>menu</p>");
  }
  void TearDown() override {
    if (page_) {
      page_->CloseAndWait();
    }
    home_.reset();
  }

  // "id:label" per item, "-" per separator; disabled items end in "(off)".
  std::vector<std::string> Menu(int type_flags, const std::string& link = "") {
    CefRefPtr<CefMenuModel> model =
        CefMenuModel::CreateMenuModel(new NoMenuDelegate());
    // Stands for what the engine has already put in the menu. No expected list contains "1:default
    // item", so the builder has to remove it.
    model->AddItem(1, "default item");
    client::BuildTabPageContextMenu(page_->browser(),
                                    new ClickParams(type_flags, link), model);
    std::vector<std::string> items;
    for (size_t i = 0; i < model->GetCount(); ++i) {
      if (model->GetTypeAt(i) == MENUITEMTYPE_SEPARATOR) {
        items.push_back("-");
        continue;
      }
      // A disabled item with id 100 and label Back becomes "100:Back(off)"; an enabled one gets no
      // ending, so a wrong state shows up as a plain text difference.
      items.push_back(std::to_string(model->GetCommandIdAt(i)) + ":" +
                      model->GetLabelAt(i).ToString() +
                      (model->IsEnabledAt(i) ? "" : "(off)"));
    }
    return items;
  }

  void Open(const std::string& url) {
    // Only replaces the pointer: a test that opens a second page must close the first itself,
    // since TearDown closes just the last one.
    page_ = new PageClient();
    ASSERT_TRUE(page_->OpenAndWaitForLoadEnd(url));
  }

  CefRefPtr<PageClient> page_;
  std::unique_ptr<test_support::ScopedTempHome> home_;
};

TEST_F(TabPageContextMenuTest, ItemsFollowWhatWasClicked) {
  Open("client://web.bridge-test/menu.html");
  const std::vector<std::string> tail = {
      "26651:Block Element on This Page...",
      "26652:Disable Blocking for web.bridge-test",
      "-",
      "26653:Report Annoying Element",
      "-",
      "100:Back(off)",
      "101:Forward(off)",
      "102:Reload"};

  EXPECT_EQ(Menu(0), tail);

  std::vector<std::string> link_in_field = {"26650:Open Link in New Tab",
                                            "-",
                                            "110:Undo",
                                            "111:Redo",
                                            "-",
                                            "112:Cut",
                                            "113:Copy",
                                            "114:Paste",
                                            "116:Select All",
                                            "-"};
  // The link group and the field group come one after the other, each closed by a separator: ten
  // lines here plus the eight of the tail make eighteen.
  link_in_field.insert(link_in_field.end(), tail.begin(), tail.end());
  EXPECT_EQ(
      Menu(CM_TYPEFLAG_LINK | CM_TYPEFLAG_EDITABLE, "https://shop.example/"),
      link_in_field);

  // With a selection outside a field only Copy is offered. GetSelectionText is empty here, so the
  // type flag alone must bring it up.
  std::vector<std::string> selection = {"113:Copy", "-"};
  selection.insert(selection.end(), tail.begin(), tail.end());
  EXPECT_EQ(Menu(CM_TYPEFLAG_SELECTION), selection);
}

TEST_F(TabPageContextMenuTest, SiteSwitchFlipsAndBlankPagesHaveNone) {
  Open("client://web.bridge-test/menu.html");
  CefRefPtr<CefContextMenuParams> params = new ClickParams(0, "");
  EXPECT_TRUE(client::RunTabPageContextMenuCommand(
      nullptr, page_->browser(), params,
      client::commands::kToggleSiteBlocking));
  EXPECT_FALSE(
      PennyloomContentBlocker::GetInstance()->IsSiteEnabled("web.bridge-test"));
  // Index 1 is the switch, the second line of the menu for a plain click. Its label names what
  // choosing it will do, so it reads Enable once blocking is off.
  EXPECT_THAT(Menu(0)[1], "26652:Enable Blocking for web.bridge-test");
  // The second run shows that the switch goes both ways and leaves the shared blocker as the test
  // found it.
  client::RunTabPageContextMenuCommand(nullptr, page_->browser(), params,
                                       client::commands::kToggleSiteBlocking);
  EXPECT_TRUE(
      PennyloomContentBlocker::GetInstance()->IsSiteEnabled("web.bridge-test"));

  // Engine commands are left to the engine.
  EXPECT_FALSE(client::RunTabPageContextMenuCommand(nullptr, page_->browser(),
                                                    params, MENU_ID_COPY));

  page_->CloseAndWait();
  page_ = nullptr;
  Open("about:blank");
  // With no site to name, item 26652 is missing and the others keep their order.
  EXPECT_THAT(Menu(0),
              ElementsAre("26651:Block Element on This Page...", "-",
                          "26653:Report Annoying Element", "-", "100:Back(off)",
                          "101:Forward(off)", "102:Reload"));
}

TEST(TabPageReportScriptTest, OnlyTheTwoNumbersAreWrittenIn) {
  const std::string script = client::MakeReportElementScript(7, -3);
  // Searching backwards from position 0 can match only there, so this tests that the script begins
  // with the text. The -3 shows that the sign is kept.
  EXPECT_EQ(
      script.rfind("(function(){var el=document.elementFromPoint(7,-3);if(!el)"
                   "return;",
                   0),
      0u);
  EXPECT_NE(script.find("action:'contentBlockerReportElement'"),
            std::string::npos);
}

}  // namespace
