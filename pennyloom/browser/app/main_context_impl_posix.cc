#include "pennyloom/browser/app/main_context_impl.h"

#include <unistd.h>

namespace client {

std::string MainContextImpl::GetAppWorkingDirectory() {
  char buffer[256];
  if (!::getcwd(buffer, sizeof(buffer) - 1)) {
    // Unreadable, or longer than the buffer.
    return std::string();
  }
  return std::string(buffer) + "/";
}

}  // namespace client
