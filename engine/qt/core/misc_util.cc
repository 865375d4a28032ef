// Small API functions: crash keys, CRL sets, files, paths, version, events,
// application threads, text direction, library loading.

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "include/base/cef_logging.h"
#include "include/cef_crash_util.h"
#include "include/cef_file_util.h"
#include "include/cef_i18n_util.h"
#include "include/cef_path_util.h"
#include "include/cef_thread.h"
#include "include/cef_version.h"
#include "include/cef_waitable_event.h"
#include "include/wrapper/cef_library_loader.h"
#include "qt/core/task_queue_thread.h"

namespace {

// Answers small API calls, mostly by handing them to Qt and converting strings on the way in and
// out. The path and temporary directory calls report failure by returning false and then leave
// their output argument untouched. The second half has the two stateful parts: an event built on a
// mutex and a condition variable, and application threads, where a thread object and its task
// runner share one TaskQueueThread.
QString ToQString(const CefString& text) {
  return QString::fromStdString(text.ToString());
}

}  // namespace

// ---- Crash reporting: none here ---------------------------------------------

bool CefCrashReportingEnabled() {
  return false;
}

void CefSetCrashKeyValue(const CefString& key, const CefString& value) {
  LOG(INFO) << "No crash reporter: crash key \"" << key << "\" = \"" << value
            << "\" not recorded.";
}

// ---- Files
// -------------------------------------------------------------------

bool CefCreateDirectory(const CefString& full_path) {
  // Missing parent directories are created too, and a directory that already exists counts as
  // success. An empty path fails without reaching Qt.
  return !full_path.empty() && QDir().mkpath(ToQString(full_path));
}

bool CefGetTempDirectory(CefString& temp_dir) {
  temp_dir = QDir::tempPath().toStdString();
  return true;
}

bool CefCreateTempDirectoryInDirectory(const CefString& base_dir,
                                       const CefString& prefix,
                                       CefString& new_dir) {
  // The constructor creates the directory at once and replaces the six X's with characters that
  // make the name unique.
  QTemporaryDir dir(
      QDir(ToQString(base_dir)).filePath(ToQString(prefix) + "XXXXXX"));
  if (!dir.isValid())
    return false;
  // Without this the directory would be deleted again when |dir| goes out of scope.
  dir.setAutoRemove(false);
  new_dir = dir.path().toStdString();
  return true;
}

bool CefCreateNewTempDirectory(const CefString& prefix,
                               CefString& new_temp_path) {
  return CefCreateTempDirectoryInDirectory(QDir::tempPath().toStdString(),
                                           prefix, new_temp_path);
}

bool CefDirectoryExists(const CefString& path) {
  // A symbolic link to a directory counts as one.
  return QFileInfo(ToQString(path)).isDir();
}

bool CefDeleteFile(const CefString& path, bool recursive) {
  const QFileInfo info(ToQString(path));
  // Nothing to delete is a success. exists() follows links and is false for a dangling one, so the
  // link test is needed for such a link to be removed.
  if (!info.exists() && !info.isSymLink())
    return true;
  // A link to a directory is not treated as a directory: the remove() below deletes the link and
  // leaves the target and its contents alone.
  if (info.isDir() && !info.isSymLink()) {
    QDir dir(info.filePath());
    return recursive ? dir.removeRecursively() : dir.rmdir(info.filePath());
  }
  return QFile::remove(info.filePath());
}

bool CefZipDirectory(const CefString& src_dir,
                     const CefString& dest_file,
                     bool include_hidden_files) {
  LOG(WARNING) << "CefZipDirectory is not available here.";
  return false;
}

void CefLoadCRLSetsFile(const CefString& path) {
  LOG(INFO) << "CRL sets are kept by the web engine itself; " << path
            << " is not loaded.";
}

// ---- Paths
// -------------------------------------------------------------------

