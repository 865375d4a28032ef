/*
 * Holds the data of one accessibility node and works out its children, parent and position.
 * UpdateValue and UpdateLocation merge partial dictionaries from the renderer into the stored
 * fields. Links to other nodes are kept as ids and resolved through the helper on each call, so
 * the answers depend on what the helper holds at that moment. Once the helper is detached, those
 * lookups return null and only the node's own fields remain.
 */
#include "pennyloom/browser/osr/osr_accessibility_node.h"

#include <cctype>
#include <cstdlib>

#include "pennyloom/browser/osr/osr_accessibility_helper.h"
#include "pennyloom/browser/osr/osr_accessibility_node_mac.h"

namespace client {

namespace {

// Offset containers and hosting frames chain up to the page's root; a
// chain longer than this is a loop in what the renderer sent.
constexpr int kMaxLocationDepth = 64;

// A missing key reads as 0, so a partial rectangle does not keep its old values. Fractions are cut
// off toward zero: 10.9 becomes 10.
CefRect ReadRect(CefRefPtr<CefDictionaryValue> value) {
  auto read = [&](const char* key) {
    return value->HasKey(key) ? static_cast<int>(value->GetDouble(key)) : 0;
  };
  return CefRect(read("x"), read("y"), read("width"), read("height"));
}

}  // namespace

// A null value and a string with no leading digits both give 0, which the caller cannot tell from
// a real id 0.
int CastToInt(CefRefPtr<CefValue> value) {
  if (!value) {
    return 0;
  }
  if (value->GetType() == VTYPE_STRING) {
    const std::string text = value->GetString();
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
  }
  return value->GetInt();
}

// static
OsrAXNode* OsrAXNode::CreateNode(const std::string& tree_id,
                                 int node_id,
                                 CefRefPtr<CefDictionaryValue> value,
                                 OsrAccessibilityHelper* helper) {
  // The caller receives the only pointer to the node; nothing here enters it in a tree.
  auto* node = new OsrAXNode(tree_id, node_id, helper);
  node->UpdateValue(value);
  return node;
}

OsrAXNode::OsrAXNode(const std::string& tree_id,
                     int node_id,
                     OsrAccessibilityHelper* helper)
    : tree_id_(tree_id), node_id_(node_id), helper_(helper) {}

OsrAXNode::~OsrAXNode() = default;

// A key that is absent leaves its field alone, so an update may carry only what changed.
void OsrAXNode::UpdateValue(CefRefPtr<CefDictionaryValue> value) {
  if (!value) {
    return;
  }
  if (value->HasKey("role")) {
    role_ = value->GetString("role");
  }
  if (value->HasKey("child_ids")) {
    // The new list replaces the old one whole. If the key is present but holds no list, the node
    // ends up without children.
    child_ids_.clear();
    CefRefPtr<CefListValue> ids = value->GetList("child_ids");
    for (size_t i = 0; ids && i < ids->GetSize(); ++i) {
      child_ids_.push_back(CastToInt(ids->GetValue(i)));
    }
  }
  if (value->HasKey("location")) {
    if (CefRefPtr<CefDictionaryValue> location =
            value->GetDictionary("location")) {
      location_ = ReadRect(location);
    }
  }
  if (value->HasKey("offset_container_id")) {
    offset_container_id_ = CastToInt(value->GetValue("offset_container_id"));
  }
  if (value->HasKey("attributes")) {
    // Cleared first, so a node whose new attributes carry no childTreeId stops hosting a frame's
    // tree.
    child_tree_id_.clear();
    attributes_ = value->GetDictionary("attributes");
    if (attributes_) {
      scroll_.x = attributes_->HasKey("scrollX")
                      ? CastToInt(attributes_->GetValue("scrollX"))
                      : 0;
      scroll_.y = attributes_->HasKey("scrollY")
                      ? CastToInt(attributes_->GetValue("scrollY"))
                      : 0;
      if (attributes_->HasKey("childTreeId")) {
        child_tree_id_ = attributes_->GetString("childTreeId");
      }
      if (attributes_->HasKey("name")) {
        name_ = attributes_->GetString("name");
      }
      if (attributes_->HasKey("value")) {
        value_ = attributes_->GetString("value");
      }
      if (attributes_->HasKey("description")) {
        description_ = attributes_->GetString("description");
      }
    }
  }
}

// The rectangle comes under "bounds" here, not "location" as in UpdateValue. Scroll offsets are
// left as they were.
void OsrAXNode::UpdateLocation(CefRefPtr<CefDictionaryValue> value) {
  if (!value) {
    return;
  }
  if (value->HasKey("bounds")) {
    if (CefRefPtr<CefDictionaryValue> bounds = value->GetDictionary("bounds")) {
      location_ = ReadRect(bounds);
    }
  }
  if (value->HasKey("offset_container_id")) {
    offset_container_id_ = CastToInt(value->GetValue("offset_container_id"));
  }
}

int OsrAXNode::GetChildCount() const {
  int count = static_cast<int>(child_ids_.size());
  // The root of a hosted tree counts as one more child, but only once the helper can find it:
  // three child ids and a loaded frame give 4.
  if (!child_tree_id_.empty() && helper_ &&
      helper_->GetTreeRootNode(child_tree_id_)) {
    ++count;
  }
  return count;
}

OsrAXNode* OsrAXNode::ChildAtIndex(int index) const {
  if (!helper_ || index < 0) {
    return nullptr;
  }
  const int own = static_cast<int>(child_ids_.size());
  if (index < own) {
    return helper_->GetNode(tree_id_, child_ids_[index]);
  }
  // The hosted root sits just after the node's own children. With three child ids it is index 3.
  if (index == own && !child_tree_id_.empty()) {
    return helper_->GetTreeRootNode(child_tree_id_);
  }
  return nullptr;
}

CefRect OsrAXNode::AxLocation() const {
  return AxLocationAtDepth(0);
}

// Adds up offsets along the chain of containers. A node at (10, 5) in a container at (100, 200)
// scrolled down by 50 comes out at (110, 155). Width and height are the node's own throughout.
CefRect OsrAXNode::AxLocationAtDepth(int depth) const {
  CefRect rect(location_.x - scroll_.x, location_.y - scroll_.y,
               location_.width, location_.height);
  if (depth >= kMaxLocationDepth || !helper_) {
    return rect;
  }
  OsrAXNode* offset_node = helper_->GetNode(tree_id_, offset_container_id_);
  if (!offset_node) {
    // A node of a frame's tree is placed relative to the node hosting it.
    int steps = 0;
    // Climbs to the first ancestor from another tree. This relies on SetParent having been called
    // along the way; without a recorded parent the rectangle stays relative to its own tree.
    for (OsrAXNode* ancestor = GetParent();
         ancestor && steps < kMaxLocationDepth;
         ancestor = ancestor->GetParent(), ++steps) {
      if (ancestor->OsrAXTreeId() != tree_id_) {
        offset_node = ancestor;
        break;
      }
    }
  }
  // A node named as its own container would otherwise recurse until the depth limit, adding its
  // position each time.
  if (offset_node && offset_node != this) {
    const CefRect offset = offset_node->AxLocationAtDepth(depth + 1);
    rect.x += offset.x;
    rect.y += offset.y;
  }
  return rect;
}

void OsrAXNode::SetParent(OsrAXNode* parent) {
  if (parent) {
    parent_ = std::make_pair(parent->OsrAXTreeId(), parent->OsrAXNodeId());
  } else {
    parent_.reset();
  }
}

OsrAXNode* OsrAXNode::GetParent() const {
  if (!parent_ || !helper_) {
    return nullptr;
  }
  return helper_->GetNode(parent_->first, parent_->second);
}

CefRefPtr<CefBrowser> OsrAXNode::GetBrowser() const {
  return helper_ ? helper_->GetBrowser() : nullptr;
}

cef_window_handle_t OsrAXNode::GetWindowHandle() const {
  return helper_ ? helper_->GetWindowHandle() : nullptr;
}

}  // namespace client
