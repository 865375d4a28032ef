#include "platform/dialogs.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "platform/no_vptr_check.h"

namespace platform {

namespace {

WindowMessageShower& MessageShower() {
  static WindowMessageShower shower;
  return shower;
}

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

// |line| cut in its middle to fit a message over |window|: a long file name
// would widen the message past its window and lose its end (the extension,
// the words after it) at the screen's edge.
QString FittedLine(const QWidget* window,
                   const QMessageBox* message,
                   const QString& line) {
  // Room the message's icon, margins and the window's frame take.
  constexpr int kMessageChrome = 140;
  constexpr int kNarrowestLine = 240;
  const int room = std::max(kNarrowestLine, window->width() - kMessageChrome);
  return QFontMetrics(message->font()).elidedText(line, Qt::ElideMiddle, room);
}

void AddMessageLine(QWidget* window,
                    QMessageBox* message,
                    const QString& line) {
  QStringList lines = message->property(kLinesProperty).toStringList();
  int earlier = message->property(kEarlierProperty).toInt();
  lines.append(FittedLine(window, message, line));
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
  const bool added = !message;
  if (added)
    message = MakeWindowMessage(window, name, QString::fromStdString(title));
  AddMessageLine(window, message, QString::fromStdString(line));
  // Shown or waiting already when not just made.
  if (!added)
    return;
  if (MessageShower())
    MessageShower()(static_cast<QWidget*>(message));
  else
    message->open();
}

void SetWindowMessageShower(WindowMessageShower show) {
  MessageShower() = std::move(show);
}

namespace {
constexpr char kWindowModalProperty[] = "platform_window_modal_dialog";
}  // namespace

void MarkWindowModalDialog(cef_window_handle_t dialog) {
  if (dialog)
    static_cast<QWidget*>(dialog)->setProperty(kWindowModalProperty, true);
}

PLATFORM_NO_VPTR_CHECK bool IsWindowModalDialog(cef_window_handle_t dialog) {
  return dialog && static_cast<const QWidget*>(dialog)
                       ->property(kWindowModalProperty)
                       .toBool();
}

void ShowAboutPanel() {
  const QString name = QApplication::applicationDisplayName().isEmpty()
                           ? QStringLiteral("Pennyloom")
                           : QApplication::applicationDisplayName();
  QMessageBox::about(QApplication::activeWindow(), "About " + name, name);
}

}  // namespace platform
