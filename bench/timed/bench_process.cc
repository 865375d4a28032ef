// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

#include "timed/bench_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace bench {
namespace {

// Parent pid of every process, from /proc/<pid>/stat.
std::multimap<pid_t, pid_t> ChildrenByParent() {
  // Keyed by parent with the child as value, so equal_range(p) gives the direct children of p. The
  // tree walks below build one such map and look up every level in it, which needs only one scan
  // of /proc.
  std::multimap<pid_t, pid_t> children;
  DIR* proc = opendir("/proc");
  if (!proc)
    return children;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
    // atoi gives 0 for entries that don't start with a number, such as "." and "self", so only
    // process folders pass.
    if (pid <= 0)
      continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    // A process may end between readdir and this read; it is then left out of the map.
    if (!std::getline(stat, line))
      continue;
    // The command name is in parentheses and may hold spaces.
    const size_t close = line.rfind(')');
    // The name itself may hold a ")", so the last one is taken: in "812 (a (b) c) S 790 1", what
    // follows is "S 790 1", which gives state S and parent 790.
    if (close == std::string::npos)
      continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    children.emplace(parent, pid);
  }
  closedir(proc);
  return children;
}

// The proportional set size of one process in kB, or 0 when the file can't be read, as after the
// process has ended, so a sum over a tree goes on without it.
int64_t PssKb(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line)) {
    // The colon is part of the match, so longer names such as "Pss_Anon:" don't count. atoll skips
    // the padding and stops at the unit: "Pss:     1234 kB" gives 1234.
    if (line.rfind("Pss:", 0) == 0)
      return std::atoll(line.c_str() + 4);
  }
  return 0;
}

// Private_Clean + Private_Dirty of |pid|.
int64_t PrivateKb(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  int64_t total = 0;
  while (std::getline(rollup, line)) {
    if (line.rfind("Private_Clean:", 0) == 0 ||
        line.rfind("Private_Dirty:", 0) == 0) {
      // Both lines occur once in the rolled-up file, in kB: 300 clean and 4500 dirty give 4800.
      total += std::atoll(line.c_str() + line.find(':') + 1);
    }
  }
  return total;
}

// The kernel separates the arguments with zero bytes, which the iterators copy along. find() on
// the std::string searches past them, so IsRenderer sees every argument. A process that has gone
// gives an empty string.
std::string CommandLine(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
  return std::string((std::istreambuf_iterator<char>(file)),
                     std::istreambuf_iterator<char>());
}

// Reads the same field as ChildrenByParent, but for a single process. The result is 0 when the
// process has gone; no /proc/0 exists, so CommandLine(0) is empty and IsRenderer answers false.
pid_t ParentPid(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos)
    return 0;
  std::istringstream rest(line.substr(close + 2));
  char state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// The zygote names its children by rewriting their command line in place,
// so the switch may sit inside one long argument; where it does not (the
// bare program's), a renderer is the zygote's child that keeps the
// zygote's command line.
bool IsRenderer(pid_t pid) {
  const std::string command_line = CommandLine(pid);
  if (command_line.find("--type=renderer") != std::string::npos)
    return true;
  return command_line.find("--type=zygote") != std::string::npos &&
         CommandLine(ParentPid(pid)).find("--type=zygote") != std::string::npos;
}

}  // namespace

// Uses the system clock so that the value can be compared with a page's Date.now(). Timeouts in
// this file use the steady Clock instead, which a change of the system time doesn't move.
double EpochMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Kill also closes the pipes and does nothing for a program that has already been waited for, so
// every way of ending ends here.
ChildProgram::~ChildProgram() {
  Kill();
}

