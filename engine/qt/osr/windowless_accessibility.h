// The accessibility tree of a windowless page, as the toolkit exposes it,
// reported to the client's accessibility handler in the embedding API's
// form (tree changes with node lists, location changes).
#ifndef CEFQT_OSR_WINDOWLESS_ACCESSIBILITY_H_
#define CEFQT_OSR_WINDOWLESS_ACCESSIBILITY_H_

#include <QPointer>
#include <QTimer>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_values.h"

class QWidget;

namespace cefqt {

class BrowserImpl;

class WindowlessAccessibility {
 public:
  // Turns the toolkit's accessibility on, which makes the page build its
  // tree.
  WindowlessAccessibility(CefRefPtr<BrowserImpl> browser, QWidget* view);

  // Reports the tree when it differs from the last report.
  void Update();

 private:
  CefRefPtr<BrowserImpl> browser_;
  QPointer<QWidget> view_;
  const std::string tree_id_;
  // The page's tree changes without a signal: it is read periodically.
  QTimer timer_;
  std::string last_snapshot_;
  int last_root_id_ = -1;
};

}  // namespace cefqt

#endif  // CEFQT_OSR_WINDOWLESS_ACCESSIBILITY_H_
