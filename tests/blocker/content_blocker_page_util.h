// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// Real pages for the blocker: a client that treats its browser as the tab
// client handler treats a tab (refusing what the blocker refuses, running the
// cosmetic script after each load, taking element reports from the page).
// The pages come from the shared memory page server (support/).

#ifndef PENNYLOOM_TESTS_BLOCKER_CONTENT_BLOCKER_PAGE_UTIL_H_
#define PENNYLOOM_TESTS_BLOCKER_CONTENT_BLOCKER_PAGE_UTIL_H_

#include <mutex>
#include <string>
#include <vector>

#include "include/cef_values.h"
#include "include/wrapper/cef_message_router.h"
#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"
#include "support/page_client.h"

namespace client {
namespace blocker_test {

// Standard, secure scheme of the test pages; any host may be used with it.
inline constexpr char kPageScheme[] = "blockertest";

class BlockingClient : public test_support::PageClient,
                       public CefMessageRouterBrowserSide::Handler {
 public:
  explicit BlockingClient(PennyloomContentBlocker* blocker);

  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser,
                 CefRefPtr<CefFrame> frame,
                 int httpStatusCode) override;
  ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser,
                                   CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request,
                                   CefRefPtr<CefCallback> callback) override;

  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override;

  // Runs |script|, which must answer with
  // cefQuery({request: JSON.stringify({action: 'result', ...})}), and waits
  // for that answer.
  CefRefPtr<CefDictionaryValue> Probe(const std::string& script);

  std::vector<std::string> refused();

 private:
  PennyloomContentBlocker* const blocker_;
  std::mutex lock_;
  std::vector<std::string> refused_;
  std::vector<std::string> results_;
  IMPLEMENT_REFCOUNTING(BlockingClient);
};

}  // namespace blocker_test
}  // namespace client

#endif  // PENNYLOOM_TESTS_BLOCKER_CONTENT_BLOCKER_PAGE_UTIL_H_
