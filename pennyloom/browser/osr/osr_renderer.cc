/*
 * Draws a windowless page with fixed-function OpenGL. OnPaint copies the engine's pixels into a
 * single texture, and Render later draws that texture over the whole viewport, so painting and
 * drawing are separate steps. Popups are written into the same texture on top of the view, at a
 * place settled by OnPopupSize. The size of the last accepted view frame is shared by all of this:
 * it sets the viewport, limits popups and decides between a full and a partial upload. The GL
 * context must be current for initializing, painting, drawing and cleaning up.
 */
#include "pennyloom/browser/osr/osr_renderer.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include "include/base/cef_logging.h"

#ifndef GL_UNSIGNED_INT_8_8_8_8_REV
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace client {

namespace {

// Reads the GL error state after a call; a failed call is logged and makes
// the caller drop what it was doing.
bool GLSucceeded(const char* what) {
  // The error may come from any call since the last check, so |what| names a group of calls rather
  // than always a single one.
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) {
    return true;
  }
  LOG(ERROR) << "OpenGL error " << error << " in " << what
             << "; the frame is dropped";
  // Later calls must not see this error as theirs.
  while (glGetError() != GL_NO_ERROR) {
  }
  return false;
}

}  // namespace

OsrRenderer::OsrRenderer(const OsrRendererSettings& settings)
    : settings_(settings) {}

OsrRenderer::~OsrRenderer() {
  Cleanup();
}

// Only an alpha of exactly 0 counts. A half-transparent colour takes the opaque path, and its
// alpha is replaced by 1 in Initialize.
bool OsrRenderer::IsTransparent() const {
  return CefColorGetA(settings_.background_color) == 0;
}

// OnPaint calls this for every frame; after the first success it returns at once.
bool OsrRenderer::Initialize() {
  if (initialized_) {
    return true;
  }
  glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
  if (IsTransparent()) {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    glClearColor(
        static_cast<float>(CefColorGetR(settings_.background_color)) / 255.0f,
        static_cast<float>(CefColorGetG(settings_.background_color)) / 255.0f,
        static_cast<float>(CefColorGetB(settings_.background_color)) / 255.0f,
        1.0f);
  }
  // Rows in the buffer follow each other without padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  if (!GLSucceeded("glGenTextures") || texture == 0) {
    LOG(ERROR) << "No texture for the windowless view";
    return false;
  }
  texture_id_ = texture;
  glBindTexture(GL_TEXTURE_2D, texture_id_);
  // The default minifying filter expects mipmaps. None are uploaded, so without this the texture
  // would be incomplete and would not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  if (!GLSucceeded("texture set-up")) {
    return false;
  }
  initialized_ = true;
  return true;
}

// A second call finds no texture and makes no GL call. The next OnPaint sets everything up again.
void OsrRenderer::Cleanup() {
  if (texture_id_ != 0) {
    GLuint texture = texture_id_;
    glDeleteTextures(1, &texture);
    texture_id_ = 0;
  }
  initialized_ = false;
}