// True means that the fork succeeded. A program that can't be executed shows only later, as the
// end of its output and exit status 127.
bool ChildProgram::Start(const std::vector<std::string>& argv,
                         const std::filesystem::path& working_dir,
                         const std::vector<std::string>& environment,
                         const std::filesystem::path& stderr_file) {
  // dup2 clears the close-on-exec flag on its copies, so the new program keeps only its standard
  // streams. Without the flag it would also inherit the write end of its own stdin and never see
  // that stdin end.
  int out_pipe[2], in_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(in_pipe, O_CLOEXEC) != 0)
    return false;
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  // execv needs a null pointer after the last argument. The other pointers point into |argv|,
  // whose strings stay in place until the exec.
  args.push_back(nullptr);
  const bool verbose = getenv("PENNYLOOM_BENCH_VERBOSE") != nullptr;
  start_epoch_ms_ = EpochMs();
  pid_ = fork();
  if (pid_ < 0)
    return false;
  // From here to the second _exit the code runs in the child. It leaves through execv or _exit,
  // never by returning, or two processes would go on running the benchmark.
  if (pid_ == 0) {
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    // Appending keeps what an earlier start wrote to the same file. With no file and
    // PENNYLOOM_BENCH_VERBOSE set, neither branch runs and the child shares the benchmark's own
    // stderr.
    if (!stderr_file.empty()) {
      const int log_fd = open(stderr_file.c_str(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      dup2(log_fd, STDERR_FILENO);
    } else if (!verbose) {
      const int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, STDERR_FILENO);
    }
    if (chdir(working_dir.c_str()) != 0)
      _exit(127);
    // putenv keeps the pointer instead of copying the text; the strings of |environment| last
    // until execv hands the environment to the new program.
    for (const std::string& entry : environment)
      putenv(const_cast<char*>(entry.c_str()));
    // execv doesn't search PATH, and a relative args[0] is resolved after the chdir above, so
    // against |working_dir|.
    execv(args[0], args.data());
    // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
    // which would otherwise print the parent's pending output twice.
    _exit(127);
  }
  // The parent must give up its copy of the write end: while any copy is open, read() can't report
  // the end of the output.
  close(out_pipe[1]);
  close(in_pipe[0]);
  stdout_fd_ = out_pipe[0];
  stdin_fd_ = in_pipe[1];
  return true;
}

std::optional<std::string> ChildProgram::ReadLine(
    std::chrono::milliseconds timeout) {
  // One deadline covers all passes of the loop, so output that arrives in small pieces can't
  // stretch the timeout.
  const auto deadline = Clock::now() + timeout;
  while (true) {
    // Buffered lines come first, before the checks for closed output and passed time, so complete
    // lines are still handed out after the program has ended. If a read brings "a\nb", "a" is
    // returned and "b" waits in buffer_ for its line feed.
    const size_t newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      return line;
    }
    if (stdout_fd_ < 0)
      return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - Clock::now());
    // The cast drops fractions, so less than a millisecond counts as none. This also keeps a
    // negative value from poll, which would take it as "wait forever".
    if (left.count() <= 0)
      return std::nullopt;
    pollfd poll_fd = {stdout_fd_, POLLIN, 0};
    // Nothing came, or a signal interrupted the wait; the next pass checks the deadline again.
    if (poll(&poll_fd, 1, static_cast<int>(left.count())) <= 0)
      continue;
    char chunk[4096];
    const ssize_t n = read(stdout_fd_, chunk, sizeof(chunk));
    // A closed pipe also wakes poll, and read then returns 0. Setting the descriptor to -1 makes
    // the next pass, and later calls, return nothing once no full line is left.
    if (n <= 0) {
      close(stdout_fd_);
      stdout_fd_ = -1;
      continue;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

// Lines without the prefix are read and dropped, so waits must be made in the order in which the
// program prints. With prefix "loaded ", the line "loaded 123" gives "123", while "page-loaded
// 123" is passed over, since the match is at the start only.
std::optional<std::string> ChildProgram::WaitForLine(
    const std::string& prefix,
    std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    // Each read gets just the time that is left, so the lines passed over share one timeout.
    std::optional<std::string> line =
        ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - Clock::now()));
    if (!line)
      return std::nullopt;
    if (line->rfind(prefix, 0) == 0)
      return line->substr(prefix.size());
  }
  return std::nullopt;
}

