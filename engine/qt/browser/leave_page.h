// A page's leave-page question, asked without a wait that holds every
// window.
//
// The web engine asks it while the page (and, in Qt's widget API, the
// browser's whole event loop) waits, and the only answer it can take at once
// is "stay". So the browser answers "stay", asks the user in the page's own
// window, and on "leave" does again what brought the question, without the
// page's handlers, which ran for it already. What brought it: a navigation
// the browser started (an address, a reload, back or forward), which it
// records here, or one the page started itself (a link, a form, a script),
// or the page's window.close(), which the page's scripts
// (engine/js/leave_page.js) mark before the question comes, with the page's
// key (script_marks.h). A sub-frame's own navigation, which nothing lets
// the browser do again, is asked the web engine's way, holding the engine
// (see PageDialogHost::RunInFront); each sub-frame's document marks its
// navigations too, so that the question that follows is known to be its.
//
// What the user asked for is never replaced by what the page does: while
// the user is asked, or a navigation the user started is on its way, the
// page's own navigations are held. After "stay", the page's own
// navigations, or the frame's, are not asked again until the user acts in
// the page, or in that frame, again.
#ifndef CEFQT_BROWSER_LEAVE_PAGE_H_
#define CEFQT_BROWSER_LEAVE_PAGE_H_

#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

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

  LeavePage();

  // Gives |page| the scripts that mark what the page does, with this
  // page's key; UI thread.
  void InstallScripts(QWebEnginePage* page);

  // A navigation the browser starts (|is_reload|: a reload): |start| runs
  // now, and again when the user chooses to leave.
  void StartBrowserNavigation(std::function<void()> start, bool is_reload);
  // The same, while the page's question about its own navigation is up:
  // that question is now about this one, and |start| runs only when the
  // user chooses to leave.
  void AwaitBrowserNavigation(std::function<void()> start, bool is_reload);
  // Whether what brings the question is a reload.
  bool is_reload() const {
    return cause_ == Cause::kBrowserNavigation && is_reload_;
  }
  // A prompt() of the page: true when |text| bears the scripts' mark; it is
  // answered at once, without a dialog, with |answer| (empty for a mark
  // without the page's key, which changes nothing). |user_asked|: the user
  // is being asked about this page now (a leave-page question, a close).
  bool TakeMark(const QString& text, bool user_asked, QString* answer);
  // A new document is on its way, or the page closes: nothing waits.
  void Reset();
  // The page's load ended (loaded, failed or stopped).
  void LoadEnded();

  // What brought the question the web engine asks now.
  Cause cause() const { return cause_; }
  // True once: the user already chose to leave, so the engine leaves.
  bool TakeAgreement();
  // The user chose to leave: a navigation the browser started runs again,
  // and the engine's next question is let through. Returns what brought the
  // question, for the caller to do the page's own part again.
  Cause Leave();
  // The user chose to stay: the page's own navigations are not asked again
  // until the user acts in it.
  void Stay();
  // The page had nothing to do again: no question is let through.
  void RepeatFailed() { agreed_ = false; }
  // The sub-frame whose navigation the question the web engine asks now is
  // about, as its document marked it; empty when none did.
  QString TakeAskingFrame() { return std::exchange(asking_frame_, {}); }
  // The user chose to keep |frame|: its navigations are not asked again
  // until the user acts in it.
  void FrameStayed(const QString& frame);

 private:
  // What a keyed mark of |cause| is answered ("ask", "hold" or "go"):
  // |by_user| when the user is acting in the page, |quiet| when the page
  // may not ask.
  QString AnswerMark(Cause cause, bool by_user, bool quiet, bool user_asked);
  // What a sub-frame's keyed mark of |what| ("navigate", "acted") is
  // answered.
  QString AnswerFrameMark(const QString& frame,
                          QStringView what,
                          bool user_asked);
  // Runs |script| in the scripts' world of the page's top frame.
  void TellScripts(const QString& script, std::function<void()> done = {});

  const QString key_;
  QPointer<QWebEnginePage> page_;
  Cause cause_ = Cause::kUnknown;
  std::function<void()> browser_navigation_;
  bool is_reload_ = false;
  bool agreed_ = false;
  // Told "stay" until the page's scripts know it.
  bool quieting_ = false;
  // The page's scripts hold its navigations for the user's "leave" until
  // the load it brought ends.
  bool scripts_leaving_ = false;
  // The sub-frame that marked the navigation a question may come for.
  QString asking_frame_;
  // Sub-frames the user chose to keep, oldest first; a few dozen at most.
  std::deque<QString> quiet_frames_;
  // Lets the scripts' answers that come after this has gone be dropped.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_LEAVE_PAGE_H_
