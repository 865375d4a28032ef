/*
 * Drives a real browser from a test by starting an engine operation and then running the loop
 * until its effect can be seen. Opening and loading both end in the same wait for a URL, which
 * records the test failure itself, so callers only need to stop on null or false. The scratch
 * folder is process-wide state and must be set before it is read.
 */
#include "client_test_util.h"

#include <gtest/gtest.h>

#include <memory>

#include "include/cef_app.h"
#include "include/cef_string_visitor.h"

namespace client_test {

namespace {

std::string& Scratch() {
  static auto* folder = new std::string();
  return *folder;
}

class TextVisitor : public CefStringVisitor {
 public:
  explicit TextVisitor(std::shared_ptr<std::pair<bool, std::string>> result)
      : result_(result) {}
  // An empty page also yields an empty string, so the flag is what marks the text as delivered.
  void Visit(const CefString& string) override {
    result_->second = string.ToString();
    result_->first = true;
  }

 private:
  std::shared_ptr<std::pair<bool, std::string>> result_;
  IMPLEMENT_REFCOUNTING(TextVisitor);
};

}  // namespace

void SetScratchFolder(const std::string& folder) {
  Scratch() = folder;
}

std::string ScratchFolder() {
  return Scratch() + "/";
}

CefRefPtr<CefBrowser> OpenBrowser(CefRefPtr<CefClient> client,
                                  const std::string& url) {
  CefWindowInfo info;
  info.bounds = CefRect(0, 0, 640, 480);
  info.runtime_style = CEF_RUNTIME_STYLE_CHROME;
  CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(
      info, client, url, CefBrowserSettings(), nullptr, nullptr);
  if (browser && !WaitForUrl(browser, url))
    return nullptr;
  return browser;
}

void CloseBrowser(CefRefPtr<CefBrowser> browser) {
  if (!browser)
    return;
  browser->GetHost()->CloseBrowser(true);
  RunLoopUntil([&] { return !browser->IsValid(); }, 5000);
}

bool WaitForUrl(CefRefPtr<CefBrowser> browser, const std::string& url) {
  const bool shown = RunLoopUntil([&] {
    // Both conditions matter: just after a load starts, the old page may still look idle. The
    // match is exact, so a bare host without its trailing slash never matches.
    return browser->GetMainFrame()->GetURL().ToString() == url &&
           !browser->IsLoading();
  });
  if (!shown) {
    ADD_FAILURE() << "waiting for " << url << ", the page shows "
                  << browser->GetMainFrame()->GetURL().ToString()
                  << (browser->IsLoading() ? " (loading)" : "");
  }
  return shown;
}

bool LoadAndWait(CefRefPtr<CefBrowser> browser, const std::string& url) {
  browser->GetMainFrame()->LoadURL(url);
  return WaitForUrl(browser, url);
}

std::string PageText(CefRefPtr<CefBrowser> browser) {
  // Shared with the visitor, so a visit arriving after the wait gave up still writes to live
  // memory.
  auto result = std::make_shared<std::pair<bool, std::string>>(false, "");
  browser->GetMainFrame()->GetText(new TextVisitor(result));
  RunLoopUntil([&] { return result->first; });
  return result->second;
}

}  // namespace client_test
