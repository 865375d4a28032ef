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

#include "core/host_display.h"
#include "dialogs/window_attention.h"

namespace cefqt {

namespace {

constexpr int kDragPollMs = 100;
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
  box->setWindowModality(Qt::WindowModal);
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
  dialog->setWindowModality(Qt::WindowModal);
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

// A dialog takes no clicks or keys until it has been up for a double
// click's time, nor a held key's repeats until a key is pressed anew: what
// the user meant for the page can't answer a dialog that just appeared.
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

// Opens a page's dialog once no drag holds the pointer and the keys.
void OpenWhenNoDrag(QPointer<QDialog> dialog) {
  if (!dialog)
    return;
  if (DragInProgress()) {
    QTimer::singleShot(kDragPollMs, dialog,
                       [dialog]() { OpenWhenNoDrag(dialog); });
    return;
  }
  dialog->open();
  dialog->activateWindow();
}

}  // namespace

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
  // The leave-page question answers the user's own close or quit, maybe
  // asked from another window: its window comes forward to ask it.
  QWidget* window = DialogParent(page_widget);
  if (type == PageDialogType::kLeavePage && window) {
    window->raise();
    window->activateWindow();
  }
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
  ShowWhenItsWindowIsActive(dialog,
                            [](QDialog* shown) { OpenWhenNoDrag(shown); });
  return dialog;
}

bool RunConfirmDialog(QWidget* page_widget,
                      const QUrl& origin,
                      const QString& text) {
  if (DragInProgress())
    return false;
  QPointer<QMessageBox> box = MakeMessageBox(
      page_widget, origin, text, QMessageBox::Ok | QMessageBox::Cancel);
  // Not exec(), which shows the dialog at once, in whatever window the
  // user is.
  QEventLoop loop;
  QObject::connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
  QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
  ShowWhenItsWindowIsActive(box);
  loop.exec(QEventLoop::DialogExec);
  const bool accepted =
      box && box->clickedButton() == box->button(QMessageBox::Ok);
  delete box.data();
  return accepted;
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
