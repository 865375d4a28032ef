#ifndef CEF_INCLUDE_CEF_TASK_MANAGER_H_
#define CEF_INCLUDE_CEF_TASK_MANAGER_H_

#include <cstdint>
#include <vector>

#include "include/cef_base.h"

typedef enum {
  CEF_TASK_TYPE_UNKNOWN = 0,
  CEF_TASK_TYPE_BROWSER,
  CEF_TASK_TYPE_GPU,
  CEF_TASK_TYPE_ZYGOTE,
  CEF_TASK_TYPE_UTILITY,
  CEF_TASK_TYPE_RENDERER,
  CEF_TASK_TYPE_EXTENSION,
  CEF_TASK_TYPE_GUEST,
  CEF_TASK_TYPE_PLUGIN_DEPRECATED,
  CEF_TASK_TYPE_SANDBOX_HELPER,
  CEF_TASK_TYPE_DEDICATED_WORKER,
  CEF_TASK_TYPE_SHARED_WORKER,
  CEF_TASK_TYPE_SERVICE_WORKER,
} cef_task_type_t;

struct CefTaskInfo {
  int64_t id = 0;
  cef_task_type_t type = CEF_TASK_TYPE_UNKNOWN;
  bool is_killable = false;
  CefString title;
  // Percent of one processor since the previous look at the task.
  double cpu_usage = 0;
  int number_of_processors = 0;
  int64_t memory = 0;  // Bytes; -1 when unknown.
  int64_t gpu_memory = -1;
  bool is_gpu_memory_inflated = false;
};

// The processes of this browser: the browser process itself, its GPU,
// utility and zygote helpers, and one task per renderer. UI thread.
class CefTaskManager : public virtual CefBaseRefCounted {
 public:
  typedef std::vector<int64_t> TaskIdList;

  static CefRefPtr<CefTaskManager> GetTaskManager();

  virtual size_t GetTasksCount() = 0;
  virtual bool GetTaskIdsList(TaskIdList& task_ids) = 0;
  virtual bool GetTaskInfo(int64_t task_id, CefTaskInfo& info) = 0;
  // Ends a renderer of this browser; false for any other task.
  virtual bool KillTask(int64_t task_id) = 0;
  // The renderer task of the browser, or -1.
  virtual int64_t GetTaskIdForBrowserId(int browser_id) = 0;
};

#endif  // CEF_INCLUDE_CEF_TASK_MANAGER_H_
