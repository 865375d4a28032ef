// A page's leave-page question, asked without a wait that holds every
// window.
//
// The web engine asks it while the page (and, in Qt's widget API, the
// browser's whole event loop) waits, and the only answer it can take at once
// is "stay". So the browser answers "stay", asks the user in the page's own
// window, and on "leave" does again what brought the question, letting the
// next question through unasked. What brought it: a navigation the browser
// started (an address, a reload, back or forward), which it records here, or
// one the page started itself (a link, a form, a script), or the page's
// window.close(), which the page's scripts (engine/js/leave_page.js) mark
// before the question comes. A question nothing marked (a sub-frame's) is
// asked the web engine's way.
#ifndef CEFQT_BROWSER_LEAVE_PAGE_H_
#define CEFQT_BROWSER_LEAVE_PAGE_H_

#include <QString>
#include <functional>

class QWebEnginePage;

namespace cefqt {

class LeavePage {
 public:
  enum class Cause {
    kUnknown,
    kBrowserNavigation,
    kPageNavigation,
    kPageClose
  };

  // Gives |page| the scripts that mark what the page does; UI thread.
  static void InstallScripts(QWebEnginePage* page);

  // A navigation the browser starts: |start| runs now, and again when the
  // user chooses to leave.
  void StartBrowserNavigation(std::function<void()> start);
  // A prompt() of the page: true when |text| is one of the scripts' marks,
  // which are answered at once, without a dialog.
  bool TakeMark(const QString& text);
  // A new document is on its way, or the page closes: nothing waits.
  void Reset();

  // What brought the question the web engine asks now.
  Cause cause() const { return cause_; }
  // True once: the user already chose to leave, so the engine leaves.
  bool TakeAgreement();
  // The user chose to leave: the engine's next question is let through, and
  // a navigation the browser started runs again. Returns what brought the
  // question, for the caller to do the page's own part again.
  Cause Leave();
  // The page had nothing to do again: no question is let through.
  void RepeatFailed() { agreed_ = false; }

 private:
  Cause cause_ = Cause::kUnknown;
  std::function<void()> browser_navigation_;
  bool agreed_ = false;
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_LEAVE_PAGE_H_
