#ifndef PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_OMNIBAR_H_
#define PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_OMNIBAR_H_

#include <string>

namespace client {

class ViewsWindow;
struct TabState;

// What the window does for its omnibar (the HTML omnibar page with its
// suggestion dropdown, or the native one): navigation, search, actions and
// the dropdown, and focusing the address. The window stays the omnibars'
// delegate and hands their calls over. Owned by the window; UI thread.
class ViewsWindowOmnibar {
 public:
  explicit ViewsWindowOmnibar(ViewsWindow& owner);
  ViewsWindowOmnibar(const ViewsWindowOmnibar&) = delete;
  ViewsWindowOmnibar& operator=(const ViewsWindowOmnibar&) = delete;

  void OnNavigate(const std::string& url);
  void OnSearch(const std::string& query);
  void OnAction(const std::string& action_id);
  void OnExpeditionClicked();
  void OnFocusChanged(bool focused);

  void ShowDropdown(const std::string& suggestions_json,
                    int selected_index,
                    int count);
  void HideDropdown();
  // Hides the dropdown and has the omnibar page run its suggestion |index|.
  void OnSuggestionSelected(int index);

  // Focuses the address field, with its suggestions when |with_dropdown|.
  void FocusAddress(bool with_dropdown);

  // Makes the dropdown's page once |tab|, the active tab, has loaded its
  // first page, unless it exists already.
  void MakeDropdownOnceLoaded(const TabState& tab);
  // Whether MakeDropdownOnceLoaded(|tab|) would make the dropdown now.
  bool DropdownDue(const TabState& tab) const;
  // Puts the dropdown's view, when made, into its hidden row.
  void AttachDropdownView();

 private:
  // Makes the dropdown's page unless it exists already.
  void MakeDropdown();

  ViewsWindow& owner_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_WINDOW_VIEWS_WINDOW_OMNIBAR_H_
