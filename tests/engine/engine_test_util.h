// Helpers of the engine tests: the test schemes, and a client that records
// what the engine reports. Waiting on the loop and the pages served from
// memory are the shared ones of support/.
#ifndef PENNYLOOM_TESTS_ENGINE_ENGINE_TEST_UTIL_H_
#define PENNYLOOM_TESTS_ENGINE_ENGINE_TEST_UTIL_H_

#include <mutex>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "support/engine_loop.h"
#include "support/memory_page_server.h"
#include "support/page_client.h"

namespace engine_test {

// Scheme registered by the test application: standard, secure, CORS.
inline constexpr char kScheme[] = "enginetest";
// A second scheme, so that a sub-frame can have another origin.
inline constexpr char kOtherScheme[] = "enginetestalt";

using test_support::RunLoopUntil;

// The test application's page server (registered for both schemes).
using test_support::Pages;

// A page client (message router wired, first browser kept) that also
// records its callbacks, popups included.
class TestClient : public test_support::PageClient,
                   public CefDisplayHandler,
                   public CefDragHandler {
 public:
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }

  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override;
  void OnDraggableRegionsChanged(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      const std::vector<CefDraggableRegion>& regions) override;
  std::vector<CefDraggableRegion> regions();
  bool OnBeforePopup(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      int popup_id,
      const CefString& target_url,
      const CefString& target_frame_name,
      CefLifeSpanHandler::WindowOpenDisposition target_disposition,
      bool user_gesture,
      const CefPopupFeatures& popupFeatures,
      CefWindowInfo& windowInfo,
      CefRefPtr<CefClient>& client,
      CefBrowserSettings& settings,
      CefRefPtr<CefDictionaryValue>& extra_info,
      bool* no_javascript_access) override;
  void OnBeforePopupAborted(CefRefPtr<CefBrowser> browser,
                            int popup_id) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser,
                 CefRefPtr<CefFrame> frame,
                 int httpStatusCode) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   ErrorCode errorCode,
                   const CefString& errorText,
                   const CefString& failedUrl) override;
  ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser,
                                   CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request,
                                   CefRefPtr<CefCallback> callback) override;

  // Requests whose URL contains this text are canceled.
  void set_block_text(const std::string& text);
  std::vector<std::string> events();
  std::string last_title();
  CefRefPtr<CefBrowser> popup() { return popup_; }

 private:
  void Record(const std::string& event);

  CefRefPtr<CefBrowser> popup_;
  std::mutex lock_;
  std::vector<std::string> events_;
  std::string last_title_;
  std::string block_text_;
  std::vector<CefDraggableRegion> regions_;
  IMPLEMENT_REFCOUNTING(TestClient);
};

// A client that records what its pages say in their console.
class ConsoleClient : public TestClient {
 public:
  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser,
                        cef_log_severity_t level,
                        const CefString& message,
                        const CefString& source,
                        int line) override {
    std::lock_guard<std::mutex> guard(console_lock_);
    console_.push_back(message.ToString());
    return false;
  }
  std::vector<std::string> console() {
    std::lock_guard<std::mutex> guard(console_lock_);
    return console_;
  }
  // Whether a message containing |part| was said.
  bool Heard(const std::string& part) {
    for (const std::string& message : console()) {
      if (message.find(part) != std::string::npos)
        return true;
    }
    return false;
  }

 private:
  std::mutex console_lock_;
  std::vector<std::string> console_;
};

// Creates a browser in its own window on `url` and waits for its first load
// to end or fail.
CefRefPtr<CefBrowser> OpenBrowser(CefRefPtr<TestClient> client,
                                  const std::string& url);

}  // namespace engine_test

#endif  // PENNYLOOM_TESTS_ENGINE_ENGINE_TEST_UTIL_H_
