/*
 * Drives a real browser from a test, with the page's title as the way back: scripts write
 * document.title, OnTitleChange stores it, and RunUntil runs the UI loop until the stored title or
 * a flag matches, or its deadline passes. Open creates the browser and must come first, since
 * loading and querying use browser_ unchecked. Close waits for OnBeforeClose to set closed_.
 */
#include "test_page_client.h"

#include "browser_test_util.h"
#include "include/cef_browser.h"

namespace browser_test {

// Defines sendQuery only where the page has none, so Load can run it again on every round. Strings
// go out as they are, other values as JSON.
const char kQueryHelpers[] =
    "if (!window.sendQuery) { window.sendQuery = function(request) {"
    " return new Promise(function(resolve, reject) { window.cefQuery({"
    " request: typeof request === 'string' ? request :"
    " JSON.stringify(request), onSuccess: resolve,"
    " onFailure: function(c, m) { var e = new Error(m); e.code = c;"
    " reject(e); }}); }); }; }";

TestPageClient::TestPageClient() {
  set_track_as_other_browser(false);
}

void TestPageClient::OnTitleChange(CefRefPtr<CefBrowser> browser,
                                   const CefString& title) {
  last_title_ = title.ToString();
}

void TestPageClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  DefaultClientHandler::OnBeforeClose(browser);
  closed_ = true;
}

void TestPageClient::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                               TerminationStatus status,
                                               int error_code,
                                               const CefString& error_string) {
  ++terminations_;
  last_termination_status_ = status;
  DefaultClientHandler::OnRenderProcessTerminated(browser, status, error_code,
                                                  error_string);
}

bool TestPageClient::OnRenderProcessUnresponsive(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefUnresponsiveProcessCallback> callback) {
  ++unresponsive_reports_;
  return DefaultClientHandler::OnRenderProcessUnresponsive(browser, callback);
}

bool TestPageClient::Open(const std::string& url) {
  CefWindowInfo window_info;
  CefBrowserSettings settings;
  browser_ = CefBrowserHost::CreateBrowserSync(window_info, this, "about:blank",
                                               settings, nullptr, nullptr);
  return browser_ && Load(url);
}

bool TestPageClient::Load(const std::string& url) {
  if (browser_->GetMainFrame()->GetURL() == url) {
    // A reload must not be mistaken for the old page.
    browser_->GetMainFrame()->LoadURL("about:blank");
    if (!RunUntil([&] {
          return !browser_->IsLoading() &&
                 browser_->GetMainFrame()->GetURL() == "about:blank";
        })) {
      return false;
    }
  }
  // Cleared so that a "ready:" title from an earlier load of the same URL cannot end the wait at
  // once.
  last_title_.clear();
  browser_->GetMainFrame()->LoadURL(url);
  // The page is ready once a script can run in it and reach cefQuery.
  return RunUntil([&] {
    if (last_title_ == "ready:" + url) {
      return true;
    }
    if (!browser_->IsLoading() && browser_->GetMainFrame()->GetURL() == url) {
      browser_->GetMainFrame()->ExecuteJavaScript(
          std::string(kQueryHelpers) +
              "if (window.cefQuery) document.title = 'ready:' + location.href;",
          url, 0);
    }
    return false;
  });
}

std::string TestPageClient::RunAndWaitForTitle(const std::string& script,
                                               const std::string& prefix) {
  browser_->GetMainFrame()->ExecuteJavaScript(script, "", 0);
  // The stored title is not cleared first, so a caller needs a prefix that the current title does
  // not begin with; otherwise the old answer is returned.
  if (!RunUntil([&] { return last_title_.rfind(prefix, 0) == 0; })) {
    return "timeout";
  }
  return last_title_.substr(prefix.size());
}

std::string TestPageClient::Query(const std::string& request_js) {
  // The first call uses "q1|", so the title "q1|ok:zyx" is returned as "ok:zyx". A new number per
  // call keeps a late answer from passing for the next one, and the bar keeps q1 from matching
  // q10.
  const std::string tag = "q" + std::to_string(++next_query_) + "|";
  return RunAndWaitForTitle(
      "sendQuery(" + request_js + ").then(function(r) { document.title = '" +
          tag + "ok:' + r; }, function(e) { document.title = '" + tag +
          "fail:' + e.code + ':' + e.message; });",
      tag);
}

void TestPageClient::Close() {
  if (browser_ && !closed_) {
    browser_->GetHost()->CloseBrowser(true);
    RunUntil([&] { return closed_; });
  }
  browser_ = nullptr;
}

}  // namespace browser_test
