/*
 * Mirrors the renderer's accessibility trees as OsrAXNode objects, found by tree id and then node
 * id. UpdateAccessibilityTree feeds each update to UpdateLayout, which clears, adds or changes
 * nodes and records root and focus; UpdateAccessibilityLocation only moves nodes that are already
 * mirrored. Root and focus are stored as ids and looked up on request, so a missing node gives
 * null instead of a stale pointer. The maps hold raw pointers, so a node has to leave its map
 * before it is destroyed, as DestroyNode and the destructor both arrange.
 */
#include "pennyloom/browser/osr/osr_accessibility_helper.h"

#include <set>
#include <utility>
#include <vector>

namespace client {

// ---- OsrAXTree ----

OsrAXNode* OsrAXTree::GetNode(int node_id) const {
  auto it = nodes_.find(node_id);
  return it == nodes_.end() ? nullptr : it->second;
}

// Only forgets the pointer; destroying the node is left to the caller.
void OsrAXTree::EraseNode(int node_id) {
  nodes_.erase(node_id);
}

// Overwrites an entry with the same id without destroying the old node, so the caller checks with
// GetNode first, as UpdateLayout does.
void OsrAXTree::AddNode(OsrAXNode* node) {
  nodes_[node->OsrAXNodeId()] = node;
}

// ---- OsrAccessibilityHelper ----

OsrAccessibilityHelper::OsrAccessibilityHelper(CefRefPtr<CefValue> value,
                                               CefRefPtr<CefBrowser> browser)
    : browser_(browser) {
  // A null or unsuitable value is ignored there, which leaves an empty mirror ready for later
  // updates.
  UpdateAccessibilityTree(value);
}

OsrAccessibilityHelper::~OsrAccessibilityHelper() {
  // Every node goes with the mirror; none may reach back to it meanwhile.
  std::vector<OsrAXNode*> nodes;
  // The pointers are collected before the maps are emptied, so that lookups find nothing while the
  // nodes are still there to be destroyed.
  for (auto& [tree_id, tree] : trees_) {
    for (auto& [node_id, node] : tree.nodes()) {
      nodes.push_back(node);
    }
    tree.nodes().clear();
  }
  // Two passes: all nodes are detached before the first one is destroyed, so destroying one cannot
  // lead back here through another.
  for (OsrAXNode* node : nodes) {
    node->DetachHelper();
  }
  for (OsrAXNode* node : nodes) {
    node->Destroy();
  }
}

size_t OsrAccessibilityHelper::node_count() const {
  size_t count = 0;
  for (auto& entry : trees_) {
    // The cast only allows nodes() to be called on a const entry; just the size is read.
    count += const_cast<OsrAXTree&>(entry.second).nodes().size();
  }
  return count;
}

cef_window_handle_t OsrAccessibilityHelper::GetWindowHandle() const {
  return browser_ ? browser_->GetHost()->GetWindowHandle() : nullptr;
}

OsrAXNode* OsrAccessibilityHelper::GetNode(const std::string& tree_id,
                                           int node_id) const {
  auto it = trees_.find(tree_id);
  return it == trees_.end() ? nullptr : it->second.GetNode(node_id);
}

OsrAXNode* OsrAccessibilityHelper::GetTreeRootNode(
    const std::string& tree_id) const {
  auto it = trees_.find(tree_id);
  // A cleared root is stored as -1, which gives null as long as no node carries that id.
  return it == trees_.end() ? nullptr
                            : it->second.GetNode(it->second.GetRootNodeId());
}

OsrAXNode* OsrAccessibilityHelper::GetFocusedNode() const {
  return GetNode(focused_tree_id_, focused_node_id_);
}

void OsrAccessibilityHelper::UpdateAccessibilityTree(
    CefRefPtr<CefValue> value) {
  if (!value || value->GetType() != VTYPE_DICTIONARY) {
    return;
  }
  CefRefPtr<CefDictionaryValue> main = value->GetDictionary();
  if (!main->HasKey("ax_tree_id") || !main->HasKey("updates")) {
    return;
  }
  const std::string tree_id = main->GetString("ax_tree_id");
  CefRefPtr<CefListValue> updates = main->GetList("updates");
  // Updates are applied in list order, since a later one may build on nodes that an earlier one
  // added. An entry that is not a dictionary arrives as null and is skipped by UpdateLayout.
  for (size_t i = 0; updates && i < updates->GetSize(); ++i) {
    UpdateLayout(tree_id, updates->GetDictionary(i));
  }
}

void OsrAccessibilityHelper::UpdateLayout(
    const std::string& tree_id,
    CefRefPtr<CefDictionaryValue> update) {
  if (!update) {
    return;
  }

  // Clearing comes before the nodes are read, so an update can drop an old subtree and send its
  // replacement under the same ids.
  if (update->HasKey("node_id_to_clear")) {
    const int node_id = CastToInt(update->GetValue("node_id_to_clear"));
    auto tree = trees_.find(tree_id);
    if (tree != trees_.end() && tree->second.GetRootNodeId() == node_id) {
      root_tree_id_.clear();
      tree->second.SetRootNodeId(-1);
    }
    // Focus is given up before the node is destroyed, so the stored ids do not go on naming it.
    if (focused_tree_id_ == tree_id && focused_node_id_ == node_id) {
      UpdateFocusedNode(std::string(), -1);
    }
    DestroyNode(GetNode(tree_id, node_id));
  }

  if (update->HasKey("tree_data") && update->HasKey("has_tree_data") &&
      update->GetBool("has_tree_data")) {
    CefRefPtr<CefDictionaryValue> tree_data =
        update->GetDictionary("tree_data");
    // The index operator creates the tree on first mention.
    OsrAXTree& tree = trees_[tree_id];
    const std::string parent_tree_id =
        tree_data && tree_data->HasKey("parent_tree_id")
            ? tree_data->GetString("parent_tree_id").ToString()
            : std::string();
    tree.SetParentTreeId(parent_tree_id);
    // A tree without a parent is taken as the root of the whole page.
    if (parent_tree_id.empty()) {
      root_tree_id_ = tree_id;
    }
    if (tree_data && tree_data->HasKey("focus_id") &&
        tree_data->HasKey("focused_tree_id")) {
      UpdateFocusedNode(tree_data->GetString("focused_tree_id"),
                        CastToInt(tree_data->GetValue("focus_id")));
    }
  }

  if (update->HasKey("nodes")) {
    CefRefPtr<CefListValue> nodes = update->GetList("nodes");
    for (size_t i = 0; nodes && i < nodes->GetSize(); ++i) {
      if (nodes->GetType(i) != VTYPE_DICTIONARY) {
        continue;
      }
      CefRefPtr<CefDictionaryValue> entry = nodes->GetDictionary(i);
      OsrAXTree& tree = trees_[tree_id];
      const int node_id = CastToInt(entry->GetValue("id"));
      // A known node is changed in place, so pointers to it stay valid; only an unknown id creates
      // a node.
      if (OsrAXNode* node = tree.GetNode(node_id)) {
        node->UpdateValue(entry);
      } else {
        tree.AddNode(OsrAXNode::CreateNode(tree_id, node_id, entry, this));
      }
    }
  }

  // Done after the nodes because the root may have come with this update. For an empty tree sent
  // nodes 1 and 2 with root_id 1, node 1 is added above and then found here. A root id with no
  // node leaves the old root in place.
  if (update->HasKey("root_id")) {
    const int root_id = CastToInt(update->GetValue("root_id"));
    auto tree = trees_.find(tree_id);
    if (tree != trees_.end() && tree->second.GetNode(root_id)) {
      tree->second.SetRootNodeId(root_id);
    }
  }
}

void OsrAccessibilityHelper::UpdateFocusedNode(const std::string& tree_id,
                                               int node_id) {
  // A repeated report of the same focus sends no second event.
  if (tree_id == focused_tree_id_ && node_id == focused_node_id_) {
    return;
  }
  // Both ids must be stored before the lookup, because GetFocusedNode reads them.
  focused_tree_id_ = tree_id;
  focused_node_id_ = node_id;
  if (OsrAXNode* node = GetFocusedNode()) {
    node->NotifyAccessibilityEvent("focus");
  }
}

void OsrAccessibilityHelper::UpdateAccessibilityLocation(
    CefRefPtr<CefValue> value) {
  if (!value || value->GetType() != VTYPE_LIST) {
    return;
  }
  CefRefPtr<CefListValue> changes = value->GetList();
  for (size_t i = 0; i < changes->GetSize(); ++i) {
    CefRefPtr<CefDictionaryValue> change = changes->GetDictionary(i);
    // An incomplete change is skipped by itself and the rest of the list still applies.
    if (!change || !change->HasKey("ax_tree_id") ||
        !change->HasKey("new_location") || !change->HasKey("id")) {
      continue;
    }
    OsrAXNode* node = GetNode(change->GetString("ax_tree_id"),
                              CastToInt(change->GetValue("id")));
    CefRefPtr<CefDictionaryValue> location =
        change->GetDictionary("new_location");
    if (node && location) {
      node->UpdateLocation(location);
    }
  }
}

void OsrAccessibilityHelper::DestroyNode(OsrAXNode* node) {
  if (!node) {
    return;
  }
  // Children first, depth first, within the node's own tree. A child list
  // that leads back to a node already on the way (a cycle in what the
  // renderer sent) is not followed again.
  std::vector<OsrAXNode*> order;
  // Marks nodes already put on the stack, so each is destroyed once even if two child lists name
  // it.
  std::set<OsrAXNode*> visited;
  std::vector<std::pair<OsrAXNode*, int>> stack = {{node, 0}};
  visited.insert(node);
  while (!stack.empty()) {
    // These are references into the stack's last entry. The push below can move the storage, so
    // the loop starts over after it without touching them again.
    auto& [current, next_child] = stack.back();
    if (next_child < current->GetChildCount()) {
      OsrAXNode* child = current->ChildAtIndex(next_child++);
      if (!child) {
        continue;
      }
      // Done for children from other trees as well: they are not destroyed here, but must not keep
      // a pointer to a parent that is about to go.
      child->SetParent(nullptr);
      if (child->OsrAXTreeId() == current->OsrAXTreeId() &&
          visited.insert(child).second) {
        stack.push_back({child, 0});
      }
      continue;
    }
    // Reached once all children are done. If node 1 has children 2 and 3, and 2 has child 4, the
    // order is 4, 2, 3, 1.
    order.push_back(current);
    stack.pop_back();
  }
  // Destruction waits until the walk is over, so the walk never reads a destroyed node.
  for (OsrAXNode* dead : order) {
    auto tree = trees_.find(dead->OsrAXTreeId());
    if (tree != trees_.end()) {
      // The entry goes first: the ids are read from the node, and no lookup may return it once it
      // is destroyed.
      tree->second.EraseNode(dead->OsrAXNodeId());
    }
    dead->Destroy();
  }
}

}  // namespace client
