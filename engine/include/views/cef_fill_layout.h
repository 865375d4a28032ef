// A layout in which every child fills the panel.

#ifndef CEF_INCLUDE_VIEWS_CEF_FILL_LAYOUT_H_
#define CEF_INCLUDE_VIEWS_CEF_FILL_LAYOUT_H_

#include "include/views/cef_layout.h"

class CefFillLayout : public CefLayout {};

#endif  // CEF_INCLUDE_VIEWS_CEF_FILL_LAYOUT_H_
