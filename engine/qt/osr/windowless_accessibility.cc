#include "osr/windowless_accessibility.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QWidget>

#include "browser/browser_impl.h"
#include "include/cef_parser.h"
#include "include/cef_render_handler.h"
#include "qt/core/no_vptr_check.h"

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

int NodeId(QAccessibleInterface* node) {
  return static_cast<int>(QAccessible::uniqueId(node) & 0x7fffffff);
}

struct Snapshot {
  CefRefPtr<CefListValue> nodes = CefListValue::Create();
  int focus_id = -1;
  int count = 0;
};

CefRefPtr<CefDictionaryValue> Location(const QRect& rect) {
  CefRefPtr<CefDictionaryValue> location = CefDictionaryValue::Create();
  location->SetDouble("x", rect.x());
  location->SetDouble("y", rect.y());
  location->SetDouble("width", rect.width());
  location->SetDouble("height", rect.height());
  return location;
}

CEFQT_NO_VPTR_CHECK void AddNode(QAccessibleInterface* node,
                                 const QPoint& origin,
                                 int depth,
                                 Snapshot& snapshot) {
  const int id = NodeId(node);
  CefRefPtr<CefDictionaryValue> entry = CefDictionaryValue::Create();
  entry->SetInt("id", id);
  entry->SetString("role", RoleName(node->role()));
  entry->SetDictionary("location", Location(node->rect().translated(-origin)));
  CefRefPtr<CefDictionaryValue> attributes = CefDictionaryValue::Create();
  attributes->SetString("name", node->text(QAccessible::Name).toStdString());
  attributes->SetString("value", node->text(QAccessible::Value).toStdString());
  attributes->SetString("description",
                        node->text(QAccessible::Description).toStdString());
  entry->SetDictionary("attributes", attributes);
  if (node->state().focused)
    snapshot.focus_id = id;

  CefRefPtr<CefListValue> child_ids = CefListValue::Create();
  // The node's place comes before its descendants'; it is filled once its
  // child list is known.
  const size_t index = snapshot.nodes->GetSize();
  snapshot.nodes->SetNull(index);
  ++snapshot.count;
  if (depth < kMaxDepth) {
    const int children = node->childCount();
    for (int i = 0; i < children && snapshot.count < kMaxNodes; ++i) {
      QAccessibleInterface* child = node->child(i);
      if (!child || !child->isValid())
        continue;
      child_ids->SetInt(child_ids->GetSize(), NodeId(child));
      AddNode(child, origin, depth + 1, snapshot);
    }
  }
  entry->SetList("child_ids", child_ids);
  snapshot.nodes->SetDictionary(index, entry);
}

}  // namespace

WindowlessAccessibility::WindowlessAccessibility(CefRefPtr<BrowserImpl> browser,
                                                 QWidget* view)
    : browser_(browser),
      view_(view),
      tree_id_("windowless-" + std::to_string(browser->GetIdentifier())) {
  QAccessible::setActive(true);
  QObject::connect(&timer_, &QTimer::timeout, [this]() { Update(); });
  timer_.start(kUpdateIntervalMs);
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
  AddNode(root, view_->mapToGlobal(QPoint(0, 0)), 0, snapshot);
  const int root_id = NodeId(root);

  CefRefPtr<CefValue> nodes_value = CefValue::Create();
  nodes_value->SetList(snapshot.nodes->Copy());
  const std::string text =
      CefWriteJSON(nodes_value, JSON_WRITER_DEFAULT).ToString() + "/" +
      std::to_string(snapshot.focus_id);
  if (text == last_snapshot_)
    return;
  last_snapshot_ = text;

  CefRefPtr<CefListValue> updates = CefListValue::Create();
  if (last_root_id_ >= 0) {
    // The whole tree is sent again: the old one goes first.
    CefRefPtr<CefDictionaryValue> clear = CefDictionaryValue::Create();
    clear->SetInt("node_id_to_clear", last_root_id_);
    updates->SetDictionary(0, clear);
  }
  CefRefPtr<CefDictionaryValue> tree_data = CefDictionaryValue::Create();
  tree_data->SetString("focused_tree_id", tree_id_);
  tree_data->SetInt("focus_id", snapshot.focus_id);
  CefRefPtr<CefDictionaryValue> update = CefDictionaryValue::Create();
  update->SetBool("has_tree_data", true);
  update->SetDictionary("tree_data", tree_data);
  update->SetList("nodes", snapshot.nodes);
  update->SetInt("root_id", root_id);
  updates->SetDictionary(updates->GetSize(), update);
  last_root_id_ = root_id;

  CefRefPtr<CefDictionaryValue> change = CefDictionaryValue::Create();
  change->SetString("ax_tree_id", tree_id_);
  change->SetList("updates", updates);
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(change);
  handler->OnAccessibilityTreeChange(value);
}

}  // namespace cefqt
