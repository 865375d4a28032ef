// CefBrowserHost::RunFileDialog over QFileDialog.
#ifndef CEFQT_DIALOGS_FILE_DIALOG_H_
#define CEFQT_DIALOGS_FILE_DIALOG_H_

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "include/cef_browser.h"

class QDialog;
class QWidget;

namespace cefqt {

// The name filters of QFileDialog for CEF accept filters: MIME types
// ("image/*", "text/html"), extensions (".png") and "Description|.a;.b".
QStringList FileDialogNameFilters(const std::vector<CefString>& accept_filters);

// Opens the dialog over the window the user sees |parent| in (may be null)
// and answers |callback| on the UI thread once it closes. UI thread.
void RunFileDialog(QWidget* parent,
                   cef_file_dialog_mode_t mode,
                   const CefString& title,
                   const CefString& default_file_path,
                   const std::vector<CefString>& accept_filters,
                   CefRefPtr<CefRunFileDialogCallback> callback);

// How long a save dialog for a download has to be the active window before
// its Save answer counts.
inline constexpr int kSaveDialogInputProtectionMs = 500;

// Asks where a download a page started goes: a save dialog modal to
// |parent|'s window only, opened without a loop of its own, titled
// |title| and proposing |proposed|. |answer| gets the chosen path, or an
// empty text when the user cancels or the dialog goes with its window;
// exactly once, on the UI thread. A page can start a download at any
// moment, while the user types into it: the dialog takes Save (Enter or a
// click) only once it has been the active window for
// kSaveDialogInputProtectionMs, so keys meant for the page never save a
// file the user has not seen. Replacing a file is confirmed in a message
// modal to the dialog, again without a loop. Returns the dialog, which
// deletes itself once closed. UI thread.
QDialog* OpenDownloadSaveDialog(
    QWidget* parent,
    const QString& title,
    const QString& proposed,
    std::function<void(const QString& path)> answer);

}  // namespace cefqt

#endif  // CEFQT_DIALOGS_FILE_DIALOG_H_
