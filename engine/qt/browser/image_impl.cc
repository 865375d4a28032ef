// CefImage over QImage, and image downloads for favicons.
#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebEnginePage>
#include <cmath>
#include <map>
#include <mutex>

#include "browser/browser_impl.h"
#include "browser/request_context_impl.h"
#include "browser/request_impl.h"
#include "browser/scheme_impl.h"
#include "browser/thread_util.h"
#include "include/cef_image.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {

namespace {

// The 32-bit QImage layout matching a CEF colour and alpha type.
QImage::Format ToQImageFormat(cef_color_type_t color_type,
                              cef_alpha_type_t alpha_type) {
  // Only the premultiplied type selects a premultiplied format; opaque images count as plain
  // alpha. Every colour type but RGBA takes the ARGB32 layout, which lies in memory as B, G, R, A
  // on little-endian machines.
  const bool premultiplied = alpha_type == CEF_ALPHA_TYPE_PREMULTIPLIED;
  if (color_type == CEF_COLOR_TYPE_RGBA_8888) {
    return premultiplied ? QImage::Format_RGBA8888_Premultiplied
                         : QImage::Format_RGBA8888;
  }
  return premultiplied ? QImage::Format_ARGB32_Premultiplied
                       : QImage::Format_ARGB32;
}

// An image as a set of bitmaps, one per scale factor. lock_ guards the set and is not recursive:
// Closest takes no lock and needs its caller to hold it, while Add locks by itself and must be
// called without it.
class ImageImpl : public CefImage {
 public:
  bool IsEmpty() override {
    std::lock_guard<std::mutex> guard(lock_);
    return reps_.empty();
  }
  bool IsSame(CefRefPtr<CefImage> that) override {
    // Compares the objects, not their pixels.
    return that && that.get() == this;
  }
  bool AddBitmap(float scale_factor,
                 int pixel_width,
                 int pixel_height,
                 cef_color_type_t color_type,
                 cef_alpha_type_t alpha_type,
                 const void* pixel_data,
                 size_t pixel_data_size) override {
    // The data must hold 4 bytes for each pixel with no padding between rows: 100 x 50 needs 20000
    // bytes. The cast makes the product a size_t, so large dimensions do not overflow an int. A
    // longer buffer is accepted and its rest ignored.
    if (pixel_width <= 0 || pixel_height <= 0 || !pixel_data ||
        pixel_data_size < static_cast<size_t>(pixel_width) * pixel_height * 4)
      return false;
    const QImage::Format format = ToQImageFormat(color_type, alpha_type);
    QImage image(static_cast<const uchar*>(pixel_data), pixel_width,
                 pixel_height, pixel_width * 4, format);
    // The QImage above only refers to the caller's memory; the copy owns its pixels, so the caller
    // may free the buffer on return.
    return Add(scale_factor, image.copy());
  }
  bool AddPNG(float scale_factor,
              const void* png_data,
              size_t png_data_size) override {
    QImage image;
    // The format is named, so data of another image type fails here instead of being detected and
    // accepted. Decoding runs before Add takes the lock.
    if (!png_data ||
        !image.loadFromData(static_cast<const uchar*>(png_data),
                            static_cast<int>(png_data_size), "PNG"))
      return false;
    return Add(scale_factor, image);
  }
  bool AddJPEG(float scale_factor,
               const void* jpeg_data,
               size_t jpeg_data_size) override {
    QImage image;
    if (!jpeg_data ||
        !image.loadFromData(static_cast<const uchar*>(jpeg_data),
                            static_cast<int>(jpeg_data_size), "JPEG"))
      return false;
    return Add(scale_factor, image);
  }
  size_t GetWidth() override {
    std::lock_guard<std::mutex> guard(lock_);
    if (reps_.empty())
      return 0;
    // The map is sorted, so this is the bitmap with the smallest scale factor; GetHeight uses the
    // same one, which keeps the two sizes consistent.
    const auto& rep = *reps_.begin();
    // The size is in scale-independent units: 200 pixels at factor 2 give 100. Halves round up, so
    // 33 pixels at factor 2 give 17.
    return static_cast<size_t>(std::lround(rep.second.width() / rep.first));
  }
  size_t GetHeight() override {
    std::lock_guard<std::mutex> guard(lock_);
    if (reps_.empty())
      return 0;
    const auto& rep = *reps_.begin();
    return static_cast<size_t>(std::lround(rep.second.height() / rep.first));
  }
  bool HasRepresentation(float scale_factor) override {
    std::lock_guard<std::mutex> guard(lock_);
    // An exact match of the factor, unlike GetRepresentationInfo and the GetAs methods, which
    // settle for the closest one.
    return reps_.count(scale_factor) > 0;
  }
  bool RemoveRepresentation(float scale_factor) override {
    std::lock_guard<std::mutex> guard(lock_);
    return reps_.erase(scale_factor) > 0;
  }
  bool GetRepresentationInfo(float scale_factor,
                             float& actual_scale_factor,
                             int& pixel_width,
                             int& pixel_height) override {
    std::lock_guard<std::mutex> guard(lock_);
    const auto* rep = Closest(scale_factor);
    if (!rep)
      return false;
    // May differ from the factor asked for: with bitmaps at 1 and 2, asking for 1.5 reports 2.
    // When there is no bitmap the outputs are left untouched.
    actual_scale_factor = rep->first;
    pixel_width = rep->second.width();
    pixel_height = rep->second.height();
    return true;
  }
  CefRefPtr<CefBinaryValue> GetAsBitmap(float scale_factor,
                                        cef_color_type_t color_type,
                                        cef_alpha_type_t alpha_type,
                                        int& pixel_width,
                                        int& pixel_height) override {
    std::lock_guard<std::mutex> guard(lock_);
    const auto* rep = Closest(scale_factor);
    if (!rep)
      return nullptr;
    const QImage::Format format = ToQImageFormat(color_type, alpha_type);
    // Converts a separate image; the stored bitmap keeps its own format.
    QImage image = rep->second.convertToFormat(format);
    pixel_width = image.width();
    pixel_height = image.height();
    QByteArray bytes;
    // Copied row by row, so that any padding at the end of a QImage row stays out. The result is
    // packed as AddBitmap expects its input.
    for (int y = 0; y < image.height(); ++y)
      bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)),
                   image.width() * 4);
    return CefBinaryValue::Create(bytes.constData(), bytes.size());
  }
  CefRefPtr<CefBinaryValue> GetAsPNG(float scale_factor,
                                     bool with_transparency,
                                     int& pixel_width,
                                     int& pixel_height) override {
    // -1 leaves the quality to Qt's default.
    return Encode(scale_factor, "PNG", -1, with_transparency, pixel_width,
                  pixel_height);
  }
  CefRefPtr<CefBinaryValue> GetAsJPEG(float scale_factor,
                                      int quality,
                                      int& pixel_width,
                                      int& pixel_height) override {
    // JPEG has no alpha channel, so transparency is always dropped.
    return Encode(scale_factor, "JPEG", quality, false, pixel_width,
                  pixel_height);
  }

  bool Add(float scale_factor, const QImage& image) {
    // A factor of zero or less is refused because GetWidth and GetHeight divide by it.
    if (scale_factor <= 0 || image.isNull())
      return false;
    std::lock_guard<std::mutex> guard(lock_);
    // An existing bitmap is not replaced: the caller has to remove the one at this factor first.
    if (reps_.count(scale_factor))
      return false;
    reps_[scale_factor] = image;
    return true;
  }

 private:
  // The representation at the scale factor, else the closest larger one, else
  // the largest.
  const std::pair<const float, QImage>* Closest(float scale_factor) {
    if (reps_.empty())
      return nullptr;
    // lower_bound finds the first factor not below the one asked for. With bitmaps at 1 and 2, 1.5
    // finds 2, and 3 finds the end and steps back to 2. The step is valid because the map is not
    // empty here. The pointer returned leads into the map, so it may be used only while the lock
    // is held.
    auto it = reps_.lower_bound(scale_factor);
    if (it == reps_.end())
      --it;
    return &*it;
  }
  CefRefPtr<CefBinaryValue> Encode(float scale_factor,
                                   const char* format,
                                   int quality,
                                   bool with_transparency,
                                   int& pixel_width,
                                   int& pixel_height) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto* rep = Closest(scale_factor);
    if (!rep)
      return nullptr;
    QImage image = rep->second;
    // RGB32 has no alpha, so the encoder writes an opaque image. The conversion makes a new image
    // and leaves the stored one as it is.
    if (!with_transparency)
      image = image.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The sizes are set only after this succeeds, so a failed encoding leaves the caller's values
    // alone.
    if (!image.save(&buffer, format, quality))
      return nullptr;
    pixel_width = image.width();
    pixel_height = image.height();
    return CefBinaryValue::Create(bytes.constData(), bytes.size());
  }

  std::mutex lock_;
  // Keyed by scale factor; the ascending order is what GetWidth, GetHeight and Closest rely on.
  std::map<float, QImage> reps_;
  IMPLEMENT_REFCOUNTING(ImageImpl);
};

