#ifndef PENNYLOOM_BROWSER_CLIENT_PENNYLOOM_COLOSSIX_SCHEME_HANDLER_H_
#define PENNYLOOM_BROWSER_CLIENT_PENNYLOOM_COLOSSIX_SCHEME_HANDLER_H_

#include <string>

#include "include/cef_request_context.h"

namespace client::pennyloom_colossix {

// Marks a path of the internal-pages bundle.
inline constexpr char kInternalBundlePrefix[] = "INTERNAL:";
inline constexpr char kWebAppBundle[] = "Colossix.bundle";
inline constexpr char kInternalBundle[] = "PennyloomInternal.bundle";

// Registers the "pennyloom" scheme handler factory on the global level.
void RegisterSchemeHandlers();

// Registers it on |request_context| (the global context when null).
void RegisterSchemeHandlerFactory(CefRefPtr<CefRequestContext> request_context);

// The bundle-relative path that |url| names (kInternalBundlePrefix in front
// for the internal bundle), or empty when the URL is refused. The path is
// percent-decoded once; "..", backslashes, NUL and absolute paths are
// refused. |page| receives the internal page name, empty unless one is set.
std::string GetPathFromURL(const std::string& url, std::string& page);

// The MIME type of a path, by its extension (case-insensitive).
std::string GetMimeType(const std::string& path);

// Reads the file that |url| names from the bundles under |resource_dir|:
// only a non-empty regular file whose canonical path lies inside one of the
// two bundle folders is served. Fills |data| and |mime_type|.
bool LoadBundleResource(const std::string& resource_dir,
                        const std::string& url,
                        std::string* data,
                        std::string* mime_type);

}  // namespace client::pennyloom_colossix

#endif  // PENNYLOOM_BROWSER_CLIENT_PENNYLOOM_COLOSSIX_SCHEME_HANDLER_H_
