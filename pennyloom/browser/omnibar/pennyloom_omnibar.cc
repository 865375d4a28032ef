/*
 * Runs the address and search bar: typing is debounced, turned into a locally built suggestion
 * list and shown in the dropdown, and the user's choice goes to the delegate as a navigation, a
 * search or an action. Stale delayed tasks are dropped by comparing what they carry with shared
 * fields: pending_query_ for the debounce and current_request_id_ for the answer. state_ sets the
 * background colour and decides whether a new address may replace the field's text. Create() has
 * to run before SetParentWindow(), which otherwise has no dropdown to pass the window to.
 */
#include "pennyloom/browser/omnibar/pennyloom_omnibar.h"

#include <algorithm>
#include <atomic>

#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/views/cef_box_layout.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/views_style.h"
#include "pennyloom/browser/commands/key_codes.h"
#include "pennyloom/browser/omnibar/typed_address.h"
#include "pennyloom/common/url_display.h"

namespace client {

namespace {

using namespace key_codes;  // NOLINT

// cef_color_t packs alpha, red, green and blue from the high byte down, so the leading 0xFF makes
// each colour opaque.
constexpr cef_color_t kOuterColor = 0xFF232428;
constexpr cef_color_t kIdleColor = 0xFF292A2D;
constexpr cef_color_t kActiveColor = 0xFF37383C;
constexpr cef_color_t kTextColor = 0xFFE8EAED;
constexpr cef_color_t kDimColor = 0xFF9AA0A6;
constexpr cef_color_t kSearchingColor = 0xFF4285F4;
constexpr cef_color_t kCompleteColor = 0xFF34A853;
constexpr cef_color_t kErrorColor = 0xFFEA4335;

constexpr char kCartGlyph[] = "\xF0\x9F\x9B\x92";       // shopping cart
constexpr char kMagnifierGlyph[] = "\xF0\x9F\x94\x8D";  // magnifier
constexpr char kCheckGlyph[] = "\xE2\x9C\x93";          // check mark

// Changes the letters A to Z only. The bytes of multi-byte UTF-8 characters pass through
// untouched, and the result does not depend on the locale.
std::string AsciiLower(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower;
}

bool ContainsAny(const std::string& text,
                 std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(), [&](const char* word) {
    return text.find(word) != std::string::npos;
  });
}

OmnibarSuggestionData ActionSuggestion(const char* text,
                                       const char* action_id) {
  OmnibarSuggestionData data;
  data.type = kOmnibarSuggestionAction;
  data.text = text;
  data.description = "Pennyloom Action";
  data.icon_name = "bolt";
  data.action_id = action_id;
  // Below the 100 of the search entry and the 90 of the navigate entry, so actions sort last.
  data.relevance = 80;
  return data;
}

struct ExpeditionLook {
  std::string text;
  cef_color_t color;
  std::string tooltip;
};

// Searching at 40 gives "40%"; complete with 1 offer gives the check mark followed by "1" and
// "Found 1 price", with 3 offers "Found 3 prices". A state outside the enum gets the same look as
// idle.
ExpeditionLook LookForExpedition(int state, int progress, int offers) {
  switch (state) {
    case PennyloomOmnibar::kExpeditionSearching: {
      const std::string percent = std::to_string(progress) + "%";
      return {percent, kSearchingColor, "Searching for prices... " + percent};
    }
    case PennyloomOmnibar::kExpeditionComplete:
      if (offers <= 0) {
        return {kCheckGlyph, kCompleteColor,
                "Search complete - no prices found"};
      }
      return {kCheckGlyph + std::to_string(offers), kCompleteColor,
              "Found " + std::to_string(offers) + " price" +
                  (offers == 1 ? "" : "s")};
    case PennyloomOmnibar::kExpeditionError:
      return {"!", kErrorColor, "Error finding prices"};
    default:
      return {kCartGlyph, kDimColor, "Pennyloom"};
  }
}

}  // namespace

PennyloomOmnibar::PennyloomOmnibar(Delegate* delegate) : delegate_(delegate) {}

