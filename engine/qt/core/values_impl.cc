// The engine's CefValue, CefBinaryValue, CefDictionaryValue and CefListValue.

#include "qt/core/values_impl.h"

#include <algorithm>
#include <cstring>

namespace cefqt {
namespace {

// Marks |node| and everything under it as gone from its container.
void Invalidate(const NodePtr& node) {
  // A node that is already invalid had its subtree marked in the same pass, so there is nothing
  // left to do below it.
  if (!node || !node->valid)
    return;
  // Handles share nodes, so one may outlive the element's removal; this flag is how it learns of
  // it. Nothing here sets the flag back, and an invalid node can be neither copied through its
  // handle nor stored again.
  node->valid = false;
  for (auto& [key, child] : node->dict)
    Invalidate(child);
  for (auto& child : node->list)
    Invalidate(child);
}

// Compares node addresses, not contents: two equal but separate trees do not contain each other.
bool Contains(const ValueNode* haystack, const ValueNode* needle) {
  if (haystack == needle)
    return true;
  for (const auto& [key, child] : haystack->dict) {
    if (Contains(child.get(), needle))
      return true;
  }
  for (const auto& child : haystack->list) {
    if (Contains(child.get(), needle))
      return true;
  }
  return false;
}

// The types whose handles refer to the stored node itself. Values of the other types are copied
// whenever they go into or come out of a container.
bool IsComplex(cef_value_type_t type) {
  return type == VTYPE_BINARY || type == VTYPE_DICTIONARY || type == VTYPE_LIST;
}

// Only dictionaries and lists count; a binary node without bytes is not an empty container.
bool IsEmptyContainer(const ValueNode& node) {
  return (node.type == VTYPE_DICTIONARY && node.dict.empty()) ||
         (node.type == VTYPE_LIST && node.list.empty());
}

NodePtr MakeSimple(cef_value_type_t type) {
  return ValueNode::Make(type);
}

// What a container stores when handed |node| from a handle that |owned|
// says belongs elsewhere: the node itself when it is free (it moves in), a
// copy when it belongs to another object or would make a cycle.
NodePtr AdoptNode(const NodePtr& node, bool owned, const ValueNode* container) {
  // Say B is a dictionary inside a free dictionary A, and A is put into B: Contains(A, B) holds,
  // so B gets a copy of A as it is now. Storing A itself would make the recursive walks, such as
  // Invalidate() and DeepCopy(), run in a circle.
  if (owned || node->in_container || Contains(node.get(), container))
    return DeepCopy(node, false);
  return node;
}

// ---- CefBinaryValue
// ------------------------------------------------------------

class BinaryValueImpl : public CefBinaryValue {
 public:
  // |view| marks a handle on data that another object holds. It is needed beside in_container
  // because a CefValue can hold a node that is in no container; with the flag, the handle still
  // reports itself as owned and AdoptFromHandle() copies its data.
  BinaryValueImpl(NodePtr node, bool view) : node_(node), view_(view) {}

  bool IsValid() override { return node_->valid; }
  bool IsOwned() override { return view_ || node_->in_container; }
  // Two handles are the same when they share one node, even if the handle objects differ.
  bool IsSame(CefRefPtr<CefBinaryValue> that) override {
    return NodeOf(that) == node_;
  }
  bool IsEqual(CefRefPtr<CefBinaryValue> that) override {
    NodePtr other = NodeOf(that);
    return other && DeepEqual(node_.get(), other.get());
  }
  CefRefPtr<CefBinaryValue> Copy() override {
    if (!IsValid())
      return nullptr;
    return new BinaryValueImpl(DeepCopy(node_, false), false);
  }
  const void* GetRawData() override {
    // The pointer leads into the node's own storage, not into a copy. An empty vector's data()
    // need not be null, hence the separate test.
    return IsValid() && !node_->binary.empty() ? node_->binary.data() : nullptr;
  }
  size_t GetSize() override { return IsValid() ? node_->binary.size() : 0; }
  size_t GetData(void* buffer,
                 size_t buffer_size,
                 size_t data_offset) override {
    if (!IsValid() || !buffer || data_offset >= node_->binary.size())
      return 0;
    // The offset is known to lie inside the data here, so the subtraction cannot wrap. With 10
    // bytes, an offset of 8 and a buffer of 16, two bytes are copied.
    const size_t count =
        std::min(buffer_size, node_->binary.size() - data_offset);
    std::memcpy(buffer, node_->binary.data() + data_offset, count);
    return count;
  }

