// The response filters: find-and-replace on the test page (also across
// chunk boundaries and broken-off partial matches), none for other pages.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser_test_util.h"
#include "include/cef_request.h"
#include "pennyloom/browser/test_pages/response_filter_test.h"
#include "test_page_client.h"

namespace {

CefRefPtr<CefResponseFilter> FilterFor(const std::string& url) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(url);
  return client::response_filter_test::GetResourceResponseFilter(
      nullptr, nullptr, request, CefResponse::Create());
}

// Feeds |chunks| one by one with an output area of |out_size| bytes and
// drains the filter at the end, as the engine does.
std::string RunChunks(CefRefPtr<CefResponseFilter> filter,
                      const std::vector<std::string>& chunks,
                      size_t out_size) {
  EXPECT_TRUE(filter->InitFilter());
  std::string result;
  std::vector<char> out(out_size);
  auto feed = [&](std::string chunk) {
    size_t offset = 0;
    while (true) {
      size_t read = 0, written = 0;
      const size_t in_size = chunk.size() - offset;
      filter->Filter(in_size ? chunk.data() + offset : nullptr, in_size, read,
                     out.data(), out.size(), written);
      result.append(out.data(), written);
      offset += read;
      if (offset == chunk.size() && written < out.size())
        return;
    }
  };
  for (const std::string& chunk : chunks)
    feed(chunk);
  feed(std::string());
  return result;
}

TEST(ResponseFilterTest, FindReplaceAcrossChunksAndPartialMatches) {
  const std::string one = "1. This is the replaced string!";
  const struct {
    std::vector<std::string> chunks;
    size_t out_size;
    std::string expected;
  } cases[] = {
      {{"a REPLACE_THIS_STRING b"}, 64, "a " + one + " b"},
      // The marker straddles two input chunks.
      {{"a REPLACE_TH", "IS_STRING b"}, 64, "a " + one + " b"},
      // A partial match that breaks off, then a real one.
      {{"REPLACE_REPLACE_THIS_STRING"}, 64, "REPLACE_" + one},
      {{"REPLACE_THIS_STRIN", "REPLACE_THIS_STRING"},
       64,
       "REPLACE_THIS_STRIN" + one},
      // Small output areas: the rest waits in the overflow.
      {{"x REPLACE_THIS_STRING y REPLACE_THIS_STRING z"},
       5,
       "x " + one + " y 2. This is the replaced string! z"},
      // A partial match at the very end is held back.
      {{"end REPLACE_TH"}, 64, "end "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, RunChunks(FilterFor("https://tests/response_filter"),
                                    c.chunks, c.out_size))
        << c.chunks[0];
  }
  EXPECT_FALSE(FilterFor("https://tests/binding"));
  EXPECT_FALSE(FilterFor("http://tests/response_filter"));
}

TEST(ResponseFilterTest, TestPageIsRewrittenAndRenumberedOnReload) {
  CefRefPtr<browser_test::TestPageClient> client =
      new browser_test::TestPageClient();
  for (int load = 0; load < 2; ++load) {
    ASSERT_TRUE(load == 0 ? client->Open("https://tests/response_filter")
                          : client->Load("https://tests/response_filter"));
    EXPECT_EQ(
        "1. This is the replaced string!|2. This is the replaced string!|"
        "3. This is the replaced string!",
        client->RunAndWaitForTitle(
            "document.title = 'items|' + ['first', 'second', 'third'].map("
            "function(id) { return document.getElementById(id).textContent; "
            "}).join('|');",
            "items|"));
  }
  client->Close();
}

}  // namespace
