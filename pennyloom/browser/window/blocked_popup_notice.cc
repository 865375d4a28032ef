/*
 * Words the notice of a blocked pop-up and offers a button only for a web address.
 */
#include "pennyloom/browser/window/blocked_popup_notice.h"

#include "pennyloom/browser/data/address_rules.h"
#include "pennyloom/common/url_display.h"
#include "shared/common/string_util.h"

namespace client::blocked_popup_notice {

namespace {

constexpr char kBlocked[] = "Pennyloom blocked a pop-up from this page";
constexpr char kOpenLabel[] = "Open Pop-up";

}  // namespace

bool CanOpen(const std::string& url) {
  return IsWebURL(url);
}

std::string TextFor(const std::string& url) {
  // With no address worth naming the sentence just ends in a full stop; otherwise a colon and the
  // shortened address follow.
  if (url.empty() || url == "about:blank") {
    return std::string(kBlocked) + ".";
  }
  return std::string(kBlocked) + ": " + TextForTitle(UrlForDisplay(url));
}

std::string ActionFor(const std::string& url) {
  return CanOpen(url) ? kOpenLabel : std::string();
}

}  // namespace client::blocked_popup_notice
