/*
 * Derives a hover and a text colour from one configured background colour and applies the three to
 * menus, windows and views. The colours live in globals that MaybeInitialize fills once; the
 * functions that apply them go through IsSet first, which triggers that step. A background of 0
 * means none is configured, and those functions then return without changing anything. The label
 * and layout helpers at the end do not use the scheme.
 */
#include "pennyloom/browser/client/views_style.h"

#include "include/views/cef_label_button.h"
#include "include/views/cef_textfield.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/main_context.h"

namespace client::views_style {

namespace {

// The two derived colours stay 0 when no background is configured, so they are meaningful only
// after IsSet() has returned true.
cef_color_t g_background_color = 0;
cef_color_t g_background_hover_color = 0;
cef_color_t g_text_color = 0;
bool g_initialized = false;

// Lightens dark components and darkens the rest. For input from 0 to 255 the result stays between
// 52 and 201, so it needs no clamping: 126 becomes 201 and 127 becomes 52.
int GetShade(int component) {
  return (component < 127) ? component + 75 : component - 75;
}

// Reads the background once, so a later change of it is not picked up. No lock guards the globals,
// which is why all use must stay on the UI thread.
void MaybeInitialize() {
  CEF_REQUIRE_UI_THREAD();
  if (g_initialized) {
    return;
  }
  g_background_color = MainContext::Get()->GetBackgroundColor();
  if (g_background_color != 0) {
    g_background_hover_color = GetHoverColor(g_background_color);
    g_text_color = GetTextColor(g_background_color);
  }
  // Set even when no colour is configured, so that case is not looked up again either.
  g_initialized = true;
}

// Colour ids of the window's theme that follow the scheme, in the order they
// are set: which of the three colours each one gets.
enum class Role { kBackground, kHover, kText };
struct ThemeColor {
  int color_id;
  Role role;
};
constexpr ThemeColor kThemeColors[] = {
    {222, Role::kBackground},  {354, Role::kBackground},
    {364, Role::kHover},       {365, Role::kHover},
    {371, Role::kText},        {366, Role::kText},
    {368, Role::kText},        {370, Role::kText},
    {442, Role::kBackground},  {457, Role::kText},
    {1392, Role::kBackground}, {1415, Role::kText},
    {1397, Role::kText},       {1403, Role::kText},
    {702, Role::kBackground},  {703, Role::kHover},
    {940, Role::kText},
};

cef_color_t ColorFor(Role role) {
  switch (role) {
    case Role::kBackground:
      return g_background_color;
    case Role::kHover:
      return g_background_hover_color;
    case Role::kText:
      return g_text_color;
  }
  return g_background_color;
}

}  // namespace

// Each channel is shaded separately and the result is opaque whatever the input's alpha: (32, 32,
// 32) gives (107, 107, 107).
cef_color_t GetHoverColor(cef_color_t background_color) {
  return CefColorSetARGB(255, GetShade(CefColorGetR(background_color)),
                         GetShade(CefColorGetG(background_color)),
                         GetShade(CefColorGetB(background_color)));
}

// Inverts each channel and makes the result opaque: (32, 32, 32) gives (223, 223, 223).
cef_color_t GetTextColor(cef_color_t background_color) {
  return CefColorSetARGB(255, 255 - CefColorGetR(background_color),
                         255 - CefColorGetG(background_color),
                         255 - CefColorGetB(background_color));
}

bool IsSet() {
  MaybeInitialize();
  return g_background_color != 0;
}

void ApplyTo(CefRefPtr<CefMenuModel> menu_model) {
  if (!IsSet()) {
    return;
  }

  // All items of the model (index -1).
  menu_model->SetColorAt(-1, CEF_MENU_COLOR_TEXT, g_text_color);
  menu_model->SetColorAt(-1, CEF_MENU_COLOR_TEXT_HOVERED, g_text_color);
  // Accelerators use the hover colour at rest. Once hovered they switch to the text colour, since
  // the background behind them then takes the hover colour and would hide them.
  menu_model->SetColorAt(-1, CEF_MENU_COLOR_TEXT_ACCELERATOR,
                         g_background_hover_color);
  menu_model->SetColorAt(-1, CEF_MENU_COLOR_TEXT_ACCELERATOR_HOVERED,
                         g_text_color);
  menu_model->SetColorAt(-1, CEF_MENU_COLOR_BACKGROUND, g_background_color);
  menu_model->SetColorAt(-1, CEF_MENU_COLOR_BACKGROUND_HOVERED,
                         g_background_hover_color);

  // A submenu is a model of its own, so it is coloured by a recursive call that reaches every
  // nested level.
  for (size_t i = 0; i < menu_model->GetCount(); ++i) {
    if (menu_model->GetTypeAt(i) == MENUITEMTYPE_SUBMENU) {
      ApplyTo(menu_model->GetSubMenuAt(i));
    }
  }
}

void ApplyTo(CefRefPtr<CefWindow> window) {
  if (!IsSet()) {
    return;
  }
  for (const ThemeColor& theme_color : kThemeColors) {
    window->SetThemeColor(theme_color.color_id, ColorFor(theme_color.role));
  }
}

void OnThemeChanged(CefRefPtr<CefView> view) {
  if (!IsSet()) {
    return;
  }

  // A button that is not a label button is left alone, and it does not reach the text field
  // branch.
  if (auto button = view->AsButton()) {
    if (auto label_button = button->AsLabelButton()) {
      label_button->SetEnabledTextColors(g_text_color);
      label_button->SetTextColor(CEF_BUTTON_STATE_DISABLED,
                                 g_background_hover_color);
    }
  } else if (auto textfield = view->AsTextfield()) {
    textfield->SetTextColor(g_text_color);
  }
}

CefRefPtr<CefLabelButton> CreateDisplayLabel(CefRefPtr<CefButtonDelegate> owner,
                                             const std::string& text,
                                             cef_color_t color) {
  CefRefPtr<CefLabelButton> label =
      CefLabelButton::CreateLabelButton(owner, text);
  // The colour is set for the disabled state because that is the state the label is put in next.
  label->SetTextColor(CEF_BUTTON_STATE_DISABLED, color);
  label->SetState(CEF_BUTTON_STATE_DISABLED);
  label->SetInkDropEnabled(false);
  label->SetFocusable(false);
  return label;
}

CefRefPtr<CefBoxLayout> SetToCenteredRow(CefRefPtr<CefPanel> panel,
                                         int spacing,
                                         const CefInsets& insets) {
  CefBoxLayoutSettings row;
  row.horizontal = true;
  row.between_child_spacing = spacing;
  row.cross_axis_alignment = CEF_AXIS_ALIGNMENT_CENTER;
  row.inside_border_insets = insets;
  return panel->SetToBoxLayout(row);
}

// The view has to be a child of the panel before the layout can give it a flex value. Without a
// box layout it is simply added.
void AddFlexibleChildView(CefRefPtr<CefPanel> panel, CefRefPtr<CefView> view) {
  panel->AddChildView(view);
  if (CefRefPtr<CefLayout> layout = panel->GetLayout()) {
    if (CefRefPtr<CefBoxLayout> box = layout->AsBoxLayout()) {
      box->SetFlexForView(view, 1);
    }
  }
}

}  // namespace client::views_style
