// Tasks between the engine's threads, delayed tasks and the base callbacks.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "include/base/cef_bind.h"
#include "include/base/cef_callback.h"
#include "include/base/cef_ref_counted.h"
#include "include/base/cef_weak_ptr.h"
#include "include/cef_task.h"
#include "include/cef_thread.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "tests/core/engine_test_util.h"

namespace {

using engine_test::RunLoop;

// Exercises task posting between engine threads and the callbacks that carry the work. The thread
// tests start on the UI thread, post work, and wait in RunLoop::Run, which keeps the UI thread's
// events going until a task calls Quit or the guard time runs out. Tasks use the test's locals by
// reference or raw pointer, so the wait must cover the last task that touches them. Counter, Owner
// and UiOnly supply receivers with shared, weak and thread-bound lifetimes.
TEST(EngineTasksTest, HopsBetweenNamedThreads) {
  RunLoop loop;
  // Needs no lock although three threads write it: each task appends before it posts the next, so
  // the writes follow one another.
  std::vector<std::string> trail;
  ASSERT_TRUE(CefCurrentlyOn(TID_UI));
  EXPECT_FALSE(CefCurrentlyOn(TID_IO));
  ASSERT_TRUE(CefPostTask(
      TID_IO, base::BindOnce([&] {
        EXPECT_TRUE(CefCurrentlyOn(TID_IO));
        EXPECT_FALSE(CefCurrentlyOn(TID_UI));
        trail.push_back("io");
        CefPostTask(TID_FILE_USER_BLOCKING, base::BindOnce([&] {
                      EXPECT_TRUE(CefCurrentlyOn(TID_FILE_USER_BLOCKING));
                      EXPECT_FALSE(CefCurrentlyOn(TID_IO));
                      trail.push_back("file");
                      CefPostTask(TID_UI, base::BindOnce([&] {
                                    EXPECT_TRUE(CefCurrentlyOn(TID_UI));
                                    trail.push_back("ui");
                                    loop.Quit();
                                  }));
                    }));
      })));
  ASSERT_TRUE(loop.Run());
  EXPECT_EQ((std::vector<std::string>{"io", "file", "ui"}), trail);
}

TEST(EngineTasksTest, DelayedTasksRunInDueOrder) {
  for (CefThreadId thread : {TID_UI, TID_IO}) {
    SCOPED_TRACE(thread);
    RunLoop loop;
    std::mutex lock;
    std::vector<int> order;
    auto record = [&](int id) {
      std::lock_guard<std::mutex> guard(lock);
      order.push_back(id);
      // Five tasks are posted below, and the last to run ends the wait. Quitting sooner could
      // leave some of them out of the order.
      if (order.size() == 5)
        loop.Quit();
    };
    // The longest delay is posted first, so posting order would give 40, 10, 20 and the expected
    // result can come from the due times alone. The two tasks without delay keep their posting
    // order.
    CefPostDelayedTask(thread, base::BindOnce(record, 40), 40);
    CefPostDelayedTask(thread, base::BindOnce(record, 10), 10);
    CefPostDelayedTask(thread, base::BindOnce(record, 20), 20);
    CefPostTask(thread, base::BindOnce(record, 1));
    CefPostTask(thread, base::BindOnce(record, 2));
    ASSERT_TRUE(loop.Run());
    EXPECT_EQ((std::vector<int>{1, 2, 10, 20, 40}), order);
  }
}

TEST(EngineTasksTest, TaskRunnersKnowTheirThread) {
  CefRefPtr<CefTaskRunner> io = CefTaskRunner::GetForThread(TID_IO);
  ASSERT_TRUE(io);
  EXPECT_TRUE(io->BelongsToThread(TID_IO));
  // The test itself runs on the UI thread, so the IO runner is found but is not the current one.
  EXPECT_FALSE(io->BelongsToCurrentThread());
  EXPECT_TRUE(CefTaskRunner::GetForCurrentThread()->BelongsToThread(TID_UI));
  EXPECT_FALSE(CefTaskRunner::GetForThread(TID_RENDERER));
  // There is no renderer thread in this process.
  EXPECT_FALSE(CefPostTask(TID_RENDERER, base::BindOnce([] {})));

  RunLoop loop;
  bool same = false;
  io->PostTask(CefCreateClosureTask(base::BindOnce([&] {
    same = CefTaskRunner::GetForCurrentThread()->IsSame(io);
    // Unretained does not keep loop alive; the task relies on the test still waiting in Run when
    // it executes.
    CefPostTask(TID_UI,
                base::BindOnce(&RunLoop::Quit, base::Unretained(&loop)));
  })));
  ASSERT_TRUE(loop.Run());
  EXPECT_TRUE(same);
}

TEST(EngineTasksTest, ApplicationThreadRunsItsTasks) {
  CefRefPtr<CefThread> thread = CefThread::CreateThread("test-thread");
  CefRefPtr<CefTaskRunner> runner = thread->GetTaskRunner();
  RunLoop loop;
  bool on_thread = false;
  bool same_runner = false;
  runner->PostTask(CefCreateClosureTask(base::BindOnce([&] {
    // Being on neither the UI nor the IO thread shows that the runner's tasks have a thread apart
    // from those two.
    on_thread = runner->BelongsToCurrentThread() && !CefCurrentlyOn(TID_UI) &&
                !CefCurrentlyOn(TID_IO);
    same_runner = CefTaskRunner::GetForCurrentThread()->IsSame(runner);
    loop.Quit();
  })));
  ASSERT_TRUE(loop.Run());
  EXPECT_TRUE(on_thread);
  EXPECT_TRUE(same_runner);
  thread->Stop();
  EXPECT_FALSE(thread->IsRunning());
  // The runner reference outlives the stopped thread, and posting then reports false, so callers
  // must check the result if the task matters.
  EXPECT_FALSE(runner->PostTask(CefCreateClosureTask(base::BindOnce([] {}))));
}

// A receiver with shared ownership. The private destructor, open to the base class as a friend,
// keeps other code from deleting it directly, so it goes away when the last reference is released.
// The atomic total allows Add from several threads.
class Counter : public base::RefCountedThreadSafe<Counter> {
 public:
  void Add(int n) { total_ += n; }
  int total() const { return total_; }

