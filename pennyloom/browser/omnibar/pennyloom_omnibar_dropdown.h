#ifndef PENNYLOOM_BROWSER_OMNIBAR_PENNYLOOM_OMNIBAR_DROPDOWN_H_
#define PENNYLOOM_BROWSER_OMNIBAR_PENNYLOOM_OMNIBAR_DROPDOWN_H_

#include <vector>

#include "include/views/cef_overlay_controller.h"
#include "include/views/cef_panel.h"
#include "include/views/cef_panel_delegate.h"
#include "include/views/cef_window.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_suggestion.h"

namespace client {

// The suggestion list of the native omnibar: a panel of at most eight rows
// attached to the window right below the omnibar, with a keyboard-driven
// selection. UI thread only.
class PennyloomOmnibarDropdown : public CefPanelDelegate,
                                 public PennyloomOmnibarSuggestion::Delegate {
 public:
  class Delegate {
   public:
    virtual void OnSuggestionSelected(const OmnibarSuggestionData& data) = 0;

   protected:
    virtual ~Delegate() = default;
  };

  static constexpr int kMaxVisibleSuggestions = 8;
  static constexpr int kMaxHeight = 360;

  explicit PennyloomOmnibarDropdown(Delegate* delegate);

  // Builds the panels, hidden, and answers the outer panel.
  CefRefPtr<CefPanel> Create();
  CefRefPtr<CefPanel> GetPanel() const { return panel_; }
  void SetParentWindow(CefRefPtr<CefWindow> parent_window);

  // Replaces every row with the first eight of |suggestions|; the first row
  // is selected.
  void SetSuggestions(const std::vector<OmnibarSuggestionData>& suggestions);
  void Show();
  void Hide();
  bool IsVisible() const { return visible_; }
  // Places the panel 4 pixels below |view|, as wide as it, in the parent
  // window's coordinates.
  void PositionBelowView(CefRefPtr<CefView> view);
  // The list floats over the window's content as an overlay, so showing it
  // never moves the page; false until attached.
  bool IsAttachedToWindow() const;
  void AttachToParentWindow();
  // Takes the overlay off the window (before the window goes).
  void Detach();

  // Each answers whether it handled the key.
  bool HandleKeyDown();
  bool HandleKeyUp();
  bool HandleEnter();
  bool HandleEscape();

  void UpdateSelection(int index);
  void ExecuteSelection(int index);

  int GetSelectedIndex() const { return selected_index_; }
  int GetRowCount() const { return static_cast<int>(rows_.size()); }
  CefRefPtr<PennyloomOmnibarSuggestion> GetRow(int index) const;

  // CefPanelDelegate:
  CefSize GetPreferredSize(CefRefPtr<CefView> view) override;
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override;

  // PennyloomOmnibarSuggestion::Delegate:
  void OnSuggestionClicked(int index) override;
  void OnSuggestionHovered(int index) override;

 private:
  bool IsRow(int index) const;
  void ApplyVisibility();

  Delegate* delegate_;  // Not owned.
  CefRefPtr<CefWindow> parent_window_;
  CefRefPtr<CefOverlayController> controller_;
  CefRefPtr<CefPanel> panel_;
  CefRefPtr<CefPanel> rows_panel_;
  std::vector<CefRefPtr<PennyloomOmnibarSuggestion>> rows_;
  int selected_index_ = -1;
  bool visible_ = false;

  IMPLEMENT_REFCOUNTING(PennyloomOmnibarDropdown);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_OMNIBAR_PENNYLOOM_OMNIBAR_DROPDOWN_H_
