// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// The blocker on real pages: a page loses its listed scripts and its
// cosmetic elements, and the element picker hides what the user picks and
// sends its report through the page bridge.

#include <string>

#include "content_blocker_page_util.h"
#include "content_blocker_test_util.h"
#include "support/engine_loop.h"
#include "support/memory_page_server.h"

namespace client {
namespace {

using blocker_test::BlockerTest;
using blocker_test::BlockingClient;
using test_support::Pages;
using test_support::RunLoopUntil;

// The selector with quotes and a backslash must reach the page unchanged to
// match the element whose attribute holds a'b"c\d.
constexpr char kPageRules[] = R"({
  "categories": {
    "ads": {
      "blocked_domains": ["tracker.example"],
      "cosmetic_generic": [".ad-banner", "div[data-sel=\"a'b\\\"c\\\\d\"]",
                           "p.note::first-line"],
      "cosmetic_per_domain": {
        "shop.example": [".promo-box"],
        "other.example": [".content"]
      }
    }
  },
  "whitelisted_url_prefixes": ["ads.tracker.example/t2.js"]
})";

// The first script creates window.ran, so it must stay ahead of the external ones, each of which
// pushes a name onto it. They run in document order, so the joined list shows both which scripts
// ran and their sequence. t2.js carries a query to show that the whitelisted prefix still covers
// it.
constexpr char kShopPage[] = R"(<!doctype html><html><head>
<script>window.ran = [];</script>
<script src="blockertest://ads.tracker.example/t.js"></script>
<script src="blockertest://cdn.shop.example/app.js"></script>
<script src="blockertest://ads.tracker.example/t2.js?from=shop"></script>
</head><body>
<div class="ad-banner" id="banner">advert</div>
<div class="promo-box" id="promo">promotion</div>
<div class="content" id="content">the article</div>
<div id="escaped" data-sel="a'b&quot;c\d">quoted</div>
<iframe id="frame" src="blockertest://shop.example/frame.html"></iframe>
</body></html>)";

// Adds a banner after the load, then measures in a zero timeout so that callbacks queued by the
// insertion run first. The late element is read from its inline style, not its computed one: a
// stylesheet rule alone would leave both parts empty and give just " ", while inline hiding gives
// "none important". The frame's document is readable because it has the same origin as the page.
constexpr char kProbeCosmetic[] = R"((function(){
  var late = document.createElement('div');
  late.className = 'ad-banner';
  document.body.appendChild(late);
  setTimeout(function() {
    function shown(id) {
      return getComputedStyle(document.getElementById(id)).display;
    }
    var frameDoc = document.getElementById('frame').contentDocument;
    window.cefQuery({request: JSON.stringify({
      action: 'result',
      ran: window.ran.join(','),
      banner: shown('banner'), promo: shown('promo'),
      content: shown('content'), escaped: shown('escaped'),
      late: late.style.getPropertyValue('display') + ' ' +
            late.style.getPropertyPriority('display'),
      styles: document.querySelectorAll('style#pl-cb').length,
      frame_styles: frameDoc.querySelectorAll('style#pl-cb').length
    })});
  }, 0);
})();)";

// Gives each test a fresh blocker with kPageRules and a browser client wired to it. The pages are
// in place before a test opens anything.
class ContentBlockerPageTest : public BlockerTest {
 protected:
  void SetUp() override {
    BlockerTest::SetUp();
    Pages()->Put("shop.example/page.html", kShopPage);
    Pages()->Put("shop.example/frame.html", "<p>frame</p>");
    // Served although the rules refuse it: if the request got through, 'tracker' would show up in
    // window.ran, so its absence proves the refusal and not just a missing page.
    Pages()->Put("ads.tracker.example/t.js", "window.ran.push('tracker');",
                 "text/javascript");
    Pages()->Put("ads.tracker.example/t2.js", "window.ran.push('kept');",
                 "text/javascript");
    Pages()->Put("cdn.shop.example/app.js", "window.ran.push('app');",
                 "text/javascript");
    blocker_ = CreateBlocker(kPageRules);
    ASSERT_TRUE(blocker_->IsInitialized());
    client_ = new BlockingClient(blocker_.get());
  }

  // The client goes first because it holds a plain pointer to the blocker and calls it from load
  // and request callbacks. Resetting the blocker while the browser is still open would leave that
  // pointer dangling.
  void TearDown() override {
    client_->CloseAndWait();
    client_ = nullptr;
    blocker_.reset();
    BlockerTest::TearDown();
  }

  // Entries are host and path without the query: t2.js is requested with ?from=shop and is looked
  // up here without it.
  bool WasServed(const std::string& host_and_path) {
    for (const std::string& served : Pages()->requested()) {
      if (served == host_and_path)
        return true;
    }
    return false;
  }

  // Owned here and only borrowed by client_, so it has to outlive the client.
  BlockerPtr blocker_;
  CefRefPtr<BlockingClient> client_;
};

