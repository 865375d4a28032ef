// Page dialogs over Qt Widgets.
#include "browser/page_dialogs.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <QApplication>
#include <QBoxLayout>
#include <QDrag>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "core/host_display.h"
#include "dialogs/page_modality.h"
#include "dialogs/window_attention.h"

namespace cefqt {

namespace {

constexpr int kDragPollMs = 100;
// A dialog that holds the web engine and has not taken the keys by then is
// not in front: the user is somewhere else.
constexpr int kLongestActivationWaitMs = 5000;
// How often a dialog that holds the web engine looks whether it is still
// in front, besides at every change of the active window.
constexpr int kInFrontCheckMs = 250;
// Room beside the title for the window manager's buttons.
constexpr int kTitleMargin = 160;
constexpr int kMinimumPromptWidth = 360;

// The window the user sees the page in, also for a windowless page.
QWidget* DialogParent(QWidget* page_widget) {
  return WindowTheUserSees(page_widget);
}

// Wide enough that the window manager shows the asking origin whole beside
// its buttons. Both dialogs size themselves from their layout, overriding a
// minimum width set on them, so the room is an item of the layout.
void KeepRoomForTitle(QDialog* dialog, int at_least) {
  QFont title_font = dialog->font();
  title_font.setBold(true);
  const int width = std::max(
      at_least,
      QFontMetrics(title_font).horizontalAdvance(dialog->windowTitle()) +
          kTitleMargin);
  auto* room =
      new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
    grid->addItem(room, grid->rowCount(), 0, 1, grid->columnCount());
  } else if (auto* box = qobject_cast<QBoxLayout*>(dialog->layout())) {
    box->addItem(room);
  } else {
    delete room;
    dialog->setMinimumWidth(width);
  }
}

QMessageBox* MakeMessageBox(QWidget* page_widget,
                            const QUrl& origin,
                            const QString& text,
                            QMessageBox::StandardButtons buttons) {
  auto* box = new QMessageBox(DialogParent(page_widget));
  box->setWindowTitle(DialogTitleFor(origin));
  box->setTextFormat(Qt::PlainText);
  box->setText(text);
  box->setStandardButtons(buttons);
  MakeModalToPage(box, page_widget);
  KeepRoomForTitle(box, 0);
  return box;
}

QInputDialog* MakePromptDialog(QWidget* page_widget,
                               const QUrl& origin,
                               const QString& text,
                               const QString& default_value) {
  auto* dialog = new QInputDialog(DialogParent(page_widget));
  const QString title = DialogTitleFor(origin);
  dialog->setWindowTitle(title);
  MakeModalToPage(dialog, page_widget);
  dialog->setInputMode(QInputDialog::TextInput);
  dialog->setLabelText(text);
  if (QLabel* label = dialog->findChild<QLabel*>())
    label->setTextFormat(Qt::PlainText);
  dialog->setTextValue(default_value);
  // The input dialog makes its layout when first asked its size.
  dialog->sizeHint();
  KeepRoomForTitle(dialog, kMinimumPromptWidth);
  return dialog;
}

// What ProtectFromEarlyInput gives a dialog, living as its child.
class InputProtector : public QObject {
 public:
  explicit InputProtector(QDialog* dialog) : QObject(dialog) {
    dialog->installEventFilter(this);
    for (QWidget* child : dialog->findChildren<QWidget*>())
      child->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
        if (watched == parent())
          shown_.start();
        return false;
      case QEvent::KeyPress:
      case QEvent::ShortcutOverride: {
        const bool repeat = static_cast<QKeyEvent*>(event)->isAutoRepeat();
        if (!repeat && event->type() == QEvent::KeyPress && TooSoon())
          return true;
        if (!repeat && event->type() == QEvent::KeyPress)
          pressed_anew_ = true;
        return TooSoon() || (repeat && !pressed_anew_);
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return TooSoon();
      default:
        return false;
    }
  }

 private:
  bool TooSoon() const {
    return !shown_.isValid() ||
           shown_.elapsed() < QApplication::doubleClickInterval();
  }

