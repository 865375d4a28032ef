// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// Real pages for the blocker: pages served from memory through a custom
// scheme, and a client that treats its browser as the tab client handler
// treats a tab (refusing what the blocker refuses, running the cosmetic
// script after each load, taking element reports from the page).

#ifndef TESTS_BLOCKER_CONTENT_BLOCKER_PAGE_UTIL_H_
#define TESTS_BLOCKER_CONTENT_BLOCKER_PAGE_UTIL_H_

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_scheme.h"
#include "include/wrapper/cef_message_router.h"
#include "pennyloom/browser/pennyloom_content_blocker.h"

namespace client {
namespace blocker_test {

// Standard, secure scheme of the test pages; any host may be used with it.
inline constexpr char kPageScheme[] = "blockertest";

// Pumps the engine's loop until |done| holds or |timeout_ms| passes.
bool WaitFor(const std::function<bool()>& done, int timeout_ms = 20000);

// Serves what was put in it by "host/path", from any thread, and remembers
// what was asked for.
class PageServer : public CefSchemeHandlerFactory {
 public:
  void Put(const std::string& host_and_path,
           const std::string& body,
           const std::string& mime_type = "text/html");
  std::vector<std::string> requested();

  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefFrame> frame,
                                       const CefString& scheme_name,
                                       CefRefPtr<CefRequest> request) override;

 private:
  std::mutex lock_;
  std::map<std::string, std::pair<std::string, std::string>> pages_;
  std::vector<std::string> requested_;
  IMPLEMENT_REFCOUNTING(PageServer);
};

CefRefPtr<PageServer> Pages();

class BlockingClient : public CefClient,
                       public CefLifeSpanHandler,
                       public CefLoadHandler,
                       public CefRequestHandler,
                       public CefResourceRequestHandler,
                       public CefMessageRouterBrowserSide::Handler {
 public:
  explicit BlockingClient(PennyloomContentBlocker* blocker);

  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser,
                 CefRefPtr<CefFrame> frame,
                 int httpStatusCode) override;
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request,
                      bool user_gesture,
                      bool is_redirect) override;
  CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      bool is_navigation,
      bool is_download,
      const CefString& request_initiator,
      bool& disable_default_handling) override {
    return this;
  }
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

  // Opens the browser on |url| and waits for its first load to end.
  bool Open(const std::string& url);
  // Runs |script| in the main frame.
  void Run(const std::string& script);
  // Runs |script|, which must answer with
  // cefQuery({request: JSON.stringify({action: 'result', ...})}), and waits
  // for that answer.
  CefRefPtr<CefDictionaryValue> Probe(const std::string& script);
  void CloseAndWait();

  std::vector<std::string> refused();
  int load_ends();

 private:
  PennyloomContentBlocker* const blocker_;
  CefRefPtr<CefMessageRouterBrowserSide> router_;
  CefRefPtr<CefBrowser> browser_;
  bool closed_ = false;
  int load_ends_ = 0;  // UI thread
  std::mutex lock_;
  std::vector<std::string> refused_;
  std::vector<std::string> results_;
  IMPLEMENT_REFCOUNTING(BlockingClient);
};

}  // namespace blocker_test
}  // namespace client

#endif  // TESTS_BLOCKER_CONTENT_BLOCKER_PAGE_UTIL_H_
