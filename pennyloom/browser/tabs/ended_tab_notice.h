#ifndef PENNYLOOM_BROWSER_TABS_ENDED_TAB_NOTICE_H_
#define PENNYLOOM_BROWSER_TABS_ENDED_TAB_NOTICE_H_

#include <string>

#include "include/internal/cef_types.h"
#include "include/views/cef_button_delegate.h"
#include "include/views/cef_label_button.h"
#include "include/views/cef_panel.h"

namespace client {

// What a tab shows in place of its page once the page's renderer has ended
// and nothing loaded again: what happened, and how to load the page again
// (its Reload button, or F5). One per window, shown for the active tab
// only. UI thread only.
class EndedTabNotice : public CefButtonDelegate {
 public:
  class Delegate {
   public:
    // The user asked for the page again.
    virtual void OnEndedTabReload() = 0;

   protected:
    virtual ~Delegate() = default;
  };

  // The Reload button's view id, beside the window's own ids.
  static constexpr int kReloadId = 12360;

  explicit EndedTabNotice(Delegate* delegate);

  // The notice's view, made hidden on first use; null after Destroy().
  CefRefPtr<CefPanel> GetPanel();

  // Shows why the page ended, or hides the notice.
  void Show(cef_termination_status_t status);
  void Hide();
  bool IsShown() const { return shown_; }
  // Gives the keyboard to the Reload button (the page that had it is gone):
  // Space and F5 then reload.
  void FocusReload();
  bool HasFocus() const;
  // The notice's words, one line each; empty when hidden.
  std::string GetText() const;

  // Lets go of the views and the delegate: the window's views are going.
  void Destroy();

  // What the notice says for |status|: what happened and how to reload.
  static std::string ReasonFor(cef_termination_status_t status);

  // CefButtonDelegate:
  void OnButtonPressed(CefRefPtr<CefButton> button) override;

 private:
  void Build();

  Delegate* delegate_;
  CefRefPtr<CefPanel> panel_;
  CefRefPtr<CefLabelButton> heading_;
  CefRefPtr<CefLabelButton> reason_;
  CefRefPtr<CefLabelButton> reload_;
  bool shown_ = false;
  bool destroyed_ = false;

  IMPLEMENT_REFCOUNTING(EndedTabNotice);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_TABS_ENDED_TAB_NOTICE_H_
