/*
 * Connects the /media_router page to the browser's media router through JSON queries. A
 * "subscribe" query creates a MediaObserver, which keeps the latest sinks and routes by id and
 * sends every event to that query. The requests "createRoute", "terminateRoute" and "sendMessage"
 * then look up those ids in the observer, so they need an active subscription in the same browser.
 * Sink lists reach the page only after each sink has given its device info, while route lists go
 * out at once.
 */
#include "pennyloom/browser/test_pages/media_router_test.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "include/base/cef_callback.h"
#include "include/base/cef_weak_ptr.h"
#include "include/cef_media_router.h"
#include "include/cef_request_context.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/test_pages/query_subscriptions.h"

namespace client::media_router_test {

namespace {

const char kTestUrlPath[] = "/media_router";

using Callback = CefMessageRouterBrowserSide::Callback;

void SendSuccess(CefRefPtr<Callback> callback,
                 CefRefPtr<CefDictionaryValue> result) {
  callback->Success(test_runner::WriteJSON(result));
}

// The answer for requests that have nothing to return: terminating a route and sending a message.
void SendSuccessACK(CefRefPtr<Callback> callback) {
  CefRefPtr<CefDictionaryValue> result = CefDictionaryValue::Create();
  result->SetBool("success", true);
  SendSuccess(callback, result);
}

// Answers the "createRoute" query once the router has finished, with the new route's id or with
// the error.
class MediaRouteCreateCallback : public CefMediaRouteCreateCallback {
 public:
  explicit MediaRouteCreateCallback(CefRefPtr<Callback> callback)
      : callback_(callback) {}

  void OnMediaRouteCreateFinished(cef_media_route_create_result_t result,
                                  const CefString& error,
                                  CefRefPtr<CefMediaRoute> route) override {
    CEF_REQUIRE_UI_THREAD();
    if (result == CEF_MRCR_OK) {
      CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
      answer->SetString("route_id", route->GetId());
      SendSuccess(callback_, answer);
    } else {
      // The result is added to 2, the code this handler uses for its other failures, so a result
      // of 2 arrives as code 4.
      callback_->Failure(2 + result, error);
    }
    callback_ = nullptr;
  }

 private:
  CefRefPtr<Callback> callback_;
  IMPLEMENT_REFCOUNTING(MediaRouteCreateCallback);
};

// Forwards one browser's media router events to its "subscribe" query.
class MediaObserver : public CefMediaObserver {
 public:
  using DeviceInfoCallback =
      base::OnceCallback<void(const std::string& sink_id,
                              const CefMediaSinkDeviceInfo& device_info)>;

  MediaObserver(CefRefPtr<CefMediaRouter> media_router,
                CefRefPtr<Callback> subscription_callback)
      : media_router_(media_router),
        subscription_callback_(subscription_callback),
        weak_ptr_factory_(this) {}

  // True means that the router has taken the request and MediaRouteCreateCallback will answer the
  // query. On false nothing has answered yet: the caller must do so with the text in error.
  bool CreateRoute(const std::string& source_urn,
                   const std::string& sink_id,
                   CefRefPtr<Callback> callback,
                   std::string& error) {
    CefRefPtr<CefMediaSource> source = media_router_->GetSource(source_urn);
    if (!source) {
      error = "Invalid source: " + source_urn;
      return false;
    }
    // Only sinks from the latest OnSinks list are known. They can be used before their device info
    // has arrived, since creating a route needs just the sink object.
    auto sink = sinks_.find(sink_id);
    if (sink == sinks_.end()) {
      error = "Invalid sink: " + sink_id;
      return false;
    }
    media_router_->CreateRoute(source, sink->second->sink,
                               new MediaRouteCreateCallback(callback));
    return true;
  }

  // True says that the request was passed on, not that the route has ended; the page learns of
  // that through later route events.
  bool TerminateRoute(const std::string& route_id, std::string& error) {
    CefRefPtr<CefMediaRoute> route = GetRoute(route_id, error);
    if (!route) {
      return false;
    }
    route->Terminate();
    return true;
  }