void OsrRenderer::Render() {
  // The size stays zero until UploadView accepts a frame, so nothing is drawn before then.
  if (view_width_ == 0 || view_height_ == 0 || !initialized_) {
    return;
  }
  // The view's toolkit may leave a program, buffers and tests of its own
  // in the context; the fixed-function drawing below needs none of them.
  glUseProgram(0);
  // With a buffer bound, the vertex pointer passed to glInterleavedArrays would be read as an
  // offset into that buffer instead of as an address.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  // glClear obeys the scissor box, so a leftover one would leave part of the view uncleared.
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(0, 0, view_width_, view_height_);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  // The projection matrix stays selected, so the spin below is applied to it. Starting from
  // identity on each call keeps rotations from piling up between frames.
  glLoadIdentity();

  // Background gradient: red at the bottom, blue at the top.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glBegin(GL_QUADS);
  glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
  glVertex2f(-1.0f, -1.0f);
  glVertex2f(1.0f, -1.0f);
  glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
  glVertex2f(1.0f, 1.0f);
  glVertex2f(-1.0f, 1.0f);
  glEnd();
  glPopAttrib();

  // The stored angle is negated here and IncrementSpin subtracts its step, so from 0 a step of 5
  // stores -5 and turns the page by +5 degrees.
  if (spin_x_ != 0) {
    glRotatef(-spin_x_, 1.0f, 0.0f, 0.0f);
  }
  if (spin_y_ != 0) {
    glRotatef(-spin_y_, 0.0f, 1.0f, 0.0f);
  }

  if (IsTransparent()) {
    // These factors suit colours already multiplied by their alpha. The gradient shows through
    // wherever the page is transparent.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_id_);
  // The texture's first row is the top of the page.
  static const float kVertices[] = {
      0.0f, 1.0f, -1.0f, -1.0f, 0.0f,  //
      1.0f, 1.0f, 1.0f,  -1.0f, 0.0f,  //
      1.0f, 0.0f, 1.0f,  1.0f,  0.0f,  //
      0.0f, 0.0f, -1.0f, 1.0f,  0.0f,
  };
  // The texture is multiplied by the current colour; white leaves the page's pixels unchanged.
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glInterleavedArrays(GL_T2F_V3F, 0, kVertices);
  glDrawArrays(GL_QUADS, 0, 4);
  glDisable(GL_TEXTURE_2D);
  if (IsTransparent()) {
    glDisable(GL_BLEND);
  }

  if (settings_.show_update_rect && !update_rect_.IsEmpty()) {
    // The outline is drawn on the rectangle's edge pixels. An update at (10, 20) sized 100 by 50
    // gives left 11, right 110, top 20 and bottom 69.
    const int left = update_rect_.x + 1;
    const int right = update_rect_.x + update_rect_.width;
    const int top = update_rect_.y;
    const int bottom = update_rect_.y + update_rect_.height - 1;
    // The saved attributes include the matrix mode, line width and colour. The matrix itself is
    // not among them and needs its own push and pop.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Maps one unit to one view pixel with y growing downward, as in the dirty rectangles. The
    // spin is left out, so the outline stays flat.
    glOrtho(0, view_width_, view_height_, 0, 0, 1);
    glLineWidth(1);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_LINE_STRIP);
    glVertex2i(left, top);
    glVertex2i(right, top);
    glVertex2i(right, bottom);
    glVertex2i(left, bottom);
    glVertex2i(left, top);
    glEnd();
    glPopMatrix();
    glPopAttrib();
  }
  // The result is not needed, but the check empties the error state so the next upload is not
  // blamed for a drawing error.
  GLSucceeded("Render");
}

// Showing needs no work here, as the position arrives through OnPopupSize. Hiding clears the
// rectangles, which makes UploadPopup refuse frames; pixels already in the texture stay until a
// view upload covers them.
void OsrRenderer::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {
  if (!show) {
    ClearPopupRects();
  }
}

void OsrRenderer::OnPopupSize(CefRefPtr<CefBrowser> browser,
                              const CefRect& rect) {
  // An empty size is ignored and the previous rectangle stays in force.
  if (rect.width <= 0 || rect.height <= 0) {
    return;
  }
  original_popup_rect_ = rect;
  popup_rect_ = GetPopupRectInWebView(original_popup_rect_);
}

CefRect OsrRenderer::GetPopupRectInWebView(const CefRect& original_rect) const {
  CefRect rc(original_rect);
  if (rc.x < 0) {
    rc.x = 0;
  }
  if (rc.y < 0) {
    rc.y = 0;
  }
  // In a view 800 wide, a popup at 700 that is 200 wide moves to 600.
  if (rc.x + rc.width > view_width_) {
    rc.x = view_width_ - rc.width;
  }
  if (rc.y + rc.height > view_height_) {
    rc.y = view_height_ - rc.height;
  }
  // Needed again for a popup larger than the view: 800 - 1000 gives -200, which goes back to 0.
  // UploadPopup then crops what hangs over the far edge.
  if (rc.x < 0) {
    rc.x = 0;
  }
  if (rc.y < 0) {
    rc.y = 0;
  }
  return rc;
}

void OsrRenderer::ClearPopupRects() {
  popup_rect_.Set(0, 0, 0, 0);
  original_popup_rect_.Set(0, 0, 0, 0);
}

// Returns true when the frame was accepted and uploaded without error. Nothing is drawn here; the
// caller has to arrange for Render.
bool OsrRenderer::OnPaint(CefRefPtr<CefBrowser> browser,
                          CefRenderHandler::PaintElementType type,
                          const CefRenderHandler::RectList& dirtyRects,
                          const void* buffer,
                          int width,
                          int height) {
  if (!buffer || width <= 0 || height <= 0) {
    LOG(WARNING) << "Dropped an empty windowless frame";
    return false;
  }
  if (!Initialize()) {
    return false;
  }
  if (IsTransparent()) {
    glEnable(GL_BLEND);
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_id_);
  const bool uploaded = type == PET_VIEW
                            ? UploadView(dirtyRects, buffer, width, height)
                            : UploadPopup(buffer, width, height);
  glDisable(GL_TEXTURE_2D);
  if (IsTransparent()) {
    glDisable(GL_BLEND);
  }
  return uploaded;
}