void ChildProgram::WriteLine(const std::string& line) {
  if (stdin_fd_ < 0)
    return;
  const std::string text = line + "\n";
  // After a failed write the pipe is closed and later calls do nothing.
  if (write(stdin_fd_, text.data(), text.size()) < 0) {
    close(stdin_fd_);
    stdin_fd_ = -1;
  }
}

bool ChildProgram::WaitForExit(std::chrono::milliseconds timeout) {
  // Nothing was started, or the exit has already been collected; exit_epoch_ms_ then keeps its
  // value.
  if (pid_ <= 0)
    return true;
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    int status = 0;
    // WNOHANG returns at once, and 0 while the program runs. Once the exit is collected the system
    // may reuse the pid, so pid_ is cleared to keep a later Kill from hitting another process. The
    // pipes stay open, so remaining output can still be read.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_epoch_ms_ = EpochMs();
      pid_ = -1;
      return true;
    }
    // Keep the pipe drained so that a talkative program never blocks.
    ReadLine(std::chrono::milliseconds(2));
  }
  Kill();
  return false;
}

// Can be called repeatedly, as every handle is set to -1 after use. SIGKILL can't be caught or
// ignored, so the blocking waitpid then collects the exit and leaves no zombie.
void ChildProgram::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (stdout_fd_ >= 0)
    close(stdout_fd_);
  if (stdin_fd_ >= 0)
    close(stdin_fd_);
  stdout_fd_ = stdin_fd_ = -1;
}

// Walks the tree depth first with an explicit stack over one snapshot of /proc. With 10 the parent
// of 11 and 12, and 11 the parent of 13, the result is 10, 12, 11, 13. |pid| comes first and is
// listed even when it no longer exists, so TreeProcessCount is at least 1.
std::vector<pid_t> TreePids(pid_t pid) {
  const std::multimap<pid_t, pid_t> children = ChildrenByParent();
  std::vector<pid_t> tree;
  std::vector<pid_t> pending = {pid};
  while (!pending.empty()) {
    const pid_t current = pending.back();
    pending.pop_back();
    tree.push_back(current);
    auto [first, last] = children.equal_range(current);
    for (auto it = first; it != last; ++it)
      pending.push_back(it->second);
  }
  return tree;
}

int TreeProcessCount(pid_t pid) {
  return static_cast<int>(TreePids(pid).size());
}

int64_t TreePssKb(pid_t pid) {
  int64_t total = 0;
  for (pid_t member : TreePids(pid))
    total += PssKb(member);
  return total;
}

// Keyed by thread id alone, which is enough because Linux gives threads and processes ids from one
// common range.
TreeActivity ReadTreeActivity(pid_t pid) {
  TreeActivity activity;
  for (pid_t member : TreePids(pid)) {
    const std::string tasks_dir = "/proc/" + std::to_string(member) + "/task";
    DIR* tasks = opendir(tasks_dir.c_str());
    // The process ended after TreePids listed it.
    if (!tasks)
      continue;
    while (dirent* entry = readdir(tasks)) {
      const pid_t tid = static_cast<pid_t>(atoi(entry->d_name));
      if (tid <= 0)
        continue;
      const std::string task = tasks_dir + "/" + entry->d_name;
      ThreadActivity& thread = activity[tid];
      thread.process = member;
      // schedstat: nanoseconds on a CPU, nanoseconds waiting, time slices.
      std::ifstream schedstat(task + "/schedstat");
      // Only the first of the three numbers is read: 2500000000 becomes 2.5 seconds.
      int64_t run_ns = 0;
      if (schedstat >> run_ns)
        thread.cpu_seconds = run_ns / 1e9;
      std::ifstream status(task + "/status");
      std::string line;
      while (std::getline(status, line)) {
        // Matching at the start of the line keeps out "nonvoluntary_ctxt_switches:", which counts
        // preemptions rather than sleeps. 24 is the length of the matched name with its colon.
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
          thread.wakeups = std::atoll(line.c_str() + 24);
      }
    }
    closedir(tasks);
  }
  return activity;
}

