/*
 * Holds one picture as a set of bitmaps, each made for a scale factor. CreateImage starts the set,
 * the Add methods put in raw pixels, PNG or JPEG data, and the GetAs methods hand a representation
 * back in the asked form. GetWidth and GetHeight use density-independent pixels, while the
 * pixel_width and pixel_height parameters count real pixels.
 */
#ifndef CEF_INCLUDE_CEF_IMAGE_H_
#define CEF_INCLUDE_CEF_IMAGE_H_

#include "include/cef_base.h"
#include "include/cef_values.h"
#include "include/internal/cef_types_browser.h"

// An image with one or more representations at different scale factors.
class CefImage : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefImage> CreateImage();

  virtual bool IsEmpty() = 0;
  virtual bool IsSame(CefRefPtr<CefImage> that) = 0;
  // |pixel_data| has four bytes per pixel in the 8888 color types. A 32x32 image at scale 2.0 is
  // 64x64 pixels, so pixel_data_size is 64 * 64 * 4 = 16384.
  virtual bool AddBitmap(float scale_factor,
                         int pixel_width,
                         int pixel_height,
                         cef_color_type_t color_type,
                         cef_alpha_type_t alpha_type,
                         const void* pixel_data,
                         size_t pixel_data_size) = 0;
  // No pixel size is passed because the PNG data contains it; |png_data_size| counts the encoded
  // bytes.
  virtual bool AddPNG(float scale_factor,
                      const void* png_data,
                      size_t png_data_size) = 0;
  virtual bool AddJPEG(float scale_factor,
                       const void* jpeg_data,
                       size_t jpeg_data_size) = 0;
  // Size in density-independent pixels (of the 1x representation).
  virtual size_t GetWidth() = 0;
  virtual size_t GetHeight() = 0;
  virtual bool HasRepresentation(float scale_factor) = 0;
  virtual bool RemoveRepresentation(float scale_factor) = 0;
  // |actual_scale_factor| is separate from the request because the representation found can have a
  // different factor. Use the outputs after a true result.
  virtual bool GetRepresentationInfo(float scale_factor,
                                     float& actual_scale_factor,
                                     int& pixel_width,
                                     int& pixel_height) = 0;
  virtual CefRefPtr<CefBinaryValue> GetAsBitmap(float scale_factor,
                                                cef_color_type_t color_type,
                                                cef_alpha_type_t alpha_type,
                                                int& pixel_width,
                                                int& pixel_height) = 0;
  virtual CefRefPtr<CefBinaryValue> GetAsPNG(float scale_factor,
                                             bool with_transparency,
                                             int& pixel_width,
                                             int& pixel_height) = 0;
  // JPEG has no alpha channel, so use GetAsPNG when transparency must survive.
  virtual CefRefPtr<CefBinaryValue> GetAsJPEG(float scale_factor,
                                              int quality,
                                              int& pixel_width,
                                              int& pixel_height) = 0;
};

#endif  // CEF_INCLUDE_CEF_IMAGE_H_
