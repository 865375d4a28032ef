#include "pennyloom/browser/window/views_window_util.h"

#include "pennyloom/common/url_display.h"

namespace client::views_window_util {

bool IsInternalAddress(const std::string& url) {
  return url.starts_with(kInternalScheme) ||
         url.starts_with("pennyloom-colossix://search/") ||
         url.starts_with("pennyloom-colossix://app/startpage");
}

std::string AddressFieldText(const std::string& url) {
  return IsStartPageAddress(url) ? std::string() : UrlForDisplay(url);
}

bool ShowsLoadedWebPage(const TabState* state) {
  // A tab just made has its address but not yet its document: its sidebar
  // waits for the page's load, so that it does not slow the page down.
  CefRefPtr<CefBrowser> browser = state && state->browser_view
                                      ? state->browser_view->GetBrowser()
                                      : nullptr;
  return browser && browser->HasDocument() && !state->is_loading &&
         !state->url.empty() && !state->url.starts_with("about:") &&
         !state->url.starts_with("pennyloom-colossix://") &&
         !IsInternalAddress(state->url);
}

int KeyAfterMove(int key, int from, int to) {
  if (key == from) {
    return to;
  }
  if (from < to && key > from && key <= to) {
    return key - 1;
  }
  if (to < from && key >= to && key < from) {
    return key + 1;
  }
  return key;
}

}  // namespace client::views_window_util
