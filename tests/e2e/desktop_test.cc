/*
 * Gives each browser test a home folder and an X display of its own, and drives the windows there
 * with command-line tools. SetUp makes both, and TearDown kills the browser before it removes the
 * folder. The helpers build shell lines that name the display and run under `timeout`, so a tool
 * that hangs counts as a failure. BusyCores stands apart: it keeps the processor loaded for as
 * long as it lives.
 */
#include "desktop_test.h"

#include <sched.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "support/child_process.h"

namespace test_support {

namespace {

// The cores this process may run on: fewer than the machine has when it is
// held to some (as `taskset` does).
unsigned UsableCores() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof(cores), &cores) == 0)
    return static_cast<unsigned>(CPU_COUNT(&cores));
  return std::thread::hardware_concurrency();
}

}  // namespace

BusyCores::BusyCores() {
  // Two threads at least, also when the core count comes back as 0, which hardware_concurrency()
  // may give for unknown.
  const unsigned count = std::max(2u, UsableCores());
  for (unsigned i = 0; i < count; ++i) {
    threads_.emplace_back([this]() {
      while (!stop_.load(std::memory_order_relaxed)) {
      }
    });
  }
}

BusyCores::~BusyCores() {
  // Set before the joins: the threads spin until they see it.
  stop_ = true;
  for (std::thread& thread : threads_) {
    thread.join();
  }
}

DesktopTest::DesktopTest(const std::string& name,
                         std::chrono::seconds xdotool_timeout)
    : name_(name), xdotool_timeout_(xdotool_timeout) {}

void DesktopTest::SetUp() {
  // mkdtemp writes the real name over the X's, so the string holds the folder's path afterwards.
  std::string folder = "/tmp/pennyloom-" + name_ + "-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder.data()));
  home_ = folder;
  ASSERT_TRUE(display_.Start(key_repeat_)) << "Xvfb did not start";
}

void DesktopTest::TearDown() {
  KillAndReap(pid_);
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
}

bool DesktopTest::XdoTool(const std::string& args) {
  const std::string command = "DISPLAY=" + display_.name() + " timeout " +
                              std::to_string(xdotool_timeout_.count()) +
                              " xdotool " + args + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

bool DesktopTest::KeyboardAfter(const std::string& bring_forward,
                                const std::string& keyboard) {
  // The keys go out only if the window came forward; otherwise another window could take them.
  // Each step has its own time-out.
  return XdoTool(bring_forward) && XdoTool(keyboard);
}

std::string DesktopTest::ActiveWindow() {
  const std::string id = XdoToolOutput("getactivewindow");
  return id.substr(0, id.find('\n'));
}

long DesktopTest::NoticeBarPixels(const std::string& window) {
  const std::string shot = (home_ / "notice-shot.png").string();
  RunOnDisplay("import -window " + window + " " + shot);
  // Pixels of exactly #fff4d6 turn white and the others black, so mean times area counts them: a
  // strip filled with it gives 800 * 40 = 32000. No output reads as 0.
  return atol(RunOnDisplay("convert " + shot +
                           " -crop 800x40+0+100 +repage -fill black"
                           " +opaque '#fff4d6' -fill white -opaque "
                           "'#fff4d6' -format '%[fx:round(mean*w*h)]' info:")
                  .c_str());
}

std::string DesktopTest::RunOnDisplay(const std::string& command) {
  const std::string line = "DISPLAY=" + display_.name() + " timeout " +
                           std::to_string(xdotool_timeout_.count()) + " " +
                           command + " 2>/dev/null";
  std::string output;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe)
    return output;
  char buffer[256];
  while (fgets(buffer, sizeof(buffer), pipe))
    output += buffer;
  // What a failed or timed-out command printed is dropped, so callers take an empty string as
  // failure.
  return pclose(pipe) == 0 ? output : std::string();
}

std::string DesktopTest::FindWindow(const std::string& title_pattern) {
  // The title is a pattern matched whole: "Asking" doesn't find "Asking x".
  return FindWindowMatching("--name '^" + title_pattern + "$'");
}

std::string DesktopTest::FindWindowMatching(const std::string& search) {
  // One search gives up after the xdotool time-out, and at once when a
  // window goes away while it looks: it runs again until a deadline that
  // leaves a browser starting on a busy machine its time.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(120);
  do {
    const std::string id =
        RunOnDisplay("xdotool search --sync --onlyvisible " + search);
    if (!id.empty())
      return id.substr(0, id.find('\n'));
  } while (std::chrono::steady_clock::now() < deadline);
  // The deadline is checked only between searches, so with a 30 s time-out this can come after
  // about 150 s.
  return std::string();
}

bool DesktopTest::WindowTitled(const std::string& title,
                               std::chrono::seconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  do {
    // Without --sync the search doesn't wait for a match, hence the pause between tries.
    if (XdoTool("search --onlyvisible --name '^" + title + "$'"))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

std::string DesktopTest::XdoToolOutput(const std::string& args) {
  return RunOnDisplay("xdotool " + args);
}

}  // namespace test_support
