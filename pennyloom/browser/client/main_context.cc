/*
 * Keeps the process's single MainContext in a plain pointer that the constructor sets and the
 * destructor clears, so Get works only between the two.
 */
#include "pennyloom/browser/client/main_context.h"

#include "include/base/cef_logging.h"

namespace client {

namespace {

MainContext* g_main_context = nullptr;

}  // namespace

// static
MainContext* MainContext::Get() {
  CHECK(g_main_context);
  return g_main_context;
}

MainContext::MainContext() {
  CHECK(!g_main_context);
  g_main_context = this;
}

MainContext::~MainContext() {
  g_main_context = nullptr;
}

}  // namespace client
