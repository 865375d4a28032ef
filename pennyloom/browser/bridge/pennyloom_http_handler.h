#ifndef PENNYLOOM_BROWSER_BRIDGE_PENNYLOOM_HTTP_HANDLER_H_
#define PENNYLOOM_BROWSER_BRIDGE_PENNYLOOM_HTTP_HANDLER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "include/cef_values.h"
#include "include/wrapper/cef_message_router.h"
#include "pennyloom/browser/bridge/bridge_sender_rule.h"
#include "pennyloom/browser/client/message_handler_set.h"

namespace client {

class PennyloomSidebar;
class ViewsWindow;

namespace pennyloom_http {

// The page bridge: takes the JSON requests that the product's pages and the
// browser's injected scripts send with window.cefQuery, checks the sender
// and runs the named action. One instance per client handler's router.
class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  // Last expedition progress forwarded to the window and when the throttle
  // last let one through (monotonic milliseconds). Per handler, so every
  // sidebar is throttled on its own.
  struct ExpeditionThrottle {
    int32_t last_progress = -1;
    int64_t last_forward_ms = 0;
  };

  Handler();
  ~Handler() override;

  Handler(const Handler&) = delete;
  Handler& operator=(const Handler&) = delete;

  // CefMessageRouterBrowserSide::Handler:
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               bool user_gesture,
               CefRefPtr<Callback> callback) override;
  // A query of no known activation: as one without the user's.
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override;

  ExpeditionThrottle& expedition_throttle() { return expedition_throttle_; }

  // The omnibar's text rules (omnibar_suggestions.cc). Whether typed text is
  // taken as an address rather than a search:
  static bool IsUrl(const std::string& text);
  // |text| as a full URL: unchanged with an http(s) scheme, else "https://"
  // in front.
  static std::string NormalizeUrl(const std::string& text);
  // ASCII A-Z lowered; every other byte unchanged.
  static std::string ToLower(const std::string& text);

 private:
  ExpeditionThrottle expedition_throttle_;
  WebActionRateLimiter web_action_limiter_;
};

// Adds one new Handler to |handlers|; the caller owns it from then on.
void CreateMessageHandlers(MessageHandlerSet& handlers);

// The request dictionary, or null when |text| is not a JSON object. Trailing
// commas are allowed.
CefRefPtr<CefDictionaryValue> ParseJSON(const CefString& text);

// |dictionary| as compact JSON text.
std::string ToJSON(CefRefPtr<CefDictionaryValue> dictionary);

// The ViewsWindow of the active root window; null when there is none or it
// is not a Views window. UI thread.
CefRefPtr<ViewsWindow> GetActiveViewsWindow();

// The ViewsWindow of every open Views root window, in the manager's order.
// UI thread.
std::vector<CefRefPtr<ViewsWindow>> GetViewsWindows();

// A sidebar of the active window, with its window and tab index.
struct SidebarLookup {
  CefRefPtr<PennyloomSidebar> sidebar;
  CefRefPtr<ViewsWindow> window;
  int tab_index = -1;
};

// The sidebar whose browser is |browser|, searched in the active window only;
// an empty lookup (tab index -1) when |browser| is none of them.
SidebarLookup FindSidebarForBrowser(CefRefPtr<CefBrowser> browser);

// The sidebar whose browser is |browser|, in whichever window holds it: a
// sidebar may report while another window is active.
SidebarLookup FindSidebarInAnyWindow(CefRefPtr<CefBrowser> browser);

// The window whose active page (its active tab, or its own browser in a
// window without tabs) is |browser|; null when no window shows it, as for a
// background tab.
CefRefPtr<ViewsWindow> FindWindowShowing(CefRefPtr<CefBrowser> browser);

// The sidebar of |browser| when it is one, else the active window's active
// sidebar, else null.
CefRefPtr<PennyloomSidebar> FindSidebarOrActive(CefRefPtr<CefBrowser> browser);

}  // namespace pennyloom_http
}  // namespace client

#endif  // PENNYLOOM_BROWSER_BRIDGE_PENNYLOOM_HTTP_HANDLER_H_
