#include "dialogs/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>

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
  auto* dialog = new QFileDialog(parent);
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

}  // namespace cefqt