  const NodePtr& node() const { return node_; }
  void set_view() { view_ = true; }

 private:
  NodePtr node_;
  bool view_;
  IMPLEMENT_REFCOUNTING(BinaryValueImpl);
};

// ---- CefValue
// ------------------------------------------------------------------

class ValueImpl : public CefValue {
 public:
  // A CefValue handle never edits its node in place: each setter makes or takes a node and points
  // this handle at it. Other holders of the former node, a container among them, keep the former
  // value.
  ValueImpl(NodePtr node, bool read_only)
      : node_(std::move(node)), read_only_(read_only) {}

  bool IsValid() override { return node_ && node_->valid; }
  // Simple data is never owned, since containers hand it out as a copy.
  bool IsOwned() override {
    return IsValid() && IsComplex(node_->type) && node_->in_container;
  }
  bool IsReadOnly() override { return read_only_; }
  bool IsSame(CefRefPtr<CefValue> that) override {
    return NodeOf(that) == node_;
  }
  bool IsEqual(CefRefPtr<CefValue> that) override {
    NodePtr other = NodeOf(that);
    return IsValid() && other && other->valid &&
           DeepEqual(node_.get(), other.get());
  }
  CefRefPtr<CefValue> Copy() override {
    if (!IsValid())
      return nullptr;
    // The copy is a free node in a writable handle, even when this handle is read-only.
    return new ValueImpl(DeepCopy(node_, false), false);
  }

  // An invalid value has the type VTYPE_INVALID, so the getters below need only compare the type
  // before they touch the node.
  CefValueType GetType() override {
    return IsValid() ? node_->type : VTYPE_INVALID;
  }
  bool GetBool() override {
    return GetType() == VTYPE_BOOL && node_->bool_value;
  }
  int GetInt() override {
    return GetType() == VTYPE_INT ? node_->int_value : 0;
  }
  double GetDouble() override {
    if (GetType() == VTYPE_DOUBLE)
      return node_->double_value;
    // An int widens to a double, but not the reverse: a stored int 3 reads as 3.0 here, while a
    // stored 3.0 reads as 0 through GetInt().
    return GetType() == VTYPE_INT ? node_->int_value : 0.0;
  }
  CefString GetString() override {
    return GetType() == VTYPE_STRING ? node_->string_value : std::string();
  }
  CefRefPtr<CefBinaryValue> GetBinary() override {
    if (GetType() != VTYPE_BINARY)
      return nullptr;
    // The new handle shares this value's bytes. As a view it counts as owned, so putting it into a
    // container copies the data.
    return new BinaryValueImpl(node_, true);
  }
  CefRefPtr<CefDictionaryValue> GetDictionary() override {
    if (GetType() != VTYPE_DICTIONARY)
      return nullptr;
    // The dictionary handle shares the node: writes through it change what this value holds, and a
    // read-only value hands out a read-only handle.
    return MakeDictionary(node_, read_only_, true);
  }
  CefRefPtr<CefListValue> GetList() override {
    if (GetType() != VTYPE_LIST)
      return nullptr;
    return MakeList(node_, read_only_, true);
  }