bool CefGetPath(PathKey key, CefString& path) {
  // Qt knows the program's path only once the application object exists. Before that the path
  // comes from the link the Linux kernel provides.
  const QString exe =
      QCoreApplication::instance()
          ? QCoreApplication::applicationFilePath()
          : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  QString result;
  switch (key) {
    case PK_DIR_CURRENT:
      result = QDir::currentPath();
      break;
    // The module keys get the same answers as the executable keys.
    case PK_DIR_EXE:
    case PK_DIR_MODULE:
      result = QFileInfo(exe).absolutePath();
      break;
    case PK_FILE_EXE:
    case PK_FILE_MODULE:
      result = exe;
      break;
    case PK_DIR_TEMP:
      result = QDir::tempPath();
      break;
    case PK_LOCAL_APP_DATA:
      // The user's general configuration directory, usually ~/.config, with no application name
      // added.
      result = QStandardPaths::writableLocation(
          QStandardPaths::GenericConfigLocation);
      break;
    case PK_USER_DATA:
      result =
          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
      break;
    // The path is put together from the executable's directory; whether it exists is not checked.
    case PK_DIR_RESOURCES:
      result = QDir(QFileInfo(exe).absolutePath()).filePath("Resources");
      break;
    default:
      return false;
  }
  // Qt returns an empty string when it can't determine a location, which is reported as a failure.
  if (result.isEmpty())
    return false;
  path = result.toStdString();
  return true;
}

// ---- Version
// -------------------------------------------------------------------

int cef_version_info(int entry) {
  switch (entry) {
    case 0:
      return CEF_VERSION_MAJOR;
    case 1:
      return CEF_VERSION_MINOR;
    case 2:
      return CEF_VERSION_PATCH;
    case 3:
      return CEF_COMMIT_NUMBER;
    case 4:
      return CHROME_VERSION_MAJOR;
    case 5:
      return CHROME_VERSION_MINOR;
    case 6:
      return CHROME_VERSION_BUILD;
    case 7:
      return CHROME_VERSION_PATCH;
    default:
      return 0;
  }
}

// ---- Waitable event
// ------------------------------------------------------------

namespace {

// An event whose state is signaled_, read and changed under mutex_. With automatic reset, one
// successful wait or query uses the signal up; otherwise it stays set until Reset.
class WaitableEventImpl : public CefWaitableEvent {
 public:
  WaitableEventImpl(bool automatic_reset, bool initially_signaled)
      : automatic_reset_(automatic_reset), signaled_(initially_signaled) {}

  void Reset() override {
    std::lock_guard<std::mutex> lock(mutex_);
    signaled_ = false;
  }
  void Signal() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      signaled_ = true;
    }
    // Notifies after the lock is released, so that a woken thread does not run straight into a
    // held mutex. All waiters wake, but with automatic reset the first to get the lock clears the
    // signal and the others go back to waiting.
    cv_.notify_all();
  }
  // Not a plain query: with automatic reset a true result also clears the signal, and a second
  // call returns false.
  bool IsSignaled() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return ConsumeSignal();
  }
  void Wait() override {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition covers a signal set before the wait began as well as wake-ups without a
    // signal.
    cv_.wait(lock, [this] { return signaled_; });
    ConsumeSignal();
  }
  bool TimedWait(int64_t max_ms) override {
    std::unique_lock<std::mutex> lock(mutex_);
    // Zero or a negative time makes this a check that does not block. On a timeout the signal is
    // left as it is.
    if (!cv_.wait_for(lock, std::chrono::milliseconds(max_ms > 0 ? max_ms : 0),
                      [this] { return signaled_; })) {
      return false;
    }
    return ConsumeSignal();
  }

 private:
  // The caller must hold mutex_, so that testing and clearing the signal are one step and two
  // waiters can't both take it.
  bool ConsumeSignal() {
    const bool was_signaled = signaled_;
    if (was_signaled && automatic_reset_)
      signaled_ = false;
    return was_signaled;
  }

  const bool automatic_reset_;
  bool signaled_;
  std::mutex mutex_;
  std::condition_variable cv_;
  IMPLEMENT_REFCOUNTING(WaitableEventImpl);
};

