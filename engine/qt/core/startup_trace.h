// A time line of the browser process's start-up and of its close, written
// to stderr when the process runs with "--startup-timeline": each line gives
// the milliseconds since the process started (as the kernel counts it), so
// the engine's steps and each browser's creation, first load and first
// paint line up, and so do a window's close, each browser's close and page
// deletion, the message loop's end, the engine's shutdown steps and the
// process's exit handlers. Off, a trace call costs one flag test.
#ifndef CEFQT_CORE_STARTUP_TRACE_H_
#define CEFQT_CORE_STARTUP_TRACE_H_

class QWidget;

namespace cefqt {

// Turns the trace on (once the command line is known).
void EnableStartupTrace();
bool StartupTraceEnabled();

// One line of the time line; printf-style.
void StartupTrace(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// Traces the first paint of the page view |view| of browser |browser_id|
// (the widget the page's frames are drawn in, made when its renderer is).
void TraceFirstPaint(QWidget* view, int browser_id);

}  // namespace cefqt

#endif  // CEFQT_CORE_STARTUP_TRACE_H_
