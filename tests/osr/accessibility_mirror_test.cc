// The accessibility mirror of windowless pages, fed with recorded sequences
// of the engine's tree and location changes, including malformed ones.

#include "gtest/gtest.h"
#include "include/cef_parser.h"
#include "pennyloom/browser/osr/osr_accessibility_helper.h"
#include "pennyloom/browser/osr/osr_accessibility_node_mac.h"

namespace client {
namespace {

CefRefPtr<CefValue> Json(const std::string& text) {
  CefRefPtr<CefValue> value = CefParseJSON(text, JSON_PARSER_RFC);
  EXPECT_TRUE(value) << text;
  return value;
}

// A page with a root (1) holding a button (2) and a frame host (3, its id
// sent as a string) whose frame tree "t2" has a link (10).
constexpr char kPage[] = R"({"ax_tree_id": "t1", "updates": [{
  "has_tree_data": true,
  "tree_data": {"focused_tree_id": "t1", "focus_id": 2},
  "nodes": [
    {"id": 1, "role": "document", "child_ids": [2, "3"],
     "location": {"x": 0, "y": 0, "width": 800, "height": 600}},
    {"id": 2, "role": "button",
     "location": {"x": 10, "y": 20, "width": 100, "height": 40},
     "attributes": {"name": "Buy", "value": "v", "description": "d"}},
    {"id": "3", "role": "iframe",
     "location": {"x": 100, "y": 200, "width": 300, "height": 300},
     "attributes": {"childTreeId": "t2", "scrollX": 0}}],
  "root_id": 1}]})";

constexpr char kFrame[] = R"({"ax_tree_id": "t2", "updates": [{
  "has_tree_data": true, "tree_data": {"parent_tree_id": "t1"},
  "nodes": [{"id": 10, "role": "link",
             "location": {"x": 5.9, "y": 6.2, "width": 50, "height": 10}}],
  "root_id": 10}]})";

TEST(AccessibilityMirrorTest, BuildsTreesWithFramesAndStringIds) {
  OsrAccessibilityHelper helper(Json(kPage), nullptr);
  helper.UpdateAccessibilityTree(Json(kFrame));

  OsrAXNode* root = helper.GetRootNode();
  ASSERT_TRUE(root);
  EXPECT_EQ(1, root->OsrAXNodeId());
  EXPECT_EQ(2, root->GetChildCount());
  OsrAXNode* host = root->ChildAtIndex(1);
  ASSERT_TRUE(host);
  EXPECT_EQ(3, host->OsrAXNodeId());
  EXPECT_EQ(host, helper.GetNode("t1", 3));
  // The frame's root is the host's last child.
  EXPECT_EQ(1, host->GetChildCount());
  OsrAXNode* link = host->ChildAtIndex(0);
  ASSERT_TRUE(link);
  EXPECT_EQ("t2", link->OsrAXTreeId());
  EXPECT_EQ(nullptr, host->ChildAtIndex(1));
  EXPECT_EQ(nullptr, root->ChildAtIndex(5));

  EXPECT_EQ(helper.GetNode("t1", 2), helper.GetFocusedNode());
  EXPECT_EQ("Buy", helper.GetNode("t1", 2)->AxName());

  // Placed relative to the node hosting its frame once the tree is walked.
  root->GetNativeAccessibleObject(nullptr)->Children();
  host->GetNativeAccessibleObject(root)->Children();
  EXPECT_EQ(CefRect(105, 206, 50, 10), link->AxLocation());
}

TEST(AccessibilityMirrorTest, UpdatesKeepOrResetFieldsAsSent) {
  OsrAccessibilityHelper helper(Json(kPage), nullptr);
  helper.UpdateAccessibilityTree(Json(R"({"ax_tree_id": "t1", "updates": [
    {"nodes": [{"id": 2, "attributes": {"scrollY": 5}}, "not a node", 7]},
    {"has_tree_data": false, "tree_data": {"focused_tree_id": "t1",
                                           "focus_id": 1}}]})"));
  OsrAXNode* button = helper.GetNode("t1", 2);
  EXPECT_EQ("Buy", button->AxName());
  EXPECT_EQ(CefPoint(0, 5), button->Scroll());
  EXPECT_EQ("button", button->AxRole());
  // Tree data with has_tree_data false is ignored.
  EXPECT_EQ(button, helper.GetFocusedNode());

  helper.UpdateAccessibilityLocation(Json(R"([
    {"ax_tree_id": "t1", "id": 2,
     "new_location": {"bounds": {"x": 1, "y": 2, "width": 3, "height": 4}}},
    {"ax_tree_id": "t1", "id": 99, "new_location": {"bounds": {}}},
    "junk"])"));
  EXPECT_EQ(CefRect(1, 2, 3, 4), button->Location());

  // Values of the wrong shape change nothing.
  helper.UpdateAccessibilityTree(Json("[1, 2]"));
  helper.UpdateAccessibilityTree(Json(R"({"ax_tree_id": "t1"})"));
  helper.UpdateAccessibilityLocation(Json(R"({"a": 1})"));
  EXPECT_EQ(3u, helper.node_count());
}

TEST(AccessibilityMirrorTest, ClearingTheRootAndTheFocusedNode) {
  OsrAccessibilityHelper helper(Json(kPage), nullptr);
  helper.UpdateAccessibilityTree(Json(kFrame));
  helper.UpdateAccessibilityTree(Json(R"({"ax_tree_id": "t1", "updates": [
    {"node_id_to_clear": 2}]})"));
  EXPECT_EQ(nullptr, helper.GetFocusedNode());
  EXPECT_EQ(nullptr, helper.GetNode("t1", 2));

  helper.UpdateAccessibilityTree(Json(R"({"ax_tree_id": "t1", "updates": [
    {"node_id_to_clear": "1"}]})"));
  EXPECT_EQ(nullptr, helper.GetRootNode());
  EXPECT_TRUE(helper.root_tree_id().empty());
  // The frame's tree stays; its root was only detached.
  EXPECT_TRUE(helper.GetTreeRootNode("t2"));
  EXPECT_EQ(1u, helper.node_count());
}

