// Browser half of the message router: matches page queries to handlers and
// carries their answers back to the sending frame.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "browser/bridge_messages.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "include/wrapper/cef_message_router.h"

namespace cefqt {
namespace {

// Sent both for a query that was canceled and for one that no handler took, so the page can't tell
// the two apart by code or message.
constexpr int kCanceledErrorCode = -1;
constexpr char kCanceledErrorMessage[] = "The query has been canceled";

class RouterImpl;

using Payload = BridgePayload;

// Answers one query; forwards to the router on the UI thread.
class CallbackImpl : public CefMessageRouterBrowserSide::Callback {
 public:
  CallbackImpl(CefRefPtr<RouterImpl> router, int64_t query_id)
      : router_(router), query_id_(query_id) {}

  void Success(const CefString& response) override;
  void Success(const void* data, size_t size) override;
  void Failure(int error_code, const CefString& error_message) override;

 private:
  void SendSuccess(Payload payload);

  // Holding a reference keeps the router alive for as long as a handler keeps the callback.
  CefRefPtr<RouterImpl> router_;
  // An id rather than a pointer to the entry: once the query has ended, the router's lookup finds
  // nothing and a late answer is dropped.
  const int64_t query_id_;
  IMPLEMENT_REFCOUNTING(CallbackImpl);
};

// A binary request as handlers see it.
class BinaryBufferImpl : public CefBinaryBuffer {
 public:
  explicit BinaryBufferImpl(std::vector<uint8_t> bytes)
      : bytes_(std::move(bytes)) {}

  const void* GetData() const override { return bytes_.data(); }
  void* GetData() override { return bytes_.data(); }
  size_t GetSize() const override { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
  IMPLEMENT_REFCOUNTING(BinaryBufferImpl);
};

// Any type other than binary, not just a missing value, gives an empty vector, so a wrongly typed
// payload reads as zero bytes instead of failing the query.
std::vector<uint8_t> BytesAt(CefRefPtr<CefListValue> args, size_t index) {
  if (args->GetType(index) != VTYPE_BINARY)
    return {};  // An empty buffer travels as nothing.
  CefRefPtr<CefBinaryValue> value = args->GetBinary(index);
  std::vector<uint8_t> bytes(value->GetSize());
  if (!bytes.empty())
    value->GetData(bytes.data(), bytes.size(), 0);
  return bytes;
}

// A query message whose argument list is all there is to read (a client
// built it or asked for its list); false when it is malformed.
bool ReadQueryArguments(CefRefPtr<CefListValue> args, BridgeQuery* query) {
  // The list holds the context id at 0, the request id at 1, the payload at 2, the persistent flag
  // at 3 and the binary flag at 4. A user gesture flag may follow at 5; a list of exactly five
  // items is valid and counts as no gesture.
  if (!args || args->GetSize() < 5)
    return false;
  query->context_id = args->GetString(0).ToString();
  query->request_id = args->GetInt(1);
  // Read ahead of the payload, because this flag decides how item 2 is to be read.
  query->request.binary = args->GetBool(4);
  if (query->request.binary)
    query->request.bytes = BytesAt(args, 2);
  else
    query->request.text = args->GetString(2);
  query->persistent = args->GetBool(3);
  query->user_gesture = args->GetSize() > 5 && args->GetBool(5);
  return true;
}

// A query still waiting for its final answer. The context id and request id are the page's own
// name for it and go back with each response; the router's own id is the key in queries_.
struct QueryInfo {
  CefRefPtr<CefBrowser> browser;
  CefRefPtr<CefFrame> frame;
  std::string context_id;
  int request_id = 0;
  bool persistent = false;
  // Null until OnQuery offers the query to a handler. Not owned: RemoveHandler cancels the entries
  // that name a handler, so none keeps pointing at it afterwards.
  CefMessageRouterBrowserSide::Handler* handler = nullptr;
};

// Handlers and pending queries have no lock, because they are touched on the UI thread only;
// callbacks used on other threads post themselves there first. A query enters queries_ in OnQuery
// and leaves it on a final answer, a failure, a cancel, or when every handler declines.
class RouterImpl : public CefMessageRouterBrowserSide {
 public:
  explicit RouterImpl(const CefMessageRouterConfig& config) : config_(config) {}