// static
bool PennyloomOmnibar::IsUrl(const std::string& text) {
  // The space test comes first and overrules the rest: "shop.example" passes for its dot, while
  // "is 3.5 enough" is a search in spite of it.
  if (text.find(' ') != std::string::npos) {
    return false;
  }
  return text.find('.') != std::string::npos || text.starts_with("http://") ||
         text.starts_with("https://") ||
         typed_address::StartsWithHostAndPort(text);
}

// static
std::string PennyloomOmnibar::NormalizeUrl(const std::string& text) {
  return text.find("://") != std::string::npos
             ? text
             : typed_address::WithScheme(text);
}

// static
std::vector<OmnibarSuggestionData> PennyloomOmnibar::BuildLocalSuggestions(
    const std::string& input) {
  std::vector<OmnibarSuggestionData> list;
  // The search entry is added for every input, so the list is never empty.
  OmnibarSuggestionData search;
  search.type = kOmnibarSuggestionSearch;
  search.text = input;
  search.description = "Search Pennyloom";
  search.icon_name = "search";
  search.relevance = 100;
  list.push_back(search);

  if (IsUrl(input)) {
    OmnibarSuggestionData navigate;
    navigate.type = kOmnibarSuggestionNavigate;
    navigate.text = input;
    navigate.description = "Go to site";
    navigate.icon_name = "globe";
    navigate.url = NormalizeUrl(input);
    navigate.relevance = 90;
    list.push_back(navigate);
  }
  const std::string lower = AsciiLower(input);
  // Words match anywhere in the lower-cased input, so "MyAccount" is enough to offer Sign In.
  if (ContainsAny(lower, {"sidebar", "panel"})) {
    list.push_back(ActionSuggestion("Toggle Sidebar", "toggle-sidebar"));
  }
  if (ContainsAny(lower, {"sign", "login", "account"})) {
    list.push_back(ActionSuggestion("Sign In", "sign-in"));
  }
  // The stable sort keeps insertion order among equals. For "panel.account" the result is search
  // (100), navigate (90), then Toggle Sidebar before Sign In, both 80.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return a.relevance > b.relevance;
  });
  return list;
}

// static
std::string PennyloomOmnibar::GenerateRequestId() {
  // Shared by all omnibars of the process, so two requests never carry the same id in practice;
  // the first is "sugg-1".
  static std::atomic<int> counter{0};
  return "sugg-" + std::to_string(++counter);
}

// Nests the icon, the field and the button in container_, which fills panel_. The flex of 1 on the
// field gives it the width that its neighbours leave over.
CefRefPtr<CefPanel> PennyloomOmnibar::Create() {
  panel_ = CefPanel::CreatePanel(this);
  panel_->SetBackgroundColor(kOuterColor);
  CefRefPtr<CefBoxLayout> outer_layout = views_style::SetToCenteredRow(panel_);

  container_ = CefPanel::CreatePanel(nullptr);
  container_->SetBackgroundColor(kIdleColor);
  CefRefPtr<CefBoxLayout> row_layout =
      views_style::SetToCenteredRow(container_, 8, CefInsets(4, 12, 4, 12));
  panel_->AddChildView(container_);
  outer_layout->SetFlexForView(container_, 1);

  search_icon_ =
      views_style::CreateDisplayLabel(this, kMagnifierGlyph, kDimColor);
  container_->AddChildView(search_icon_);

  text_field_ = CefTextfield::CreateTextfield(this);
  text_field_->SetID(kTextFieldId);
  text_field_->SetBackgroundColor(kIdleColor);
  text_field_->SetTextColor(kTextColor);
  text_field_->SetPlaceholderText("Search products or enter URL");
  text_field_->SetPlaceholderTextColor(kDimColor);
  container_->AddChildView(text_field_);
  row_layout->SetFlexForView(text_field_, 1);

  expedition_button_ = CefLabelButton::CreateLabelButton(this, kCartGlyph);
  // OnButtonPressed() recognises the button by this ID.
  expedition_button_->SetID(kExpeditionButtonId);
  expedition_button_->SetTextColor(CEF_BUTTON_STATE_NORMAL, kDimColor);
  expedition_button_->SetTextColor(CEF_BUTTON_STATE_HOVERED, kTextColor);
  expedition_button_->SetTextColor(CEF_BUTTON_STATE_PRESSED, kTextColor);
  expedition_button_->SetInkDropEnabled(true);
  // A button that cannot take focus leaves it in the text field, whose blur would close the
  // suggestion list.
  expedition_button_->SetFocusable(false);
  expedition_button_->SetTooltipText("Pennyloom");
  container_->AddChildView(expedition_button_);

  // Only built here, and hidden; the overlay on the window is made when the list is first shown.
  dropdown_ = new PennyloomOmnibarDropdown(this);
  dropdown_->Create();
  return panel_;
}

