// The engine's named threads and the UI task queue.

#include "qt/core/engine_threads.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "include/cef_thread.h"
#include "include/wrapper/cef_closure_task.h"
#include "qt/core/task_queue_thread.h"

namespace cefqt {
namespace {

// ---- Engine threads --------------------------------------------------------

struct ThreadSpec {
  // Also the index of the thread's slot in EngineThreads::threads_, so each id may appear only
  // once in the table below.
  CefThreadId id;
  const char* name;
};
constexpr ThreadSpec kEngineThreads[] = {
    {TID_FILE_BACKGROUND, "CefFileBg"},
    {TID_FILE_USER_VISIBLE, "CefFileVisible"},
    {TID_FILE_USER_BLOCKING, "CefFileBlocking"},
    {TID_PROCESS_LAUNCHER, "CefLauncher"},
    {TID_IO, "CefIO"},
};

class EngineThreads {
 public:
  // Allocated once and never deleted, so threads still posting while the process exits find a live
  // object.
  static EngineThreads& Get() {
    static EngineThreads* instance = new EngineThreads();
    return *instance;
  }

  void Start() {
    std::lock_guard<std::mutex> lock(lock_);
    for (const ThreadSpec& spec : kEngineThreads) {
      // A thread object from an earlier Start() is kept and started again, so pointers handed out
      // by Find() stay valid across a stop and restart.
      auto& thread = threads_[spec.id];
      if (!thread)
        thread = std::make_unique<TaskQueueThread>(spec.name, spec.id);
      thread->Start();
    }
    // The worker has TID_NUM_VALUES as its id, one past the named ones: Find() refuses that id, so
    // tasks reach this thread only through PostWorker().
    if (!worker_)
      worker_ = std::make_unique<TaskQueueThread>("CefWorker", TID_NUM_VALUES);
    worker_->Start();
  }

  void Stop() {
    std::lock_guard<std::mutex> lock(lock_);
    // The IO thread first: it may post to the file threads, never wait on
    // them. The others wait on nobody: they are all told at once and then
    // joined, so the process waits for the slowest of them, not their sum.
    if (threads_[TID_IO])
      threads_[TID_IO]->Stop();
    std::vector<TaskQueueThread*> others;
    for (const ThreadSpec& spec : kEngineThreads) {
      if (threads_[spec.id])
        others.push_back(threads_[spec.id].get());
    }
    if (worker_)
      others.push_back(worker_.get());
    for (TaskQueueThread* thread : others)
      thread->RequestStop();
    for (TaskQueueThread* thread : others)
      thread->Stop();
  }

  bool Running() {
    std::lock_guard<std::mutex> lock(lock_);
    // The IO thread stands for the whole set, since Start() and Stop() treat all the threads
    // together.
    return threads_[TID_IO] && threads_[TID_IO]->IsRunning();
  }

  bool Post(CefThreadId id, CefRefPtr<CefTask> task, int64_t delay_ms) {
    // Threads are created once and never destroyed, so no lock is needed to
    // reach them; the thread itself refuses tasks when it is not running.
    TaskQueueThread* thread = Find(id);
    return thread && thread->PostTask(std::move(task), delay_ms);
  }

  bool PostWorker(CefRefPtr<CefTask> task) {
    TaskQueueThread* worker = worker_.get();
    return worker && worker->PostTask(std::move(task), 0);
  }

  TaskQueueThread* Find(CefThreadId id) {
    // Guards the array index. An id in range for which Start() makes no thread, such as TID_UI,
    // has an empty slot and gives null too, which Post() turns into false.
    if (id < 0 || id >= TID_NUM_VALUES)
      return nullptr;
    std::lock_guard<std::mutex> lock(lock_);
    return threads_[id].get();
  }

  TaskQueueThread* worker() {
    std::lock_guard<std::mutex> lock(lock_);
    return worker_.get();
  }

 private:
  std::mutex lock_;
  std::array<std::unique_ptr<TaskQueueThread>, TID_NUM_VALUES> threads_;
  std::unique_ptr<TaskQueueThread> worker_;
};

// ---- UI thread
// ---------------------------------------------------------------

bool IsQtMainThread() {
  // The fallback below rests on a Linux rule: the main thread's id equals the process id.
  QCoreApplication* app = QCoreApplication::instance();
  if (app)
    return QThread::currentThread() == app->thread();
  // Before the application object exists the UI thread is the process's
  // main thread.
  return cef_get_current_platform_thread_id() == getpid();
}

// Lives in the main thread and runs due UI tasks when woken.
class UiWaker : public QObject {
 public:
  explicit UiWaker(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Wake(); });
  }
  void Wake();

