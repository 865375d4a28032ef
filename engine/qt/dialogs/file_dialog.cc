#include "dialogs/file_dialog.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHideEvent>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QShowEvent>
#include <QStringList>
#include <QTimer>

#include <memory>

#include "dialogs/page_modality.h"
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

// A file dialog a page asked for: its Save or Open counts only after it has
// been the active window for a moment, and a save dialog asks before
// replacing a file without a loop of its own (QFileDialog's own question
// would run one).
class ProtectedFileDialog : public QFileDialog {
 public:
  ProtectedFileDialog(QWidget* parent, QFileDialog::AcceptMode accept_mode)
      : QFileDialog(parent) {
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(accept_mode);
    arm_timer_.setSingleShot(true);
    arm_timer_.setInterval(kFileDialogInputProtectionMs);
    QObject::connect(&arm_timer_, &QTimer::timeout, this,
                     [this] { armed_ = true; });
  }

  void accept() override {
    if (!armed_ || question_)
      return;
    const QStringList files = selectedFiles();
    if (acceptMode() != QFileDialog::AcceptSave || files.size() != 1 ||
        confirmed_ == files.front() || !QFileInfo(files.front()).exists()) {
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

  // The question over the dialog is a window of its own: it goes behind
  // with the dialog (its page went behind another tab) and comes back
  // with it.
  void hideEvent(QHideEvent* event) override {
    if (question_ && question_->isVisible()) {
      question_->hide();
      question_hidden_ = true;
    }
    QFileDialog::hideEvent(event);
  }
  void showEvent(QShowEvent* event) override {
    QFileDialog::showEvent(event);
    if (question_ && question_hidden_) {
      question_hidden_ = false;
      question_->open();
    }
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
  bool question_hidden_ = false;
  QString confirmed_;
};

// Sets |dialog| up for |mode|, titled |title| (or the default for its
// mode), starting at |default_path| and offering |accept_filters|.
void SetUpFileDialog(QFileDialog* dialog,
                     cef_file_dialog_mode_t mode,
                     QString title,
                     const QString& default_path,
                     const std::vector<CefString>& accept_filters) {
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
  if (title.isEmpty())
    title = mode == FILE_DIALOG_SAVE ? "Save File" : "Open File";
  dialog->setWindowTitle(title);
  if (!default_path.isEmpty()) {
    const QFileInfo info(default_path);
    if (info.isDir() || default_path.endsWith('/')) {
      dialog->setDirectory(default_path);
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
}

// Shows a dialog modal to its page, which is not modal in Qt's terms, and
// gives it the keys.
void ShowPageModal(QDialog* dialog) {
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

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

CefString FileDialogExtensions(const CefString& accept_filter) {
  const QString text =
      QString::fromStdString(accept_filter.ToString()).trimmed();
  const int bar = text.indexOf('|');
  QStringList extensions;
  for (const QString& entry :
       (bar >= 0 ? text.mid(bar + 1) : text).split(';', Qt::SkipEmptyParts)) {
    for (const QString& pattern : PatternsFor(entry.trimmed())) {
      if (pattern.startsWith("*."))
        extensions << pattern.mid(1);
    }
  }
  extensions.removeDuplicates();
  return extensions.join(';').toStdString();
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
  SetUpFileDialog(dialog, mode, QString::fromStdString(title.ToString()),
                  QString::fromStdString(default_file_path.ToString()),
                  accept_filters);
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
    QWidget* page,
    const QString& title,
    const QString& proposed,
    std::function<void(const QString& path)> answer) {
  CEF_REQUIRE_UI_THREAD();
  auto* dialog =
      new ProtectedFileDialog(WindowTheUserSees(page), QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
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
  if (!page) {
    dialog->setWindowModality(Qt::WindowModal);
    ShowWhenItsWindowIsActive(dialog);
    return dialog;
  }
  // Its page's question: the page's view takes no input while it lives,
  // the window's tab strip and other tabs do.
  MakeModalToPage(dialog, page);
  // Its keys are the user's for another tab or window while the user types
  // there.
  ShowWhenItsPageIsInFront(dialog, page, &ShowPageModal);
  return dialog;
}

QFileDialog* MakePageFileChooser(QWidget* parent,
                                 cef_file_dialog_mode_t mode,
                                 const QString& title,
                                 const QString& default_path,
                                 const std::vector<CefString>& accept_filters) {
  CEF_REQUIRE_UI_THREAD();
  auto* dialog = new ProtectedFileDialog(parent, QFileDialog::AcceptOpen);
  SetUpFileDialog(dialog, mode, title, default_path, accept_filters);
  return dialog;
}

}  // namespace cefqt
