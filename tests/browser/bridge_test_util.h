// Helpers of the page bridge's tests: a real browser whose router holds the
// bridge, and a way to put requests to the bridge as a frame of a real page.

#ifndef PENNYLOOM_TESTS_BROWSER_BRIDGE_TEST_UTIL_H_
#define PENNYLOOM_TESTS_BROWSER_BRIDGE_TEST_UTIL_H_

#include <memory>
#include <string>
#include <vector>

#include "include/cef_frame.h"
#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "support/page_client.h"

namespace bridge_test {

// Serves the tests' pages from memory: "pennyloom://bridge-test/" (a product
// page), "client://web.bridge-test/" and "client://other.bridge-test/" (web
// pages of two origins).
void RegisterTestPages();

// A browser on a real page whose router holds the page bridge, and a
// recorder of the "report:..." requests the test pages send.
class BridgeClient : public test_support::PageClient {
 public:
  BridgeClient();
  ~BridgeClient() override;

  const std::vector<std::string>& reports() const;

 private:
  class Recorder;
  std::unique_ptr<client::pennyloom_http::Handler> bridge_;
  std::unique_ptr<Recorder> recorder_;
  IMPLEMENT_REFCOUNTING(BridgeClient);
};

// One answer of the bridge.
struct Answer {
  bool taken = false;
  bool success = false;
  std::string text;  // Success text, or the failure message.
  int code = 0;
};

// Puts requests to one bridge Handler as the main frame of a real product
// page ("pennyloom://bridge-test/blank.html"), opened once.
class BridgeAsker {
 public:
  BridgeAsker();
  ~BridgeAsker();

  Answer Ask(const std::string& request);

 private:
  CefRefPtr<test_support::PageClient> page_;
  std::unique_ptr<client::pennyloom_http::Handler> bridge_;
};

}  // namespace bridge_test

#endif  // PENNYLOOM_TESTS_BROWSER_BRIDGE_TEST_UTIL_H_
