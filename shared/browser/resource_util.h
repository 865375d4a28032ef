#ifndef PENNYLOOM_SHARED_BROWSER_RESOURCE_UTIL_H_
#define PENNYLOOM_SHARED_BROWSER_RESOURCE_UTIL_H_

#include <string>

#include "include/cef_stream.h"

namespace client {

// Sets |dir| to the application's resource folder: the folder "Resources"
// beside the executable. Returns false only when the executable's path
// cannot be had.
bool GetResourceDir(std::string& dir);

// Appends the bytes of the resource file |resource_name| to |resource_data|.
bool LoadBinaryResource(const char* resource_name, std::string& resource_data);

// A reader of the resource file |resource_name|, or null when it cannot be
// opened.
CefRefPtr<CefStreamReader> GetBinaryResourceReader(const char* resource_name);

// A resource handler's Read over |data| held in memory: copies the next at
// most |bytes_to_read| bytes from |offset| to |data_out| and moves |offset|
// past them. False, with |bytes_read| 0, once all of |data| was read.
bool ReadNextBytes(const std::string& data,
                   size_t& offset,
                   void* data_out,
                   int bytes_to_read,
                   int& bytes_read);

}  // namespace client

#endif  // PENNYLOOM_SHARED_BROWSER_RESOURCE_UTIL_H_