  bool SendRouteMessage(const std::string& route_id,
                        const std::string& message,
                        std::string& error) {
    CefRefPtr<CefMediaRoute> route = GetRoute(route_id, error);
    if (!route) {
      return false;
    }
    // Data and size are given separately, so the message goes out without a terminating zero.
    route->SendRouteMessage(message.data(), message.size());
    return true;
  }

 protected:
  // Replaces the known sinks and asks each for its device info. The page hears of the new list
  // when the last answer is in: with three sinks, OnSinkDeviceInfo counts 3, 2, 1 and sends at 0.
  void OnSinks(const std::vector<CefRefPtr<CefMediaSink>>& sinks) override {
    CEF_REQUIRE_UI_THREAD();
    sinks_.clear();
    // Count and query id are set before the first GetDeviceInfo call, so an answer finds them
    // ready however early it comes.
    pending_sink_callbacks_ = sinks.size();
    pending_sink_query_id_ = ++next_sink_query_id_;
    // With no sinks no answer would ever bring the count to zero, so the empty list is sent here.
    if (sinks.empty()) {
      SendSinksResponse();
      return;
    }
    for (const auto& sink : sinks) {
      const std::string id = sink->GetId();
      // A repeated id keeps its first sink, but device info is still requested for each entry, so
      // the number of requests matches the count.
      if (!sinks_.count(id)) {
        auto info = std::make_unique<SinkInfo>();
        info->sink = sink;
        sinks_[id] = std::move(info);
      }
      // The weak pointer turns a late answer into a no-op once the observer is gone, and the bound
      // query id lets OnSinkDeviceInfo recognise answers to an older list.
      sink->GetDeviceInfo(new DeviceInfoHandler(
          id, base::BindOnce(&MediaObserver::OnSinkDeviceInfo,
                             weak_ptr_factory_.GetWeakPtr(),
                             pending_sink_query_id_)));
    }
  }

  // Rebuilds the route map and the page's list together, so the ids the page was last sent are the
  // ones GetRoute can find.
  void OnRoutes(const std::vector<CefRefPtr<CefMediaRoute>>& routes) override {
    CEF_REQUIRE_UI_THREAD();
    routes_.clear();
    CefRefPtr<CefListValue> list = CefListValue::Create();
    for (const auto& route : routes) {
      const std::string id = route->GetId();
      routes_[id] = route;
      CefRefPtr<CefDictionaryValue> object = CefDictionaryValue::Create();
      object->SetString("id", id);
      object->SetString("source_urn", route->GetSource()->GetId());
      object->SetString("sink_id", route->GetSink()->GetId());
      list->SetDictionary(list->GetSize(), object);
    }
    CefRefPtr<CefDictionaryValue> payload = CefDictionaryValue::Create();
    payload->SetList("routes_list", list);
    SendResponse("onRoutes", payload);
  }

  // Only passes the new state on; the route map changes in OnRoutes alone.
  void OnRouteStateChanged(CefRefPtr<CefMediaRoute> route,
                           cef_media_route_connection_state_t state) override {
    CEF_REQUIRE_UI_THREAD();
    CefRefPtr<CefDictionaryValue> payload = CefDictionaryValue::Create();
    payload->SetString("route_id", route->GetId());
    payload->SetInt("connection_state", state);
    SendResponse("onRouteStateChanged", payload);
  }

  void OnRouteMessageReceived(CefRefPtr<CefMediaRoute> route,
                              const void* message,
                              size_t message_size) override {
    CEF_REQUIRE_UI_THREAD();
    CefRefPtr<CefDictionaryValue> payload = CefDictionaryValue::Create();
    payload->SetString("route_id", route->GetId());
    // The bytes come with a length and need not end in a zero, so the string is built from both.
    payload->SetString("message", std::string(static_cast<const char*>(message),
                                              message_size));
    SendResponse("onRouteMessageReceived", payload);
  }

 private:
  // Pairs a sink with its device info, which holds default values until the answer for it arrives.
  struct SinkInfo {
    CefRefPtr<CefMediaSink> sink;
    CefMediaSinkDeviceInfo device_info;
  };

