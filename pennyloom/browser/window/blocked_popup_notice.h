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

// Whether the notice may open |url| in a tab: only a web address (http,
// https). A blank pop-up has nothing to open, and anything else would open
// with the rights of a tab the user asked for.
bool CanOpen(const std::string& url);

// The label of the notice's button that opens |url| in a tab; empty where
// it can't open it.
std::string ActionFor(const std::string& url);

}  // namespace client::blocked_popup_notice

#endif  // PENNYLOOM_BROWSER_WINDOW_BLOCKED_POPUP_NOTICE_H_
