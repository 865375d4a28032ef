// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

#include "pennyloom/browser/blocker/content_blocker_context_handler.h"

#include <string>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"

namespace client {

namespace {

// Refuses what the blocker refuses for one worker request.
class WorkerRequestBlocker : public CefResourceRequestHandler {
 public:
  // One object serves one request and keeps its own copy of the origin.
  WorkerRequestBlocker(PennyloomContentBlocker* blocker,
                       std::string worker_origin)
      : blocker_(blocker), worker_origin_(std::move(worker_origin)) {}

  ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser,
                                   CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request,
                                   CefRefPtr<CefCallback> callback) override {
    CEF_REQUIRE_IO_THREAD();
    // Asked anew for each request, so turning the blocker off also frees requests whose handler
    // already exists. Until the blocker is initialised everything passes.
    if (!blocker_->IsInitialized() || !blocker_->IsEnabled()) {
      return RV_CONTINUE;
    }
    std::string origin = worker_origin_;
    if (origin.empty()) {
      // A worker's first party is its script.
      origin = request->GetFirstPartyForCookies().ToString();
    }
    if (blocker_->ShouldBlockRequest(request->GetURL().ToString(), origin)) {
      VLOG(1) << "PENNYLOOM-CONTENT-BLOCKER: Blocked a worker request";
      return RV_CANCEL;
    }
    return RV_CONTINUE;
  }

 private:
  // Not owned: the blocker must outlive every handler that points to it.
  PennyloomContentBlocker* const blocker_;
  const std::string worker_origin_;
  IMPLEMENT_REFCOUNTING(WorkerRequestBlocker);
};

}  // namespace

// A null blocker means the shared instance, so blocker_ can be used without a test later.
ContentBlockerContextHandler::ContentBlockerContextHandler(
    PennyloomContentBlocker* blocker)
    : blocker_(blocker ? blocker : PennyloomContentBlocker::GetInstance()) {}

CefRefPtr<CefResourceRequestHandler>
ContentBlockerContextHandler::GetResourceRequestHandler(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    bool is_navigation,
    bool is_download,
    const CefString& request_initiator,
    bool& disable_default_handling) {
  CEF_REQUIRE_IO_THREAD();
  // Requests that belong to a browser get no handler from here; only those without one, such as a
  // service worker's, are judged by this class.
  if (browser) {
    return nullptr;
  }
  return new WorkerRequestBlocker(blocker_, request_initiator.ToString());
}

}  // namespace client
