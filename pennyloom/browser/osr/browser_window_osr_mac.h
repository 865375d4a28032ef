#ifndef PENNYLOOM_BROWSER_OSR_BROWSER_WINDOW_OSR_MAC_H_
#define PENNYLOOM_BROWSER_OSR_BROWSER_WINDOW_OSR_MAC_H_

#include <memory>
#include <optional>
#include <string>

#include "pennyloom/browser/native/browser_window.h"
#include "pennyloom/browser/osr/client_handler_osr.h"
#include "pennyloom/browser/osr/osr_renderer.h"
#include "platform/gl_view.h"

namespace client {

class BrowserWindowOsrMacImpl;
class OsrAccessibilityHelper;

// A windowless browser drawn into an OpenGL view of a native root window.
class BrowserWindowOsrMac : public BrowserWindow,
                            public ClientHandlerOsr::OsrDelegate {
 public:
  BrowserWindowOsrMac(BrowserWindow::Delegate* delegate,
                      bool with_controls,
                      const std::string& startup_url,
                      const OsrRendererSettings& settings);
  ~BrowserWindowOsrMac() override;

  // BrowserWindow:
  void CreateBrowser(cef_window_handle_t parent_handle,
                     const CefRect& rect,
                     const CefBrowserSettings& settings,
                     CefRefPtr<CefDictionaryValue> extra_info,
                     CefRefPtr<CefRequestContext> request_context) override;
  void GetPopupConfig(cef_window_handle_t temp_handle,
                      CefWindowInfo& window_info,
                      CefRefPtr<CefClient>& client,
                      CefBrowserSettings& settings) override;
  void ShowPopup(cef_window_handle_t parent_handle,
                 int x,
                 int y,
                 size_t width,
                 size_t height) override;
  void Show() override;
  void Hide() override;
  void SetBounds(int x, int y, size_t width, size_t height) override;
  void SetFocus(bool focus) override;
  void SetDeviceScaleFactor(float device_scale_factor) override;
  float GetDeviceScaleFactor() const override;
  cef_window_handle_t GetWindowHandle() const override;

  // ClientHandlerOsr::OsrDelegate:
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  bool GetScreenPoint(CefRefPtr<CefBrowser> browser,
                      int viewX,
                      int viewY,
                      int& screenX,
                      int& screenY) override;
  bool GetScreenInfo(CefRefPtr<CefBrowser> browser,
                     CefScreenInfo& screen_info) override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;
  void OnPaint(CefRefPtr<CefBrowser> browser,
               CefRenderHandler::PaintElementType type,
               const CefRenderHandler::RectList& dirtyRects,
               const void* buffer,
               int width,
               int height) override;
  void OnAcceleratedPaint(CefRefPtr<CefBrowser> browser,
                          CefRenderHandler::PaintElementType type,
                          const CefRenderHandler::RectList& dirtyRects,
                          const CefAcceleratedPaintInfo& info) override;
  bool StartDragging(CefRefPtr<CefBrowser> browser,
                     CefRefPtr<CefDragData> drag_data,
                     CefRenderHandler::DragOperationsMask allowed_ops,
                     int x,
                     int y) override;
  void UpdateDragCursor(CefRefPtr<CefBrowser> browser,
                        CefRenderHandler::DragOperation operation) override;
  void OnImeCompositionRangeChanged(
      CefRefPtr<CefBrowser> browser,
      const CefRange& selection_range,
      const CefRenderHandler::RectList& character_bounds) override;
  void OnCursorChange(CefRefPtr<CefBrowser> browser,
                      CefCursorHandle cursor,
                      cef_cursor_type_t type,
                      const CefCursorInfo& custom_cursor_info) override;
  void UpdateAccessibilityTree(CefRefPtr<CefValue> value) override;
  void UpdateAccessibilityLocation(CefRefPtr<CefValue> value) override;

  // For tests: the renderer and the accessibility mirror.
  const OsrRenderer& renderer() const;
  OsrAccessibilityHelper* accessibility_helper() const;

 private:
  std::unique_ptr<BrowserWindowOsrMacImpl> impl_;
};

// CEF event flags of a platform event.
uint32_t GetModifiersForEvent(const platform::Event& event);
// Whether a key or flags-changed event is a release.
bool IsKeyUpEvent(const platform::Event& event);
bool IsKeyPadEvent(const platform::Event& event);
// The CEF touch type of a platform touch phase.
cef_touch_event_type_t GetTouchPhase(int phase);

// Writes |contents| under |drop_folder| for a file dragged out of a page
// named |file_name|: only its last path component is used ("." and ".."
// and empty names are refused), and the file is created anew, with " (n)"
// before the extension when the name is taken. Returns the path, or empty
// when nothing was written.
std::string WriteDraggedFile(const std::string& drop_folder,
                             const std::string& file_name,
                             const std::string& contents);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_OSR_BROWSER_WINDOW_OSR_MAC_H_
