// Addresses as the product shows them: only an international host changes,
// to the form the embedding API's formatter names it in.

#include <gtest/gtest.h>

#include "pennyloom/common/url_display.h"

namespace {

TEST(UrlDisplayTest, OnlyTheHostIsShownAsTheBrowserNamesSites) {
  struct Case {
    const char* url;
    const char* shown;
  };
  const Case kCases[] = {
      // Look-alikes stay in ASCII, also when stored in Unicode.
      {"http://xn--80ak6aa92e.com/login?x=1#f",
       "http://xn--80ak6aa92e.com/login?x=1#f"},
      {"http://аррӏе.com/", "http://xn--80ak6aa92e.com/"},
      {"https://xn--pypal-4ve.com", "https://xn--pypal-4ve.com"},
      // Ordinary names in Unicode, the rest of the address untouched.
      {"https://xn--bcher-kva.de/b%C3%BCcher?q=1",
       "https://bücher.de/b%C3%BCcher?q=1"},
      {"https://XN--BCHER-KVA.de/", "https://bücher.de/"},
      {"https://user:pw@xn--bcher-kva.de:8443/a",
       "https://user:pw@bücher.de:8443/a"},
      {"https://shop.xn--e1afmkfd.xn--p1ai/", "https://shop.пример.рф/"},
      // Nothing international: as it is.
      {"https://example.com/xn--80ak6aa92e.com",
       "https://example.com/xn--80ak6aa92e.com"},
      {"https://axn--b.com/", "https://axn--b.com/"},
      {"pennyloom://app/history", "pennyloom://app/history"},
      {"http://[::1]:8080/", "http://[::1]:8080/"},
      {"about:blank", "about:blank"},
      {"data:text/html,xn--80ak6aa92e", "data:text/html,xn--80ak6aa92e"},
      {"file:///tmp/xn--80ak6aa92e.html", "file:///tmp/xn--80ak6aa92e.html"},
      {"not an address", "not an address"},
      {"", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.shown, client::UrlForDisplay(c.url)) << c.url;
  }
}

// What would hide or turn part of an address shows percent-encoded, as the
// engine sends it, wherever it stands; other characters, of any script,
// show as they are.
TEST(UrlDisplayTest, HiddenCharactersShowPercentEncoded) {
  struct Case {
    const char* url;
    const char* shown;
  };
  const Case kCases[] = {
      // Direction controls: overrides, isolates, marks.
      {"https://tests/title?t=x&r=\u202Emoc.knab.www//:sptth",
       "https://tests/title?t=x&r=%E2%80%AEmoc.knab.www//:sptth"},
      {"https://shop.example/\u2067a\u2069/b#\u2066c",
       "https://shop.example/%E2%81%A7a%E2%81%A9/b#%E2%81%A6c"},
      {"https://shop.example/?q=\u200Fa\u200Eb\u061Cc",
       "https://shop.example/?q=%E2%80%8Fa%E2%80%8Eb%D8%9Cc"},
      // Invisible: zero-width space and joiner, byte-order mark, soft
      // hyphen, a filler, a variation selector, a tag; a C1 control; the
      // line separator; spaces that aren't the ASCII one.
      {"https://a.example/x\u200By\u200Dz\uFEFF",
       "https://a.example/x%E2%80%8By%E2%80%8Dz%EF%BB%BF"},
      {"https://a.example/\u00AD\u3164\uFE0F\U000E0041",
       "https://a.example/%C2%AD%E3%85%A4%EF%B8%8F%F3%A0%81%81"},
      {"https://a.example/\u0085\u2028", "https://a.example/%C2%85%E2%80%A8"},
      {"https://a.example/a\u00A0b\u3000c",
       "https://a.example/a%C2%A0b%E3%80%80c"},
      // Bytes that are no UTF-8.
      {"https://a.example/\xFF\xC3", "https://a.example/%FF%C3"},
      // Addresses without a host too.
      {"data:text/html,\u202Eevil", "data:text/html,%E2%80%AEevil"},
      // Letters of other scripts, right-to-left ones too, and a host shown
      // in Unicode stay.
      {"https://xn--bcher-kva.de/b\u00FCcher/\u05E9\u05DC\u05D5\u05DD",
       "https://b\u00FCcher.de/b\u00FCcher/\u05E9\u05DC\u05D5\u05DD"},
      {"https://a.example/a b", "https://a.example/a b"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.shown, client::UrlForDisplay(c.url)) << c.url;
  }
}

}  // namespace
