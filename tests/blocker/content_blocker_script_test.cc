// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// The cosmetic script's text for a page (which selectors, in which rules)
// and the escaping of its strings. What the scripts do inside a page is
// checked on real pages in content_blocker_page_test.cc.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "content_blocker_test_util.h"

namespace client {
namespace {

using blocker_test::BlockerTest;

// Has to equal the script's own text byte for byte, since StyleRules uses it to find where each
// rule ends.
constexpr char kDeclarations[] =
    "{display:none!important;visibility:hidden!important;"
    "height:0!important;overflow:hidden!important}";

// The style text of a cosmetic script, split into its rules, each rule into
// its (still escaped) selectors.
std::vector<std::vector<std::string>> StyleRules(const std::string& script) {
  const std::string start = "s.textContent='";
  const size_t begin = script.find(start);
  const size_t end = script.find("';\n", begin);
  // Expectations and not assertions, because googletest's ASSERT macros need a function that
  // returns void.
  EXPECT_NE(std::string::npos, begin);
  EXPECT_NE(std::string::npos, end);
  std::string text =
      script.substr(begin + start.size(), end - begin - start.size());
  std::vector<std::vector<std::string>> rules;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t decl = text.find(kDeclarations, pos);
    EXPECT_NE(std::string::npos, decl) << "rule without declarations";
    // Stops here, because the next pos would otherwise be computed from npos and the loop could
    // run on.
    if (decl == std::string::npos)
      break;
    std::vector<std::string> selectors;
    const std::string group = text.substr(pos, decl - pos);
    size_t s = 0;
    while (true) {
      // Splits at each comma, so a selector with a comma of its own, such as :is(a,b), would count
      // as two; the rules in these tests have none. After the last comma the length is huge and
      // substr stops at the end of the group.
      const size_t comma = group.find(',', s);
      selectors.push_back(group.substr(s, comma - s));
      if (comma == std::string::npos)
        break;
      s = comma + 1;
    }
    rules.push_back(selectors);
    pos = decl + strlen(kDeclarations);
  }
  return rules;
}

std::vector<std::string> AllSelectors(const std::string& script) {
  std::vector<std::string> all;
  for (const auto& rule : StyleRules(script))
    all.insert(all.end(), rule.begin(), rule.end());
  return all;
}

std::string Compound(const std::string& script) {
  const std::string start = "var compound='";
  // This list is what the script's observer works from; it is the empty string when no selector
  // qualifies.
  const size_t begin = script.find(start);
  EXPECT_NE(std::string::npos, begin);
  const size_t end = script.find("';\n", begin);
  return script.substr(begin + start.size(), end - begin - start.size());
}

// An absent item gives list.size(), which would still pass as "comes later", so compare the full
// set of selectors before comparing positions.
size_t IndexOf(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) - list.begin();
}

// Rules with |count| generic selectors ".s0", ".s1", ...
std::string RulesWithSelectors(const std::vector<std::string>& selectors) {
  // The given selectors become the generic ones of a single category. CEF can move a value into
  // its new parent and invalidate the old reference, so each level is filled before it is
  // attached.
  CefRefPtr<CefListValue> list = CefListValue::Create();
  for (size_t i = 0; i < selectors.size(); ++i)
    list->SetString(i, selectors[i]);
  CefRefPtr<CefDictionaryValue> category = CefDictionaryValue::Create();
  category->SetList("cosmetic_generic", list);
  CefRefPtr<CefDictionaryValue> categories = CefDictionaryValue::Create();
  categories->SetDictionary("ads", category);
  CefRefPtr<CefDictionaryValue> root = CefDictionaryValue::Create();
  root->SetDictionary("categories", categories);
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(root);
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

std::vector<std::string> NumberedSelectors(size_t count) {
  std::vector<std::string> selectors;
  for (size_t i = 0; i < count; ++i)
    selectors.push_back(".s" + std::to_string(i));
  return selectors;
}

// The entries for "other.example" and "example" must stay out of the result for m.shop.example:
// the first is another site, the second a last label, which is not tried alone. "off" needs its
// switch turned on.
constexpr char kCosmeticRules[] = R"({
  "categories": {
    "a": {
      "cosmetic_generic": [".g-a"],
      "cosmetic_per_domain": {
        "shop.example": [".shop-a"],
        "m.shop.example": [".m-a", ".m-a2"],
        "other.example": [".other"],
        "example": [".tld"]
      }
    },
    "b": {
      "cosmetic_generic": [".g-b"],
      "cosmetic_per_domain": {"shop.example": [".shop-b"]}
    },
    "off": {"enabled_default": false, "cosmetic_generic": [".off"]}
  }
})";