  // Refuses null and a handler already in the list, which would otherwise be asked twice about one
  // query. One added while a query is being offered around is first asked about the next query,
  // since OnQuery walks a copy.
  bool AddHandler(Handler* handler, bool first) override {
    CEF_REQUIRE_UI_THREAD();
    if (!handler)
      return false;
    for (Handler* h : handlers_) {
      if (h == handler)
        return false;
    }
    if (first)
      handlers_.insert(handlers_.begin(), handler);
    else
      handlers_.push_back(handler);
    ++handlers_version_;
    return true;
  }

  // The handler must still be alive here, as OnQueryCanceled is called on it for each of its
  // pending queries.
  bool RemoveHandler(Handler* handler) override {
    CEF_REQUIRE_UI_THREAD();
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
      if (*it == handler) {
        // Taken off the list before the cancels run, so code reached from OnQueryCanceled already
        // sees it as unregistered. The iterator is not used after this, as those calls may change
        // the list.
        handlers_.erase(it);
        ++handlers_version_;
        CancelMatching(nullptr, nullptr, handler, /*notify_page=*/true);
        return true;
      }
    }
    return false;
  }

  // A null browser or handler means no restriction, so two nulls cancel every pending query.
  void CancelPending(CefRefPtr<CefBrowser> browser, Handler* handler) override {
    CEF_REQUIRE_UI_THREAD();
    CancelMatching(browser, nullptr, handler, /*notify_page=*/true);
  }

  int GetPendingCount(CefRefPtr<CefBrowser> browser,
                      Handler* handler) override {
    CEF_REQUIRE_UI_THREAD();
    int count = 0;
    for (const auto& entry : queries_) {
      if (Matches(entry.second, browser, nullptr, handler))
        ++count;
    }
    return count;
  }

  // Handlers still hear of each cancel, but no response is sent, because the documents that asked
  // are going away.
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    CEF_REQUIRE_UI_THREAD();
    CancelMatching(browser, nullptr, nullptr, /*notify_page=*/false);
  }

  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser) override {
    CEF_REQUIRE_UI_THREAD();
    CancelMatching(browser, nullptr, nullptr, /*notify_page=*/false);
  }

