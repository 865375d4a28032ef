// Helpers of the Views tests: waiting on the loop and delegates that record
// what the framework tells them.

#ifndef PENNYLOOM_TESTS_VIEWS_VIEWS_TEST_UTIL_H_
#define PENNYLOOM_TESTS_VIEWS_VIEWS_TEST_UTIL_H_

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "include/views/cef_browser_view.h"
#include "include/views/cef_panel.h"
#include "include/views/cef_window.h"

namespace views_test {

// Runs the loop until |done| holds or |timeout_ms| passes.
bool WaitFor(const std::function<bool()>& done, int timeout_ms = 15000);
// Runs the loop until no posted work is left for a moment.
void Settle();

// A shared, ordered record of callbacks: "Name:Callback".
class EventLog {
 public:
  void Add(const std::string& entry) { entries_.push_back(entry); }
  const std::vector<std::string>& entries() const { return entries_; }
  // Index of the first entry equal to |entry|, or -1.
  int IndexOf(const std::string& entry) const;
  bool Contains(const std::string& entry) const { return IndexOf(entry) >= 0; }
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::string> entries_;
};

// A panel delegate with a fixed preferred size that logs its callbacks.
class SizedViewDelegate : public CefPanelDelegate {
 public:
  SizedViewDelegate(const std::string& name,
                    CefSize preferred,
                    EventLog* log = nullptr)
      : name_(name), preferred_(preferred), log_(log) {}

  CefSize GetPreferredSize(CefRefPtr<CefView> view) override {
    return preferred_;
  }
  void OnParentViewChanged(CefRefPtr<CefView> view,
                           bool added,
                           CefRefPtr<CefView> parent) override;
  void OnChildViewChanged(CefRefPtr<CefView> view,
                          bool added,
                          CefRefPtr<CefView> child) override;
  void OnWindowChanged(CefRefPtr<CefView> view, bool added) override;
  void OnLayoutChanged(CefRefPtr<CefView> view,
                       const CefRect& new_bounds) override;
  void OnThemeChanged(CefRefPtr<CefView> view) override;

  void set_preferred(CefSize size) { preferred_ = size; }

 private:
  void Log(const std::string& what);

  std::string name_;
  CefSize preferred_;
  EventLog* log_;
  IMPLEMENT_REFCOUNTING(SizedViewDelegate);
};

// A window delegate that logs every question and notification and answers
// from its fields.
class RecordingWindowDelegate : public CefWindowDelegate {
 public:
  explicit RecordingWindowDelegate(EventLog* log) : log_(log) {}

  std::function<void(CefRefPtr<CefWindow>)> on_created;
  bool frameless = false;
  bool can_close = true;
  CefRect initial_bounds = CefRect(100, 100, 400, 300);
  CefRefPtr<CefWindow> window;
  std::vector<int> accelerators;
  std::vector<CefKeyEvent> key_events;
  // The accelerators a held key's repeats run again.
  std::set<int> repeatable_accelerators;

  void OnWindowCreated(CefRefPtr<CefWindow> created) override;
  void OnWindowClosing(CefRefPtr<CefWindow> closing) override;
  void OnWindowDestroyed(CefRefPtr<CefWindow> destroyed) override;
  void OnWindowChanged(CefRefPtr<CefView> view, bool added) override;
  CefRefPtr<CefWindow> GetParentWindow(CefRefPtr<CefWindow> w,
                                       bool* is_menu,
                                       bool* can_activate_menu) override;
  CefRect GetInitialBounds(CefRefPtr<CefWindow> w) override;
  cef_show_state_t GetInitialShowState(CefRefPtr<CefWindow> w) override;
  bool IsFrameless(CefRefPtr<CefWindow> w) override;
  bool CanResize(CefRefPtr<CefWindow> w) override;
  bool CanClose(CefRefPtr<CefWindow> w) override;
  bool OnAccelerator(CefRefPtr<CefWindow> w, int command_id) override;
  bool IsAcceleratorRepeatable(CefRefPtr<CefWindow> w, int command_id) override;
  bool OnKeyEvent(CefRefPtr<CefWindow> w, const CefKeyEvent& event) override;
  cef_runtime_style_t GetWindowRuntimeStyle() override;

 private:
  EventLog* log_;
  IMPLEMENT_REFCOUNTING(RecordingWindowDelegate);
};

// Closes |window| and waits until it is gone.
void CloseAndWait(CefRefPtr<CefWindow> window);

}  // namespace views_test

#endif  // PENNYLOOM_TESTS_VIEWS_VIEWS_TEST_UTIL_H_