// ---- Application threads
// ---------------------------------------------------------

class ThreadTaskRunner : public CefTaskRunner {
 public:
  explicit ThreadTaskRunner(std::shared_ptr<cefqt::TaskQueueThread> thread)
      : thread_(std::move(thread)) {}

  bool IsSame(CefRefPtr<CefTaskRunner> that) override {
    // Compares the threads behind the runners, not the runner objects. A null |that| or a runner
    // of another class gives false.
    auto* other = dynamic_cast<ThreadTaskRunner*>(that.get());
    return other && other->thread_ == thread_;
  }
  bool BelongsToCurrentThread() override {
    return thread_->RunsTasksOnCurrentThread();
  }
  // |threadId| names one of CEF's own threads, and an application thread is none of them.
  bool BelongsToThread(CefThreadId threadId) override { return false; }
  bool PostTask(CefRefPtr<CefTask> task) override {
    return thread_->PostTask(task, 0);
  }
  bool PostDelayedTask(CefRefPtr<CefTask> task, int64_t delay_ms) override {
    return thread_->PostTask(task, delay_ms);
  }

 private:
  std::shared_ptr<cefqt::TaskQueueThread> thread_;
  IMPLEMENT_REFCOUNTING(ThreadTaskRunner);
};

// An application thread that runs from construction until Stop or destruction.
class ThreadImpl : public CefThread {
 public:
  explicit ThreadImpl(const std::string& name)
      : thread_(
            std::make_shared<cefqt::TaskQueueThread>(name, TID_NUM_VALUES)) {
    // The runner is set before Start, so it is in place by the time the first task can run.
    runner_ = new ThreadTaskRunner(thread_);
    thread_->set_runner(runner_.get());
    thread_->Start();
  }
  ~ThreadImpl() override {
    // The last reference may be dropped by a task on this very thread, and a thread can't wait for
    // its own end. Stop() refuses that case with a CHECK; here the call is skipped.
    if (!thread_->RunsTasksOnCurrentThread())
      thread_->Stop();
    // Clears the pointer before runner_ gives up its reference.
    thread_->set_runner(nullptr);
  }

  CefRefPtr<CefTaskRunner> GetTaskRunner() override { return runner_; }
  cef_platform_thread_id_t GetPlatformThreadId() override {
    return thread_->platform_thread_id();
  }
  void Stop() override {
    CHECK(!thread_->RunsTasksOnCurrentThread())
        << "CefThread::Stop must be called from another thread";
    thread_->Stop();
  }
  bool IsRunning() override { return thread_->IsRunning(); }

 private:
  std::shared_ptr<cefqt::TaskQueueThread> thread_;
  CefRefPtr<CefTaskRunner> runner_;
  IMPLEMENT_REFCOUNTING(ThreadImpl);
};

}  // namespace

CefRefPtr<CefWaitableEvent> CefWaitableEvent::CreateWaitableEvent(
    bool automatic_reset,
    bool initially_signaled) {
  return new WaitableEventImpl(automatic_reset, initially_signaled);
}

// The thread is already started when this returns. An empty display name is replaced by
// "CefThread".
CefRefPtr<CefThread> CefThread::CreateThread(
    const CefString& display_name,
    cef_thread_priority_t priority,
    cef_message_loop_type_t message_loop_type,
    bool stoppable,
    cef_com_init_mode_t com_init_mode) {
  return new ThreadImpl(display_name.empty() ? std::string("CefThread")
                                             : display_name.ToString());
}

// ---- Text direction and library loading -------------------------------------

bool CefIsRTL() {
  // Before the application object exists there is no layout direction to ask for, and the answer
  // is false.
  return QGuiApplication::instance() && QGuiApplication::isRightToLeft();
}

// Loads nothing and reports success, so a client that checks the result before using the API can
// go on.
int cef_load_library(const char* path) {
  return 1;
}

int cef_unload_library() {
  return 1;
}