void PennyloomOmnibar::SetParentWindow(CefRefPtr<CefWindow> parent_window) {
  parent_window_ = parent_window;
  if (dropdown_) {
    dropdown_->SetParentWindow(parent_window);
  }
}

void PennyloomOmnibar::SetAddress(const std::string& url) {
  current_url_ = url;
  if (state_ == kIdle && text_field_) {
    SetFieldText(UrlForDisplay(url));
  }
}

void PennyloomOmnibar::SetFieldText(const std::string& text) {
  // While the flag is set OnAfterUserAction() returns at once, so an address written by the
  // program is not taken for typing and opens no list.
  ignore_text_change_ = true;
  text_field_->SetText(text);
  ignore_text_change_ = false;
}

void PennyloomOmnibar::SetExpeditionState(int state, int progress, int offers) {
  expedition_state_ = state;
  expedition_progress_ = progress;
  expedition_offers_ = offers;
  UpdateExpeditionButton();
}

void PennyloomOmnibar::UpdateExpeditionButton() {
  if (!expedition_button_) {
    return;
  }
  const ExpeditionLook look = LookForExpedition(
      expedition_state_, expedition_progress_, expedition_offers_);
  expedition_button_->SetText(look.text);
  // Only the normal colour follows the state; hovered and pressed keep the colours given in
  // Create().
  expedition_button_->SetTextColor(CEF_BUTTON_STATE_NORMAL, look.color);
  expedition_button_->SetTooltipText(look.tooltip);
}

// Every state but kIdle uses the active colour. The field paints its own background over the
// container, so both have to change together.
void PennyloomOmnibar::SetState(OmnibarState state) {
  if (state == state_) {
    return;
  }
  state_ = state;
  const cef_color_t color = state == kIdle ? kIdleColor : kActiveColor;
  if (container_) {
    container_->SetBackgroundColor(color);
  }
  if (text_field_) {
    text_field_->SetBackgroundColor(color);
  }
}

bool PennyloomOmnibar::IsTextField(CefRefPtr<CefView> view) const {
  return view && text_field_ && view->IsSame(text_field_);
}

void PennyloomOmnibar::OnFocus(CefRefPtr<CefView> view) {
  // Focus events of other views that share this delegate are ignored, and a repeated focus does
  // not reset a state that typing has already advanced.
  if (!IsTextField(view) || state_ != kIdle) {
    return;
  }
  SetState(kFocused);
  // The selection is made in a later task, after the focus event has been dealt with. The bound
  // reference keeps the omnibar alive until then, and the state is checked again because focus may
  // have left meanwhile.
  CefPostTask(TID_UI, base::BindOnce(&PennyloomOmnibar::SelectAllIfStillFocused,
                                     CefRefPtr<PennyloomOmnibar>(this)));
}

void PennyloomOmnibar::SelectAllIfStillFocused() {
  if (text_field_ && state_ == kFocused) {
    text_field_->SelectAll(false);
  }
}

void PennyloomOmnibar::OnBlur(CefRefPtr<CefView> view) {
  if (!IsTextField(view)) {
    return;
  }
  HideDropdown();
  SetState(kIdle);
}

void PennyloomOmnibar::OnAfterUserAction(CefRefPtr<CefTextfield> textfield) {
  if (ignore_text_change_) {
    return;
  }
  const std::string text = textfield->GetText().ToString();
  // Clearing both strings also cancels the waiting tasks: a queued text can no longer equal the
  // empty pending_query_, nor a request id the empty current_request_id_.
  if (text.empty()) {
    current_request_id_.clear();
    pending_query_.clear();
    HideDropdown();
    SetState(kFocused);
    return;
  }
  // A user action need not change the text; without this test such an action would start another
  // request for the same query.
  if (text == pending_query_) {
    return;
  }
  pending_query_ = text;
  // An answer still on its way belongs to the earlier text and must not be shown for the new one.
  current_request_id_.clear();
  // Only the last keystroke of a pause asks for suggestions.
  CefPostDelayedTask(
      TID_UI,
      base::BindOnce(&PennyloomOmnibar::RequestSuggestionsIfUnchanged,
                     CefRefPtr<PennyloomOmnibar>(this), text),
      kDebounceMs);
}