  bool SetNull() override { return Replace(MakeSimple(VTYPE_NULL)); }
  bool SetBool(bool value) override {
    NodePtr node = MakeSimple(VTYPE_BOOL);
    node->bool_value = value;
    return Replace(node);
  }
  bool SetInt(int value) override {
    NodePtr node = MakeSimple(VTYPE_INT);
    node->int_value = value;
    return Replace(node);
  }
  bool SetDouble(double value) override {
    NodePtr node = MakeSimple(VTYPE_DOUBLE);
    node->double_value = value;
    return Replace(node);
  }
  bool SetString(const CefString& value) override {
    NodePtr node = MakeSimple(VTYPE_STRING);
    node->string_value = value.ToString();
    return Replace(node);
  }
  // Afterwards this value and the caller's handle share one node, so later changes to its contents
  // show through both. Neither in_container nor the caller's view flag is touched, which leaves a
  // free node free to move into a container later.
  bool SetBinary(CefRefPtr<CefBinaryValue> value) override {
    return ReplaceWithReference(NodeOf(value));
  }
  bool SetDictionary(CefRefPtr<CefDictionaryValue> value) override {
    return ReplaceWithReference(NodeOf(value));
  }
  bool SetList(CefRefPtr<CefListValue> value) override {
    return ReplaceWithReference(NodeOf(value));
  }

  const NodePtr& node() const { return node_; }

 private:
  bool Replace(NodePtr node) {
    if (read_only_)
      return false;
    node_ = std::move(node);
    return true;
  }
  // The complex setters keep a reference: no copy.
  bool ReplaceWithReference(NodePtr node) {
    // NodeOf() gives null for a null handle and for one of another class. In these cases, as for
    // an invalid node, the present value stays.
    if (!node || !node->valid)
      return false;
    return Replace(std::move(node));
  }

  NodePtr node_;
  bool read_only_;
  IMPLEMENT_REFCOUNTING(ValueImpl);
};

// ---- Shared container logic
// ------------------------------------------------------

// Reads of one element, shared by dictionaries (by key) and lists (by index).
struct ElementReader {
  // A null |e| is what Find() returns for a missing element or an invalid container. The readers
  // below answer it as they answer a wrong type, with false, zero, an empty string or null, so
  // only the type tells a stored 0 from a missing one.
  static CefValueType Type(const NodePtr& e) {
    return e ? e->type : VTYPE_INVALID;
  }
  static bool Bool(const NodePtr& e) {
    return e && e->type == VTYPE_BOOL && e->bool_value;
  }
  static int Int(const NodePtr& e) {
    return e && e->type == VTYPE_INT ? e->int_value : 0;
  }
  static double Double(const NodePtr& e) {
    if (!e)
      return 0.0;
    if (e->type == VTYPE_DOUBLE)
      return e->double_value;
    return e->type == VTYPE_INT ? e->int_value : 0.0;
  }
  static CefString String(const NodePtr& e) {
    return e && e->type == VTYPE_STRING ? e->string_value : std::string();
  }
  static CefRefPtr<CefValue> Value(const NodePtr& e, bool read_only) {
    if (!e)
      return nullptr;
    // Simple data is copied out; complex data is referenced.
    if (IsComplex(e->type))
      return new ValueImpl(e, read_only);
    // The copy is writable even when the container is read-only, as changes to it cannot reach the
    // container.
    return new ValueImpl(DeepCopy(e, false), false);
  }
  // Takes no read-only flag, since BinaryValueImpl has no method that changes the bytes.
  static CefRefPtr<CefBinaryValue> Binary(const NodePtr& e) {
    if (!e || e->type != VTYPE_BINARY)
      return nullptr;
    return new BinaryValueImpl(e, true);
  }
  static CefRefPtr<CefDictionaryValue> Dictionary(const NodePtr& e,
                                                  bool read_only) {
    if (!e || e->type != VTYPE_DICTIONARY)
      return nullptr;
    return MakeDictionary(e, read_only, true);
  }
  static CefRefPtr<CefListValue> List(const NodePtr& e, bool read_only) {
    if (!e || e->type != VTYPE_LIST)
      return nullptr;
    return MakeList(e, read_only, true);
  }
};

NodePtr SimpleNode(cef_value_type_t type) {
  return MakeSimple(type);
}

// The node a container stores for a CefValue: simple data is copied, complex
// data referenced (copied when it already belongs to another container).
NodePtr NodeForSetValue(CefRefPtr<CefValue> value, const ValueNode* container) {
  NodePtr node = NodeOf(value);
  if (!node || !node->valid)
    return nullptr;
  if (!IsComplex(node->type))
    return DeepCopy(node, false);
  // A CefValue handle has no view flag, so in_container and the cycle test alone decide. A free
  // node moves in and |value| goes on referring to it; storing the same |value| a second time
  // finds in_container set and makes a copy.
  return AdoptNode(node, false, container);
}

// ---- What dictionaries and lists share
// ------------------------------------------------

// Validity, ownership, comparison and the typed getters and setters of a
// container, over the element lookup and store of the concrete class. |Key|
// names an element: a dictionary key or a list index.
template <typename Interface, typename Key>
class ContainerValueImpl : public Interface {
 public:
  // Several handles may share one node, each with flags of its own: a read-only handle does not
  // keep a writable one from changing the data they both show.
  ContainerValueImpl(NodePtr node, bool read_only, bool view)
      : node_(std::move(node)), read_only_(read_only), view_(view) {}

