#ifndef PENNYLOOM_BROWSER_BRIDGE_BRIDGE_SENDER_RULE_H_
#define PENNYLOOM_BROWSER_BRIDGE_BRIDGE_SENDER_RULE_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "include/cef_frame.h"
#include "include/cef_values.h"

namespace client::pennyloom_http {

// Who sent a request, judged from the frame and URL the engine reports
// (never from anything the page sends).
enum class BridgeSender {
  // The main frame of a "pennyloom" page: the tab strip, omnibar, dropdown,
  // sidebars, modals, and tabs that show an internal page. Full rights.
  kProductPage,
  // A "pennyloom" sub-frame, such as the expedition overlay inside a web
  // page: only what that page needs.
  kEmbeddedProductFrame,
  // The main frame of a web page: only the actions of the browser's own
  // injected scripts.
  kWebPageMainFrame,
  // A sub-frame of a web page, or an unknown frame: nothing.
  kWebPageSubFrame,
};

BridgeSender ClassifySender(CefRefPtr<CefFrame> frame);

// Whether a request for |action| from |sender| may be dispatched.
// |request| is the whole request (the embedded frame may send only the
// set-up message of the message channel).
bool IsActionAllowedForSender(BridgeSender sender,
                              const std::string& action,
                              CefRefPtr<CefDictionaryValue> request);

// Whether |action| from |sender| acts only on the user's activation of the
// sending page (a click in it, which the query takes): the actions that open
// the browser's own dialogs or its sidebar, sent from a web page's frames.
// A page's own script can't open them, and can't open them again once the
// user dismissed them, without a new click.
bool NeedsUserActivation(BridgeSender sender, const std::string& action);
inline constexpr char kNeedsUserActivation[] = "Needs the user's click";

// Senders that are not the product's own pages are rate-limited.
bool IsRateLimitedSender(BridgeSender sender);

// The longest request (in the request text's units) that |sender| may send.
// Web pages send a few short actions; the product's pages get room for their
// settings file and watching data. Longer requests are refused unread.
inline constexpr size_t kWebRequestSizeLimit = 1024 * 1024;
inline constexpr size_t kProductPageRequestSizeLimit = 16 * 1024 * 1024;
size_t RequestSizeLimit(BridgeSender sender);
inline constexpr char kRequestTooLarge[] = "Request too large";

// A token bucket per browser: a burst of kBurst requests, then one more for
// every kRefillInterval. Keeps a page from flooding the window, the sidebar
// or the element-report queue.
class WebActionRateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr int kBurst = 8;
  static constexpr std::chrono::milliseconds kRefillInterval{250};

  // True when a request of |browser_id| may go ahead now; takes a token.
  bool TryAcquire(int browser_id, Clock::time_point now = Clock::now());

 private:
  struct Bucket {
    double tokens = kBurst;
    Clock::time_point last_refill;
  };

  // Drops buckets that have refilled completely, so that browsers that have
  // gone do not pile up.
  void ForgetFullBuckets(Clock::time_point now);

  std::map<int, Bucket> buckets_;
};

}  // namespace client::pennyloom_http

#endif  // PENNYLOOM_BROWSER_BRIDGE_BRIDGE_SENDER_RULE_H_
