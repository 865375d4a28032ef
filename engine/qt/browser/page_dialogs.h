// The dialogs a page opens: alert, confirm (also the leave-page question)
// and prompt. Each is modal to the page's own window only, titled with the
// origin of the frame that asked, and shows the page's text as plain text.
#ifndef CEFQT_BROWSER_PAGE_DIALOGS_H_
#define CEFQT_BROWSER_PAGE_DIALOGS_H_

#include <QString>
#include <QUrl>
#include <functional>

class QDialog;
class QWidget;

namespace cefqt {

enum class PageDialogType { kAlert, kConfirm, kPrompt, kLeavePage };

// Called once when a page's dialog closes, however it closes: whether the
// user accepted it, and the prompt's text.
using PageDialogDone =
    std::function<void(bool accepted, const QString& user_input)>;

// Opens a page's dialog without a loop of its own: modal to the window of
// |page_widget| only, so other windows keep taking input. Input that comes
// within a double click's time of its showing is ignored. Returns the
// dialog, which deletes itself once closed.
QDialog* OpenPageDialog(QWidget* page_widget,
                        PageDialogType type,
                        const QUrl& origin,
                        const QString& text,
                        const QString& default_value,
                        PageDialogDone done);

// The blocking form, for the leave-page question of a navigation, which the
// web engine must have answered before it goes on. |page_widget| is the view
// showing the page (may be null). While a drag runs its own loop no dialog
// may start a nested one: the question is then answered as cancelled.
bool RunConfirmDialog(QWidget* page_widget,
                      const QUrl& origin,
                      const QString& text);

// Asks, without blocking, whether to send a page's form data again; runs
// |resend| only if the user agrees. Modal to the page's own window.
void AskToResendForm(QWidget* page_widget, std::function<void()> resend);

// The title of a dialog asked for by a frame of |origin|.
QString DialogTitleFor(const QUrl& origin);

// True while a drag started in this process runs its loop.
bool DragInProgress();

}  // namespace cefqt

#endif  // CEFQT_BROWSER_PAGE_DIALOGS_H_
