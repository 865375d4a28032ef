#ifndef PENNYLOOM_BROWSER_WINDOW_BLOCKED_POPUP_NOTICE_H_
#define PENNYLOOM_BROWSER_WINDOW_BLOCKED_POPUP_NOTICE_H_

#include <string>

// What the window's notice bar says of a pop-up the blocker refused to the
// page the window shows, and what it offers to do.
namespace client::blocked_popup_notice {

// The notice's words: a pop-up was blocked, naming the address it asked for
// (as a user may be shown it, cut to a title's length; none for a blank
// one).
std::string TextFor(const std::string& url);

// The label of the notice's button that opens |url| in a tab; empty where
// |url| is no web address (http, https), which the notice never opens.
std::string ActionFor(const std::string& url);

}  // namespace client::blocked_popup_notice

#endif  // PENNYLOOM_BROWSER_WINDOW_BLOCKED_POPUP_NOTICE_H_
