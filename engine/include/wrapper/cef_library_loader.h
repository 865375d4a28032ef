// Loading of the engine library. The engine is linked into the executable
// here, so loading always succeeds.

#ifndef CEF_INCLUDE_WRAPPER_CEF_LIBRARY_LOADER_H_
#define CEF_INCLUDE_WRAPPER_CEF_LIBRARY_LOADER_H_

#include "include/base/cef_macros.h"

int cef_load_library(const char* path);
int cef_unload_library();

class CefScopedLibraryLoader {
 public:
  CefScopedLibraryLoader() = default;
  CefScopedLibraryLoader(const CefScopedLibraryLoader&) = delete;
  CefScopedLibraryLoader& operator=(const CefScopedLibraryLoader&) = delete;
  ~CefScopedLibraryLoader() = default;

  bool LoadInMain() { return loaded_ = true; }
  bool LoadInHelper() { return loaded_ = true; }

 private:
  bool loaded_ = false;
};

#endif  // CEF_INCLUDE_WRAPPER_CEF_LIBRARY_LOADER_H_