 private:
  // A child of the waker, so that moveToThread() in EnsureWaker() takes it along; a QTimer can
  // only be started from the thread it lives in.
  QTimer timer_{this};
};

// Post() queues a task from any thread and wakes the main thread; UiWaker::Wake() then calls
// RunDue() and passes the wait it returns to ScheduleNext(). With an external pump set, the
// handler is told instead and RunDue() is called through RunUiTasks().
class UiTaskQueue {
 public:
  static UiTaskQueue& Get() {
    static UiTaskQueue* instance = new UiTaskQueue();
    return *instance;
  }

  // True means queued, not run: Clear() may still drop the task. Without a pump or an application
  // object nothing could wake the queue, so the task is refused.
  bool Post(CefRefPtr<CefTask> task, int64_t delay_ms) {
    if (!task)
      return false;
    CefRefPtr<CefBrowserProcessHandler> pump;
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(lock_);
      // Copied under the lock but called after it is released: the handler may post again, and
      // this mutex can't be taken twice by one thread.
      pump = external_pump_;
      if (!pump && !QCoreApplication::instance())
        return false;
      queue_.Push(std::move(task), delay_ms);
      // One wake-up serves every task queued before it is handled: three posts in a row queue
      // three tasks but a single event. Delayed tasks wake at once too, so that the main thread
      // can work out the wait and start its timer.
      if (!pump && !wake_pending_) {
        wake_pending_ = true;
        wake = true;
      }
    }
    if (pump)
      pump->OnScheduleMessagePumpWork(delay_ms > 0 ? delay_ms : 0);
    else if (wake)
      PostWake();
    return true;
  }

  // UI thread. Runs the tasks due now that were posted before the call, so
  // that tasks posting tasks let Qt's events in between.
  int64_t RunDue() {
    {
      // Cleared before the tasks run, not after: a task posted during the run then queues a
      // wake-up of its own instead of counting on the one being handled.
      std::lock_guard<std::mutex> lock(lock_);
      wake_pending_ = false;
    }
    // Read once for the whole run, so a task that comes due while others execute waits for the
    // next run.
    const auto now = DelayedTaskQueue::Clock::now();
    uint64_t seq_limit;
    {
      std::lock_guard<std::mutex> lock(lock_);
      seq_limit = queue_.next_seq();
    }
    while (true) {
      // Taken out under the lock and executed without it, because the task may itself post to this
      // queue.
      CefRefPtr<CefTask> task;
      {
        std::lock_guard<std::mutex> lock(lock_);
        task = queue_.PopDue(now, seq_limit);
      }
      if (!task)
        break;
      task->Execute();
    }
    std::lock_guard<std::mutex> lock(lock_);
    if (queue_.empty())
      return -1;
    const auto wait = queue_.NextDueTime() - DelayedTaskQueue::Clock::now();
    // The cast drops fractions: 2.9 ms left gives 2, and 0.6 ms gives 0, which asks for another
    // run at once. A task already overdue, such as one posted during this run, gives a negative
    // wait and is raised to 0.
    const int64_t wait_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
    return wait_ms > 0 ? wait_ms : 0;
  }

  void SetExternalPump(CefRefPtr<CefBrowserProcessHandler> handler) {
    std::lock_guard<std::mutex> lock(lock_);
    external_pump_ = handler;
    // With a pump set, Wake() returns before RunDue() can clear the flag. Left true, it would keep
    // posts from waking the main thread once the built-in loop is back.
    wake_pending_ = false;
  }

  CefRefPtr<CefBrowserProcessHandler> external_pump() {
    std::lock_guard<std::mutex> lock(lock_);
    return external_pump_;
  }

  void Clear() {
    // The tasks are swapped out and released after the lock is dropped, since destroying one may
    // run code that posts here. A wake-up already queued finds the queue empty and does nothing.
    DelayedTaskQueue dropped;
    {
      std::lock_guard<std::mutex> lock(lock_);
      std::swap(dropped, queue_);
      wake_pending_ = false;
    }
    dropped.Clear();
  }

  // After a run, on the UI thread: wakes again for work that is due.
  void ScheduleNext(int64_t delay_ms, QTimer* timer) {
    if (delay_ms < 0)
      return;
    // Goes through the event loop rather than running again directly, so Qt's own events get their
    // turn. A wake-up already queued by Post() is enough.
    if (delay_ms == 0) {
      {
        std::lock_guard<std::mutex> lock(lock_);
        if (wake_pending_)
          return;
        wake_pending_ = true;
      }
      PostWake();
      return;
    }
    // Starting the timer again replaces its earlier deadline, so one timer serves all delayed
    // tasks. A wait cut to INT32_MAX ms (about 24 days) only wakes early, and the rest is then
    // worked out anew.
    timer->start(static_cast<int>(std::min<int64_t>(delay_ms, INT32_MAX)));
  }

 private:
  // Queues a wake-up in the main thread's event loop; any thread.
  void PostWake() {
    UiWaker* waker = EnsureWaker();
    if (waker) {
      // The waker is also the call's context object: Qt runs the call in the waker's thread and
      // drops it if the waker is destroyed first.
      QMetaObject::invokeMethod(
          waker, [waker] { waker->Wake(); }, Qt::QueuedConnection);
    }
  }

  UiWaker* EnsureWaker() {
    std::lock_guard<std::mutex> lock(waker_lock_);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
      return nullptr;
    // The QPointer turns null when the application deletes its child, and a new application object
    // gets a new waker.
    if (!waker_ || waker_app_ != app) {
      // Made in the calling thread, handed to the main thread, and parented
      // to the application (there) so that it goes with it.
      auto* waker = new UiWaker(nullptr);
      // Allowed only from the thread the object lives in and only without a parent, hence the null
      // parent above.
      if (waker->thread() != app->thread())
        waker->moveToThread(app->thread());
      waker_ = waker;
      waker_app_ = app;
      // Parent and child must live in the same thread and be joined there, so other threads leave
      // this step to the main thread's event loop.
      if (IsQtMainThread()) {
        waker->setParent(app);
      } else {
        QMetaObject::invokeMethod(
            app, [waker, app] { waker->setParent(app); }, Qt::QueuedConnection);
      }
    }
    return waker_.data();
  }

  std::mutex lock_;
  DelayedTaskQueue queue_;
  bool wake_pending_ = false;
  CefRefPtr<CefBrowserProcessHandler> external_pump_;

  std::mutex waker_lock_;
  QPointer<UiWaker> waker_;
  QPointer<QCoreApplication> waker_app_;
};

