// The accessibility tree of a windowless page, as the toolkit exposes it,
// reported to the client's accessibility handler in the embedding API's
// form (tree changes with node lists, location changes).
#ifndef CEFQT_OSR_WINDOWLESS_ACCESSIBILITY_H_
#define CEFQT_OSR_WINDOWLESS_ACCESSIBILITY_H_

#include <QPointer>
#include <QRect>
#include <QTimer>
#include <map>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_values.h"

class QAccessibleInterface;
class QPoint;
class QWidget;

namespace cefqt {

class BrowserImpl;

class WindowlessAccessibility {
 public:
  // Turns the toolkit's accessibility on, which makes the page build its
  // tree.
  WindowlessAccessibility(CefRefPtr<BrowserImpl> browser, QWidget* view);

  // Reports what changed since the last report: the first report holds the
  // whole tree, later ones the nodes that changed, the nodes removed, and
  // the new places of nodes that only moved.
  void Update();

 private:
  struct Snapshot;

  int AddNode(QAccessibleInterface* node,
              const std::string& place,
              const QPoint& origin,
              int depth,
              Snapshot& snapshot);
  int IdForPlace(const std::string& place, Snapshot& snapshot);

  CefRefPtr<BrowserImpl> browser_;
  QPointer<QWidget> view_;
  const std::string tree_id_;
  // The page's tree is read periodically.
  QTimer timer_;
  // What the client has, by node id.
  std::map<int, std::string> last_texts_;
  std::map<int, QRect> last_locations_;
  int last_focus_id_ = -1;
  int last_root_id_ = -1;
  // The ids of the places in the tree the client has; new places get new
  // ids.
  std::map<std::string, int> ids_by_place_;
  int next_id_ = 1;
};

}  // namespace cefqt

#endif  // CEFQT_OSR_WINDOWLESS_ACCESSIBILITY_H_
