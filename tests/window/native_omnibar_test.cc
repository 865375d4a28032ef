// The native omnibar, its suggestion list and the overlay controls that
// carry it, on real views: the rules as tables, the list's keys and sizes,
// and a frameless window without controls whose floating location bar loads
// what is typed into it.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "include/views/cef_panel.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_dropdown.h"
#include "pennyloom/browser/window/views_overlay_controls.h"
#include "pennyloom/browser/window/views_window.h"
#include "support/child_process.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr int kEnter = 13;
constexpr int kEscape = 27;
constexpr int kUp = 38;
constexpr int kDown = 40;

TEST(NativeOmnibarRulesTest, AddressesAndSearches) {
  const struct {
    const char* text;
    bool is_url;
    const char* normalized;
  } kCases[] = {
      {"shop.example", true, "https://shop.example"},
      {"http://localhost", true, "http://localhost"},
      {"https://a", true, "https://a"},
      {"ftp://files.example/x", true, "ftp://files.example/x"},
      {"localhost", false, "http://localhost"},
      {"shoes", false, "https://shoes"},
      {"red shoes.com", false, "https://red shoes.com"},
      {"1.2.3.4:8080", true, "http://1.2.3.4:8080"},
      {"localhost:3000", true, "http://localhost:3000"},
      {"localhost:0", false, "http://localhost:0"},
      {"pennyloom://app/history", false, "pennyloom://app/history"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.is_url, PennyloomOmnibar::IsUrl(c.text)) << c.text;
    EXPECT_EQ(c.normalized, PennyloomOmnibar::NormalizeUrl(c.text)) << c.text;
  }
}

// The suggestions as "type:text:relevance" in order.
std::vector<std::string> Describe(const std::string& input) {
  std::vector<std::string> out;
  for (const OmnibarSuggestionData& s :
       PennyloomOmnibar::BuildLocalSuggestions(input)) {
    out.push_back(std::to_string(s.type) + ":" + s.text + ":" +
                  std::to_string(s.relevance) +
                  (s.url.empty() ? "" : ":" + s.url) +
                  (s.action_id.empty() ? "" : ":" + s.action_id));
  }
  return out;
}

TEST(NativeOmnibarRulesTest, LocalSuggestions) {
  using List = std::vector<std::string>;
  EXPECT_EQ(List({"1:shoes:100"}), Describe("shoes"));
  EXPECT_EQ(List({"1:a.example:100", "0:a.example:90:https://a.example"}),
            Describe("a.example"));
  EXPECT_EQ(List({"1:LOGIN now:100", "3:Sign In:80:sign-in"}),
            Describe("LOGIN now"));
  // The two actions share their relevance; their order is not defined.
  List both = Describe("sidebar account");
  ASSERT_EQ(3u, both.size());
  EXPECT_EQ("1:sidebar account:100", both[0]);
  std::sort(both.begin() + 1, both.end());
  EXPECT_EQ("3:Sign In:80:sign-in", both[1]);
  EXPECT_EQ("3:Toggle Sidebar:80:toggle-sidebar", both[2]);
  EXPECT_EQ("sugg-", PennyloomOmnibar::GenerateRequestId().substr(0, 5));
  EXPECT_NE(PennyloomOmnibar::GenerateRequestId(),
            PennyloomOmnibar::GenerateRequestId());
}

class RecordingDropdownDelegate : public PennyloomOmnibarDropdown::Delegate {
 public:
  void OnSuggestionSelected(const OmnibarSuggestionData& data) override {
    chosen.push_back(data.text);
  }
  std::vector<std::string> chosen;
};

std::vector<OmnibarSuggestionData> Suggestions(int count) {
  std::vector<OmnibarSuggestionData> list(count);
  for (int i = 0; i < count; ++i) {
    list[i].text = "row" + std::to_string(i);
    list[i].description = i % 2 ? "" : "described";
  }
  return list;
}

