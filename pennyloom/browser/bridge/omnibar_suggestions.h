#ifndef PENNYLOOM_BROWSER_BRIDGE_OMNIBAR_SUGGESTIONS_H_
#define PENNYLOOM_BROWSER_BRIDGE_OMNIBAR_SUGGESTIONS_H_

#include <string>

#include "include/cef_values.h"

// The suggestions of the HTML omnibar: the typed text, remembered inputs,
// bookmarks, visits and the built-in commands, in that order.
namespace client::pennyloom_http {

// The suggestion list for |query| (the omnibar text as typed). UI thread.
CefRefPtr<CefListValue> BuildOmnibarSuggestions(const std::string& query);

}  // namespace client::pennyloom_http

#endif  // PENNYLOOM_BROWSER_BRIDGE_OMNIBAR_SUGGESTIONS_H_
