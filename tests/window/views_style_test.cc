/*
 * Checks how views_style derives hover and text colors from a background color, and that a menu
 * passed to ApplyTo() keeps no color of its own while no background color is configured. The color
 * tests call pure derivations with explicit inputs, so they do not depend on the command line; the
 * last test does.
 */
#include "pennyloom/browser/client/views_style.h"

#include "gtest/gtest.h"
#include "include/cef_menu_model_delegate.h"

namespace client {
namespace {

// Expected results for a gray whose three channels all equal channel: hover moves it by 75 toward
// the other end of the range, text is 255 - channel.
struct ShadeCase {
  int channel;
  int hover;
  int text;
};

class ViewsStyleColorTest : public testing::TestWithParam<ShadeCase> {};

TEST_P(ViewsStyleColorTest, DerivesOpaqueHoverAndTextColors) {
  const ShadeCase& c = GetParam();
  // The half-transparent alpha shows that the results are opaque whatever the input's alpha.
  const cef_color_t background =
      CefColorSetARGB(0x80, c.channel, c.channel, c.channel);
  EXPECT_EQ(CefColorSetARGB(255, c.hover, c.hover, c.hover),
            views_style::GetHoverColor(background));
  EXPECT_EQ(CefColorSetARGB(255, c.text, c.text, c.text),
            views_style::GetTextColor(background));
}

// 126 and 127 pin the switch of direction: 126 + 75 = 201, but 127 - 75 = 52.
INSTANTIATE_TEST_SUITE_P(Channels,
                         ViewsStyleColorTest,
                         testing::Values(ShadeCase{32, 107, 223},
                                         ShadeCase{240, 165, 15},
                                         ShadeCase{127, 52, 128},
                                         ShadeCase{126, 201, 129}));

// Unequal channels catch a direction chosen once for the whole color: here red rises from 10 to 85
// while green falls from 200 to 125.
TEST(ViewsStyleTest, ChannelsAreShadedSeparately) {
  const cef_color_t background = CefColorSetARGB(255, 10, 200, 127);
  EXPECT_EQ(CefColorSetARGB(255, 85, 125, 52),
            views_style::GetHoverColor(background));
  EXPECT_EQ(CefColorSetARGB(255, 245, 55, 128),
            views_style::GetTextColor(background));
}

// CreateMenuModel() needs a delegate, but no command is run here, so ExecuteCommand() stays empty.
class MenuDelegate : public CefMenuModelDelegate {
 public:
  void ExecuteCommand(CefRefPtr<CefMenuModel> menu_model,
                      int command_id,
                      cef_event_flags_t event_flags) override {}

 private:
  IMPLEMENT_REFCOUNTING(MenuDelegate);
};

TEST(ViewsStyleTest, WithoutBackgroundColorNothingIsStyled) {
  // The test binary runs without "background-color".
  EXPECT_FALSE(views_style::IsSet());
  CefRefPtr<CefMenuModel> menu =
      CefMenuModel::CreateMenuModel(new MenuDelegate());
  menu->AddItem(1, "Item");
  views_style::ApplyTo(menu);
  cef_color_t color = 0;
  // Index -1 asks for the menu's default color, not that of the added item.
  menu->GetColorAt(-1, CEF_MENU_COLOR_TEXT, color);
  EXPECT_EQ(0u, color);
}

}  // namespace
}  // namespace client
