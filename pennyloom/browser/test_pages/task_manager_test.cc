/*
 * Answers queries from the task manager test page by sending the browser's tasks as JSON or ending
 * the task whose id it is given. OnQuery runs on the UI thread, passes over queries from other
 * pages, and reads the request either as the list command or as a decimal task id. The list is
 * built by hand in TasksToJsonString, so its text fields have to go through JsonString to keep the
 * result valid. CreateMessageHandlers puts the handler into the caller's set.
 */
#include "pennyloom/browser/test_pages/task_manager_test.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "include/cef_task_manager.h"
#include "include/wrapper/cef_helpers.h"

namespace client::task_manager_test {

namespace {

const char kTestUrlPath[] = "/task_manager";
const char kGetTasks[] = "get_tasks";

std::string TaskTypeToString(cef_task_type_t type) {
  // The order follows cef_task_type_t, whose value is used as the index: 2 gives "GPU". A value
  // past the last index, 12, falls back to "Unknown" instead of reading outside the array.
  static const char* const kNames[] = {"Unknown",
                                       "Browser",
                                       "GPU",
                                       "Zygote",
                                       "Utility",
                                       "Renderer",
                                       "Extension",
                                       "Guest",
                                       "Plugin (Deprecated)",
                                       "Sandbox Helper",
                                       "Dedicated Worker",
                                       "Shared Worker",
                                       "Service Worker"};
  const int index = static_cast<int>(type);
  if (index < 0 || index >= static_cast<int>(std::size(kNames))) {
    return "Unknown";
  }
  return kNames[index];
}

// |text| as a JSON string (RFC 8259).
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      snprintf(escape, sizeof(escape), "\\u%04x", c);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Lists the browser's processes and ends renderers.
class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  Handler() : task_manager_(CefTaskManager::GetTaskManager()) {}

  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    CEF_REQUIRE_UI_THREAD();
    // Returning false leaves the query to the other handlers; once true is returned, the answer
    // has to come through the callback.
    if (!test_runner::IsTestURL(frame->GetURL(), kTestUrlPath)) {
      return false;
    }
    const std::string message = request;
    if (message == kGetTasks) {
      callback->Success(TasksToJsonString(browser->GetIdentifier()));
      return true;
    }
    int64_t task_id = 0;
    if (!ParseTaskId(message, &task_id)) {
      callback->Failure(1, "Invalid task id");
      return true;
    }
    task_manager_->KillTask(task_id);
    callback->Success(std::string());
    return true;
  }

 private:
  static bool ParseTaskId(const std::string& text, int64_t* task_id) {
    const char* start = text.c_str();
    char* end = nullptr;
    // strtoll reports overflow only through errno, so a stale value is cleared first. Text without
    // digits, the empty string included, leaves end at start and is refused.
    errno = 0;
    const long long value = strtoll(start, &end, 10);
    if (end == start || errno == ERANGE) {
      return false;
    }
    *task_id = value;
    return true;
  }

  std::string TasksToJsonString(int browser_id) {
    CefTaskManager::TaskIdList ids;
    task_manager_->GetTaskIdsList(ids);
    const int64_t this_browser_task =
        task_manager_->GetTaskIdForBrowserId(browser_id);
    std::stringstream ss;
    ss << "[";
    bool first = true;
    for (const int64_t id : ids) {
      CefTaskInfo info;
      // An id without info is skipped while first stays unchanged, so the array gets no stray
      // comma.
      if (!task_manager_->GetTaskInfo(id, info)) {
        continue;
      }
      char cpu[64];
      snprintf(cpu, sizeof(cpu), "%f", info.cpu_usage);
      ss << (first ? "" : ",") << "{\"id\":" << info.id
         << ",\"type\":" << JsonString(TaskTypeToString(info.type))
         << ",\"is_killable\":" << (info.is_killable ? "true" : "false")
         << ",\"title\":" << JsonString(info.title.ToString())
         << ",\"cpu_usage\":" << cpu
         << ",\"number_of_processors\":" << info.number_of_processors
         << ",\"memory\":" << info.memory
         << ",\"gpu_memory\":" << info.gpu_memory
         << ",\"is_gpu_memory_inflated\":"
         << (info.is_gpu_memory_inflated ? "true" : "false")
         << ",\"is_this_browser\":"
         << (info.id == this_browser_task ? "true" : "false") << "}";
      first = false;
    }
    ss << "]";
    return ss.str();
  }

  CefRefPtr<CefTaskManager> task_manager_;
};

}  // namespace

void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers) {
  handlers.insert(new Handler());
}

}  // namespace client::task_manager_test
