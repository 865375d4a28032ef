/*
 * Shows suggestion rows in an overlay on the parent window and keeps track of the selected one.
 * SetSuggestions() refills rows_panel_, PositionBelowView() sizes the list by its row count, and
 * Show() and Hide() apply visible_ to both the panel and the overlay. HandleEnter() and
 * OnSuggestionClicked() both end in ExecuteSelection(), which reports the row's data to the
 * delegate. The parent window must be set before attaching or positioning, as both do nothing
 * without it.
 */
#include "pennyloom/browser/omnibar/pennyloom_omnibar_dropdown.h"

#include <algorithm>

#include "include/views/cef_box_layout.h"

namespace client {

namespace {

constexpr cef_color_t kDropdownColor = 0xFF292A2D;
constexpr int kVerticalInsets = 4;
constexpr int kGapBelowView = 4;

}  // namespace

PennyloomOmnibarDropdown::PennyloomOmnibarDropdown(Delegate* delegate)
    : delegate_(delegate) {}

CefRefPtr<CefPanel> PennyloomOmnibarDropdown::Create() {
  panel_ = CefPanel::CreatePanel(this);
  panel_->SetBackgroundColor(kDropdownColor);
  CefBoxLayoutSettings settings;
  settings.horizontal = false;
  settings.inside_border_insets =
      CefInsets(kVerticalInsets, 0, kVerticalInsets, 0);
  panel_->SetToBoxLayout(settings);

  rows_panel_ = CefPanel::CreatePanel(nullptr);
  rows_panel_->SetBackgroundColor(kDropdownColor);
  CefBoxLayoutSettings rows_settings;
  rows_settings.horizontal = false;
  rows_panel_->SetToBoxLayout(rows_settings);
  panel_->AddChildView(rows_panel_);

  panel_->SetVisible(false);
  visible_ = false;
  return panel_;
}

void PennyloomOmnibarDropdown::SetParentWindow(
    CefRefPtr<CefWindow> parent_window) {
  parent_window_ = parent_window;
}

void PennyloomOmnibarDropdown::SetSuggestions(
    const std::vector<OmnibarSuggestionData>& suggestions) {
  if (rows_panel_) {
    // Removing a view shifts the others down, so index 0 is taken until none is left.
    while (rows_panel_->GetChildViewCount() > 0) {
      rows_panel_->RemoveChildView(rows_panel_->GetChildViewAt(0));
    }
  }
  rows_.clear();
  selected_index_ = -1;

  const size_t count =
      std::min<size_t>(suggestions.size(), kMaxVisibleSuggestions);
  for (size_t i = 0; i < count; ++i) {
    CefRefPtr<PennyloomOmnibarSuggestion> row =
        new PennyloomOmnibarSuggestion(static_cast<int>(i), suggestions[i]);
    CefRefPtr<CefPanel> row_panel = row->Create();
    if (rows_panel_) {
      rows_panel_->AddChildView(row_panel);
    }
    rows_.push_back(row);
  }
  if (!rows_.empty()) {
    // With the first row selected from the start, Enter works without an arrow key before it.
    selected_index_ = 0;
    rows_[0]->SetSelected(true);
  }
  if (rows_panel_) {
    rows_panel_->Layout();
    panel_->Layout();
  }
}

bool PennyloomOmnibarDropdown::IsAttachedToWindow() const {
  // A controller can outlive its overlay, so holding a pointer is not enough; it must also be
  // valid before it is used.
  return controller_ && controller_->IsValid();
}

void PennyloomOmnibarDropdown::AttachToParentWindow() {
  if (!panel_ || !parent_window_ || IsAttachedToWindow()) {
    return;
  }
  controller_ = parent_window_->AddOverlayView(panel_, CEF_DOCKING_MODE_CUSTOM,
                                               /*can_activate=*/false);
  // The overlay takes over the present visibility, so a list shown before it was attached appears
  // now and a hidden one stays hidden.
  controller_->SetVisible(visible_);
}

void PennyloomOmnibarDropdown::Detach() {
  if (IsAttachedToWindow()) {
    controller_->Destroy();
  }
  controller_ = nullptr;
}

void PennyloomOmnibarDropdown::ApplyVisibility() {
  panel_->SetVisible(visible_);
  if (IsAttachedToWindow()) {
    controller_->SetVisible(visible_);
  }
}

void PennyloomOmnibarDropdown::Show() {
  if (!panel_) {
    return;
  }
  visible_ = true;
  ApplyVisibility();
}

void PennyloomOmnibarDropdown::Hide() {
  if (!panel_) {
    return;
  }
  visible_ = false;
  ApplyVisibility();
  // With no row selected, HandleEnter() returns false until the next SetSuggestions() or arrow
  // key.
  selected_index_ = -1;
}

void PennyloomOmnibarDropdown::PositionBelowView(CefRefPtr<CefView> view) {
  if (!panel_ || !view || !parent_window_) {
    return;
  }
  const CefRect view_bounds = view->GetBoundsInScreen();
  const CefRect window_bounds = parent_window_->GetBoundsInScreen();
  // Three rows take 3 * kRowHeight + 8 pixels, the 8 being the top and bottom insets; kMaxHeight
  // caps the result.
  const int height =
      std::min(GetRowCount() * PennyloomOmnibarSuggestion::kRowHeight +
                   2 * kVerticalInsets,
               kMaxHeight);
  // Both rectangles are in screen coordinates, and subtracting the window's origin makes the
  // result relative to it. A 600x36 view at (120, 80) in a window at (100, 50) puts the list at x
  // = 20, y = 80 + 36 - 50 + 4 = 70, 600 wide.
  const CefRect bounds(
      view_bounds.x - window_bounds.x,
      view_bounds.y + view_bounds.height - window_bounds.y + kGapBelowView,
      view_bounds.width, height);
  if (IsAttachedToWindow()) {
    controller_->SetBounds(bounds);
  } else {
    panel_->SetBounds(bounds);
  }
}

bool PennyloomOmnibarDropdown::IsRow(int index) const {
  return index >= 0 && index < GetRowCount();
}

CefRefPtr<PennyloomOmnibarSuggestion> PennyloomOmnibarDropdown::GetRow(
    int index) const {
  return IsRow(index) ? rows_[index] : nullptr;
}

bool PennyloomOmnibarDropdown::HandleKeyDown() {
  if (rows_.empty()) {
    return false;
  }
  // Wraps at the end: of three rows, index 2 leads to 3, which is no row, and so to 0. With
  // nothing selected, -1 also leads to 0.
  UpdateSelection(IsRow(selected_index_ + 1) ? selected_index_ + 1 : 0);
  return true;
}

bool PennyloomOmnibarDropdown::HandleKeyUp() {
  if (rows_.empty()) {
    return false;
  }
  // Both the first row and no selection lead to the last row.
  UpdateSelection(selected_index_ > 0 ? selected_index_ - 1
                                      : GetRowCount() - 1);
  return true;
}

bool PennyloomOmnibarDropdown::HandleEnter() {
  if (!IsRow(selected_index_)) {
    return false;
  }
  ExecuteSelection(selected_index_);
  return true;
}

bool PennyloomOmnibarDropdown::HandleEscape() {
  if (!visible_) {
    return false;
  }
  Hide();
  return true;
}

void PennyloomOmnibarDropdown::UpdateSelection(int index) {
  if (index == selected_index_) {
    return;
  }
  if (IsRow(selected_index_)) {
    rows_[selected_index_]->SetSelected(false);
  }
  // An index outside the list is stored as well; then no row is highlighted and HandleEnter()
  // declines.
  selected_index_ = index;
  if (IsRow(index)) {
    rows_[index]->SetSelected(true);
  }
}

void PennyloomOmnibarDropdown::ExecuteSelection(int index) {
  if (!IsRow(index)) {
    return;
  }
  // The row goes with the next list; keep its data for the delegate.
  const OmnibarSuggestionData data = rows_[index]->GetData();
  if (delegate_) {
    delegate_->OnSuggestionSelected(data);
  }
  // PennyloomOmnibar has hidden the list by now and a second Hide() changes nothing; for another
  // delegate this call closes it.
  Hide();
}

CefSize PennyloomOmnibarDropdown::GetPreferredSize(CefRefPtr<CefView> view) {
  return CefSize(600, GetRowCount() * PennyloomOmnibarSuggestion::kRowHeight +
                          2 * kVerticalInsets);
}

CefSize PennyloomOmnibarDropdown::GetMinimumSize(CefRefPtr<CefView> view) {
  // Room for a single row with its insets, whatever the list holds.
  return CefSize(300,
                 PennyloomOmnibarSuggestion::kRowHeight + 2 * kVerticalInsets);
}

void PennyloomOmnibarDropdown::OnSuggestionClicked(int index) {
  ExecuteSelection(index);
}

void PennyloomOmnibarDropdown::OnSuggestionHovered(int index) {
  UpdateSelection(index);
}

}  // namespace client
