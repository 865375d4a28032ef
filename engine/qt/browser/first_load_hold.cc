#include "browser/first_load_hold.h"

#include <QWebEnginePage>
#include <utility>

namespace cefqt {

namespace {

// How long a held load waits for the first one to end.
constexpr int kFirstLoadEndWaitMs = 3000;

}  // namespace

FirstLoadHold::FirstLoadHold() {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this]() {
    // Ended, or given up on: no load is held again.
    first_ended_ = true;
    RunHeld();
  });
}

void FirstLoadHold::Run(QWebEnginePage* page, Load load) {
  page_ = page;
  if (first_asked_ && !first_ended_) {
    const bool holding = static_cast<bool>(held_);
    held_ = std::move(load);
    if (!holding)
      timer_.start(kFirstLoadEndWaitMs);
    return;
  }
  first_asked_ = true;
  load(page);
}

void FirstLoadHold::OnLoadEnded() {
  // A load the web engine made of its own (a blank page) counts too.
  if (first_ended_)
    return;
  first_ended_ = true;
  if (held_)
    timer_.start(0);
}

void FirstLoadHold::RunHeld() {
  Load held = std::exchange(held_, nullptr);
  if (held && page_)
    held(page_);
}

}  // namespace cefqt
