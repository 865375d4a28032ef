/*
 * Keeps the hidden hosts of windowless pages out of the application's list of accessible children.
 * A process-wide set of host pointers is filled and emptied by the functions at the end, and the
 * replacement application object reads it afresh on each query, so hosts may come and go after the
 * factory is installed.
 */
#include "osr/hidden_page_accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QGuiApplication>
#include <QWindow>
#include <set>

namespace cefqt {
namespace {

std::set<const QObject*>& HiddenHosts() {
  static auto* hosts = new std::set<const QObject*>();
  return *hosts;
}

bool IsHiddenHost(const QObject* object) {
  return object && HiddenHosts().count(object);
}

// The top-level windows as the toolkit lists them for the application,
// less the hidden pages.
QObjectList VisibleRoots() {
  QObjectList roots;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->type() == Qt::Popup || window->type() == Qt::Desktop)
      continue;
    QAccessibleInterface* root = window->accessibleRoot();
    if (root && root->object() && !IsHiddenHost(root->object()))
      roots.append(root->object());
  }
  return roots;
}

class ApplicationWithoutHiddenPages : public QAccessibleApplication {
 public:
  int childCount() const override {
    return static_cast<int>(VisibleRoots().size());
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child || !child->object())
      return -1;
    return static_cast<int>(VisibleRoots().indexOf(child->object()));
  }
  QAccessibleInterface* child(int index) const override {
    // One list serves both the range check and the lookup, so the index cannot refer to a
    // different set of windows.
    const QObjectList roots = VisibleRoots();
    if (index < 0 || index >= roots.size())
      return nullptr;
    return QAccessible::queryAccessibleInterface(roots.at(index));
  }
  QAccessibleInterface* focusChild() const override {
    QAccessibleInterface* focus = QAccessibleApplication::focusChild();
    return focus && IsHiddenHost(focus->object()) ? nullptr : focus;
  }
};

QAccessibleInterface* ApplicationFactory(const QString& class_name,
                                         QObject* object) {
  // Null for any other object leaves it to the toolkit's remaining factories.
  if (!object || object != QCoreApplication::instance())
    return nullptr;
  return new ApplicationWithoutHiddenPages();
}

}  // namespace

void InstallHiddenPageAccessibility() {
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  QAccessible::installFactory(&ApplicationFactory);
}

void HideFromAccessibility(QObject* host) {
  if (host)
    HiddenHosts().insert(host);
}

void ForgetHiddenPage(QObject* host) {
  // The set holds bare addresses: a host must be forgotten before it is deleted, or a later object
  // at the same address would be hidden too.
  HiddenHosts().erase(host);
}

}  // namespace cefqt
