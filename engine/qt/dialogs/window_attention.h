// A dialog of a window the user is not in never takes the keyboard: it
// waits, unshown, until its window is activated (a page's dialog also until
// its page shows there), and the window asks for attention the desktop's
// way (an urgency hint) meanwhile. Page dialogs, download save dialogs and
// the browser's download message all show through here.
#ifndef CEFQT_DIALOGS_WINDOW_ATTENTION_H_
#define CEFQT_DIALOGS_WINDOW_ATTENTION_H_

#include <functional>

class QDialog;
class QWidget;

namespace cefqt {

// True when the user is in |window|: it, or a dialog over it, is the
// application's active window.
bool UserIsInWindow(const QWidget* window);

// True when |widget| is in |window|, or in a dialog or pop-up over it.
bool IsInOrOverWindow(const QWidget* widget, const QWidget* window);

// The window the user sees and types in for |widget|: its own top-level
// window, or, for a page drawn without a window of its own (windowless
// rendering), the window the client draws it in. Every dialog of a page
// takes this window as its parent and waits for it to be active. Null for
// null, and for a windowless page with no window to show it in.
QWidget* WindowTheUserSees(QWidget* widget);

// Makes |shown| answer WindowTheUserSees() for the widgets of |hidden|, a
// window never shown on screen, while it lives. UI thread.
void SetWindowTheUserSees(QWidget* hidden, std::function<QWidget*()> shown);

// Shows |dialog|, modal to its parent's window, by running |show| (by
// default QDialog::open): at once when the user is in that window (or the
// dialog has none); otherwise once the user activates it, the window marked
// urgent meanwhile. A dialog shown while the user was in its window that
// has not yet taken the keyboard when the user goes to another window is
// hidden again and waits the same way, so that its late activation can't
// take the keys typed there. Nothing runs when the dialog goes first.
// Whenever the user activates the window again while the dialog shows (a
// click on the page beside it), the dialog, or the question over it, takes
// the keys back: the window itself takes none while it is blocked.
void ShowWhenItsWindowIsActive(QDialog* dialog,
                               std::function<void(QDialog*)> show = {});

// Whether |page| (a page's view) shows: in its window, not hidden behind
// another tab, and for a page drawn without a window of its own, not
// hidden by its client.
bool PageShows(const QWidget* page);

// Whether the user is in |page|: it shows in the application's active
// window (not in a dialog over it).
bool PageIsInFront(const QWidget* page);

// Shows |dialog|, a page's dialog made modal to |page| (page_modality.h),
// as ShowWhenItsWindowIsActive does, and only while |page| shows: a page in
// a background tab, or drawn without a window and hidden by its client,
// keeps its dialog back until it shows again, and a shown dialog whose page
// is hidden (the user went to another tab) hides again and waits. Its
// window asks for attention only while the page shows; a background tab
// tells through its tab. A page's dialog never keeps another page's back.
void ShowWhenItsPageIsInFront(QDialog* dialog,
                              QWidget* page,
                              std::function<void(QDialog*)> show);

// Opens |dialog|, a message that asks nothing, as ShowWhenItsWindowIsActive
// does, and also only once its window asks nothing else: while another
// dialog of the window shows or waits (a save dialog, a page's dialog), the
// message waits behind it, so it never takes a question's keys.
void ShowNoticeWhenItsWindowIsFree(QDialog* dialog);

}  // namespace cefqt

#endif  // CEFQT_DIALOGS_WINDOW_ATTENTION_H_
