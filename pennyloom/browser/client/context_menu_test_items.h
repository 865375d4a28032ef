// The test and theme submenus of a window's own browser's context menu, and
// the state their items keep.

#ifndef PENNYLOOM_BROWSER_CLIENT_CONTEXT_MENU_TEST_ITEMS_H_
#define PENNYLOOM_BROWSER_CLIENT_CONTEXT_MENU_TEST_ITEMS_H_

#include "include/cef_browser.h"
#include "include/cef_menu_model.h"

namespace client {

class ContextMenuTestItems {
 public:
  // State of the items, kept for the life of the client handler.
  struct State {
    bool check_item = true;
    int radio_item = 0;
    int chrome_theme_mode = -1;
    int chrome_theme_color = -1;
  };

  // Adds the two submenus, checked as the state and the browser's request
  // context's colour scheme say. The Chrome style adds "Custom...".
  void Build(CefRefPtr<CefBrowser> browser,
             CefRefPtr<CefMenuModel> model,
             bool use_alloy_style);

  // Carries out one of the submenus' commands; false for any other id.
  bool Execute(CefRefPtr<CefBrowser> browser, int command_id);

  const State& state() const { return state_; }

 private:
  State state_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_CONTEXT_MENU_TEST_ITEMS_H_
