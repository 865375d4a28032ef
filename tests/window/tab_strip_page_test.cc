// What the tab strip page draws for real tabs on real pages: "+" right after
// the last tab whatever the tabs' titles, no title cut to a sliver when the
// tabs shrink, and before each title a sign a user can read: a turning ring
// while the page loads, then the site's icon, or a globe for a page without
// one.

#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_image.h"
#include "include/views/cef_window.h"
#include "support/local_http_server.h"
#include "support/thread_http_server.h"
#include "window_test_util.h"

namespace client::window_test {
namespace {

constexpr int kWindowWidth = 800;

// "+" sits 4 pixels after the last tab, which keeps 1 pixel to its right.
constexpr int kGapBeforeNewTabButton = 5;

// The tabs' number in the strip, once every tab shows |title|.
constexpr char kTabsTitledScript[] =
    "(function(t){var titles=document.querySelectorAll('.tab .title');"
    "for(var i=0;i<titles.length;++i)"
    "if(titles[i].textContent!==t)return -1;return titles.length;})";

// Pixels between the last tab's right edge and "+".
constexpr char kGapScript[] =
    "(function(){var t=document.querySelectorAll('#tabs .tab');"
    "var last=t[t.length-1].getBoundingClientRect();"
    "return Math.round(document.getElementById('new').getBoundingClientRect()"
    ".left-last.right);})()";

// The widths of the titles that show, but narrower than a letter and the
// ellipsis (20 pixels): empty when there is none.
constexpr char kSliversScript[] =
    "Array.from(document.querySelectorAll('#tabs .tab .title'))"
    ".map(function(t){return t.getBoundingClientRect().width;})"
    ".filter(function(w){return w>0&&w<20;}).join()";

// How many tabs show their icon and their close button whole.
constexpr char kIconAndCloseShownScript[] =
    "Array.from(document.querySelectorAll('#tabs .tab')).filter(function(t){"
    "var r=t.getBoundingClientRect();return ['.icon','.close'].every("
    "function(s){var e=t.querySelector(s).getBoundingClientRect();"
    "return e.width>0&&e.left>=r.left&&e.right<=r.right;});}).length";

// What stands before each title, tab by tab: "icon" for a picture, else the
// drawing's name ("Loading", "Page").
constexpr char kSignsScript[] =
    "Array.from(document.querySelectorAll('.tab .icon')).map(function(i){"
    "return i.tagName==='IMG'?'icon':i.getAttribute('aria-label');}).join()";

// The colour in the middle of the first tab's picture, "r,g,b".
constexpr char kFirstIconColourScript[] =
    "(function(){var i=document.querySelector('.tab img.icon');"
    "if(!i||!i.complete||!i.naturalWidth)return 'none';"
    "if(!/^data:image\\/png;base64,/.test(i.src))return 'not a data URL';"
    "var c=document.createElement('canvas');c.width=c.height=16;"
    "var x=c.getContext('2d');x.drawImage(i,0,0,16,16);"
    "var d=x.getImageData(8,8,1,1).data;return d[0]+','+d[1]+','+d[2];})()";

// A 16 x 16 PNG of one colour.
std::string SolidPng(uint8_t red, uint8_t green, uint8_t blue) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 16 * 16; ++i) {
    pixels.insert(pixels.end(), {red, green, blue, 255});
  }
  CefRefPtr<CefImage> image = CefImage::CreateImage();
  image->AddBitmap(1.0f, 16, 16, CEF_COLOR_TYPE_RGBA_8888,
                   CEF_ALPHA_TYPE_PREMULTIPLIED, pixels.data(), pixels.size());
  int width = 0;
  int height = 0;
  CefRefPtr<CefBinaryValue> png = image->GetAsPNG(1.0f, true, width, height);
  std::string bytes(png ? png->GetSize() : 0, '\0');
  if (png) {
    png->GetData(bytes.data(), bytes.size(), 0);
  }
  return bytes;
}

