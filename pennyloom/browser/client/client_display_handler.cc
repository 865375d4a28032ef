/*
 * Takes the engine's reports of display changes and hands them to the client handler. Title,
 * fullscreen mode, size and bounds pass straight through, while an address passes only for the
 * main frame. A favicon takes two steps: a download is started here, and a callback object
 * delivers the image later. Console messages go to console_log_, whose path is fixed when this
 * object is built.
 */
#include "pennyloom/browser/client/client_display_handler.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/client_handler.h"
#include "pennyloom/browser/client/main_context.h"

namespace client {

namespace {

// Favicon size asked of the engine.
constexpr int kFaviconSize = 16;

}  // namespace

// Passes a downloaded favicon to its handler; a failed download sends
// nothing. Holds the handler, so it may finish after the browser closed.
class ClientDownloadImageCallback : public CefDownloadImageCallback {
 public:
  explicit ClientDownloadImageCallback(CefRefPtr<ClientHandler> client_handler)
      : client_handler_(client_handler) {}

  void OnDownloadImageFinished(const CefString& image_url,
                               int http_status_code,
                               CefRefPtr<CefImage> image) override {
    // The image alone decides; the HTTP status is not looked at.
    if (image) {
      client_handler_->NotifyFavicon(image);
    }
  }

 private:
  CefRefPtr<ClientHandler> client_handler_;

  IMPLEMENT_REFCOUNTING(ClientDownloadImageCallback);
  DISALLOW_COPY_AND_ASSIGN(ClientDownloadImageCallback);
};

// The main context has to exist before this object is built, and its console log path must not be
// empty, or the process stops here.
ClientDisplayHandler::ClientDisplayHandler(ClientHandler* handler)
    : handler_(handler), console_log_(MainContext::Get()->GetConsoleLogPath()) {
  CHECK(!console_log_.path().empty());
}

void ClientDisplayHandler::OnAddressChange(CefRefPtr<CefBrowser> browser,
                                           CefRefPtr<CefFrame> frame,
                                           const CefString& url) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Frames embedded in the page navigate too, and their URLs would otherwise replace the page's
  // own address.
  if (frame->IsMain()) {
    handler_->NotifyAddress(url);
  }
}

void ClientDisplayHandler::OnTitleChange(CefRefPtr<CefBrowser> browser,
                                         const CefString& title) {
  CHECK(CefCurrentlyOn(TID_UI));
  handler_->NotifyTitle(title);
}

void ClientDisplayHandler::OnFaviconURLChange(
    CefRefPtr<CefBrowser> browser,
    const std::vector<CefString>& icon_urls) {
  CHECK(CefCurrentlyOn(TID_UI));
  // The test for an empty list also guards the access to icon_urls[0] below. The call does not
  // wait for the image, so the callback keeps its own reference to the handler.
  if (!icon_urls.empty() && handler_->download_favicon_images()) {
    // Only the first icon is tried.
    browser->GetHost()->DownloadImage(
        icon_urls[0], /*is_favicon=*/true, kFaviconSize, /*bypass_cache=*/false,
        new ClientDownloadImageCallback(handler_));
  }
}

void ClientDisplayHandler::OnFullscreenModeChange(CefRefPtr<CefBrowser> browser,
                                                  bool fullscreen) {
  CHECK(CefCurrentlyOn(TID_UI));
  handler_->NotifyFullscreen(fullscreen);
}

bool ClientDisplayHandler::OnConsoleMessage(CefRefPtr<CefBrowser> browser,
                                            cef_log_severity_t level,
                                            const CefString& message,
                                            const CefString& source,
                                            int line) {
  CHECK(CefCurrentlyOn(TID_UI));
  console_log_.Append(level, message.ToString(), source.ToString(), line);
  // The engine also handles the message its usual way.
  return false;
}

bool ClientDisplayHandler::OnAutoResize(CefRefPtr<CefBrowser> browser,
                                        const CefSize& new_size) {
  CHECK(CefCurrentlyOn(TID_UI));
  handler_->NotifyAutoResize(new_size);
  // True tells the engine that the new size was dealt with here, so it does no default handling.
  return true;
}

// The handler's answer goes back unchanged: true means that it dealt with the cursor, false leaves
// that to the engine.
bool ClientDisplayHandler::OnCursorChange(
    CefRefPtr<CefBrowser> browser,
    CefCursorHandle cursor,
    cef_cursor_type_t type,
    const CefCursorInfo& custom_cursor_info) {
  // The handler decides: the windowless one draws the cursor itself.
  return handler_->OnCursorChange(browser, cursor, type, custom_cursor_info);
}

bool ClientDisplayHandler::OnContentsBoundsChange(CefRefPtr<CefBrowser> browser,
                                                  const CefRect& new_bounds) {
  CHECK(CefCurrentlyOn(TID_UI));
  handler_->NotifyContentsBounds(new_bounds);
  // True keeps the engine from its default handling of the bounds, so acting on them is left to
  // whoever gets the notice.
  return true;
}

bool ClientDisplayHandler::GetRootWindowScreenRect(
    CefRefPtr<CefBrowser> browser,
    CefRect& rect) {
  CHECK(CefCurrentlyOn(TID_UI));
  ClientHandler::Delegate* delegate = handler_->delegate();
  // Without a delegate the answer is false and rect stays untouched, and the engine then uses its
  // default rectangle.
  return delegate && delegate->GetRootWindowScreenRect(rect);
}

}  // namespace client
