/*
 * Writes a core dump of the running process without ending it: a forked copy aborts in the dump
 * folder while the original goes on. CefDumpWithoutCrashing prepares the folder, limits how often
 * one call site may dump, and forks. The child goes through AbortInFolder and doesn't return; in
 * the parent a detached thread runs WaitForDump, which collects the child's end, logs it and tells
 * the observer. The table of last dumps, the test folder and the observer are shared between
 * threads under one lock.
 */
#include "qt/core/dump_without_crashing.h"

#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "include/base/cef_dump_without_crashing.h"
#include "include/base/cef_logging.h"

namespace cefqt {
namespace {

// Exit codes of a dump's process that could not abort where it should.
constexpr int kNoFolderExitCode = 120;
// Used when the abort signal did not end the child. LogOutcome prints the code, which tells this
// case from a folder that could not be entered.
constexpr int kStillAliveExitCode = 121;

struct DumpState {
  std::mutex lock;
  // Time of the last turn for each call site, keyed as CefDumpWithoutCrashing builds it. Entries
  // are not removed, so there is one for each place that has dumped.
  std::map<std::string, std::chrono::steady_clock::time_point> last_dumps;
  std::string folder_for_testing;
  std::function<void(const DumpOutcome&)> observer;
};

DumpState& State() {
  // Not freed, so a detached WaitForDump thread can still use the lock and the observer while the
  // process runs its static destructors.
  static auto* state = new DumpState();
  return *state;
}

// Takes the turn of |key| unless its last dump is more recent than
// |interval_ms|.
bool TakeTurn(const std::string& key, long long interval_ms) {
  DumpState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  // The steady clock doesn't jump when the system time is set, which would stretch or cut the
  // interval.
  const auto now = std::chrono::steady_clock::now();
  auto last = state.last_dumps.find(key);
  // A refused call doesn't renew the time. With an interval of 1000, a turn at 0 ms makes a call
  // at 600 fail and one at 1100 succeed. A key seen for the first time gets its turn, and so does
  // any call with an interval of 0.
  if (last != state.last_dumps.end() &&
      now - last->second < std::chrono::milliseconds(interval_ms)) {
    return false;
  }
  state.last_dumps[key] = now;
  return true;
}

std::string ReadCorePattern() {
  // The pattern stays empty if the file can't be read; LogOutcome checks for that before it looks
  // at the first character.
  std::ifstream file("/proc/sys/kernel/core_pattern");
  std::string pattern;
  std::getline(file, pattern);
  return pattern;
}

// Runs in the forked copy, which has only this thread: nothing but calls
// that are safe after fork (no allocation, no locks). The copy lifts its
// core limit to what the system allows, becomes dumpable and aborts in the
// dump folder.
[[noreturn]] void AbortInFolder(const char* folder) {
  struct rlimit limit;
  if (getrlimit(RLIMIT_CORE, &limit) == 0) {
    // A process may raise its soft limit up to the hard one without privileges. If the hard limit
    // is 0, a core file still can't be written.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_CORE, &limit);
  }
  // The kernel writes no core for a process whose dumpable flag is off, and the child inherits the
  // flag from its parent.
  prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  // A core pattern without a leading slash is resolved against the working directory. Only the
  // child's directory changes.
  if (chdir(folder) != 0)
    _exit(kNoFolderExitCode);
  // The child inherits the program's signal handlers. Without the default action a handler for
  // SIGABRT would run in the copy instead of the core being written.
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGABRT, &action, nullptr);
  // The signal mask is inherited from the thread that forked. A blocked SIGABRT would stay pending
  // and the child would reach the exit below.
  sigset_t abort_only;
  sigemptyset(&abort_only);
  sigaddset(&abort_only, SIGABRT);
  sigprocmask(SIG_UNBLOCK, &abort_only, nullptr);
  kill(getpid(), SIGABRT);
  // _exit runs no exit handlers and flushes no stdio buffers, which are copies of the parent's and
  // would otherwise be written twice.
  _exit(kStillAliveExitCode);
}

void LogOutcome(const DumpOutcome& outcome) {
  // No signal means the child left through one of its two _exit calls, before or after trying to
  // abort.
  if (outcome.signal == 0) {
    LOG(WARNING) << "Dump without crashing: the dump's process " << outcome.pid
                 << " exited with " << outcome.exit_code
                 << (outcome.exit_code == kNoFolderExitCode
                         ? " (it could not enter the dump folder)"
                         : "")
                 << "; no dump was written.";
    return;
  }
  if (!outcome.core_dumped) {
    LOG(WARNING) << "Dump without crashing: the dump's process " << outcome.pid
                 << " ended by signal " << outcome.signal
                 << " but the system wrote no core (core pattern \""
                 << outcome.core_pattern
                 << "\"; its core limit or the folder kept it from being "
                    "written).";
    return;
  }
  // The first character says where the core went: '|' pipes it to a program, '/' starts an
  // absolute path, and anything else, such as "core.%p", is a name inside the dump folder, the
  // child's working directory. The pattern is logged with its placeholders unexpanded.
  const std::string& pattern = outcome.core_pattern;
  if (!pattern.empty() && pattern[0] == '|') {
    LOG(INFO) << "Dump without crashing: the core of process " << outcome.pid
              << " went to the system's core program (core pattern \""
              << pattern << "\").";
  } else if (!pattern.empty() && pattern[0] == '/') {
    LOG(INFO) << "Dump without crashing: the core of process " << outcome.pid
              << " was written where the core pattern \"" << pattern
              << "\" says.";
  } else {
    LOG(INFO) << "Dump without crashing: the core of process " << outcome.pid
              << " was written in " << outcome.folder << " as \"" << pattern
              << "\".";
  }
}

// Takes the folder by value because the thread outlives the call that started it.
void WaitForDump(pid_t pid, std::string folder) {
  int status = 0;
  pid_t ended;
  do {
    // Waits for this one child, so other children of the process are left to their own waiters. A
    // signal that interrupts the wait just starts it again.
    ended = waitpid(pid, &status, 0);
  } while (ended < 0 && errno == EINTR);

  DumpOutcome outcome;
  outcome.pid = pid;
  outcome.folder = std::move(folder);
  outcome.core_pattern = ReadCorePattern();
  if (ended != pid) {
    // Someone else reaped it (or children are not kept for waiting).
    LOG(WARNING) << "Dump without crashing: the end of the dump's process "
                 << pid << " could not be seen.";
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
    outcome.core_dumped = WCOREDUMP(status);
    LogOutcome(outcome);
  } else if (WIFEXITED(status)) {
    outcome.exit_code = WEXITSTATUS(status);
    LogOutcome(outcome);
  }

  std::function<void(const DumpOutcome&)> observer;
  {
    // The observer is copied under the lock and called after it is released. std::mutex is not
    // recursive, so an observer that calls DumpFolder or a setter would deadlock if the lock were
    // still held.
    std::lock_guard<std::mutex> hold(State().lock);
    observer = State().observer;
  }
  if (observer)
    observer(outcome);
}

}  // namespace

