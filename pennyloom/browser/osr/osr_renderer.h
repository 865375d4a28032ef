#ifndef PENNYLOOM_BROWSER_OSR_OSR_RENDERER_H_
#define PENNYLOOM_BROWSER_OSR_OSR_RENDERER_H_

#include <cstdint>

#include "include/cef_browser.h"
#include "include/cef_render_handler.h"
#include "pennyloom/browser/osr/osr_renderer_settings.h"

namespace client {

// Draws a windowless browser with OpenGL: one texture holds the page at
// view size; software frames are uploaded into it (popups at their place)
// and Render() draws it over a background gradient. The caller makes the
// GL context current around every call that touches GL.
class OsrRenderer {
 public:
  explicit OsrRenderer(const OsrRendererSettings& settings);
  ~OsrRenderer();
  OsrRenderer(const OsrRenderer&) = delete;
  OsrRenderer& operator=(const OsrRenderer&) = delete;

  // One-time GL set-up; false (logged) when the driver refuses it.
  bool Initialize();
  void Cleanup();
  void Render();

  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show);
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect);
  // Uploads a frame. A frame the texture cannot take (dirty rectangles
  // outside the view, a view larger than the largest texture, a GL error)
  // is dropped and logged; false then.
  bool OnPaint(CefRefPtr<CefBrowser> browser,
               CefRenderHandler::PaintElementType type,
               const CefRenderHandler::RectList& dirtyRects,
               const void* buffer,
               int width,
               int height);

  void ClearPopupRects();
  CefRect GetPopupRectInWebView(const CefRect& original_rect) const;
  bool IsTransparent() const;
  void SetSpin(float spinX, float spinY);
  void IncrementSpin(float spinDX, float spinDY);

  const OsrRendererSettings& settings() const { return settings_; }
  const CefRect& popup_rect() const { return popup_rect_; }
  const CefRect& original_popup_rect() const { return original_popup_rect_; }
  int view_width() const { return view_width_; }
  int view_height() const { return view_height_; }
  const CefRect& update_rect() const { return update_rect_; }

 private:
  bool UploadView(const CefRenderHandler::RectList& dirtyRects,
                  const void* buffer,
                  int width,
                  int height);
  bool UploadPopup(const void* buffer, int width, int height);

  const OsrRendererSettings settings_;
  bool initialized_ = false;
  uint32_t texture_id_ = 0;
  int view_width_ = 0;
  int view_height_ = 0;
  CefRect popup_rect_;
  CefRect original_popup_rect_;
  float spin_x_ = 0;
  float spin_y_ = 0;
  CefRect update_rect_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_OSR_OSR_RENDERER_H_
