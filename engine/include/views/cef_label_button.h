// A button with a text and, optionally, an image.

#ifndef CEF_INCLUDE_VIEWS_CEF_LABEL_BUTTON_H_
#define CEF_INCLUDE_VIEWS_CEF_LABEL_BUTTON_H_

#include "include/cef_image.h"
#include "include/views/cef_button.h"
#include "include/views/cef_button_delegate.h"

class CefMenuButton;

class CefLabelButton : public CefButton {
 public:
  // |text| may be empty when the button shows only an image.
  static CefRefPtr<CefLabelButton> CreateLabelButton(
      CefRefPtr<CefButtonDelegate> delegate,
      const CefString& text);

  virtual CefRefPtr<CefMenuButton> AsMenuButton() = 0;

  virtual void SetText(const CefString& text) = 0;
  virtual CefString GetText() = 0;

  // The image shown in |button_state|; the normal state's image stands in
  // for states without one. A null image clears it.
  virtual void SetImage(cef_button_state_t button_state,
                        CefRefPtr<CefImage> image) = 0;
  virtual CefRefPtr<CefImage> GetImage(cef_button_state_t button_state) = 0;

  virtual void SetTextColor(cef_button_state_t for_state,
                            cef_color_t color) = 0;
  virtual void SetEnabledTextColors(cef_color_t color) = 0;
  // Font list such as "Arial, Bold 14px".
  virtual void SetFontList(const CefString& font_list) = 0;
  virtual void SetHorizontalAlignment(cef_horizontal_alignment_t alignment) = 0;
  virtual void SetMinimumSize(const CefSize& size) = 0;
  virtual void SetMaximumSize(const CefSize& size) = 0;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_LABEL_BUTTON_H_
