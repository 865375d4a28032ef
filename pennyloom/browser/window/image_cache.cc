/*
 * Loads images by id and keeps the results in a map that is touched only on the UI thread.
 * LoadImages looks the ids up there; if some are missing, LoadMissing reads their files on the
 * file thread, and UpdateCache, back on the UI thread, decodes the bytes, stores the images and
 * runs the callback. The lists passed between these steps run parallel to the request list, so
 * index i means the same request throughout. An image that could not be made is stored as null.
 * The fallback pictures are drawn in memory and involve no files.
 */
#include "pennyloom/browser/window/image_cache.h"

#include <cstdint>
#include <utility>

#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "shared/browser/file_util.h"
#include "shared/browser/resource_util.h"

namespace client {

namespace {

const char kExtensionPNG[] = "png";
const char kExtensionJPG[] = "jpg";
const char kExtensionJPEG[] = "jpeg";

// Changes only A to Z, whatever the locale; other bytes pass through as they are.
std::string AsciiLower(std::string value) {
  for (char& c : value) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return value;
}

// Premultiplied BGRA pixel.
uint32_t Pixel(uint8_t r, uint8_t g, uint8_t b) {
  // Alpha is always FF, so the premultiplied color equals the plain one. Pixel(0x2E, 0x7D, 0xD1)
  // gives 0xFF2E7DD1, which little-endian memory holds as D1 7D 2E FF: blue, green, red, alpha.
  return 0xFF000000u | (static_cast<uint32_t>(r) << 16) |
         (static_cast<uint32_t>(g) << 8) | b;
}

// Draws the stand-in picture for |image_id| into a size x size bitmap:
// three bars for the menu icon, a framed square for anything else.
std::vector<uint32_t> DrawFallback(const std::string& image_id, int size) {
  // Zero is fully transparent, so whatever isn't drawn below lets the background through.
  std::vector<uint32_t> pixels(static_cast<size_t>(size * size), 0u);
  // All positions are multiples of this unit, so |size| should be a multiple of 16; below 16 the
  // unit would be 0.
  const int unit = size / 16;  // 1 at 1x, 2 at 2x.
  const uint32_t ink = Pixel(0x44, 0x44, 0x44);
  if (image_id == "menu_icon") {
    for (int bar = 0; bar < 3; ++bar) {
      // At size 16 the bars cover rows 3-4, 7-8 and 11-12, columns 2 to 13. At size 32 these
      // double to rows 6-9, 14-17 and 22-25, columns 4 to 27.
      const int top = (3 + bar * 4) * unit;
      for (int y = top; y < top + 2 * unit; ++y) {
        for (int x = 2 * unit; x < size - 2 * unit; ++x) {
          pixels[y * size + x] = ink;
        }
      }
    }
    return pixels;
  }
  const uint32_t fill = Pixel(0x2E, 0x7D, 0xD1);
  for (int y = unit; y < size - unit; ++y) {
    for (int x = unit; x < size - unit; ++x) {
      // One unit of margin stays transparent and the next unit is the frame. At size 16 the frame
      // runs along rows and columns 1 and 14, around a 12x12 fill.
      const bool edge = y < 2 * unit || y >= size - 2 * unit || x < 2 * unit ||
                        x >= size - 2 * unit;
      pixels[y * size + x] = edge ? ink : fill;
    }
  }
  return pixels;
}

}  // namespace

// What one request carries from the file thread to the UI thread: either an image that was already
// cached, or undecoded file bytes with their type and scale. With neither, the result is a null
// image.
struct ImageCache::ImageContent {
  ImageContent() = default;

  struct RepContent {
    RepContent(ImageType type, float scale_factor, const std::string& contents)
        : type_(type), scale_factor_(scale_factor), contents_(contents) {}

    ImageType type_;
    float scale_factor_;
    std::string contents_;
  };
  using RepContentSet = std::vector<RepContent>;
  RepContentSet contents_;

