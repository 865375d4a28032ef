// The engine's named threads: TID_UI is Qt's main thread, the others are the
// engine's own (see include/cef_task.h).

#ifndef CEFQT_CORE_ENGINE_THREADS_H_
#define CEFQT_CORE_ENGINE_THREADS_H_

#include <cstdint>

#include "include/cef_browser_process_handler.h"
#include "include/cef_task.h"

namespace cefqt {

// Starts TID_IO, TID_FILE_BACKGROUND, TID_FILE_USER_VISIBLE,
// TID_FILE_USER_BLOCKING, TID_PROCESS_LAUNCHER and the worker pool. Called by
// CefInitialize; does nothing for threads already running.
void StartEngineThreads();
// Stops them (pending tasks are dropped). Called by CefShutdown.
void StopEngineThreads();
bool EngineThreadsRunning();

// Runs work on an unnamed worker thread (neither UI nor IO), for blocking
// work the named threads should not wait on. False when not running.
bool PostWorkerTask(CefRefPtr<CefTask> task);
bool CurrentlyOnWorkerThread();

// With an external message pump, UI tasks run only in RunUiTasks() (called by
// CefDoMessageLoopWork) and |handler| is told when work is due. Null returns
// to the built-in loop, where Qt's event loop runs UI tasks by itself.
void SetExternalMessagePump(CefRefPtr<CefBrowserProcessHandler> handler);
CefRefPtr<CefBrowserProcessHandler> GetExternalMessagePump();
// Runs the UI tasks that are due now (UI thread only). Returns the delay in
// ms until the next delayed UI task, or -1 when none is waiting.
int64_t RunUiTasks();
// Drops every pending UI task (at shutdown).
void ClearUiTasks();

// For unit tests that need the engine's threads without CefInitialize: starts
// them for the object's lifetime (when they are not running already). UI tasks
// need a QCoreApplication and run in its event loop, on the thread that
// created it.
class ScopedTestThreads {
 public:
  ScopedTestThreads();
  ~ScopedTestThreads();
  ScopedTestThreads(const ScopedTestThreads&) = delete;
  ScopedTestThreads& operator=(const ScopedTestThreads&) = delete;

 private:
  bool started_ = false;
};

}  // namespace cefqt

#endif  // CEFQT_CORE_ENGINE_THREADS_H_
