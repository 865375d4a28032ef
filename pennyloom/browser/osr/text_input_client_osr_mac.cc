/*
 * Turns what a macOS input method does with a key press into calls on the browser's host.
 * HandleKeyEventBeforeTextInputClient opens a key press; while it is open, InsertText,
 * SetMarkedText and UnmarkText only record text and flags, and HandleKeyEventAfterTextInputClient
 * chooses from that record between key events, a commit, a composition update and its end. Outside
 * a key press the same three methods call the browser at once. ChangeCompositionRange stores the
 * character rectangles from which the position queries are answered.
 */
#include "pennyloom/browser/osr/text_input_client_osr_mac.h"

#include <algorithm>
#include <cmath>

#include "include/base/cef_logging.h"
#include "include/cef_client.h"
#include "include/cef_render_handler.h"

namespace client {

namespace {

constexpr uint32_t kKeypadClearKeyCode = 71;

// A default TextRange becomes CEF's invalid range: the low 32 bits of kNotFound are 0xFFFFFFFF,
// and with length 0 both ends come out as UINT32_MAX. Location 3 with length 4 becomes 3 to 7.
CefRange ToCefRange(const TextRange& range) {
  return CefRange(static_cast<uint32_t>(range.location),
                  static_cast<uint32_t>(range.location + range.length));
}

}  // namespace

CefRange InvalidRange() {
  return CefRange(UINT32_MAX, UINT32_MAX);
}

cef_color_t CefColorFromNSColor(double red,
                                double green,
                                double blue,
                                double alpha) {
  auto component = [](double value) {
    // Clamped before the cast, since converting a negative double to unsigned is undefined. 0.5
    // gives 127.5 and rounds to 128; 1.2 gives 306 and ends at 255.
    return static_cast<unsigned>(
        std::clamp(std::round(value * 255.0), 0.0, 255.0));
  };
  return CefColorSetARGB(component(alpha), component(red), component(green),
                         component(blue));
}

CefTextInputClientOSRMac::CefTextInputClientOSRMac(
    CefRefPtr<CefBrowser> browser)
    : set_marked_text_replacement_range_(InvalidRange()), browser_(browser) {}

void CefTextInputClientOSRMac::Detach() {
  browser_ = nullptr;
}

TextRange CefTextInputClientOSRMac::MarkedRange() const {
  // The flag follows the input method's calls, while the range is the one ChangeCompositionRange
  // last stored, so a stale range is hidden once nothing is marked.
  return has_marked_text_ ? marked_range_ : TextRange();
}

TextRange CefTextInputClientOSRMac::SelectedRange() const {
  // A bare caret counts as no selection: location 5 with length 0 is answered with kNotFound.
  if (selected_range_.location == TextRange::kNotFound ||
      selected_range_.length == 0) {
    return TextRange();
  }
  return selected_range_;
}

void CefTextInputClientOSRMac::InsertText(const std::u16string& text,
                                          const TextRange& replacement_range) {
  const std::string utf8 = CefString(text).ToString();
  if (handling_key_down_) {
    // Appended, because one key press may insert text several times.
    text_to_be_inserted_.append(utf8);
  } else if (browser_) {
    CefRange range(static_cast<uint32_t>(replacement_range.location),
                   static_cast<uint32_t>(replacement_range.location +
                                         replacement_range.length));
    browser_->GetHost()->ImeCommitText(utf8, range, 0);
  }
  has_marked_text_ = false;
}

void CefTextInputClientOSRMac::SetMarkedText(
    const std::u16string& text,
    const TextRange& selected_range,
    const TextRange& replacement_range) {
  selected_range_ = selected_range;
  marked_text_ = CefString(text);
  // Empty text ends the marking. During a key press the closing step then finds a composition that
  // was there before the key and is gone after it.
  has_marked_text_ = !text.empty();

  // Plain marked text: one thin black underline over all of it.
  underlines_.clear();
  CefCompositionUnderline underline;
  underline.range = CefRange(0, static_cast<uint32_t>(text.size()));
  underline.color = 0xFF000000;
  underline.background_color = 0;
  underline.thick = 0;
  underline.style = CEF_CUS_SOLID;
  underlines_.push_back(underline);

  const CefRange replacement = ToCefRange(replacement_range);
  if (handling_key_down_) {
    // Text, underlines and selection are already kept in members; the replacement range is the
    // last piece the closing step needs.
    set_marked_text_replacement_range_ = replacement;
  } else if (browser_) {
    browser_->GetHost()->ImeSetComposition(
        marked_text_, underlines_, replacement, ToCefRange(selected_range));
  }
}

void CefTextInputClientOSRMac::UnmarkText() {
  has_marked_text_ = false;
  marked_text_.clear();
  underlines_.clear();
  if (handling_key_down_) {
    // Remembered so that the closing step finishes the composition rather than cancelling it.
    unmark_text_called_ = true;
  } else if (browser_) {
    browser_->GetHost()->ImeFinishComposingText(false);
  }
}

void CefTextInputClientOSRMac::HandleKeyEventBeforeTextInputClient(
    const platform::Event& key_event) {
  CHECK_EQ(key_event.type, platform::kKeyDown);
  // Key presses cannot nest: a second call without HandleKeyEventAfterTextInputClient in between
  // aborts the process.
  CHECK(!handling_key_down_);
  old_has_marked_text_ = has_marked_text_;
  handling_key_down_ = true;
  text_to_be_inserted_.clear();
  marked_text_.clear();
  underlines_.clear();
  set_marked_text_replacement_range_ = InvalidRange();
  unmark_text_called_ = false;
}

void CefTextInputClientOSRMac::SendKey(CefKeyEvent event,
                                       cef_key_event_type_t type) {
  if (!browser_) {
    return;
  }
  // The event is a copy, so the same key can be sent first as KEYDOWN and then as CHAR.
  event.type = type;
  browser_->GetHost()->SendKeyEvent(event);
}

void CefTextInputClientOSRMac::HandleKeyEventAfterTextInputClient(
    CefKeyEvent key_event) {
  handling_key_down_ = false;

  const bool marked_before_or_after = old_has_marked_text_ || has_marked_text_;
  // The length counts UTF-8 bytes. With nothing marked, "a" goes out as key events, while "é"
  // takes two bytes and is left to the commit below.
  if (!marked_before_or_after && text_to_be_inserted_.length() <= 1) {
    SendKey(key_event, KEYEVENT_KEYDOWN);
    // Keypad Clear produces no character.
    if (!((key_event.modifiers & EVENTFLAG_IS_KEY_PAD) &&
          static_cast<uint32_t>(key_event.native_key_code) ==
              kKeypadClearKeyCode)) {
      SendKey(key_event, KEYEVENT_CHAR);
    }
  }

  // Mirrors the condition above. Without a composition a single byte has already gone out as a
  // key, and committing it too would type it twice; with one, no key events were sent, so even a
  // single byte has to be committed.
  const size_t committed_threshold = marked_before_or_after ? 0 : 1;
  if (text_to_be_inserted_.length() > committed_threshold) {
    if (browser_) {
      browser_->GetHost()->ImeCommitText(text_to_be_inserted_, InvalidRange(),
                                         0);
    }
    text_to_be_inserted_.clear();
  }

  // One key can commit text and start the next composition, so this update comes after the commit.
  if (has_marked_text_ && !marked_text_.empty()) {
    if (browser_) {
      browser_->GetHost()->ImeSetComposition(marked_text_, underlines_,
                                             set_marked_text_replacement_range_,
                                             ToCefRange(selected_range_));
    }
  } else if (old_has_marked_text_ && !has_marked_text_ && browser_) {
    // The composition ended with this key (a commit above leaves no
    // composition open either way).
    if (unmark_text_called_) {
      browser_->GetHost()->ImeFinishComposingText(false);
    } else {
      browser_->GetHost()->ImeCancelComposition();
    }
  }
  set_marked_text_replacement_range_ = InvalidRange();
}

void CefTextInputClientOSRMac::ChangeCompositionRange(
    const CefRange& range,
    const std::vector<CefRect>& character_bounds) {
  composition_range_ = range;
  marked_range_.location = range.from;
  // A reversed range counts as empty; 5 to 3 would otherwise wrap around to a huge unsigned
  // length.
  marked_range_.length = range.to >= range.from ? range.to - range.from : 0;
  composition_bounds_ = character_bounds;
}

CefRect CefTextInputClientOSRMac::FirstViewRectForCharacterRange(
    const TextRange& range,
    TextRange* actual_range) const {
  size_t location = range.location == TextRange::kNotFound
                        ? marked_range_.location
                        : range.location;
  // Makes the location an index into the composition's rectangles: with the composition at 10, a
  // request for 12 reads entry 2. Past the last entry the rectangle stays empty.
  if (marked_range_.location != TextRange::kNotFound &&
      location >= marked_range_.location) {
    location -= marked_range_.location;
  }
  CefRect rect;
  if (location < composition_bounds_.size()) {
    rect = composition_bounds_[location];
  }
  if (actual_range) {
    actual_range->location = location;
    actual_range->length = range.length;
  }
  return rect;
}

CefRect CefTextInputClientOSRMac::ScreenRectFromViewRect(
    const CefRect& rect) const {
  CefRect screen(rect.x, rect.y, rect.width, rect.height);
  if (!browser_) {
    return screen;
  }
  CefRefPtr<CefClient> client = browser_->GetHost()->GetClient();
  CefRefPtr<CefRenderHandler> handler =
      client ? client->GetRenderHandler() : nullptr;
  int x = rect.x;
  int y = rect.y;
  // Only the origin is converted, and only when the handler succeeds; otherwise the view
  // coordinates stand.
  if (handler && handler->GetScreenPoint(browser_, rect.x, rect.y, x, y)) {
    screen.x = x;
    screen.y = y;
  }
  return screen;
}

CefRect CefTextInputClientOSRMac::FirstRectForCharacterRange(
    const TextRange& range,
    TextRange* actual_range) const {
  CefRect rect = ScreenRectFromViewRect(
      FirstViewRectForCharacterRange(range, actual_range));
  // Moves the rectangle up by its own height, stopping at 0: y 100 with height 20 gives 80, y 10
  // with height 20 gives 0.
  rect.y = rect.y >= rect.height ? rect.y - rect.height : 0;
  return rect;
}

}  // namespace client
