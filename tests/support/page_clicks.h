// Real mouse clicks on the pages of tests that reach into the engine's views.
#ifndef PENNYLOOM_TESTS_SUPPORT_PAGE_CLICKS_H_
#define PENNYLOOM_TESTS_SUPPORT_PAGE_CLICKS_H_

#include <QPoint>
#include <QWebEngineView>

namespace test_support {

// Presses and releases |button| at |at| on |view|'s page, through the widget
// that takes the page's input, as a mouse click does.
void ClickPage(QWebEngineView* view, const QPoint& at, Qt::MouseButton button);

// Makes |widget|'s window the active one, as the user's click into it does,
// and waits until it is (true) or |timeout_ms| passes (false). A dialog of
// a window the user is not in waits for it.
bool ActivateWindowOf(QWidget* widget, int timeout_ms = 20000);

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_PAGE_CLICKS_H_