// With "la" typed at 0 ms and "lam" at 100 ms, the check due at 150 ms finds "lam" pending and
// stops, and the one due at 250 ms makes the request.
void PennyloomOmnibar::RequestSuggestionsIfUnchanged(const std::string& text) {
  if (pending_query_ == text) {
    RequestSuggestions(text);
  }
}

void PennyloomOmnibar::RequestSuggestions(const std::string& text) {
  if (text.empty()) {
    return;
  }
  const std::string request_id = GenerateRequestId();
  current_request_id_ = request_id;
  const std::vector<OmnibarSuggestionData> list = BuildLocalSuggestions(text);
  // The list is shown without waiting; the same list then arrives again through
  // OnSuggestionsReceived() after kAnswerDelayMs.
  if (!list.empty() && dropdown_) {
    ShowSuggestions(list);
  }
  // This replaces the kShowingSuggestions just set by ShowSuggestions(), though the list may be
  // open already. AttachAndShowDropdown() therefore accepts both states.
  SetState(kWaitingForSuggestions);
  CefPostDelayedTask(
      TID_UI,
      base::BindOnce(&PennyloomOmnibar::OnSuggestionsReceived,
                     CefRefPtr<PennyloomOmnibar>(this), request_id, list),
      kAnswerDelayMs);
}

void PennyloomOmnibar::OnSuggestionsReceived(
    const std::string& request_id,
    const std::vector<OmnibarSuggestionData>& list) {
  // If "sugg-4" arrives when "sugg-5" is current, or after the id was cleared by new typing, it is
  // dropped.
  if (request_id != current_request_id_) {
    return;
  }
  current_request_id_.clear();
  if (list.empty()) {
    HideDropdown();
    SetState(kFocused);
    return;
  }
  ShowSuggestions(list);
}

void PennyloomOmnibar::ShowSuggestions(
    const std::vector<OmnibarSuggestionData>& list) {
  // The rows have to be in place before the dropdown is shown, because its height is worked out
  // from their number. The caller must have made sure that dropdown_ exists.
  dropdown_->SetSuggestions(list);
  ShowDropdown();
  SetState(kShowingSuggestions);
}

bool PennyloomOmnibar::OnKeyEvent(CefRefPtr<CefTextfield> textfield,
                                  const CefKeyEvent& event) {
  // One key press also produces other event types; acting on the raw key down alone keeps it from
  // being handled twice.
  if (event.type != KEYEVENT_RAWKEYDOWN) {
    return false;
  }
  const bool dropdown_shown = dropdown_ && dropdown_->IsVisible();
  switch (event.windows_key_code) {
    case kKeyReturn:
      // An open list has the first say: Enter runs its selected row, and the typed text is
      // submitted only when no row is selected.
      if (dropdown_shown && dropdown_->HandleEnter()) {
        return true;
      }
      if (textfield->GetText().empty()) {
        return false;
      }
      SubmitText();
      return true;
    case kKeyEscape:
      if (!dropdown_shown) {
        return false;
      }
      dropdown_->HandleEscape();
      // The field still has focus, so the state goes back to kFocused rather than kIdle and
      // SetAddress() still leaves the typed text alone.
      SetState(kFocused);
      return true;
    case kKeyUp:
      // With the list closed the arrow keys are reported as unhandled and stay with the text
      // field.
      return dropdown_shown && dropdown_->HandleKeyUp();
    case kKeyDown:
      return dropdown_shown && dropdown_->HandleKeyDown();
    default:
      return false;
  }
}

void PennyloomOmnibar::SubmitText() {
  const std::string text = text_field_->GetText().ToString();
  HideDropdown();
  // Idle has to be set before the delegate is called, so that an address it hands back at once
  // through SetAddress() reaches the field.
  SetState(kIdle);
  if (!delegate_) {
    return;
  }
  if (IsUrl(text)) {
    delegate_->OnOmnibarNavigate(NormalizeUrl(text));
  } else {
    delegate_->OnOmnibarSearch(text);
  }
}

