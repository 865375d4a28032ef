/*
 * Keeps the process's one loop instance and turns closures into CefTask objects for the subclass's
 * PostTask.
 */
#include "shared/browser/main_message_loop.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"

namespace client {

namespace {

MainMessageLoop* g_main_message_loop = nullptr;

}  // namespace

MainMessageLoop::MainMessageLoop() {
  // A second loop would replace the first one's pointer, and whichever died first would clear it
  // for both.
  CHECK(!g_main_message_loop);
  g_main_message_loop = this;
}

MainMessageLoop::~MainMessageLoop() {
  g_main_message_loop = nullptr;
}

// static
MainMessageLoop* MainMessageLoop::Get() {
  CHECK(g_main_message_loop);
  return g_main_message_loop;
}

void MainMessageLoop::PostClosure(base::OnceClosure closure) {
  PostTask(CefCreateClosureTask(std::move(closure)));
}

void MainMessageLoop::PostClosure(const base::RepeatingClosure& closure) {
  PostTask(CefCreateClosureTask(closure));
}

}  // namespace client
