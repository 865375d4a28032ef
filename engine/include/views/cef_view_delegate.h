// Delegate of a view: sizes, hierarchy and focus notifications.

#ifndef CEF_INCLUDE_VIEWS_CEF_VIEW_DELEGATE_H_
#define CEF_INCLUDE_VIEWS_CEF_VIEW_DELEGATE_H_

#include "include/cef_base.h"

class CefView;

// Implement to customise a view. All methods are called on the UI thread.
class CefViewDelegate : public virtual CefBaseRefCounted {
 public:
  // Preferred size of |view|; an empty size means the view's own.
  virtual CefSize GetPreferredSize(CefRefPtr<CefView> view) {
    return CefSize();
  }

  // Minimum size of |view|; an empty size means the view's own.
  virtual CefSize GetMinimumSize(CefRefPtr<CefView> view) { return CefSize(); }

  // Maximum size of |view|; an empty size means no maximum.
  virtual CefSize GetMaximumSize(CefRefPtr<CefView> view) { return CefSize(); }

  // Height |view| wants at |width|; 0 means the preferred height.
  virtual int GetHeightForWidth(CefRefPtr<CefView> view, int width) {
    return 0;
  }

  // |view| was added to (|added| true) or removed from |parent|.
  virtual void OnParentViewChanged(CefRefPtr<CefView> view,
                                   bool added,
                                   CefRefPtr<CefView> parent) {}

  // |child| was added to (|added| true) or removed from |view|.
  virtual void OnChildViewChanged(CefRefPtr<CefView> view,
                                  bool added,
                                  CefRefPtr<CefView> child) {}

  // |view| was added to (|added| true) or removed from a window.
  virtual void OnWindowChanged(CefRefPtr<CefView> view, bool added) {}

  // The layout of |view| changed; |new_bounds| are in parent coordinates.
  virtual void OnLayoutChanged(CefRefPtr<CefView> view,
                               const CefRect& new_bounds) {}

  virtual void OnFocus(CefRefPtr<CefView> view) {}
  virtual void OnBlur(CefRefPtr<CefView> view) {}

  // The theme of |view| changed: a good time to set its colours.
  virtual void OnThemeChanged(CefRefPtr<CefView> view) {}
};

#endif  // CEF_INCLUDE_VIEWS_CEF_VIEW_DELEGATE_H_
