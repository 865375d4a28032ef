#ifndef PENNYLOOM_BROWSER_OMNIBAR_PENNYLOOM_OMNIBAR_H_
#define PENNYLOOM_BROWSER_OMNIBAR_PENNYLOOM_OMNIBAR_H_

#include <string>
#include <vector>

#include "include/cef_base.h"
#include "include/views/cef_button_delegate.h"
#include "include/views/cef_label_button.h"
#include "include/views/cef_panel.h"
#include "include/views/cef_panel_delegate.h"
#include "include/views/cef_textfield.h"
#include "include/views/cef_textfield_delegate.h"
#include "include/views/cef_window.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_dropdown.h"
#include "pennyloom/browser/omnibar/pennyloom_omnibar_suggestion.h"

namespace client {

// The address and search bar built from native views (a search icon, a text
// field and a price-search button) with its own suggestion list. It computes
// its suggestions itself, locally, and reports what the user chose straight
// to its delegate, the window. UI thread only.
class PennyloomOmnibar : public CefPanelDelegate,
                         public CefTextfieldDelegate,
                         public CefButtonDelegate,
                         public PennyloomOmnibarDropdown::Delegate {
 public:
  class Delegate {
   public:
    virtual void OnOmnibarNavigate(const std::string& url) = 0;
    virtual void OnOmnibarSearch(const std::string& query) = 0;
    virtual void OnOmnibarAction(const std::string& action_id) = 0;
    virtual void OnOmnibarExpeditionClicked() = 0;

   protected:
    virtual ~Delegate() = default;
  };

  enum OmnibarState {
    kIdle = 0,
    kFocused = 1,
    kWaitingForSuggestions = 3,
    kShowingSuggestions = 4,
  };

  enum ExpeditionButtonState {
    kExpeditionIdle = 0,
    kExpeditionSearching = 1,
    kExpeditionComplete = 2,
    kExpeditionError = 3,
  };

  static constexpr int kTextFieldId = 12345;
  static constexpr int kExpeditionButtonId = 12346;
  static constexpr int kDebounceMs = 150;
  static constexpr int kAnswerDelayMs = 50;

  // |delegate| may be null; then nothing is reported.
  explicit PennyloomOmnibar(Delegate* delegate);

  // Builds the controls and answers the outer panel.
  CefRefPtr<CefPanel> Create();
  void SetParentWindow(CefRefPtr<CefWindow> parent_window);
  // Takes the dropdown off the window and lets the window go; the window
  // calls it when it closes.
  void Detach();
  // Shown only while idle: never replaces what the user is typing.
  void SetAddress(const std::string& url);
  void SetExpeditionState(int state, int progress, int offers);
  // A key the window saw; true when the omnibar consumed it.
  bool OnWindowKeyEvent(const CefKeyEvent& event);

  // The omnibar's own address rule: no space, and a dot or an http(s)
  // scheme.
  static bool IsUrl(const std::string& text);
  // Unchanged when it holds "://", else "https://" in front.
  static std::string NormalizeUrl(const std::string& text);
  // The suggestions for |input|, highest relevance first.
  static std::vector<OmnibarSuggestionData> BuildLocalSuggestions(
      const std::string& input);
  // "sugg-" and the next value of a process-wide counter.
  static std::string GenerateRequestId();

  OmnibarState GetState() const { return state_; }
  CefRefPtr<CefTextfield> GetTextField() const { return text_field_; }
  CefRefPtr<CefLabelButton> GetExpeditionButton() const {
    return expedition_button_;
  }
  CefRefPtr<PennyloomOmnibarDropdown> GetDropdown() const { return dropdown_; }
  CefRefPtr<CefPanel> GetPanel() const { return panel_; }
  const std::string& GetCurrentURL() const { return current_url_; }

  // CefPanelDelegate:
  CefSize GetPreferredSize(CefRefPtr<CefView> view) override;
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override;
  void OnFocus(CefRefPtr<CefView> view) override;
  void OnBlur(CefRefPtr<CefView> view) override;

  // PennyloomOmnibarDropdown::Delegate:
  void OnSuggestionSelected(const OmnibarSuggestionData& data) override;

  // CefTextfieldDelegate:
  bool OnKeyEvent(CefRefPtr<CefTextfield> textfield,
                  const CefKeyEvent& event) override;
  void OnAfterUserAction(CefRefPtr<CefTextfield> textfield) override;

  // CefButtonDelegate:
  void OnButtonPressed(CefRefPtr<CefButton> button) override;

 private:
  void SetState(OmnibarState state);
  void SetFieldText(const std::string& text);
  bool IsTextField(CefRefPtr<CefView> view) const;
  void SelectAllIfStillFocused();
  void RequestSuggestionsIfUnchanged(const std::string& text);
  void RequestSuggestions(const std::string& text);
  void OnSuggestionsReceived(const std::string& request_id,
                             const std::vector<OmnibarSuggestionData>& list);
  void ShowSuggestions(const std::vector<OmnibarSuggestionData>& list);
  void SubmitText();
  void ShowDropdown();
  void AttachAndShowDropdown();
  void HideDropdown();
  void UpdateExpeditionButton();

  Delegate* delegate_;  // Not owned; the window.
  CefRefPtr<CefWindow> parent_window_;
  CefRefPtr<CefPanel> panel_;
  CefRefPtr<CefPanel> container_;
  CefRefPtr<CefLabelButton> search_icon_;
  CefRefPtr<CefTextfield> text_field_;
  CefRefPtr<CefLabelButton> expedition_button_;
  CefRefPtr<PennyloomOmnibarDropdown> dropdown_;
  OmnibarState state_ = kIdle;
  std::string current_url_;
  std::string pending_query_;
  std::string current_request_id_;
  bool ignore_text_change_ = false;
  int expedition_state_ = kExpeditionIdle;
  int expedition_progress_ = 0;
  int expedition_offers_ = 0;

  IMPLEMENT_REFCOUNTING(PennyloomOmnibar);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_OMNIBAR_PENNYLOOM_OMNIBAR_H_
