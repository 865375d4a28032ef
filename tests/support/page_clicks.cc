#include "support/page_clicks.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include "support/engine_loop.h"

namespace test_support {

void ClickPage(QWebEngineView* view, const QPoint& at, Qt::MouseButton button) {
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  const QPoint global = target->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, button,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
}

bool ActivateWindowOf(QWidget* widget, int timeout_ms) {
  QWidget* window = widget->window();
  // A dialog just closed had the keys: without a window manager they went
  // nowhere, which Qt hears a little later. Asked before that, the display
  // takes the request as older than the change and ignores it.
  RunLoopUntil(
      []() {
        QWidget* active = QApplication::activeWindow();
        return !active || active->isVisible();
      },
      timeout_ms);
  // Without a window manager the request goes straight to the display,
  // which may still be mapping the window: asked again until it holds.
  QElapsedTimer since_asked;
  return RunLoopUntil(
      [window, &since_asked]() {
        if (window->isActiveWindow())
          return true;
        if (!since_asked.isValid() || since_asked.elapsed() > 500) {
          window->activateWindow();
          since_asked.start();
        }
        return false;
      },
      timeout_ms);
}

}  // namespace test_support
