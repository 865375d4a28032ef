// A thread that runs posted tasks, immediate and delayed, in order.

#ifndef CEFQT_CORE_TASK_QUEUE_THREAD_H_
#define CEFQT_CORE_TASK_QUEUE_THREAD_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "include/cef_task.h"
#include "include/internal/cef_thread_internal.h"

namespace cefqt {

// A queue of tasks ordered by due time, then by posting order.
class DelayedTaskQueue {
 public:
  using Clock = std::chrono::steady_clock;

  void Push(CefRefPtr<CefTask> task, int64_t delay_ms);
  // Pops the first task due at |now| that was posted before |seq_limit|.
  CefRefPtr<CefTask> PopDue(Clock::time_point now, uint64_t seq_limit);
  bool empty() const { return queue_.empty(); }
  Clock::time_point NextDueTime() const { return queue_.top().due; }
  uint64_t next_seq() const { return next_seq_; }
  void Clear();

 private:
  struct Item {
    Clock::time_point due;
    uint64_t seq;
    CefRefPtr<CefTask> task;
  };
  struct RunsLater {
    bool operator()(const Item& a, const Item& b) const {
      return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
  };

  std::priority_queue<Item, std::vector<Item>, RunsLater> queue_;
  uint64_t next_seq_ = 0;
};

class TaskQueueThread {
 public:
  // |id| is the named thread this is (TID_NUM_VALUES for an unnamed one).
  TaskQueueThread(std::string name, CefThreadId id);
  ~TaskQueueThread();
  TaskQueueThread(const TaskQueueThread&) = delete;
  TaskQueueThread& operator=(const TaskQueueThread&) = delete;

  void Start();
  // Finishes the running task, drops the pending ones and joins the thread.
  // Must not be called on the thread itself.
  void Stop();
  // Stop without the join: the thread ends on its own; a later Stop() joins
  // it. Threads that don't wait on each other end side by side.
  void RequestStop();

  // False when the thread is not running.
  bool PostTask(CefRefPtr<CefTask> task, int64_t delay_ms);
  bool RunsTasksOnCurrentThread() const;
  bool IsRunning();
  cef_platform_thread_id_t platform_thread_id() const { return tid_; }
  CefThreadId id() const { return id_; }

  // The TaskQueueThread the caller runs on, or null.
  static TaskQueueThread* Current();

  // The runner an application thread (CefThread) hands out for this thread;
  // set by its owner, which outlives the thread's tasks.
  void set_runner(CefTaskRunner* runner) { runner_ = runner; }
  CefTaskRunner* runner() const { return runner_; }

 private:
  void Run();

  const std::string name_;
  const CefThreadId id_;
  std::mutex mutex_;
  std::condition_variable cv_;
  DelayedTaskQueue queue_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
  cef_platform_thread_id_t tid_ = kInvalidPlatformThreadId;
  CefTaskRunner* runner_ = nullptr;
};

}  // namespace cefqt

#endif  // CEFQT_CORE_TASK_QUEUE_THREAD_H_