 private:
  friend class base::RefCountedThreadSafe<Counter>;
  ~Counter() = default;
  std::atomic<int> total_{0};
};

// A receiver without a reference count. Destroying it destroys the factory, which invalidates the
// weak pointers it gave out and so cancels callbacks bound to them.
class Owner {
 public:
  void Touch(int* calls) { ++*calls; }
  base::WeakPtr<Owner> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

 private:
  base::WeakPtrFactory<Owner> weak_factory_{this};
};

TEST(EngineTasksTest, CallbacksBindReceiversAndArguments) {
  // A raw pointer to a reference-counted receiver is kept alive.
  scoped_refptr<Counter> counter = base::MakeRefCounted<Counter>();
  base::OnceClosure add = base::BindOnce(&Counter::Add, counter.get(), 2);
  // There are two references now, one in counter and one inside the callback.
  EXPECT_FALSE(counter->HasOneRef());
  std::move(add).Run();
  EXPECT_EQ(2, counter->total());

  // Partial binding and repeated runs.
  base::RepeatingCallback<int(int)> plus =
      base::BindRepeating([](int a, int b) { return a + b; }, 10);
  // The bound 10 is the first argument and Run supplies the second: 10 + 1 = 11, then 10 + 5 = 15.
  EXPECT_EQ(11, plus.Run(1));
  EXPECT_EQ(15, plus.Run(5));
  // The repeating callback is copied into the once callback. Running the latter consumes it, which
  // is why it has to be moved from.
  base::OnceCallback<int(int)> once = plus;
  EXPECT_EQ(12, std::move(once).Run(2));

  // A weak receiver that is gone cancels the call.
  int calls = 0;
  auto owner = std::make_unique<Owner>();
  base::RepeatingClosure touch =
      base::BindRepeating(&Owner::Touch, owner->GetWeakPtr(), &calls);
  touch.Run();
  owner.reset();
  EXPECT_TRUE(touch.IsCancelled());
  // Running a cancelled callback does nothing, so the count keeps the 1 from the run before the
  // reset.
  touch.Run();
  EXPECT_EQ(1, calls);

  // Owned arguments live as long as the callback.
  auto* flag = new int(5);
  base::OnceCallback<int()> read =
      base::BindOnce([](int* value) { return *value; }, base::Owned(flag));
  EXPECT_EQ(5, std::move(read).Run());

  // Move-only arguments.
  base::OnceCallback<int()> take =
      base::BindOnce([](std::unique_ptr<int> value) { return *value; },
                     std::make_unique<int>(9));
  EXPECT_EQ(9, std::move(take).Run());
}

// The deletion trait sends the delete to the UI thread, whichever thread releases the last
// reference. The deleter must be a friend because the destructor is private. The destructor writes
// through deleted_, so the flag must outlive the object.
class UiOnly : public base::RefCountedThreadSafe<UiOnly, CefDeleteOnUIThread> {
 public:
  explicit UiOnly(std::atomic<bool>* deleted_on_ui) : deleted_(deleted_on_ui) {}

 private:
  friend struct CefDeleteOnThread<TID_UI>;
  friend class base::RefCountedThreadSafe<UiOnly, CefDeleteOnUIThread>;
  ~UiOnly() { *deleted_ = CefCurrentlyOn(TID_UI); }
  std::atomic<bool>* deleted_;
};

TEST(EngineTasksTest, DeleteOnUiThreadFromIo) {
  RunLoop loop;
  std::atomic<bool> deleted_on_ui{false};
  scoped_refptr<UiOnly> object = new UiOnly(&deleted_on_ui);
  // Moving object into the callback leaves the test without a reference, so the release inside the
  // IO task is the last one.
  CefPostTask(TID_IO, base::BindOnce(
                          [](scoped_refptr<UiOnly> last, RunLoop* loop) {
                            last = nullptr;  // the last reference goes here
                            // Posted after the release, so the delete is already queued on the UI
                            // thread and runs before Quit; the flag is therefore set when Run
                            // returns.
                            CefPostTask(TID_UI,
                                        base::BindOnce(&RunLoop::Quit,
                                                       base::Unretained(loop)));
                          },
                          std::move(object), &loop));
  ASSERT_TRUE(loop.Run());
  EXPECT_TRUE(deleted_on_ui);
}

}  // namespace