TEST_F(BlockerTest, CosmeticScriptTakesGenericAndPerDomainSelectors) {
  BlockerPtr blocker = CreateBlocker(kCosmeticRules);

  const std::string script =
      blocker->GetCSSAndScriptForURL("https://M.Shop.example/item?id=1");
  ASSERT_FALSE(script.empty());
  // The script opens with a guard: if the page already has the element pl-cb, a second run returns
  // at once.
  EXPECT_EQ(0u, script.find("(function(){\n"
                            "if(document.getElementById('pl-cb'))return;\n"));
  std::vector<std::string> selectors = AllSelectors(script);
  // Sorted for the comparison, as the order between categories is left open; the order within a
  // category is checked below.
  std::vector<std::string> sorted = selectors;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ((std::vector<std::string>{".g-a", ".g-b", ".m-a", ".m-a2",
                                      ".shop-a", ".shop-b"}),
            sorted);
  // Within a category: generic first, then the page's host, then parents.
  EXPECT_LT(IndexOf(selectors, ".g-a"), IndexOf(selectors, ".m-a"));
  EXPECT_EQ(IndexOf(selectors, ".m-a") + 1, IndexOf(selectors, ".m-a2"));
  EXPECT_LT(IndexOf(selectors, ".m-a2"), IndexOf(selectors, ".shop-a"));
  EXPECT_LT(IndexOf(selectors, ".g-b"), IndexOf(selectors, ".shop-b"));

  // A page without per-domain selectors still gets the generic ones.
  sorted =
      AllSelectors(blocker->GetCSSAndScriptForURL("https://plain.example/"));
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ((std::vector<std::string>{".g-a", ".g-b"}), sorted);

  // Switches take effect on the next script, with no new Initialize.
  blocker->SetCategoryEnabled("b", false);
  blocker->SetCategoryEnabled("off", true);
  sorted =
      AllSelectors(blocker->GetCSSAndScriptForURL("https://plain.example/"));
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ((std::vector<std::string>{".g-a", ".off"}), sorted);
}

TEST_F(BlockerTest, CosmeticScriptIsEmptyWhenNothingApplies) {
  BlockerPtr blocker = CreateBlocker(kCosmeticRules);
  EXPECT_EQ("", blocker->GetCSSAndScriptForURL("about:blank"));
  EXPECT_EQ("", blocker->GetCSSAndScriptForURL(""));

  blocker->SetSiteEnabled("shop.example", false);
  EXPECT_EQ("", blocker->GetCSSAndScriptForURL("https://www.shop.example/"));
  EXPECT_NE("", blocker->GetCSSAndScriptForURL("https://m.shop.example/"));

  blocker->SetEnabled(false);
  EXPECT_EQ("", blocker->GetCSSAndScriptForURL("https://plain.example/"));

  BlockerPtr without_selectors = CreateBlocker(
      R"({"categories": {"a": {"blocked_domains": ["x.example"]}}})");
  EXPECT_EQ("",
            without_selectors->GetCSSAndScriptForURL("https://shop.example/"));
}

TEST_F(BlockerTest, StyleTextHoldsAtMostTwoHundredSelectorsPerRule) {
  // The rows sit at the edges of the limit: 200 fills one rule, 201 spills one selector into a
  // second, and 450 makes 200, 200 and 50. In CSS one invalid selector voids its whole rule, so
  // smaller rules limit how much is lost.
  struct {
    size_t selectors;
    std::vector<size_t> rule_sizes;
  } cases[] = {{1, {1}}, {200, {200}}, {201, {200, 1}}, {450, {200, 200, 50}}};
  for (const auto& c : cases) {
    BlockerPtr blocker =
        CreateBlocker(RulesWithSelectors(NumberedSelectors(c.selectors)));
    const std::string script =
        blocker->GetCSSAndScriptForURL("https://shop.example/");
    std::vector<size_t> sizes;
    for (const auto& rule : StyleRules(script))
      sizes.push_back(rule.size());
    EXPECT_EQ(c.rule_sizes, sizes) << c.selectors << " selectors";
    // Order and completeness are checked across rule borders, where a selector could be lost or
    // repeated.
    EXPECT_EQ(NumberedSelectors(c.selectors), AllSelectors(script));
  }
}

TEST_F(BlockerTest, ObserverListSkipsPseudoElementsAndHas) {
  BlockerPtr blocker = CreateBlocker(RulesWithSelectors(
      {".a", "div::after", "li:has(> .sponsored)", ".b", "p::first-line"}));
  const std::string script =
      blocker->GetCSSAndScriptForURL("https://shop.example/");
  // All five go into the style, where pseudo-elements and :has() can be used. The observer's list
  // takes just the two plain ones; a pseudo-element is no element a script could look up.
  EXPECT_EQ(5u, AllSelectors(script).size());
  EXPECT_EQ(".a,.b", Compound(script));
  EXPECT_NE(std::string::npos, script.find("MutationObserver"));

  // With nothing for the observer, the style is still copied into frames.
  blocker = CreateBlocker(RulesWithSelectors({"div::after", "li:has(> a)"}));
  const std::string special =
      blocker->GetCSSAndScriptForURL("https://shop.example/");
  EXPECT_EQ("", Compound(special));
  EXPECT_EQ(std::string::npos, special.find("MutationObserver"));
  EXPECT_NE(std::string::npos, special.find("getElementsByTagName('iframe')"));
}

TEST_F(BlockerTest, ObserverListKeepsTheFirstFiveHundredSelectors) {
  // The first entry does not qualify for the observer and must not use up a place: .s0 to .s499
  // are kept, 500 selectors with 499 commas. Were it counted, the list would end at .s498.
  std::vector<std::string> selectors = {"a::before"};
  for (const std::string& s : NumberedSelectors(600))
    selectors.push_back(s);
  BlockerPtr blocker = CreateBlocker(RulesWithSelectors(selectors));
  const std::string compound =
      Compound(blocker->GetCSSAndScriptForURL("https://shop.example/"));
  EXPECT_EQ(0u, compound.find(".s0,.s1,"));
  EXPECT_EQ(499, std::count(compound.begin(), compound.end(), ','));
  EXPECT_TRUE(compound.ends_with(",.s499"));
}

}  // namespace
}  // namespace client
