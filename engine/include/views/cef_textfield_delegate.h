// Delegate of a text field.

#ifndef CEF_INCLUDE_VIEWS_CEF_TEXTFIELD_DELEGATE_H_
#define CEF_INCLUDE_VIEWS_CEF_TEXTFIELD_DELEGATE_H_

#include "include/views/cef_view_delegate.h"

class CefTextfield;

class CefTextfieldDelegate : public CefViewDelegate {
 public:
  // A key event reached |textfield|; return true to consume it.
  virtual bool OnKeyEvent(CefRefPtr<CefTextfield> textfield,
                          const CefKeyEvent& event) {
    return false;
  }
  // The user changed the contents or the selection.
  virtual void OnAfterUserAction(CefRefPtr<CefTextfield> textfield) {}
};

#endif  // CEF_INCLUDE_VIEWS_CEF_TEXTFIELD_DELEGATE_H_
