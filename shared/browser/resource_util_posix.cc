/*
 * Finds the resource folder through the running executable and reads files there, whole or as a
 * CEF stream. Both loaders get their path from ResourcePath, where an empty string means failure.
 */
#include "shared/browser/resource_util.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace client {

namespace {

constexpr size_t kChunkSize = 1 << 16;

bool FileExists(const std::string& path) {
  return ::access(path.c_str(), R_OK) == 0;
}

std::string ResourcePath(const char* resource_name) {
  std::string dir;
  if (!resource_name || !GetResourceDir(dir)) {
    return std::string();
  }
  return dir + "/" + resource_name;
}

}  // namespace

bool GetResourceDir(std::string& dir) {
  char buffer[PATH_MAX + 1];
  // readlink adds no terminating zero, so the returned length alone marks the end of the path.
  ssize_t len = ::readlink("/proc/self/exe", buffer, PATH_MAX);
  if (len <= 0) {
    return false;
  }
  std::string path(buffer, static_cast<size_t>(len));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return false;
  }
  // For example, /opt/app/browser gives /opt/app/Resources, whatever the current folder is.
  dir = path.substr(0, slash) + "/Resources";
  return true;
}

bool LoadBinaryResource(const char* resource_name, std::string& resource_data) {
  std::string path = ResourcePath(resource_name);
  if (path.empty()) {
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    return false;
  }
  auto buffer = std::make_unique<char[]>(kChunkSize);
  size_t len;
  // Only the len bytes just read are appended, since the last chunk is usually shorter than the
  // buffer.
  while ((len = std::fread(buffer.get(), 1, kChunkSize, file)) != 0) {
    resource_data.append(buffer.get(), len);
  }
  std::fclose(file);
  return true;
}

CefRefPtr<CefStreamReader> GetBinaryResourceReader(const char* resource_name) {
  std::string path = ResourcePath(resource_name);
  if (path.empty() || !FileExists(path)) {
    return nullptr;
  }
  return CefStreamReader::CreateForFile(path);
}

}  // namespace client
