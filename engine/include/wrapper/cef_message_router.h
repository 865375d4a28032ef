#ifndef CEF_INCLUDE_WRAPPER_CEF_MESSAGE_ROUTER_H_
#define CEF_INCLUDE_WRAPPER_CEF_MESSAGE_ROUTER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"

// Routes queries that pages send with
//
//   var id = window.cefQuery({request: 'text', persistent: false,
//                             onSuccess: function(response) {},
//                             onFailure: function(error_code, error_message)
//                             {}});
//   window.cefQueryCancel(id);
//
// to handlers in the browser process. The page half is installed by the engine
// in every frame before page scripts run. The browser half below must be fed
// from the client: OnProcessMessageReceived, OnBeforeBrowse,
// OnRenderProcessTerminated and OnBeforeClose.
//
// A query that no handler accepts fails with error code -1 and the message
// "The query has been canceled". A persistent query stays open after Success
// until it fails, is canceled by the page, or its page goes away; a
// non-persistent query ends with its first answer. The frame handed to
// handlers is the frame that sent the query, as the engine saw it: its URL is
// the page's URL for the main frame and the sender's origin for a sub-frame,
// whatever the page claims.
//
// Work from pages is refused in the page's own process, so that no page can
// hold up the browser: a request longer than its frame's limit (1 MiB of
// text or bytes from web content, 16 MiB from pages of the application's
// custom schemes) fails with -1 and "Request too large", and a query sent
// while its page already has 32 (custom schemes: 1,024) waiting for their
// last answer fails with -1 and "Too many pending queries". Neither reaches
// a handler.
//
// The request may be a string or an ArrayBuffer: a string reaches the text
// OnQuery, an ArrayBuffer the binary one. onSuccess receives a string for a
// text Success and an ArrayBuffer for a binary one.
struct CefMessageRouterConfig {
  CefMessageRouterConfig()
      : js_query_function("cefQuery"),
        js_cancel_function("cefQueryCancel"),
        message_size_threshold(16384) {}

  CefString js_query_function;
  CefString js_cancel_function;
  size_t message_size_threshold;
};

// The bytes of a binary query, read-only for handlers.
class CefBinaryBuffer : public virtual CefBaseRefCounted {
 public:
  virtual const void* GetData() const = 0;
  virtual void* GetData() = 0;
  virtual size_t GetSize() const = 0;
};

class CefMessageRouterBrowserSide : public virtual CefBaseRefCounted {
 public:
  // Answers one query; may be used on any thread.
  class Callback : public virtual CefBaseRefCounted {
   public:
    virtual void Success(const CefString& response) = 0;
    // A binary answer: the page's onSuccess gets an ArrayBuffer holding a
    // copy of |size| bytes of |data|.
    virtual void Success(const void* data, size_t size) = 0;
    virtual void Failure(int error_code, const CefString& error_message) = 0;
  };

  // Query handler; runs on the UI thread.
  class Handler {
   public:
    typedef CefMessageRouterBrowserSide::Callback Callback;

    // Return true to take the query and answer through the callback (now or
    // later); false lets the next handler see it.
    virtual bool OnQuery(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         int64_t query_id,
                         const CefString& request,
                         bool persistent,
                         CefRefPtr<Callback> callback) {
      return false;
    }

    // The same for a query whose request is binary (an ArrayBuffer).
    virtual bool OnQuery(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         int64_t query_id,
                         CefRefPtr<const CefBinaryBuffer> request,
                         bool persistent,
                         CefRefPtr<Callback> callback) {
      return false;
    }

    // This engine's own addition: the two above, told whether the page sent
    // the query on the user's activation (|user_gesture|, as OnBeforePopup
    // is told of a pop-up): a press of the main mouse button, or a touch, on
    // the browser's view less than 5 seconds before, in the document the
    // browser shows now, with no key typed into the page since, that no
    // earlier query of the browser's frames carried. One click thus lets a
    // page's scripts send one query on the user's word, whichever frame
    // sends it; keys typed into the page give none, and a page's script
    // can't make one. The router calls these; by default they call the ones
    // above without it.
    virtual bool OnQuery(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         int64_t query_id,
                         const CefString& request,
                         bool persistent,
                         bool user_gesture,
                         CefRefPtr<Callback> callback) {
      return OnQuery(browser, frame, query_id, request, persistent, callback);
    }
    virtual bool OnQuery(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         int64_t query_id,
                         CefRefPtr<const CefBinaryBuffer> request,
                         bool persistent,
                         bool user_gesture,
                         CefRefPtr<Callback> callback) {
      return OnQuery(browser, frame, query_id, request, persistent, callback);
    }

    // A query this handler took was canceled (by the page, by navigation,
    // by closing, or by the handler's removal). Its callback is dead now.
    virtual void OnQueryCanceled(CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefFrame> frame,
                                 int64_t query_id) {}

    virtual ~Handler() {}
  };

  static CefRefPtr<CefMessageRouterBrowserSide> Create(
      const CefMessageRouterConfig& config);

  // UI thread. first puts the handler before the others. False when already
  // added.
  virtual bool AddHandler(Handler* handler, bool first) = 0;
  // UI thread. Cancels the handler's pending queries.
  virtual bool RemoveHandler(Handler* handler) = 0;
  // UI thread. Null browser or handler means all.
  virtual void CancelPending(CefRefPtr<CefBrowser> browser,
                             Handler* handler) = 0;
  virtual int GetPendingCount(CefRefPtr<CefBrowser> browser,
                              Handler* handler) = 0;

  // Hooks the client calls from the matching callbacks.
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) = 0;
  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser) = 0;
  virtual void OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefFrame> frame) = 0;
  virtual bool OnProcessMessageReceived(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefProcessId source_process,
      CefRefPtr<CefProcessMessage> message) = 0;
};

#endif  // CEF_INCLUDE_WRAPPER_CEF_MESSAGE_ROUTER_H_