  QElapsedTimer shown_;
  bool pressed_anew_ = false;
};

// Shows a page's dialog and gives it the keys: modal to its page only, it
// is shown rather than opened, which would make it modal to its window.
void ShowAndActivate(QDialog* dialog) {
  if (IsModalToPage(dialog))
    dialog->show();
  else
    dialog->open();
  dialog->raise();
  dialog->activateWindow();
}

// Opens a page's dialog once no drag holds the pointer and the keys.
void OpenWhenNoDrag(QPointer<QDialog> dialog) {
  if (!dialog)
    return;
  if (DragInProgress()) {
    QTimer::singleShot(kDragPollMs, dialog,
                       [dialog]() { OpenWhenNoDrag(dialog); });
    return;
  }
  ShowAndActivate(dialog);
}

// A page's dialog, not shown yet; it deletes itself once closed, and |done|
// runs once, however it closes.
QDialog* MakePageDialog(QWidget* page_widget,
                        PageDialogType type,
                        const QUrl& origin,
                        const QString& text,
                        const QString& default_value,
                        PageDialogDone done) {
  QDialog* dialog = nullptr;
  // The answer, read when the dialog finishes.
  std::function<bool()> accepted;
  std::function<QString()> user_input = [] { return QString(); };
  if (type == PageDialogType::kPrompt) {
    QInputDialog* prompt =
        MakePromptDialog(page_widget, origin, text, default_value);
    dialog = prompt;
    accepted = [prompt] { return prompt->result() == QDialog::Accepted; };
    user_input = [prompt] { return prompt->textValue(); };
  } else {
    const bool alert = type == PageDialogType::kAlert;
    QMessageBox* box = MakeMessageBox(
        page_widget, origin, text,
        alert ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel);
    dialog = box;
    accepted = [box, alert] {
      return alert || box->clickedButton() == box->button(QMessageBox::Ok);
    };
  }
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  new InputProtector(dialog);
  // Answered once: when the dialog finishes, or, should it go without
  // finishing (its window went first), as cancelled.
  auto pending = std::make_shared<PageDialogDone>(std::move(done));
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [pending, accepted, user_input](int) {
                     if (PageDialogDone answer = std::exchange(*pending, {}))
                       answer(accepted(), user_input());
                   });
  QObject::connect(dialog, &QObject::destroyed, [pending, type]() {
    if (PageDialogDone answer = std::exchange(*pending, {}))
      answer(type == PageDialogType::kAlert, QString());
  });
  return dialog;
}

// Looks, for RunWhileInFront, whether the loop may go on: at each change
// of the active window, each show or hide of the page, and on a timer.
class InFrontWatch : public QObject {
 public:
  InFrontWatch(QWidget* page_widget,
               std::function<bool()> in_front,
               std::function<void()> left_front)
      : page_(page_widget),
        in_front_(std::move(in_front)),
        left_front_(std::move(left_front)) {
    QObject::connect(
        qApp, &QGuiApplication::focusWindowChanged, this,
        [this](QWindow*) { LookSoon(); }, Qt::QueuedConnection);
    if (page_)
      page_->installEventFilter(this);
    auto* timer = new QTimer(this);
    QObject::connect(timer, &QTimer::timeout, this, [this]() { Look(); });
    timer->start(kInFrontCheckMs);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
      LookSoon();
    return false;
  }

 private:
  void LookSoon() {
    QTimer::singleShot(0, this, [this]() { Look(); });
  }
  void Look() {
    if (left_ || in_front_())
      return;
    left_ = true;
    left_front_();
  }

  QPointer<QWidget> page_;
  std::function<bool()> in_front_;
  std::function<void()> left_front_;
  bool left_ = false;
};

}  // namespace

void ProtectFromEarlyInput(QDialog* dialog) {
  new InputProtector(dialog);
}

QString DialogTitleFor(const QUrl& origin) {
  // A name that could pass for another site's is shown in ASCII; an origin
  // without a host (a file's) names no site.
  QString text = OriginForDisplay(origin);
  if (text.isEmpty())
    text = origin.toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
  if (text.isEmpty() || text == QLatin1String("null"))
    return QStringLiteral("This page");
  return text;
}

bool DragInProgress() {
  // A drag's object lives, as a child of the window it started from, until
  // its loop has returned.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->findChildren<QDrag*>().isEmpty())
      return true;
  }
  return false;
}

QDialog* OpenPageDialog(QWidget* page_widget,
                        PageDialogType type,
                        const QUrl& origin,
                        const QString& text,
                        const QString& default_value,
                        bool bring_forward,
                        PageDialogDone done) {
  QDialog* dialog = MakePageDialog(page_widget, type, origin, text,
                                   default_value, std::move(done));
  // The leave-page question of the user's own close or quit, maybe asked
  // from another window: its window comes forward to ask it.
  QWidget* window = DialogParent(page_widget);
  if (bring_forward && window) {
    window->raise();
    window->activateWindow();
  }
  if (page_widget) {
    ShowWhenItsPageIsInFront(dialog, page_widget,
                             [](QDialog* shown) { OpenWhenNoDrag(shown); });
  } else {
    ShowWhenItsWindowIsActive(dialog,
                              [](QDialog* shown) { OpenWhenNoDrag(shown); });
  }
  return dialog;
}