  void OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame) override {
    CEF_REQUIRE_UI_THREAD();
    // A main-frame navigation ends every document of the browser.
    if (!frame || frame->IsMain())
      CancelMatching(browser, nullptr, nullptr, /*notify_page=*/false);
    else
      CancelMatching(browser, frame, nullptr, /*notify_page=*/false);
  }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override {
    CEF_REQUIRE_UI_THREAD();
    // Stored browsers and frames are later used without a null check, in Matches, OnCancelFromPage
    // and SendResponse, so null ones must be turned away here.
    if (!browser || !frame || !message)
      return false;
    // The engine's own query messages are read as they are; others through
    // their argument list.
    if (const BridgeQuery* query = AsBridgeQuery(message)) {
      OnQuery(browser, frame, *query);
      return true;
    }
    const std::string name = message->GetName().ToString();
    if (name == kBridgeQueryMessage) {
      BridgeQuery query;
      if (ReadQueryArguments(message->GetArgumentList(), &query))
        OnQuery(browser, frame, query);
      return true;  // A malformed one is ours too: dropped.
    }
    if (name == kBridgeCancelMessage) {
      CefRefPtr<CefListValue> args = message->GetArgumentList();
      // A cancel with too few items is claimed and dropped, as a malformed query is.
      if (!args || args->GetSize() < 2)
        return true;
      OnCancelFromPage(browser, frame, args->GetString(0).ToString(),
                       args->GetInt(1));
      return true;
    }
    return false;
  }

  // From CallbackImpl, on the UI thread.
  void OnCallbackSuccess(int64_t query_id, Payload response) {
    auto it = queries_.find(query_id);
    if (it == queries_.end())
      return;  // Canceled meanwhile.
    if (it->second.persistent) {
      // The entry stays and done is false, so a persistent query can be answered again; only a
      // failure or a cancel ends it.
      SendResponse(it->second, true, std::move(response), 0, CefString(),
                   false);
      return;
    }
    // Moved out and erased first: a second Success or Failure on the same callback then finds no
    // entry, and the page gets one final answer.
    const QueryInfo info = std::move(it->second);
    queries_.erase(it);
    SendResponse(info, true, std::move(response), 0, CefString(), true);
  }

  // Ends the query even when it is persistent, unlike OnCallbackSuccess.
  void OnCallbackFailure(int64_t query_id,
                         int error_code,
                         const CefString& error_message) {
    auto it = queries_.find(query_id);
    if (it == queries_.end())
      return;
    const QueryInfo info = std::move(it->second);
    queries_.erase(it);
    SendResponse(info, false, Payload(), error_code, error_message, true);
  }

 private:
  // Each null argument is a wildcard; those given must all match. With a browser and null for the
  // rest, every query of that browser matches.
  static bool Matches(const QueryInfo& info,
                      CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      Handler* handler) {
    if (browser && !info.browser->IsSame(browser))
      return false;
    if (frame && info.frame->GetIdentifier() != frame->GetIdentifier())
      return false;
    if (handler && info.handler != handler)
      return false;
    return true;
  }

  void OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               const BridgeQuery& query) {
    const Payload& request = query.request;
    const bool persistent = query.persistent;
    const bool user_gesture = query.user_gesture;
    const int64_t query_id = next_query_id_++;
    QueryInfo info;
    info.browser = browser;
    info.frame = frame;
    info.context_id = query.context_id;
    info.request_id = query.request_id;
    info.persistent = persistent;

    // One reference-counted copy of the bytes is shared by all handlers asked, so a handler may
    // keep it after this message is gone.
    CefRefPtr<const CefBinaryBuffer> binary_request;
    if (request.binary)
      binary_request = new BinaryBufferImpl(request.bytes);

    // One entry and one callback serve the whole walk: a handler that
    // declines keeps no reference to the callback, and the entry names the
    // handler being asked, so that its answers and cancels find it.
    queries_.emplace(query_id, std::move(info));
    CefRefPtr<CallbackImpl> callback = new CallbackImpl(this, query_id);
    // Handlers may add or remove handlers while running; walk a copy, and
    // skip those removed meanwhile.
    const std::vector<Handler*> handlers = handlers_;
    const uint64_t handlers_version = handlers_version_;
    for (Handler* handler : handlers) {
      // The list is scanned only if the version moved. With A, B and C added, the version is 3; if
      // A removes B and then declines, it is 4, so B is skipped without being touched and C is
      // asked next.
      if (handlers_version_ != handlers_version && !StillRegistered(handler))
        continue;
      // Looked up anew each round, since the previous handler may have ended the query. On the UI
      // thread Success runs at once, so a handler that answers and still returns false stops the
      // walk here.
      auto it = queries_.find(query_id);
      if (it == queries_.end())
        return;  // Canceled while a handler ran.
      // Set before the call, so that a cancel or removal made inside the handler's own OnQuery
      // already reaches this handler.
      it->second.handler = handler;
      const bool handled =
          request.binary
              ? handler->OnQuery(browser, frame, query_id, binary_request,
                                 persistent, user_gesture, callback)
              : handler->OnQuery(browser, frame, query_id, request.text,
                                 persistent, user_gesture, callback);
      if (handled)
        return;
    }
    // The last handler may also have answered or canceled the query before declining, in which
    // case nothing more is sent.
    auto it = queries_.find(query_id);
    if (it == queries_.end())
      return;
    QueryInfo unhandled = std::move(it->second);
    queries_.erase(it);
    unhandled.handler = nullptr;
    SendResponse(unhandled, false, Payload(), kCanceledErrorCode,
                 kCanceledErrorMessage, true);
  }

  // A negative request id widens the cancel: context "c1" with 7 ends one query, "c1" with -1 ends
  // all of that context, and an empty context with -1 ends all of the frame.
  void OnCancelFromPage(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame,
                        const std::string& context_id,
                        int request_id) {
    // Ids are gathered first because CancelQuery erases entries and calls handlers, which may
    // change queries_ and would upset a loop over it.
    std::vector<int64_t> ids;
    for (const auto& entry : queries_) {
      const QueryInfo& info = entry.second;
      const bool whole_frame = context_id.empty() && request_id < 0;
      if (info.browser->IsSame(browser) &&
          info.frame->GetIdentifier() == frame->GetIdentifier() &&
          (whole_frame ||
           (info.context_id == context_id &&
            (request_id < 0 || info.request_id == request_id)))) {
        ids.push_back(entry.first);
      }
    }
    // The page asked for this itself, so it is sent no error.
    for (int64_t id : ids)
      CancelQuery(id, /*notify_page=*/false);
  }

  void CancelMatching(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      Handler* handler,
                      bool notify_page) {
    std::vector<int64_t> ids;
    for (const auto& entry : queries_) {
      if (Matches(entry.second, browser, frame, handler))
        ids.push_back(entry.first);
    }
    for (int64_t id : ids)
      CancelQuery(id, notify_page);
  }

  // Tells the handler, and the page when it is still there.
  void CancelQuery(int64_t query_id, bool notify_page) {
    // An earlier cancel in the same batch may have led its handler to end this query too, so a
    // missing id is normal.
    auto it = queries_.find(query_id);
    if (it == queries_.end())
      return;
    QueryInfo info = it->second;
    // Erased before the handler is told: if it answers its callback from OnQueryCanceled, that
    // finds nothing and the page gets no second response.
    queries_.erase(it);
    if (info.handler)
      info.handler->OnQueryCanceled(info.browser, info.frame, query_id);
    if (notify_page) {
      SendResponse(info, false, Payload(), kCanceledErrorCode,
                   kCanceledErrorMessage, true);
    }
  }

  // Compares addresses only and never calls through the pointer, so it also works for a handler
  // that has been destroyed since its removal.
  bool StillRegistered(Handler* handler) const {
    for (Handler* h : handlers_) {
      if (h == handler)
        return true;
    }
    return false;
  }

  void SendResponse(const QueryInfo& info,
                    bool success,
                    Payload response,
                    int error_code,
                    const CefString& error_message,
                    bool done) {
    BridgeResponse fields;
    fields.context_id = info.context_id;
    fields.request_id = info.request_id;
    fields.success = success;
    fields.response = std::move(response);
    fields.error_code = error_code;
    fields.error_message = error_message;
    fields.done = done;
    info.frame->SendProcessMessage(
        PID_RENDERER, CreateBridgeResponseMessage(std::move(fields)));
  }

  const CefMessageRouterConfig config_;
  // In the order they are asked. Not owned: a handler has to outlive its registration.
  std::vector<Handler*> handlers_;
  // Changes whenever a handler is added or removed.
  uint64_t handlers_version_ = 0;
  std::map<int64_t, QueryInfo> queries_;
  // Ids are not reused within a router, so a callback kept from an ended query can't answer a
  // newer one.
  int64_t next_query_id_ = 1;
  IMPLEMENT_REFCOUNTING(RouterImpl);
};

