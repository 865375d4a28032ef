// The "pennyloom" URL-to-file map, and what it serves from the bundles,
// traversal attempts included.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "pennyloom/browser/client/pennyloom_colossix_scheme_handler.h"

namespace {

namespace colossix = client::pennyloom_colossix;

// Checks how a URL becomes a file and then its contents. Tables of cases feed GetPathFromURL and
// GetMimeType directly, without touching the disk; the fixture after them builds a small resource
// folder and goes through LoadBundleResource, which gives back data and a MIME type. A mapped path
// is relative to a bundle, and the prefix INTERNAL: marks files of the internal one. An empty path
// means the URL is refused, and the page name is filled only for URLs shown by the internal shell.
struct MapCase {
  const char* url;
  const char* path;  // "" when refused
  // Expected page name for the internal shell, or "" when the URL is a plain file or is refused.
  const char* page;
};

class UrlToFileMapTest : public testing::TestWithParam<MapCase> {};

TEST_P(UrlToFileMapTest, MapsOrRefuses) {
  // A leftover value shows that the call overwrites the page name in every case, also when it
  // refuses the URL or finds no page.
  std::string page = "stale";
  EXPECT_EQ(GetParam().path, colossix::GetPathFromURL(GetParam().url, page))
      << GetParam().url;
  EXPECT_EQ(GetParam().page, page) << GetParam().url;
}

// The host picks the default file: app/ gives index.html, search/ gives search-results.html. Query
// and fragment are dropped, so blocking?x=1#top gives the page "blocking"; the overlay view on the
// tabs host is the exception that changes the file. A trailing slash is ignored for history but
// kept for startpage, which then maps to "startpage/". Escapes are decoded before the checks, so
// %2e%2e is refused like "..", and so is any other double dot, even inside the name a..b.js.
INSTANTIATE_TEST_SUITE_P(
    Urls,
    UrlToFileMapTest,
    testing::Values(
        MapCase{"pennyloom://app/startpage", "startpage.html", ""},
        MapCase{"pennyloom://app/history", "INTERNAL:internal.html", "history"},
        MapCase{"pennyloom://app/history/", "INTERNAL:internal.html",
                "history"},
        MapCase{"pennyloom://app/blocking?x=1#top", "INTERNAL:internal.html",
                "blocking"},
        MapCase{"pennyloom://app/", "index.html", ""},
        MapCase{"pennyloom://app", "index.html", ""},
        MapCase{"pennyloom://app/?view=cef-sidebar-product", "index.html", ""},
        MapCase{"pennyloom://search/?q=shoes", "search-results.html", ""},
        MapCase{"pennyloom://tabs/", "tabs.html", ""},
        MapCase{"pennyloom://omnibar/", "omnibar.html", ""},
        MapCase{"pennyloom://omnibar-dropdown/", "omnibar-dropdown.html", ""},
        MapCase{"pennyloom://tabs/?view=cef-expedition-overlay-v2",
                "INTERNAL:expedition-overlay-v2.html", ""},
        MapCase{"pennyloom://omnibar/app.js", "app.js", ""},
        MapCase{"pennyloom://app/startpage/?x", "startpage/", ""},
        MapCase{"pennyloom://app/css/site%20main.css", "css/site main.css", ""},
        // Refused: outside the scheme, traversal, encoded traversal,
        // encoded separators that make an absolute path, backslashes, NUL.
        MapCase{"https://app/startpage", "", ""},
        MapCase{"pennyloom-colossix://app/startpage", "", ""},
        MapCase{"pennyloom://app/../secret.txt", "", ""},
        MapCase{"pennyloom://app/a..b.js", "", ""},
        MapCase{"pennyloom://app/%2e%2e/secret.txt", "", ""},
        MapCase{"pennyloom://app/%2E%2E%2Fsecret.txt", "", ""},
        MapCase{"pennyloom://app/css/%2e%2e%2f%2e%2e%2fsecret.txt", "", ""},
        MapCase{"pennyloom://app/%2Fetc%2Fpasswd", "", ""},
        MapCase{"pennyloom://app//etc/passwd", "", ""},
        MapCase{"pennyloom://app/css%5c..%5csecret.txt", "", ""},
        MapCase{"pennyloom://app/css\\app.css", "", ""},
        MapCase{"pennyloom://app/index.html%00.png", "", ""},
        // Decoded once only: a doubly encoded dot pair stays a name.
        MapCase{"pennyloom://app/%252e%252e/x", "%2e%2e/x", ""}));

struct MimeCase {
  const char* path;
  const char* mime_type;
};

class MimeTypeTest : public testing::TestWithParam<MimeCase> {};

TEST_P(MimeTypeTest, FollowsTheExtension) {
  EXPECT_EQ(GetParam().mime_type, colossix::GetMimeType(GetParam().path));
}

// Case does not matter (Data.JSON), and a name without an extension or with an unlisted one, such
// as archive.tar.gz, falls back to application/octet-stream.
INSTANTIATE_TEST_SUITE_P(
    Paths,
    MimeTypeTest,
    testing::Values(MimeCase{"index.html", "text/html"},
                    MimeCase{"Data.JSON", "application/json"},
                    MimeCase{"app.mjs", "application/javascript"},
                    MimeCase{"logo.svg", "image/svg+xml"},
                    MimeCase{"font.woff2", "font/woff2"},
                    MimeCase{"README", "application/octet-stream"},
                    MimeCase{"archive.tar.gz", "application/octet-stream"}));

// A resource folder with the two bundles and a secret next to them.
class BundleResourceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    root_ = dir_.path().toStdString();
    const std::string resources = root_ + "/Resources";
    // Parents come before children: mkdir makes one level at a time, and the file streams below
    // create no folders.
    mkdir(resources.c_str(), 0755);
    mkdir((resources + "/Colossix.bundle").c_str(), 0755);
    mkdir((resources + "/Colossix.bundle/css").c_str(), 0755);
    mkdir((resources + "/PennyloomInternal.bundle").c_str(), 0755);
    Write(resources + "/Colossix.bundle/index.html", "<p>app</p>");
    Write(resources + "/Colossix.bundle/css/app.css", "body{}");
    // Exists but has no content, which the loader treats like a missing file.
    Write(resources + "/Colossix.bundle/empty.js", "");
    // The second <head> is deliberate test data: it shows that the page script is inserted once,
    // after the first one.
    Write(resources + "/PennyloomInternal.bundle/internal.html",
          "<html><head><title>x</title></head><head></html>");
    // Only the internal bundle has this file, so serving it proves the fallback from the web
    // application's bundle.
    Write(resources + "/PennyloomInternal.bundle/startpage.html", "<p>s</p>");
    // One level above the bundles, where a single "../" would reach it; outside.txt lies one level
    // higher still.
    Write(resources + "/secret.txt", "secret");
    Write(root_ + "/outside.txt", "outside");
    // A link inside the bundle that leads out of it.
    symlink((root_ + "/outside.txt").c_str(),
            (resources + "/Colossix.bundle/link.txt").c_str());
    resources_ = resources;
  }

  static void Write(const std::string& path, const std::string& data) {
    // The temporary stream is closed at the end of the statement, so the data is in the file
    // before anything reads it.
    std::ofstream(path, std::ios::binary) << data;
  }

  bool Load(const std::string& url, std::string* data, std::string* mime) {
    return colossix::LoadBundleResource(resources_, url, data, mime);
  }

  // Removes the folder with everything in it when the fixture is destroyed, so each test builds
  // its own.
  QTemporaryDir dir_;
  std::string root_;
  std::string resources_;
};

