// Pages and resources served through a custom scheme's factory, and requests
// canceled by OnBeforeResourceLoad.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine_test_util.h"

namespace engine_test {
namespace {

// Loads pages that fetch a second address with XMLHttpRequest and turn the outcome into their
// title, which the tests wait for. The shared page server records the paths it was asked for, so a
// test can also tell whether a request reached the factory at all. The fixture makes a new client
// for each test and closes it afterwards.
bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

class ResourceTest : public ::testing::Test {
 protected:
  void SetUp() override { client_ = new TestClient(); }
  void TearDown() override { client_->CloseAndWait(); }
  CefRefPtr<TestClient> client_;
};

TEST_F(ResourceTest, FactoryServesPagesAndTheirRequests) {
  Pages()->Put("res/data.txt", "payload", "text/plain");
  Pages()->Put("res/page.html",
               "<script>var x = new XMLHttpRequest();"
               "x.onload = function() { document.title = x.status + ':' +"
               "  x.responseText; };"
               "x.onerror = function() { document.title = 'error'; };"
               "x.open('GET', 'enginetest://res/data.txt'); x.send();"
               "</script>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://res/page.html"));
  EXPECT_TRUE(
      RunLoopUntil([&]() { return client_->last_title() == "200:payload"; }));
  // The record holds host and path without the scheme, in the form given to Put.
  EXPECT_TRUE(Contains(Pages()->requested(), "res/data.txt"));
}

TEST_F(ResourceTest, MissingResourceFailsTheRequest) {
  Pages()->Put("res/missing.html",
               "<script>var x = new XMLHttpRequest();"
               "x.onload = function() { document.title = 'loaded'; };"
               "x.onerror = function() { document.title = 'failed'; };"
               "x.open('GET', 'enginetest://res/nothing-here.txt'); x.send();"
               "</script>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://res/missing.html"));
  EXPECT_TRUE(
      RunLoopUntil([&]() { return client_->last_title() == "failed"; }));
}

TEST_F(ResourceTest, BeforeResourceLoadCancelsTheRequest) {
  // The text has to be set before the browser opens. The page is named blocking.html so that its
  // own address does not contain "tracker".
  client_->set_block_text("tracker");
  // The file does exist, so the page's error can come only from the cancellation and not from a
  // missing resource.
  Pages()->Put("res/tracker.txt", "should not be served", "text/plain");
  Pages()->Put("res/blocking.html",
               "<script>var x = new XMLHttpRequest();"
               "x.onload = function() { document.title = 'loaded'; };"
               "x.onerror = function() { document.title = 'blocked'; };"
               "x.open('GET', 'enginetest://res/tracker.txt'); x.send();"
               "</script>");
  ASSERT_TRUE(OpenBrowser(client_, "enginetest://res/blocking.html"));
  ASSERT_TRUE(
      RunLoopUntil([&]() { return client_->last_title() == "blocked"; }));
  EXPECT_TRUE(
      Contains(client_->events(), "blocked:enginetest://res/tracker.txt"));
  // The request was stopped before the factory was asked, not merely denied its answer.
  EXPECT_FALSE(Contains(Pages()->requested(), "res/tracker.txt"));
}

}  // namespace
}  // namespace engine_test
