#ifndef PENNYLOOM_BROWSER_OSR_TEXT_INPUT_CLIENT_OSR_MAC_H_
#define PENNYLOOM_BROWSER_OSR_TEXT_INPUT_CLIENT_OSR_MAC_H_

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "platform/gl_view.h"

namespace client {

// A range of UTF-16 units, as input methods name parts of text.
struct TextRange {
  static constexpr size_t kNotFound =
      static_cast<size_t>(std::numeric_limits<int64_t>::max());
  size_t location = kNotFound;
  size_t length = 0;
  bool operator==(const TextRange& other) const {
    return location == other.location && length == other.length;
  }
};

// The input-method client of a windowless view: it brackets each key press
// and decides what the browser receives (key events, committed text, a
// composition update or its end), and answers where the composition is.
// Main thread.
class CefTextInputClientOSRMac {
 public:
  explicit CefTextInputClientOSRMac(CefRefPtr<CefBrowser> browser);

  // Drops the browser; nothing reaches it afterwards.
  void Detach();

  void HandleKeyEventBeforeTextInputClient(const platform::Event& key_event);
  void HandleKeyEventAfterTextInputClient(CefKeyEvent key_event);
  void ChangeCompositionRange(const CefRange& range,
                              const std::vector<CefRect>& character_bounds);

  // The text input protocol.
  bool HasMarkedText() const { return has_marked_text_; }
  TextRange MarkedRange() const;
  TextRange SelectedRange() const;
  void InsertText(const std::u16string& text,
                  const TextRange& replacement_range);
  void SetMarkedText(const std::u16string& text,
                     const TextRange& selected_range,
                     const TextRange& replacement_range);
  void UnmarkText();
  CefRect FirstViewRectForCharacterRange(const TextRange& range,
                                         TextRange* actual_range) const;
  CefRect ScreenRectFromViewRect(const CefRect& rect) const;
  CefRect FirstRectForCharacterRange(const TextRange& range,
                                     TextRange* actual_range) const;

 private:
  void SendKey(CefKeyEvent event, cef_key_event_type_t type);

  TextRange marked_range_;
  CefRange composition_range_;
  std::vector<CefRect> composition_bounds_;
  bool handling_key_down_ = false;
  bool has_marked_text_ = false;
  bool old_has_marked_text_ = false;
  bool unmark_text_called_ = false;
  TextRange selected_range_;
  std::string text_to_be_inserted_;
  CefString marked_text_;
  std::vector<CefCompositionUnderline> underlines_;
  CefRange set_marked_text_replacement_range_;
  CefRefPtr<CefBrowser> browser_;
};

// An input method's colour as the engine takes it: ARGB, each component
// times 255, rounded and clamped.
cef_color_t CefColorFromNSColor(double red,
                                double green,
                                double blue,
                                double alpha);

// The range CEF names "invalid".
CefRange InvalidRange();

}  // namespace client

#endif  // PENNYLOOM_BROWSER_OSR_TEXT_INPUT_CLIENT_OSR_MAC_H_
