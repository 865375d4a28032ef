#ifndef PENNYLOOM_BROWSER_OSR_OSR_RENDERER_SETTINGS_H_
#define PENNYLOOM_BROWSER_OSR_OSR_RENDERER_SETTINGS_H_

#include "include/internal/cef_types.h"

namespace client {

// Settings of the windowless (off-screen) renderer.
struct OsrRendererSettings {
  OsrRendererSettings() = default;

  // Outline the area updated by each paint.
  bool show_update_rect = false;
  // Report the real screen bounds to the page.
  bool report_screen_bounds = true;
  // Colour drawn behind the page; 0 means none.
  cef_color_t background_color = 0;
  // Draw through shared textures.
  bool shared_texture_enabled = false;
  // Drive frames from outside.
  bool external_begin_frame_enabled = false;
  // Frames per second when frames are driven from outside.
  int frame_rate = 0;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_OSR_OSR_RENDERER_SETTINGS_H_
