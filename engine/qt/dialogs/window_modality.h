// A window's own dialog (a window-modal CefWindow, or one shown modal to a
// browser view) holds what the window shows, not the window itself: while it
// is up, the window's views take no input, and a click on them or the keys
// coming back to them bring the dialog forward instead; the window's close,
// minimise and zoom buttons, drawn or the desktop's, go on working, so that
// the user can close a window whatever dialog is up over it. Other windows,
// and the window's other dialogs (a page's question), are not held.
#ifndef CEFQT_DIALOGS_WINDOW_MODALITY_H_
#define CEFQT_DIALOGS_WINDOW_MODALITY_H_

class QWidget;

namespace cefqt {

// Makes |dialog|, a window whose parent is in |window|, hold |window| as
// above while it shows. UI thread.
void MakeModalToWindow(QWidget* dialog, QWidget* window);

// True for a dialog made modal to its window: a question of that window, as
// a window-modal one is.
bool IsModalToWindow(const QWidget* dialog);

// The window buttons a frameless window draws (|controls| and what it
// holds): no dialog holds them.
void MarkAsWindowControls(QWidget* controls);

}  // namespace cefqt

#endif  // CEFQT_DIALOGS_WINDOW_MODALITY_H_