// All checks on the frame come before any member changes, so a frame rejected by them leaves the
// texture and the stored size as they were.
bool OsrRenderer::UploadView(const CefRenderHandler::RectList& dirtyRects,
                             const void* buffer,
                             int width,
                             int height) {
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  // If the query gives no limit, max_size stays 0 and the check is skipped.
  if (max_size > 0 && (width > max_size || height > max_size)) {
    LOG(ERROR) << "Windowless view " << width << "x" << height
               << " is larger than the largest texture (" << max_size
               << "); the frame is dropped";
    return false;
  }
  // A dirty rectangle outside the frame cannot come from a sound renderer;
  // the frame is dropped rather than read out of bounds.
  for (const CefRect& rect : dirtyRects) {
    if (rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0 ||
        rect.x + rect.width > width || rect.y + rect.height > height) {
      LOG(ERROR) << "Dropped a windowless frame whose dirty rectangle ("
                 << rect.x << "," << rect.y << " " << rect.width << "x"
                 << rect.height << ") lies outside the " << width << "x"
                 << height << " view";
      return false;
    }
  }
  const int old_width = view_width_;
  const int old_height = view_height_;
  view_width_ = width;
  view_height_ = height;
  // Only the first dirty rectangle is kept for the outline, even when several are uploaded.
  if (settings_.show_update_rect && !dirtyRects.empty()) {
    update_rect_ = dirtyRects[0];
  }
  // The buffer holds the whole view even when little changed, so GL must step a full view width
  // per row. For a rectangle at (10, 20) in a view 800 wide, reading starts 20 * 800 + 10 = 16010
  // pixels in.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, view_width_);
  // A new size needs new texture storage, which glTexSubImage2D cannot provide. The whole buffer
  // is then uploaded whatever the dirty rectangles say.
  if (old_width != view_width_ || old_height != view_height_ ||
      (dirtyRects.size() == 1 &&
       dirtyRects[0] == CefRect(0, 0, view_width_, view_height_))) {
    // An earlier partial or popup upload may have left these set, which would shift the whole
    // picture.
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, view_width_, view_height_, 0,
                 GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, buffer);
    return GLSucceeded("glTexImage2D");
  }
  // With an unchanged size and no dirty rectangles, nothing is uploaded and the frame still counts
  // as a success.
  for (const CefRect& rect : dirtyRects) {
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, rect.x);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, rect.y);
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.y, rect.width, rect.height,
                    GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, buffer);
    if (!GLSucceeded("glTexSubImage2D")) {
      return false;
    }
  }
  return true;
}

// Writes into the view's texture, so a view frame must have created its storage first. Until then
// the view size is zero and the cropping below leaves nothing to upload.
bool OsrRenderer::UploadPopup(const void* buffer, int width, int height) {
  if (popup_rect_.width <= 0 || popup_rect_.height <= 0) {
    return false;
  }
  int skip_pixels = 0;
  int skip_rows = 0;
  int x = popup_rect_.x;
  int y = popup_rect_.y;
  int w = width;
  int h = height;
  if (x < 0) {
    skip_pixels = -x;
    x = 0;
  }
  if (y < 0) {
    skip_rows = -y;
    y = 0;
  }
  // Crops to the view: a popup 1000 wide at 0 in a view 800 wide loses 200 and uploads 800.
  if (x + w > view_width_) {
    w -= x + w - view_width_;
  }
  if (y + h > view_height_) {
    h -= y + h - view_height_;
  }
  if (w <= 0 || h <= 0) {
    return false;
  }
  // Uses the popup's full width, not the cropped one, because the buffer's rows keep their
  // original length.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, skip_pixels);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, skip_rows);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_BGRA,
                  GL_UNSIGNED_INT_8_8_8_8_REV, buffer);
  return GLSucceeded("popup glTexSubImage2D");
}

// Angles are in degrees and take effect at the next Render.
void OsrRenderer::SetSpin(float spinX, float spinY) {
  spin_x_ = spinX;
  spin_y_ = spinY;
}

void OsrRenderer::IncrementSpin(float spinDX, float spinDY) {
  spin_x_ -= spinDX;
  spin_y_ -= spinDY;
}

}  // namespace client
