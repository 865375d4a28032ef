#include "platform/dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QWidget>

#include "engine/qt/dialogs/window_attention.h"

namespace platform {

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
                       const std::string& text) {
  auto* widget = static_cast<QWidget*>(view);
  if (!widget)
    return;
  auto* message = new QMessageBox(
      QMessageBox::Information, QString::fromStdString(title),
      QString::fromStdString(text), QMessageBox::Ok, widget->window());
  message->setTextFormat(Qt::PlainText);
  message->setAttribute(Qt::WA_DeleteOnClose);
  cefqt::ShowWhenItsWindowIsActive(message);
}

void ShowAboutPanel() {
  const QString name = QApplication::applicationDisplayName().isEmpty()
                           ? QStringLiteral("Pennyloom")
                           : QApplication::applicationDisplayName();
  QMessageBox::about(QApplication::activeWindow(), "About " + name, name);
}

}  // namespace platform