TEST_F(ContentBlockerPageTest, PageLosesItsTrackersAndCosmeticElements) {
  ASSERT_TRUE(
      client_->OpenAndWaitForLoadEnd("blockertest://shop.example/page.html"));
  // The cosmetic script runs after every load; once more does nothing.
  client_->RunScript(
      blocker_->GetCSSAndScriptForURL("blockertest://shop.example/page.html"));

  CefRefPtr<CefDictionaryValue> page = client_->Probe(kProbeCosmetic);
  // tracker.example covers its subdomain ads.tracker.example, so t.js is missing, while t2.js on
  // the same host runs thanks to the whitelisted prefix.
  EXPECT_EQ("app,kept", page->GetString("ran").ToString());
  EXPECT_EQ("none", page->GetString("banner").ToString());
  EXPECT_EQ("none", page->GetString("promo").ToString());
  EXPECT_EQ("block", page->GetString("content").ToString());
  // Hidden only if the quotes and the backslash of the selector survived both the JSON rules and
  // the generated script.
  EXPECT_EQ("none", page->GetString("escaped").ToString());
  EXPECT_EQ("none important", page->GetString("late").ToString());
  // Still one style element although the script ran twice, once from the load and once from the
  // test.
  EXPECT_EQ(1, page->GetInt("styles"));
  // BlockingClient runs the script in the main frame only, so the frame's style was put there from
  // the parent page.
  EXPECT_EQ(1, page->GetInt("frame_styles"));

  EXPECT_FALSE(WasServed("ads.tracker.example/t.js"));
  EXPECT_TRUE(WasServed("ads.tracker.example/t2.js"));
  EXPECT_TRUE(WasServed("cdn.shop.example/app.js"));
  EXPECT_EQ(std::vector<std::string>{"blockertest://ads.tracker.example/t.js"},
            client_->refused());
  // The count is kept under the full request host, ads.tracker.example, and not under the listed
  // domain tracker.example. The whitelisted t2.js adds nothing to the total.
  EXPECT_EQ(
      R"({"blocked_by_category":{"ads":1},"blocked_by_domain":[{"count":1,"domain":"ads.tracker.example"}],"total_blocked":1})",
      blocker_->GetStatsJSON());
}

TEST_F(ContentBlockerPageTest, SiteSwitchedOffKeepsItsPage) {
  // Switched before the page opens, since both the request decisions and the cosmetic script are
  // settled during the load.
  blocker_->SetSiteEnabled("shop.example", false);
  ASSERT_TRUE(
      client_->OpenAndWaitForLoadEnd("blockertest://shop.example/page.html"));
  CefRefPtr<CefDictionaryValue> page = client_->Probe(kProbeCosmetic);
  EXPECT_EQ("tracker,app,kept", page->GetString("ran").ToString());
  EXPECT_EQ("block", page->GetString("banner").ToString());
  EXPECT_EQ(0, page->GetInt("styles"));
  EXPECT_TRUE(client_->refused().empty());
}

// Picks an element the way a user does (pointer over it, click, "Block"),
// then reports what the page shows.
std::string PickAndBlock(const std::string& target) {
  // |target| is pasted in as a JavaScript expression and evaluated once, so the same element is
  // clicked and measured. The confirm box is looked up before "Block" is clicked, because that
  // click removes it. If the box never appeared, the click on null throws, no answer is sent and
  // Probe returns an empty dictionary.
  return R"((function(){
  var target = )" +
         target + R"(;
  var opts = {bubbles: true, cancelable: true, clientX: 5, clientY: 5};
  target.dispatchEvent(new MouseEvent('mousemove', opts));
  target.dispatchEvent(new MouseEvent('click', opts));
  var confirmShown = !!document.getElementById('pl-pick-block');
  document.getElementById('pl-pick-block').click();
  window.cefQuery({request: JSON.stringify({
    action: 'result',
    confirm_shown: confirmShown,
    page_clicks: window.pageClicks,
    hidden: target.style.getPropertyValue('display'),
    overlay: !!document.getElementById('pl-picker-overlay'),
    box: !!document.getElementById('pl-pick-cancel')
  })});
})();)";
}

