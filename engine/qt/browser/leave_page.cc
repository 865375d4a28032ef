#include "browser/leave_page.h"

#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <algorithm>
#include <utility>

#include "browser/page_bridge.h"
#include "browser/script_marks.h"

namespace cefqt {
namespace {

// What the scripts' marks begin with; the invisible separator keeps them
// apart from any text a page would ask. The page's key, a colon, the kind
// ("navigate", "close") and, when the user chose to stay, ":quiet" follow;
// a sub-frame's say "frame", its document's id and what happened
// ("navigate", "acted").
constexpr char kMark[] = "\u2063cefqt-leave-page:";
// The sub-frames kept quiet at once: a page can't make the list grow.
constexpr size_t kMaxQuietFrames = 64;
constexpr int kFrameIdLength = 32;

bool IsFrameId(QStringView text) {
  return text.size() == kFrameIdLength &&
         std::all_of(text.begin(), text.end(), [](QChar c) {
           return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
         });
}

LeavePage::Cause CauseOf(QStringView kind) {
  if (kind == u"navigate")
    return LeavePage::Cause::kPageNavigation;
  if (kind == u"close")
    return LeavePage::Cause::kPageClose;
  return LeavePage::Cause::kUnknown;
}

}  // namespace

LeavePage::LeavePage() : key_(NewScriptKey()) {}

void LeavePage::InstallScripts(QWebEnginePage* page) {
  page_ = page;
  page->scripts().insert(DocumentStartScript(
      QStringLiteral("cefqt-leave-page"),
      WithScriptMark(ReadResource(QStringLiteral(":/cefqt/js/leave_page.js")),
                     kMark, key_),
      QWebEngineScript::ApplicationWorld, /*sub_frames=*/false));
  page->scripts().insert(DocumentStartScript(
      QStringLiteral("cefqt-frame-leave-page"),
      WithScriptMark(
          ReadResource(QStringLiteral(":/cefqt/js/frame_leave_page.js")), kMark,
          key_),
      QWebEngineScript::ApplicationWorld, /*sub_frames=*/true));
  page->scripts().insert(DocumentStartScript(
      QStringLiteral("cefqt-page-close-mark"),
      ReadResource(QStringLiteral(":/cefqt/js/page_close_mark.js")),
      QWebEngineScript::MainWorld, /*sub_frames=*/false));
}

void LeavePage::StartBrowserNavigation(std::function<void()> start,
                                       bool is_reload) {
  AwaitBrowserNavigation(std::move(start), is_reload);
  browser_navigation_();
}

void LeavePage::AwaitBrowserNavigation(std::function<void()> start,
                                       bool is_reload) {
  cause_ = Cause::kBrowserNavigation;
  browser_navigation_ = std::move(start);
  is_reload_ = is_reload;
  agreed_ = false;
}

bool LeavePage::TakeMark(const QString& text,
                         bool user_asked,
                         QString* answer) {
  QString said;
  switch (ReadScriptMark(text, kMark, key_, &said)) {
    case ScriptMark::kNone:
      return false;
    case ScriptMark::kForged:
      answer->clear();
      return true;
    case ScriptMark::kKeyed:
      break;
  }
  const QList<QStringView> words = QStringView(said).split(u':');
  if (words.front() == u"frame") {
    *answer = words.size() == 3 && IsFrameId(words[1])
                  ? AnswerFrameMark(words[1].toString(), words[2], user_asked)
                  : QString();
    return true;
  }
  const Cause cause = CauseOf(words.front());
  if (cause == Cause::kUnknown) {
    answer->clear();
    return true;
  }
  const bool by_user = words.contains(u"user");
  const bool quiet = quieting_ || words.contains(u"quiet");
  *answer = AnswerMark(cause, by_user, quiet, user_asked);
  return true;
}

QString LeavePage::AnswerMark(Cause cause,
                              bool by_user,
                              bool quiet,
                              bool user_asked) {
  // What the user asked for goes first: while they are asked, or their
  // navigation goes again after "leave", the page's navigation waits (and
  // its close, which can't wait, is answered "stay" when it asks).
  if (user_asked || (cause_ == Cause::kBrowserNavigation && agreed_))
    return QStringLiteral("hold");
  // A navigation the user started in the browser stays what any question
  // is about, unless the user goes on in the page itself.
  if (cause_ == Cause::kBrowserNavigation && !by_user)
    return quiet ? QStringLiteral("go") : QStringLiteral("ask");
  if (quiet)
    return QStringLiteral("go");
  cause_ = cause;
  browser_navigation_ = nullptr;
  agreed_ = false;
  return QStringLiteral("ask");
}

QString LeavePage::AnswerFrameMark(const QString& frame,
                                   QStringView what,
                                   bool user_asked) {
  if (what == u"acted") {
    std::erase(quiet_frames_, frame);
    return QString();
  }
  if (what != u"navigate")
    return QString();
  // What the user asked for goes first, as for the top frame.
  if (user_asked || agreed_)
    return QStringLiteral("hold");
  if (std::find(quiet_frames_.begin(), quiet_frames_.end(), frame) !=
      quiet_frames_.end()) {
    return QStringLiteral("go");
  }
  asking_frame_ = frame;
  return QStringLiteral("ask");
}

void LeavePage::FrameStayed(const QString& frame) {
  if (frame.isEmpty() || std::find(quiet_frames_.begin(), quiet_frames_.end(),
                                   frame) != quiet_frames_.end()) {
    return;
  }
  if (quiet_frames_.size() == kMaxQuietFrames)
    quiet_frames_.pop_front();
  quiet_frames_.push_back(frame);
}

void LeavePage::LoadEnded() {
  // What went again after "leave" has gone as far as it goes; a document
  // that is still there (the address was a download) navigates again.
  agreed_ = false;
  if (std::exchange(scripts_leaving_, false)) {
    TellScripts(
        QStringLiteral("window.__cefqtLeavePageEnded && "
                       "window.__cefqtLeavePageEnded()"));
  }
}

void LeavePage::Reset() {
  cause_ = Cause::kUnknown;
  browser_navigation_ = nullptr;
  agreed_ = false;
  quieting_ = false;
  // The sub-frames' documents go with the page's.
  asking_frame_.clear();
  quiet_frames_.clear();
}

bool LeavePage::TakeAgreement() {
  return std::exchange(agreed_, false);
}

LeavePage::Cause LeavePage::Leave() {
  const Cause cause = cause_;
  // The engine's next question, should a sub-frame ask it, is let through;
  // the page's own handlers don't run again (see leave_page.js).
  agreed_ =
      cause == Cause::kBrowserNavigation || cause == Cause::kPageNavigation;
  scripts_leaving_ = agreed_;
  if (cause != Cause::kBrowserNavigation || !browser_navigation_) {
    cause_ = Cause::kUnknown;
    browser_navigation_ = nullptr;
    return cause;
  }
  // The user's navigation stays the one on its way until its document
  // comes. The scripts hear first: the web engine hands both to the page's
  // top frame in the order they are sent.
  TellScripts(
      QStringLiteral("window.__cefqtLeavePageAgreed && "
                     "window.__cefqtLeavePageAgreed()"));
  browser_navigation_();
  return cause;
}

void LeavePage::Stay() {
  cause_ = Cause::kUnknown;
  browser_navigation_ = nullptr;
  agreed_ = false;
  quieting_ = true;
  std::weak_ptr<char> alive = alive_;
  TellScripts(QStringLiteral("window.__cefqtLeavePageStayed && "
                             "window.__cefqtLeavePageStayed()"),
              [this, alive] {
                if (!alive.expired())
                  quieting_ = false;
              });
}

void LeavePage::TellScripts(const QString& script, std::function<void()> done) {
  if (!page_) {
    if (done)
      done();
    return;
  }
  page_->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                       [done = std::move(done)](const QVariant&) {
                         if (done)
                           done();
                       });
}

}  // namespace cefqt
