// A layout that stacks children along one axis.

#ifndef CEF_INCLUDE_VIEWS_CEF_BOX_LAYOUT_H_
#define CEF_INCLUDE_VIEWS_CEF_BOX_LAYOUT_H_

#include "include/views/cef_layout.h"
#include "include/views/cef_views_types.h"

class CefView;

// Children with flex 0 get their preferred size along the main axis; the
// space left over is shared among the others in proportion to their flex.
class CefBoxLayout : public CefLayout {
 public:
  // Sets the flex of |view|, which must be a child of the layout's panel.
  virtual void SetFlexForView(CefRefPtr<CefView> view, int flex) = 0;
  // Gives |view| the layout's default flex again.
  virtual void ClearFlexForView(CefRefPtr<CefView> view) = 0;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_BOX_LAYOUT_H_
