#ifndef PENNYLOOM_BROWSER_TEST_PAGES_QUERY_SUBSCRIPTIONS_H_
#define PENNYLOOM_BROWSER_TEST_PAGES_QUERY_SUBSCRIPTIONS_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "include/cef_browser.h"
#include "include/wrapper/cef_message_router.h"

namespace client::test_runner {

// The "subscribe" queries of a test page: at most one per browser, each a
// persistent query whose answers follow the page's observers. |State| holds
// what keeps those observers registered; it goes when the query is
// canceled (the page navigated or the browser closed). UI thread only.
template <class State>
class QuerySubscriptions {
 public:
  using Callback = CefMessageRouterBrowserSide::Callback;

  // Answers a "subscribe" query: refuses one that is not persistent, and a
  // browser's second; otherwise keeps the state |subscribe| makes.
  void Subscribe(CefRefPtr<CefBrowser> browser,
                 int64_t query_id,
                 bool persistent,
                 CefRefPtr<Callback> callback,
                 const std::function<std::unique_ptr<State>()>& subscribe) {
    if (!persistent) {
      callback->Failure(1, "Subscriptions must be persistent");
      return;
    }
    const int browser_id = browser->GetIdentifier();
    if (subscriptions_.count(browser_id)) {
      callback->Failure(2, "Browser is already subscribed");
      return;
    }
    subscriptions_[browser_id] = {query_id, subscribe()};
  }

  // The state of |browser_id|'s subscription, or null without one.
  State* Find(int browser_id) const {
    auto it = subscriptions_.find(browser_id);
    return it == subscriptions_.end() ? nullptr : it->second.state.get();
  }

  // Ends |browser|'s subscription when |query_id| is the query that holds it.
  void Cancel(CefRefPtr<CefBrowser> browser, int64_t query_id) {
    auto it = subscriptions_.find(browser->GetIdentifier());
    if (it != subscriptions_.end() && it->second.query_id == query_id) {
      subscriptions_.erase(it);
    }
  }

 private:
  struct Subscription {
    int64_t query_id = 0;
    std::unique_ptr<State> state;
  };

  std::map<int, Subscription> subscriptions_;
};

}  // namespace client::test_runner

#endif  // PENNYLOOM_BROWSER_TEST_PAGES_QUERY_SUBSCRIPTIONS_H_
