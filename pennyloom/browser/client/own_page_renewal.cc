/*
 * Measures how far the renderers of registered pages have grown and ends those past the limit,
 * leaving the reload to the page's client handler. OnPageLoaded records the starting size,
 * LookAfterRest posts a delayed Look, and Look compares sizes and kills the renderer's task. The
 * id it leaves in renewing_ is how TakeRenewal later tells this end from a crash.
 */
#include "pennyloom/browser/client/own_page_renewal.h"

#include "include/base/cef_callback.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/cef_task_manager.h"
#include "include/views/cef_browser_view.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"

namespace client {

namespace {

// The renderer of |browser| as a task, and its size now; -1 when unknown.
int64_t RendererTask(CefRefPtr<CefBrowser> browser, int64_t* bytes) {
  *bytes = -1;
  CefRefPtr<CefTaskManager> tasks = CefTaskManager::GetTaskManager();
  CefTaskManager::TaskIdList ids;
  if (!tasks || !browser || !browser->IsValid() ||
      !tasks->GetTaskIdsList(ids)) {
    return -1;
  }
  const int64_t task = tasks->GetTaskIdForBrowserId(browser->GetIdentifier());
  CefTaskInfo info;
  if (task < 0 || !tasks->GetTaskInfo(task, info) ||
      info.type != CEF_TASK_TYPE_RENDERER) {
    return -1;
  }
  *bytes = info.memory;
  return task;
}

}  // namespace

// static
OwnPageRenewal* OwnPageRenewal::GetInstance() {
  // Not deleted, so the unretained pointer in a posted Look stays valid.
  static OwnPageRenewal* instance = new OwnPageRenewal();
  return instance;
}

void OwnPageRenewal::OnPageLoaded(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  Page& page = pages_[browser->GetIdentifier()];
  page.browser = browser;
  // A reload overwrites the earlier size. If the size can't be read it becomes -1, and Look skips
  // the page until a later load supplies one.
  RendererTask(browser, &page.loaded_bytes);
}

void OwnPageRenewal::OnPageClosed(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  pages_.erase(browser->GetIdentifier());
  renewing_.erase(browser->GetIdentifier());
}

void OwnPageRenewal::LookAfterRest() {
  CEF_REQUIRE_UI_THREAD();
  if (pages_.empty()) {
    return;
  }
  // Each call outdates the looks already posted, so a run of closing tabs leads to one look, after
  // the last of them.
  const int look = ++latest_look_;
  CefPostDelayedTask(
      TID_UI,
      base::BindOnce(&OwnPageRenewal::Look, base::Unretained(this), look),
      rest_.count());
}

bool OwnPageRenewal::TakeRenewal(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  return renewing_.erase(browser->GetIdentifier()) > 0;
}

void OwnPageRenewal::SetLimitsForTesting(int64_t growth_limit_bytes,
                                         std::chrono::milliseconds rest) {
  growth_limit_bytes_ = growth_limit_bytes;
  rest_ = rest;
}

// static
bool OwnPageRenewal::AtRest(CefRefPtr<CefBrowser> browser) {
  if (!browser->IsValid() || browser->IsLoading()) {
    return false;
  }
  CefRefPtr<CefBrowserView> view = CefBrowserView::GetForBrowser(browser);
  // A browser without a browser view has no focus to ask about and counts as at rest.
  return !view || !view->HasFocus();
}

void OwnPageRenewal::Look(int look) {
  CEF_REQUIRE_UI_THREAD();
  if (look != latest_look_) {
    return;  // Another tab closed since; its look comes later.
  }
  CefRefPtr<CefTaskManager> tasks = CefTaskManager::GetTaskManager();
  for (auto& [id, page] : pages_) {
    if (page.loaded_bytes < 0 || renewing_.count(id) || !AtRest(page.browser)) {
      continue;
    }
    int64_t bytes = -1;
    const int64_t task = RendererTask(page.browser, &bytes);
    // Growth must exceed the limit: with 16 MB, a page loaded at 40 MB is left alone at 56 MB and
    // renewed at 57 MB.
    if (task < 0 || bytes - page.loaded_bytes <= growth_limit_bytes_) {
      continue;
    }
    LOG(INFO) << "A browser page's renderer grew by "
              << (bytes - page.loaded_bytes) / (1024 * 1024)
              << " MB since its page loaded; the page gets a fresh one";
    // Marked before the kill, so the mark is there however soon the end is reported. A refused
    // kill takes it back, or a later crash would pass for a renewal.
    renewing_.insert(id);
    if (!tasks->KillTask(task)) {
      renewing_.erase(id);
    }
  }
}

}  // namespace client
