/*
 * Presents mirrored nodes to assistive technology as platform elements. Each element reads its
 * node live, and elements are made lazily as a client walks down through Children. Actions come
 * back as mouse clicks sent to the browser, while changes go out as notifications posted on the
 * view that belongs to the node's window. Destroy ends the pair: the view is told, the element is
 * cut off from its node, and both are freed together.
 */
#include "pennyloom/browser/osr/osr_accessibility_node_mac.h"

#include <map>

#include "pennyloom/browser/osr/osr_accessibility_helper.h"
#include "pennyloom/browser/osr/osr_accessibility_node.h"

namespace client {

namespace {

constexpr char kPressAction[] = "AXPress";
constexpr char kShowMenuAction[] = "AXShowMenu";

// Built on the first call and kept for the life of the process. Keys are matched exactly,
// including case.
const std::map<std::string, std::string>& RoleTable() {
  static const auto* table = [] {
    auto* map = new std::map<std::string, std::string>();
    const struct {
      const char* ns_role;
      std::vector<const char*> names;
    } groups[] = {
        {"AXGroup",
         {"abbr",
          "alertDialog",
          "alert",
          "application",
          "article",
          "audio",
          "banner",
          "blockquote",
          "caption",
          "complementary",
          "contentInfo",
          "definition",
          "descriptionListDetail",
          "descriptionListTerm",
          "details",
          "dialog",
          "div",
          "document",
          "embeddedObject",
          "figcaption",
          "figure",
          "footer",
          "form",
          "genericContainer",
          "grid",
          "group",
          "iframe",
          "iframePresentational",
          "imageMap",
          "labelText",
          "legend",
          "listItem",
          "log",
          "main",
          "mark",
          "marquee",
          "math",
          "navigation",
          "note",
          "paragraph",
          "pre",
          "presentational",
          "region",
          "search",
          "status",
          "svgRoot",
          "tabPanel",
          "tableHeaderContainer",
          "time",
          "timer",
          "tooltip",
          "video"}},
        {"AXUnknown", {"annotation", "ignored", "menuListPopup", "unknown"}},
        {"AXList", {"descriptionList", "directory", "listBox", "list"}},
        {"AXMenuItem",
         {"menuItem", "menuItemCheckBox", "menuItemRadio", "menuListOption"}},
        {"AXButton", {"button", "buttonDropDown", "menuButton"}},
        {"AXCheckBox", {"checkBox", "switch", "toggleButton"}},
        {"AXImage", {"canvas", "image"}},
        {"AXLink", {"imageMapLink", "link"}},
        {"AXStaticText", {"listBoxOption", "staticText"}},
        {"AXProgressIndicator", {"meter", "progressIndicator"}},
        {"AXOutline", {"outline", "tree"}},
        {"AXRadioButton", {"radioButton", "tab"}},
        {"AXRow", {"row", "treeItem"}},
        {"AXTextField", {"searchBox", "textField"}},
        {"AXTabGroup", {"tabGroup", "tabList"}},
        {"AXTable", {"table", "treeGrid"}},
        {"AXBusyIndicator", {"busyIndicator"}},
        {"AXColorWell", {"colorWell"}},
        {"AXColumn", {"column"}},
        {"AXComboBox", {"comboBox"}},
        {"AXDisclosureTriangle", {"disclosureTriangle"}},
        {"AXMenu", {"menu"}},
        {"AXMenuBar", {"menuBar"}},
        {"AXPopUpButton", {"popUpButton"}},
        {"AXRadioGroup", {"radioGroup"}},
        {"AXRuler", {"ruler"}},
        {"AXScrollBar", {"scrollBar"}},
        {"AXSlider", {"slider"}},
        {"AXValueIndicator", {"sliderThumb"}},
        {"AXIncrementor", {"spinButton"}},
        {"AXSplitter", {"splitter"}},
        {"AXToolbar", {"toolbar"}},
        {"AXWindow", {"window"}},
    };
    // Turns the groups inside out for lookup by renderer name: "link" and "imageMapLink" both lead
    // to "AXLink". A name listed in two groups would take the role of the later one.
    for (const auto& group : groups) {
      for (const char* name : group.names) {
        (*map)[name] = group.ns_role;
      }
    }
    return map;
  }();
  return *table;
}

// The handle comes through the node's helper, so a node detached from it can offer only a null
// handle. Callers must check the result.
platform::GLView* ViewOf(const OsrAXNode* node) {
  return platform::GLView::FromHandle(node->GetWindowHandle());
}

}  // namespace

std::string AxRoleToNSAxRole(const std::string& role) {
  auto it = RoleTable().find(role);
  return it == RoleTable().end() ? role : it->second;
}

OsrAXNodeObject::OsrAXNodeObject(OsrAXNode* node) : node_(node) {}

// This and the getters below test node_, because Detach clears it before the element is freed.
std::string OsrAXNodeObject::Role() const {
  return node_ ? AxRoleToNSAxRole(node_->AxRole()) : std::string();
}

std::string OsrAXNodeObject::Title() const {
  return node_ ? node_->AxName() : std::string();
}

std::string OsrAXNodeObject::Value() const {
  return node_ ? node_->AxValue() : std::string();
}

std::string OsrAXNodeObject::Description() const {
  return node_ ? node_->AxDescription() : std::string();
}

// Asking for children also creates their elements and records this node as their parent. That
// parent link is what OsrAXNode later climbs to place nodes of a hosted frame.
std::vector<platform::AccessibleElement*> OsrAXNodeObject::Children() {
  std::vector<platform::AccessibleElement*> kids;
  if (!node_) {
    return kids;
  }
  const int count = node_->GetChildCount();
  for (int i = 0; i < count; ++i) {
    // A child id may have no node in the mirror. It is skipped, so the list can be shorter than
    // GetChildCount.
    if (OsrAXNode* child = node_->ChildAtIndex(i)) {
      kids.push_back(child->GetNativeAccessibleObject(node_));
    }
  }
  return kids;
}

platform::AccessibleElement* OsrAXNodeObject::Parent() {
  return node_ ? node_->GetParentAccessibleObject() : nullptr;
}

CefRect OsrAXNodeObject::Bounds() const {
  return node_ ? node_->AxLocation() : CefRect();
}

std::vector<std::string> OsrAXNodeObject::ActionNames() const {
  return {kPressAction};
}

// Both actions are carried out as clicks, left for press and right for the menu. Other names are
// ignored.
void OsrAXNodeObject::PerformAction(const std::string& action) {
  if (action == kPressAction) {
    DoMouseClick(MBT_LEFT);
  } else if (action == kShowMenuAction) {
    DoMouseClick(MBT_RIGHT);
  }
}

// The click is aimed by position, so the page decides what lies under that point. The browser is
// checked first; it is null for a detached element, which also keeps node_ from being used below.
void OsrAXNodeObject::DoMouseClick(cef_mouse_button_type_t button) {
  CefRefPtr<CefBrowser> browser = node_ ? node_->GetBrowser() : nullptr;
  if (!browser) {
    return;
  }
  const CefRect rect = node_->AxLocation();
  CefMouseEvent event;
  // A node at (10, 20) sized 100 by 30 is clicked at (60, 35).
  event.x = rect.x + rect.width / 2;
  event.y = rect.y + rect.height / 2;
  event.modifiers = 0;
  // The third argument tells release from press: false sends the button down, true sends it up.
  // The page needs both, in this order, to see a click.
  browser->GetHost()->SendMouseClickEvent(event, button, false, 1);
  browser->GetHost()->SendMouseClickEvent(event, button, true, 1);
}

// ---- The node's platform operations ----

OsrAXNodeObject* OsrAXNode::GetNativeAccessibleObject(OsrAXNode* parent) {
  // The parent is recorded only when the element is made; later calls return the same element and
  // ignore |parent|.
  if (!native_object_) {
    SetParent(parent);
    native_object_ = std::make_unique<OsrAXNodeObject>(this);
  }
  return native_object_.get();
}

OsrAXNodeObject* OsrAXNode::GetParentAccessibleObject() const {
  // Does not create the parent's element. The result is null for a node without a recorded parent,
  // and for one whose parent has not yet been asked for its own element.
  OsrAXNode* parent = GetParent();
  return parent ? parent->native_object_.get() : nullptr;
}

// Event names other than the four handled here post nothing. A changed text selection is reported
// as a changed value.
void OsrAXNode::NotifyAccessibilityEvent(const std::string& event_type) const {
  platform::GLView* view = ViewOf(this);
  if (!view) {
    return;
  }
  platform::AccessibleElement* element = native_object_.get();
  if (event_type == "focus") {
    view->PostAccessibilityNotification(
        element, platform::AccessibilityNotification::kFocusedUIElementChanged);
  } else if (event_type == "textChanged") {
    view->PostAccessibilityNotification(
        element, platform::AccessibilityNotification::kTitleChanged);
  } else if (event_type == "valueChanged" ||
             event_type == "textSelectionChanged") {
    view->PostAccessibilityNotification(
        element, platform::AccessibilityNotification::kValueChanged);
  }
}

void OsrAXNode::Destroy() {
  // A node whose element was never requested has nothing to announce and is simply deleted.
  if (native_object_) {
    if (platform::GLView* view = ViewOf(this)) {
      view->PostAccessibilityNotification(
          native_object_.get(),
          platform::AccessibilityNotification::kUIElementDestroyed);
      // Must come before the delete below, which frees the element along with the node.
      view->ForgetAccessibleElement(native_object_.get());
    }
    native_object_->Detach();
  }
  // The node must have come from CreateNode, which allocates it with new. The caller's pointer is
  // dead after this call, so any map entry for the node must not be used again.
  delete this;
}

}  // namespace client
