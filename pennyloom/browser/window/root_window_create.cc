/*
 * Picks the class of a new root window: a test callback wins over both real choices, then
 * use_views selects the Views window or the platform's native one.
 */
#include "pennyloom/browser/window/root_window.h"

#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/window/root_window_views.h"

namespace client {

namespace {

RootWindow::CreateCallback& CreateCallbackForTesting() {
  // Allocated once and never deleted, so no destructor runs for it at exit.
  static auto* callback = new RootWindow::CreateCallback();
  return *callback;
}

}  // namespace

// static
void RootWindow::SetCreateCallbackForTesting(CreateCallback callback) {
  CreateCallbackForTesting() = std::move(callback);
}

// static
scoped_refptr<RootWindow> RootWindow::Create(bool use_views,
                                             bool use_alloy_style) {
  if (!CreateCallbackForTesting().is_null()) {
    return CreateCallbackForTesting().Run(use_views, use_alloy_style);
  }
  if (use_views) {
    return new RootWindowViews(use_alloy_style);
  }
  return MainContext::Get()->CreateNativeRootWindow(use_alloy_style);
}

}  // namespace client
