// The task manager over the real processes: this browser process, the web
// engine's helper processes below it (read from /proc) and the renderers of
// the live pages. A task's id is its process id.

#include <QDir>
#include <QFile>
#include <QWebEnginePage>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "include/cef_task_manager.h"
#include "include/wrapper/cef_helpers.h"
#include "page_hooks/periphery_registry.h"

namespace cefqt {

namespace {

struct ProcessStat {
  pid_t parent = 0;
  uint64_t cpu_ticks = 0;  // User + system time.
};

bool ReadStat(pid_t pid, ProcessStat* stat) {
  QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!file.open(QIODevice::ReadOnly))
    return false;
  const std::string text = file.readAll().toStdString();
  // The command name may hold blanks and parentheses: fields follow the
  // last ')'.
  const size_t close = text.rfind(')');
  if (close == std::string::npos)
    return false;
  std::vector<std::string> fields;
  size_t pos = close + 2;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos)
      end = text.size();
    fields.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  // fields[0] is the state (field 3); ppid is field 4, utime 14, stime 15.
  if (fields.size() < 13)
    return false;
  stat->parent = static_cast<pid_t>(std::stol(fields[1]));
  stat->cpu_ticks = std::stoull(fields[11]) + std::stoull(fields[12]);
  return true;
}

int64_t ResidentBytes(pid_t pid) {
  QFile file(QStringLiteral("/proc/%1/statm").arg(pid));
  if (!file.open(QIODevice::ReadOnly))
    return -1;
  const QList<QByteArray> fields = file.readAll().split(' ');
  if (fields.size() < 2)
    return -1;
  return fields[1].toLongLong() * sysconf(_SC_PAGESIZE);
}

// The Chromium process type of a helper, from its "--type=" switch. The
// helpers rewrite their process title; /proc then shows the arguments apart
// or as one line with spaces, depending on how much room the environment
// left the title.
std::string ProcessType(pid_t pid) {
  QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!file.open(QIODevice::ReadOnly))
    return std::string();
  for (const QByteArray& line : file.readAll().split('\0')) {
    for (const QByteArray& arg : line.split(' ')) {
      if (arg.startsWith("--type="))
        return arg.mid(7).toStdString();
    }
  }
  return std::string();
}

cef_task_type_t TaskTypeFor(const std::string& process_type) {
  if (process_type == "renderer")
    return CEF_TASK_TYPE_RENDERER;
  if (process_type == "gpu-process")
    return CEF_TASK_TYPE_GPU;
  if (process_type == "zygote")
    return CEF_TASK_TYPE_ZYGOTE;
  if (process_type == "utility")
    return CEF_TASK_TYPE_UTILITY;
  return CEF_TASK_TYPE_UNKNOWN;
}

// Every descendant of |root|, with its parent.
std::map<pid_t, pid_t> Descendants(pid_t root) {
  std::map<pid_t, pid_t> parents;
  const QStringList entries = QDir(QStringLiteral("/proc"))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool numeric = false;
    const pid_t pid = static_cast<pid_t>(entry.toInt(&numeric));
    ProcessStat stat;
    if (numeric && ReadStat(pid, &stat))
      parents[pid] = stat.parent;
  }
  std::set<pid_t> found = {root};
  bool grew = true;
  while (grew) {
    grew = false;
    for (const auto& [pid, parent] : parents) {
      if (found.count(parent) && !found.count(pid)) {
        found.insert(pid);
        grew = true;
      }
    }
  }
  found.erase(root);
  std::map<pid_t, pid_t> descendants;
  for (pid_t pid : found)
    descendants[pid] = parents[pid];
  return descendants;
}

class TaskManagerImpl : public CefTaskManager {
 public:
  size_t GetTasksCount() override {
    CEF_REQUIRE_UI_THREAD();
    Refresh();
    return tasks_.size();
  }

  bool GetTaskIdsList(TaskIdList& task_ids) override {
    CEF_REQUIRE_UI_THREAD();
    Refresh();
    task_ids.clear();
    for (const auto& [id, task] : tasks_)
      task_ids.push_back(id);
    return true;
  }

  bool GetTaskInfo(int64_t task_id, CefTaskInfo& info) override {
    CEF_REQUIRE_UI_THREAD();
    auto it = tasks_.find(task_id);
    if (it == tasks_.end())
      return false;
    info = it->second;
    return true;
  }