  // Set when the image came from the cache instead of the files.
  CefRefPtr<CefImage> image_;
};

ImageCache::ImageRep::ImageRep(const std::string& path, float scale_factor)
    : path_(path), scale_factor_(scale_factor) {
  DCHECK(!path_.empty());
  DCHECK_GT(scale_factor_, 0.0f);
}

ImageCache::ImageInfo::ImageInfo(const std::string& id,
                                 const ImageRepSet& reps,
                                 bool internal,
                                 bool force_reload)
    : id_(id), reps_(reps), internal_(internal), force_reload_(force_reload) {
  DCHECK(!id_.empty());
  DCHECK(!reps_.empty());
}

// static
ImageCache::ImageInfo ImageCache::ImageInfo::Create2x(
    const std::string& id,
    const std::string& path_1x,
    const std::string& path_2x,
    bool internal) {
  ImageRepSet reps;
  reps.push_back(ImageRep(path_1x, 1.0f));
  reps.push_back(ImageRep(path_2x, 2.0f));
  // Without a forced reload an existing cache entry is used, even one that records a failure.
  return ImageInfo(id, reps, internal, false);
}

// static
ImageCache::ImageInfo ImageCache::ImageInfo::Create2x(const std::string& id) {
  return Create2x(id, id + ".1x.png", id + ".2x.png", /*internal=*/true);
}

ImageCache::ImageCache() = default;

ImageCache::~ImageCache() {
  CEF_REQUIRE_UI_THREAD();
}

void ImageCache::LoadImages(const ImageInfoSet& image_info,
                            LoadImagesCallback callback) {
  DCHECK(!image_info.empty());
  DCHECK(!callback.is_null());

  // The map may be read only on the UI thread, so a call from elsewhere posts itself there.
  // Binding |this| holds a reference, which keeps the cache alive until the task has run.
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI,
                base::BindOnce(&ImageCache::LoadImages, this, image_info,
                               base::Passed(std::move(callback))));
    return;
  }

  ImageSet images;
  bool missing_images = false;

  for (const auto& info : image_info) {
    auto it = image_map_.find(info.id_);
    if (it != image_map_.end() && info.force_reload_) {
      // The old entry has to go first: UpdateCache inserts without replacing and would otherwise
      // keep the old image.
      image_map_.erase(it);
      it = image_map_.end();
    }
    if (it != image_map_.end()) {
      // Cached, possibly as a failed (null) image.
      images.push_back(it->second);
    } else {
      // The null holds this request's place. With A cached and B not, |images| is {A, null}, and
      // LoadMissing reads files for B alone.
      images.push_back(nullptr);
      missing_images = true;
    }
  }

  if (missing_images) {
    // Reading files can block, so it is kept off the UI thread. The callback is moved along
    // because it can run only once.
    CefPostTask(TID_FILE_USER_BLOCKING,
                base::BindOnce(&ImageCache::LoadMissing, this, image_info,
                               images, base::Passed(std::move(callback))));
  } else {
    // With everything cached, a caller on the UI thread gets its callback before LoadImages
    // returns and must be ready for that.
    std::move(callback).Run(images);
  }
}

CefRefPtr<CefImage> ImageCache::GetCachedImage(const std::string& image_id) {
  CEF_REQUIRE_UI_THREAD();
  DCHECK(!image_id.empty());

  // Uses find rather than operator[], which would add a null entry that LoadImages would then take
  // for a failed load. A null result can mean a failed image or an unknown id.
  auto it = image_map_.find(image_id);
  if (it != image_map_.end()) {
    return it->second;
  }
  return nullptr;
}

void ImageCache::ReplaceMissingImage(const std::string& image_id,
                                     CefRefPtr<CefImage> image) {
  CEF_REQUIRE_UI_THREAD();
  DCHECK(!image_id.empty());

  // operator[] creates a null entry for an unknown id, so the one test below covers both a failed
  // and a never requested image.
  CefRefPtr<CefImage>& entry = image_map_[image_id];
  if (!entry) {
    entry = image;
  }
}

// static
CefRefPtr<CefImage> ImageCache::CreateFallbackImage(
    const std::string& image_id) {
  CefRefPtr<CefImage> image = CefImage::CreateImage();
  for (int scale = 1; scale <= 2; ++scale) {
    // 16x16 pixels (1024 bytes) at 1x, then 32x32 (4096 bytes) at 2x. The image isn't put in the
    // cache here; ReplaceMissingImage can do that.
    const int size = 16 * scale;
    const std::vector<uint32_t> pixels = DrawFallback(image_id, size);
    if (!image->AddBitmap(static_cast<float>(scale), size, size,
                          CEF_COLOR_TYPE_BGRA_8888,
                          CEF_ALPHA_TYPE_PREMULTIPLIED, pixels.data(),
                          pixels.size() * sizeof(uint32_t))) {
      LOG(ERROR) << "Failed to draw fallback image " << image_id;
      return nullptr;
    }
  }
  return image;
}

// static
ImageCache::ImageType ImageCache::GetImageType(const std::string& path) {
  // Judged by name alone, without regard to case: "logo.JPG" is TYPE_JPEG. The file's contents are
  // not looked at.
  const std::string ext = AsciiLower(file_util::GetFileExtension(path));
  if (ext.empty()) {
    return TYPE_NONE;
  }
  if (ext == kExtensionPNG) {
    return TYPE_PNG;
  }
  if (ext == kExtensionJPG || ext == kExtensionJPEG) {
    return TYPE_JPEG;
  }
  return TYPE_NONE;
}

