// The engine start-up child of the core tests binary.

#include "tests/core/engine_init_child.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <QCoreApplication>

#include "include/cef_app.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace engine_test {
namespace {

// Starts the engine in a child process and prints what happens as key=value lines on standard
// output, which a parent can read while the child still runs. RunInitChild hands a RecordingApp to
// CefInitialize, and its callbacks print through Report as the engine calls them. After a
// successful start the message loop runs until the relaunch callback quits it. ThreadsAtShutdown
// then puts one sleeping task on each of five engine threads, so that CefShutdown meets work in
// progress, and the number of finished tasks is printed afterwards.
void Report(const char* key, const std::string& value) {
  std::printf("%s=%s\n", key, value.c_str());
  // Output to a pipe is buffered in blocks, so without the flush a parent waiting for "ready"
  // would see nothing while the child sits in its message loop.
  std::fflush(stdout);
}

class RecordingApp : public CefApp, public CefBrowserProcessHandler {
 public:
  void OnBeforeCommandLineProcessing(
      const CefString& process_type,
      CefRefPtr<CefCommandLine> command_line) override {
    Report("process-type", process_type);
    command_line->AppendSwitchWithValue("enable-features", "ChildFeature");
    command_line->AppendSwitch("child-appended");
  }
  void OnRegisterCustomSchemes(
      CefRawPtr<CefSchemeRegistrar> registrar) override {
    Report("schemes-before-application",
           QCoreApplication::instance() ? "no" : "yes");
  }
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }
  void OnContextInitialized() override {
    ++context_initialized_;
    Report("context-initialized", std::to_string(context_initialized_));
  }
  bool OnAlreadyRunningAppRelaunch(
      CefRefPtr<CefCommandLine> command_line,
      const CefString& current_directory) override {
    Report("relaunch-url", command_line->GetSwitchValue("url"));
    Report("relaunch-folder", current_directory);
    Report("relaunch-on-ui", CefCurrentlyOn(TID_UI) ? "yes" : "no");
    // Ends the CefRunMessageLoop call in RunInitChild, so a second launch is what moves the child
    // on to its shutdown steps.
    CefQuitMessageLoop();
    return true;
  }

  // Public because RunInitChild reads it right after CefInitialize: 1 at that point means the
  // callback ran once, before the call returned.
  int context_initialized_ = 0;

 private:
  IMPLEMENT_REFCOUNTING(RecordingApp);
};

// Tasks that are still running on the engine's threads when the engine
// shuts down.
class ThreadsAtShutdown {
 public:
  static constexpr CefThreadId kThreads[] = {
      TID_FILE_BACKGROUND, TID_FILE_USER_VISIBLE, TID_FILE_USER_BLOCKING,
      TID_PROCESS_LAUNCHER, TID_IO};

  // Starts one task per thread and returns once every one runs.
  void StartTasks() {
    for (CefThreadId id : kThreads) {
      // Unretained keeps nothing alive, so this object must outlive its tasks; RunInitChild holds
      // it on the stack past CefShutdown.
      CefPostTask(
          id, base::BindOnce(&ThreadsAtShutdown::Run, base::Unretained(this)));
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked under the lock, so a task that starts before this wait begins is
    // counted and its wake-up is not missed.
    started_cv_.wait(lock, [this] { return started_ == std::size(kThreads); });
  }

  int finished() const { return finished_; }

 private:
  void Run() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++started_;
    }
    started_cv_.notify_all();
    // Still busy when the engine is told to stop: its end is awaited, not
    // cut short.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ++finished_;
  }

  std::mutex mutex_;
  std::condition_variable started_cv_;
  size_t started_ = 0;
  // Atomic because tasks on several threads raise it and finished() reads it without the mutex.
  std::atomic<int> finished_{0};
};

}  // namespace

int RunInitChild(int argc, char** argv, const char* cache_root) {
  CefMainArgs main_args(argc, argv);
  CefSettings settings;
  settings.no_sandbox = true;
  CefString(&settings.root_cache_path) = cache_root;
  CefRefPtr<RecordingApp> app = new RecordingApp();
  const bool started = CefInitialize(main_args, settings, app.get(), nullptr);
  Report("initialized", started ? "yes" : "no");
  if (!started) {
    Report("exit-code", std::to_string(CefGetExitCode()));
    return CefGetExitCode();
  }
  Report("context-initialized-when-returned",
         std::to_string(app->context_initialized_));
  const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  Report("chromium-flags", flags ? flags : "");
  Report("global-has-appended",
         CefCommandLine::GetGlobalCommandLine()->HasSwitch("child-appended")
             ? "yes"
             : "no");
  Report("ready", "yes");
  CefRunMessageLoop();
  ThreadsAtShutdown busy;
  busy.StartTasks();
  CefShutdown();
  Report("tasks-finished-at-shutdown", std::to_string(busy.finished()));
  Report("post-after-shutdown",
         CefPostTask(TID_FILE_BACKGROUND, base::BindOnce([] {})) ? "taken"
                                                                 : "refused");
  Report("shutdown", "yes");
  return 0;
}

}  // namespace engine_test
