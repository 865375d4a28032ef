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

}  // namespace
