/*
 * Shows waiting data notices and one notice about the current page in a hidden-by-default row of
 * text, action button and close button. Data notices arrive through the callback that TakeNotices
 * registers, gather in shown_texts_, and Update joins them with page_text_, which comes last.
 * SetShown applies the result and tells the delegate, so that the window can lay itself out.
 * GetPanel must have built the views before notices can be shown; Destroy drops the views and the
 * delegate, after which nothing is rebuilt.
 */
#include "pennyloom/browser/window/notice_bar.h"

#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/views_style.h"
#include "pennyloom/browser/data/data_notices.h"

namespace client {

namespace {

constexpr cef_color_t kBarColor = 0xFFFFF4D6;
constexpr cef_color_t kTextColor = 0xFF3C2F00;
// A label keeps to one line per line break: a notice (which names a path)
// is broken into lines of about this many characters to fit a window.
constexpr size_t kLineLength = 100;

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    // The separator goes in only once text holds something: {"a", "b"} gives "a\nb", while an
    // empty first line leaves no blank line.
    text += (text.empty() ? "" : "\n") + line;
  }
  return text;
}

// |text| broken after a space (or a "/" of a long path) before each line
// grows past kLineLength.
std::string Wrapped(const std::string& text) {
  std::string wrapped;
  size_t line_start = 0;
  // Position in wrapped just past the latest space or "/" of the current line; npos while the line
  // has none.
  size_t last_break = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    wrapped += text[i];
    if (text[i] == '\n') {
      line_start = wrapped.size();
      last_break = std::string::npos;
      continue;
    }
    if (text[i] == ' ' || text[i] == '/') {
      last_break = wrapped.size();
    }
    // With the last space at index 95, the 100th character triggers a break at 96, and the four
    // characters after it start the next line. A word without a break point runs on past the limit
    // until one comes.
    if (wrapped.size() - line_start >= kLineLength &&
        last_break != std::string::npos && last_break > line_start) {
      wrapped.insert(last_break, "\n");
      // Skips the inserted newline, so that it does not count towards the new line's length.
      line_start = last_break + 1;
      last_break = std::string::npos;
    }
  }
  return wrapped;
}

}  // namespace

NoticeBar::NoticeBar(Delegate* delegate) : delegate_(delegate) {}

CefRefPtr<CefPanel> NoticeBar::GetPanel() {
  // The delegate test keeps a call after Destroy from building a second panel.
  if (!panel_ && delegate_) {
    Build();
  }
  return panel_;
}

void NoticeBar::Build() {
  panel_ = CefPanel::CreatePanel(nullptr);
  panel_->SetBackgroundColor(kBarColor);
  views_style::SetToCenteredRow(panel_, 8, CefInsets(6, 12, 6, 12));
  text_ = views_style::CreateDisplayLabel(this, "", kTextColor);
  text_->SetAccessibleName("Notice about your data");
  text_->SetHorizontalAlignment(CEF_HORIZONTAL_ALIGNMENT_LEFT);
  views_style::AddFlexibleChildView(panel_, text_);
  action_ = CefLabelButton::CreateLabelButton(this, "");
  action_->SetFocusable(false);
  action_->SetVisible(false);
  panel_->AddChildView(action_);
  close_ = CefLabelButton::CreateLabelButton(this, "\u2715");
  close_->SetTooltipText("Close notice");
  close_->SetAccessibleName("Close notice");
  close_->SetFocusable(false);
  panel_->AddChildView(close_);
  panel_->SetVisible(false);
}

void NoticeBar::TakeNotices() {
  CEF_REQUIRE_UI_THREAD();
  if (!GetPanel()) {
    return;
  }
  // The callback owns a reference, so the bar outlives its window for as long as the callback is
  // kept; ShowPending then finds no panel.
  CefRefPtr<NoticeBar> bar(this);
  data_notices::SetShowCallback([bar] { bar->ShowPending(); });
}

void NoticeBar::ShowPending() {
  CEF_REQUIRE_UI_THREAD();
  if (!panel_) {
    return;  // The window went: the notices wait for the next one.
  }
  std::vector<std::string> texts = data_notices::TakePending();
  if (texts.empty()) {
    return;
  }
  shown_texts_.insert(shown_texts_.end(), texts.begin(), texts.end());
  Update();
}

void NoticeBar::SetPageNotice(const std::string& text,
                              const std::string& action) {
  CEF_REQUIRE_UI_THREAD();
  // An unchanged notice causes no new layout. Closing the bar clears page_text_, so the same
  // notice can be shown again later.
  if (!panel_ ||
      (text == page_text_ && action == action_->GetText().ToString())) {
    return;
  }
  page_text_ = text;
  action_->SetText(action);
  action_->SetAccessibleName(action);
  action_->SetVisible(!text.empty() && !action.empty());
  Update();
}

void NoticeBar::Update() {
  std::vector<std::string> lines = shown_texts_;
  if (!page_text_.empty()) {
    lines.push_back(page_text_);
  }
  if (lines.empty()) {
    SetShown(false);
    return;
  }
  text_->SetText(Wrapped(JoinLines(lines)));
  // The tooltip keeps the notices unwrapped, with paths in one piece.
  text_->SetTooltipText(JoinLines(lines));
  SetShown(true);
}

void NoticeBar::Destroy() {
  CEF_REQUIRE_UI_THREAD();
  delegate_ = nullptr;
  shown_ = false;
  panel_ = nullptr;
  text_ = nullptr;
  action_ = nullptr;
  close_ = nullptr;
}

std::string NoticeBar::GetText() const {
  if (!shown_) {
    return std::string();
  }
  std::vector<std::string> lines = shown_texts_;
  if (!page_text_.empty()) {
    lines.push_back(page_text_);
  }
  return JoinLines(lines);
}

void NoticeBar::OnButtonPressed(CefRefPtr<CefButton> button) {
  CEF_REQUIRE_UI_THREAD();
  // The delegate may take the page notice away (and the bar) meanwhile.
  CefRefPtr<NoticeBar> keep_alive(this);
  if (action_ && button->IsSame(action_) && delegate_) {
    delegate_->OnPageNoticeAction();
    return;
  }
  if (close_ && button->IsSame(close_)) {
    // Read before the texts are cleared, because the delegate is told last, when the bar is
    // already empty and hidden.
    const bool had_page_notice = !page_text_.empty();
    shown_texts_.clear();
    page_text_.clear();
    action_->SetVisible(false);
    SetShown(false);
    if (had_page_notice && delegate_) {
      delegate_->OnPageNoticeClosed();
    }
  }
}

void NoticeBar::SetShown(bool shown) {
  if (!panel_) {
    return;
  }
  shown_ = shown;
  panel_->SetVisible(shown);
  // Told even if the visibility stays the same, since Update may have changed the number of lines.
  if (delegate_) {
    delegate_->OnNoticeBarVisibilityChanged();
  }
}

}  // namespace client
