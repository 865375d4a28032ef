// The engine's CefValue, CefBinaryValue, CefDictionaryValue and CefListValue.
//
// Values are trees of shared nodes. A handle (the API object) refers to a
// node; handles obtained from a container are views of the container's node,
// so writing through them changes the container. A node removed or replaced
// in its container is marked invalid, and so are the views of it.

#ifndef CEFQT_CORE_VALUES_IMPL_H_
#define CEFQT_CORE_VALUES_IMPL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "include/cef_values.h"

namespace cefqt {

struct ValueNode;
using NodePtr = std::shared_ptr<ValueNode>;

struct ValueNode {
  cef_value_type_t type = VTYPE_NULL;
  bool bool_value = false;
  int int_value = 0;
  double double_value = 0;
  std::string string_value;
  std::vector<uint8_t> binary;
  std::map<std::string, NodePtr> dict;
  std::vector<NodePtr> list;
  // Cleared when the node leaves the container that held it.
  bool valid = true;
  // Set while a dictionary or list holds the node.
  bool in_container = false;

  static NodePtr Make(cef_value_type_t type);
};

NodePtr DeepCopy(const NodePtr& node, bool exclude_empty_children);
bool DeepEqual(const ValueNode* a, const ValueNode* b);

// The node behind an API value (null for null or foreign objects).
NodePtr NodeOf(CefRefPtr<CefValue> value);
NodePtr NodeOf(CefRefPtr<CefDictionaryValue> value);
NodePtr NodeOf(CefRefPtr<CefListValue> value);
NodePtr NodeOf(CefRefPtr<CefBinaryValue> value);

// An API value for a node: a view when |view| (the node belongs to another
// object), read-only when |read_only|.
CefRefPtr<CefValue> MakeValue(NodePtr node, bool read_only = false);
CefRefPtr<CefDictionaryValue> MakeDictionary(NodePtr node,
                                             bool read_only,
                                             bool view);
CefRefPtr<CefListValue> MakeList(NodePtr node, bool read_only, bool view);

}  // namespace cefqt

#endif  // CEFQT_CORE_VALUES_IMPL_H_
