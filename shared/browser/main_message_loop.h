#ifndef PENNYLOOM_SHARED_BROWSER_MAIN_MESSAGE_LOOP_H_
#define PENNYLOOM_SHARED_BROWSER_MAIN_MESSAGE_LOOP_H_

#include <memory>

#include "include/base/cef_callback.h"
#include "include/cef_task.h"

namespace client {

// The main thread's message loop: runs it and lets any thread post work to
// it. One instance per process, created before the engine is initialised.
class MainMessageLoop {
 public:
  // The instance; a fatal check when there is none.
  static MainMessageLoop* Get();

  // Runs the loop until Quit(); returns the process exit code.
  virtual int Run() = 0;
  virtual void Quit() = 0;
  virtual void PostTask(CefRefPtr<CefTask> task) = 0;
  virtual bool RunsTasksOnCurrentThread() const = 0;

  void PostClosure(base::OnceClosure closure);
  void PostClosure(const base::RepeatingClosure& closure);

 protected:
  friend struct std::default_delete<MainMessageLoop>;

  MainMessageLoop();
  virtual ~MainMessageLoop();

 private:
  MainMessageLoop(const MainMessageLoop&) = delete;
  MainMessageLoop& operator=(const MainMessageLoop&) = delete;
};

#define CURRENTLY_ON_MAIN_THREAD() \
  client::MainMessageLoop::Get()->RunsTasksOnCurrentThread()

#define REQUIRE_MAIN_THREAD() CHECK(CURRENTLY_ON_MAIN_THREAD())

#define MAIN_POST_TASK(task) client::MainMessageLoop::Get()->PostTask(task)

#define MAIN_POST_CLOSURE(closure) \
  client::MainMessageLoop::Get()->PostClosure(closure)

// Deletes an object on the main thread: at once when released there,
// otherwise by a task posted to it. For reference counts whose objects must
// die on the main thread.
struct DeleteOnMainThread {
  template <typename T>
  static void Destruct(const T* x) {
    if (!x) {
      return;
    }
    if (CURRENTLY_ON_MAIN_THREAD()) {
      delete x;
    } else {
      client::MainMessageLoop::Get()->PostClosure(
          base::BindOnce(&DeleteOnMainThread::Destruct<T>, x));
    }
  }
};

}  // namespace client

#endif  // PENNYLOOM_SHARED_BROWSER_MAIN_MESSAGE_LOOP_H_