class TabStripPageTest : public TabbedWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenTabbedWindow());
    CefRefPtr<CefWindow> window = window_->window();
    window->SetSize(CefSize(kWindowWidth, 600));
    ASSERT_TRUE(
        RunUntil([&] { return window->GetBounds().width == kWindowWidth; }));
    // A script run in the strip before its page has loaded would be lost
    // with the blank document it ran in.
    ASSERT_TRUE(RunUntil([&] {
      CefRefPtr<CefFrame> strip = TabStripFrame();
      return strip && !strip->GetBrowser()->IsLoading() &&
             strip->GetURL().ToString().starts_with("pennyloom://tabs/");
    }));
  }

  // Waits until the strip shows |count| tabs, each titled |title|, and
  // answers |script| there.
  std::string StripWith(int count,
                        const std::string& title,
                        const std::string& script) {
    const std::string titled =
        std::string(kTabsTitledScript) + "('" + title + "')";
    if (!RunUntil([&] {
          return Evaluate(TabStripFrame(), titled) == std::to_string(count);
        })) {
      return "(the strip has no " + std::to_string(count) + " tabs titled " +
             title + ": " + Evaluate(TabStripFrame(), titled) + ")";
    }
    return Evaluate(TabStripFrame(), script);
  }

  // Waits until the strip's |script| answers |wanted|; the last answer.
  std::string WaitForStrip(const std::string& script,
                           const std::string& wanted) {
    std::string answer;
    RunUntil([&] {
      answer = Evaluate(TabStripFrame(), script);
      return answer == wanted;
    });
    return answer;
  }
};

TEST_F(TabStripPageTest, NewTabButtonFollowsTheLastTabWhateverItsTitle) {
  // Wider than the strip: the title's own width must not count.
  const std::string title(90, 'W');
  const std::string page = PageUrl(title);
  tabs_->NavigateActiveTab(page);
  ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(page); }));
  EXPECT_EQ(std::to_string(kGapBeforeNewTabButton),
            StripWith(1, title, kGapScript))
      << "one tab";

  tabs_->CreateTab(page, -1);
  EXPECT_EQ(std::to_string(kGapBeforeNewTabButton),
            StripWith(2, title, kGapScript))
      << "two tabs";
}

TEST_F(TabStripPageTest, ShrinkingTabsShowNoSliverOfTheirTitle) {
  const std::string title = "Kettles";
  const std::string page = PageUrl(title);
  tabs_->NavigateActiveTab(page);
  // One more tab at a time: the tabs shrink from 180 pixels to their
  // smallest, where the strip scrolls.
  constexpr int kMostTabs = 11;
  for (int count = 1; count <= kMostTabs; ++count) {
    if (count > 1) {
      tabs_->CreateTab(page, -1);
    }
    EXPECT_EQ("", StripWith(count, title, kSliversScript)) << count << " tabs";
  }
  // The shrunk tabs still show their icon and close button.
  EXPECT_EQ(std::to_string(kMostTabs),
            StripWith(kMostTabs, title, kIconAndCloseShownScript));
}

