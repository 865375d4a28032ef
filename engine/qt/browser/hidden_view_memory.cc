#include "browser/hidden_view_memory.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QVariant>
#include <QWebEngineView>

namespace cefqt {

namespace {

constexpr char kReleased[] = "cefqtSceneImageReleased";
constexpr char kWatched[] = "cefqtSceneImageWatched";

// The page draws through a scene widget the web engine adds to the view (a
// new one when the page moves to another renderer). Without a GPU the
// scene renders into an image of the widget's size, which the widget keeps
// while hidden: one page-sized image per inactive tab. It is let go once
// the widget is hidden and made again, with the scene drawn into it, as
// the widget is shown, before anything paints it. The page's size is never
// touched.
class HiddenImageReleaser : public QObject {
 public:
  explicit HiddenImageReleaser(QQuickWidget* scene) : QObject(scene) {
    scene->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A widget being destroyed is hidden once more after its scene part is
    // gone: it is no scene widget then.
    auto* scene = qobject_cast<QQuickWidget*>(watched);
    if (!scene)
      return false;
    if (event->type() == QEvent::Hide && !event->spontaneous())
      ReleaseOnceHidden(scene);
    else if (event->type() == QEvent::Show && SceneImageReleased(scene))
      Restore(scene);
    return false;
  }

 private:
  void ReleaseOnceHidden(QQuickWidget* scene) {
    // After the widget's own hide handling, and only if it stays hidden.
    QPointer<QQuickWidget> guard(scene);
    QMetaObject::invokeMethod(
        this,
        [this, guard]() {
          if (!guard || guard->isVisible() || SceneImageReleased(guard))
            return;
          // The scene widget's own slot for dropping its image, reached by
          // name: where the toolkit has no such slot nothing is released.
          const bool released = QMetaObject::invokeMethod(
              guard.data(), "destroyFramebufferObject", Qt::DirectConnection);
          guard->setProperty(kReleased, released);
        },
        Qt::QueuedConnection);
  }

  void Restore(QQuickWidget* scene) {
    scene->setProperty(kReleased, false);
    // A resize to its own size makes the widget build an image of that
    // size and render the scene into it at once, as on a real resize; the
    // page's geometry stays as it is.
    QResizeEvent same_size(scene->size(), scene->size());
    QCoreApplication::sendEvent(scene, &same_size);
  }
};

// Finds the scene widgets the engine adds to the view as they are shown.
// Only the software scene keeps an image of its own; a GPU scene's
// buffers are the graphics driver's to manage.
class SceneWidgetWatcher : public QObject {
 public:
  explicit SceneWidgetWatcher(QWebEngineView* view) : QObject(view) {
    view->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ChildPolished)
      return false;
    auto* scene =
        qobject_cast<QQuickWidget*>(static_cast<QChildEvent*>(event)->child());
    // The page's popups (select lists) are scene widgets too, in windows
    // of their own that are closed rather than hidden. A widget is
    // polished again when its style changes.
    if (scene && !scene->isWindow() && !scene->property(kWatched).toBool()) {
      scene->setProperty(kWatched, true);
      new HiddenImageReleaser(scene);
    }
    return false;
  }
};

}  // namespace

bool SceneImageReleased(const QWidget* scene) {
  return scene->property(kReleased).toBool();
}

void ReleaseImageWhileHidden(QWebEngineView* view) {
  if (QQuickWindow::sceneGraphBackend() == QLatin1String("software"))
    new SceneWidgetWatcher(view);
}

}  // namespace cefqt
