// Real mouse clicks on the pages of tests that reach into the engine's views.
#ifndef PENNYLOOM_TESTS_SUPPORT_PAGE_CLICKS_H_
#define PENNYLOOM_TESTS_SUPPORT_PAGE_CLICKS_H_

#include <QPoint>
#include <QWebEngineView>

namespace test_support {

// Presses and releases |button| at |at| on |view|'s page, through the widget
// that takes the page's input, as a mouse click does.
void ClickPage(QWebEngineView* view, const QPoint& at, Qt::MouseButton button);

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_PAGE_CLICKS_H_
