#ifndef PENNYLOOM_BROWSER_CLIENT_OWN_PAGE_CLIENT_HANDLER_H_
#define PENNYLOOM_BROWSER_CLIENT_OWN_PAGE_CLIENT_HANDLER_H_

#include <chrono>
#include <functional>
#include <map>
#include <set>

#include "pennyloom/browser/client/default_client_handler.h"

namespace client {

// The client of one of the browser's own pages (tab strip, omnibar,
// dropdown, sidebar, dialog), in the Alloy style. Such a page comes back
// when its renderer ends, whatever ended it (the user's task manager, a
// crash, the system short of memory): a window never stays without its
// controls. It loads again at once, in a new renderer, on the address it
// showed. A page whose renderers keep ending right after it came back waits
// a little longer each time, so that a page that can't live does not keep
// the machine busy starting renderers. UI thread only.
class OwnPageClientHandler : public DefaultClientHandler {
 public:
  // Ends closer together than this, each after the page last came back,
  // count as one page that keeps ending.
  static constexpr std::chrono::seconds kSteadyTime{10};

  // The pause before the page comes back after |quick_ends| ends in a row,
  // each within kSteadyTime of the page's last return: none for the first
  // end, then half a second doubling up to half a minute.
  static std::chrono::milliseconds PauseAfter(int quick_ends);

  // Runs |on_renderer_ended| with the browser whenever the renderer of a
  // browser of this client ends, right before its page loads again (what
  // the page was given went with it); an empty function stops it.
  void set_on_renderer_ended(
      std::function<void(CefRefPtr<CefBrowser>)> on_renderer_ended) {
    on_renderer_ended_ = std::move(on_renderer_ended);
  }

  // Lets OwnPageRenewal give this client's pages a fresh renderer when
  // theirs has grown at rest: for pages that come back with all their state
  // (the tab strip, omnibar and dropdown, not the web application's pages).
  void set_renews_when_grown(bool renews) { renews_when_grown_ = renews; }

  // CefLoadHandler:
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                            bool isLoading,
                            bool canGoBack,
                            bool canGoForward) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   ErrorCode errorCode,
                   const CefString& errorText,
                   const CefString& failedUrl) override;

  // CefLifeSpanHandler:
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefRequestHandler: a page of the window's own never asks the user about
  // its renderer; it keeps waiting for it, as a page of its own that hung
  // for good would still be ended by the user's task manager, and come back.
  bool OnRenderProcessUnresponsive(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefUnresponsiveProcessCallback> callback) override;
  // CefRequestHandler: the page comes back in a new renderer.
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                 TerminationStatus status,
                                 int error_code,
                                 const CefString& error_string) override;

 protected:
  OwnPageClientHandler();

  // |browser| stopped loading with its page shown: not a load that failed
  // or that the end of its renderer cut short (the page that comes back
  // loads after it).
  bool PageLoaded(CefRefPtr<CefBrowser> browser, bool is_loading) const;

 private:
  struct Page {
    std::chrono::steady_clock::time_point last_return;
    int quick_ends = 0;
  };

  // Loads |browser|'s page again, now or after the pause its last ends
  // call for.
  void BringBack(CefRefPtr<CefBrowser> browser);

  std::function<void(CefRefPtr<CefBrowser>)> on_renderer_ended_;
  bool renews_when_grown_ = false;
  // By browser id.
  std::map<int, Page> pages_;
  // The browsers whose last load failed, or whose renderer ended since it
  // started.
  std::set<int> unshown_since_load_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_OWN_PAGE_CLIENT_HANDLER_H_