  // Adds the sink id to a device info answer, which does not carry one, and hands both to the
  // bound callback.
  class DeviceInfoHandler : public CefMediaSinkDeviceInfoCallback {
   public:
    DeviceInfoHandler(const std::string& sink_id, DeviceInfoCallback callback)
        : sink_id_(sink_id), callback_(std::move(callback)) {}
    void OnMediaSinkDeviceInfo(
        const CefMediaSinkDeviceInfo& device_info) override {
      CEF_REQUIRE_UI_THREAD();
      // A OnceCallback is empty after it has run, so a second call for the same sink cannot lower
      // the count twice.
      if (!callback_.is_null()) {
        std::move(callback_).Run(sink_id_, device_info);
      }
    }

   private:
    const std::string sink_id_;
    DeviceInfoCallback callback_;
    IMPLEMENT_REFCOUNTING(DeviceInfoHandler);
  };

  void OnSinkDeviceInfo(int sink_query_id,
                        const std::string& sink_id,
                        const CefMediaSinkDeviceInfo& device_info) {
    // An answer of an earlier sink list changes nothing.
    if (sink_query_id != pending_sink_query_id_) {
      return;
    }
    auto it = sinks_.find(sink_id);
    // The count goes down below whether or not the sink is found, as it counts answers and not map
    // entries.
    if (it != sinks_.end()) {
      it->second->device_info = device_info;
    }
    DCHECK_GT(pending_sink_callbacks_, 0U);
    if (--pending_sink_callbacks_ == 0) {
      SendSinksResponse();
    }
  }

  // Sends the sinks in the order of their ids, because it walks the map and not the list the
  // router gave.
  void SendSinksResponse() {
    CefRefPtr<CefListValue> list = CefListValue::Create();
    for (const auto& [id, info] : sinks_) {
      CefRefPtr<CefDictionaryValue> object = CefDictionaryValue::Create();
      object->SetString("id", id);
      object->SetString("name", info->sink->GetName());
      object->SetInt("icon", info->sink->GetIconType());
      object->SetString("ip_address", info->device_info.ip_address);
      object->SetInt("port", info->device_info.port);
      object->SetString("model_name", info->device_info.model_name);
      object->SetString("type", info->sink->IsCastSink()   ? "cast"
                                : info->sink->IsDialSink() ? "dial"
                                                           : "unknown");
      list->SetDictionary(list->GetSize(), object);
    }
    CefRefPtr<CefDictionaryValue> payload = CefDictionaryValue::Create();
    payload->SetList("sinks_list", list);
    SendResponse("onSinks", payload);
  }

  // Wraps every event in the same envelope, a name and a payload, so the page can tell apart the
  // events that share its one query.
  void SendResponse(const std::string& name,
                    CefRefPtr<CefDictionaryValue> payload) {
    CefRefPtr<CefDictionaryValue> result = CefDictionaryValue::Create();
    result->SetString("name", name);
    result->SetDictionary("payload", payload);
    SendSuccess(subscription_callback_, result);
  }

  // Finds a route from the latest OnRoutes list. An id that is no longer in it gives null and an
  // error text for the query's failure.
  CefRefPtr<CefMediaRoute> GetRoute(const std::string& route_id,
                                    std::string& error) {
    auto it = routes_.find(route_id);
    if (it == routes_.end()) {
      error = "Invalid route: " + route_id;
      return nullptr;
    }
    return it->second;
  }

  CefRefPtr<CefMediaRouter> media_router_;
  // Answered once per event, so the subscription query must be persistent.
  CefRefPtr<Callback> subscription_callback_;
  int next_sink_query_id_ = 0;
  std::map<std::string, std::unique_ptr<SinkInfo>> sinks_;
  // The id of the newest sink list. Ids start at 1, so -1 matches no answer before the first list.
  int pending_sink_query_id_ = -1;
  size_t pending_sink_callbacks_ = 0U;
  std::map<std::string, CefRefPtr<CefMediaRoute>> routes_;
  // Must stay the last member: members are destroyed in reverse order, so weak pointers become
  // invalid before the data they lead to goes.
  base::WeakPtrFactory<MediaObserver> weak_ptr_factory_;

