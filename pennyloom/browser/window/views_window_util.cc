#include "pennyloom/browser/window/views_window_util.h"

#include "shared/common/string_util.h"

namespace client::views_window_util {

bool IsInternalAddress(const std::string& url) {
  return url.starts_with(kInternalScheme) ||
         url.starts_with("pennyloom-colossix://search/") ||
         url.starts_with("pennyloom-colossix://app/startpage");
}

bool ShowsLoadedWebPage(const TabState* state) {
  // A tab just made has its address but not yet its document: its sidebar
  // waits for the page's load, so that it does not slow the page down.
  CefRefPtr<CefBrowser> browser = state && state->browser_view
                                      ? state->browser_view->GetBrowser()
                                      : nullptr;
  if (!browser || !browser->HasDocument() || state->is_loading) {
    return false;
  }
  // Only a site's pages: the web application has nothing to do with a
  // local file, "about:", "data:" or the browser's own pages.
  const std::string scheme =
      AsciiStrToLower(state->url.substr(0, state->url.find(':')));
  return scheme == "http" || scheme == "https";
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
