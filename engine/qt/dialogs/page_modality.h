// A page's dialog holds only its page, as a tab's dialog does in any
// browser: while the dialog lives, the page's view takes no input, and what
// would reach the page (a click on it, the keyboard's focus coming back to
// it) brings the dialog forward instead. The window's other views (its tab
// strip, its omnibar, its other tabs) go on working, so the user can go to
// another tab, close this one or close the window while a page asks.
#ifndef CEFQT_DIALOGS_PAGE_MODALITY_H_
#define CEFQT_DIALOGS_PAGE_MODALITY_H_

class QDialog;
class QWidget;

namespace cefqt {

// Makes |dialog| modal to |page| (a page's view) until it finishes or
// goes. When it goes while it has the keys (answered), its window takes
// them back, as from a window-modal dialog. UI thread.
void MakeModalToPage(QDialog* dialog, QWidget* page);

// True for a dialog made modal to a page: a question of its window as a
// window-modal one is, which a notice waits behind.
bool IsModalToPage(const QDialog* dialog);

// The page |dialog| is modal to; null for any other dialog.
QWidget* PageOfDialog(const QDialog* dialog);

}  // namespace cefqt

#endif  // CEFQT_DIALOGS_PAGE_MODALITY_H_
