/*
 * Reloads a page after its renderer ends and tells OwnPageRenewal when pages load and close. Load
 * events keep unshown_since_load_ current, which decides whether a finished load counts as shown.
 * When a renderer ends, a renewal that OwnPageRenewal started reloads at once, while any other end
 * goes through BringBack, which spaces out reloads by the history in pages_. Both collections are
 * keyed by browser id, and OnBeforeClose drops the browser's entries.
 */
#include "pennyloom/browser/client/own_page_client_handler.h"

#include <algorithm>
#include <string>

#include "include/base/cef_callback.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/own_page_renewal.h"

namespace client {

namespace {

constexpr std::chrono::milliseconds kFirstPause{500};
constexpr std::chrono::milliseconds kLongestPause{30000};

void LoadAgain(CefRefPtr<CefBrowser> browser, const std::string& url) {
  // A delayed reload can run after the browser closed, so validity is tested here, when the task
  // runs.
  CefRefPtr<CefFrame> frame =
      browser->IsValid() ? browser->GetMainFrame() : nullptr;
  if (frame) {
    frame->LoadURL(url);
  }
}

}  // namespace

OwnPageClientHandler::OwnPageClientHandler()
    : DefaultClientHandler(/*use_alloy_style=*/true) {}

// static
std::chrono::milliseconds OwnPageClientHandler::PauseAfter(int quick_ends) {
  if (quick_ends <= 0) {
    return std::chrono::milliseconds(0);
  }
  std::chrono::milliseconds pause = kFirstPause;
  // One end gives 500 ms, two give 1000, six give 16000; seven reach 32000, which the min below
  // cuts to 30000. Stopping at the limit also keeps a large count from overflowing the pause.
  for (int i = 1; i < quick_ends && pause < kLongestPause; ++i) {
    pause *= 2;
  }
  return std::min(pause, kLongestPause);
}

void OwnPageClientHandler::OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                                                bool isLoading,
                                                bool canGoBack,
                                                bool canGoForward) {
  CEF_REQUIRE_UI_THREAD();
  DefaultClientHandler::OnLoadingStateChange(browser, isLoading, canGoBack,
                                             canGoForward);
  if (isLoading) {
    // The engine reports loading as true before a load's OnLoadError and as false after it, so a
    // mark found when loading stops belongs to this load.
    unshown_since_load_.erase(browser->GetIdentifier());
  }
  if (renews_when_grown_ && PageLoaded(browser, isLoading)) {
    OwnPageRenewal::GetInstance()->OnPageLoaded(browser);
  }
}

void OwnPageClientHandler::OnLoadError(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefFrame> frame,
                                       ErrorCode errorCode,
                                       const CefString& errorText,
                                       const CefString& failedUrl) {
  CEF_REQUIRE_UI_THREAD();
  DefaultClientHandler::OnLoadError(browser, frame, errorCode, errorText,
                                    failedUrl);
  // A failed subframe leaves the page itself shown, so only the main frame counts.
  if (frame && frame->IsMain()) {
    unshown_since_load_.insert(browser->GetIdentifier());
  }
}

bool OwnPageClientHandler::PageLoaded(CefRefPtr<CefBrowser> browser,
                                      bool is_loading) const {
  return !is_loading && !unshown_since_load_.count(browser->GetIdentifier());
}

void OwnPageClientHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  // Without this, OwnPageRenewal would keep its reference to the closed browser. For a page it was
  // not told about, the call erases nothing.
  OwnPageRenewal::GetInstance()->OnPageClosed(browser);
  pages_.erase(browser->GetIdentifier());
  unshown_since_load_.erase(browser->GetIdentifier());
  DefaultClientHandler::OnBeforeClose(browser);
}

bool OwnPageClientHandler::OnRenderProcessUnresponsive(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefUnresponsiveProcessCallback> callback) {
  CEF_REQUIRE_UI_THREAD();
  LOG(WARNING) << "The renderer of a browser page is not responding; it is "
                  "waited for";
  callback->Wait();
  return true;
}

void OwnPageClientHandler::OnRenderProcessTerminated(
    CefRefPtr<CefBrowser> browser,
    TerminationStatus status,
    int error_code,
    const CefString& error_string) {
  CEF_REQUIRE_UI_THREAD();
  DefaultClientHandler::OnRenderProcessTerminated(browser, status, error_code,
                                                  error_string);
  // A load under way stops with it; the page has not loaded.
  unshown_since_load_.insert(browser->GetIdentifier());
  if (on_renderer_ended_) {
    on_renderer_ended_(browser);
  }
  // Asking also clears the mark, so it is asked once for each end, and the next end counts as
  // unplanned unless another renewal starts. Without an address to load, control falls through to
  // BringBack.
  if (OwnPageRenewal::GetInstance()->TakeRenewal(browser)) {
    // Ended on purpose: no pause, and not counted as an end in a row.
    CefRefPtr<CefFrame> frame =
        browser->IsValid() ? browser->GetMainFrame() : nullptr;
    const std::string url = frame ? frame->GetURL().ToString() : std::string();
    if (!url.empty()) {
      LoadAgain(browser, url);
      return;
    }
  }
  BringBack(browser);
}

void OwnPageClientHandler::BringBack(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefFrame> frame =
      browser && browser->IsValid() ? browser->GetMainFrame() : nullptr;
  const std::string url = frame ? frame->GetURL().ToString() : std::string();
  if (url.empty()) {
    LOG(WARNING) << "The renderer of a browser page ended before its page "
                    "showed; there is no page to bring back";
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  auto [it, first_end] = pages_.try_emplace(browser->GetIdentifier());
  Page& page = it->second;
  // last_return holds the planned return, so the pause itself does not use up the ten seconds. An
  // end at 0 s reloads at once; one at 3 s is quick and plans the return for 3.5 s; one at 12 s is
  // 8.5 s after that, still quick, and waits 1000 ms. An end ten seconds or more after the last
  // return resets the count to zero.
  page.quick_ends = !first_end && now - page.last_return < kSteadyTime
                        ? page.quick_ends + 1
                        : 0;
  const std::chrono::milliseconds pause = PauseAfter(page.quick_ends);
  page.last_return = now + pause;
  LOG(WARNING) << "The renderer of a browser page ended; the page comes back"
               << (pause.count()
                       ? " in " + std::to_string(pause.count()) + " ms"
                       : std::string(" now"));
  if (pause.count() == 0) {
    LoadAgain(browser, url);
    return;
  }
  CefPostDelayedTask(TID_UI, base::BindOnce(&LoadAgain, browser, url),
                     pause.count());
}

}  // namespace client
