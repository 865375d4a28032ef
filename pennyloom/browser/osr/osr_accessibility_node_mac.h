#ifndef PENNYLOOM_BROWSER_OSR_OSR_ACCESSIBILITY_NODE_MAC_H_
#define PENNYLOOM_BROWSER_OSR_OSR_ACCESSIBILITY_NODE_MAC_H_

#include <string>
#include <vector>

#include "include/internal/cef_types.h"
#include "platform/gl_view.h"

namespace client {

class OsrAXNode;

// The element that presents one mirrored node to assistive technology. It
// outlives nothing: its node owns it, and detaches it before it goes.
class OsrAXNodeObject : public platform::AccessibleElement {
 public:
  explicit OsrAXNodeObject(OsrAXNode* node);

  OsrAXNode* node() const { return node_; }
  void Detach() { node_ = nullptr; }

  // A click with |button| at the middle of the node.
  void DoMouseClick(cef_mouse_button_type_t button);

  // platform::AccessibleElement:
  std::string Role() const override;
  std::string Title() const override;
  std::string Value() const override;
  std::string Description() const override;
  std::vector<platform::AccessibleElement*> Children() override;
  platform::AccessibleElement* Parent() override;
  CefRect Bounds() const override;
  std::vector<std::string> ActionNames() const override;
  void PerformAction(const std::string& action) override;
  bool IsValid() const override { return node_ != nullptr; }

 private:
  OsrAXNode* node_;
};

// The assistive-technology role of a renderer role name; names not in the
// table come back unchanged.
std::string AxRoleToNSAxRole(const std::string& role);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_OSR_OSR_ACCESSIBILITY_NODE_MAC_H_