void ImageCache::LoadMissing(const ImageInfoSet& image_info,
                             const ImageSet& images,
                             LoadImagesCallback callback) {
  CEF_REQUIRE_FILE_USER_BLOCKING_THREAD();
  // The two lists are read with one index, so a difference in length would pair images with the
  // wrong ids.
  DCHECK_EQ(image_info.size(), images.size());

  ImageContentSet contents;
  for (size_t i = 0; i < image_info.size(); ++i) {
    ImageContent content;
    if (images[i]) {
      // Already in the cache: carry it over.
      content.image_ = images[i];
    } else {
      LoadImageContents(image_info[i], &content);
    }
    contents.push_back(std::move(content));
  }

  // Decoding and storing happen on the UI thread, where the map may be changed.
  CefPostTask(TID_UI,
              base::BindOnce(&ImageCache::UpdateCache, this, image_info,
                             contents, base::Passed(std::move(callback))));
}

// static
bool ImageCache::LoadImageContents(const ImageInfo& info,
                                   ImageContent* content) {
  CEF_REQUIRE_FILE_USER_BLOCKING_THREAD();

  // Representations are read in the order listed, and reading stops at the first one that fails;
  // the log names its path.
  for (const auto& rep : info.reps_) {
    ImageType rep_type;
    std::string rep_contents;
    if (!LoadImageContents(rep.path_, info.internal_, &rep_type,
                           &rep_contents)) {
      LOG(ERROR) << "Failed to load image " << info.id_ << " from path "
                 << rep.path_;
      return false;
    }
    content->contents_.push_back(
        ImageContent::RepContent(rep_type, rep.scale_factor_, rep_contents));
  }
  return true;
}

// static
bool ImageCache::LoadImageContents(const std::string& path,
                                   bool internal,
                                   ImageType* type,
                                   std::string* contents) {
  CEF_REQUIRE_FILE_USER_BLOCKING_THREAD();

  *type = GetImageType(path);
  // Checked before any reading, so a file of an unsupported kind is never opened.
  if (*type == TYPE_NONE) {
    return false;
  }

  // An internal path names a bundled resource; otherwise it is an ordinary file system path.
  if (internal) {
    if (!LoadBinaryResource(path.c_str(), *contents)) {
      return false;
    }
  } else if (!file_util::ReadFileToString(path, contents)) {
    return false;
  }

  // An empty file counts as a failure, since there is nothing to decode.
  return !contents->empty();
}

void ImageCache::UpdateCache(const ImageInfoSet& image_info,
                             const ImageContentSet& contents,
                             LoadImagesCallback callback) {
  CEF_REQUIRE_UI_THREAD();
  DCHECK_EQ(image_info.size(), contents.size());

  ImageSet images;
  for (size_t i = 0; i < image_info.size(); ++i) {
    // Came from the cache, so it is passed on without being decoded or stored again.
    if (contents[i].image_) {
      images.push_back(contents[i].image_);
      continue;
    }
    // May be null, and the null is stored too. Later requests for that id alone then skip the
    // files until a forced reload or ReplaceMissingImage changes the entry.
    CefRefPtr<CefImage> image = CreateImage(image_info[i].id_, contents[i]);
    images.push_back(image);
    // Never replaces: a concurrent load of the same id keeps the first entry.
    image_map_.insert(std::make_pair(image_info[i].id_, image));
  }

  std::move(callback).Run(images);
}

// static
CefRefPtr<CefImage> ImageCache::CreateImage(const std::string& image_id,
                                            const ImageContent& content) {
  CEF_REQUIRE_UI_THREAD();

  // Nothing was read for this image.
  if (content.contents_.empty()) {
    return nullptr;
  }

  CefRefPtr<CefImage> image = CefImage::CreateImage();
  for (const auto& rep : content.contents_) {
    // Anything other than PNG is JPEG here, because LoadImageContents turns away TYPE_NONE.
    const bool added =
        rep.type_ == TYPE_PNG
            ? image->AddPNG(rep.scale_factor_, rep.contents_.data(),
                            rep.contents_.size())
            : image->AddJPEG(rep.scale_factor_, rep.contents_.data(),
                             rep.contents_.size());
    // One representation that can't be decoded discards the whole image, including those already
    // added.
    if (!added) {
      LOG(ERROR) << "Failed to create image " << image_id
                 << (rep.type_ == TYPE_PNG ? " for PNG@" : " for JPG@")
                 << rep.scale_factor_;
      return nullptr;
    }
  }
  return image;
}

}  // namespace client
