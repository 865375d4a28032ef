// Thread checks and deletion traits.

#ifndef CEF_INCLUDE_WRAPPER_CEF_HELPERS_H_
#define CEF_INCLUDE_WRAPPER_CEF_HELPERS_H_

#include <cstring>
#include <string>
#include <vector>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"

// Debug-checks that code runs on the thread it expects, and routes the deletion of ref-counted
// objects to a fixed thread. When the last reference goes, base::RefCountedThreadSafe calls the
// trait's Destruct, which deletes in place or posts a DeleteTask; that task's Execute then calls
// back into DeleteObject on the target thread.
#define CEF_REQUIRE_UI_THREAD() DCHECK(CefCurrentlyOn(TID_UI));
#define CEF_REQUIRE_IO_THREAD() DCHECK(CefCurrentlyOn(TID_IO));
#define CEF_REQUIRE_FILE_BACKGROUND_THREAD() \
  DCHECK(CefCurrentlyOn(TID_FILE_BACKGROUND));
#define CEF_REQUIRE_FILE_USER_VISIBLE_THREAD() \
  DCHECK(CefCurrentlyOn(TID_FILE_USER_VISIBLE));
#define CEF_REQUIRE_FILE_USER_BLOCKING_THREAD() \
  DCHECK(CefCurrentlyOn(TID_FILE_USER_BLOCKING));
#define CEF_REQUIRE_RENDERER_THREAD() DCHECK(CefCurrentlyOn(TID_RENDERER));

namespace cef_helpers_internal {
template <typename T>
class DeleteTask : public CefTask {
 public:
  DeleteTask(const T* x, void (*deleter)(const T*))
      : x_(x), deleter_(deleter) {}
  void Execute() override {
    deleter_(x_);
    x_ = nullptr;
  }

 private:
  const T* x_;
  // A function pointer, because T befriends CefDeleteOnThread<thread> and not this class: a delete
  // written here would not compile against a private destructor.
  void (*deleter_)(const T*);
  IMPLEMENT_REFCOUNTING(DeleteTask);
};
}  // namespace cef_helpers_internal

// Traits for base::RefCountedThreadSafe that delete the object on a named
// thread: at once when already there, otherwise in a posted task. A class
// with a private destructor befriends CefDeleteOnThread<thread>.
template <CefThreadId thread>
struct CefDeleteOnThread {
  template <typename T>
  static void Destruct(const T* x) {
    if (CefCurrentlyOn(thread)) {
      delete x;
    } else {
      // The last reference to |x| is already gone, so the task carries a raw pointer and is what
      // frees the object.
      CefPostTask(thread, new cef_helpers_internal::DeleteTask<T>(
                              x, &CefDeleteOnThread::DeleteObject<T>));
    }
  }

 private:
  template <typename T>
  static void DeleteObject(const T* x) {
    delete x;
  }
};

// Friendship is not inherited: a class that uses one of these traits befriends the base, here
// CefDeleteOnThread<TID_UI>, where the delete is written.
struct CefDeleteOnUIThread : public CefDeleteOnThread<TID_UI> {};
struct CefDeleteOnIOThread : public CefDeleteOnThread<TID_IO> {};
struct CefDeleteOnFileBackgroundThread
    : public CefDeleteOnThread<TID_FILE_BACKGROUND> {};
struct CefDeleteOnFileUserVisibleThread
    : public CefDeleteOnThread<TID_FILE_USER_VISIBLE> {};
struct CefDeleteOnFileUserBlockingThread
    : public CefDeleteOnThread<TID_FILE_USER_BLOCKING> {};
struct CefDeleteOnRendererThread : public CefDeleteOnThread<TID_RENDERER> {};

#endif  // CEF_INCLUDE_WRAPPER_CEF_HELPERS_H_