  bool IsValid() override { return node_->valid; }
  bool IsOwned() override { return view_ || node_->in_container; }
  bool IsReadOnly() override { return read_only_; }
  bool IsSame(CefRefPtr<Interface> that) override {
    return NodeOf(that) == node_;
  }
  bool IsEqual(CefRefPtr<Interface> that) override {
    NodePtr other = NodeOf(that);
    return IsValid() && other && other->valid &&
           DeepEqual(node_.get(), other.get());
  }

  // The getters do not test validity themselves; they rely on Find() returning null for an invalid
  // container.
  CefValueType GetType(Key key) override {
    return ElementReader::Type(Find(key));
  }
  CefRefPtr<CefValue> GetValue(Key key) override {
    return ElementReader::Value(Find(key), read_only_);
  }
  bool GetBool(Key key) override { return ElementReader::Bool(Find(key)); }
  int GetInt(Key key) override { return ElementReader::Int(Find(key)); }
  double GetDouble(Key key) override {
    return ElementReader::Double(Find(key));
  }
  CefString GetString(Key key) override {
    return ElementReader::String(Find(key));
  }
  CefRefPtr<CefBinaryValue> GetBinary(Key key) override {
    return ElementReader::Binary(Find(key));
  }
  CefRefPtr<CefDictionaryValue> GetDictionary(Key key) override {
    return ElementReader::Dictionary(Find(key), read_only_);
  }
  CefRefPtr<CefListValue> GetList(Key key) override {
    return ElementReader::List(Find(key), read_only_);
  }

  bool SetValue(Key key, CefRefPtr<CefValue> value) override {
    if (!Writable())
      return false;
    // For a null or invalid |value| the node is null and Store() refuses it, so the old element
    // stays. To put a null at |key|, SetNull() is the call.
    return Store(key, NodeForSetValue(value, node_.get()));
  }
  bool SetNull(Key key) override {
    return Writable() && Store(key, SimpleNode(VTYPE_NULL));
  }
  bool SetBool(Key key, bool value) override {
    NodePtr node = SimpleNode(VTYPE_BOOL);
    node->bool_value = value;
    return Writable() && Store(key, node);
  }
  bool SetInt(Key key, int value) override {
    NodePtr node = SimpleNode(VTYPE_INT);
    node->int_value = value;
    return Writable() && Store(key, node);
  }
  bool SetDouble(Key key, double value) override {
    NodePtr node = SimpleNode(VTYPE_DOUBLE);
    node->double_value = value;
    return Writable() && Store(key, node);
  }
  bool SetString(Key key, const CefString& value) override {
    NodePtr node = SimpleNode(VTYPE_STRING);
    node->string_value = value.ToString();
    return Writable() && Store(key, node);
  }

