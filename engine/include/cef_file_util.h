// File helpers. They block: do not call them on the UI or IO thread.

#ifndef CEF_INCLUDE_CEF_FILE_UTIL_H_
#define CEF_INCLUDE_CEF_FILE_UTIL_H_

#include "include/cef_base.h"

bool CefCreateDirectory(const CefString& full_path);
bool CefGetTempDirectory(CefString& temp_dir);
bool CefCreateNewTempDirectory(const CefString& prefix,
                               CefString& new_temp_path);
bool CefCreateTempDirectoryInDirectory(const CefString& base_dir,
                                       const CefString& prefix,
                                       CefString& new_dir);
bool CefDirectoryExists(const CefString& path);
bool CefDeleteFile(const CefString& path, bool recursive);
bool CefZipDirectory(const CefString& src_dir,
                     const CefString& dest_file,
                     bool include_hidden_files);

// Certificate revocation lists are Chromium's own business here: logged
// and ignored.
void CefLoadCRLSetsFile(const CefString& path);

#endif  // CEF_INCLUDE_CEF_FILE_UTIL_H_
