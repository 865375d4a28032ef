/*
 * Runs a find-in-page search from a row of views. Typing, Enter and the buttons lead to Search,
 * which asks the delegate for the current page and starts or continues the engine's find there;
 * OnFindResult then writes the count into the label. searched_ and searched_text_ describe the
 * open search and decide whether a request continues it or starts afresh. StopSearch clears both
 * together. The views are built on the first GetPanel call and dropped by Destroy.
 */
#include "pennyloom/browser/window/find_bar.h"

#include "include/views/cef_box_layout.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/views_style.h"
#include "pennyloom/browser/commands/key_codes.h"

namespace client {

namespace {

using namespace key_codes;  // NOLINT

// Colors are ARGB; the leading FF makes them opaque.
constexpr cef_color_t kBarColor = 0xFFF0F2F5;
constexpr cef_color_t kFieldColor = 0xFFFFFFFF;
constexpr cef_color_t kTextColor = 0xFF202124;
constexpr cef_color_t kDimColor = 0xFF70757A;

CefRefPtr<CefLabelButton> MakeButton(CefButtonDelegate* delegate,
                                     const std::string& text,
                                     const std::string& tooltip) {
  CefRefPtr<CefLabelButton> button =
      CefLabelButton::CreateLabelButton(delegate, text);
  button->SetTooltipText(tooltip);
  // The button's text is a bare symbol, so assistive technology gets the tooltip's words instead.
  button->SetAccessibleName(tooltip);
  // A click then leaves the keyboard focus in the text field.
  button->SetFocusable(false);
  return button;
}

}  // namespace

FindBar::FindBar(Delegate* delegate) : delegate_(delegate) {}

CefRefPtr<CefPanel> FindBar::GetPanel() {
  if (!panel_) {
    Build();
  }
  return panel_;
}

void FindBar::Build() {
  panel_ = CefPanel::CreatePanel(nullptr);
  panel_->SetBackgroundColor(kBarColor);
  CefRefPtr<CefBoxLayout> layout =
      views_style::SetToCenteredRow(panel_, 6, CefInsets(4, 12, 4, 12));

  field_ = CefTextfield::CreateTextfield(this);
  field_->SetBackgroundColor(kFieldColor);
  field_->SetTextColor(kTextColor);
  field_->SetPlaceholderText("Find in page");
  field_->SetPlaceholderTextColor(kDimColor);
  field_->SetAccessibleName("Find in page");
  panel_->AddChildView(field_);
  // The field takes the row's spare width; the other views keep their own size.
  layout->SetFlexForView(field_, 1);

  matches_ = views_style::CreateDisplayLabel(this, "", kDimColor);
  // Reserves room for the count, so that short results don't shift the buttons as they change.
  matches_->SetMinimumSize(CefSize(60, 0));
  panel_->AddChildView(matches_);

  previous_ = MakeButton(this, "\u25B2", "Previous match");
  next_ = MakeButton(this, "\u25BC", "Next match");
  close_ = MakeButton(this, "\u2715", "Close find bar");
  panel_->AddChildView(previous_);
  panel_->AddChildView(next_);
  panel_->AddChildView(close_);

  // Matches the initial shown_ of false. Set directly, not through SetShown, so the delegate gets
  // no call while the bar is being built.
  panel_->SetVisible(false);
}

void FindBar::Show() {
  CEF_REQUIRE_UI_THREAD();
  if (!GetPanel()) {
    return;
  }
  // Has to come before RequestFocus, since a hidden view can't take the focus.
  SetShown(true);
  field_->RequestFocus();
  field_->SelectAll(/*reversed=*/false);
  // The page shown now may not be the one searched before.
  if (!GetText().empty()) {
    Search(/*forward=*/true, /*find_next=*/false);
  }
}

void FindBar::FindAgain(bool forward) {
  CEF_REQUIRE_UI_THREAD();
  if (GetText().empty()) {
    Show();
    return;
  }
  // Hide cleared searched_text_, so on reopening the bar Search finds a different text and starts
  // a new search despite find_next being true. The focus isn't moved here.
  if (!shown_) {
    SetShown(true);
  }
  Search(forward, /*find_next=*/true);
}

void FindBar::Close() {
  CEF_REQUIRE_UI_THREAD();
  // Copied first because Hide ends the search and clears searched_. When no search was open, the
  // focus stays where it is.
  CefRefPtr<CefBrowser> searched = searched_;
  Hide();
  // The keys go back to the page that was searched.
  if (searched) {
    searched->GetHost()->SetFocus(true);
  }
}

void FindBar::Hide() {
  CEF_REQUIRE_UI_THREAD();
  // Runs even if the bar is already hidden; the delegate hears of it only when visibility really
  // changes.
  StopSearch();
  if (shown_) {
    SetShown(false);
  }
}

void FindBar::Destroy() {
  CEF_REQUIRE_UI_THREAD();
  // Only references are dropped: neither the browser nor the delegate is called. Afterwards the
  // text getters return empty strings and SetShown does nothing.
  searched_ = nullptr;
  searched_text_.clear();
  shown_ = false;
  panel_ = nullptr;
  field_ = nullptr;
  matches_ = nullptr;
  previous_ = nullptr;
  next_ = nullptr;
  close_ = nullptr;
}

std::string FindBar::GetMatchText() const {
  return matches_ ? matches_->GetText().ToString() : std::string();
}

std::string FindBar::GetText() const {
  return field_ ? field_->GetText().ToString() : std::string();
}

void FindBar::SetShown(bool shown) {
  if (!panel_) {
    return;
  }
  // Set before the delegate is called, so IsShown already gives the new value during its layout.
  shown_ = shown;
  panel_->SetVisible(shown);
  delegate_->OnFindBarVisibilityChanged();
}

void FindBar::Search(bool forward, bool find_next) {
  const std::string text = GetText();
  CefRefPtr<CefBrowser> target = delegate_->GetFindTarget();
  // Ends the search in the old page before moving on. This also empties searched_text_, so "cat"
  // searched in one page and then in another fails the comparison below and begins as a new
  // search.
  if (searched_ && (!target || !target->IsSame(searched_))) {
    StopSearch();
  }
  // Emptying the field lands here too, which removes the highlights and the count.
  if (text.empty() || !target) {
    StopSearch();
    return;
  }
  // A new text starts over from the top of the page.
  if (text != searched_text_) {
    find_next = false;
  }
  searched_ = target;
  searched_text_ = text;
  target->GetHost()->Find(text, forward, /*matchCase=*/false, find_next);
}

void FindBar::StopSearch() {
  if (searched_) {
    searched_->GetHost()->StopFinding(/*clearSelection=*/true);
  }
  searched_ = nullptr;
  searched_text_.clear();
  SetMatchText(std::string());
}

void FindBar::SetMatchText(const std::string& text) {
  if (matches_) {
    matches_->SetText(text);
  }
}

void FindBar::OnFindResult(CefRefPtr<CefBrowser> browser,
                           int identifier,
                           int count,
                           const CefRect& selectionRect,
                           int activeMatchOrdinal,
                           bool finalUpdate) {
  CEF_REQUIRE_UI_THREAD();
  // Reports of a page no longer searched are stale.
  if (!searched_ || !browser || !browser->IsSame(searched_)) {
    return;
  }
  // Match 2 of 5 shows as "2/5". With no matches the ordinal is ignored and "0/0" is shown.
  // Interim reports are shown as well as the final one.
  SetMatchText(std::to_string(count ? activeMatchOrdinal : 0) + "/" +
               std::to_string(count));
}

bool FindBar::OnKeyEvent(CefRefPtr<CefTextfield> textfield,
                         const CefKeyEvent& event) {
  CEF_REQUIRE_UI_THREAD();
  // One key press produces several events; acting on the raw key down alone handles it once.
  if (event.type != KEYEVENT_RAWKEYDOWN) {
    return false;
  }
  if (event.windows_key_code == kKeyReturn) {
    Search(/*forward=*/!(event.modifiers & EVENTFLAG_SHIFT_DOWN),
           /*find_next=*/true);
    return true;
  }
  if (event.windows_key_code == kKeyEscape) {
    Close();
    return true;
  }
  return false;
}

void FindBar::OnAfterUserAction(CefRefPtr<CefTextfield> textfield) {
  CEF_REQUIRE_UI_THREAD();
  // Each change of the text searches again from the top.
  if (GetText() != searched_text_) {
    Search(/*forward=*/true, /*find_next=*/false);
  }
}

void FindBar::OnButtonPressed(CefRefPtr<CefButton> button) {
  CEF_REQUIRE_UI_THREAD();
  if (button->IsSame(previous_)) {
    FindAgain(/*forward=*/false);
  } else if (button->IsSame(next_)) {
    FindAgain(/*forward=*/true);
  } else if (button->IsSame(close_)) {
    Close();
  }
}

}  // namespace client
