/*
 * Serves the /config page with two JSON requests: "global_config" answers once with the Chrome
 * variations, and "subscribe" keeps a query open for change events. A subscription holds three
 * observers, for global preferences, the preferences of the browser's request context and its
 * website settings, and all three answer through the same query callback. QuerySubscriptions owns
 * that state, and OnQueryCanceled tells it when a query has ended. Everything runs on the UI
 * thread.
 */
#include "pennyloom/browser/test_pages/config_test.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "include/cef_preference.h"
#include "include/cef_request_context.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/test_pages/query_subscriptions.h"

namespace client::config_test {

namespace {

const char kTestUrlPath[] = "/config";

using Callback = CefMessageRouterBrowserSide::Callback;

// An empty vector becomes a null value, not an empty list, so the page must be ready for null in
// both fields of the answer.
CefRefPtr<CefValue> MakeListValue(const std::vector<CefString>& strings) {
  CefRefPtr<CefValue> value = CefValue::Create();
  if (strings.empty()) {
    value->SetNull();
    return value;
  }
  CefRefPtr<CefListValue> list = CefListValue::Create();
  for (size_t i = 0; i < strings.size(); ++i) {
    list->SetString(i, strings[i]);
  }
  value->SetList(list);
  return value;
}

// The value for a message: null when there is none.
void SetValueAndType(CefRefPtr<CefDictionaryValue> message,
                     CefRefPtr<CefValue> value) {
  if (!value) {
    value = CefValue::Create();
    value->SetNull();
  }
  // The type is sent as a number beside the value, because JSON alone does not tell all value
  // types apart, an int from a double for example. It is read after the null replacement above, so
  // it matches what is sent.
  message->SetInt("value_type", value->GetType());
  message->SetValue("value", value);
}

// Turns each preference change into a "preference" message on the subscription's query. The
// callback is used again for every change, which works only with a persistent query.
class PreferenceObserver : public CefPreferenceObserver {
 public:
  PreferenceObserver(CefRefPtr<CefPreferenceManager> manager,
                     bool global,
                     CefRefPtr<Callback> callback)
      : manager_(manager), global_(global), callback_(callback) {}

  void OnPreferenceChanged(const CefString& name) override {
    CEF_REQUIRE_UI_THREAD();
    CefRefPtr<CefDictionaryValue> message = CefDictionaryValue::Create();
    message->SetString("type", "preference");
    message->SetBool("global", global_);
    message->SetString("name", name);
    // The notification carries only the name, so the value is read here, from the same manager
    // that the observer was registered with.
    SetValueAndType(message, manager_->GetPreference(name));
    callback_->Success(test_runner::WriteJSON(message));
  }

 private:
  CefRefPtr<CefPreferenceManager> manager_;
  const bool global_;
  CefRefPtr<Callback> callback_;
  IMPLEMENT_REFCOUNTING(PreferenceObserver);
};

// Does for website settings what PreferenceObserver does for preferences. The message names both
// addresses and the content type, since a setting is identified by the three together.
class SettingObserver : public CefSettingObserver {
 public:
  SettingObserver(CefRefPtr<CefRequestContext> context,
                  CefRefPtr<Callback> callback)
      : context_(context), callback_(callback) {}

  void OnSettingChanged(const CefString& requesting_url,
                        const CefString& top_level_url,
                        cef_content_setting_types_t content_type) override {
    CEF_REQUIRE_UI_THREAD();
    CefRefPtr<CefDictionaryValue> message = CefDictionaryValue::Create();
    message->SetString("type", "setting");
    message->SetString("requesting_url", requesting_url);
    message->SetString("top_level_url", top_level_url);
    message->SetInt("content_type", content_type);
    SetValueAndType(message, context_->GetWebsiteSetting(
                                 requesting_url, top_level_url, content_type));
    callback_->Success(test_runner::WriteJSON(message));
  }

 private:
  CefRefPtr<CefRequestContext> context_;
  CefRefPtr<Callback> callback_;
  IMPLEMENT_REFCOUNTING(SettingObserver);
};

// Reports the variations and follows preference and setting changes.
class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  Handler() { CEF_REQUIRE_UI_THREAD(); }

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
    // ParseJSONRequest was given the callback, so a null message ends the query here as handled,
    // with no second answer.
    if (!message) {
      return true;
    }
    const std::string name = message->GetString("name");
    if (name == "global_config") {
      SendGlobalConfig(callback);
      return true;
    }
    if (name == "subscribe") {
      // The lambda captures browser and callback by reference, so it may only run during this
      // call.
      subscriptions_.Subscribe(browser, query_id, persistent, callback, [&] {
        return CreateSubscription(browser, callback);
      });
      return true;
    }
    // An unknown name is left to the router's other handlers and gets no failure here.
    return false;
  }

  void OnQueryCanceled(CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefFrame> frame,
                       int64_t query_id) override {
    CEF_REQUIRE_UI_THREAD();
    subscriptions_.Cancel(browser, query_id);
  }

 private:
  // Everything one subscription keeps alive: each observer beside the registration that connects
  // it. Destroying the state is what ends the subscription's events.
  struct SubscriptionState {
    CefRefPtr<PreferenceObserver> global_observer;
    CefRefPtr<CefRegistration> global_registration;
    CefRefPtr<PreferenceObserver> context_observer;
    CefRefPtr<CefRegistration> context_registration;
    CefRefPtr<SettingObserver> setting_observer;
    CefRefPtr<CefRegistration> setting_registration;

    ~SubscriptionState() {
      // The registrations end the observations before the observers go.
      global_registration = nullptr;
      context_registration = nullptr;
      setting_registration = nullptr;
    }
  };

  // Answers with the same variations in two forms, as command line switches and as readable
  // strings.
  static void SendGlobalConfig(CefRefPtr<Callback> callback) {
    std::vector<CefString> switches;
    CefPreferenceManager::GetChromeVariationsAsSwitches(switches);
    std::vector<CefString> strings;
    CefPreferenceManager::GetChromeVariationsAsStrings(strings);
    CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
    answer->SetValue("switches", MakeListValue(switches));
    answer->SetValue("strings", MakeListValue(strings));
    callback->Success(test_runner::WriteJSON(answer));
  }

  // Builds the three observers and registers them at once, so changes can reach the page as soon
  // as this has run. Current values are not sent, only later changes.
  static std::unique_ptr<SubscriptionState> CreateSubscription(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<Callback> callback) {
    CefRefPtr<CefPreferenceManager> global =
        CefPreferenceManager::GetGlobalPreferenceManager();
    CefRefPtr<CefRequestContext> context =
        browser->GetHost()->GetRequestContext();
    auto state = std::make_unique<SubscriptionState>();
    state->global_observer = new PreferenceObserver(global, true, callback);
    // An empty name observes all preferences instead of a single one.
    state->global_registration =
        global->AddPreferenceObserver(CefString(), state->global_observer);
    // A request context is itself a preference manager, so the same observer class serves it. The
    // false flag lets the page tell its changes from the global ones.
    state->context_observer = new PreferenceObserver(context, false, callback);
    state->context_registration =
        context->AddPreferenceObserver(CefString(), state->context_observer);
    state->setting_observer = new SettingObserver(context, callback);
    state->setting_registration =
        context->AddSettingObserver(state->setting_observer);
    return state;
  }

  test_runner::QuerySubscriptions<SubscriptionState> subscriptions_;
};

}  // namespace

void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers) {
  handlers.insert(new Handler());
}

}  // namespace client::config_test
