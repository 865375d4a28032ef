// Helpers of the engine tests: waiting on the engine's loop, pages served
// through a custom scheme, and a client that records what the engine reports.
#ifndef TESTS_ENGINE_ENGINE_TEST_UTIL_H_
#define TESTS_ENGINE_ENGINE_TEST_UTIL_H_

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_scheme.h"
#include "include/wrapper/cef_message_router.h"

namespace engine_test {

// Scheme registered by the test application: standard, secure, CORS.
inline constexpr char kScheme[] = "enginetest";
// A second scheme, so that a sub-frame can have another origin.
inline constexpr char kOtherScheme[] = "enginetestalt";

// Pumps the engine's loop until `done` holds or `timeout_ms` passes.
bool WaitFor(const std::function<bool()>& done, int timeout_ms = 20000);

// Serves pages put in it by path ("host/path") from any thread.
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

// A client that records its callbacks and feeds a message router.
class TestClient : public CefClient,
                   public CefDisplayHandler,
                   public CefDragHandler,
                   public CefLifeSpanHandler,
                   public CefLoadHandler,
                   public CefRequestHandler,
                   public CefResourceRequestHandler {
 public:
  TestClient();

  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override;
  void OnDraggableRegionsChanged(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      const std::vector<CefDraggableRegion>& regions) override;
  std::vector<CefDraggableRegion> regions();
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser,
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

  CefRefPtr<CefMessageRouterBrowserSide> router() { return router_; }
  // Requests whose URL contains this text are canceled.
  void set_block_text(const std::string& text);
  std::vector<std::string> events();
  std::string last_title();
  CefRefPtr<CefBrowser> browser() { return browser_; }
  CefRefPtr<CefBrowser> popup() { return popup_; }
  bool closed() { return closed_; }

 private:
  void Record(const std::string& event);

  CefRefPtr<CefMessageRouterBrowserSide> router_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefBrowser> popup_;
  bool closed_ = false;
  std::mutex lock_;
  std::vector<std::string> events_;
  std::string last_title_;
  std::string block_text_;
  std::vector<CefDraggableRegion> regions_;
  IMPLEMENT_REFCOUNTING(TestClient);
};

// The test application's page server (registered for both schemes).
CefRefPtr<PageServer> Pages();

// Creates a browser in its own window on `url` and waits for its first load
// to end or fail.
CefRefPtr<CefBrowser> OpenBrowser(CefRefPtr<TestClient> client,
                                  const std::string& url);
// Closes the browser (forced) and waits for OnBeforeClose.
void CloseBrowserAndWait(CefRefPtr<TestClient> client);

}  // namespace engine_test

#endif  // TESTS_ENGINE_ENGINE_TEST_UTIL_H_
