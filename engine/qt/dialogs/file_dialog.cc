#include "dialogs/file_dialog.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

#include "dialogs/window_attention.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {

namespace {

// "*.png *.jpg" for one accept filter entry.
QStringList PatternsFor(const QString& filter) {
  QStringList patterns;
  if (filter.startsWith('.')) {
    patterns << "*" + filter;
  } else if (filter.endsWith("/*")) {
    const QString prefix = filter.left(filter.size() - 1);
    for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
      if (type.name().startsWith(prefix))
        patterns << type.globPatterns();
    }
  } else {
    patterns << QMimeDatabase().mimeTypeForName(filter).globPatterns();
  }
  patterns.removeDuplicates();
  return patterns;
}

// A save dialog whose Save counts only after it has been the active window
// for a moment, and that asks before replacing a file without a loop of its
// own (QFileDialog's own question would run one).
class ProtectedSaveDialog : public QFileDialog {
 public:
  explicit ProtectedSaveDialog(QWidget* parent) : QFileDialog(parent) {
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::DontConfirmOverwrite);
    setFileMode(QFileDialog::AnyFile);
    setAcceptMode(QFileDialog::AcceptSave);
    arm_timer_.setSingleShot(true);
    arm_timer_.setInterval(kSaveDialogInputProtectionMs);
    QObject::connect(&arm_timer_, &QTimer::timeout, this,
                     [this] { armed_ = true; });
  }

  void accept() override {
    if (!armed_ || question_)
      return;
    const QStringList files = selectedFiles();
    if (files.size() != 1 || confirmed_ == files.front() ||
        !QFileInfo(files.front()).exists()) {
      QFileDialog::accept();
      return;
    }
    AskBeforeReplacing(files.front());
  }

 protected:
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::ActivationChange) {
      // Every return to the dialog starts the wait again: a key typed into
      // another window must not land on Save as the dialog comes up.
      armed_ = false;
      if (isActiveWindow())
        arm_timer_.start();
      else
        arm_timer_.stop();
    }
    QFileDialog::changeEvent(event);
  }

 private:
  void AskBeforeReplacing(const QString& path) {
    question_ = new QMessageBox(
        QMessageBox::Warning, windowTitle(),
        QFileInfo(path).fileName() + " already exists.\nReplace it?",
        QMessageBox::Yes | QMessageBox::No, this);
    question_->setTextFormat(Qt::PlainText);
    question_->setDefaultButton(QMessageBox::No);
    question_->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(question_, &QMessageBox::finished, this,
                     [this, path](int result) {
                       if (result != QMessageBox::Yes)
                         return;
                       confirmed_ = path;
                       // The question's answer is the user's: no new wait.
                       armed_ = true;
                       arm_timer_.stop();
                       accept();
                     });
    question_->open();
  }

  QTimer arm_timer_;
  bool armed_ = false;
  QPointer<QMessageBox> question_;
  QString confirmed_;
};

}  // namespace

QStringList FileDialogNameFilters(
    const std::vector<CefString>& accept_filters) {
  QStringList filters;
  QStringList all_patterns;
  for (const CefString& entry : accept_filters) {
    const QString text = QString::fromStdString(entry.ToString()).trimmed();
    if (text.isEmpty())
      continue;
    const int bar = text.indexOf('|');
    QStringList patterns;
    QString label;
    if (bar >= 0) {
      label = text.left(bar);
      for (const QString& ext :
           text.mid(bar + 1).split(';', Qt::SkipEmptyParts))
        patterns << PatternsFor(ext.trimmed());
    } else {
      label = text;
      patterns = PatternsFor(text);
    }
    if (patterns.isEmpty())
      continue;
    all_patterns << patterns;
    filters << label + " (" + patterns.join(' ') + ")";
  }
  if (filters.size() > 1) {
    all_patterns.removeDuplicates();
    filters.prepend("All supported (" + all_patterns.join(' ') + ")");
  }
  if (!filters.isEmpty())
    filters << "All files (*)";
  return filters;
}

void RunFileDialog(QWidget* parent,
                   cef_file_dialog_mode_t mode,
                   const CefString& title,
                   const CefString& default_file_path,
                   const std::vector<CefString>& accept_filters,
                   CefRefPtr<CefRunFileDialogCallback> callback) {
  CEF_REQUIRE_UI_THREAD();
  auto* dialog = new QFileDialog(WindowTheUserSees(parent));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The same dialog everywhere, also where no desktop portal exists.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  QString caption = QString::fromStdString(title.ToString());
  switch (mode) {
    case FILE_DIALOG_OPEN_MULTIPLE:
      dialog->setFileMode(QFileDialog::ExistingFiles);
      break;
    case FILE_DIALOG_OPEN_FOLDER:
      dialog->setFileMode(QFileDialog::Directory);
      dialog->setOption(QFileDialog::ShowDirsOnly);
      break;
    case FILE_DIALOG_SAVE:
      dialog->setFileMode(QFileDialog::AnyFile);
      dialog->setAcceptMode(QFileDialog::AcceptSave);
      break;
    default:
      dialog->setFileMode(QFileDialog::ExistingFile);
      break;
  }
  if (caption.isEmpty())
    caption = mode == FILE_DIALOG_SAVE ? "Save File" : "Open File";
  dialog->setWindowTitle(caption);
  const QString path = QString::fromStdString(default_file_path.ToString());
  if (!path.isEmpty()) {
    const QFileInfo info(path);
    if (info.isDir() || path.endsWith('/')) {
      dialog->setDirectory(path);
    } else {
      if (!info.path().isEmpty())
        dialog->setDirectory(info.path());
      dialog->selectFile(info.fileName());
    }
  }
  if (mode != FILE_DIALOG_OPEN_FOLDER) {
    const QStringList filters = FileDialogNameFilters(accept_filters);
    if (!filters.isEmpty())
      dialog->setNameFilters(filters);
  }
  QObject::connect(dialog, &QFileDialog::finished, dialog,
                   [dialog, callback](int result) {
                     std::vector<CefString> paths;
                     if (result == QDialog::Accepted) {
                       for (const QString& file : dialog->selectedFiles())
                         paths.push_back(file.toStdString());
                     }
                     if (callback)
                       callback->OnFileDialogDismissed(paths);
                   });
  dialog->open();
}

QDialog* OpenDownloadSaveDialog(
    QWidget* parent,
    const QString& title,
    const QString& proposed,
    std::function<void(const QString& path)> answer) {
  CEF_REQUIRE_UI_THREAD();
  auto* dialog = new ProtectedSaveDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(title);
  const QFileInfo info(proposed);
  dialog->setDirectory(info.absolutePath());
  dialog->selectFile(info.fileName());
  // Answered once: by the user's choice, or as a cancel when the dialog is
  // destroyed without one (its window or its page went).
  auto pending =
      std::make_shared<std::function<void(const QString&)>>(std::move(answer));
  auto reply = [pending](const QString& path) {
    if (!*pending)
      return;
    auto call = std::move(*pending);
    *pending = nullptr;
    call(path);
  };
  QObject::connect(
      dialog, &QFileDialog::finished, dialog, [dialog, reply](int result) {
        const QStringList files = dialog->selectedFiles();
        reply(result == QDialog::Accepted && files.size() == 1 ? files.front()
                                                               : QString());
      });
  QObject::connect(dialog, &QObject::destroyed, [reply] { reply(QString()); });
  // Its keys are the user's for another window while the user types there.
  ShowWhenItsWindowIsActive(dialog);
  return dialog;
}

}  // namespace cefqt
