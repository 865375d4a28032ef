// A product client handler on a real test page: opens a page of the test
// origin (or any URL) and sends queries from it through the page's shared
// tests.js, reading the answers from the title.
#ifndef PENNYLOOM_TESTS_BROWSER_TEST_PAGE_CLIENT_H_
#define PENNYLOOM_TESTS_BROWSER_TEST_PAGE_CLIENT_H_

#include <string>

#include "include/cef_display_handler.h"
#include "pennyloom/browser/client/default_client_handler.h"

namespace browser_test {

class TestPageClient : public client::DefaultClientHandler,
                       public CefDisplayHandler {
 public:
  TestPageClient();

  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                 TerminationStatus status,
                                 int error_code,
                                 const CefString& error_string) override;
  bool OnRenderProcessUnresponsive(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefUnresponsiveProcessCallback> callback) override;
  const void* GetTypeKey() const override { return &kTypeKey; }

  // Opens |url| in a browser of this client and waits until the page's
  // script helpers are there; false when it did not load.
  bool Open(const std::string& url);
  // Loads |url| in the open browser and waits the same way.
  bool Load(const std::string& url);
  // Sends |request_js| (a script expression: a text or an object) as a
  // query and answers "ok:" + answer or "fail:" + code + ":" + message.
  std::string Query(const std::string& request_js);
  // Runs |script| and waits for the title it sets to begin with |prefix|.
  std::string RunAndWaitForTitle(const std::string& script,
                                 const std::string& prefix);
  void Close();

  CefRefPtr<CefBrowser> browser() { return browser_; }
  std::string last_title() const { return last_title_; }
  int terminations() const { return terminations_; }
  TerminationStatus last_termination_status() const {
    return last_termination_status_;
  }
  int unresponsive_reports() const { return unresponsive_reports_; }

 private:
  static constexpr int kTypeKey = 0;
  CefRefPtr<CefBrowser> browser_;
  std::string last_title_;
  bool closed_ = false;
  int next_query_ = 0;
  int terminations_ = 0;
  TerminationStatus last_termination_status_ = TS_ABNORMAL_TERMINATION;
  int unresponsive_reports_ = 0;
  IMPLEMENT_REFCOUNTING(TestPageClient);
};

// The script helpers of tests.js for pages that do not load them.
extern const char kQueryHelpers[];

}  // namespace browser_test

#endif  // PENNYLOOM_TESTS_BROWSER_TEST_PAGE_CLIENT_H_
