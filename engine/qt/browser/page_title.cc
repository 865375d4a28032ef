/*
 * Paces a page's title changes on their way to the delegate. A title that comes a full frame after
 * the last delivery goes out at once; sooner ones wait, the newest replacing the one before, until
 * the timer or Flush delivers it or Drop discards it.
 */
#include "browser/page_title.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <algorithm>
#include <utility>

#include "browser/page_bridge.h"

namespace cefqt {

namespace {
int g_frame_ms = PageTitle::kFrameMs;
}  // namespace

PageTitle::PageTitle(Delegate* delegate) : PageTitle(delegate, g_frame_ms) {}

PageTitle::PageTitle(Delegate* delegate, int frame_ms)
    : delegate_(delegate), frame_ms_(frame_ms) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Flush(); });
}

// static
void PageTitle::InstallScript(QWebEnginePage* page) {
  page->scripts().insert(DocumentStartScript(
      QStringLiteral("cefqt-page-title"),
      ReadResource(QStringLiteral(":/cefqt/js/page_title.js")),
      QWebEngineScript::MainWorld, /*sub_frames=*/false));
}

void PageTitle::OnTitleChanged(const QString& title) {
  // With a frame of 100 ms, titles at 0, 30 and 60 ms deliver the first at once and the third at
  // about 100.
  if (!waiting_ && (!since_delivered_.isValid() ||
                    since_delivered_.elapsed() >= frame_ms_)) {
    Deliver(title);
    return;
  }
  waiting_ = title;
  if (!timer_.isActive()) {
    timer_.start(static_cast<int>(
        std::max<qint64>(0, frame_ms_ - since_delivered_.elapsed())));
  }
}

void PageTitle::Flush() {
  timer_.stop();
  // Emptied before delivery, so a delegate that calls back in finds nothing waiting.
  if (std::optional<QString> title = std::exchange(waiting_, std::nullopt))
    Deliver(*title);
}

void PageTitle::Drop() {
  timer_.stop();
  waiting_.reset();
}

// static
void PageTitle::SetFrameForTesting(int frame_ms) {
  g_frame_ms = frame_ms;
}

void PageTitle::Deliver(const QString& title) {
  since_delivered_.start();
  delegate_->OnPageTitle(title);
}

}  // namespace cefqt