void RunWhileInFront(QEventLoop* loop,
                     QWidget* page_widget,
                     std::function<bool()> in_front,
                     std::function<void()> left_front) {
  InFrontWatch watch(page_widget, std::move(in_front), std::move(left_front));
  loop->exec(QEventLoop::DialogExec);
}

bool RunDialogWhileInFront(QWidget* page_widget,
                           QDialog* dialog,
                           QEventLoop* loop) {
  QPointer<QDialog> shown(dialog);
  QPointer<QWidget> page(page_widget);
  ShowAndActivate(dialog);
  QElapsedTimer since_shown;
  since_shown.start();
  bool activated = false;
  // In front: the dialog has the keys (or a window over it has), its page
  // still shows; until the desktop first hands it the keys, its page is
  // the one the user is in.
  auto in_front = [shown, page, since_shown, &activated]() {
    if (!shown || !page || !PageShows(page))
      return false;
    QWidget* active = QApplication::activeWindow();
    if (active && IsInOrOverWindow(active, shown))
      activated = true;
    if (activated)
      return active && IsInOrOverWindow(active, shown);
    return PageIsInFront(page) &&
           since_shown.elapsed() < kLongestActivationWaitMs;
  };
  bool left_front = false;
  RunWhileInFront(loop, page_widget, in_front, [&left_front, shown, loop]() {
    left_front = true;
    if (shown) {
      // A question over it (a file dialog's "not found") runs a loop of its
      // own, which ours waits for.
      for (QDialog* over : shown->findChildren<QDialog*>()) {
        if (over->isVisible())
          over->reject();
      }
      shown->reject();
    }
    loop->quit();
  });
  return left_front;
}

InFrontAnswer RunPageDialogInFront(QWidget* page_widget,
                                   PageDialogType type,
                                   const QUrl& origin,
                                   const QString& text,
                                   const QString& default_value,
                                   QString* user_input,
                                   QPointer<QDialog>* shown_dialog) {
  if (!page_widget || DragInProgress() || !PageIsInFront(page_widget))
    return InFrontAnswer::kNotAsked;
  // Shared with the dialog's answer, which may come after this returns
  // should the loop end first (the application quitting).
  struct Answer {
    bool given = false;
    bool accepted = false;
    bool left_front = false;
    QString user_input;
    QEventLoop loop;
  };
  auto answer = std::make_shared<Answer>();
  QPointer<QDialog> dialog =
      MakePageDialog(page_widget, type, origin, text, default_value,
                     [answer](bool accepted, const QString& input) {
                       answer->given = true;
                       answer->accepted = accepted;
                       answer->user_input = input;
                       answer->loop.quit();
                     });
  *shown_dialog = dialog;
  if (!answer->given &&
      RunDialogWhileInFront(page_widget, dialog, &answer->loop))
    answer->left_front = true;
  delete dialog.data();
  *user_input = answer->user_input;
  if (answer->left_front)
    return InFrontAnswer::kLeftFront;
  return answer->given && answer->accepted ? InFrontAnswer::kAccepted
                                           : InFrontAnswer::kDeclined;
}

void AskToResendForm(QWidget* page_widget, std::function<void()> resend) {
  auto* box = new QMessageBox(DialogParent(page_widget));
  box->setWindowTitle(QStringLiteral("Send form data again?"));
  box->setTextFormat(Qt::PlainText);
  box->setText(QStringLiteral(
      "This page was made from information you sent with a form. Reloading "
      "it sends that information again, which may repeat what the form did, "
      "such as an order or a payment."));
  QPushButton* send =
      box->addButton(QStringLiteral("Send again"), QMessageBox::AcceptRole);
  box->addButton(QMessageBox::Cancel);
  box->setDefaultButton(QMessageBox::Cancel);
  box->setWindowModality(Qt::WindowModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::finished, box,
                   [box, send, resend = std::move(resend)]() {
                     if (box->clickedButton() == send)
                       resend();
                   });
  ShowWhenItsWindowIsActive(box);
}

}  // namespace cefqt