TEST(AccessibilityMirrorTest, CyclesInChildListsAndOffsetsEnd) {
  OsrAccessibilityHelper helper(Json(R"({"ax_tree_id": "c", "updates": [{
    "has_tree_data": true, "tree_data": {},
    "nodes": [
      {"id": 1, "child_ids": [2, 1], "offset_container_id": 2,
       "location": {"x": 1, "y": 1, "width": 1, "height": 1}},
      {"id": 2, "child_ids": [3, 2], "offset_container_id": 1,
       "location": {"x": 2, "y": 2, "width": 1, "height": 1}},
      {"id": 3, "child_ids": [1], "offset_container_id": 3}],
    "root_id": 1}]})"),
                                nullptr);
  // Offset containers that point at each other still give a place.
  const CefRect location = helper.GetNode("c", 1)->AxLocation();
  EXPECT_GT(location.x, 0);
  EXPECT_EQ(CefRect(0, 0, 0, 0), helper.GetNode("c", 3)->AxLocation());
  // Elements of a looping tree are made once each.
  auto kids =
      helper.GetRootNode()->GetNativeAccessibleObject(nullptr)->Children();
  EXPECT_EQ(2u, kids.size());

  helper.UpdateAccessibilityTree(Json(R"({"ax_tree_id": "c", "updates": [
    {"node_id_to_clear": 1}]})"));
  EXPECT_EQ(0u, helper.node_count());
}

TEST(AccessibilityMirrorTest, ReparentedNodeSurvivesItsOldParent) {
  OsrAccessibilityHelper helper(Json(kPage), nullptr);
  OsrAXNode* root = helper.GetRootNode();
  OsrAXNode* button = helper.GetNode("t1", 2);
  root->GetNativeAccessibleObject(nullptr)->Children();
  EXPECT_EQ(root, button->GetParent());

  // The button moves under the frame host; then its old parent goes.
  helper.UpdateAccessibilityTree(Json(R"({"ax_tree_id": "t1", "updates": [
    {"nodes": [{"id": 1, "child_ids": [3]}, {"id": 3, "child_ids": [2]}]},
    {"node_id_to_clear": 1}]})"));
  EXPECT_EQ(nullptr, helper.GetNode("t1", 1));
  EXPECT_EQ(nullptr, helper.GetNode("t1", 3));
  EXPECT_EQ(nullptr, helper.GetNode("t1", 2));

  // A node whose parent was cleared without it asks for its parent by id
  // and finds none.
  OsrAccessibilityHelper other(Json(kPage), nullptr);
  other.GetRootNode()->GetNativeAccessibleObject(nullptr)->Children();
  other.UpdateAccessibilityTree(Json(R"({"ax_tree_id": "t1", "updates": [
    {"nodes": [{"id": 1, "child_ids": ["3"]}]}, {"node_id_to_clear": 1}]})"));
  OsrAXNode* orphan = other.GetNode("t1", 2);
  ASSERT_TRUE(orphan);
  EXPECT_EQ(nullptr, orphan->GetParent());
  EXPECT_EQ(nullptr, orphan->GetParentAccessibleObject());
  EXPECT_EQ(CefRect(10, 20, 100, 40), orphan->AxLocation());
}

TEST(AccessibilityMirrorTest, ElementsAnswerForTheirNodesUntilCleared) {
  OsrAccessibilityHelper helper(Json(R"({"ax_tree_id": "e", "updates": [{
    "has_tree_data": true, "tree_data": {},
    "nodes": [{"id": 1, "role": "list", "child_ids": [2, 3, 4]},
              {"id": 2, "role": "image"}, {"id": 4, "role": "Image"}],
    "root_id": 1}]})"),
                                nullptr);
  OsrAXNodeObject* list =
      helper.GetRootNode()->GetNativeAccessibleObject(nullptr);
  EXPECT_EQ("AXList", list->Role());
  auto kids = list->Children();
  ASSERT_EQ(2u, kids.size());
  EXPECT_EQ("AXImage", kids[0]->Role());
  EXPECT_EQ("Image", kids[1]->Role());
  EXPECT_EQ(nullptr, list->Parent());
  EXPECT_EQ(list, kids[0]->Parent());
  EXPECT_EQ(std::vector<std::string>{"AXPress"}, list->ActionNames());

  // A cleared node takes its element with it; the list no longer counts it.
  helper.UpdateAccessibilityTree(Json(R"({"ax_tree_id": "e", "updates": [
    {"node_id_to_clear": 2}]})"));
  EXPECT_EQ(nullptr, helper.GetNode("e", 2));
  EXPECT_EQ(1u, list->Children().size());
}

TEST(AccessibilityMirrorTest, RoleTable) {
  const struct {
    const char* name;
    const char* role;
  } cases[] = {
      {"genericContainer", "AXGroup"},
      {"button", "AXButton"},
      {"menuButton", "AXButton"},
      {"textField", "AXTextField"},
      {"searchBox", "AXTextField"},
      {"tab", "AXRadioButton"},
      {"sliderThumb", "AXValueIndicator"},
      {"spinButton", "AXIncrementor"},
      {"ignored", "AXUnknown"},
      {"Button", "Button"},
      {"somethingNew", "somethingNew"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.role, AxRoleToNSAxRole(c.name)) << c.name;
  }
}

}  // namespace
}  // namespace client
