#ifndef PENNYLOOM_BROWSER_WINDOW_FIND_BAR_H_
#define PENNYLOOM_BROWSER_WINDOW_FIND_BAR_H_

#include <string>

#include "include/cef_browser.h"
#include "include/cef_find_handler.h"
#include "include/views/cef_button_delegate.h"
#include "include/views/cef_label_button.h"
#include "include/views/cef_panel.h"
#include "include/views/cef_textfield.h"
#include "include/views/cef_textfield_delegate.h"

namespace client {

// The find bar of a browser window: a row with the text to find, the match
// count, Previous, Next and Close. It searches the page the window shows
// through the engine's find, and shows what the page's find handler
// reports. Enter finds the next match, Shift+Enter the previous one, Escape
// closes the bar. UI thread only.
class FindBar : public CefTextfieldDelegate,
                public CefButtonDelegate,
                public CefFindHandler {
 public:
  class Delegate {
   public:
    // The browser whose page is searched; may be null.
    virtual CefRefPtr<CefBrowser> GetFindTarget() = 0;
    // The bar was shown or hidden: the window lays itself out again.
    virtual void OnFindBarVisibilityChanged() = 0;

   protected:
    virtual ~Delegate() = default;
  };

  explicit FindBar(Delegate* delegate);

  // The bar's row, made hidden on first use.
  CefRefPtr<CefPanel> GetPanel();

  // Shows the bar and gives its field the keys, with its text selected.
  void Show();
  // The next or previous match of the bar's text; shows the bar first when
  // there is no text to look for.
  void FindAgain(bool forward);
  // Hides the bar, ends the search and gives the page the keys again.
  void Close();
  // Ends the search and hides the bar without moving the focus (the window
  // shows another page now).
  void Hide();
  // Lets go of the bar's views; the window's views are going.
  void Destroy();

  bool IsShown() const { return shown_; }
  // The match count as shown, e.g. "2/5", "0/0"; empty with no search.
  std::string GetMatchText() const;
  std::string GetText() const;

  // CefFindHandler:
  void OnFindResult(CefRefPtr<CefBrowser> browser,
                    int identifier,
                    int count,
                    const CefRect& selectionRect,
                    int activeMatchOrdinal,
                    bool finalUpdate) override;

  // CefTextfieldDelegate:
  bool OnKeyEvent(CefRefPtr<CefTextfield> textfield,
                  const CefKeyEvent& event) override;
  void OnAfterUserAction(CefRefPtr<CefTextfield> textfield) override;

  // CefButtonDelegate:
  void OnButtonPressed(CefRefPtr<CefButton> button) override;

 private:
  void Build();
  void SetShown(bool shown);
  // Looks for the field's text; |find_next| continues the open search.
  void Search(bool forward, bool find_next);
  void StopSearch();
  void SetMatchText(const std::string& text);

  Delegate* const delegate_;  // The window; outlives the bar.
  CefRefPtr<CefPanel> panel_;
  CefRefPtr<CefTextfield> field_;
  CefRefPtr<CefLabelButton> matches_;
  CefRefPtr<CefLabelButton> previous_;
  CefRefPtr<CefLabelButton> next_;
  CefRefPtr<CefLabelButton> close_;
  bool shown_ = false;
  // The browser the open search runs in, and the text it looks for.
  CefRefPtr<CefBrowser> searched_;
  std::string searched_text_;

  IMPLEMENT_REFCOUNTING(FindBar);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_FIND_BAR_H_
