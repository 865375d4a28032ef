// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

#ifndef PENNYLOOM_BROWSER_BLOCKER_CONTENT_BLOCKER_CONTEXT_HANDLER_H_
#define PENNYLOOM_BROWSER_BLOCKER_CONTENT_BLOCKER_CONTEXT_HANDLER_H_

#include "include/cef_request_context_handler.h"

namespace client {

class PennyloomContentBlocker;

// A request context's handler that puts the content blocker in front of the
// requests no page made (service workers, shared workers): CEF asks the
// context for those, with no browser and no frame. Each is judged against
// the worker's origin, as a page's requests are against the page's address.
// Requests of a browser stay with its client.
class ContentBlockerContextHandler : public CefRequestContextHandler {
 public:
  // |blocker| outlives the handler (the process-wide one by default).
  explicit ContentBlockerContextHandler(
      PennyloomContentBlocker* blocker = nullptr);

  CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      bool is_navigation,
      bool is_download,
      const CefString& request_initiator,
      bool& disable_default_handling) override;

 private:
  PennyloomContentBlocker* const blocker_;
  IMPLEMENT_REFCOUNTING(ContentBlockerContextHandler);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_BLOCKER_CONTENT_BLOCKER_CONTEXT_HANDLER_H_
