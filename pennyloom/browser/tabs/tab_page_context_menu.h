#ifndef PENNYLOOM_BROWSER_TABS_TAB_PAGE_CONTEXT_MENU_H_
#define PENNYLOOM_BROWSER_TABS_TAB_PAGE_CONTEXT_MENU_H_

#include <string>

#include "include/cef_browser.h"
#include "include/cef_context_menu_handler.h"

namespace client {

class PennyloomTabManager;

// The menu a right click opens inside a tab's page: the link, editing and
// copy items, the content blocker's items, the report item and the
// navigation items, in place of the engine's default menu.
void BuildTabPageContextMenu(CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefContextMenuParams> params,
                             CefRefPtr<CefMenuModel> model);

// Carries out one of the menu's own commands; false for the ids the engine
// runs itself (the editing commands) and for unknown ids.
bool RunTabPageContextMenuCommand(PennyloomTabManager* tab_manager,
                                  CefRefPtr<CefBrowser> browser,
                                  CefRefPtr<CefContextMenuParams> params,
                                  int command_id);

// The script that reports the element under (x, y) through the page bridge.
// The two numbers are the only values put into it.
std::string MakeReportElementScript(int x, int y);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_TABS_TAB_PAGE_CONTEXT_MENU_H_
