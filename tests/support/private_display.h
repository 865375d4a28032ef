// An X server of the test's own, so that what the browser shows is all that
// is on the screen and other tests' windows cannot get in the way.
#ifndef PENNYLOOM_TESTS_SUPPORT_PRIVATE_DISPLAY_H_
#define PENNYLOOM_TESTS_SUPPORT_PRIVATE_DISPLAY_H_

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace test_support {

// How a display repeats a key held down.
struct KeyRepeat {
  std::chrono::milliseconds delay;
  std::chrono::milliseconds interval;
};

// Starts Xvfb (1024x768x24, no TCP) on a free display; ends it when
// destroyed.
class PrivateDisplay {
 public:
  PrivateDisplay() = default;
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  ~PrivateDisplay();

  // Returns once the server accepts connections; false if it did not start.
  // The display repeats no key held down unless |key_repeat| says how: a
  // busy machine can hold a simulated key down long enough to repeat it. The
  // repeat of keys sent the way xdotool sends them is set here, at start:
  // `xset r` doesn't reach them.
  bool Start(std::optional<KeyRepeat> key_repeat = std::nullopt);
  // Starts a window manager (openbox) on the display, for what only exists
  // with one: frames, maximised and full-screen states. Returns once it
  // manages windows; false if it did not start.
  bool StartWindowManager();
  // The DISPLAY value, e.g. ":12"; empty before Start().
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  pid_t window_manager_pid_ = -1;
  std::string name_;
};

// A window manager (openbox) on the display the test runs on, for a test
// of windows that behave as users know them only under one (the focus a
// dialog takes, a window activated by a click); ended when destroyed.
class WindowManager {
 public:
  WindowManager() = default;
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  ~WindowManager();

  // Returns once it manages windows; false if it did not start.
  bool Start();

 private:
  pid_t pid_ = -1;
};

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_PRIVATE_DISPLAY_H_
