// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

#include "content_blocker_page_util.h"

#include "include/cef_parser.h"
#include "include/wrapper/cef_helpers.h"
#include "support/engine_loop.h"

namespace client {
namespace blocker_test {

// |blocker| is borrowed, not owned, and must stay alive until the browser has closed.
BlockingClient::BlockingClient(PennyloomContentBlocker* blocker)
    : blocker_(blocker) {
  // False adds this handler after those already registered instead of in front of them.
  router()->AddHandler(this, false);
}

void BlockingClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  PageClient::OnBeforeClose(browser);
  // The router keeps plain pointers to its handlers, so this object must leave it before it can be
  // destroyed.
  router()->RemoveHandler(this);
}

// As the tab client handler does: after each load of the main frame, the
// cosmetic script for the page.
void BlockingClient::OnLoadEnd(CefRefPtr<CefBrowser> browser,
                               CefRefPtr<CefFrame> frame,
                               int httpStatusCode) {
  CEF_REQUIRE_UI_THREAD();
  if (frame->IsMain()) {
    const std::string url = frame->GetURL().ToString();
    const std::string script = blocker_->GetCSSAndScriptForURL(url);
    if (!script.empty())
      frame->ExecuteJavaScript(script, url, 0);
  }
  // Passed on last, so the cosmetic script is already on its way to the page when a test waiting
  // for the load continues with a probe.
  PageClient::OnLoadEnd(browser, frame, httpStatusCode);
}

// As the tab client handler does: every resource request of the tab is
// decided against the URL of the tab's main frame.
CefResourceRequestHandler::ReturnValue BlockingClient::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefCallback> callback) {
  CEF_REQUIRE_IO_THREAD();
  // A browser may have no main frame while it is being closed; the request is then decided against
  // an empty page URL.
  CefRefPtr<CefFrame> main_frame = browser->GetMainFrame();
  const std::string page_url =
      main_frame ? main_frame->GetURL().ToString() : std::string();
  const std::string url = request->GetURL().ToString();
  if (!blocker_->ShouldBlockRequest(url, page_url))
    return RV_CONTINUE;
  // Requests are refused on the IO thread while tests read the list from another, hence the lock.
  std::lock_guard<std::mutex> lock(lock_);
  refused_.push_back(url);
  return RV_CANCEL;
}

// The page bridge's element report, and the probes' answers.
bool BlockingClient::OnQuery(CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefFrame> frame,
                             int64_t query_id,
                             const CefString& request,
                             bool persistent,
                             CefRefPtr<Callback> callback) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefValue> value = CefParseJSON(request, JSON_PARSER_RFC);
  // Returning false leaves the query to other handlers of the router.
  if (!value || value->GetType() != VTYPE_DICTIONARY)
    return false;
  CefRefPtr<CefDictionaryValue> query = value->GetDictionary();
  const std::string action = query->GetString("action").ToString();
  if (action == "contentBlockerReportElement") {
    blocker_->ReportElement(query->GetString("page_url").ToString(),
                            query->GetString("selector").ToString(),
                            query->GetString("element_html").ToString(),
                            query->GetString("element_text").ToString());
  } else if (action == "result") {
    std::lock_guard<std::mutex> lock(lock_);
    // Kept as text and parsed again in Probe, which makes a later parse of the same string succeed
    // too.
    results_.push_back(request.ToString());
  } else {
    return false;
  }
  callback->Success("{}");
  return true;
}

// Remembers how many answers exist before the script runs, so an earlier one is never mistaken for
// the new one: with 2 stored, it waits for the third. The lock is released before the loop runs,
// because OnQuery needs it to store the answer.
CefRefPtr<CefDictionaryValue> BlockingClient::Probe(const std::string& script) {
  size_t before;
  {
    std::lock_guard<std::mutex> lock(lock_);
    before = results_.size();
  }
  RunScript(script);
  std::string answer;
  const bool answered = test_support::RunLoopUntil([&] {
    std::lock_guard<std::mutex> lock(lock_);
    if (results_.size() == before)
      return false;
    answer = results_.back();
    return true;
  });
  // Without an answer the caller gets an empty dictionary, whose getters return defaults such as
  // "" and 0, instead of a null pointer.
  if (!answered)
    return CefDictionaryValue::Create();
  return CefParseJSON(answer, JSON_PARSER_RFC)->GetDictionary();
}

std::vector<std::string> BlockingClient::refused() {
  std::lock_guard<std::mutex> lock(lock_);
  return refused_;
}

}  // namespace blocker_test
}  // namespace client