CefRefPtr<CefImage> ImageFrom(QImage image, uint32_t max_size) {
  if (image.isNull())
    return nullptr;
  // 0 means no limit. Images within the limit are not enlarged.
  if (max_size > 0 && (static_cast<uint32_t>(image.width()) > max_size ||
                       static_cast<uint32_t>(image.height()) > max_size)) {
    // The longer side is brought down to the limit and the other follows: 256 x 128 with a limit
    // of 64 becomes 64 x 32.
    image = image.scaled(max_size, max_size, Qt::KeepAspectRatio,
                         Qt::SmoothTransformation);
  }
  CefRefPtr<ImageImpl> result = new ImageImpl();
  // Cannot be refused: the image is not null, and a new ImageImpl has no bitmap at factor 1 yet.
  result->Add(1.0f, image);
  return result.get();
}

// Each path of BrowserDownloadImage ends here, so the callback hears the outcome on the UI thread.
// A null image means nothing could be fetched or decoded, whatever the status says.
void Answer(CefRefPtr<CefDownloadImageCallback> callback,
            const CefString& url,
            int status,
            CefRefPtr<CefImage> image) {
  PostTo(TID_UI, [callback, url, status, image]() {
    callback->OnDownloadImageFinished(url, status, image);
  });
}

}  // namespace

