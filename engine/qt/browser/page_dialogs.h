// The dialogs a page opens: alert, confirm (also the leave-page question)
// and prompt. Each is modal to the page's own window only, titled with the
// origin of the frame that asked, and shows the page's text as plain text.
#ifndef CEFQT_BROWSER_PAGE_DIALOGS_H_
#define CEFQT_BROWSER_PAGE_DIALOGS_H_

#include <QString>
#include <QUrl>

class QWidget;

namespace cefqt {

// |page_widget| is the view showing the page (may be null). While a drag
// runs its own loop no dialog may start a nested one: an alert is shown once
// the drag has ended, a confirm or prompt is answered as cancelled.
void RunAlertDialog(QWidget* page_widget,
                    const QUrl& origin,
                    const QString& text);
bool RunConfirmDialog(QWidget* page_widget,
                      const QUrl& origin,
                      const QString& text);
bool RunPromptDialog(QWidget* page_widget,
                     const QUrl& origin,
                     const QString& text,
                     const QString& default_value,
                     QString* result);

// The title of a dialog asked for by a frame of |origin|.
QString DialogTitleFor(const QUrl& origin);

// True while a drag started in this process runs its loop.
bool DragInProgress();

}  // namespace cefqt

#endif  // CEFQT_BROWSER_PAGE_DIALOGS_H_
