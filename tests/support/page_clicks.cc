#include "support/page_clicks.h"

#include <QCoreApplication>
#include <QMouseEvent>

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

}  // namespace test_support