TEST_F(BundleResourceTest, ServesFilesOfTheBundles) {
  std::string data, mime;
  ASSERT_TRUE(Load("pennyloom://app/", &data, &mime));
  EXPECT_EQ("<p>app</p>", data);
  EXPECT_EQ("text/html", mime);

  // The tabs host shares the app host's bundle; the host matters for the default page, not for
  // where named files come from.
  ASSERT_TRUE(Load("pennyloom://tabs/css/app.css", &data, &mime));
  EXPECT_EQ("body{}", data);
  EXPECT_EQ("text/css", mime);

  // Missing from the web application's bundle: the internal one has it.
  ASSERT_TRUE(Load("pennyloom://app/startpage", &data, &mime));
  EXPECT_EQ("<p>s</p>", data);
}

TEST_F(BundleResourceTest, InternalShellLearnsItsPage) {
  std::string data, mime;
  ASSERT_TRUE(Load("pennyloom://app/history", &data, &mime));
  // The script stands before everything else in the head, so the page name is set before any later
  // script of the shell runs.
  EXPECT_EQ(
      "<html><head><script>window.__INTERNAL_PAGE__='history';</script>"
      "<title>x</title></head><head></html>",
      data);
  EXPECT_EQ("text/html", mime);
}

TEST_F(BundleResourceTest, RefusesWhatLiesOutsideOrIsEmpty) {
  // The first four try to climb out or to form an absolute path. link.txt is a harmless name, so
  // its refusal depends on where the link leads. The others are an empty file, a folder, and a
  // name found in neither bundle.
  for (const char* url : {
           "pennyloom://app/%2e%2e/secret.txt",
           "pennyloom://app/..%2fsecret.txt",
           "pennyloom://app/%2F..%2Foutside.txt",
           "pennyloom://app//secret.txt",
           "pennyloom://app/link.txt",
           "pennyloom://app/empty.js",
           "pennyloom://app/css",
           "pennyloom://app/missing.js",
       }) {
    std::string data = "untouched", mime = "untouched";
    EXPECT_FALSE(Load(url, &data, &mime)) << url;
    // A refusal must not alter the caller's data, so no part of a rejected file can show up there.
    EXPECT_EQ("untouched", data) << url;
  }
}

}  // namespace