// Takes the list's keys when the window sees them. Return is not among them; it acts only through
// the text field's OnKeyEvent().
bool PennyloomOmnibar::OnWindowKeyEvent(const CefKeyEvent& event) {
  if (event.type != KEYEVENT_RAWKEYDOWN || !dropdown_ ||
      !dropdown_->IsVisible()) {
    return false;
  }
  switch (event.windows_key_code) {
    case kKeyEscape:
      return dropdown_->HandleEscape();
    case kKeyUp:
      return dropdown_->HandleKeyUp();
    case kKeyDown:
      return dropdown_->HandleKeyDown();
    default:
      return false;
  }
}

// Reached from the dropdown's ExecuteSelection(). The list is closed and the state idle before the
// delegate hears of the choice, as in SubmitText().
void PennyloomOmnibar::OnSuggestionSelected(const OmnibarSuggestionData& data) {
  HideDropdown();
  SetState(kIdle);
  if (!delegate_) {
    return;
  }
  switch (data.type) {
    case kOmnibarSuggestionNavigate:
      // The URL was already normalized in BuildLocalSuggestions(); an entry without one closes the
      // list and reports nothing.
      if (!data.url.empty()) {
        delegate_->OnOmnibarNavigate(data.url);
      }
      break;
    case kOmnibarSuggestionSearch:
    case kOmnibarSuggestionSearchAlternate:
      delegate_->OnOmnibarSearch(data.text);
      break;
    case kOmnibarSuggestionAction:
      if (!data.action_id.empty()) {
        delegate_->OnOmnibarAction(data.action_id);
      }
      break;
    default:
      break;
  }
}

void PennyloomOmnibar::OnButtonPressed(CefRefPtr<CefButton> button) {
  if (button->GetID() == kExpeditionButtonId && delegate_) {
    delegate_->OnOmnibarExpeditionClicked();
  }
}

void PennyloomOmnibar::ShowDropdown() {
  if (!dropdown_ || !text_field_) {
    return;
  }
  // Only the first showing takes this detour through a task; once the overlay exists, later calls
  // position and show it directly.
  if (parent_window_ && !dropdown_->IsAttachedToWindow()) {
    // Attaching changes the window's views; not while the field is still
    // reporting the keystroke that led here.
    CefPostTask(TID_UI, base::BindOnce(&PennyloomOmnibar::AttachAndShowDropdown,
                                       CefRefPtr<PennyloomOmnibar>(this)));
    return;
  }
  dropdown_->PositionBelowView(panel_);
  dropdown_->Show();
}

void PennyloomOmnibar::AttachAndShowDropdown() {
  if (!dropdown_ || !parent_window_) {
    return;
  }
  // Several of these tasks may be queued before the first one runs; attaching does nothing when
  // the overlay is already there.
  dropdown_->AttachToParentWindow();
  // The list may have been closed while this task waited.
  if (state_ != kWaitingForSuggestions && state_ != kShowingSuggestions) {
    return;
  }
  dropdown_->PositionBelowView(panel_);
  dropdown_->Show();
}

void PennyloomOmnibar::Detach() {
  if (dropdown_) {
    dropdown_->Detach();
  }
  // With the window gone, an AttachAndShowDropdown() still in the queue returns early and makes no
  // new overlay on a closing window.
  parent_window_ = nullptr;
}

void PennyloomOmnibar::HideDropdown() {
  if (dropdown_) {
    dropdown_->Hide();
  }
}

// The omnibar is also the delegate of its text field and button: the sizes
// are the outer panel's; the field takes the width its buttons leave, and
// the buttons keep the size of their glyphs.
CefSize PennyloomOmnibar::GetPreferredSize(CefRefPtr<CefView> view) {
  // The null test covers a size request that arrives before Create() has stored panel_.
  if (!panel_ || !view || !view->IsSame(panel_)) {
    return CefSize();
  }
  return CefSize(600, 36);
}

CefSize PennyloomOmnibar::GetMinimumSize(CefRefPtr<CefView> view) {
  if (!panel_ || !view || !view->IsSame(panel_)) {
    return CefSize();
  }
  return CefSize(200, 36);
}

}  // namespace client
