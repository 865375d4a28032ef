/*
 * Decides what each sender of a bridge request may do. ClassifySender turns the engine's frame
 * into a BridgeSender, and the other functions take that value to settle the permitted actions,
 * the need for a click, the size limit and whether the rate limit applies. They keep no state;
 * WebActionRateLimiter alone does, with one token bucket per browser id.
 */
#include "pennyloom/browser/bridge/bridge_sender_rule.h"

#include <algorithm>

#include "pennyloom/browser/bridge/bridge_action_names.h"
#include "shared/common/string_util.h"

namespace client::pennyloom_http {

namespace {

constexpr char kProductScheme[] = "pennyloom";
constexpr char kContentBlockerReportElement[] = "contentBlockerReportElement";
constexpr char kSetupRequestId[] = "setup-request";

// Buckets are pruned once this many browsers have one.
constexpr size_t kMaxBucketsBeforePruning = 64;

// Compares the whole scheme, ignoring case: "PennyLoom:" matches, "pennyloomx:" does not. A URL
// without a colon, the empty one included, counts as a web page.
bool HasProductScheme(const std::string& url) {
  const size_t colon = url.find(':');
  return colon != std::string::npos &&
         AsciiStrToLower(url.substr(0, colon)) == kProductScheme;
}

// The four actions that the browser's own scripts send from web pages: the
// watch button, the expedition overlay's listener and the element picker.
bool IsInjectedScriptAction(const std::string& action) {
  return action == kActionWatchButtonClicked || action == kActionOpenSidebar ||
         action == kActionShowWatchedProductSettings ||
         action == kContentBlockerReportElement;
}

// The actions that open the browser's own UI over a web page.
bool OpensBrowserUI(const std::string& action) {
  return action == kActionWatchButtonClicked || action == kActionOpenSidebar ||
         action == kActionShowWatchedProductSettings;
}

// The types are checked first because CEF's GetDictionary returns null for a member of another
// type.
bool IsMessageChannelSetup(CefRefPtr<CefDictionaryValue> request) {
  if (request->GetType("message") != VTYPE_DICTIONARY) {
    return false;
  }
  CefRefPtr<CefDictionaryValue> message = request->GetDictionary("message");
  return message->GetType("id") == VTYPE_STRING &&
         message->GetString("id").ToString() == kSetupRequestId;
}

}  // namespace

BridgeSender ClassifySender(CefRefPtr<CefFrame> frame) {
  if (!frame) {
    return BridgeSender::kWebPageSubFrame;
  }
  const bool product = HasProductScheme(frame->GetURL().ToString());
  if (frame->IsMain()) {
    return product ? BridgeSender::kProductPage
                   : BridgeSender::kWebPageMainFrame;
  }
  return product ? BridgeSender::kEmbeddedProductFrame
                 : BridgeSender::kWebPageSubFrame;
}

bool IsActionAllowedForSender(BridgeSender sender,
                              const std::string& action,
                              CefRefPtr<CefDictionaryValue> request) {
  switch (sender) {
    case BridgeSender::kProductPage:
      return true;
    case BridgeSender::kEmbeddedProductFrame:
      // The expedition overlay opens the sidebar or the watch settings and
      // asks the message channel for its set-up.
      return action == kActionOpenSidebar ||
             action == kActionShowWatchedProductSettings ||
             (action == kActionMessageFromWeb &&
              IsMessageChannelSetup(request));
    case BridgeSender::kWebPageMainFrame:
      return IsInjectedScriptAction(action);
    case BridgeSender::kWebPageSubFrame:
      return false;
  }
  return false;
}

// Element reports are left out, since they open no browser UI.
bool NeedsUserActivation(BridgeSender sender, const std::string& action) {
  const bool in_web_page = sender == BridgeSender::kWebPageMainFrame ||
                           sender == BridgeSender::kEmbeddedProductFrame ||
                           sender == BridgeSender::kWebPageSubFrame;
  return in_web_page && OpensBrowserUI(action);
}

// kWebPageSubFrame is not listed because IsActionAllowedForSender refuses its every action.
bool IsRateLimitedSender(BridgeSender sender) {
  return sender == BridgeSender::kEmbeddedProductFrame ||
         sender == BridgeSender::kWebPageMainFrame;
}

size_t RequestSizeLimit(BridgeSender sender) {
  return sender == BridgeSender::kProductPage ? kProductPageRequestSizeLimit
                                              : kWebRequestSizeLimit;
}

bool WebActionRateLimiter::TryAcquire(int browser_id, Clock::time_point now) {
  // Pruning comes before the lookup, so it can't remove the bucket used below. The number is a
  // trigger, not a cap: busy buckets stay.
  if (buckets_.size() >= kMaxBucketsBeforePruning) {
    ForgetFullBuckets(now);
  }
  auto [it, inserted] = buckets_.try_emplace(browser_id);
  Bucket& bucket = it->second;
  if (inserted) {
    bucket.last_refill = now;
  }
  // Fractions of a token count. With 0.4 tokens left, a request 100 ms later sees 0.8 and is
  // refused; one 75 ms after that sees 1.1, passes and leaves 0.1.
  const double refilled =
      std::chrono::duration<double>(now - bucket.last_refill) /
      std::chrono::duration<double>(kRefillInterval);
  bucket.tokens = std::min<double>(kBurst, bucket.tokens + refilled);
  // Moves on even when the request is refused, or the same time would be credited twice.
  bucket.last_refill = now;
  if (bucket.tokens < 1.0) {
    return false;
  }
  bucket.tokens -= 1.0;
  return true;
}

void WebActionRateLimiter::ForgetFullBuckets(Clock::time_point now) {
  // 250 ms times 8 is 2 seconds. After that an empty bucket is full again, so dropping it changes
  // nothing for its browser.
  const auto full_after = kRefillInterval * kBurst;
  std::erase_if(buckets_, [&](const auto& entry) {
    return now - entry.second.last_refill >= full_after;
  });
}

}  // namespace client::pennyloom_http
