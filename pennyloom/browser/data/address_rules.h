#ifndef PENNYLOOM_BROWSER_DATA_ADDRESS_RULES_H_
#define PENNYLOOM_BROWSER_DATA_ADDRESS_RULES_H_

#include <string>

// Which addresses the browser opens when the address is not the user's own
// typing: one a page asks for, one kept in a file (a closed tab, a visit, a
// bookmark). Stored addresses are data: another program may have written
// them, so a script, data or local file address must never run or open from
// them.
namespace client {

// An http or https address: the only stored addresses the browser's pages
// make links of or open, and so the only ones a bookmark, a watched product,
// a closed tab or a refused pop-up's "Open Pop-up" may hold.
bool IsWebURL(const std::string& url);

// A web page, one of the browser's own pages or the blank page: what pages
// may have the browser load, and what a History menu item may open. Never
// script, data, local file, source-view or blob addresses.
bool IsAllowedNavigationURL(const std::string& url);

// What a person may load by typing it into the omnibar: besides what
// IsAllowedNavigationURL allows, local files and "about:" pages; never
// script or data URLs.
bool IsAllowedTypedURL(const std::string& url);

// The scheme |url| begins with, in lower case ("JavaScript:x" has
// "javascript"); empty when it begins with none (a letter, then letters,
// digits, "+", "-" or ".", up to a ":").
std::string UrlScheme(const std::string& url);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_ADDRESS_RULES_H_
