// A view that holds child views and lays them out. A new panel has a fill
// layout.

#ifndef CEF_INCLUDE_VIEWS_CEF_PANEL_H_
#define CEF_INCLUDE_VIEWS_CEF_PANEL_H_

#include "include/views/cef_box_layout.h"
#include "include/views/cef_fill_layout.h"
#include "include/views/cef_layout.h"
#include "include/views/cef_panel_delegate.h"
#include "include/views/cef_view.h"

class CefWindow;

class CefPanel : public CefView {
 public:
  // Creates a panel; |delegate| may be null.
  static CefRefPtr<CefPanel> CreatePanel(CefRefPtr<CefPanelDelegate> delegate);

  virtual CefRefPtr<CefWindow> AsWindow() = 0;

  virtual CefRefPtr<CefFillLayout> SetToFillLayout() = 0;
  virtual CefRefPtr<CefBoxLayout> SetToBoxLayout(
      const CefBoxLayoutSettings& settings) = 0;
  virtual CefRefPtr<CefLayout> GetLayout() = 0;
  // Lays the children out now.
  virtual void Layout() = 0;

  // Adds |view| as the last child. A view has at most one parent: adding a
  // view that already has one fails a debug check and is ignored.
  virtual void AddChildView(CefRefPtr<CefView> view) = 0;
  virtual void AddChildViewAt(CefRefPtr<CefView> view, int index) = 0;
  // Moves child |view| to |index|; -1 moves it to the end.
  virtual void ReorderChildView(CefRefPtr<CefView> view, int index) = 0;
  virtual void RemoveChildView(CefRefPtr<CefView> view) = 0;
  virtual void RemoveAllChildViews() = 0;
  virtual size_t GetChildViewCount() = 0;
  virtual CefRefPtr<CefView> GetChildViewAt(int index) = 0;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_PANEL_H_