TEST(NativeDropdownTest, RowsSelectionAndSizes) {
  RecordingDropdownDelegate delegate;
  CefRefPtr<PennyloomOmnibarDropdown> dropdown =
      new PennyloomOmnibarDropdown(&delegate);
  CefRefPtr<CefPanel> panel = dropdown->Create();
  EXPECT_FALSE(dropdown->IsVisible());

  dropdown->SetSuggestions(Suggestions(10));
  EXPECT_EQ(8, dropdown->GetRowCount());
  EXPECT_EQ(360, dropdown->GetPreferredSize(panel).height);
  EXPECT_EQ(0, dropdown->GetSelectedIndex());
  EXPECT_TRUE(dropdown->GetRow(0)->IsSelected());
  EXPECT_TRUE(dropdown->GetRow(0)->GetDescriptionLabel());
  EXPECT_FALSE(dropdown->GetRow(1)->GetDescriptionLabel());

  // Up from the first row wraps to the last, Down from the last to the first.
  EXPECT_TRUE(dropdown->HandleKeyUp());
  EXPECT_EQ(7, dropdown->GetSelectedIndex());
  EXPECT_FALSE(dropdown->GetRow(0)->IsSelected());
  EXPECT_TRUE(dropdown->HandleKeyDown());
  EXPECT_EQ(0, dropdown->GetSelectedIndex());

  dropdown->Show();
  EXPECT_TRUE(dropdown->IsVisible());
  EXPECT_TRUE(dropdown->HandleEscape());
  EXPECT_FALSE(dropdown->IsVisible());
  EXPECT_FALSE(dropdown->HandleEscape());
  // Hidden: no selection, so Enter is left to the omnibar; Up picks the last.
  EXPECT_FALSE(dropdown->HandleEnter());
  EXPECT_TRUE(dropdown->HandleKeyUp());
  EXPECT_EQ(7, dropdown->GetSelectedIndex());
  EXPECT_TRUE(dropdown->HandleEnter());
  EXPECT_EQ(std::vector<std::string>({"row7"}), delegate.chosen);

  dropdown->SetSuggestions({});
  EXPECT_EQ(0, dropdown->GetRowCount());
  EXPECT_EQ(-1, dropdown->GetSelectedIndex());
  EXPECT_EQ(8, dropdown->GetPreferredSize(panel).height);
  EXPECT_FALSE(dropdown->HandleKeyDown());
  EXPECT_FALSE(dropdown->HandleKeyUp());
}

TEST(NativeOmnibarTest, ExpeditionButtonFollowsTheState) {
  CefRefPtr<PennyloomOmnibar> omnibar = new PennyloomOmnibar(nullptr);
  omnibar->Create();
  CefRefPtr<CefLabelButton> button = omnibar->GetExpeditionButton();
  const struct {
    int state, progress, offers;
    const char* text;
  } kCases[] = {
      {1, 42, 0, "42%"},
      {2, 100, 0, "\xE2\x9C\x93"},
      {2, 100, 1,
       "\xE2\x9C\x93"
       "1"},
      {2, 100, 3,
       "\xE2\x9C\x93"
       "3"},
      {3, 0, 0, "!"},
      {0, 0, 0, "\xF0\x9F\x9B\x92"},
  };
  for (const auto& c : kCases) {
    omnibar->SetExpeditionState(c.state, c.progress, c.offers);
    EXPECT_EQ(c.text, button->GetText().ToString()) << c.state << c.offers;
  }
}

