// A page's title as its client hears it: at most one change a frame's time.
// Each title a document takes comes to the browser as a message of its own;
// a page that sets its title in a loop (thousands a second) would hold the
// browser's main thread and every consumer of the title (the window, the
// tab strip, the history). The page's own world paces what it sets through
// document.title (page_title.js: one title a tenth of a second), so that
// most changes never leave its renderer; what still comes (a page rewriting
// its title element's text) is coalesced here. The first change after a quiet
// frame goes at once, so a page's one change shows without a wait; later ones
// within the frame wait for its end and only the last goes.
#ifndef CEFQT_BROWSER_PAGE_TITLE_H_
#define CEFQT_BROWSER_PAGE_TITLE_H_

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <optional>

class QWebEnginePage;

namespace cefqt {

class PageTitle {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void OnPageTitle(const QString& title) = 0;
  };

  static constexpr int kFrameMs = 16;

  // Paced by the frame of SetFrameForTesting, kFrameMs unless set.
  explicit PageTitle(Delegate* delegate);
  PageTitle(Delegate* delegate, int frame_ms);
  PageTitle(const PageTitle&) = delete;
  PageTitle& operator=(const PageTitle&) = delete;

  // Puts the page's half into the top frame of each of |page|'s documents.
  static void InstallScript(QWebEnginePage* page);

  // A title the web engine reported.
  void OnTitleChanged(const QString& title);
  // Hands on a title still waiting: before the page's address moves on and
  // before its load ends, so that a document's title never arrives after
  // the next document's address, nor one it took while loading after the
  // end of its load.
  void Flush();
  // Forgets a title still waiting (the browser has closed).
  void Drop();

  // The frame of the browsers made from now on: a frame no load outlasts
  // makes a title still wait when its load ends.
  static void SetFrameForTesting(int frame_ms);

 private:
  void Deliver(const QString& title);

  Delegate* const delegate_;
  const int frame_ms_;
  QTimer timer_;
  QElapsedTimer since_delivered_;
  std::optional<QString> waiting_;
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_PAGE_TITLE_H_
