// Temporary minimal implementations while the real ones are written.

#include <unistd.h>

#include "include/cef_app.h"
#include "include/cef_crash_util.h"
#include "include/cef_file_util.h"
#include "include/cef_parser.h"
#include "include/cef_path_util.h"
#include "include/cef_task.h"
#include "include/cef_thread.h"
#include "include/cef_values.h"
#include "include/cef_version.h"
#include "include/cef_waitable_event.h"
#include "include/internal/cef_thread_internal.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_library_loader.h"

// On Linux the main thread's id equals the process id, so this is true for TID_UI on the main
// thread and false for any other thread or id.
bool CefCurrentlyOn(CefThreadId threadId) {
  return threadId == TID_UI && cef_get_current_platform_thread_id() == getpid();
}
// Returns false without keeping the task, so it will not run. The closure overloads below end up
// here and report the same.
bool CefPostTask(CefThreadId, CefRefPtr<CefTask>) { return false; }
bool CefPostDelayedTask(CefThreadId, CefRefPtr<CefTask>, int64_t) { return false; }
// Both task runner getters return null, which callers have to test before they post through one.
CefRefPtr<CefTaskRunner> CefTaskRunner::GetForCurrentThread() { return nullptr; }
CefRefPtr<CefTaskRunner> CefTaskRunner::GetForThread(CefThreadId) { return nullptr; }

namespace {
// Lets a closure travel as a CefTask. It owns the closure until Execute runs it or the task is
// released.
class ClosureTask : public CefTask {
 public:
  explicit ClosureTask(base::OnceClosure closure) : closure_(std::move(closure)) {}
  void Execute() override {
    // Running a OnceClosure consumes it and leaves it null, so a second Execute does nothing
    // instead of running an empty closure.
    if (closure_)
      std::move(closure_).Run();
  }
 private:
  base::OnceClosure closure_;
  IMPLEMENT_REFCOUNTING(ClosureTask);
};
}  // namespace

CefRefPtr<CefTask> CefCreateClosureTask(base::OnceClosure closure) {
  return new ClosureTask(std::move(closure));
}
CefRefPtr<CefTask> CefCreateClosureTask(const base::RepeatingClosure& closure) {
  // The repeating closure is converted to a OnceClosure that shares its bound state. The caller
  // can go on using its own, and each task runs it at most once.
  return new ClosureTask(closure);
}
bool CefPostTask(CefThreadId id, base::OnceClosure closure) {
  // The closure is moved into the task before the post is tried. When that returns false, the
  // closure is gone from the caller as well and is destroyed with the task.
  return CefPostTask(id, CefCreateClosureTask(std::move(closure)));
}
bool CefPostTask(CefThreadId id, const base::RepeatingClosure& closure) {
  return CefPostTask(id, CefCreateClosureTask(closure));
}
bool CefPostDelayedTask(CefThreadId id, base::OnceClosure closure, int64_t delay_ms) {
  return CefPostDelayedTask(id, CefCreateClosureTask(std::move(closure)), delay_ms);
}
bool CefPostDelayedTask(CefThreadId id, const base::RepeatingClosure& closure, int64_t delay_ms) {
  // The delay is handed through unchanged; the CefTask overload decides the result.
  return CefPostDelayedTask(id, CefCreateClosureTask(closure), delay_ms);
}

// The value factories return null, so a result has to be tested before it is used.
CefRefPtr<CefValue> CefValue::Create() { return nullptr; }
CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void*, size_t) { return nullptr; }
CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() { return nullptr; }
CefRefPtr<CefListValue> CefListValue::Create() { return nullptr; }

// False tells the caller that nothing was parsed; the parts are left as they were passed in.
bool CefParseURL(const CefString&, CefURLParts&) { return false; }
bool CefCreateURL(const CefURLParts&, CefString&) { return false; }
// Gives the URL back unchanged, with no part shortened or removed.
CefString CefFormatUrlForSecurityDisplay(const CefString& url) { return url; }
CefString CefGetMimeType(const CefString&) { return CefString(); }
void CefGetExtensionsForMimeType(const CefString&, std::vector<CefString>&) {}
CefString CefBase64Encode(const void*, size_t) { return CefString(); }
CefRefPtr<CefBinaryValue> CefBase64Decode(const CefString&) { return nullptr; }
// Encoding and decoding both hand the text back as it came, so a round trip through the two keeps
// it intact.
CefString CefURIEncode(const CefString& text, bool) { return text; }
CefString CefURIDecode(const CefString& text, bool, cef_uri_unescape_rule_t) { return text; }
CefRefPtr<CefValue> CefParseJSON(const CefString&, cef_json_parser_options_t) { return nullptr; }
CefRefPtr<CefValue> CefParseJSON(const void*, size_t, cef_json_parser_options_t) { return nullptr; }
// The null result is the sole sign of failure here: the error message parameter is not written.
CefRefPtr<CefValue> CefParseJSONAndReturnError(const CefString&, cef_json_parser_options_t, CefString&) { return nullptr; }
CefString CefWriteJSON(CefRefPtr<CefValue>, cef_json_writer_options_t) { return CefString(); }

// In CEF a result of -1 means the caller is the browser process and should carry on with its own
// start; 0 or more would make it exit with that code.
int CefExecuteProcess(const CefMainArgs&, CefRefPtr<CefApp>, void*) { return -1; }
// False reports that start-up failed, so a caller that checks it goes no further. The message loop
// functions below return at once.
bool CefInitialize(const CefMainArgs&, const CefSettings&, CefRefPtr<CefApp>, void*) { return false; }
int CefGetExitCode() { return 0; }
void CefShutdown() {}
void CefDoMessageLoopWork() {}
void CefRunMessageLoop() {}
void CefQuitMessageLoop() {}
void CefSetOSModalLoop(bool) {}
void CefEnableHighDPISupport() {}

bool CefCrashReportingEnabled() { return false; }
// The pair goes to the log alone, although CefCrashReportingEnabled reports false.
void CefSetCrashKeyValue(const CefString& key, const CefString& value) {
  LOG(INFO) << "Crash key " << key << " = " << value;
}
// The file functions touch nothing on disk and report failure, and output paths stay as the caller
// set them.
bool CefCreateDirectory(const CefString&) { return false; }
bool CefGetTempDirectory(CefString&) { return false; }
bool CefCreateNewTempDirectory(const CefString&, CefString&) { return false; }
bool CefCreateTempDirectoryInDirectory(const CefString&, const CefString&, CefString&) { return false; }
bool CefDirectoryExists(const CefString&) { return false; }
bool CefDeleteFile(const CefString&, bool) { return false; }
bool CefZipDirectory(const CefString&, const CefString&, bool) { return false; }
void CefLoadCRLSetsFile(const CefString& path) {
  LOG(INFO) << "CRL sets file ignored: " << path;
}
// False means the key has no path; the output string is not changed.
bool CefGetPath(PathKey, CefString&) { return false; }
int cef_version_info(int) { return 0; }
CefRefPtr<CefWaitableEvent> CefWaitableEvent::CreateWaitableEvent(bool, bool) { return nullptr; }
CefRefPtr<CefThread> CefThread::CreateThread(const CefString&, cef_thread_priority_t, cef_message_loop_type_t, bool, cef_com_init_mode_t) { return nullptr; }
// 1 means success for both loading and unloading, so a caller that loads the library at run time
// carries on.
int cef_load_library(const char*) { return 1; }
int cef_unload_library() { return 1; }
