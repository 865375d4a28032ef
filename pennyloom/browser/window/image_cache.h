#ifndef PENNYLOOM_BROWSER_WINDOW_IMAGE_CACHE_H_
#define PENNYLOOM_BROWSER_WINDOW_IMAGE_CACHE_H_

#include <map>
#include <string>
#include <vector>

#include "include/base/cef_callback.h"
#include "include/base/cef_ref_counted.h"
#include "include/cef_image.h"
#include "include/wrapper/cef_helpers.h"

namespace client {

// Loads the window images from the bundle's resources once and keeps them,
// keyed by id, for every window of the process. Reference counted; the last
// reference may go on any thread but the object always dies on the UI thread.
class ImageCache
    : public base::RefCountedThreadSafe<ImageCache, CefDeleteOnUIThread> {
 public:
  ImageCache();

  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  // The kind of file a representation is read from, by its extension.
  enum ImageType {
    TYPE_NONE,
    TYPE_PNG,
    TYPE_JPEG,
  };

  // One representation of an image: a file and its scale factor.
  struct ImageRep {
    ImageRep(const std::string& path, float scale_factor);

    // Internal images have a path relative to the bundle's resource folder.
    std::string path_;
    float scale_factor_;
  };
  using ImageRepSet = std::vector<ImageRep>;

  // One image request.
  struct ImageInfo {
    ImageInfo(const std::string& id,
              const ImageRepSet& reps,
              bool internal,
              bool force_reload);

    // "<id>.1x.png" and "<id>.2x.png" from the bundle's resource folder.
    static ImageInfo Create2x(const std::string& id);
    static ImageInfo Create2x(const std::string& id,
                              const std::string& path_1x,
                              const std::string& path_2x,
                              bool internal);

    std::string id_;
    ImageRepSet reps_;
    bool internal_;
    bool force_reload_;
  };
  using ImageInfoSet = std::vector<ImageInfo>;

  using ImageSet = std::vector<CefRefPtr<CefImage>>;
  using LoadImagesCallback =
      base::OnceCallback<void(const ImageSet& /*images*/)>;

  // Loads the requested images, from the cache where possible, and runs
  // |callback| on the UI thread with one image per request, in request order
  // (null where an image could not be made). May be called on any thread.
  void LoadImages(const ImageInfoSet& image_info, LoadImagesCallback callback);

  // The cached image for |image_id|, or null. UI thread only.
  CefRefPtr<CefImage> GetCachedImage(const std::string& image_id);

  // Puts |image| in place of a cached image of |image_id| that failed to
  // load (or was never requested); a good cached image is kept. UI thread.
  void ReplaceMissingImage(const std::string& image_id,
                           CefRefPtr<CefImage> image);

  // A small stand-in picture for a default image whose files are missing,
  // drawn in memory with a 1x (16x16) and a 2x (32x32) representation.
  static CefRefPtr<CefImage> CreateFallbackImage(const std::string& image_id);

  static ImageType GetImageType(const std::string& path);

  // Checks that it runs on the UI thread; the reference count makes sure.
  ~ImageCache();

 private:
  struct ImageContent;
  using ImageContentSet = std::vector<ImageContent>;

  void LoadMissing(const ImageInfoSet& image_info,
                   const ImageSet& images,
                   LoadImagesCallback callback);
  static bool LoadImageContents(const ImageInfo& info, ImageContent* content);
  static bool LoadImageContents(const std::string& path,
                                bool internal,
                                ImageType* type,
                                std::string* contents);

  void UpdateCache(const ImageInfoSet& image_info,
                   const ImageContentSet& contents,
                   LoadImagesCallback callback);
  static CefRefPtr<CefImage> CreateImage(const std::string& image_id,
                                         const ImageContent& content);

  // Only accessed on the UI thread.
  using ImageMap = std::map<std::string, CefRefPtr<CefImage>>;
  ImageMap image_map_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_IMAGE_CACHE_H_
