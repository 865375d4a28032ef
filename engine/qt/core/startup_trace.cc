#include "qt/core/startup_trace.h"

#include <time.h>
#include <unistd.h>

#include <QChildEvent>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace cefqt {
namespace {

std::atomic<bool> g_enabled{false};
double g_process_start_ms = 0;

double BootClockMs() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// The process's start in the boot clock: field 22 of /proc/self/stat, in
// clock ticks (after the command name, which may hold spaces).
double ProcessStartMs() {
  std::ifstream file("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(file)),
                   std::istreambuf_iterator<char>());
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos)
    return BootClockMs();
  std::istringstream fields(stat.substr(name_end + 2));
  std::string field;
  // Fields 3 to 21 come before the start time.
  for (int i = 3; i <= 21 && fields >> field; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(fields >> ticks))
    return BootClockMs();
  return ticks * 1000.0 / sysconf(_SC_CLK_TCK);
}

// Watches a page view for the widget its frames are drawn in and reports
// that widget's first paint.
class FirstPaintWatcher : public QObject {
 public:
  FirstPaintWatcher(QWidget* view, int browser_id)
      : QObject(view), browser_id_(browser_id) {
    view->installEventFilter(this);
    for (QObject* child : view->children())
      Watch(child);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      Watch(static_cast<QChildEvent*>(event)->child());
    } else if (event->type() == QEvent::Paint && object != parent() &&
               !painted_) {
      painted_ = true;
      StartupTrace("browser %d: first paint of its page view", browser_id_);
    }
    return false;
  }

 private:
  void Watch(QObject* child) {
    if (child->isWidgetType())
      child->installEventFilter(this);
  }

  const int browser_id_;
  bool painted_ = false;
};

}  // namespace

void EnableStartupTrace() {
  g_process_start_ms = ProcessStartMs();
  g_enabled = true;
  // Registered this early, it runs after main has returned and after the
  // exit handlers registered later (the web engine's among them).
  static bool exit_traced = false;
  if (!exit_traced) {
    exit_traced = true;
    atexit([] { StartupTrace("process exits"); });
  }
}

bool StartupTraceEnabled() {
  return g_enabled;
}

void StartupTrace(const char* format, ...) {
  if (!g_enabled)
    return;
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  fprintf(stderr, "startup-trace %8.1f ms  %s\n",
          BootClockMs() - g_process_start_ms, text);
  fflush(stderr);
}

void TraceFirstPaint(QWidget* view, int browser_id) {
  if (g_enabled && view)
    new FirstPaintWatcher(view, browser_id);
}

}  // namespace cefqt
