// What the engine does by default when a browser's page stops responding
// and its client leaves the answer to the engine: a dialog over the page's
// tab asks whether to wait for the page or to end it. The dialog
// holds only that tab: it shows while the page's view shows, hides while
// another tab is shown, and the window goes on taking clicks and keys.
#ifndef CEFQT_HANG_MONITOR_HANG_DIALOG_H_
#define CEFQT_HANG_MONITOR_HANG_DIALOG_H_

#include <QMessageBox>
#include <QPointer>
#include <functional>

class QWidget;

namespace cefqt {

class HangDialog : public QMessageBox {
 public:
  // Runs once with the user's answer: true to end the page. Closing the
  // dialog (Escape, the window manager's close) waits.
  using Answer = std::function<void(bool end_the_page)>;

  // Asks about the page shown in |view|, titled |page_title|. The dialog
  // deletes itself once answered or withdrawn.
  static QPointer<HangDialog> Open(QWidget* view,
                                   const QString& page_title,
                                   Answer answer);

  // The page answered after all, or went: the question goes unanswered.
  void Withdraw();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  HangDialog(QWidget* view, const QString& page_title, Answer answer);

  // Shows the dialog when the page's view shows; it takes the keys only
  // when the user is in the page's window.
  void ShowWithThePage();

  QPointer<QWidget> view_;
  QAbstractButton* end_ = nullptr;
  Answer answer_;
};

}  // namespace cefqt

#endif  // CEFQT_HANG_MONITOR_HANG_DIALOG_H_
