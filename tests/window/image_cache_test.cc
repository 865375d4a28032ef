/*
 * Checks that an image cache reads an id's pictures on the first request and answers later
 * requests from memory, failures included. Each test makes its own cache, so its first request has
 * to go to the files. Load turns the callback-based LoadImages into a call that waits, and reports
 * whether the answer came without waiting. Some tests then add or delete files between two
 * requests, so that the second result shows whether the cache or the disk was used.
 */
#include "pennyloom/browser/window/image_cache.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "window_test_util.h"

namespace client {
namespace {

namespace fs = std::filesystem;
using window_test::RunUntil;

// Loads |requests| and waits for the answer.
ImageCache::ImageSet Load(scoped_refptr<ImageCache> cache,
                          const ImageCache::ImageInfoSet& requests,
                          bool* answered_at_once = nullptr) {
  // An unset optional means "no answer yet", which an empty ImageSet could not tell apart from a
  // real answer.
  std::optional<ImageCache::ImageSet> result;
  cache->LoadImages(
      requests,
      base::BindOnce([](std::optional<ImageCache::ImageSet>* out,
                        const ImageCache::ImageSet& images) { *out = images; },
                     &result));
  // This has to come before the wait: a value here means LoadImages ran the callback before it
  // returned. After RunUntil a slow answer would look the same.
  if (answered_at_once) {
    *answered_at_once = result.has_value();
  }
  EXPECT_TRUE(RunUntil([&result] { return result.has_value(); }));
  // If the wait ends without an answer, the test is marked as failed but goes on with an empty
  // set.
  return result.value_or(ImageCache::ImageSet());
}

// Gives an empty string when the file cannot be opened, so a missing resource shows up later as an
// image that does not load.
std::string ReadResource(const std::string& name) {
  std::ifstream file(std::string(PENNYLOOM_RESOURCES_DIR) + "/" + name,
                     std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(ImageCacheTest, DefaultImagesLoadWithBothScalesAndAreShared) {
  scoped_refptr<ImageCache> cache = new ImageCache();
  const ImageCache::ImageInfoSet requests = {
      ImageCache::ImageInfo::Create2x("menu_icon"),
      ImageCache::ImageInfo::Create2x("window_icon")};

  // Starts as the opposite of the expected value, so the check passes only if Load has written to
  // it.
  bool at_once = true;
  const ImageCache::ImageSet images = Load(cache, requests, &at_once);
  EXPECT_FALSE(at_once);  // Read on the file thread.
  ASSERT_EQ(2u, images.size());
  for (const auto& image : images) {
    ASSERT_TRUE(image);
    EXPECT_EQ(16u, image->GetWidth());
    EXPECT_EQ(16u, image->GetHeight());
    EXPECT_TRUE(image->HasRepresentation(1.0f));
    EXPECT_TRUE(image->HasRepresentation(2.0f));
  }

  // Cached ids are answered at once, with the same objects.
  const ImageCache::ImageSet again = Load(cache, requests, &at_once);
  EXPECT_TRUE(at_once);
  ASSERT_EQ(2u, again.size());
  EXPECT_TRUE(again[0]->IsSame(images[0]));
  EXPECT_TRUE(cache->GetCachedImage("window_icon")->IsSame(images[1]));
}

// One combination of files and its expected outcome. The 1x file is required and the 2x file
// optional: "missing_2x" still gives an image, "missing_1x" gives none although its 2x file
// exists.
struct FileCase {
  const char* name;
  const char* file_1x;  // Written from the menu icon's 1x picture, or null.
  const char* file_2x;  // Written from its 2x picture, or null.
  bool expect_image;
  // Compared only when an image came back, so it has no effect in rows where expect_image is
  // false.
  bool expect_2x;
};

class ImageCacheFileTest : public testing::TestWithParam<FileCase> {};

TEST_P(ImageCacheFileTest, LoadsWhatCanBeReadAndCachesFailures) {
  const FileCase& c = GetParam();
  const fs::path dir = fs::path(getenv("HOME")) / c.name;
  fs::create_directories(dir);
  // The request needs both paths even when a file is left out. For "missing_2x", path_2x ends in
  // b.png, which is never written.
  const std::string path_1x = (dir / (c.file_1x ? c.file_1x : "a.png"));
  const std::string path_2x = (dir / (c.file_2x ? c.file_2x : "b.png"));
  if (c.file_1x) {
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // the cache reads it.
    std::ofstream(path_1x, std::ios::binary)
        << ReadResource("menu_icon.1x.png");
  }
  if (c.file_2x) {
    std::ofstream(path_2x, std::ios::binary)
        << ReadResource("menu_icon.2x.png");
  }

  scoped_refptr<ImageCache> cache = new ImageCache();
  const ImageCache::ImageInfoSet requests = {ImageCache::ImageInfo::Create2x(
      c.name, path_1x, path_2x, /*internal=*/false)};
  const ImageCache::ImageSet images = Load(cache, requests);
  ASSERT_EQ(1u, images.size());
  EXPECT_EQ(c.expect_image, !!images[0]);
  if (images[0]) {
    EXPECT_TRUE(images[0]->HasRepresentation(1.0f));
    EXPECT_EQ(c.expect_2x, images[0]->HasRepresentation(2.0f));
  }

  // A failure stays cached: asked again, the files are not read again.
  fs::remove_all(dir);
  bool at_once = false;
  const ImageCache::ImageSet again = Load(cache, requests, &at_once);
  EXPECT_TRUE(at_once);
  EXPECT_EQ(c.expect_image, !!again[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Files,
    ImageCacheFileTest,
    testing::Values(
        FileCase{"both", "icon.1x.png", "icon.2x.png", true, true},
        FileCase{"upper_case_extension", "ICON.PNG", "ICON2X.PNG", true, true},
        FileCase{"missing_2x", "icon.1x.png", nullptr, true, false},
        FileCase{"missing_1x", nullptr, "icon.2x.png", false, false},
        FileCase{"unknown_type", "icon.gif", "icon2.gif", false, false}),
    [](const testing::TestParamInfo<FileCase>& info) {
      // The name also serves as directory and image id. GoogleTest needs it unique, with only
      // letters, digits and underscores.
      return std::string(info.param.name);
    });

TEST(ImageCacheTest, ForceReloadReadsTheFilesAgain) {
  const fs::path dir = fs::path(getenv("HOME")) / "force_reload";
  fs::create_directories(dir);
  const std::string path_1x = dir / "late.1x.png";
  const std::string path_2x = dir / "late.2x.png";

  scoped_refptr<ImageCache> cache = new ImageCache();
  ImageCache::ImageInfo request =
      ImageCache::ImageInfo::Create2x("late", path_1x, path_2x, false);
  // Neither file exists yet, so this request puts a failure in the cache.
  EXPECT_FALSE(Load(cache, {request})[0]);

  std::ofstream(path_1x, std::ios::binary) << ReadResource("menu_icon.1x.png");
  std::ofstream(path_2x, std::ios::binary) << ReadResource("menu_icon.2x.png");
  EXPECT_FALSE(Load(cache, {request})[0]);  // Still the cached failure.
  // The flag belongs to the request, not the cache: the same id and paths now succeed because the
  // files written above are read.
  request.force_reload_ = true;
  EXPECT_TRUE(Load(cache, {request})[0]);
}

TEST(ImageCacheTest, MissingImageIsReplacedByDrawnStandIn) {
  scoped_refptr<ImageCache> cache = new ImageCache();
  const ImageCache::ImageInfoSet requests = {
      ImageCache::ImageInfo::Create2x("no_such_image"),
      ImageCache::ImageInfo::Create2x("window_icon")};
  const ImageCache::ImageSet images = Load(cache, requests);
  // Results stand in request order, and a failed id keeps its place as a null entry.
  ASSERT_FALSE(images[0]);
  ASSERT_TRUE(images[1]);

  CefRefPtr<CefImage> stand_in =
      ImageCache::CreateFallbackImage("no_such_image");
  ASSERT_TRUE(stand_in);
  EXPECT_EQ(16u, stand_in->GetWidth());
  EXPECT_TRUE(stand_in->HasRepresentation(2.0f));

  cache->ReplaceMissingImage("no_such_image", stand_in);
  EXPECT_TRUE(cache->GetCachedImage("no_such_image")->IsSame(stand_in));

  // A good image is never replaced.
  cache->ReplaceMissingImage("window_icon",
                             ImageCache::CreateFallbackImage("window_icon"));
  EXPECT_TRUE(cache->GetCachedImage("window_icon")->IsSame(images[1]));
}

}  // namespace
}  // namespace client
