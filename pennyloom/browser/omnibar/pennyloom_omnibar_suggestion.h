#ifndef PENNYLOOM_BROWSER_OMNIBAR_PENNYLOOM_OMNIBAR_SUGGESTION_H_
#define PENNYLOOM_BROWSER_OMNIBAR_PENNYLOOM_OMNIBAR_SUGGESTION_H_

#include <string>

#include "include/views/cef_button_delegate.h"
#include "include/views/cef_label_button.h"
#include "include/views/cef_panel.h"
#include "include/views/cef_panel_delegate.h"

namespace client {

// What one row of the native suggestion list offers.
enum OmnibarSuggestionType {
  kOmnibarSuggestionNavigate = 0,
  kOmnibarSuggestionSearch = 1,
  // Treated exactly like a search.
  kOmnibarSuggestionSearchAlternate = 2,
  kOmnibarSuggestionAction = 3,
};

struct OmnibarSuggestionData {
  int type = kOmnibarSuggestionSearch;
  // The row's main text; for a search, the query.
  std::string text;
  std::string description;
  // A name such as "search", "globe" or "bolt"; no image is drawn from it.
  std::string icon_name;
  // For an action: "toggle-sidebar" or "sign-in".
  std::string action_id;
  // For a navigation: the address to open.
  std::string url;
  int relevance = 0;
};

// One row of the native suggestion list: a small panel showing one
// suggestion, drawn highlighted while selected. Its labels are display-only;
// the dropdown decides what a click or the pointer does.
class PennyloomOmnibarSuggestion : public CefPanelDelegate,
                                   public CefButtonDelegate {
 public:
  class Delegate {
   public:
    virtual void OnSuggestionClicked(int index) = 0;
    virtual void OnSuggestionHovered(int index) = 0;

   protected:
    virtual ~Delegate() = default;
  };

  static constexpr int kRowHeight = 44;

  PennyloomOmnibarSuggestion(int index, const OmnibarSuggestionData& data);

  // Builds the row's views and answers its panel.
  CefRefPtr<CefPanel> Create();
  void SetSelected(bool selected);
  bool IsSelected() const { return selected_; }
  const OmnibarSuggestionData& GetData() const { return data_; }
  int GetIndex() const { return index_; }
  CefRefPtr<CefPanel> GetPanel() const { return row_panel_; }
  // Null when the suggestion has no description.
  CefRefPtr<CefLabelButton> GetDescriptionLabel() const {
    return description_label_;
  }
  CefRefPtr<CefLabelButton> GetTitleLabel() const { return title_label_; }

  // CefPanelDelegate:
  CefSize GetPreferredSize(CefRefPtr<CefView> view) override;
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override;
  // CefButtonDelegate: the labels take no presses.
  void OnButtonPressed(CefRefPtr<CefButton> button) override {}

 private:
  void ApplySelectionLook();
  bool IsRowPanel(CefRefPtr<CefView> view) const;

  const int index_;
  const OmnibarSuggestionData data_;
  bool selected_ = false;
  CefRefPtr<CefPanel> row_panel_;
  CefRefPtr<CefPanel> leading_panel_;
  CefRefPtr<CefLabelButton> title_label_;
  CefRefPtr<CefLabelButton> description_label_;

  IMPLEMENT_REFCOUNTING(PennyloomOmnibarSuggestion);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_OMNIBAR_PENNYLOOM_OMNIBAR_SUGGESTION_H_
