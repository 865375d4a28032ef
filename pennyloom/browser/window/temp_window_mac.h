#ifndef PENNYLOOM_BROWSER_WINDOW_TEMP_WINDOW_MAC_H_
#define PENNYLOOM_BROWSER_WINDOW_TEMP_WINDOW_MAC_H_

#include <memory>

#include "include/internal/cef_types.h"

namespace client {

class TempWindowMacImpl;

// The one hidden 1 by 1 window under which popups of native windows are
// created before their own window exists.
class TempWindowMac {
 public:
  TempWindowMac();
  ~TempWindowMac();
  TempWindowMac(const TempWindowMac&) = delete;
  TempWindowMac& operator=(const TempWindowMac&) = delete;

  // The hidden window's content view.
  static cef_window_handle_t GetWindowHandle();

 private:
  std::unique_ptr<TempWindowMacImpl> impl_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_TEMP_WINDOW_MAC_H_
