#include "pennyloom/browser/window/notice_bar.h"

#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/data/data_notices.h"
#include "pennyloom/browser/window/views_style.h"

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
    text += (text.empty() ? "" : "\n") + line;
  }
  return text;
}

// |text| broken after a space (or a "/" of a long path) before each line
// grows past kLineLength.
std::string Wrapped(const std::string& text) {
  std::string wrapped;
  size_t line_start = 0;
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
    if (wrapped.size() - line_start >= kLineLength &&
        last_break != std::string::npos && last_break > line_start) {
      wrapped.insert(last_break, "\n");
      line_start = last_break + 1;
      last_break = std::string::npos;
    }
  }
  return wrapped;
}

}  // namespace

NoticeBar::NoticeBar(Delegate* delegate) : delegate_(delegate) {}

CefRefPtr<CefPanel> NoticeBar::GetPanel() {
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
  text_->SetText(Wrapped(JoinLines(shown_texts_)));
  text_->SetTooltipText(JoinLines(shown_texts_));
  SetShown(true);
}

void NoticeBar::Destroy() {
  CEF_REQUIRE_UI_THREAD();
  delegate_ = nullptr;
  shown_ = false;
  panel_ = nullptr;
  text_ = nullptr;
  close_ = nullptr;
}

std::string NoticeBar::GetText() const {
  return shown_ ? JoinLines(shown_texts_) : std::string();
}

void NoticeBar::OnButtonPressed(CefRefPtr<CefButton> button) {
  CEF_REQUIRE_UI_THREAD();
  if (close_ && button->IsSame(close_)) {
    shown_texts_.clear();
    SetShown(false);
  }
}

void NoticeBar::SetShown(bool shown) {
  if (!panel_) {
    return;
  }
  shown_ = shown;
  panel_->SetVisible(shown);
  if (delegate_) {
    delegate_->OnNoticeBarVisibilityChanged();
  }
}

}  // namespace client
