/*
 * Keeps a copy of a page's accessibility trees so nodes can be found by tree id and node id.
 * UpdateAccessibilityTree and UpdateAccessibilityLocation take the engine's changes, and the
 * getters answer from what has been stored so far. Two ids matter throughout: the root tree's id,
 * from which GetRootNode starts, and the focused tree and node pair.
 */
#ifndef PENNYLOOM_BROWSER_OSR_OSR_ACCESSIBILITY_HELPER_H_
#define PENNYLOOM_BROWSER_OSR_OSR_ACCESSIBILITY_HELPER_H_

#include <map>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_values.h"
#include "pennyloom/browser/osr/osr_accessibility_node.h"

namespace client {

// One accessibility tree of the page (a frame's).
class OsrAXTree {
 public:
  OsrAXNode* GetNode(int node_id) const;
  void EraseNode(int node_id);
  void AddNode(OsrAXNode* node);
  int GetRootNodeId() const { return root_node_id_; }
  void SetRootNodeId(int node_id) { root_node_id_ = node_id; }
  const std::string& GetParentTreeId() const { return parent_tree_id_; }
  void SetParentTreeId(const std::string& id) { parent_tree_id_ = id; }
  std::map<int, OsrAXNode*>& nodes() { return nodes_; }

 private:
  std::string parent_tree_id_;
  // Minus one until SetRootNodeId is called.
  int root_node_id_ = -1;
  // The pointers are raw, so dropping an entry from the map does not by itself free the node.
  std::map<int, OsrAXNode*> nodes_;
};

// The mirror of a windowless page's accessibility trees, fed with the
// engine's tree and location changes. Main thread.
class OsrAccessibilityHelper {
 public:
  OsrAccessibilityHelper(CefRefPtr<CefValue> value,
                         CefRefPtr<CefBrowser> browser);
  // Frees every node still in the mirror.
  ~OsrAccessibilityHelper();
  // A copy would hold the same raw node pointers, and both destructors would then free them.
  OsrAccessibilityHelper(const OsrAccessibilityHelper&) = delete;
  OsrAccessibilityHelper& operator=(const OsrAccessibilityHelper&) = delete;

  void UpdateAccessibilityTree(CefRefPtr<CefValue> value);
  void UpdateAccessibilityLocation(CefRefPtr<CefValue> value);

  OsrAXNode* GetNode(const std::string& tree_id, int node_id) const;
  OsrAXNode* GetTreeRootNode(const std::string& tree_id) const;
  OsrAXNode* GetRootNode() const { return GetTreeRootNode(root_tree_id_); }
  OsrAXNode* GetFocusedNode() const;
  CefRefPtr<CefBrowser> GetBrowser() const { return browser_; }
  cef_window_handle_t GetWindowHandle() const;

  const std::string& root_tree_id() const { return root_tree_id_; }
  size_t node_count() const;

 private:
  void UpdateLayout(const std::string& tree_id,
                    CefRefPtr<CefDictionaryValue> update);
  void UpdateFocusedNode(const std::string& tree_id, int node_id);
  void DestroyNode(OsrAXNode* node);

  std::string root_tree_id_;
  std::string focused_tree_id_;
  // Read together with focused_tree_id_, since a node id identifies a node only within its tree.
  int focused_node_id_ = -1;
  CefRefPtr<CefBrowser> browser_;
  std::map<std::string, OsrAXTree> trees_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_OSR_OSR_ACCESSIBILITY_HELPER_H_