ThreadActivity ActivityBetween(const TreeActivity& before,
                               const TreeActivity& after) {
  ThreadActivity total;
  for (const auto& [tid, now] : after) {
    const auto earlier = before.find(tid);
    const ThreadActivity then =
        earlier == before.end() ? ThreadActivity() : earlier->second;
    total.cpu_seconds += now.cpu_seconds - then.cpu_seconds;
    total.wakeups += now.wakeups - then.wakeups;
  }
  return total;
}

std::map<pid_t, ThreadActivity> ActivityByProcess(const TreeActivity& before,
                                                  const TreeActivity& after) {
  std::map<pid_t, ThreadActivity> processes;
  for (const auto& [tid, now] : after) {
    const auto earlier = before.find(tid);
    const ThreadActivity then =
        earlier == before.end() ? ThreadActivity() : earlier->second;
    // The first thread of a process creates its entry with zeros, so a process whose threads all
    // stayed idle is still listed.
    ThreadActivity& process = processes[now.process];
    process.process = now.process;
    process.cpu_seconds += now.cpu_seconds - then.cpu_seconds;
    process.wakeups += now.wakeups - then.wakeups;
  }
  return processes;
}

namespace {

// The role of the page at |url| in the window.
std::string PageRole(const std::string& url) {
  if (url.rfind("pennyloom://tabs/", 0) == 0)
    return "tab strip";
  if (url.rfind("pennyloom://omnibar-dropdown/", 0) == 0)
    return "dropdown";
  if (url.rfind("pennyloom://omnibar/", 0) == 0)
    return "omnibar";
  if (url.rfind("pennyloom://app/startpage", 0) == 0)
    return "start page";
  if (url.rfind("pennyloom://app/", 0) == 0)
    return "sidebar";
  return "tab";
}

}  // namespace

std::map<pid_t, std::string> RendererRoles(const std::filesystem::path& log) {
  std::map<pid_t, std::string> roles;
  std::istringstream lines(ReadTextFile(log));
  std::string line;
  // The browser id of the first tab load in the log; -1 until one is seen.
  int first_tab = -1;
  // Lines "startup-trace <ms> ms  browser <id>: load <what> <url>, renderer
  // <pid>"; the pid is 0 until the renderer has started.
  while (std::getline(lines, line)) {
    const size_t browser_at = line.find("  browser ");
    const size_t load_at = line.find(": load ");
    const size_t renderer_at = line.rfind(", renderer ");
    if (line.rfind("startup-trace", 0) != 0 ||
        browser_at == std::string::npos || load_at == std::string::npos ||
        renderer_at == std::string::npos) {
      continue;
    }
    const int browser = std::atoi(line.c_str() + browser_at + 10);
    const pid_t pid = std::atoi(line.c_str() + renderer_at + 11);
    // load_at + 7 is the start of <what>; the address begins after the next space.
    const size_t url_at = line.find(' ', load_at + 7) + 1;
    std::string role = PageRole(line.substr(url_at, renderer_at - url_at));
    // The first tab load settles which browser is the first tab, and later tab loads of that
    // browser keep the role. This comes before the pid check, so a line logged before the renderer
    // started counts as well.
    if (role == "tab" && (first_tab < 0 || first_tab == browser)) {
      first_tab = browser;
      role = "first tab";
    }
    if (pid <= 0)
      continue;
    std::string& roles_of = roles[pid];
    // The added "+" signs make the search compare whole roles: "tab" isn't found in "+first
    // tab+sidebar+", so it is appended, while a second "sidebar" is not.
    if (roles_of.empty())
      roles_of = role;
    else if (("+" + roles_of + "+").find("+" + role + "+") == std::string::npos)
      roles_of += "+" + role;
  }
  return roles;
}

bool FirstTabLoaded(const std::filesystem::path& log) {
  std::istringstream lines(ReadTextFile(log));
  std::string line;
  // Lines "startup-trace <ms> ms  browser <id>: load finished <url>,
  // renderer <pid>"; a web page's address shows as "(private)".
  while (std::getline(lines, line)) {
    const size_t load_at = line.find(": load finished ");
    const size_t renderer_at = line.rfind(", renderer ");
    if (line.rfind("startup-trace", 0) != 0 || load_at == std::string::npos ||
        renderer_at == std::string::npos) {
      continue;
    }
    // 16 is the length of ": load finished ", so the address starts right after it.
    const size_t url_at = load_at + 16;
    if (PageRole(line.substr(url_at, renderer_at - url_at)) == "tab")
      return true;
  }
  return false;
}