TEST_F(TabStripPageTest, EachTabShowsItsSitesIconAGlobeOrALoadingSign) {
  test_support::LocalHttpServer server;
  server.Put("/shop.png", SolidPng(0xD0, 0x20, 0x20), "image/png");
  server.Put("/shop",
             "<html><head><title>Shop</title><link rel=icon href=/shop.png>"
             "</head><body>shop</body></html>");
  server.Put("/plain", "<html><head><title>Plain</title></head>plain</html>");
  server.Hold("/slow");

  tabs_->NavigateActiveTab(server.Url("/shop"));
  tabs_->CreateTab(server.Url("/plain"), -1);
  tabs_->CreateTab(server.Url("/slow"), -1);
  EXPECT_EQ("icon,Page,Loading",
            WaitForStrip(kSignsScript, "icon,Page,Loading"));
  // The shop's own picture, handed to the strip without a request of its.
  EXPECT_EQ("208,32,32", WaitForStrip(kFirstIconColourScript, "208,32,32"));

  // A page without an icon after one with: the globe, not the last page's.
  // Waited for once loaded: on its way the tab may show a ring again.
  tabs_->NavigateActiveTab(server.Url("/plain"));
  ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(server.Url("/plain")); }));
  EXPECT_EQ("Page,Page,Loading",
            WaitForStrip(kSignsScript, "Page,Page,Loading"));

  // The shop's icon arriving late, after the tab left the shop (a start
  // page's icon does when an address is typed right after Ctrl+T): the tab
  // keeps the globe.
  CefRefPtr<CefImage> shop_icon = CefImage::CreateImage();
  const std::string png = SolidPng(0xD0, 0x20, 0x20);
  shop_icon->AddPNG(1.0f, png.data(), png.size());
  tabs_->OnFaviconDownloaded(tabs_->GetTabState(0)->browser_id,
                             server.Url("/shop.png"), shop_icon);
  EXPECT_EQ("", tabs_->GetTabState(0)->favicon_data_url);
  EXPECT_EQ("Page,Page,Loading", Evaluate(TabStripFrame(), kSignsScript));
}

// The last page's icon announced while the next page is on its way (the
// start page's, after Ctrl+T and an address typed at once): the web engine
// takes it back only at the start of a load, and the next page began while
// the last one still loaded. The next page has no icon: once it is there,
// its tab shows the globe.
TEST_F(TabStripPageTest, AnIconOfTheLastPageIsNotTheNextPages) {
  test_support::ThreadHttpServer server;
  server.Put("/first",
             "<html><head><title>First</title></head><body>first</body>"
             "</html>");
  // Another server: this one answers nothing while it holds a page.
  test_support::ThreadHttpServer icons;
  icons.Put("/icon.png", SolidPng(0xD0, 0x20, 0x20), "image/png");
  server.Put("/plain", "<html><head><title>Plain</title></head>plain</html>");
  server.Hold("/plain");
  tabs_->NavigateActiveTab(server.Url("/first"));
  ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(server.Url("/first")); }));

  tabs_->NavigateActiveTab(server.Url("/plain"));
  ASSERT_TRUE(RunUntil([&] { return server.Count("GET", "/plain") == 1; }));
  // The first page, still shown, announces its icon now; the tab shows it.
  tabs_->OnFaviconURLChange(tabs_->GetActiveBrowser(),
                            {CefString(icons.Url("/icon.png"))});
  ASSERT_TRUE(RunUntil(
      [&] { return !tabs_->GetTabState(0)->favicon_data_url.empty(); }));

  server.Release("/plain");
  ASSERT_TRUE(RunUntil([&] { return ActiveTabShows(server.Url("/plain")); }));
  EXPECT_EQ("", tabs_->GetTabState(0)->favicon_data_url);
  EXPECT_EQ("Page", WaitForStrip(kSignsScript, "Page"));
}

// A page's title shows as written: its bidirectional override, which would
// show "\u202Eevil" as "live", is left out of the tab and its tooltip, and
// the title keeps its right-to-left letters to itself (dir=auto).
TEST_F(TabStripPageTest, ATitleShowsInItsOrder) {
  test_support::ThreadHttpServer server;
  server.Put("/evil",
             "<meta charset=utf-8><title>\u202Eevil \u05e9\u05dc\u05d5\u05dd"
             "</title>evil");
  tabs_->NavigateActiveTab(server.Url("/evil"));
  EXPECT_EQ("auto|evil \u05e9\u05dc\u05d5\u05dd",
            StripWith(1, "evil \u05e9\u05dc\u05d5\u05dd",
                      "(function(){var t=document.querySelector('.tab');"
                      "return t.querySelector('.title').dir+'|'+t.title;})()"));
}

}  // namespace
}  // namespace client::window_test
