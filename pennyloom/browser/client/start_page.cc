/*
 * Recognises the start page by exact comparison, so an added query or fragment does not match.
 */
#include "pennyloom/browser/client/start_page.h"

namespace client {

bool IsStartPageAddress(const std::string& url) {
  return url == kStartPageUrl || url == "pennyloom://app/startpage/" ||
         url == "pennyloom://app/" || url == "pennyloom://app";
}

}  // namespace client