TEST_F(ContentBlockerPageTest, PickerHidesThePickedElementAndReportsIt) {
  // An element whose outer HTML is 501 characters long, and one found by a
  // data attribute.
  const std::string long_text(
      501 - std::string("<div id=\"long\"></div>").size(), 'x');
  // The tags of the long div take 21 characters, which leaves 480 for the text and puts the outer
  // HTML one past the 500 limit. The document listener counts the clicks that reach the page.
  Pages()->Put("shop.example/pick.html",
               "<!doctype html><body><div id=\"long\">" + long_text +
                   "</div><span class=\"sku\" data-sku=\"A'1\">item</span>"
                   "<span class=\"sku\">other</span><script>"
                   "window.pageClicks = 0; document.addEventListener('click',"
                   " function() { window.pageClicks++; });</script></body>");
  ASSERT_TRUE(
      client_->OpenAndWaitForLoadEnd("blockertest://shop.example/pick.html"));

  const std::string picker = blocker_->GetElementPickerScript();
  client_->RunScript(picker);
  client_->RunScript(picker);  // a second start shows no second overlay
  CefRefPtr<CefDictionaryValue> started = client_->Probe(
      "window.cefQuery({request: JSON.stringify({action: 'result', overlays:"
      " document.querySelectorAll('#pl-picker-overlay').length})});");
  EXPECT_EQ(1, started->GetInt("overlays"));

  // By the time this answers, the picker has finished: hiding and removal of its elements are read
  // right after the click in the same script.
  CefRefPtr<CefDictionaryValue> picked =
      client_->Probe(PickAndBlock("document.getElementById('long')"));
  EXPECT_TRUE(picked->GetBool("confirm_shown"));
  // Neither the picking click nor the click on "Block" got through to the page's own listener.
  EXPECT_EQ(0, picked->GetInt("page_clicks"));
  EXPECT_EQ("none", picked->GetString("hidden").ToString());
  EXPECT_FALSE(picked->GetBool("overlay"));
  EXPECT_FALSE(picked->GetBool("box"));

  // The report arrives through the page bridge.
  ASSERT_TRUE(
      RunLoopUntil([&] { return blocker_->GetPendingReportsJSON() != "[]"; }));
  CefRefPtr<CefListValue> reports =
      blocker_test::ParseJSON(blocker_->GetPendingReportsJSON())->GetList();
  // An assertion that stops the test, because the entry at index 0 is read next.
  ASSERT_EQ(1u, reports->GetSize());
  CefRefPtr<CefDictionaryValue> report = reports->GetDictionary(0);
  EXPECT_EQ("blockertest://shop.example/pick.html",
            report->GetString("page_url").ToString());
  EXPECT_EQ("#long", report->GetString("selector").ToString());
  // The first 500 characters of the 501, then "...".
  EXPECT_EQ("<div id=\"long\">" + long_text + "</div...",
            report->GetString("element_html").ToString());
  // The text has its own limit: 200 of the 480 characters, with no dots appended.
  EXPECT_EQ(std::string(200, 'x'),
            report->GetString("element_text").ToString());

  // An element without an id is found by its data attribute (the value
  // escaped by the page's CSS.escape).
  client_->RunScript(picker);
  picked = client_->Probe(PickAndBlock("document.querySelector('[data-sku]')"));
  EXPECT_EQ("none", picked->GetString("hidden").ToString());
  // Reading the reports doesn't remove them, so the first one is still listed. Waiting for a
  // non-empty list would succeed at once; only a size of 2 shows that the second report has
  // arrived.
  ASSERT_TRUE(RunLoopUntil([&] {
    return blocker_test::ParseJSON(blocker_->GetPendingReportsJSON())
               ->GetList()
               ->GetSize() == 2;
  }));
  report = blocker_test::ParseJSON(blocker_->GetPendingReportsJSON())
               ->GetList()
               ->GetDictionary(1);
  // The class sku would match both spans, whereas the data attribute singles out the picked one.
  // CSS.escape turns A'1 into A\'1.
  EXPECT_EQ("span[data-sku=\"A\\'1\"]",
            report->GetString("selector").ToString());
  EXPECT_EQ("item", report->GetString("element_text").ToString());
}

TEST_F(ContentBlockerPageTest, EscapeEndsThePickerWithoutReport) {
  Pages()->Put("shop.example/esc.html",
               "<!doctype html><body><p id=\"p\">text</p></body>");
  ASSERT_TRUE(
      client_->OpenAndWaitForLoadEnd("blockertest://shop.example/esc.html"));
  client_->RunScript(blocker_->GetElementPickerScript());
  // Escape is pressed while the confirm box is open, the last moment at which the pick can still
  // be dropped. Everything is read in the same script, so the picker has to clean up while it
  // handles the key.
  CefRefPtr<CefDictionaryValue> page = client_->Probe(R"((function(){
  var p = document.getElementById('p');
  var opts = {bubbles: true, cancelable: true, clientX: 5, clientY: 5};
  p.dispatchEvent(new MouseEvent('mousemove', opts));
  p.dispatchEvent(new MouseEvent('click', opts));
  var confirmShown = !!document.getElementById('pl-pick-block');
  document.dispatchEvent(new KeyboardEvent('keydown',
      {key: 'Escape', bubbles: true, cancelable: true}));
  window.cefQuery({request: JSON.stringify({
    action: 'result', confirm_shown: confirmShown,
    overlay: !!document.getElementById('pl-picker-overlay'),
    box: !!document.getElementById('pl-pick-block'),
    hidden: p.style.getPropertyValue('display')
  })});
})();)");
  EXPECT_TRUE(page->GetBool("confirm_shown"));
  EXPECT_FALSE(page->GetBool("overlay"));
  EXPECT_FALSE(page->GetBool("box"));
  // No inline display was set, so the element was never hidden.
  EXPECT_EQ("", page->GetString("hidden").ToString());
  // No wait is needed: a report sent while the key was handled would have gone over the bridge
  // ahead of the probe's answer.
  EXPECT_EQ("[]", blocker_->GetPendingReportsJSON());
}

}  // namespace
}  // namespace client
