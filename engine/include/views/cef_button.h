// Base of the buttons.

#ifndef CEF_INCLUDE_VIEWS_CEF_BUTTON_H_
#define CEF_INCLUDE_VIEWS_CEF_BUTTON_H_

#include "include/views/cef_button_delegate.h"
#include "include/views/cef_view.h"

class CefLabelButton;

class CefButton : public CefView {
 public:
  virtual CefRefPtr<CefLabelButton> AsLabelButton() = 0;
  virtual void SetState(cef_button_state_t state) = 0;
  virtual cef_button_state_t GetState() = 0;
  // The ripple drawn on press; off by default.
  virtual void SetInkDropEnabled(bool enabled) = 0;
  virtual void SetTooltipText(const CefString& tooltip_text) = 0;
  virtual void SetAccessibleName(const CefString& name) = 0;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_BUTTON_H_