// The roles from the log win over the process's own command line. That fallback reads /proc, so
// the process must still be running: one that has gone and isn't in |roles| comes out as "other".
std::string ProcessRole(pid_t process,
                        pid_t main,
                        const std::map<pid_t, std::string>& roles) {
  if (process == main)
    return "main process";
  const auto role = roles.find(process);
  if (role != roles.end())
    return role->second;
  return IsRenderer(process) ? "renderer" : "other";
}

// The same walk as TreePids, but only renderers are recorded. The children of other processes are
// followed too, since renderers may sit below a zygote.
std::map<pid_t, int64_t> RendererPrivateKb(pid_t pid) {
  const std::multimap<pid_t, pid_t> children = ChildrenByParent();
  std::map<pid_t, int64_t> renderers;
  std::vector<pid_t> pending = {pid};
  while (!pending.empty()) {
    const pid_t current = pending.back();
    pending.pop_back();
    if (IsRenderer(current))
      renderers[current] = PrivateKb(current);
    auto [first, last] = children.equal_range(current);
    for (auto it = first; it != last; ++it)
      pending.push_back(it->second);
  }
  return renderers;
}

// Shared by the owner and the sampling thread, hence the atomics. The thread writes peak_kb and
// the owner writes running.
struct PeakPssSampler::State {
  std::atomic<bool> running{true};
  std::atomic<int64_t> peak_kb{0};
  std::thread thread;
};

PeakPssSampler::PeakPssSampler(pid_t pid, std::chrono::milliseconds interval)
    : state_(new State()) {
  // The thread holds the State pointer and not the sampler itself, and the destructor keeps State
  // alive until the thread has ended.
  state_->thread = std::thread([state = state_, pid, interval] {
    while (state->running.load()) {
      const int64_t kb = TreePssKb(pid);
      // Only this thread stores the peak, so a separate load and store can't lose a higher value.
      if (kb > state->peak_kb.load())
        state->peak_kb.store(kb);
      // The pause follows the sample, so the real period is |interval| plus the time a scan takes.
      // A peak between two samples isn't seen.
      std::this_thread::sleep_for(interval);
    }
  });
}

PeakPssSampler::~PeakPssSampler() {
  // The order matters: clear the flag, wait for the thread, then free what it uses. The join may
  // take the rest of an interval and one more sample.
  state_->running = false;
  state_->thread.join();
  delete state_;
}

int64_t PeakPssSampler::peak_kb() const {
  return state_->peak_kb.load();
}

// Takes a copy, so sorting leaves the caller's order alone. {3, 1, 2} gives 2, {4, 1, 3, 2} gives
// (2 + 3) / 2 = 2.5, and no values give 0.
double Median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle]
                           : (values[middle - 1] + values[middle]) / 2;
}

ScratchDir::ScratchDir(const std::string& name) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
  // mkdtemp replaces the six X in place and creates the folder for this user only. If it fails,
  // path_ stays empty and the destructor removes nothing.
  if (mkdtemp(pattern.data()))
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // With an error code remove_all reports a failure there instead of throwing from the destructor.
  std::error_code ignored;
  if (!path_.empty())
    std::filesystem::remove_all(path_, ignored);
}

