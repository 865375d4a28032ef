// What a browser's view gives back while it is not shown: the image its
// scene widget draws the page's frames into.
#ifndef CEFQT_BROWSER_HIDDEN_VIEW_MEMORY_H_
#define CEFQT_BROWSER_HIDDEN_VIEW_MEMORY_H_

class QWebEngineView;
class QWidget;

namespace cefqt {

// UI thread. Lasts as long as the view.
void ReleaseImageWhileHidden(QWebEngineView* view);

// Whether |scene|, a page's scene widget, holds no image now.
bool SceneImageReleased(const QWidget* scene);

}  // namespace cefqt

#endif  // CEFQT_BROWSER_HIDDEN_VIEW_MEMORY_H_
