// The in-process test origin: pages served at their own "https://tests/"
// URLs through the own browser's resource manager, the request dump and the
// pages built in memory.

#include <gtest/gtest.h>

#include "client_test_util.h"
#include "include/cef_request.h"
#include "pennyloom/browser/client/client_handler_std.h"
#include "pennyloom/browser/test_pages/test_runner.h"

namespace {

using client_test::LoadAndWait;
using client_test::OpenBrowser;
using client_test::PageText;
using client_test::RunLoopUntil;
using client_test::WaitForUrl;

// Each test starts with a browser already showing the GET dump and loads further pages in that
// same browser. When OpenBrowser returns nothing, the assertion in SetUp skips the test body, but
// GoogleTest still runs TearDown, which then hands CloseBrowser an empty reference.
class TestOriginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handler_ = new client::ClientHandlerStd(nullptr, /*with_controls=*/true,
                                            "https://tests/request");
    browser_ = OpenBrowser(handler_.get(), "https://tests/request");
    ASSERT_TRUE(browser_);
  }
  void TearDown() override { client_test::CloseBrowser(browser_); }

  // Loads a POST of |body| to the request dump, as the Request command does.
  void PostToDump(const std::string& body) {
    // Returns as soon as the load is requested, so the old page may still be showing. Callers poll
    // the page text before they check the dump.
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(client::test_runner::GetTestURL("request"));
    request->SetMethod("POST");
    CefRefPtr<CefPostData> post_data = CefPostData::Create();
    CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
    element->SetToBytes(body.size(), body.data());
    post_data->AddElement(element);
    request->SetPostData(post_data);
    CefRequest::HeaderMap headers;
    headers.emplace("X-My-Header", "My Header Value");
    request->SetHeaderMap(headers);
    loads_before_ = PageText(browser_);
    browser_->GetMainFrame()->LoadRequest(request);
  }

  CefRefPtr<client::ClientHandlerStd> handler_;
  CefRefPtr<CefBrowser> browser_;
  std::string loads_before_;
};

TEST_F(TestOriginTest, PageKeepsItsOwnUrlAndShowsGetDump) {
  EXPECT_EQ("https://tests/request",
            browser_->GetMainFrame()->GetURL().ToString());
  const std::string text = PageText(browser_);
  EXPECT_NE(std::string::npos, text.find("URL: https://tests/request")) << text;
  EXPECT_NE(std::string::npos, text.find("Method: GET")) << text;
  // A GET carries no body, so the dump must leave the whole section out; PostWithFormDataIsDumped
  // looks for the same heading with content.
  EXPECT_EQ(std::string::npos, text.find("Post Data:")) << text;
  // The engine's private routing header is not part of the page's request.
  EXPECT_EQ(std::string::npos, text.find("X-Cefqt")) << text;
}

TEST_F(TestOriginTest, PostWithFormDataIsDumped) {
  PostToDump("arg1=val1&arg2=val2");
  // The page from SetUp reads "Method: GET", so "Method: POST" can only come from the new dump and
  // marks the load as arrived.
  ASSERT_TRUE(RunLoopUntil([&] {
    return PageText(browser_).find("Method: POST") != std::string::npos;
  }));
  const std::string text = PageText(browser_);
  EXPECT_NE(std::string::npos, text.find("X-My-Header: My Header Value"))
      << text;
  EXPECT_NE(std::string::npos,
            text.find("Post Data:\n\tBytes: arg1=val1&arg2=val2"))
      << text;
}

TEST_F(TestOriginTest, MarkupInPostBodyIsShownAsText) {
  PostToDump(
      "<b id=\"injected\">bold</b><script>document.title='ran'"
      "</script>");
  ASSERT_TRUE(RunLoopUntil([&] {
    return PageText(browser_).find("Method: POST") != std::string::npos;
  }));
  const std::string text = PageText(browser_);
  // Page text holds no tags. Had the dump inserted the body raw, the engine would have parsed the
  // b element and left only "bold"; finding the tags themselves shows that they were escaped.
  EXPECT_NE(std::string::npos, text.find("<b id=\"injected\">bold</b>"))
      << text;
  EXPECT_NE(std::string::npos, text.find("<script>")) << text;
}

TEST_F(TestOriginTest, StringPagesServeStoredTextOrNoData) {
  // Nothing has been stored under this name, so the page falls back to its placeholder text.
  ASSERT_TRUE(LoadAndWait(browser_, "https://tests/get_text.html"));
  EXPECT_EQ("No data available", PageText(browser_));

  handler_->SetStringResource("get_source.html",
                              "<html><body>stored page</body></html>");
  // The store is written on the IO thread; the load follows it there.
  ASSERT_TRUE(LoadAndWait(browser_, "https://tests/get_source.html"));
  EXPECT_EQ("stored page", PageText(browser_));
}

TEST_F(TestOriginTest, GetSourceCommandShowsEscapedSource) {
  ASSERT_TRUE(LoadAndWait(browser_, "https://tests/request?a=1"));
  client::test_runner::RunTest(browser_, 32700);  // Get Source.
  // The command replaces the page in this browser, so the text is read only once the new URL is
  // reached.
  ASSERT_TRUE(WaitForUrl(browser_, "https://tests/get_source.html"));
  const std::string text = PageText(browser_);
  // Position 0 means that the text begins with the heading, not merely contains it.
  EXPECT_EQ(0U, text.find("Source:")) << text;
  EXPECT_NE(std::string::npos, text.find("<html>")) << text;
  EXPECT_NE(std::string::npos, text.find("Method: GET")) << text;
}

TEST_F(TestOriginTest, UnknownPageIsNotFound) {
  // The load must still complete: an unknown name is answered with a page of its own.
  ASSERT_TRUE(LoadAndWait(browser_, "https://tests/missing_page"));
  EXPECT_NE(std::string::npos, PageText(browser_).find("Not Found"));
}

}  // namespace
