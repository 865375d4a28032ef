// The file dialogs: CefBrowserHost::RunFileDialog, a download's save
// question and a page's file chooser, over QFileDialog.
#ifndef CEFQT_DIALOGS_FILE_DIALOG_H_
#define CEFQT_DIALOGS_FILE_DIALOG_H_

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "include/cef_browser.h"

class QDialog;
class QFileDialog;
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

// The extensions of one CEF accept filter (".png;.jpg"): those it names,
// or those of its MIME types; empty when none are known.
CefString FileDialogExtensions(const CefString& accept_filter);

// How long a file dialog a page asked for (a download's save dialog, the
// page's own file chooser) has to be the active window before its Save or
// Open counts.
inline constexpr int kFileDialogInputProtectionMs = 500;

// Asks where a download a page started goes: a save dialog titled |title|
// and proposing |proposed|, modal to |page| (the view of the page that
// started it) only, opened without a loop of its own, and shown only while
// that page is in front of the window the user is in
// (ShowWhenItsPageIsInFront): a background tab's question waits for its
// tab, and goes behind again with it. |answer| gets the chosen path, or an
// empty text when the user cancels or the dialog goes with its window;
// exactly once, on the UI thread. A page can start a download at any
// moment, while the user types into it: the dialog takes Save (Enter or a
// click) only once it has been the active window for
// kFileDialogInputProtectionMs, so keys meant for the page never save a
// file the user has not seen. Replacing a file is confirmed in a message
// modal to the dialog, again without a loop. Returns the dialog, which
// deletes itself once closed. UI thread.
QDialog* OpenDownloadSaveDialog(
    QWidget* page,
    const QString& title,
    const QString& proposed,
    std::function<void(const QString& path)> answer);

// A page's own file chooser (<input type=file>) over |parent|, not shown
// yet: titled |title|, in |mode| (open, open several, a folder), starting
// at |default_path| and offering |accept_filters|. Like the save dialog it
// takes Open only once it has been the active window for
// kFileDialogInputProtectionMs. The caller owns it. UI thread.
QFileDialog* MakePageFileChooser(QWidget* parent,
                                 cef_file_dialog_mode_t mode,
                                 const QString& title,
                                 const QString& default_path,
                                 const std::vector<CefString>& accept_filters);

}  // namespace cefqt

#endif  // CEFQT_DIALOGS_FILE_DIALOG_H_
