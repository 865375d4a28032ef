#ifndef PENNYLOOM_BROWSER_CLIENT_VIEWS_STYLE_H_
#define PENNYLOOM_BROWSER_CLIENT_VIEWS_STYLE_H_

#include <string>

#include "include/cef_menu_model.h"
#include "include/views/cef_box_layout.h"
#include "include/views/cef_button_delegate.h"
#include "include/views/cef_label_button.h"
#include "include/views/cef_panel.h"
#include "include/views/cef_view.h"
#include "include/views/cef_window.h"

namespace client::views_style {

// A colour scheme derived from the configured background colour. When no
// background colour is configured nothing is changed and the engine's own
// theme applies. UI thread only.

// True when a background colour is configured.
bool IsSet();

// Menu colours, for |menu_model| and all its submenus.
void ApplyTo(CefRefPtr<CefMenuModel> menu_model);

// The window's theme colours.
void ApplyTo(CefRefPtr<CefWindow> window);

// View colours of a label button or a text field whose theme changed.
void OnThemeChanged(CefRefPtr<CefView> view);

// A label that only shows |text| in |color|: a disabled button, so it takes
// no clicks and no focus.
CefRefPtr<CefLabelButton> CreateDisplayLabel(CefRefPtr<CefButtonDelegate> owner,
                                             const std::string& text,
                                             cef_color_t color);

// Lays |panel|'s children out in a row, |spacing| apart, centred across the
// row and inside |insets|.
CefRefPtr<CefBoxLayout> SetToCenteredRow(CefRefPtr<CefPanel> panel,
                                         int spacing = 0,
                                         const CefInsets& insets = CefInsets());

// Adds |view| to |panel| and, when the panel has a box layout, lets it take
// the panel's free room (flex 1).
void AddFlexibleChildView(CefRefPtr<CefPanel> panel, CefRefPtr<CefView> view);

// The derived colours, exposed for tests.
cef_color_t GetHoverColor(cef_color_t background_color);
cef_color_t GetTextColor(cef_color_t background_color);

}  // namespace client::views_style

#endif  // PENNYLOOM_BROWSER_CLIENT_VIEWS_STYLE_H_