// A frameless window without its own controls: the overlay controls float
// the native omnibar over the page.
class OverlayControlsWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    auto config = std::make_unique<RootWindowConfig>(
        CommandLineWith({"hide-frame", "hide-controls"}));
    config->with_controls = false;
    window_ = std::make_unique<OpenWindow>(std::move(config));
    ASSERT_TRUE(window_->ready());
    views_ = window_->views_window();
    ASSERT_TRUE(
        RunUntil([this] { return views_->GetNativeOmnibar() != nullptr; }));
    omnibar_ = views_->GetNativeOmnibar();
    // The page's navigation moves the focus to the browser; typing waits
    // until it has loaded, or a slow start takes the keys away.
    ASSERT_TRUE(RunUntil([this] {
      return !OwnURL().empty() && !window_->browser()->IsLoading();
    }));
  }

  void TearDown() override {
    omnibar_ = nullptr;
    views_ = nullptr;
    EXPECT_TRUE(window_->CloseAndWait());
  }

  void Type(const std::string& text) {
    omnibar_->GetTextField()->RequestFocus();
    // Focus selects the address, so typing replaces it.
    RunUntil([this] { return omnibar_->GetTextField()->HasSelection(); },
             std::chrono::seconds(2));
    for (char c : text) {
      const int key = c == '.' ? 0xBE : (c >= 'a' && c <= 'z') ? c - 32 : c;
      window_->window()->SendKeyPress(key, 0);
    }
  }

  std::string OwnURL() {
    return window_->browser()->GetMainFrame()->GetURL().ToString();
  }

  std::unique_ptr<OpenWindow> window_;
  CefRefPtr<ViewsWindow> views_;
  CefRefPtr<PennyloomOmnibar> omnibar_;
};

TEST_F(OverlayControlsWindowTest, TheLocationBarFloatsAndFollowsTheWidth) {
  CefRefPtr<ViewsOverlayControls> controls = views_->GetOverlayControls();
  ASSERT_TRUE(controls);
  CefRefPtr<CefWindow> window = window_->window();
  const struct {
    int width;
    bool shown;
  } kCases[] = {{800, true}, {400, true}, {399, false}};
  for (const auto& c : kCases) {
    window->SetSize(CefSize(c.width, 500));
    ASSERT_TRUE(RunUntil([&] {
      return window->GetBounds().width == c.width &&
             controls->location_controller()->IsVisible() == c.shown;
    })) << c.width;
    if (c.shown) {
      const CefRect bar = controls->location_controller()->GetBounds();
      EXPECT_EQ(100, bar.x);
      EXPECT_EQ(c.width - 200, bar.width);
    }
  }
  // The menu button floats in its corner; a tabbed window draws its own
  // standard buttons, so no panel of window buttons floats.
  EXPECT_TRUE(controls->menu_controller()->IsVisible());
  EXPECT_FALSE(controls->panel_controller());
}

TEST_F(OverlayControlsWindowTest, TypingSuggestsAndEnterLoads) {
  Type("shoes");
  CefRefPtr<PennyloomOmnibarDropdown> dropdown = omnibar_->GetDropdown();
  ASSERT_TRUE(RunUntil([&] { return dropdown->IsVisible(); }));
  EXPECT_EQ(1, dropdown->GetRowCount());
  EXPECT_TRUE(RunUntil([this] {
    return omnibar_->GetState() == PennyloomOmnibar::kShowingSuggestions;
  }));

  // Escape closes the list (the window sees the key first and lets the list
  // close itself).
  window_->window()->SendKeyPress(kEscape, 0);
  EXPECT_FALSE(dropdown->IsVisible());

  // Enter without a list: a single word is searched.
  window_->window()->SendKeyPress(kEnter, 0);
  EXPECT_TRUE(RunUntil([this] {
    return OwnURL() == "pennyloom://search/?q=shoes";
  })) << OwnURL();
  EXPECT_EQ(PennyloomOmnibar::kIdle, omnibar_->GetState());
}