  IMPLEMENT_REFCOUNTING(MediaObserver);
};

// Lists sinks and routes and makes, ends and messages routes.
class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    CEF_REQUIRE_UI_THREAD();
    if (!test_runner::IsTestURL(frame->GetURL(), kTestUrlPath)) {
      return false;
    }
    CefRefPtr<CefDictionaryValue> message =
        test_runner::ParseJSONRequest(request, "name", callback);
    if (!message) {
      return true;
    }
    const std::string name = message->GetString("name");
    if (name == "subscribe") {
      subscriptions_.Subscribe(browser, query_id, persistent, callback, [&] {
        return CreateSubscription(browser, callback);
      });
      return true;
    }
    // Unknown names are sorted out before the subscription check, so another handler's request is
    // declined and does not fail for want of a subscription.
    if (name != "createRoute" && name != "terminateRoute" &&
        name != "sendMessage") {
      return false;
    }
    // Subscriptions are looked up by browser, so one tab cannot use the sinks or routes that
    // another tab's subscription knows.
    SubscriptionState* state = subscriptions_.Find(browser->GetIdentifier());
    if (!state) {
      callback->Failure(2, "Browser is not currently subscribed");
      return true;
    }
    // This reference keeps the observer alive for the whole request, even if the subscription ends
    // during it.
    CefRefPtr<MediaObserver> observer = state->observer;
    std::string error;
    if (name == "createRoute") {
      // RequireKey is given the callback, so after a missing key the query only needs to be
      // reported as handled. The second key is checked only if the first is there.
      if (!test_runner::RequireKey(message, "source_urn", VTYPE_STRING,
                                   callback) ||
          !test_runner::RequireKey(message, "sink_id", VTYPE_STRING,
                                   callback)) {
        return true;
      }
      // Only a refusal is answered here. After a true result the callback belongs to
      // MediaRouteCreateCallback, and answering here as well would end the query too early.
      if (!observer->CreateRoute(message->GetString("source_urn"),
                                 message->GetString("sink_id"), callback,
                                 error)) {
        callback->Failure(2, error);
      }
      return true;
    }
    if (!test_runner::RequireKey(message, "route_id", VTYPE_STRING, callback)) {
      return true;
    }
    const std::string route_id = message->GetString("route_id");
    bool done = false;
    if (name == "terminateRoute") {
      done = observer->TerminateRoute(route_id, error);
    } else {
      // Only "sendMessage" is left at this point, and it needs a text besides the route id.
      if (!test_runner::RequireKey(message, "message", VTYPE_STRING,
                                   callback)) {
        return true;
      }
      done = observer->SendRouteMessage(route_id, message->GetString("message"),
                                        error);
    }
    if (done) {
      SendSuccessACK(callback);
    } else {
      callback->Failure(2, error);
    }
    return true;
  }

  void OnQueryCanceled(CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefFrame> frame,
                       int64_t query_id) override {
    CEF_REQUIRE_UI_THREAD();
    subscriptions_.Cancel(browser, query_id);
  }

 private:
  // Keeps the observer and its registration together for as long as the query is subscribed.
  struct SubscriptionState {
    CefRefPtr<MediaObserver> observer;
    CefRefPtr<CefRegistration> registration;
    // Ends the registration while the observer is still held, so the router stops calling it
    // before it can go.
    ~SubscriptionState() { registration = nullptr; }
  };

  static std::unique_ptr<SubscriptionState> CreateSubscription(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<Callback> callback) {
    CefRefPtr<CefMediaRouter> media_router =
        browser->GetHost()->GetRequestContext()->GetMediaRouter(nullptr);
    auto state = std::make_unique<SubscriptionState>();
    state->observer = new MediaObserver(media_router, callback);
    state->registration = media_router->AddObserver(state->observer);
    // Asks for the current lists only after the observer has been added; otherwise the page would
    // see nothing until the next change. The answers arrive through OnSinks and OnRoutes like any
    // later update.
    media_router->NotifyCurrentSinks();
    media_router->NotifyCurrentRoutes();
    return state;
  }

  test_runner::QuerySubscriptions<SubscriptionState> subscriptions_;
};

}  // namespace

void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers) {
  handlers.insert(new Handler());
}

}  // namespace client::media_router_test
