/*
 * Carries a bridge query or answer as a plain struct inside a process message. The create
 * functions move the struct in, and the As functions find it again by the message's C++ type.
 * Asking for the argument list is a one-way switch made under the message's lock.
 */
#include "browser/bridge_messages.h"

#include <mutex>
#include <utility>

#include "include/cef_values.h"

namespace cefqt {
namespace {

// An answer's or request's payload at |index| of |args|.
void SetPayload(CefRefPtr<CefListValue> args,
                size_t index,
                const BridgePayload& payload) {
  // Empty text still goes in as a string; only empty bytes become null, so a reader needs the
  // separate binary flag.
  if (!payload.binary)
    args->SetString(index, payload.text);
  else if (!payload.bytes.empty())
    args->SetBinary(index, CefBinaryValue::Create(payload.bytes.data(),
                                                  payload.bytes.size()));
  else
    args->SetNull(index);  // An empty buffer travels as nothing.
}

void FillArguments(const BridgeQuery& query, CefRefPtr<CefListValue> args) {
  args->SetString(0, query.context_id);
  args->SetInt(1, query.request_id);
  SetPayload(args, 2, query.request);
  args->SetBool(3, query.persistent);
  // Says how to read index 2: true here with null there is an empty buffer.
  args->SetBool(4, query.request.binary);
  args->SetBool(5, query.user_gesture);
}

void FillArguments(const BridgeResponse& response,
                   CefRefPtr<CefListValue> args) {
  args->SetString(0, response.context_id);
  args->SetInt(1, response.request_id);
  args->SetBool(2, response.success);
  SetPayload(args, 3, response.response);
  args->SetInt(4, response.error_code);
  args->SetString(5, response.error_message);
  args->SetBool(6, response.done);
  args->SetBool(7, response.response.binary);
}

// |Fields| is BridgeQuery or BridgeResponse.
template <typename Fields>
class BridgeMessage : public CefProcessMessage {
 public:
  BridgeMessage(const char* name, Fields fields)
      : name_(name), fields_(std::move(fields)) {}

  // Null once the argument list has been handed out: it may have changed.
  const Fields* fields() {
    std::lock_guard<std::mutex> guard(lock_);
    // The pointer stays valid after the lock is released, because fields_ is const and lives as
    // long as the message.
    return args_ ? nullptr : &fields_;
  }

  bool IsValid() override { return true; }
  bool IsReadOnly() override { return false; }
  CefRefPtr<CefProcessMessage> Copy() override {
    std::lock_guard<std::mutex> guard(lock_);
    CefRefPtr<BridgeMessage> copy = new BridgeMessage(name_, fields_);
    // A client may have edited the list, which fields_ would not show; the list's own copy lets
    // both messages change apart.
    if (args_)
      copy->args_ = args_->Copy();
    return copy.get();
  }
  CefString GetName() override { return name_; }
  CefRefPtr<CefListValue> GetArgumentList() override {
    std::lock_guard<std::mutex> guard(lock_);
    // Filled once: later calls return the same list, so a client's edits are kept.
    if (!args_) {
      args_ = CefListValue::Create();
      FillArguments(fields_, args_);
    }
    return args_;
  }
  CefRefPtr<CefSharedMemoryRegion> GetSharedMemoryRegion() override {
    return nullptr;
  }

 private:
  // Not copied, so the name must outlive the message; the constants passed below do.
  const char* const name_;
  const Fields fields_;
  std::mutex lock_;
  CefRefPtr<CefListValue> args_;
  IMPLEMENT_REFCOUNTING(BridgeMessage);
};

using QueryMessage = BridgeMessage<BridgeQuery>;
using ResponseMessage = BridgeMessage<BridgeResponse>;

}  // namespace

CefRefPtr<CefProcessMessage> CreateBridgeQueryMessage(BridgeQuery query) {
  return new QueryMessage(kBridgeQueryMessage, std::move(query));
}

CefRefPtr<CefProcessMessage> CreateBridgeResponseMessage(
    BridgeResponse response) {
  return new ResponseMessage(kBridgeResponseMessage, std::move(response));
}

const BridgeQuery* AsBridgeQuery(CefRefPtr<CefProcessMessage> message) {
  // Matches by type, not name: a null message, or one of another class with the same name, gives
  // null.
  auto* query = dynamic_cast<QueryMessage*>(message.get());
  return query ? query->fields() : nullptr;
}

const BridgeResponse* AsBridgeResponse(CefRefPtr<CefProcessMessage> message) {
  auto* response = dynamic_cast<ResponseMessage*>(message.get());
  return response ? response->fields() : nullptr;
}

}  // namespace cefqt