  bool KillTask(int64_t task_id) override {
    CEF_REQUIRE_UI_THREAD();
    Refresh();
    auto it = tasks_.find(task_id);
    // Only renderers of this browser: never the browser process, a shared
    // helper or anybody else's process.
    if (it == tasks_.end() || !it->second.is_killable)
      return false;
    return kill(static_cast<pid_t>(task_id), SIGKILL) == 0;
  }

  int64_t GetTaskIdForBrowserId(int browser_id) override {
    CEF_REQUIRE_UI_THREAD();
    QWebEnginePage* page = PeripheryPageForBrowser(browser_id);
    const qint64 pid = page ? page->renderProcessPid() : 0;
    return pid > 0 ? pid : -1;
  }

 private:
  void Refresh() {
    const pid_t self = getpid();
    const auto now = std::chrono::steady_clock::now();
    std::map<int64_t, CefTaskInfo> tasks;

    // Renderer titles from the pages they serve.
    std::map<pid_t, std::string> renderer_titles;
    for (const auto& [id, page] : PeripheryAllPages()) {
      if (!page || page->renderProcessPid() <= 0)
        continue;
      std::string& title =
          renderer_titles[static_cast<pid_t>(page->renderProcessPid())];
      const std::string page_title = page->title().toStdString();
      if (title.empty())
        title = "Tab: " + page_title;
    }

    auto add = [&](pid_t pid, cef_task_type_t type, const std::string& title,
                   bool killable) {
      CefTaskInfo info;
      info.id = pid;
      info.type = type;
      info.title = title;
      info.is_killable = killable;
      info.number_of_processors =
          static_cast<int>(std::thread::hardware_concurrency());
      info.memory = ResidentBytes(pid);
      info.cpu_usage = CpuUsage(pid, now);
      tasks[pid] = info;
    };

    add(self, CEF_TASK_TYPE_BROWSER, "Browser", false);
    const std::map<pid_t, pid_t> descendants = Descendants(self);
    std::map<pid_t, std::string> types;
    for (const auto& [pid, parent] : descendants)
      types[pid] = ProcessType(pid);
    for (const auto& [pid, parent] : descendants) {
      const std::string& type = types[pid];
      if (type.empty())
        continue;  // Not a web engine helper.
      cef_task_type_t task_type = TaskTypeFor(type);
      // Renderers are forked from a zygote and keep its command line.
      if (renderer_titles.count(pid) ||
          (type == "zygote" && types[parent] == "zygote")) {
        task_type = CEF_TASK_TYPE_RENDERER;
      }
      auto title = renderer_titles.find(pid);
      if (task_type == CEF_TASK_TYPE_RENDERER) {
        add(pid, task_type,
            title != renderer_titles.end() ? title->second : "Renderer", true);
      } else {
        add(pid, task_type,
            type == "gpu-process" ? "GPU Process"
            : type == "zygote"    ? "Zygote"
                                  : "Utility: " + type,
            false);
      }
    }
    tasks_.swap(tasks);
    // Forget the CPU samples of processes that are gone.
    for (auto it = samples_.begin(); it != samples_.end();) {
      it = tasks_.count(it->first) ? std::next(it) : samples_.erase(it);
    }
  }

  double CpuUsage(pid_t pid, std::chrono::steady_clock::time_point now) {
    ProcessStat stat;
    if (!ReadStat(pid, &stat))
      return 0;
    Sample& sample = samples_[pid];
    double usage = 0;
    if (sample.ticks > 0) {
      const double seconds =
          std::chrono::duration<double>(now - sample.when).count();
      if (seconds > 0) {
        usage = 100.0 * static_cast<double>(stat.cpu_ticks - sample.ticks) /
                static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
      }
    }
    sample.ticks = stat.cpu_ticks;
    sample.when = now;
    return usage;
  }

  struct Sample {
    uint64_t ticks = 0;
    std::chrono::steady_clock::time_point when;
  };

  std::map<int64_t, CefTaskInfo> tasks_;
  std::map<int64_t, Sample> samples_;
  IMPLEMENT_REFCOUNTING(TaskManagerImpl);
};

}  // namespace

}  // namespace cefqt

CefRefPtr<CefTaskManager> CefTaskManager::GetTaskManager() {
  CEF_REQUIRE_UI_THREAD();
  static CefRefPtr<CefTaskManager> manager = new cefqt::TaskManagerImpl();
  return manager;
}
