/*
 * Tells the application about changes to what is shown around and over a page, such as its
 * address, title, icons, tooltip and cursor. Each method has a body, so an application overrides
 * just those it needs. The void methods are notifications with empty bodies; the bool ones return
 * false by default, which leaves the matter to the engine.
 */
#ifndef CEF_INCLUDE_CEF_DISPLAY_HANDLER_H_
#define CEF_INCLUDE_CEF_DISPLAY_HANDLER_H_

#include <vector>

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"

// Browser display state changes; all methods run on the UI thread.
class CefDisplayHandler : public virtual CefBaseRefCounted {
 public:
  // Check frame->IsMain() before showing |url| in an address bar. For a new document in the main
  // frame, CefLoadHandler::OnLoadStart comes first.
  virtual void OnAddressChange(CefRefPtr<CefBrowser> browser,
                               CefRefPtr<CefFrame> frame,
                               const CefString& url) {}
  virtual void OnTitleChange(CefRefPtr<CefBrowser> browser,
                             const CefString& title) {}
  // A page can declare several icons, hence the list; check that it isn't empty before taking its
  // first entry.
  virtual void OnFaviconURLChange(CefRefPtr<CefBrowser> browser,
                                  const std::vector<CefString>& icon_urls) {}
  virtual void OnFullscreenModeChange(CefRefPtr<CefBrowser> browser,
                                      bool fullscreen) {}
  // |text| is a non-const reference, so an override can change it in place and still return false.
  virtual bool OnTooltip(CefRefPtr<CefBrowser> browser, CefString& text) {
    return false;
  }
  virtual void OnStatusMessage(CefRefPtr<CefBrowser> browser,
                               const CefString& value) {}
  // Return true to stop the message from being written to the log.
  virtual bool OnConsoleMessage(CefRefPtr<CefBrowser> browser,
                                cef_log_severity_t level,
                                const CefString& message,
                                const CefString& source,
                                int line) {
    return false;
  }
  virtual bool OnAutoResize(CefRefPtr<CefBrowser> browser,
                            const CefSize& new_size) {
    return false;
  }
  // progress runs from 0.0 to 1.0.
  virtual void OnLoadingProgressChange(CefRefPtr<CefBrowser> browser,
                                       double progress) {}
  // Return true when the application handled the cursor change.
  virtual bool OnCursorChange(CefRefPtr<CefBrowser> browser,
                              CefCursorHandle cursor,
                              cef_cursor_type_t type,
                              const CefCursorInfo& custom_cursor_info) {
    return false;
  }
  // The flags are independent: false and true together mean the page has audio but no video
  // access.
  virtual void OnMediaAccessChange(CefRefPtr<CefBrowser> browser,
                                   bool has_video_access,
                                   bool has_audio_access) {}
  virtual bool OnContentsBoundsChange(CefRefPtr<CefBrowser> browser,
                                      const CefRect& new_bounds) {
    return false;
  }
  // |rect| is an output: fill it before returning true, since false means that no rectangle was
  // supplied.
  virtual bool GetRootWindowScreenRect(CefRefPtr<CefBrowser> browser,
                                       CefRect& rect) {
    return false;
  }
};

#endif  // CEF_INCLUDE_CEF_DISPLAY_HANDLER_H_