  const NodePtr& node() const { return node_; }
  void set_view() { view_ = true; }

 protected:
  // Store() does not make this test for its callers, so a setter has to call it first.
  bool Writable() { return IsValid() && !read_only_; }

  // The element named |key|, or null when there is none.
  virtual NodePtr Find(Key key) = 0;
  // Puts |node| at |key|, invalidating what was there; false when refused.
  virtual bool Store(Key key, NodePtr node) = 0;

  NodePtr node_;
  // Fixed for the life of the handle and passed on to the dictionary and list handles got from it.
  const bool read_only_;
  // Turns true when AdoptFromHandle() moves the node into a container; nothing turns it back.
  bool view_;
};

// ---- CefDictionaryValue
// ------------------------------------------------------------

class DictionaryValueImpl
    : public ContainerValueImpl<CefDictionaryValue, const CefString&> {
 public:
  using ContainerValueImpl::ContainerValueImpl;

  CefRefPtr<CefDictionaryValue> Copy(bool exclude_empty_children) override {
    if (!IsValid())
      return nullptr;
    return MakeDictionary(DeepCopy(node_, exclude_empty_children), false,
                          false);
  }

  size_t GetSize() override { return IsValid() ? node_->dict.size() : 0; }
  bool Clear() override {
    if (!Writable())
      return false;
    // Handles held outside keep the children alive after the map lets go of them. Without this
    // pass they would go on reporting valid data that is in no dictionary.
    for (auto& [key, child] : node_->dict)
      Invalidate(child);
    node_->dict.clear();
    return true;
  }
  bool HasKey(const CefString& key) override {
    return IsValid() && node_->dict.count(key.ToString());
  }
  bool GetKeys(KeyList& keys) override {
    // Emptied before the validity test, so that the caller does not read old keys after a false
    // return.
    keys.clear();
    if (!IsValid())
      return false;
    for (const auto& [key, child] : node_->dict)
      keys.push_back(key);
    return true;
  }
  bool Remove(const CefString& key) override {
    if (!Writable())
      return false;
    auto it = node_->dict.find(key.ToString());
    if (it == node_->dict.end())
      return false;
    // Has to come before erase(), which destroys the map's entry and leaves |it| unusable.
    Invalidate(it->second);
    node_->dict.erase(it);
    return true;
  }

  bool SetBinary(const CefString& key,
                 CefRefPtr<CefBinaryValue> value) override;
  bool SetDictionary(const CefString& key,
                     CefRefPtr<CefDictionaryValue> value) override;
  bool SetList(const CefString& key, CefRefPtr<CefListValue> value) override;

 private:
  NodePtr Find(const CefString& key) override {
    if (!IsValid())
      return nullptr;
    auto it = node_->dict.find(key.ToString());
    return it == node_->dict.end() ? nullptr : it->second;
  }
  bool Store(const CefString& key, NodePtr node) override {
    // Tested before the lookup below, because operator[] adds a missing key. A refused store would
    // otherwise leave a null element, which DeepCopy() would dereference.
    if (!node)
      return false;
    NodePtr& slot = node_->dict[key.ToString()];
    // |slot| is null when the key is new. Storing the node that is already there must not
    // invalidate it.
    if (slot && slot != node)
      Invalidate(slot);
    slot = std::move(node);
    // From now on AdoptNode() copies this node instead of moving it, which keeps a node from being
    // in two containers at once.
    slot->in_container = true;
    return true;
  }

  IMPLEMENT_REFCOUNTING(DictionaryValueImpl);
};

// ---- CefListValue
// ------------------------------------------------------------------

class ListValueImpl : public ContainerValueImpl<CefListValue, size_t> {
 public:
  using ContainerValueImpl::ContainerValueImpl;

