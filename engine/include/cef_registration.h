#ifndef CEF_INCLUDE_CEF_REGISTRATION_H_
#define CEF_INCLUDE_CEF_REGISTRATION_H_

#include "include/cef_base.h"

// Keeps a registration (an observer, a handler) alive; releasing the last
// reference ends it.
class CefRegistration : public virtual CefBaseRefCounted {};

#endif  // CEF_INCLUDE_CEF_REGISTRATION_H_