TEST_F(OverlayControlsWindowTest, ARowChosenWithTheKeysLoads) {
  const std::string page = PageUrl("nativeomnibar");
  CefRefPtr<CefTextfield> field = omnibar_->GetTextField();
  field->RequestFocus();
  RunUntil([&] { return field->HasSelection(); }, std::chrono::seconds(2));
  // The address but its last letter, then that letter typed at the end.
  field->SetText(page.substr(0, page.size() - 1));
  field->SelectRange(CefRange(page.size() - 1, page.size() - 1));
  window_->window()->SendKeyPress('L', 0);
  CefRefPtr<PennyloomOmnibarDropdown> dropdown = omnibar_->GetDropdown();
  // The list shows at once and again with the answer, which selects its
  // first row anew: keys go to the answered list.
  ASSERT_TRUE(RunUntil([&] {
    return dropdown->GetRowCount() == 2 &&
           omnibar_->GetState() == PennyloomOmnibar::kShowingSuggestions;
  }));
  // The second row goes to the address.
  window_->window()->SendKeyPress(kDown, 0);
  EXPECT_EQ(1, dropdown->GetSelectedIndex());
  window_->window()->SendKeyPress(kUp, 0);
  window_->window()->SendKeyPress(kDown, 0);
  window_->window()->SendKeyPress(kEnter, 0);
  EXPECT_TRUE(RunUntil([&] { return OwnURL() == page; }))
      << OwnURL() << ", the omnibar in state " << omnibar_->GetState()
      << " with \"" << omnibar_->GetTextField()->GetText().ToString()
      << "\", the list " << (dropdown->IsVisible() ? "shown" : "hidden")
      << " on row " << dropdown->GetSelectedIndex() << ", the page "
      << (window_->browser()->IsLoading() ? "loading" : "not loading");
  // Idle again: the field shows the page's address.
  EXPECT_TRUE(RunUntil(
      [&] { return omnibar_->GetTextField()->GetText().ToString() == page; }));
}

// Types |text| as a person does, through the X server, into the window
// that has the focus; the typing runs beside the test's event loop.
pid_t TypeWithXdotool(const std::string& text) {
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("xdotool", "xdotool", "type", "--delay", "40", text.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

TEST_F(OverlayControlsWindowTest, AtTheDefaultSizeTheFieldTakesTheBar) {
  CefRefPtr<CefWindow> window = window_->window();
  window->SetSize(CefSize(800, 600));
  CefRefPtr<CefTextfield> field = omnibar_->GetTextField();
  CefRefPtr<CefLabelButton> button = omnibar_->GetExpeditionButton();
  CefRefPtr<ViewsOverlayControls> controls = views_->GetOverlayControls();
  ASSERT_TRUE(RunUntil([&] {
    return window->GetBounds().width == 800 &&
           controls->location_controller()->IsVisible();
  }));
  // The bar is 600 wide: the glyph buttons keep to their glyphs and the
  // field has the rest.
  const CefRect bar = controls->location_controller()->GetBounds();
  ASSERT_TRUE(RunUntil([&] {
    return field->GetBounds().width > bar.width / 2;
  })) << "field "
      << field->GetBounds().width << " of " << bar.width << ", button "
      << button->GetBounds().width;
  EXPECT_LT(button->GetBounds().width, field->GetBounds().width / 2);
  EXPECT_GT(field->GetBounds().height, 0);

  // Typed keys show in the field and bring the suggestions.
  window->Activate();
  field->RequestFocus();
  RunUntil([&] { return field->HasSelection(); }, std::chrono::seconds(2));
  const pid_t typing = TypeWithXdotool("shoes");
  ASSERT_GT(typing, 0);
  EXPECT_TRUE(RunUntil([&] { return field->GetText().ToString() == "shoes"; }))
      << field->GetText().ToString();
  int exit_code = -1;
  EXPECT_TRUE(
      test_support::WaitForExit(typing, std::chrono::seconds(30), &exit_code));
  EXPECT_EQ(0, exit_code);
  CefRefPtr<PennyloomOmnibarDropdown> dropdown = omnibar_->GetDropdown();
  EXPECT_TRUE(RunUntil([&] { return dropdown->IsVisible(); }));
}

}  // namespace
}  // namespace client::window_test
