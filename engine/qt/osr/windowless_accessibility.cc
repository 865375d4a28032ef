#include "osr/windowless_accessibility.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QWidget>
#include <map>
#include <set>
#include <vector>

#include "browser/browser_impl.h"
#include "include/cef_parser.h"
#include "include/cef_render_handler.h"
#include "platform/no_vptr_check.h"

namespace cefqt {

namespace {

// A page's tree is large but bounded; deeper or larger trees are cut.
constexpr int kMaxDepth = 64;
constexpr int kMaxNodes = 5000;
constexpr int kUpdateIntervalMs = 250;

const char* RoleName(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Document:
    case QAccessible::WebDocument:
      return "document";
    case QAccessible::Button:
      return "button";
    case QAccessible::CheckBox:
      return "checkBox";
    case QAccessible::RadioButton:
      return "radioButton";
    case QAccessible::ComboBox:
      return "comboBox";
    case QAccessible::EditableText:
      return "textField";
    case QAccessible::Link:
      return "link";
    case QAccessible::StaticText:
      return "staticText";
    case QAccessible::Graphic:
      return "image";
    case QAccessible::List:
      return "list";
    case QAccessible::ListItem:
      return "listItem";
    case QAccessible::Table:
      return "table";
    case QAccessible::Row:
      return "row";
    case QAccessible::Column:
      return "column";
    case QAccessible::Cell:
      return "cell";
    case QAccessible::Heading:
      return "heading";
    case QAccessible::Paragraph:
      return "paragraph";
    case QAccessible::Form:
      return "form";
    case QAccessible::Grouping:
      return "group";
    case QAccessible::Section:
      return "genericContainer";
    case QAccessible::Slider:
      return "slider";
    case QAccessible::ProgressBar:
      return "progressIndicator";
    case QAccessible::Dialog:
      return "dialog";
    case QAccessible::MenuItem:
      return "menuItem";
    case QAccessible::PopupMenu:
      return "menu";
    case QAccessible::ToolBar:
      return "toolbar";
    case QAccessible::Separator:
      return "splitter";
    case QAccessible::Client:
    case QAccessible::Pane:
      return "genericContainer";
    default:
      return "unknown";
  }
}

CefRefPtr<CefDictionaryValue> Location(const QRect& rect) {
  CefRefPtr<CefDictionaryValue> location = CefDictionaryValue::Create();
  location->SetDouble("x", rect.x());
  location->SetDouble("y", rect.y());
  location->SetDouble("width", rect.width());
  location->SetDouble("height", rect.height());
  return location;
}

std::string EntryText(CefRefPtr<CefDictionaryValue> entry) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(entry->Copy(false));
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

}  // namespace

// One reading of the page's tree: each node's entry (without its place)
// as text, its place, and the order in which the nodes were met. Nodes are
// known by their place in the tree: the toolkit makes new objects for a
// page's whole tree now and then (when the web engine sends it anew), and
// a tree that only came again is no change for the client.
struct WindowlessAccessibility::Snapshot {
  std::map<int, CefRefPtr<CefDictionaryValue>> entries;
  std::map<int, std::string> texts;
  std::map<int, QRect> locations;
  std::vector<int> order;
  int focus_id = -1;
  // The ids of the places met, and the toolkit's objects met (a node met
  // twice is left out the second time).
  std::map<std::string, int> ids_by_place;
  std::set<QAccessible::Id> met;
};

// Returns the node's id, or -1 when it was met before.
PLATFORM_NO_VPTR_CHECK int WindowlessAccessibility::AddNode(
    QAccessibleInterface* node,
    const std::string& place,
    const QPoint& origin,
    int depth,
    Snapshot& snapshot) {
  if (!snapshot.met.insert(QAccessible::uniqueId(node)).second)
    return -1;
  const int id = IdForPlace(place, snapshot);
  CefRefPtr<CefDictionaryValue> entry = CefDictionaryValue::Create();
  entry->SetInt("id", id);
  entry->SetString("role", RoleName(node->role()));
  CefRefPtr<CefDictionaryValue> attributes = CefDictionaryValue::Create();
  attributes->SetString("name", node->text(QAccessible::Name).toStdString());
  attributes->SetString("value", node->text(QAccessible::Value).toStdString());
  attributes->SetString("description",
                        node->text(QAccessible::Description).toStdString());
  entry->SetDictionary("attributes", attributes);
  if (node->state().focused)
    snapshot.focus_id = id;
  snapshot.entries[id] = entry;
  snapshot.order.push_back(id);
  snapshot.locations[id] = node->rect().translated(-origin);

  CefRefPtr<CefListValue> child_ids = CefListValue::Create();
  if (depth < kMaxDepth) {
    const int children = node->childCount();
    for (int i = 0;
         i < children && static_cast<int>(snapshot.entries.size()) < kMaxNodes;
         ++i) {
      QAccessibleInterface* child = node->child(i);
      if (!child || !child->isValid())
        continue;
      const int child_id = AddNode(child, place + "/" + std::to_string(i),
                                   origin, depth + 1, snapshot);
      if (child_id >= 0)
        child_ids->SetInt(child_ids->GetSize(), child_id);
    }
  }
  entry->SetList("child_ids", child_ids);
  snapshot.texts[id] = EntryText(entry);
  return id;
}

