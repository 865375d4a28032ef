// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// What the timed benchmarks share: starting a program and reading its output
// line by line, the proportional memory (PSS) of a process and its
// descendants, medians, and the page files the programs load.
#ifndef PENNYLOOM_BENCH_TIMED_BENCH_PROCESS_H_
#define PENNYLOOM_BENCH_TIMED_BENCH_PROCESS_H_

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Milliseconds since the Unix epoch, as pages read it with Date.now().
double EpochMs();

// A started program; its stdout is read through a pipe, its stderr goes to
// |stderr_file| when given, else to /dev/null unless PENNYLOOM_BENCH_VERBOSE
// is set.
class ChildProgram {
 public:
  ChildProgram() = default;
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;
  ~ChildProgram();

  // Starts |argv| in |working_dir| with the extra |environment| entries
  // ("NAME=value"). Records the epoch time just before the fork.
  bool Start(const std::vector<std::string>& argv,
             const std::filesystem::path& working_dir,
             const std::vector<std::string>& environment = {},
             const std::filesystem::path& stderr_file = {});

  // The next line of stdout, or nothing when the output ended or |timeout|
  // passed.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // Reads lines until one starts with |prefix|; returns the rest of it.
  std::optional<std::string> WaitForLine(const std::string& prefix,
                                         std::chrono::milliseconds timeout);
  // Writes |line| and a line feed to the program's stdin.
  void WriteLine(const std::string& line);

  // Waits for the exit; false (and the program killed) after |timeout|.
  bool WaitForExit(std::chrono::milliseconds timeout);
  void Kill();

  pid_t pid() const { return pid_; }
  double start_epoch_ms() const { return start_epoch_ms_; }
  // Epoch time at which the exit was seen (valid after WaitForExit).
  double exit_epoch_ms() const { return exit_epoch_ms_; }

 private:
  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  int stdin_fd_ = -1;
  std::string buffer_;
  double start_epoch_ms_ = 0;
  double exit_epoch_ms_ = 0;
};

// |pid| and all its descendants.
std::vector<pid_t> TreePids(pid_t pid);
// Sum of the PSS (kB) of |pid| and all its descendants; 0 when it is gone.
int64_t TreePssKb(pid_t pid);

// What a thread has done so far: time on a CPU, to the nanosecond (the
// kernel's scheduler statistics; /proc's tick-sampled user and system times
// can't tell a tenth of a percent of a core apart), and how often it went to
// sleep and so had to be woken again.
struct ThreadActivity {
  double cpu_seconds = 0;
  int64_t wakeups = 0;
  pid_t process = 0;  // the process the thread belongs to
};
// Every thread of |pid| and its descendants, by thread id.
using TreeActivity = std::map<pid_t, ThreadActivity>;
TreeActivity ReadTreeActivity(pid_t pid);
// What the tree's threads did between two readings: a thread that began in
// between counts from nothing; one that ended in between is not counted.
ThreadActivity ActivityBetween(const TreeActivity& before,
                               const TreeActivity& after);
// The same, summed per process, by pid.
std::map<pid_t, ThreadActivity> ActivityByProcess(const TreeActivity& before,
                                                  const TreeActivity& after);
// The number of processes in the tree of |pid|, itself included.
int TreeProcessCount(pid_t pid);
// The memory (kB) only each web renderer in the tree of |pid| holds (its
// private pages: unlike PSS, not moved by how many other processes map the
// same libraries), by pid.
std::map<pid_t, int64_t> RendererPrivateKb(pid_t pid);

// What each renderer of a browser started with --startup-timeline holds,
// read from its log |log|, by pid: "first tab", "tab", "tab strip",
// "omnibar", "dropdown", "sidebar" or "start page" (roles joined by "+"
// when a renderer holds several pages).
std::map<pid_t, std::string> RendererRoles(const std::filesystem::path& log);
// Whether the first page of a tab has loaded, from the log |log| of a
// browser started with --startup-timeline (for pages that report nothing
// themselves).
bool FirstTabLoaded(const std::filesystem::path& log);
// The role of |process| in the tree of the program |main|: "main process",
// its role in |roles|, "renderer" for another renderer, else "other" (the
// zygote, the GPU and utility processes).
std::string ProcessRole(pid_t process,
                        pid_t main,
                        const std::map<pid_t, std::string>& roles);

// Samples TreePssKb(pid) every |interval| on a thread of its own until
// destroyed; peak_kb() is the highest sum seen.
class PeakPssSampler {
 public:
  PeakPssSampler(pid_t pid, std::chrono::milliseconds interval);
  ~PeakPssSampler();
  int64_t peak_kb() const;

 private:
  struct State;
  State* state_;
};

double Median(std::vector<double> values);

// A scratch folder, removed when this object goes.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name);
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void WriteTextFile(const std::filesystem::path& path, const std::string& text);
std::string ReadTextFile(const std::filesystem::path& path);

// Where the benchmarks send the browser's log (its stderr) in |home|.
std::filesystem::path BrowserLogPath(const std::filesystem::path& home);

// Console messages that start with |prefix| (without it), in order: those of
// the window's own browser, which the browser writes to "console.log" in its
// working folder, then those of its tabs, which it logs.
std::vector<std::string> BrowserConsoleMessages(
    const std::filesystem::path& working_dir,
    const std::string& prefix);

// A page that reports "page-loaded <epoch ms>" on its console (prefixed with
// "bench:") when loaded. With |report_path| (a page served over HTTP) it
// also requests "<report_path>?page-loaded=<epoch ms>" from its server, for
// programs whose console the benchmark can't read.
std::string ReportingPage(const std::string& report_path = "");

// Environment of a browser run: HOME in |home| (with --disable-gpu on the
// command line, as the tests start it).
std::vector<std::string> BrowserEnvironment(const std::filesystem::path& home);

// The folder of this executable (the benchmarks and the yardstick program
// are built side by side).
std::filesystem::path ExecutableDir();

// Starts the yardstick program (bare_webengine) on |url| in |working_dir|,
// with |extra| switches after its own and the extra |environment| entries;
// true once its first page has loaded: once the page reported its load on
// the console (ReportingPage), or, unless |page_reports|, once the program
// saw the load end.
bool StartBareProgram(ChildProgram* bare,
                      const std::string& url,
                      const std::filesystem::path& working_dir,
                      const std::vector<std::string>& extra = {},
                      const std::vector<std::string>& environment = {},
                      bool page_reports = true);

// Reads "--name=value" from the command line; |fallback| when absent.
std::string StringSwitch(int argc,
                         char** argv,
                         const std::string& name,
                         const std::string& fallback);
int IntSwitch(int argc, char** argv, const std::string& name, int fallback);
bool HasSwitch(int argc, char** argv, const std::string& name);

}  // namespace bench

#endif  // PENNYLOOM_BENCH_TIMED_BENCH_PROCESS_H_