void UiWaker::Wake() {
  UiTaskQueue& queue = UiTaskQueue::Get();
  // A wake-up queued before the pump was set still arrives here and must not run tasks behind the
  // pump's back.
  if (queue.external_pump())
    return;  // CefDoMessageLoopWork runs the tasks then
  queue.ScheduleNext(queue.RunDue(), &timer_);
}

// ---- Task runners
// --------------------------------------------------------------

class TaskRunnerImpl : public CefTaskRunner {
 public:
  explicit TaskRunnerImpl(CefThreadId id) : id_(id) {}

  bool IsSame(CefRefPtr<CefTaskRunner> that) override {
    auto* other = static_cast<TaskRunnerImpl*>(that.get());
    return other && other->id_ == id_;
  }
  bool BelongsToCurrentThread() override { return CefCurrentlyOn(id_); }
  bool BelongsToThread(CefThreadId thread_id) override {
    return thread_id == id_;
  }
  bool PostTask(CefRefPtr<CefTask> task) override {
    return CefPostTask(id_, task);
  }
  bool PostDelayedTask(CefRefPtr<CefTask> task, int64_t delay_ms) override {
    return CefPostDelayedTask(id_, task, delay_ms);
  }

 private:
  // Only the id is held, no thread: a runner may outlive a stop, and its posts return false while
  // the thread isn't running.
  const CefThreadId id_;
  IMPLEMENT_REFCOUNTING(TaskRunnerImpl);
};

}  // namespace

void StartEngineThreads() {
  EngineThreads::Get().Start();
}

void StopEngineThreads() {
  EngineThreads::Get().Stop();
}

bool EngineThreadsRunning() {
  return EngineThreads::Get().Running();
}

bool PostWorkerTask(CefRefPtr<CefTask> task) {
  return EngineThreads::Get().PostWorker(std::move(task));
}

// CefCurrentlyOn() can't answer this, as it refuses the worker's id.
bool CurrentlyOnWorkerThread() {
  TaskQueueThread* worker = EngineThreads::Get().worker();
  return worker && worker->RunsTasksOnCurrentThread();
}

void SetExternalMessagePump(CefRefPtr<CefBrowserProcessHandler> handler) {
  UiTaskQueue::Get().SetExternalPump(handler);
}

