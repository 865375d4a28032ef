// CefBrowserHost::RunFileDialog over QFileDialog.
#ifndef CEFQT_DIALOGS_FILE_DIALOG_H_
#define CEFQT_DIALOGS_FILE_DIALOG_H_

#include <QStringList>

#include <vector>

#include "include/cef_browser.h"

class QWidget;

namespace cefqt {

// The name filters of QFileDialog for CEF accept filters: MIME types
// ("image/*", "text/html"), extensions (".png") and "Description|.a;.b".
QStringList FileDialogNameFilters(const std::vector<CefString>& accept_filters);

// Opens the dialog over |parent| (may be null) and answers |callback| on the
// UI thread once it closes. UI thread.
void RunFileDialog(QWidget* parent,
                   cef_file_dialog_mode_t mode,
                   const CefString& title,
                   const CefString& default_file_path,
                   const std::vector<CefString>& accept_filters,
                   CefRefPtr<CefRunFileDialogCallback> callback);

}  // namespace cefqt

#endif  // CEFQT_DIALOGS_FILE_DIALOG_H_
