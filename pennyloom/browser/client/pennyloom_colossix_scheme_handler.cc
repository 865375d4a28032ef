#include "pennyloom/browser/client/pennyloom_colossix_scheme_handler.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "include/base/cef_logging.h"
#include "include/cef_resource_handler.h"
#include "include/cef_response.h"
#include "include/cef_scheme.h"
#include "include/cef_task.h"
#include "shared/browser/file_util.h"
#include "shared/browser/resource_util.h"
#include "shared/common/string_util.h"

namespace client::pennyloom_colossix {

namespace {

const char kScheme[] = "pennyloom";
const char kSchemePrefix[] = "pennyloom://";
const char kExpeditionOverlayQuery[] = "view=cef-expedition-overlay";
const char kExpeditionOverlayPage[] = "expedition-overlay-v2.html";
const char kInternalPageShell[] = "internal.html";

constexpr size_t kChunkSize = 1 << 16;

// The page of a host when the URL names no file.
std::string HostPage(const std::string& host) {
  if (host == "tabs") {
    return "tabs.html";
  }
  if (host == "omnibar") {
    return "omnibar.html";
  }
  if (host == "omnibar-dropdown") {
    return "omnibar-dropdown.html";
  }
  if (host == "search") {
    return "search-results.html";
  }
  // Any other host, "app" included, opens the index page.
  return "index.html";
}

// The match is exact and case-sensitive. LoadBundleResource writes the matched name unescaped into
// a quoted script string, so a name added here must contain no quote or markup.
bool IsInternalPage(const std::string& path) {
  static const char* const kInternalPages[] = {
      "watching", "history", "bookmarks", "profiles", "settings", "blocking"};
  return std::find_if(std::begin(kInternalPages), std::end(kInternalPages),
                      [&](const char* page) { return path == page; }) !=
         std::end(kInternalPages);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Decodes %XX escapes once; a "%" not followed by two hex digits stays.
std::string PercentDecode(const std::string& text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Skipping the two digits keeps decoding to one pass: "%2e" becomes ".", but "%252e" becomes
    // "%2e" and stays so. The bound lets an escape end exactly at the end of the text, while
    // "100%" is copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    decoded.push_back(text[i]);
  }
  return decoded;
}

// Why a decoded path may not name a bundle file; null when it may.
const char* RefusalReason(const std::string& path) {
  // Any two adjacent dots are refused, even inside a name such as "a..b.js", so bundle files must
  // not be named that way.
  if (path.find("..") != std::string::npos) {
    return "path traversal";
  }
  if (path.find('\\') != std::string::npos) {
    return "backslash";
  }
  // The file calls take C strings and would stop at the NUL, opening a different name from the one
  // judged here.
  if (path.find('\0') != std::string::npos) {
    return "NUL byte";
  }
  if (!path.empty() && path[0] == '/') {
    return "absolute path";
  }
  return nullptr;
}

std::string CanonicalPath(const std::string& path) {
  char resolved[PATH_MAX];
  // realpath resolves symbolic links and needs the file to exist, so an empty result also stands
  // for a missing file.
  if (!::realpath(path.c_str(), resolved)) {
    return std::string();
  }
  return resolved;
}

// Reads |relative_path| from |bundle_dir| when its canonical path lies
// inside the bundle and it is a non-empty regular file.
bool ReadFromBundle(const std::string& bundle_dir,
                    const std::string& relative_path,
                    std::string* data) {
  const std::string canonical_bundle = CanonicalPath(bundle_dir);
  const std::string canonical_file =
      CanonicalPath(bundle_dir + "/" + relative_path);
  // The compared prefix includes the slash, so for a bundle at /r/web the file /r/web/a.js passes
  // and /r/web-old/a.js does not. As both paths are resolved, a link inside the bundle that points
  // outside it is refused too.
  if (canonical_bundle.empty() || canonical_file.empty() ||
      canonical_file.compare(0, canonical_bundle.size() + 1,
                             canonical_bundle + "/") != 0) {
    return false;
  }
  struct stat info;
  // Tested before opening, since opening a FIFO could block this thread.
  if (::stat(canonical_file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  FILE* file = std::fopen(canonical_file.c_str(), "rb");
  if (!file) {
    return false;
  }
  std::string contents;
  auto buffer = std::make_unique<char[]>(kChunkSize);
  size_t len;
  while ((len = std::fread(buffer.get(), 1, kChunkSize, file)) != 0) {
    contents.append(buffer.get(), len);
  }
  // fread returns 0 both at the end of the file and on an error, and the error flag must be read
  // before fclose. A partly read file is thus not served.
  const bool read_error = std::ferror(file) != 0;
  std::fclose(file);
  if (read_error || contents.empty()) {
    // An empty answer has nothing to serve.
    return false;
  }
  *data = std::move(contents);
  return true;
}

// Serves one "pennyloom" request from memory once Open has read its file.
class ColossixResourceHandler : public CefResourceHandler {
 public:
  ColossixResourceHandler() = default;

  bool Open(CefRefPtr<CefRequest> request,
            bool& handle_request,
            CefRefPtr<CefCallback> callback) override {
    // Open reads from disk, which would stall the browser on the UI or IO thread.
    CHECK(!CefCurrentlyOn(TID_UI) && !CefCurrentlyOn(TID_IO));
    // The answer is immediate either way.
    handle_request = true;

    const std::string url = request->GetURL().ToString();
    std::string resource_dir;
    if (!GetResourceDir(resource_dir)) {
      LOG(ERROR) << "The resource folder cannot be found";
      return false;
    }
    // With handle_request already true, returning false cancels the request, so a missing file
    // shows as a failed load and not as a 404 response.
    return LoadBundleResource(resource_dir, url, &data_, &mime_type_);
  }

  void GetResponseHeaders(CefRefPtr<CefResponse> response,
                          int64_t& response_length,
                          CefString& redirectUrl) override {
    CHECK(CefCurrentlyOn(TID_IO));
    response->SetMimeType(mime_type_);
    // Open has succeeded by the time headers are asked for, so there is no other status to report.
    response->SetStatus(200);
    CefResponse::HeaderMap headers;
    headers.insert(std::make_pair("Access-Control-Allow-Origin", "*"));
    response->SetHeaderMap(headers);
    response_length = static_cast<int64_t>(data_.size());
  }

  bool Read(void* data_out,
            int bytes_to_read,
            int& bytes_read,
            CefRefPtr<CefResourceReadCallback> callback) override {
    CHECK(!CefCurrentlyOn(TID_UI) && !CefCurrentlyOn(TID_IO));
    return ReadNextBytes(data_, offset_, data_out, bytes_to_read, bytes_read);
  }

  void Cancel() override { CHECK(CefCurrentlyOn(TID_IO)); }

 private:
  // Open fills the data and type before the engine asks for headers or bytes. The offset is a
  // member because one response can take several Read calls.
  std::string data_;
  std::string mime_type_;
  size_t offset_ = 0;

  IMPLEMENT_REFCOUNTING(ColossixResourceHandler);
  DISALLOW_COPY_AND_ASSIGN(ColossixResourceHandler);
};

class ColossixSchemeHandlerFactory : public CefSchemeHandlerFactory {
 public:
  ColossixSchemeHandlerFactory() = default;

  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefFrame> frame,
                                       const CefString& scheme_name,
                                       CefRefPtr<CefRequest> request) override {
    CHECK(CefCurrentlyOn(TID_IO));
    // Each handler holds the contents and read position of its own answer, so one can't be shared
    // between requests.
    return new ColossixResourceHandler();
  }

 private:
  IMPLEMENT_REFCOUNTING(ColossixSchemeHandlerFactory);
  DISALLOW_COPY_AND_ASSIGN(ColossixSchemeHandlerFactory);
};

}  // namespace

std::string GetPathFromURL(const std::string& url, std::string& page) {
  page.clear();
  // sizeof counts the terminating NUL, which is not part of the prefix.
  const size_t prefix_size = sizeof(kSchemePrefix) - 1;
  if (url.compare(0, prefix_size, kSchemePrefix) != 0) {
    return std::string();
  }

  const std::string rest = url.substr(prefix_size);
  const size_t slash = rest.find('/');
  const std::string host = rest.substr(0, slash);
  std::string path =
      slash == std::string::npos ? std::string() : rest.substr(slash + 1);

  while (!path.empty() && path.back() == '/') {
    path.pop_back();
  }

  std::string query;
  // Query and fragment are cut before decoding, so an escaped %3F or %23 stays part of the file
  // name. Both "a.html?x#y" and "a.html#y?x" end up as "a.html".
  const size_t question = path.find('?');
  if (question != std::string::npos) {
    query = path.substr(question + 1);
    path.resize(question);
  }
  const size_t hash = path.find('#');
  if (hash != std::string::npos) {
    path.resize(hash);
  }

  // Tested ahead of host and path, so this query opens the overlay page whatever they are. It may
  // stand anywhere among other parameters.
  if (query.find(kExpeditionOverlayQuery) != std::string::npos) {
    return std::string(kInternalBundlePrefix) + kExpeditionOverlayPage;
  }

  // The engine hands the path over encoded: decode it once, and judge the
  // decoded form, which is what names the file.
  path = PercentDecode(path);

  if (path.empty()) {
    return HostPage(host);
  }

  // Only under "app" are these names pages; under another host, "history" is looked up as a file.
  if (host == "app") {
    if (path == "startpage") {
      return "startpage.html";
    }
    if (IsInternalPage(path)) {
      page = path;
      return std::string(kInternalBundlePrefix) + kInternalPageShell;
    }
  }

  if (const char* reason = RefusalReason(path)) {
    if (path.find("..") != std::string::npos) {
      LOG(WARNING) << "ColossixSchemeHandler: Blocked path traversal attempt: "
                   << path;
    } else {
      LOG(WARNING) << "ColossixSchemeHandler: Blocked path (" << reason << ")";
    }
    return std::string();
  }
  return path;
}

std::string GetMimeType(const std::string& path) {
  // The last dot counts and case does not: "a.min.JS" gives ".js". In "v1.2/readme" the text after
  // the dot matches no entry, so it gets the fallback type, as does a path without a dot.
  const size_t dot = path.rfind('.');
  const std::string extension = dot == std::string::npos
                                    ? std::string()
                                    : AsciiStrToLower(path.substr(dot));
  static const struct {
    const char* extension;
    const char* mime_type;
  } kMimeTypes[] = {
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "application/javascript"},
      {".mjs", "application/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".eot", "application/vnd.ms-fontobject"},
      {".txt", "text/plain"},
      {".xml", "application/xml"},
  };
  for (const auto& entry : kMimeTypes) {
    if (extension == entry.extension) {
      return entry.mime_type;
    }
  }
  return "application/octet-stream";
}

bool LoadBundleResource(const std::string& resource_dir,
                        const std::string& url,
                        std::string* data,
                        std::string* mime_type) {
  std::string page;
  std::string relative_path = GetPathFromURL(url, page);
  if (relative_path.empty()) {
    return false;
  }

  // The marker only chooses the search order and is cut off before the lookup, as it is not part
  // of the path on disk.
  const size_t marker_size = sizeof(kInternalBundlePrefix) - 1;
  const bool internal =
      relative_path.compare(0, marker_size, kInternalBundlePrefix) == 0;
  if (internal) {
    relative_path = relative_path.substr(marker_size);
  }
  const std::string web_app_dir = resource_dir + "/" + kWebAppBundle;
  const std::string internal_dir = resource_dir + "/" + kInternalBundle;
  const std::string& first_dir = internal ? internal_dir : web_app_dir;
  const std::string& second_dir = internal ? web_app_dir : internal_dir;

  std::string contents;
  // The second bundle is read only when the first yields nothing, which includes an empty file
  // there. A failed read leaves contents untouched.
  if (!ReadFromBundle(first_dir, relative_path, &contents) &&
      !ReadFromBundle(second_dir, relative_path, &contents)) {
    return false;
  }

  // page is set only for a name from IsInternalPage; a direct request for the shell file leaves it
  // empty and gets the file unchanged.
  if (internal && relative_path == kInternalPageShell && !page.empty()) {
    // Tells the shared shell which internal page to show.
    const size_t head = contents.find("<head>");
    if (head != std::string::npos) {
      // 6 is the length of "<head>", so the script lands first in the head and the variable is set
      // before later scripts there run. A shell without that exact tag is served without it.
      contents.insert(head + 6, "<script>window.__INTERNAL_PAGE__='" + page +
                                    "';</script>");
    }
  }

  *mime_type = GetMimeType(relative_path);
  *data = std::move(contents);
  // Only a file the bundle holds is named: never text from the address.
  LOG(INFO) << "Serving bundle file " << relative_path;
  return true;
}

void RegisterSchemeHandlers() {
  // This covers the global request context; a browser with a context of its own needs
  // RegisterSchemeHandlerFactory called for it. A refusal is only logged, and start-up goes on.
  if (!CefRegisterSchemeHandlerFactory(kScheme, "",
                                       new ColossixSchemeHandlerFactory())) {
    LOG(ERROR) << "The web application's scheme handler was refused";
  }
}

void RegisterSchemeHandlerFactory(
    CefRefPtr<CefRequestContext> request_context) {
  // A null context stands for the global one, giving the same registration as
  // RegisterSchemeHandlers.
  if (!request_context) {
    request_context = CefRequestContext::GetGlobalContext();
  }
  if (!request_context->RegisterSchemeHandlerFactory(
          kScheme, "", new ColossixSchemeHandlerFactory())) {
    LOG(ERROR) << "The web application's scheme handler was refused";
  }
}

}  // namespace client::pennyloom_colossix
