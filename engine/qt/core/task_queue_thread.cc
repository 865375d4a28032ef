// A thread that runs posted tasks, immediate and delayed, in order.

#include "qt/core/task_queue_thread.h"

#include <pthread.h>

#include <algorithm>
#include <limits>

namespace cefqt {
namespace {

// Runs posted tasks on one worker thread, which takes them from a queue ordered by due time and
// then by sequence number. Posters push under the mutex and wake the worker; the worker pops under
// it but executes each task unlocked, so a task may itself post. A stop request ends the loop
// after the current task, and tasks still queued are released without being run. The worker sets
// this thread-local pointer for the span of its loop, which lets code ask which queue thread it is
// on.
thread_local TaskQueueThread* g_current_thread = nullptr;

}  // namespace

void DelayedTaskQueue::Push(CefRefPtr<CefTask> task, int64_t delay_ms) {
  const Clock::time_point now = Clock::now();
  // Delays beyond a year are treated as a year; negative ones as none.
  delay_ms = std::clamp<int64_t>(delay_ms, 0, 365LL * 24 * 3600 * 1000);
  queue_.push(Item{now + std::chrono::milliseconds(delay_ms), next_seq_++,
                   std::move(task)});
}

CefRefPtr<CefTask> DelayedTaskQueue::PopDue(Clock::time_point now,
                                            uint64_t seq_limit) {
  if (queue_.empty())
    return nullptr;
  const Item& top = queue_.top();
  if (top.due > now || top.seq >= seq_limit)
    return nullptr;
  // top() gives const access, so the reference is copied out before pop() destroys the item.
  CefRefPtr<CefTask> task = top.task;
  queue_.pop();
  return task;
}

void DelayedTaskQueue::Clear() {
  while (!queue_.empty())
    queue_.pop();
}

TaskQueueThread::TaskQueueThread(std::string name, CefThreadId id)
    : name_(std::move(name)), id_(id) {}

TaskQueueThread::~TaskQueueThread() {
  Stop();
}

void TaskQueueThread::Start() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (running_)
    return;
  running_ = true;
  stopping_ = false;
  thread_ = std::thread(&TaskQueueThread::Run, this);
  // Wait until the thread knows its id, so that callers can ask for it.
  cv_.wait(lock, [this] { return tid_ != kInvalidPlatformThreadId; });
}

void TaskQueueThread::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_)
      return;
    stopping_ = true;
  }
  cv_.notify_all();
}

void TaskQueueThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_)
      return;
  }
  // The lock is released by now: RequestStop() takes it again, and the worker needs it to leave
  // its loop, so joining with it held would deadlock.
  RequestStop();
  if (thread_.joinable())
    thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
  tid_ = kInvalidPlatformThreadId;
}

bool TaskQueueThread::PostTask(CefRefPtr<CefTask> task, int64_t delay_ms) {
  if (!task)
    return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_ || stopping_)
      return false;
    queue_.Push(std::move(task), delay_ms);
  }
  cv_.notify_all();
  return true;
}

bool TaskQueueThread::RunsTasksOnCurrentThread() const {
  return g_current_thread == this;
}

bool TaskQueueThread::IsRunning() {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ && !stopping_;
}

TaskQueueThread* TaskQueueThread::Current() {
  return g_current_thread;
}

void TaskQueueThread::Run() {
  // Linux takes at most 15 characters and a terminator here; a longer name would make the call
  // fail.
  pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
  g_current_thread = this;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tid_ = cef_get_current_platform_thread_id();
  }
  cv_.notify_all();

  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    const auto now = DelayedTaskQueue::Clock::now();
    CefRefPtr<CefTask> task =
        queue_.PopDue(now, std::numeric_limits<uint64_t>::max());
    if (task) {
      lock.unlock();
      task->Execute();
      task = nullptr;  // released outside the lock
      lock.lock();
      continue;
    }
    // Any wake-up leads back to the loop's head, which checks the flag and the queue again, so a
    // spurious one or a newly posted earlier task needs no special case.
    if (queue_.empty())
      cv_.wait(lock);
    else
      cv_.wait_until(lock, queue_.NextDueTime());
  }
  // Pending tasks are dropped, as at the engine's shutdown; they are
  // released on this thread, outside the lock.
  DelayedTaskQueue pending;
  std::swap(pending, queue_);
  lock.unlock();
  pending.Clear();
  g_current_thread = nullptr;
}

}  // namespace cefqt