  CefRefPtr<CefListValue> Copy() override {
    if (!IsValid())
      return nullptr;
    return MakeList(DeepCopy(node_, false), false, false);
  }

  bool SetSize(size_t size) override {
    if (!Writable())
      return false;
    auto& list = node_->list;
    // Marks the elements that the resize cuts off; when the list grows, the loop does not run.
    for (size_t i = size; i < list.size(); ++i)
      Invalidate(list[i]);
    const size_t old_size = list.size();
    list.resize(size);
    // resize() fills the new places with null pointers. Each gets a node of its own, since a
    // list's elements are dereferenced without a null test.
    for (size_t i = old_size; i < size; ++i) {
      list[i] = SimpleNode(VTYPE_NULL);
      list[i]->in_container = true;
    }
    return true;
  }
  size_t GetSize() override { return IsValid() ? node_->list.size() : 0; }
  bool Clear() override { return SetSize(0); }
  bool Remove(size_t index) override {
    if (!Writable() || index >= node_->list.size())
      return false;
    Invalidate(node_->list[index]);
    // The later elements move down by one index. Handles on them stay valid, because they hold the
    // nodes and not the positions.
    node_->list.erase(node_->list.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
  }

  bool SetBinary(size_t index, CefRefPtr<CefBinaryValue> value) override;
  bool SetDictionary(size_t index,
                     CefRefPtr<CefDictionaryValue> value) override;
  bool SetList(size_t index, CefRefPtr<CefListValue> value) override;

 private:
  // Lists longer than this are refused: a bad index must not exhaust memory.
  static constexpr size_t kMaxIndex = 1u << 24;

  NodePtr Find(size_t index) override {
    if (!IsValid() || index >= node_->list.size())
      return nullptr;
    return node_->list[index];
  }
  bool Store(size_t index, NodePtr node) override {
    // The highest index accepted is 16777215, one below the limit.
    if (!node || index >= kMaxIndex)
      return false;
    // Storing past the end pads the list: with 2 elements and index 5 it grows to 6, elements 2 to
    // 4 stay null values, and the one made for index 5 is replaced below.
    if (index >= node_->list.size())
      SetSize(index + 1);
    // Taken after the resize, which may move the list's storage and leave an earlier reference
    // dangling.
    NodePtr& slot = node_->list[index];
    if (slot && slot != node)
      Invalidate(slot);
    slot = std::move(node);
    slot->in_container = true;
    return true;
  }

  IMPLEMENT_REFCOUNTING(ListValueImpl);
};

// Complex setters: a free value moves in (the caller's handle becomes a view of
// the stored data); a value that belongs to another object is copied.
template <typename Handle, typename Impl>
NodePtr AdoptFromHandle(CefRefPtr<Handle> value, const ValueNode* container) {
  // The cast fails for a null handle and for another implementation of the interface. The null
  // returned then makes Store() refuse the call.
  auto* impl = dynamic_cast<Impl*>(value.get());
  if (!impl || !impl->IsValid())
    return nullptr;
  NodePtr node = AdoptNode(impl->node(), impl->IsOwned(), container);
  // The same pointer means that the node moved in rather than being copied. The caller's handle
  // now shares the container's data, so it has to report itself as owned; after a copy it stays
  // independent.
  if (node == impl->node())
    impl->set_view();
  return node;
}

// These setters are defined here because AdoptFromHandle() needs the complete handle classes.
// Writable() comes first so that a refused call on a read-only container does not turn the
// caller's handle into a view.
bool DictionaryValueImpl::SetBinary(const CefString& key,
                                    CefRefPtr<CefBinaryValue> value) {
  return Writable() &&
         Store(key, AdoptFromHandle<CefBinaryValue, BinaryValueImpl>(
                        value, node_.get()));
}
// A dictionary may be set into itself: the cycle test makes AdoptNode() copy it before Store()
// adds the key. If it held only "x", it then holds "x" and the new key, whose dictionary has just
// "x".
bool DictionaryValueImpl::SetDictionary(const CefString& key,
                                        CefRefPtr<CefDictionaryValue> value) {
  return Writable() &&
         Store(key, AdoptFromHandle<CefDictionaryValue, DictionaryValueImpl>(
                        value, node_.get()));
}
bool DictionaryValueImpl::SetList(const CefString& key,
                                  CefRefPtr<CefListValue> value) {
  return Writable() && Store(key, AdoptFromHandle<CefListValue, ListValueImpl>(
                                      value, node_.get()));
}
bool ListValueImpl::SetBinary(size_t index, CefRefPtr<CefBinaryValue> value) {
  return Writable() &&
         Store(index, AdoptFromHandle<CefBinaryValue, BinaryValueImpl>(
                          value, node_.get()));
}
bool ListValueImpl::SetDictionary(size_t index,
                                  CefRefPtr<CefDictionaryValue> value) {
  return Writable() &&
         Store(index, AdoptFromHandle<CefDictionaryValue, DictionaryValueImpl>(
                          value, node_.get()));
}
// Setting an element's own handle back, as in SetList(0, GetList(0)), stores a copy, since that
// handle is a view. The copy is made before Store() invalidates the old node, so the data survives
// but the handle passed in turns invalid.
bool ListValueImpl::SetList(size_t index, CefRefPtr<CefListValue> value) {
  return Writable() &&
         Store(index, AdoptFromHandle<CefListValue, ListValueImpl>(
                          value, node_.get()));
}

}  // namespace

NodePtr ValueNode::Make(cef_value_type_t type) {
  auto node = std::make_shared<ValueNode>();
  node->type = type;
  return node;
}

// Neither |valid| nor in_container is carried over from the source: the root of the copy keeps a
// new node's defaults, and only the children are marked as being in a container.
NodePtr DeepCopy(const NodePtr& node, bool exclude_empty_children) {
  if (!node)
    return nullptr;
  auto copy = std::make_shared<ValueNode>();
  copy->type = node->type;
  copy->bool_value = node->bool_value;
  copy->int_value = node->int_value;
  copy->double_value = node->double_value;
  copy->string_value = node->string_value;
  copy->binary = node->binary;
  for (const auto& [key, child] : node->dict) {
    NodePtr child_copy = DeepCopy(child, exclude_empty_children);
    // Tested on the finished copy, so pruning works from the bottom up: in {"a": {"b": {}}} "b" is
    // dropped first, which leaves "a" empty, and it is dropped too. The root is kept even when it
    // ends up empty.
    if (exclude_empty_children && IsEmptyContainer(*child_copy))
      continue;
    child_copy->in_container = true;
    copy->dict.emplace(key, std::move(child_copy));
  }
  for (const auto& child : node->list) {
    NodePtr child_copy = DeepCopy(child, exclude_empty_children);
    // Dropping an element shifts those after it: [1, [], 2] becomes [1, 2].
    if (exclude_empty_children && IsEmptyContainer(*child_copy))
      continue;
    child_copy->in_container = true;
    copy->list.push_back(std::move(child_copy));
  }
  return copy;
}

bool DeepEqual(const ValueNode* a, const ValueNode* b) {
  // One shared node equals itself without a look at its contents, and two null pointers are equal
  // as well.
  if (a == b)
    return true;
  // Types are not converted: an int 1 and a double 1.0 differ.
  if (!a || !b || a->type != b->type)
    return false;
  switch (a->type) {
    case VTYPE_BOOL:
      return a->bool_value == b->bool_value;
    case VTYPE_INT:
      return a->int_value == b->int_value;
    case VTYPE_DOUBLE:
      // A NaN differs from a NaN in another node, and so do containers that hold them.
      return a->double_value == b->double_value;
    case VTYPE_STRING:
      return a->string_value == b->string_value;
    case VTYPE_BINARY:
      return a->binary == b->binary;
    case VTYPE_DICTIONARY:
      if (a->dict.size() != b->dict.size())
        return false;
      // Walks both dictionaries in step, which relies on equal sets of keys being iterated in the
      // same order. The sizes match by now, so |ib| cannot run past its end.
      for (auto ia = a->dict.begin(), ib = b->dict.begin(); ia != a->dict.end();
           ++ia, ++ib) {
        if (ia->first != ib->first ||
            !DeepEqual(ia->second.get(), ib->second.get()))
          return false;
      }
      return true;
    case VTYPE_LIST:
      if (a->list.size() != b->list.size())
        return false;
      for (size_t i = 0; i < a->list.size(); ++i) {
        if (!DeepEqual(a->list[i].get(), b->list[i].get()))
          return false;
      }
      return true;
    // The remaining types, such as VTYPE_NULL, carry no data to compare, so equal types are
    // enough.
    default:
      return true;
  }
}

// Null for a null handle or for another implementation of the interface. The shared pointer
// returned keeps the node alive even if the handle is released; it may still be invalid, which
// callers have to test.
NodePtr NodeOf(CefRefPtr<CefValue> value) {
  auto* impl = dynamic_cast<ValueImpl*>(value.get());
  return impl ? impl->node() : nullptr;
}

NodePtr NodeOf(CefRefPtr<CefDictionaryValue> value) {
  auto* impl = dynamic_cast<DictionaryValueImpl*>(value.get());
  return impl ? impl->node() : nullptr;
}

NodePtr NodeOf(CefRefPtr<CefListValue> value) {
  auto* impl = dynamic_cast<ListValueImpl*>(value.get());
  return impl ? impl->node() : nullptr;
}

NodePtr NodeOf(CefRefPtr<CefBinaryValue> value) {
  auto* impl = dynamic_cast<BinaryValueImpl*>(value.get());
  return impl ? impl->node() : nullptr;
}

CefRefPtr<CefValue> MakeValue(NodePtr node, bool read_only) {
  return new ValueImpl(std::move(node), read_only);
}

// |view| is true for a handle on data that another object holds and false for a new tree, whose
// handle may later move it into a container.
CefRefPtr<CefDictionaryValue> MakeDictionary(NodePtr node,
                                             bool read_only,
                                             bool view) {
  return new DictionaryValueImpl(std::move(node), read_only, view);
}

CefRefPtr<CefListValue> MakeList(NodePtr node, bool read_only, bool view) {
  return new ListValueImpl(std::move(node), read_only, view);
}

}  // namespace cefqt

// Starts as a valid null value, which the setters then replace.
CefRefPtr<CefValue> CefValue::Create() {
  return cefqt::MakeValue(cefqt::ValueNode::Make(VTYPE_NULL));
}

CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void* data,
                                                 size_t data_size) {
  // No binary value is made from empty input; the caller gets null instead.
  if (!data || data_size == 0)
    return nullptr;
  cefqt::NodePtr node = cefqt::ValueNode::Make(VTYPE_BINARY);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The bytes are copied, so |data| may be freed after the call.
  node->binary.assign(bytes, bytes + data_size);
  return new cefqt::BinaryValueImpl(node, false);
}

// The result is free and writable, so the first container it is set into takes its node without a
// copy. Keys set through this handle afterwards appear in that container.
CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() {
  return cefqt::MakeDictionary(cefqt::ValueNode::Make(VTYPE_DICTIONARY), false,
                               false);
}

CefRefPtr<CefListValue> CefListValue::Create() {
  return cefqt::MakeList(cefqt::ValueNode::Make(VTYPE_LIST), false, false);
}
