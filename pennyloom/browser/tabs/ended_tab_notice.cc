/*
 * Shows a notice in place of a tab's page whose renderer has ended: a heading, the reason and a
 * reload button. The panel is built on first request and starts hidden; Show fills in the reason
 * and reveals it, Hide conceals it for later use, and a press of the button goes to the delegate.
 * Destroy is final: after it no panel is built again.
 */
#include "pennyloom/browser/tabs/ended_tab_notice.h"

#include "include/views/cef_box_layout.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/views_style.h"

namespace client {

namespace {

constexpr char kHeading[] = "This tab's page has stopped";
constexpr char kHowToReload[] = "Reload it with the button below or F5.";
constexpr char kReloadLabel[] = "Reload";

// Colors are ARGB, and the leading FF makes each one opaque.
constexpr cef_color_t kBackgroundColor = 0xFFFFFFFF;
constexpr cef_color_t kHeadingColor = 0xFF202124;
constexpr cef_color_t kTextColor = 0xFF5F6368;
constexpr cef_color_t kButtonColor = 0xFFE8F0FE;
constexpr cef_color_t kButtonTextColor = 0xFF1A56C4;

}  // namespace

EndedTabNotice::EndedTabNotice(Delegate* delegate) : delegate_(delegate) {}

// static
std::string EndedTabNotice::ReasonFor(cef_termination_status_t status) {
  switch (status) {
    case TS_PROCESS_WAS_KILLED:
      return "Its renderer process was ended.";
    case TS_PROCESS_CRASHED:
      return "Its renderer process crashed.";
    case TS_PROCESS_OOM:
      return "Its renderer process ran out of memory.";
    case TS_LAUNCH_FAILED:
      return "Its renderer process could not start.";
    default:
      return "Its renderer process ended unexpectedly.";
  }
}

CefRefPtr<CefPanel> EndedTabNotice::GetPanel() {
  // Without the destroyed_ test, a late call would build a new panel after Destroy; instead it
  // gets null, which Show checks for.
  if (!panel_ && !destroyed_) {
    Build();
  }
  return panel_;
}

void EndedTabNotice::Build() {
  panel_ = CefPanel::CreatePanel(nullptr);
  panel_->SetBackgroundColor(kBackgroundColor);
  CefBoxLayoutSettings column;
  // The main axis is now vertical, so the views stack 12 apart and are centred in both directions.
  column.horizontal = false;
  column.between_child_spacing = 12;
  column.main_axis_alignment = CEF_AXIS_ALIGNMENT_CENTER;
  column.cross_axis_alignment = CEF_AXIS_ALIGNMENT_CENTER;
  panel_->SetToBoxLayout(column);

  heading_ = views_style::CreateDisplayLabel(this, kHeading, kHeadingColor);
  heading_->SetFontList("sans-serif, Bold 18px");
  panel_->AddChildView(heading_);
  // The text stays empty because the status is known only when Show is called.
  reason_ = views_style::CreateDisplayLabel(this, "", kTextColor);
  panel_->AddChildView(reason_);
  reload_ = CefLabelButton::CreateLabelButton(this, kReloadLabel);
  reload_->SetBackgroundColor(kButtonColor);
  reload_->SetEnabledTextColors(kButtonTextColor);
  reload_->SetMinimumSize(CefSize(96, 32));
  reload_->SetID(kReloadId);
  reload_->SetAccessibleName(kReloadLabel);
  reload_->SetTooltipText("Reload this page (F5)");
  panel_->AddChildView(reload_);
  panel_->SetVisible(false);
}

void EndedTabNotice::Show(cef_termination_status_t status) {
  CEF_REQUIRE_UI_THREAD();
  if (!GetPanel()) {
    return;
  }
  // For TS_PROCESS_OOM this reads "Its renderer process ran out of memory. Reload it with the
  // button below or F5."
  reason_->SetText(ReasonFor(status) + " " + kHowToReload);
  shown_ = true;
  panel_->SetVisible(true);
}

void EndedTabNotice::Hide() {
  CEF_REQUIRE_UI_THREAD();
  shown_ = false;
  // Tests panel_ directly rather than through GetPanel, so hiding a notice that was never shown
  // builds nothing.
  if (panel_ && panel_->IsVisible()) {
    panel_->SetVisible(false);
  }
}

void EndedTabNotice::FocusReload() {
  CEF_REQUIRE_UI_THREAD();
  if (shown_ && reload_) {
    reload_->RequestFocus();
  }
}

bool EndedTabNotice::HasFocus() const {
  // Only the button counts, as it is the view FocusReload gives the focus to.
  return shown_ && reload_ && reload_->HasFocus();
}

std::string EndedTabNotice::GetText() const {
  // A hidden notice gives an empty string, though its labels still hold their last text.
  if (!shown_ || !panel_) {
    return std::string();
  }
  return heading_->GetText().ToString() + "\n" + reason_->GetText().ToString() +
         "\n" + reload_->GetText().ToString();
}

void EndedTabNotice::Destroy() {
  CEF_REQUIRE_UI_THREAD();
  destroyed_ = true;
  // With the delegate and button cleared, a press that still arrives does nothing.
  delegate_ = nullptr;
  shown_ = false;
  panel_ = nullptr;
  heading_ = nullptr;
  reason_ = nullptr;
  reload_ = nullptr;
}

void EndedTabNotice::OnButtonPressed(CefRefPtr<CefButton> button) {
  CEF_REQUIRE_UI_THREAD();
  // IsSame compares the underlying views, since two CEF references to one view need not be equal
  // pointers.
  if (delegate_ && reload_ && button->IsSame(reload_)) {
    delegate_->OnEndedTabReload();
  }
}

}  // namespace client
