#include "hang_monitor/hang_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QWidget>
#include <utility>

#include "browser/page_dialogs.h"
#include "core/shown_text.h"
#include "dialogs/window_attention.h"

namespace cefqt {

namespace {

// A page's title may be anything: long ones are cut.
constexpr int kLongestTitle = 80;

// The page's title can't turn the question around ("\u202Egpj.exe" would
// read "exe.jpg") or break its line.
QString QuestionFor(const QString& page_title) {
  const QString title = WithoutControls(page_title).trimmed();
  if (title.isEmpty())
    return QStringLiteral("This page is not responding.");
  const QString shown = title.size() > kLongestTitle
                            ? title.left(kLongestTitle - 1) + QChar(0x2026)
                            : title;
  return QStringLiteral("\u201C%1\u201D is not responding.").arg(shown);
}

}  // namespace

// static
QPointer<HangDialog> HangDialog::Open(QWidget* view,
                                      const QString& page_title,
                                      Answer answer) {
  if (!view || !WindowTheUserSees(view))
    return nullptr;
  auto* dialog = new HangDialog(view, page_title, std::move(answer));
  dialog->ShowWithThePage();
  return dialog;
}

HangDialog::HangDialog(QWidget* view, const QString& page_title, Answer answer)
    : QMessageBox(WindowTheUserSees(view)),
      view_(view),
      answer_(std::move(answer)) {
  setWindowTitle(QStringLiteral("Page unresponsive"));
  setIcon(QMessageBox::Warning);
  setTextFormat(Qt::PlainText);
  setText(QuestionFor(page_title));
  setInformativeText(
      QStringLiteral("You can wait for it to respond, or end the page."));
  // The rest of the window stays the user's: other tabs, the toolbar.
  setWindowModality(Qt::NonModal);
  setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* wait =
      addButton(QStringLiteral("Wait"), QMessageBox::RejectRole);
  end_ =
      addButton(QStringLiteral("End the page"), QMessageBox::DestructiveRole);
  setDefaultButton(wait);
  setEscapeButton(wait);
  ProtectFromEarlyInput(this);
  connect(this, &QDialog::finished, this, [this](int) {
    if (Answer answer = std::exchange(answer_, {}))
      answer(clickedButton() == end_);
  });
  view->installEventFilter(this);
  connect(view, &QObject::destroyed, this, &HangDialog::Withdraw);
}

void HangDialog::Withdraw() {
  answer_ = {};
  hide();
  deleteLater();
}

bool HangDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && answer_) {
    if (event->type() == QEvent::Show)
      ShowWithThePage();
    else if (event->type() == QEvent::Hide)
      hide();
  }
  return QMessageBox::eventFilter(watched, event);
}

void HangDialog::ShowWithThePage() {
  if (!view_ || isVisible())
    return;
  // A page drawn without a window of its own shows whenever its window does.
  const bool drawn_elsewhere = WindowTheUserSees(view_) != view_->window();
  if (!view_->isVisible() && !drawn_elsewhere)
    return;
  QWidget* window = parentWidget();
  const bool user_is_there = UserIsInWindow(window);
  // Never the keys of a window the user is not in: the window asks for
  // attention instead.
  setAttribute(Qt::WA_ShowWithoutActivating, !user_is_there);
  show();
  if (user_is_there) {
    raise();
    activateWindow();
  } else {
    QApplication::alert(window, 0);
  }
}

}  // namespace cefqt
