// The dialogs a page opens: alert, confirm (also the leave-page question)
// and prompt. Each is modal to its page only (dialogs/page_modality.h),
// shows only while its page shows in the window the user is in, is titled
// with the origin of the frame that asked, and shows the page's text as
// plain text.
#ifndef CEFQT_BROWSER_PAGE_DIALOGS_H_
#define CEFQT_BROWSER_PAGE_DIALOGS_H_

#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QDialog;
class QEventLoop;
class QWidget;

namespace cefqt {

enum class PageDialogType { kAlert, kConfirm, kPrompt, kLeavePage };

// Called once when a page's dialog closes, however it closes: whether the
// user accepted it, and the prompt's text.
using PageDialogDone =
    std::function<void(bool accepted, const QString& user_input)>;

// Opens a page's dialog without a loop of its own, modal to the page of
// |page_widget| (the view showing it) only: the window's other views, and
// other windows, keep taking input. It shows once its page shows in the
// window the user is in (ShowWhenItsPageIsInFront); a leave-page question
// that answers the user's own close or quit (|bring_forward|) brings its
// window forward. Input that comes within a double click's time of its
// showing is ignored. Returns the dialog, which deletes itself once closed.
QDialog* OpenPageDialog(QWidget* page_widget,
                        PageDialogType type,
                        const QUrl& origin,
                        const QString& text,
                        const QString& default_value,
                        bool bring_forward,
                        PageDialogDone done);

// How a dialog that holds the web engine ended.
enum class InFrontAnswer {
  kNotAsked,   // its page was not in front (or a drag held the pointer)
  kLeftFront,  // the user went elsewhere while it was up: cancelled
  kDeclined,   // the user cancelled it
  kAccepted,
};

// The blocking form, for a dialog the web engine must have answered before
// it goes on (a sub-frame's leave-page question, a dialog of a page that
// may not make synchronous requests). Its loop holds the web engine of
// every window, so it is asked only while the user is in |page_widget|
// (PageIsInFront), and it ends, cancelled, as soon as it is no longer in
// front: the user went to another window, to the window's tab strip or
// omnibar, or to another tab. With |user_input| for a prompt's text;
// |shown| points to the dialog while it is up, for its page to cancel it
// (a close).
InFrontAnswer RunPageDialogInFront(QWidget* page_widget,
                                   PageDialogType type,
                                   const QUrl& origin,
                                   const QString& text,
                                   const QString& default_value,
                                   QString* user_input,
                                   QPointer<QDialog>* shown);

// Shows |dialog|, made modal to |page_widget| and not shown yet, and runs
// |loop|, which the dialog's answer is to end, while the dialog is in front
// as RunPageDialogInFront's is. Once it no longer is, the dialog is
// rejected and the loop ends: true then.
bool RunDialogWhileInFront(QWidget* page_widget,
                           QDialog* dialog,
                           QEventLoop* loop);

// Runs |loop| while |in_front| holds, looked at whenever the application's
// active window changes, |page_widget| shows or hides, and a few times a
// second; once it no longer holds, |left_front| runs (it ends the loop).
void RunWhileInFront(QEventLoop* loop,
                     QWidget* page_widget,
                     std::function<bool()> in_front,
                     std::function<void()> left_front);

// Asks, without blocking, whether to send a page's form data again; runs
// |resend| only if the user agrees. Modal to the page's own window.
void AskToResendForm(QWidget* page_widget, std::function<void()> resend);

// Makes |dialog|, with the buttons it has now, take no clicks or keys until
// it has been up for a double click's time, nor a held key's repeats until a
// key is pressed anew: what the user meant for the page can't answer a
// dialog that just appeared.
void ProtectFromEarlyInput(QDialog* dialog);

// The title of a dialog asked for by a frame of |origin|.
QString DialogTitleFor(const QUrl& origin);

// True while a drag started in this process runs its loop.
bool DragInProgress();

}  // namespace cefqt

#endif  // CEFQT_BROWSER_PAGE_DIALOGS_H_
