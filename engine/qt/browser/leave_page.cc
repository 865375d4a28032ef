#include "browser/leave_page.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <utility>

#include "browser/page_bridge.h"

namespace cefqt {
namespace {

// What the scripts say through prompt(); the invisible separator keeps them
// apart from any text a page would ask.
constexpr char kNavigateMark[] = "\u2063cefqt-leave-page:navigate";
constexpr char kCloseMark[] = "\u2063cefqt-leave-page:close";

QString Quoted(const char* text) {
  return QLatin1Char('\'') + QString::fromUtf8(text) + QLatin1Char('\'');
}

QWebEngineScript TopFrameScript(const QString& name,
                                const QString& source,
                                quint32 world) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(world);
  script.setRunsOnSubFrames(false);
  return script;
}

}  // namespace

// static
void LeavePage::InstallScripts(QWebEnginePage* page) {
  QString marks = ReadResource(QStringLiteral(":/cefqt/js/leave_page.js"));
  marks.replace(QStringLiteral("/*cefqt:navigate-mark*/''"),
                Quoted(kNavigateMark));
  marks.replace(QStringLiteral("/*cefqt:close-mark*/''"), Quoted(kCloseMark));
  page->scripts().insert(TopFrameScript(QStringLiteral("cefqt-leave-page"),
                                        marks,
                                        QWebEngineScript::ApplicationWorld));
  page->scripts().insert(TopFrameScript(
      QStringLiteral("cefqt-page-close-mark"),
      ReadResource(QStringLiteral(":/cefqt/js/page_close_mark.js")),
      QWebEngineScript::MainWorld));
}

void LeavePage::StartBrowserNavigation(std::function<void()> start) {
  cause_ = Cause::kBrowserNavigation;
  browser_navigation_ = std::move(start);
  agreed_ = false;
  browser_navigation_();
}

bool LeavePage::TakeMark(const QString& text) {
  if (text == QString::fromUtf8(kNavigateMark)) {
    cause_ = Cause::kPageNavigation;
  } else if (text == QString::fromUtf8(kCloseMark)) {
    cause_ = Cause::kPageClose;
  } else {
    return false;
  }
  browser_navigation_ = nullptr;
  return true;
}

void LeavePage::Reset() {
  cause_ = Cause::kUnknown;
  browser_navigation_ = nullptr;
  agreed_ = false;
}

bool LeavePage::TakeAgreement() {
  return std::exchange(agreed_, false);
}

LeavePage::Cause LeavePage::Leave() {
  const Cause cause = std::exchange(cause_, Cause::kUnknown);
  std::function<void()> navigation = std::move(browser_navigation_);
  browser_navigation_ = nullptr;
  // The page's close is the browser's own now: the engine asks nothing.
  agreed_ =
      cause == Cause::kBrowserNavigation || cause == Cause::kPageNavigation;
  if (navigation)
    navigation();
  return cause;
}

}  // namespace cefqt
