// How international names are shown: Unicode only for names that can't pass
// for another.

#include <QString>
#include <QUrl>

#include <string>

#include <gtest/gtest.h>

#include "core/host_display.h"
#include "include/cef_parser.h"

namespace {

struct ShownName {
  const char* what;
  const char* host;   // As a page or a user may give it.
  const char* shown;  // What a user is shown.
};

const ShownName kShownNames[] = {
    // Kept in Unicode: one script, or a script mix a reader expects.
    {"German umlaut", "xn--bcher-kva.de", "bücher.de"},
    {"German umlaut, given in Unicode", "BÜCHER.de", "bücher.de"},
    {"German umlaut, other letters", "xn--mnchen-3ya.de", "münchen.de"},
    {"Japanese", "xn--r8jz45g.jp", "例え.jp"},
    {"Cyrillic under a Cyrillic TLD", "xn--e1afmkfd.xn--p1ai", "пример.рф"},
    {"Cyrillic look-alike under .ru", "xn--n1aahb.ru", "сосо.ru"},
    {"Cyrillic look-alike under .рф", "xn--n1aahb.xn--p1ai", "сосо.рф"},
    {"Cyrillic that reads as Cyrillic", "xn--e1afmkfd.com", "пример.com"},
    {"Greek that reads as Greek", "xn--hxajbheg2az3al.gr", "παράδειγμα.gr"},
    {"Chinese", "xn--fiqs8s.xn--fiqs8s", "中国.中国"},
    {"Korean", "xn--3e0b707e.kr", "한국.kr"},
    {"Latin with Han", "xn--abc-xc0e.jp", "abc例.jp"},
    {"ASCII", "Example.COM", "example.com"},
    {"ASCII with a subdomain", "shop.example.co.uk", "shop.example.co.uk"},
    {"IPv4", "127.0.0.1", "127.0.0.1"},
    // Shown in ASCII: whole-script look-alikes of Latin names.
    {"Cyrillic apple", "xn--80ak6aa92e.com", "xn--80ak6aa92e.com"},
    {"Cyrillic apple, given in Unicode", "аррӏе.com", "xn--80ak6aa92e.com"},
    {"Cyrillic coco under .com", "xn--n1aahb.com", "xn--n1aahb.com"},
    {"Greek opa under .com", "xn--mxa1ag.com", "xn--mxa1ag.com"},
    {"Cyrillic look-alike under an IDN TLD of another script",
     "xn--n1aahb.xn--fiqs8s", "xn--n1aahb.xn--fiqs8s"},
    // Mixed scripts.
    {"Latin and Cyrillic a", "xn--pypal-4ve.com", "xn--pypal-4ve.com"},
    {"Latin and Cyrillic o", "xn--ggle-55da.com", "xn--ggle-55da.com"},
    {"Latin and Greek alpha", "xn--exmple-qxe.com", "xn--exmple-qxe.com"},
    {"Latin and Greek omicron", "xn--gogle-rce.com", "xn--gogle-rce.com"},
    {"non-ASCII Latin with Han", "xn--9ca4731b.jp", "xn--9ca4731b.jp"},
    {"one bad label shows the whole name in ASCII",
     "xn--bcher-kva.xn--pypal-4ve.com", "xn--bcher-kva.xn--pypal-4ve.com"},
    // Invisible and combining characters, deviation characters.
    {"combining mark left uncomposed", "xn--quiz-vvc.com", "xn--quiz-vvc.com"},
    {"a mark doubled", "xn--example-vgea.com", "xn--example-vgea.com"},
    {"zero-width joiner", "xn--ab-m1t.com", "xn--ab-m1t.com"},
    {"zero-width non-joiner", "xn--ab-j1t.com", "xn--ab-j1t.com"},
    {"sharp s", "xn--strae-oqa.de", "xn--strae-oqa.de"},
    {"Latin letter outside the identifier set", "xn--pple-p5b.com",
     "xn--pple-p5b.com"},
    {"middle dot outside .cat", "xn--ll-0ea.com", "xn--ll-0ea.com"},
    {"thorn outside .is", "xn--orn-ooa.com", "xn--orn-ooa.com"},
    {"thorn under .is", "xn--orn-ooa.is", "þorn.is"},
    // Digits and their look-alikes.
    {"Cyrillic ze for 3", "xn--3-mtb.com", "xn--3-mtb.com"},
    {"only digit look-alikes", "xn--g1aa.com", "xn--g1aa.com"},
    {"Devanagari digits", "xn--f4ba.com", "xn--f4ba.com"},
    {"digits of two systems", "xn--1-jzd.com", "xn--1-jzd.com"},
    // Not a valid international name: never shown decoded.
    {"broken punycode", "xn--zz.com", "xn--zz.com"},
    {"bidi override",
     "a\xE2\x80\xAE"
     "b.com",
     "a%E2%80%AEb.com"},
};

class HostDisplayTest : public testing::TestWithParam<ShownName> {};

TEST_P(HostDisplayTest, ShowsTheNameAUserCanTrust) {
  const ShownName& name = GetParam();
  EXPECT_EQ(name.shown, cefqt::HostForDisplay(std::string(name.host)))
      << name.what;
}

INSTANTIATE_TEST_SUITE_P(Names,
                         HostDisplayTest,
                         testing::ValuesIn(kShownNames),
                         [](const auto& info) {
                           return "Name" + std::to_string(info.index);
                         });

struct ShownOrigin {
  const char* url;
  const char* shown;
};

// The product names sites through the embedding API's formatter: the same
// decision, with scheme and port.
TEST(HostDisplayOriginTest, SecurityDisplayUsesTheSameDecision) {
  const ShownOrigin kOrigins[] = {
      {"http://xn--80ak6aa92e.com/login?x=1", "http://xn--80ak6aa92e.com"},
      {"https://xn--pypal-4ve.com:8443/", "https://xn--pypal-4ve.com:8443"},
      {"https://xn--bcher-kva.de/buch", "https://bücher.de"},
      {"https://xn--r8jz45g.jp:443/", "https://例え.jp"},
      {"http://аррӏе.com/", "http://xn--80ak6aa92e.com"},
      {"https://user:pw@example.com/", "https://example.com"},
      {"http://[::1]:8080/a", "http://[::1]:8080"},
  };
  for (const ShownOrigin& origin : kOrigins) {
    EXPECT_EQ(origin.shown,
              CefFormatUrlForSecurityDisplay(origin.url).ToString())
        << origin.url;
    EXPECT_EQ(origin.shown,
              cefqt::OriginForDisplay(QUrl(QString::fromUtf8(origin.url)))
                  .toStdString())
        << origin.url;
  }
  // No valid name: nothing of it is shown decoded.
  EXPECT_EQ("http://a%E2%80%AEb.com/",
            CefFormatUrlForSecurityDisplay("http://a\xE2\x80\xAE"
                                           "b.com/")
                .ToString());
}

// What the engine reports is the canonical text, its host in ASCII; the
// rest of the address is left as it was.
TEST(HostDisplayOriginTest, EngineReportsHostsInAscii) {
  const ShownOrigin kUrls[] = {
      {"http://xn--80ak6aa92e.com/caf%C3%A9?q=1#f",
       "http://xn--80ak6aa92e.com/café?q=1#f"},
      {"https://user@xn--bcher-kva.de:8443/a",
       "https://user@xn--bcher-kva.de:8443/a"},
      {"http://bücher.de/", "http://xn--bcher-kva.de/"},
      {"https://example.com/a b", "https://example.com/a b"},
      {"pennyloom://app/startpage", "pennyloom://app/startpage"},
      {"about:blank", "about:blank"},
  };
  for (const ShownOrigin& url : kUrls) {
    EXPECT_EQ(url.shown,
              cefqt::UrlForEmbedder(QUrl(QString::fromUtf8(url.url))))
        << url.url;
  }
}

}  // namespace
