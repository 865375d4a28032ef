/*
 * Runs the event loop on behalf of the tests and turns framework callbacks into data they can
 * check. Most delegate callbacks append a "Name:Callback" entry to an EventLog owned by the test,
 * so entries from several delegates sharing one log show their relative order. Accelerators and
 * key events go into vectors of the window delegate instead. The delegates hold the log by plain
 * pointer, so it must outlive them or at least their last callback.
 */
#include "views_test_util.h"

#include "support/engine_loop.h"

namespace views_test {

bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
  return test_support::RunQtEventsUntil(done, timeout_ms);
}

// Several rounds give work posted during one round a chance to run in the next. None of them
// waits, so work due later can remain; use WaitFor for a definite condition.
void Settle() {
  for (int i = 0; i < 5; ++i)
    test_support::RunQtEventsOnce(/*wait_ms=*/0);
}

// Lets tests compare positions to check order. A missing entry gives -1, which sorts before every
// real index, so check that the entry is present first.
int EventLog::IndexOf(const std::string& entry) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i] == entry)
      return static_cast<int>(i);
  }
  return -1;
}

// The log is optional: layout tests create delegates only for their preferred size and pass none.
void SizedViewDelegate::Log(const std::string& what) {
  if (log_)
    log_->Add(name_ + ":" + what);
}

void SizedViewDelegate::OnParentViewChanged(CefRefPtr<CefView> view,
                                            bool added,
                                            CefRefPtr<CefView> parent) {
  Log(added ? "ParentAdded" : "ParentRemoved");
}

void SizedViewDelegate::OnChildViewChanged(CefRefPtr<CefView> view,
                                           bool added,
                                           CefRefPtr<CefView> child) {
  Log(added ? "ChildAdded" : "ChildRemoved");
}

void SizedViewDelegate::OnWindowChanged(CefRefPtr<CefView> view, bool added) {
  Log(added ? "WindowAdded" : "WindowRemoved");
}

void SizedViewDelegate::OnLayoutChanged(CefRefPtr<CefView> view,
                                        const CefRect& new_bounds) {
  Log("LayoutChanged");
}

void SizedViewDelegate::OnThemeChanged(CefRefPtr<CefView> view) {
  Log("ThemeChanged");
}

void RecordingWindowDelegate::OnWindowCreated(CefRefPtr<CefWindow> created) {
  log_->Add("Window:OnWindowCreated");
  // Stored before the hook runs, so on_created can already use the window field. The hook is where
  // tests add views and accelerators; an empty one is skipped, as calling it would throw.
  window = created;
  if (on_created)
    on_created(created);
}

void RecordingWindowDelegate::OnWindowClosing(CefRefPtr<CefWindow> closing) {
  log_->Add("Window:OnWindowClosing");
}

void RecordingWindowDelegate::OnWindowDestroyed(
    CefRefPtr<CefWindow> destroyed) {
  log_->Add("Window:OnWindowDestroyed");
  // Drops the reference taken in OnWindowCreated, so the delegate does not keep a destroyed window
  // alive.
  window = nullptr;
}

void RecordingWindowDelegate::OnWindowChanged(CefRefPtr<CefView> view,
                                              bool added) {
  log_->Add(added ? "Window:WindowAdded" : "Window:WindowRemoved");
}

// Null means no parent window; the two menu outputs keep the values the caller gave them.
CefRefPtr<CefWindow> RecordingWindowDelegate::GetParentWindow(
    CefRefPtr<CefWindow> w,
    bool* is_menu,
    bool* can_activate_menu) {
  log_->Add("Window:GetParentWindow");
  return nullptr;
}

// The answer is read from the field when the framework asks, so a test must set initial_bounds
// before creating the window. The same goes for frameless.
CefRect RecordingWindowDelegate::GetInitialBounds(CefRefPtr<CefWindow> w) {
  log_->Add("Window:GetInitialBounds");
  return initial_bounds;
}

cef_show_state_t RecordingWindowDelegate::GetInitialShowState(
    CefRefPtr<CefWindow> w) {
  log_->Add("Window:GetInitialShowState");
  return CEF_SHOW_STATE_NORMAL;
}

bool RecordingWindowDelegate::IsFrameless(CefRefPtr<CefWindow> w) {
  log_->Add("Window:IsFrameless");
  return frameless;
}

bool RecordingWindowDelegate::CanResize(CefRefPtr<CefWindow> w) {
  log_->Add("Window:CanResize");
  return true;
}

bool RecordingWindowDelegate::CanClose(CefRefPtr<CefWindow> w) {
  log_->Add("Window:CanClose");
  return can_close;
}

// Returns true to report the command as handled, whatever its id. Repeated runs add repeated
// entries, which lets tests count them.
bool RecordingWindowDelegate::OnAccelerator(CefRefPtr<CefWindow> w,
                                            int command_id) {
  accelerators.push_back(command_id);
  return true;
}

bool RecordingWindowDelegate::IsAcceleratorRepeatable(CefRefPtr<CefWindow> w,
                                                      int command_id) {
  return repeatable_accelerators.count(command_id) > 0;
}

// Returns false so that recording a key does not consume it.
bool RecordingWindowDelegate::OnKeyEvent(CefRefPtr<CefWindow> w,
                                         const CefKeyEvent& event) {
  key_events.push_back(event);
  return false;
}

cef_runtime_style_t RecordingWindowDelegate::GetWindowRuntimeStyle() {
  log_->Add("Window:GetWindowRuntimeStyle");
  return CEF_RUNTIME_STYLE_ALLOY;
}

void CloseAndWait(CefRefPtr<CefWindow> window) {
  // Makes the call harmless in a teardown where no window was created or the test has already
  // closed it.
  if (!window || window->IsClosed())
    return;
  window->Close();
  // The lambda holds its own reference, so IsClosed can still be asked after the delegate has let
  // go of the window.
  WaitFor([window]() { return window->IsClosed(); });
}

}  // namespace views_test