// Tries three sources in order: the favicon the page already has, the handler factory of a custom
// scheme, and the network for everything else.
void BrowserDownloadImage(CefRefPtr<BrowserImpl> browser,
                          const CefString& image_url,
                          bool is_favicon,
                          uint32_t max_image_size,
                          bool bypass_cache,
                          CefRefPtr<CefDownloadImageCallback> callback) {
  RunOn(TID_UI, [browser, image_url, is_favicon, max_image_size, callback]() {
    const QUrl url(QString::fromStdString(image_url.ToString()));
    // A closed browser only rules out the favicon shortcut below.
    QWebEnginePage* page = browser->IsClosed() ? nullptr : browser->page();
    // The engine already fetched the page's favicon.
    if (page && is_favicon && page->iconUrl() == url &&
        !page->icon().isNull()) {
      // An icon may hold several sizes, so one has to be asked for: the caller's limit, or 16
      // pixels when there is none.
      const int size =
          max_image_size > 0 ? static_cast<int>(max_image_size) : 16;
      QImage image = page->icon().pixmap(size, size).toImage();
      // No request is made on this path, so 200 is reported as for a successful one.
      Answer(callback, image_url, 200, ImageFrom(image, max_image_size));
      return;
    }
    const std::string scheme = url.scheme().toLower().toStdString();
    const auto customs = CustomSchemeNames();
    if (std::find(customs.begin(), customs.end(), scheme) != customs.end()) {
      // Served by the scheme's factory, as a page request would be.
      CefRefPtr<RequestContextImpl> context = browser->request_context();
      const std::string host = url.host().toLower().toStdString();
      // The request context's own factory goes before the global one, so a context can override a
      // scheme for its browsers.
      CefRefPtr<CefSchemeHandlerFactory> factory =
          context->state()->FindFactory(scheme, host);
      if (!factory)
        factory = FindGlobalFactory(scheme, host);
      CefRefPtr<RequestImpl> request = new RequestImpl();
      request->SetURL(image_url);
      request->SetResourceType(is_favicon ? RT_FAVICON : RT_IMAGE);
      // Set last, after the fields are filled in, so that the factory and its handler get a
      // finished request they cannot change.
      request->SetReadOnly(true);
      CefRefPtr<CefBrowser> b(browser.get());
      // The factory creates its handler on the IO thread, where CEF calls it, and this thread
      // waits for the result. Without a factory, or with one that declines, there is no handler
      // and the answer is 404.
      CefRefPtr<CefResourceHandler> handler =
          factory ? RunOnIOAndWait<CefRefPtr<CefResourceHandler>>(
                        [factory, b, scheme, request]() {
                          return factory->Create(b, b->GetMainFrame(), scheme,
                                                 request.get());
                        },
                        nullptr)
                  : nullptr;
      if (!handler) {
        Answer(callback, image_url, 404, nullptr);
        return;
      }
      RunResourceHandler(
          handler, request.get(),
          [callback, image_url, max_image_size](const ResourceResult& r) {
            QImage image;
            if (r.ok)
              image.loadFromData(QByteArray::fromStdString(r.body));
            // A successful result without a status counts as 200, and a failed one gives 0. A
            // handler that answers 404 with a body is still successful here: its status is passed
            // on and the body is decoded if it is an image.
            Answer(callback, image_url, r.ok ? (r.status ? r.status : 200) : 0,
                   ImageFrom(image, max_image_size));
          });
      return;
    }
    static QNetworkAccessManager* network = new QNetworkAccessManager();
    // The reply belongs to this request alone and is released in its own finished handler.
    QNetworkReply* reply = network->get(QNetworkRequest(url));
    QObject::connect(
        reply, &QNetworkReply::finished, reply,
        [reply, callback, image_url, max_image_size]() {
          // Without an HTTP response, as when the host cannot be reached, the attribute is not set
          // and the status is 0.
          const int status =
              reply->attribute(QNetworkRequest::HttpStatusCodeAttribute)
                  .toInt();
          QImage image;
          // After an error the image stays null, so the callback gets the status with no image.
          if (reply->error() == QNetworkReply::NoError)
            image.loadFromData(reply->readAll());
          Answer(callback, image_url, status, ImageFrom(image, max_image_size));
          // Deferred, because the reply is still emitting its finished signal at this point.
          reply->deleteLater();
        });
  });
}

}  // namespace cefqt

CefRefPtr<CefImage> CefImage::CreateImage() {
  // The image starts empty; the caller fills it with AddBitmap, AddPNG or AddJPEG.
  return new cefqt::ImageImpl();
}
