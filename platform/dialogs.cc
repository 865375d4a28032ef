#include "platform/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace platform {

namespace {

// The most lines a window's message lists; older ones are counted.
constexpr int kMaxMessageLines = 10;
constexpr char kLinesProperty[] = "pennyloomMessageLines";
constexpr char kEarlierProperty[] = "pennyloomEarlierLines";

// A message modal to |window| only, not shown yet, which goes when closed.
QMessageBox* MakeWindowMessage(QWidget* window,
                               const QString& name,
                               const QString& title) {
  auto* message = new QMessageBox(QMessageBox::Information, title, QString(),
                                  QMessageBox::Ok, window);
  message->setObjectName(name);
  message->setTextFormat(Qt::PlainText);
  // Return and Escape both close it.
  message->setDefaultButton(QMessageBox::Ok);
  message->setEscapeButton(QMessageBox::Ok);
  message->setAttribute(Qt::WA_DeleteOnClose);
  // A message closed goes at once: a line that comes next opens a new one
  // instead of joining one the user no longer sees.
  QObject::connect(message, &QDialog::finished, message,
                   [message] { message->setObjectName(QString()); });
  return message;
}

void AddMessageLine(QMessageBox* message, const QString& line) {
  QStringList lines = message->property(kLinesProperty).toStringList();
  int earlier = message->property(kEarlierProperty).toInt();
  lines.append(line);
  while (lines.size() > kMaxMessageLines) {
    lines.removeFirst();
    ++earlier;
  }
  message->setProperty(kLinesProperty, lines);
  message->setProperty(kEarlierProperty, earlier);
  QString text = lines.join(u'\n');
  if (earlier > 0) {
    text = QStringLiteral("(%1 earlier not listed)\n").arg(earlier) + text;
  }
  message->setText(text);
}

// A dialog of |window| other than |except| that holds it, if one shows.
QDialog* ModalDialogOf(QWidget* window, QWidget* except) {
  for (QDialog* dialog :
       window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
    if (dialog != except && dialog->isVisible() && dialog->isModal())
      return dialog;
  }
  return nullptr;
}

// Opens |message| once no other dialog holds its window. Qt gives the keys
// to the window-modal dialog opened last: a message opened over a question
// (a save dialog, a page's dialog) would take them from it until closed.
// The question after one just answered opens from the event loop, once the
// answered one has been deleted: the message waits |turns| of the loop, so
// that it comes after the window's questions and never maps in the same
// moment as one of them, which under load leaves Qt's keyboard focus with
// the one and the desktop's with the other.
void OpenWhenNoOtherDialogShows(QMessageBox* message, int turns = 2) {
  if (message->isVisible() || message->objectName().isEmpty())
    return;
  if (QDialog* question = ModalDialogOf(message->parentWidget(), message)) {
    auto retry = [message] { OpenWhenNoOtherDialogShows(message); };
    QObject::connect(question, &QDialog::finished, message, retry,
                     Qt::SingleShotConnection);
    QObject::connect(question, &QObject::destroyed, message, retry,
                     Qt::SingleShotConnection);
    return;
  }
  if (turns > 0) {
    QTimer::singleShot(0, message, [message, turns] {
      OpenWhenNoOtherDialogShows(message, turns - 1);
    });
    return;
  }
  message->open();
}

}  // namespace

bool RunTextInputDialog(const std::string& title,
                        const std::string& label,
                        const std::string& accept_label,
                        std::string* text) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(QString::fromStdString(title));
  dialog.setLabelText(QString::fromStdString(label));
  dialog.setTextValue(QString::fromStdString(*text));
  dialog.setOkButtonText(QString::fromStdString(accept_label));
  dialog.setTextEchoMode(QLineEdit::Normal);
  if (dialog.exec() != QDialog::Accepted) {
    return false;
  }
  *text = dialog.textValue().toStdString();
  return true;
}

void ShowWindowMessage(cef_window_handle_t view,
                       const std::string& title,
                       const std::string& line) {
  auto* widget = static_cast<QWidget*>(view);
  if (!widget)
    return;
  QWidget* window = widget->window();
  const QString name =
      QStringLiteral("window-message:") + QString::fromStdString(title);
  auto* message =
      window->findChild<QMessageBox*>(name, Qt::FindDirectChildrenOnly);
  if (!message) {
    message = MakeWindowMessage(window, name, QString::fromStdString(title));
  }
  AddMessageLine(message, QString::fromStdString(line));
  OpenWhenNoOtherDialogShows(message);
}

void ShowAboutPanel() {
  const QString name = QApplication::applicationDisplayName().isEmpty()
                           ? QStringLiteral("Pennyloom")
                           : QApplication::applicationDisplayName();
  QMessageBox::about(QApplication::activeWindow(), "About " + name, name);
}

}  // namespace platform
