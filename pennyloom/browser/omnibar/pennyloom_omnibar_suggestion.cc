/*
 * Builds one row of a native suggestion list from a panel, a leading panel, a title and an
 * optional description, and recolours it when the selection changes. Create has to run before the
 * look can change, since it makes the views that ApplySelectionLook repaints. The object is the
 * delegate of the row panel and of its labels alike, so the size methods check which view is
 * asking.
 */
#include "pennyloom/browser/omnibar/pennyloom_omnibar_suggestion.h"

#include "include/views/cef_box_layout.h"
#include "pennyloom/browser/client/views_style.h"

namespace client {

namespace {

constexpr cef_color_t kRowColor = 0xFF292A2D;
constexpr cef_color_t kSelectedRowColor = 0xFF46494E;
constexpr cef_color_t kTitleColor = 0xFFE8EAED;
constexpr cef_color_t kDescriptionColor = 0xFF9AA0A6;

}  // namespace

PennyloomOmnibarSuggestion::PennyloomOmnibarSuggestion(
    int index,
    const OmnibarSuggestionData& data)
    : index_(index), data_(data) {}

CefRefPtr<CefPanel> PennyloomOmnibarSuggestion::Create() {
  row_panel_ = CefPanel::CreatePanel(this);
  row_panel_->SetBackgroundColor(kRowColor);
  CefRefPtr<CefBoxLayout> layout =
      views_style::SetToCenteredRow(row_panel_, 10, CefInsets(0, 12, 0, 12));

  leading_panel_ = CefPanel::CreatePanel(nullptr);
  leading_panel_->SetBackgroundColor(kRowColor);
  row_panel_->AddChildView(leading_panel_);

  title_label_ = views_style::CreateDisplayLabel(this, data_.text, kTitleColor);
  row_panel_->AddChildView(title_label_);
  // The title alone is given flex: it takes the spare width, and the description sits at the row's
  // end.
  layout->SetFlexForView(title_label_, 1);

  if (!data_.description.empty()) {
    description_label_ = views_style::CreateDisplayLabel(
        this, data_.description, kDescriptionColor);
    row_panel_->AddChildView(description_label_);
  }
  return row_panel_;
}

void PennyloomOmnibarSuggestion::SetSelected(bool selected) {
  if (selected == selected_) {
    return;
  }
  selected_ = selected;
  ApplySelectionLook();
}

void PennyloomOmnibarSuggestion::ApplySelectionLook() {
  if (!row_panel_) {
    return;
  }
  const cef_color_t background = selected_ ? kSelectedRowColor : kRowColor;
  row_panel_->SetBackgroundColor(background);
  // The leading panel has a background of its own and would stay in the old colour if only the row
  // were repainted.
  leading_panel_->SetBackgroundColor(background);
  title_label_->SetText(data_.text);
  if (description_label_) {
    description_label_->SetText(data_.description);
  }
  row_panel_->Layout();
}

// The row is also its labels' delegate: the sizes are the row panel's, and
// the labels keep the size of their text.
CefSize PennyloomOmnibarSuggestion::GetPreferredSize(CefRefPtr<CefView> view) {
  if (!IsRowPanel(view)) {
    return CefSize();
  }
  return CefSize(400, kRowHeight);
}

CefSize PennyloomOmnibarSuggestion::GetMinimumSize(CefRefPtr<CefView> view) {
  if (!IsRowPanel(view)) {
    return CefSize();
  }
  return CefSize(200, kRowHeight);
}

bool PennyloomOmnibarSuggestion::IsRowPanel(CefRefPtr<CefView> view) const {
  // row_panel_ is still null while CreatePanel runs in Create, so a size asked for that early is
  // the empty one.
  return row_panel_ && view && view->IsSame(row_panel_);
}

}  // namespace client
