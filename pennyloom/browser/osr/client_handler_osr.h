/*
 * One object plays three roles for CEF: the client, its render handler and that handler's
 * accessibility handler. CEF reaches the second through GetRenderHandler and the third through
 * GetAccessibilityHandler, and both return this same object. Events then leave through the nested
 * OsrDelegate interface, which keeps the handler independent of the view that does the drawing.
 * The handler is reference counted while the delegate is only borrowed, so DetachOsrDelegate must
 * have taken effect before the delegate is destroyed.
 */
#ifndef PENNYLOOM_BROWSER_OSR_CLIENT_HANDLER_OSR_H_
#define PENNYLOOM_BROWSER_OSR_CLIENT_HANDLER_OSR_H_

#include "include/cef_accessibility_handler.h"
#include "include/cef_render_handler.h"
#include "pennyloom/browser/client/client_handler.h"

namespace client {

// The client of a windowless browser: everything the window's own browser
// client does, plus the render and accessibility events, which go to the
// OsrDelegate (the off-screen browser window). UI thread.
class ClientHandlerOsr : public ClientHandler,
                         public CefAccessibilityHandler,
                         public CefRenderHandler {
 public:
  // What the handler needs from an off-screen window. The calls come on the UI thread and stop
  // with the detach; the bool results go back to CEF unchanged, so an implementer answers CEF
  // directly.
  class OsrDelegate {
   public:
    virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser) = 0;
    // This does not end the handler's use of the delegate; only DetachOsrDelegate does.
    virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) = 0;
    virtual bool GetRootScreenRect(CefRefPtr<CefBrowser> browser,
                                   CefRect& rect) = 0;
    // With no result to signal failure, an implementation must always supply a non-empty
    // rectangle.
    virtual void GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) = 0;
    // Turns a point in view coordinates into screen coordinates; the two outputs count only when
    // the result is true.
    virtual bool GetScreenPoint(CefRefPtr<CefBrowser> browser,
                                int viewX,
                                int viewY,
                                int& screenX,
                                int& screenY) = 0;
    virtual bool GetScreenInfo(CefRefPtr<CefBrowser> browser,
                               CefScreenInfo& screen_info) = 0;
    // The popup is a widget of the page, such as an open select list, not a browser window. Its
    // pixels come through OnPaint with the popup element type.
    virtual void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) = 0;
    virtual void OnPopupSize(CefRefPtr<CefBrowser> browser,
                             const CefRect& rect) = 0;
    // The buffer holds four bytes per pixel, so a frame of 800 by 600 is 1,920,000 bytes; width
    // and height describe the buffer, not the dirty rectangles.
    virtual void OnPaint(CefRefPtr<CefBrowser> browser,
                         CefRenderHandler::PaintElementType type,
                         const CefRenderHandler::RectList& dirtyRects,
                         const void* buffer,
                         int width,
                         int height) = 0;
    // Has an empty body instead of being pure, so a delegate that draws only from OnPaint need not
    // override it.
    virtual void OnAcceleratedPaint(
        CefRefPtr<CefBrowser> browser,
        CefRenderHandler::PaintElementType type,
        const CefRenderHandler::RectList& dirtyRects,
        const CefAcceleratedPaintInfo& info) {}
    virtual bool StartDragging(CefRefPtr<CefBrowser> browser,
                               CefRefPtr<CefDragData> drag_data,
                               CefRenderHandler::DragOperationsMask allowed_ops,
                               int x,
                               int y) = 0;
    virtual void UpdateDragCursor(
        CefRefPtr<CefBrowser> browser,
        CefRenderHandler::DragOperation operation) = 0;
    virtual void OnImeCompositionRangeChanged(
        CefRefPtr<CefBrowser> browser,
        const CefRange& selection_range,
        const CefRenderHandler::RectList& character_bounds) = 0;
    // Returns nothing, unlike the CEF callback, because the handler itself reports the cursor
    // change as handled.
    virtual void OnCursorChange(CefRefPtr<CefBrowser> browser,
                                CefCursorHandle cursor,
                                cef_cursor_type_t type,
                                const CefCursorInfo& custom_cursor_info) = 0;
    virtual void UpdateAccessibilityTree(CefRefPtr<CefValue> value) = 0;
    virtual void UpdateAccessibilityLocation(CefRefPtr<CefValue> value) = 0;

   protected:
    // Protected, so nobody holding just an OsrDelegate pointer can delete the object; the handler
    // never owns it.
    virtual ~OsrDelegate() = default;
  };

  // The osr_delegate must not be null, and it is kept without taking ownership.
  ClientHandlerOsr(ClientHandler::Delegate* delegate,
                   OsrDelegate* osr_delegate,
                   bool with_controls,
                   const std::string& startup_url);

  // |client| as a ClientHandlerOsr, or null.
  static CefRefPtr<ClientHandlerOsr> GetForClient(CefRefPtr<CefClient> client);

  // Stops the callbacks from reaching the delegate; any thread.
  void DetachOsrDelegate();

  // A class derived from this one that returns its own key would no longer be recognized by
  // GetForClient.
  const void* GetTypeKey() const override { return &kTypeKey; }

  // CefClient:
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }

  // CefRenderHandler:
  CefRefPtr<CefAccessibilityHandler> GetAccessibilityHandler() override {
    return this;
  }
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
               PaintElementType type,
               const RectList& dirtyRects,
               const void* buffer,
               int width,
               int height) override;
  void OnAcceleratedPaint(CefRefPtr<CefBrowser> browser,
                          PaintElementType type,
                          const RectList& dirtyRects,
                          const CefAcceleratedPaintInfo& info) override;
  bool StartDragging(CefRefPtr<CefBrowser> browser,
                     CefRefPtr<CefDragData> drag_data,
                     CefRenderHandler::DragOperationsMask allowed_ops,
                     int x,
                     int y) override;
  void UpdateDragCursor(CefRefPtr<CefBrowser> browser,
                        CefRenderHandler::DragOperation operation) override;
  void OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser,
                                    const CefRange& selection_range,
                                    const RectList& character_bounds) override;

  // ClientHandler (asked by its display handler):
  bool OnCursorChange(CefRefPtr<CefBrowser> browser,
                      CefCursorHandle cursor,
                      cef_cursor_type_t type,
                      const CefCursorInfo& custom_cursor_info) override;

  // CefLifeSpanHandler:
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefAccessibilityHandler:
  void OnAccessibilityTreeChange(CefRefPtr<CefValue> value) override;
  void OnAccessibilityLocationChange(CefRefPtr<CefValue> value) override;

 private:
  // Its address is the identity, not its value. A static constexpr data member is one object for
  // the whole program, so GetTypeKey and GetForClient see the same address.
  static constexpr int kTypeKey = 0;

  // Borrowed. Set at construction, null after the detach, and read on the UI thread only.
  OsrDelegate* osr_delegate_;

  // The bases each declare the reference counting methods; this gives them one shared count, so a
  // reference taken through GetRenderHandler keeps the whole client alive.
  IMPLEMENT_REFCOUNTING(ClientHandlerOsr);
  DISALLOW_COPY_AND_ASSIGN(ClientHandlerOsr);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_OSR_CLIENT_HANDLER_OSR_H_