void WriteTextFile(const std::filesystem::path& path, const std::string& text) {
  // Replaces any earlier content. The temporary stream is closed at the end of the statement, so
  // the text can be read by another program on return.
  std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened gives an empty string, so the log readers above treat a log that
// doesn't exist yet as one without lines.
std::string ReadTextFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::filesystem::path BrowserLogPath(const std::filesystem::path& home) {
  return home / "browser.log";
}

namespace {

// The texts of the lines that hold |marker| and then |prefix|, up to |end|
// when given (the log's own line prefix comes first).
void CollectMessages(const std::string& text,
                     const std::string& marker,
                     const std::string& end,
                     std::vector<std::string>* messages) {
  std::istringstream log(text);
  std::string line;
  while (std::getline(log, line)) {
    const size_t at = line.find(marker);
    if (at == std::string::npos)
      continue;
    std::string message = line.substr(at + marker.size());
    // The last |end| is taken, as the message may hold the same text itself. When there is none,
    // rfind gives npos and substr keeps the whole message.
    if (!end.empty())
      message = message.substr(0, message.rfind(end));
    messages->push_back(message);
  }
}

}  // namespace

std::vector<std::string> BrowserConsoleMessages(
    const std::filesystem::path& working_dir,
    const std::string& prefix) {
  std::vector<std::string> messages;
  // The prefix is made part of the marker, so it is cut off along with it: with "bench:", a logged
  // "bench:page-loaded 17" is returned as "page-loaded 17".
  CollectMessages(ReadTextFile(working_dir / "console.log"),
                  "Message: " + prefix, "", &messages);
  CollectMessages(ReadTextFile(BrowserLogPath(working_dir)),
                  "PENNYLOOM-JS-TAB [INFO]: " + prefix,
                  " (source: ", &messages);
  return messages;
}

std::string ReportingPage(const std::string& report_path) {
  std::string page =
      "<!doctype html><html><head><title>Yardstick page</title></head>"
      "<body><h1>Yardstick page</h1><p>One page, loaded the same way by the "
      "browser and by the bare program.</p><script>\n"
      "addEventListener('load', function() {\n"
      "  var loaded = Date.now();\n"
      "  console.log('bench:page-loaded ' + loaded);\n";
  if (!report_path.empty()) {
    // The load time travels in the query of an image request, so the server learns it whatever it
    // answers. The path is placed as it is inside a single-quoted script string and so must hold
    // no quote.
    page +=
        "  new Image().src = '" + report_path + "?page-loaded=' + loaded;\n";
  }
  return page + "});\n</script></body></html>\n";
}

std::vector<std::string> BrowserEnvironment(const std::filesystem::path& home) {
  return {"HOME=" + home.string()};
}

std::filesystem::path ExecutableDir() {
  // The link names the running binary itself, so the result depends on neither the working folder
  // nor argv[0].
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

bool StartBareProgram(ChildProgram* bare,
                      const std::string& url,
                      const std::filesystem::path& working_dir,
                      const std::vector<std::string>& extra,
                      const std::vector<std::string>& environment,
                      bool page_reports) {
  std::vector<std::string> argv = {
      (ExecutableDir() / "bare_webengine").string(), "--disable-gpu",
      "--url=" + url};
  argv.insert(argv.end(), extra.begin(), extra.end());
  // False when the start fails, the output ends or 90 seconds pass. After a failed wait the
  // program may still run, until |bare| is killed or destroyed.
  return bare->Start(argv, working_dir, environment) &&
         bare->WaitForLine(page_reports ? "page-loaded " : "loaded ",
                           std::chrono::seconds(90));
}

// The first match wins. "--name=" with nothing after it gives an empty string, not |fallback|.
std::string StringSwitch(int argc,
                         char** argv,
                         const std::string& name,
                         const std::string& fallback) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
      return argv[i] + prefix.size();
  }
  return fallback;
}

int IntSwitch(int argc, char** argv, const std::string& name, int fallback) {
  const std::string value = StringSwitch(argc, argv, name, "");
  // An empty value counts as absent here, so "--runs=" gives |fallback|; text that isn't a number
  // gives 0.
  return value.empty() ? fallback : std::atoi(value.c_str());
}

bool HasSwitch(int argc, char** argv, const std::string& name) {
  const std::string wanted = "--" + name;
  for (int i = 1; i < argc; ++i) {
    // The whole argument must match, so "--name=1" doesn't count as having the switch.
    if (wanted == argv[i])
      return true;
  }
  return false;
}

}  // namespace bench