int WindowlessAccessibility::IdForPlace(const std::string& place,
                                        Snapshot& snapshot) {
  auto known = ids_by_place_.find(place);
  const int id = known != ids_by_place_.end() ? known->second : next_id_++;
  snapshot.ids_by_place[place] = id;
  return id;
}

WindowlessAccessibility::WindowlessAccessibility(CefRefPtr<BrowserImpl> browser,
                                                 QWidget* view)
    : browser_(browser),
      view_(view),
      tree_id_("windowless-" + std::to_string(browser->GetIdentifier())) {
  // The page's tree changes without a signal the toolkit passes on to
  // others: it is read periodically, and only what changed is reported.
  QObject::connect(&timer_, &QTimer::timeout, [this]() { Update(); });
  timer_.start(kUpdateIntervalMs);
  // Turning the toolkit's accessibility on tells every observer, which can
  // ask for this mirror again: the caller guards against that.
  if (!QAccessible::isActive())
    QAccessible::setActive(true);
}

void WindowlessAccessibility::Update() {
  if (!view_)
    return;
  CefRefPtr<CefClient> client = browser_->client();
  CefRefPtr<CefRenderHandler> render =
      client ? client->GetRenderHandler() : nullptr;
  CefRefPtr<CefAccessibilityHandler> handler =
      render ? render->GetAccessibilityHandler() : nullptr;
  if (!handler)
    return;
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(view_);
  if (!root)
    return;

  Snapshot snapshot;
  const int root_id = AddNode(root, std::string(),
                              view_->mapToGlobal(QPoint(0, 0)), 0, snapshot);

  CefRefPtr<CefListValue> updates = CefListValue::Create();
  // Nodes gone from the page are cleared from the client's tree.
  for (const auto& [id, text] : last_texts_) {
    if (!snapshot.texts.count(id)) {
      CefRefPtr<CefDictionaryValue> clear = CefDictionaryValue::Create();
      clear->SetInt("node_id_to_clear", id);
      updates->SetDictionary(updates->GetSize(), clear);
    }
  }
  // New nodes and nodes whose role, text or children changed are sent;
  // a node that only moved goes in a location change.
  CefRefPtr<CefListValue> nodes = CefListValue::Create();
  CefRefPtr<CefListValue> locations = CefListValue::Create();
  for (int id : snapshot.order) {
    auto last = last_texts_.find(id);
    const QRect& location = snapshot.locations[id];
    if (last == last_texts_.end() || last->second != snapshot.texts[id]) {
      CefRefPtr<CefDictionaryValue> entry = snapshot.entries[id];
      entry->SetDictionary("location", Location(location));
      nodes->SetDictionary(nodes->GetSize(), entry);
    } else if (last_locations_[id] != location) {
      CefRefPtr<CefDictionaryValue> bounds = CefDictionaryValue::Create();
      bounds->SetDictionary("bounds", Location(location));
      bounds->SetInt("offset_container_id", -1);
      CefRefPtr<CefDictionaryValue> change = CefDictionaryValue::Create();
      change->SetString("ax_tree_id", tree_id_);
      change->SetInt("id", id);
      change->SetDictionary("new_location", bounds);
      locations->SetDictionary(locations->GetSize(), change);
    }
  }
  const bool focus_changed = snapshot.focus_id != last_focus_id_;
  if (nodes->GetSize() > 0 || focus_changed || root_id != last_root_id_) {
    CefRefPtr<CefDictionaryValue> update = CefDictionaryValue::Create();
    if (focus_changed || last_root_id_ < 0) {
      CefRefPtr<CefDictionaryValue> tree_data = CefDictionaryValue::Create();
      tree_data->SetString("focused_tree_id", tree_id_);
      tree_data->SetInt("focus_id", snapshot.focus_id);
      update->SetBool("has_tree_data", true);
      update->SetDictionary("tree_data", tree_data);
    }
    update->SetList("nodes", nodes);
    update->SetInt("root_id", root_id);
    updates->SetDictionary(updates->GetSize(), update);
  }

  last_texts_ = std::move(snapshot.texts);
  last_locations_ = std::move(snapshot.locations);
  last_focus_id_ = snapshot.focus_id;
  last_root_id_ = root_id;
  ids_by_place_ = std::move(snapshot.ids_by_place);

  CefRefPtr<BrowserImpl> keep_alive(browser_);
  if (updates->GetSize() > 0) {
    CefRefPtr<CefDictionaryValue> change = CefDictionaryValue::Create();
    change->SetString("ax_tree_id", tree_id_);
    change->SetList("updates", updates);
    CefRefPtr<CefValue> value = CefValue::Create();
    value->SetDictionary(change);
    handler->OnAccessibilityTreeChange(value);
  }
  if (locations->GetSize() > 0) {
    CefRefPtr<CefValue> value = CefValue::Create();
    value->SetList(locations);
    handler->OnAccessibilityLocationChange(value);
  }
}

}  // namespace cefqt
