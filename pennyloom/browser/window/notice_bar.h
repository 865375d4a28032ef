#ifndef PENNYLOOM_BROWSER_WINDOW_NOTICE_BAR_H_
#define PENNYLOOM_BROWSER_WINDOW_NOTICE_BAR_H_

#include <string>
#include <vector>

#include "include/views/cef_button_delegate.h"
#include "include/views/cef_label_button.h"
#include "include/views/cef_panel.h"

namespace client {

// A row above the pages of a tabbed window that tells the user about their
// data (see data_notices): what was set aside and where the copy is, saves
// that fail, history that is not kept; and about the page the window shows
// (a pop-up it was refused), with a button that does what the notice
// offers. It does not block: the user reads it and closes it. UI thread
// only.
class NoticeBar : public CefButtonDelegate {
 public:
  class Delegate {
   public:
    // The bar was shown or hidden: the window lays itself out again.
    virtual void OnNoticeBarVisibilityChanged() = 0;
    // The page notice's button was pressed, or the bar closed while it
    // showed the page notice.
    virtual void OnPageNoticeAction() {}
    virtual void OnPageNoticeClosed() {}

   protected:
    virtual ~Delegate() = default;
  };

  explicit NoticeBar(Delegate* delegate);

  // The bar's row, made hidden on first use.
  CefRefPtr<CefPanel> GetPanel();

  // Makes this bar the one that shows the notices from now on (the window
  // became active), showing those that wait.
  void TakeNotices();
  // Lets go of the bar's views; the window's views are going. Notices that
  // come later wait for another window.
  void Destroy();

  // The notice about the page the window shows now, after the data
  // notices, with a button labelled |action| (none when empty); replaces
  // the one shown before. Empty |text| takes it away.
  void SetPageNotice(const std::string& text, const std::string& action);

  bool IsShown() const { return shown_; }
  // The notices shown, one a line; empty when hidden.
  std::string GetText() const;

  // CefButtonDelegate:
  void OnButtonPressed(CefRefPtr<CefButton> button) override;

 private:
  void Build();
  void ShowPending();
  // Shows what there is to tell, or hides the bar when nothing is left.
  void Update();
  void SetShown(bool shown);

  Delegate* delegate_;  // The window; cleared by Destroy.
  CefRefPtr<CefPanel> panel_;
  CefRefPtr<CefLabelButton> text_;
  CefRefPtr<CefLabelButton> action_;
  CefRefPtr<CefLabelButton> close_;
  std::vector<std::string> shown_texts_;
  std::string page_text_;
  bool shown_ = false;

  IMPLEMENT_REFCOUNTING(NoticeBar);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_NOTICE_BAR_H_
