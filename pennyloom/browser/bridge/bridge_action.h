#ifndef PENNYLOOM_BROWSER_BRIDGE_BRIDGE_ACTION_H_
#define PENNYLOOM_BROWSER_BRIDGE_BRIDGE_ACTION_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_values.h"
#include "include/wrapper/cef_message_router.h"
#include "pennyloom/browser/bridge/bridge_sender_rule.h"
#include "pennyloom/browser/data/address_rules.h"

namespace client {
class ViewsWindow;
}

namespace client::pennyloom_http {

class Handler;

using BridgeCallback = CefMessageRouterBrowserSide::Callback;

// One request that passed the sender rule, as handed to its action.
struct ActionRequest {
  Handler* handler = nullptr;
  CefRefPtr<CefBrowser> browser;
  CefRefPtr<CefFrame> frame;
  // The parsed request, "action" member included.
  CefRefPtr<CefDictionaryValue> args;
  CefRefPtr<BridgeCallback> callback;
  // Who sent it, as the engine reports the frame.
  BridgeSender sender = BridgeSender::kProductPage;
  // Sent on the user's activation of the page, as the engine reports it.
  bool user_gesture = false;
};

// Runs one action. It answers the callback exactly once: before it returns,
// or later from its own completion.
using ActionFunction = std::function<void(const ActionRequest&)>;

// The actions by name. Each family of actions registers its names in its own
// source file (see bridge_action_families.h).
class ActionTable {
 public:
  // A name registered twice is a programming error (fatal check).
  void Add(const std::string& name, ActionFunction action);
  // Null when no action has that exact name.
  const ActionFunction* Find(const std::string& name) const;

 private:
  std::map<std::string, ActionFunction> actions_;
};

// Request members. A member of another type than expected reads as the
// empty string, 0 or false (as CEF's getters do).
bool HasMember(const ActionRequest& request, const char* key);
std::string GetStringMember(const ActionRequest& request, const char* key);
int GetIntMember(const ActionRequest& request, const char* key);
// |fallback| when absent; false when present with another type.
bool GetBoolMember(const ActionRequest& request,
                   const char* key,
                   bool fallback);
// A row id: a JSON integer, or a whole number that a double holds exactly
// (|value| < 2^53); none for anything else, so that a rounded id never
// names another row.
std::optional<int64_t> GetRowIdMember(const ActionRequest& request,
                                      const char* key);
// A 64-bit row id as a JSON number: an integer when it fits 32 bits, else a
// double, which is exact below 2^53.
void SetRowId(CefRefPtr<CefDictionaryValue> dictionary,
              const char* key,
              int64_t id);

// Pages may have the browser load only what IsAllowedNavigationURL allows,
// and store only web addresses (IsWebURL); anything else is refused thus.
inline constexpr char kURLNotAllowed[] = "URL not allowed";

// The window that an action of the browser's page scripts (watch button,
// expedition overlay, element picker) acts on. Sent from a web page (or a
// frame inside one): the window whose active tab sent it, so that a page
// reaches neither another tab nor, from the background, its own window;
// from the product's pages: the active window. May be null.
CefRefPtr<ViewsWindow> GetPageScriptWindow(const ActionRequest& request);
// False, after answering the refusal, when a web page's request does not
// come from a window's active tab.
bool RequireActiveSenderTab(const ActionRequest& request);
inline constexpr char kNotTheActiveTab[] = "Not the active tab";

// Answers.
void AnswerText(const ActionRequest& request, const std::string& text);
void AnswerJSON(const ActionRequest& request,
                CefRefPtr<CefDictionaryValue> dictionary);
// {"success":true}
void AnswerSucceeded(const ActionRequest& request);
// {"success":false,"error":|error|}: the page asked for something the
// service refused or could not do.
void AnswerRefused(const ActionRequest& request, const std::string& error);
// Failure(-1, |message|).
void AnswerFailure(const ActionRequest& request, const std::string& message);
// Failure(-1, "Missing required parameter: " + |name|).
void AnswerMissingParameter(const ActionRequest& request, const char* name);
// True when the request has |name|; otherwise answers the missing parameter.
bool RequireMember(const ActionRequest& request, const char* name);
// {"success":true} when |succeeded|, else AnswerRefused with |error|.
void AnswerOutcome(const ActionRequest& request,
                   bool succeeded,
                   const std::string& error);

}  // namespace client::pennyloom_http

#endif  // PENNYLOOM_BROWSER_BRIDGE_BRIDGE_ACTION_H_
