#ifndef PENNYLOOM_BROWSER_OSR_OSR_ACCESSIBILITY_NODE_H_
#define PENNYLOOM_BROWSER_OSR_OSR_ACCESSIBILITY_NODE_H_

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_values.h"

namespace client {

class OsrAccessibilityHelper;
class OsrAXNodeObject;

// One node of a windowless page's accessibility tree, as the mirror keeps
// it. Nodes are made and freed only by their OsrAccessibilityHelper. The
// parent is kept by tree and node id and looked up when needed, so a node
// never points at a freed one.
class OsrAXNode {
 public:
  // A new node of |tree_id|, filled from |value|.
  static OsrAXNode* CreateNode(const std::string& tree_id,
                               int node_id,
                               CefRefPtr<CefDictionaryValue> value,
                               OsrAccessibilityHelper* helper);

  void UpdateValue(CefRefPtr<CefDictionaryValue> value);
  void UpdateLocation(CefRefPtr<CefDictionaryValue> value);

  const std::string& OsrAXTreeId() const { return tree_id_; }
  int OsrAXNodeId() const { return node_id_; }
  const std::string& AxRole() const { return role_; }
  const std::string& AxName() const { return name_; }
  const std::string& AxValue() const { return value_; }
  const std::string& AxDescription() const { return description_; }
  const std::string& ChildTreeId() const { return child_tree_id_; }
  const std::vector<int>& ChildIds() const { return child_ids_; }
  int OffsetContainerId() const { return offset_container_id_; }
  CefRect Location() const { return location_; }
  CefPoint Scroll() const { return scroll_; }

  int GetChildCount() const;
  OsrAXNode* ChildAtIndex(int index) const;
  // The node's rectangle in the view.
  CefRect AxLocation() const;

  void SetParent(OsrAXNode* parent);
  OsrAXNode* GetParent() const;
  CefRefPtr<CefBrowser> GetBrowser() const;
  cef_window_handle_t GetWindowHandle() const;
  OsrAccessibilityHelper* helper() const { return helper_; }
  // The helper is going away: the node no longer reaches it.
  void DetachHelper() { helper_ = nullptr; }

  // The node's element for assistive technology, made on first request;
  // |parent| is recorded as the node's parent then.
  OsrAXNodeObject* GetNativeAccessibleObject(OsrAXNode* parent);
  OsrAXNodeObject* GetParentAccessibleObject() const;
  // "focus", "textChanged", "valueChanged" or "textSelectionChanged".
  void NotifyAccessibilityEvent(const std::string& event_type) const;
  // Tells assistive technology the node is gone and frees it.
  void Destroy();

 private:
  OsrAXNode(const std::string& tree_id,
            int node_id,
            OsrAccessibilityHelper* helper);
  ~OsrAXNode();

  CefRect AxLocationAtDepth(int depth) const;

  const std::string tree_id_;
  const int node_id_;
  std::string child_tree_id_;
  std::string role_;
  std::string value_;
  std::string name_;
  std::string description_;
  CefRect location_;
  CefPoint scroll_;
  std::vector<int> child_ids_;
  int offset_container_id_ = -1;
  CefRefPtr<CefDictionaryValue> attributes_;
  std::optional<std::pair<std::string, int>> parent_;
  std::unique_ptr<OsrAXNodeObject> native_object_;
  OsrAccessibilityHelper* helper_;
};

// Reads an id the way the renderer may send it: a decimal string or a
// number.
int CastToInt(CefRefPtr<CefValue> value);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_OSR_OSR_ACCESSIBILITY_NODE_H_