std::string DumpFolder() {
  {
    std::lock_guard<std::mutex> hold(State().lock);
    if (!State().folder_for_testing.empty())
      return State().folder_for_testing;
  }
  std::error_code error;
  // The overload with an error code doesn't throw when the temporary directory is missing or
  // unusable. For a program named "app" the fallback leads to "/tmp/app-dumps".
  std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error)
    temp = "/tmp";
  return (temp / (std::string(program_invocation_short_name) + "-dumps"))
      .string();
}

void SetDumpFolderForTesting(const std::string& folder) {
  std::lock_guard<std::mutex> hold(State().lock);
  State().folder_for_testing = folder;
}

void SetDumpObserverForTesting(
    std::function<void(const DumpOutcome&)> observer) {
  std::lock_guard<std::mutex> hold(State().lock);
  State().observer = std::move(observer);
}

}  // namespace cefqt

bool CefDumpWithoutCrashing(long long mseconds_between_dumps,
                            const char* function_name,
                            const char* file_name,
                            int line_number) {
  using namespace cefqt;
  const std::string function = function_name ? function_name : "";
  const std::string key = function + "@" + (file_name ? file_name : "") + ":" +
                          std::to_string(line_number);
  const std::string folder = DumpFolder();
  // The core holds the whole process's memory: only its user may read it.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The mode is set on each call, so a folder that existed before with wider access is narrowed
  // too.
  if (error || chmod(folder.c_str(), S_IRWXU) != 0) {
    LOG(ERROR) << "Dump without crashing (" << function << "): the dump folder "
               << folder << " can't be made.";
    return false;
  }
  // Comes after the folder check, so a failure there doesn't use up the turn. A fork that fails
  // below does.
  if (!TakeTurn(key, mseconds_between_dumps)) {
    LOG(INFO) << "Dump without crashing (" << function
              << "): one was made from here less than "
              << mseconds_between_dumps << " ms ago.";
    return false;
  }
  // The copy has just the calling thread, and another thread may have held the allocator's lock at
  // this moment. That is why the folder string is made before the fork and the child gets a plain
  // pointer into its own copy.
  const pid_t pid = fork();
  if (pid < 0) {
    LOG(ERROR) << "Dump without crashing (" << function
               << "): no process could be started for the dump.";
    return false;
  }
  if (pid == 0)
    AbortInFolder(folder.c_str());
  // The system may take a while to write a big core: the wait for it runs
  // apart, so the caller goes on at once.
  std::thread(WaitForDump, pid, folder).detach();
  LOG(INFO) << "Dump without crashing (" << function << "): process " << pid
            << " is being dumped in " << folder << ".";
  // True means the child was started. Whether a core was written becomes known later, in
  // WaitForDump.
  return true;
}