void CallbackImpl::Success(const CefString& response) {
  Payload payload;
  payload.text = response;
  SendSuccess(std::move(payload));
}

void CallbackImpl::Success(const void* data, size_t size) {
  // The bytes are the caller's only for the call: copy them now.
  Payload payload;
  // Set even when there is no data, so an empty binary answer stays binary rather than turning
  // into empty text.
  payload.binary = true;
  if (data && size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    payload.bytes.assign(bytes, bytes + size);
  }
  SendSuccess(std::move(payload));
}

void CallbackImpl::SendSuccess(Payload payload) {
  // Off the UI thread the call posts itself and returns; the bound reference keeps the callback
  // alive until the task runs, when this test passes and the router is reached.
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&CallbackImpl::SendSuccess,
                                       CefRefPtr<CallbackImpl>(this),
                                       std::move(payload)));
    return;
  }
  router_->OnCallbackSuccess(query_id_, std::move(payload));
}

void CallbackImpl::Failure(int error_code, const CefString& error_message) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&CallbackImpl::Failure,
                                       CefRefPtr<CallbackImpl>(this),
                                       error_code, error_message));
    return;
  }
  router_->OnCallbackFailure(query_id_, error_code, error_message);
}

}  // namespace
}  // namespace cefqt

CefRefPtr<CefMessageRouterBrowserSide> CefMessageRouterBrowserSide::Create(
    const CefMessageRouterConfig& config) {
  // Other names only cause a warning: the router is still created and works for pages that use the
  // standard names.
  if (config.js_query_function.ToString() != "cefQuery" ||
      config.js_cancel_function.ToString() != "cefQueryCancel") {
    // The page half is built into the engine with the standard names.
    LOG(WARNING) << "Message router: only the function names cefQuery and "
                    "cefQueryCancel are available to pages";
  }
  return new cefqt::RouterImpl(config);
}
