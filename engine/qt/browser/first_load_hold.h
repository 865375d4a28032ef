// A fresh page's first load, asked of the web engine before it has started,
// keeps going, and a load asked of it in that while, or while the first one
// has started but not ended, is dropped: a tab closed at once went on
// showing its page instead of the start page, and an address typed into a
// tab still making its blank page never loaded (seen with a page whose
// window hides a sibling view as it is made). In CEF the later load wins,
// so the browser's loads asked before the page's first load has ended wait
// for that end (at most kFirstLoadEndWaitMs, for a first load the engine
// never reports), and only the last of them is asked. UI thread.
#ifndef CEFQT_BROWSER_FIRST_LOAD_HOLD_H_
#define CEFQT_BROWSER_FIRST_LOAD_HOLD_H_

#include <QPointer>
#include <QTimer>
#include <functional>

class QWebEnginePage;

namespace cefqt {

class FirstLoadHold {
 public:
  using Load = std::function<void(QWebEnginePage*)>;

  FirstLoadHold();
  FirstLoadHold(const FirstLoadHold&) = delete;
  FirstLoadHold& operator=(const FirstLoadHold&) = delete;

  // Runs |load| in |page| now, or holds it (in place of one held before)
  // while the page's first load is asked but not yet ended.
  void Run(QWebEnginePage* page, Load load);
  // A load of the page ended (finished, failed or stopped): a held load is
  // asked next, outside the web engine's report.
  void OnLoadEnded();

 private:
  void RunHeld();

  bool first_asked_ = false;
  bool first_ended_ = false;
  QPointer<QWebEnginePage> page_;
  Load held_;
  QTimer timer_;
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_FIRST_LOAD_HOLD_H_