CefRefPtr<CefBrowserProcessHandler> GetExternalMessagePump() {
  return UiTaskQueue::Get().external_pump();
}

int64_t RunUiTasks() {
  return UiTaskQueue::Get().RunDue();
}

void ClearUiTasks() {
  UiTaskQueue::Get().Clear();
}

ScopedTestThreads::ScopedTestThreads() {
  // Threads that were already running belong to someone else, and the destructor leaves them
  // running.
  if (!EngineThreadsRunning()) {
    StartEngineThreads();
    started_ = true;
  }
}

ScopedTestThreads::~ScopedTestThreads() {
  if (started_)
    StopEngineThreads();
}

}  // namespace cefqt

bool CefCurrentlyOn(CefThreadId threadId) {
  cefqt::TaskQueueThread* current = cefqt::TaskQueueThread::Current();
  if (threadId == TID_UI)
    return !current && cefqt::IsQtMainThread();
  // The worker's id is TID_NUM_VALUES, so without the last test that value would count as a named
  // thread when asked from the worker.
  return current && current->id() == threadId && threadId != TID_NUM_VALUES;
}

bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task) {
  return CefPostDelayedTask(threadId, task, 0);
}

bool CefPostDelayedTask(CefThreadId threadId,
                        CefRefPtr<CefTask> task,
                        int64_t delay_ms) {
  if (threadId == TID_UI)
    return cefqt::UiTaskQueue::Get().Post(std::move(task), delay_ms);
  return cefqt::EngineThreads::Get().Post(threadId, std::move(task), delay_ms);
}

CefRefPtr<CefTaskRunner> CefTaskRunner::GetForThread(CefThreadId threadId) {
  // Only the id is checked, not whether its thread runs: a runner can be had before
  // StartEngineThreads().
  if (threadId < 0 || threadId >= TID_NUM_VALUES || threadId == TID_RENDERER)
    return nullptr;
  return new cefqt::TaskRunnerImpl(threadId);
}

CefRefPtr<CefTaskRunner> CefTaskRunner::GetForCurrentThread() {
  cefqt::TaskQueueThread* current = cefqt::TaskQueueThread::Current();
  if (current && current->runner())
    return current->runner();
  // For threads without a runner of their own, the UI thread among them. The worker and threads
  // foreign to the engine match no id and get null.
  for (int id = TID_UI; id < TID_NUM_VALUES; ++id) {
    if (CefCurrentlyOn(static_cast<CefThreadId>(id)))
      return GetForThread(static_cast<CefThreadId>(id));
  }
  return nullptr;
}

// ---- Closure tasks
// -------------------------------------------------------------

namespace {

class ClosureTask : public CefTask {
 public:
  explicit ClosureTask(base::OnceClosure closure)
      : closure_(std::move(closure)) {}
  void Execute() override {
    // Running a OnceClosure uses it up, so a second Execute() does nothing, as does a null
    // closure.
    if (closure_)
      std::move(closure_).Run();
  }

 private:
  base::OnceClosure closure_;
  IMPLEMENT_REFCOUNTING(ClosureTask);
};

}  // namespace

CefRefPtr<CefTask> CefCreateClosureTask(base::OnceClosure closure) {
  return new ClosureTask(std::move(closure));
}

CefRefPtr<CefTask> CefCreateClosureTask(const base::RepeatingClosure& closure) {
  // The conversion to OnceClosure copies the closure, so the caller's stays usable and can be
  // posted again as a separate task.
  return new ClosureTask(closure);
}

bool CefPostTask(CefThreadId threadId, base::OnceClosure closure) {
  // The wrapping task is never null, so a null closure is still queued and does nothing when its
  // turn comes.
  return CefPostTask(threadId, CefCreateClosureTask(std::move(closure)));
}

bool CefPostTask(CefThreadId threadId, const base::RepeatingClosure& closure) {
  return CefPostTask(threadId, CefCreateClosureTask(closure));
}

bool CefPostDelayedTask(CefThreadId threadId,
                        base::OnceClosure closure,
                        int64_t delay_ms) {
  return CefPostDelayedTask(threadId, CefCreateClosureTask(std::move(closure)),
                            delay_ms);
}

bool CefPostDelayedTask(CefThreadId threadId,
                        const base::RepeatingClosure& closure,
                        int64_t delay_ms) {
  return CefPostDelayedTask(threadId, CefCreateClosureTask(closure), delay_ms);
}
