// URL, percent-encoding, Base64 and MIME type helpers.

#include <string>

#include <gtest/gtest.h>

#include "include/cef_parser.h"

namespace {

// Checks text helpers for URLs, percent-encoding, Base64, MIME types and the display form of an
// origin by their exact output. Failure shows differently in each: CefParseURL returns false,
// CefBase64Decode a null reference, CefGetMimeType an empty string, and CefURIDecode leaves in
// place the escapes it does not decode.
TEST(EngineParserTest, ParseUrl) {
  CefURLParts parts;
  ASSERT_TRUE(
      CefParseURL("HTTPS://User:pw@Example.com:8443/a/b?x=1#frag", parts));
  // Scheme and host come back in lower case, while the user name keeps its capital. The origin
  // keeps port 8443 but drops the credentials, path, query and fragment.
  EXPECT_EQ("https", CefString(&parts.scheme).ToString());
  EXPECT_EQ("example.com", CefString(&parts.host).ToString());
  EXPECT_EQ("8443", CefString(&parts.port).ToString());
  EXPECT_EQ("User", CefString(&parts.username).ToString());
  EXPECT_EQ("/a/b", CefString(&parts.path).ToString());
  EXPECT_EQ("x=1", CefString(&parts.query).ToString());
  EXPECT_EQ("frag", CefString(&parts.fragment).ToString());
  EXPECT_EQ("https://example.com:8443/", CefString(&parts.origin).ToString());

  ASSERT_TRUE(CefParseURL("http://example.com", parts));
  EXPECT_EQ("http://example.com/", CefString(&parts.spec).ToString());
  // The default port is not filled in. Since parts held "8443" from the first call, this also
  // shows that old fields are cleared.
  EXPECT_EQ("", CefString(&parts.port).ToString());

  ASSERT_TRUE(CefParseURL("pennyloom://app/startpage", parts));
  EXPECT_EQ("pennyloom", CefString(&parts.scheme).ToString());
  EXPECT_EQ("app", CefString(&parts.host).ToString());

  for (const char* bad :
       {"", "no scheme", "/relative/path", "http://exa mple.com/"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(CefParseURL(bad, parts));
  }
}

TEST(EngineParserTest, UriEncodeAndDecode) {
  // The second argument chooses how a space is written: false gives %20, true gives +. The é
  // becomes two escapes, one for each of its UTF-8 bytes.
  EXPECT_EQ("a%20b%26c%3Dd%2F%C3%A9",
            CefURIEncode("a b&c=d/é", false).ToString());
  EXPECT_EQ("a+b", CefURIEncode("a b", true).ToString());
  const cef_uri_unescape_rule_t all = static_cast<cef_uri_unescape_rule_t>(
      UU_SPACES | UU_PATH_SEPARATORS |
      UU_URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS | UU_REPLACE_PLUS_WITH_SPACE);
  EXPECT_EQ("a b&c=d/é",
            CefURIDecode("a+b%26c%3Dd%2F%C3%A9", true, all).ToString());
  // Under the normal rule, separators and special characters stay escaped.
  EXPECT_EQ("a%20b%2F%26x",
            CefURIDecode("a%20b%2F%26%78", true, UU_NORMAL).ToString());
  // Control characters are never unescaped; bad UTF-8 comes back unchanged.
  EXPECT_EQ("%00%0A", CefURIDecode("%00%0A", true, all).ToString());
  EXPECT_EQ("%FF%FE", CefURIDecode("%FF%FE", true, all).ToString());
  // zz are not hex digits and %4 is cut short, so neither is an escape and both stay.
  EXPECT_EQ("%zz%4", CefURIDecode("%zz%4", true, all).ToString());
}

TEST(EngineParserTest, Base64) {
  // The length is given because the text contains a zero byte: 6 + 1 + 4 = 11. Without it the
  // string would end after "binary".
  const std::string text("binary\0data", 11);
  CefString encoded = CefBase64Encode(text.data(), text.size());
  CefRefPtr<CefBinaryValue> decoded = CefBase64Decode(encoded);
  ASSERT_TRUE(decoded);
  std::string back(decoded->GetSize(), '\0');
  decoded->GetData(back.data(), back.size(), 0);
  EXPECT_EQ(text, back);
  EXPECT_FALSE(CefBase64Decode("not*base64!"));
}

TEST(EngineParserTest, MimeTypes) {
  // Extensions come without a dot and match in either case, as "JS" shows; an unknown or empty one
  // gives an empty type.
  const std::pair<const char*, const char*> kCases[] = {
      {"html", "text/html"},
      {"JS", "text/javascript"},
      {"css", "text/css"},
      {"png", "image/png"},
      {"svg", "image/svg+xml"},
      {"json", "application/json"},
      {"woff2", "font/woff2"},
      {"nosuchextension", ""},
      {"", ""}};
  for (const auto& [ext, type] : kCases) {
    SCOPED_TRACE(ext);
    EXPECT_EQ(type, CefGetMimeType(ext).ToString());
  }
}

TEST(EngineParserTest, SecurityDisplayShowsTheOrigin) {
  EXPECT_EQ("https://example.com",
            CefFormatUrlForSecurityDisplay("https://example.com/path?q=1")
                .ToString());
  EXPECT_EQ(
      "http://example.com:8080",
      CefFormatUrlForSecurityDisplay("http://example.com:8080/").ToString());
}

}  // namespace
