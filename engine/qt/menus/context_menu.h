// Copyright (c) The Pennyloom authors. All rights reserved.
//
// Context menus of a browser's page: the parameters of the click, the
// engine's default items, the client's handler and a real QMenu built from
// the final model.

#ifndef CEFQT_MENUS_CONTEXT_MENU_H_
#define CEFQT_MENUS_CONTEXT_MENU_H_

#include <functional>
#include <string>
#include <vector>

#include "include/cef_context_menu_handler.h"
#include "include/cef_menu_model.h"

class QMenu;
class QWebEngineContextMenuRequest;
class QWebEnginePage;
class QWidget;

namespace cefqt {

// What the menu was opened on, taken from the web engine's request.
struct ContextMenuData {
  int x = 0;
  int y = 0;
  int type_flags = CM_TYPEFLAG_NONE;
  std::string link_url;
  std::string unfiltered_link_url;
  std::string source_url;
  std::string page_url;
  std::string frame_url;
  std::string selection_text;
  std::string title_text;
  std::string misspelled_word;
  std::vector<std::string> suggestions;
  cef_context_menu_media_type_t media_type = CM_MEDIATYPE_NONE;
  int media_state_flags = CM_MEDIAFLAG_NONE;
  bool is_editable = false;
  int edit_flags = CM_EDITFLAG_NONE;
  bool can_go_back = false;
  bool can_go_forward = false;
};

ContextMenuData ContextMenuDataFromRequest(
    const QWebEngineContextMenuRequest& request,
    QWebEnginePage* page);

CefRefPtr<CefContextMenuParams> MakeContextMenuParams(
    const ContextMenuData& data);

// Fills |model| with the engine's own items for |data|: Chrome's command ids
// in the Chrome style, the MENU_ID_* ids in the Alloy style.
void BuildDefaultContextMenu(const ContextMenuData& data,
                             bool chrome_style,
                             CefRefPtr<CefMenuModel> model);

// Runs the engine's default action of |command_id|; false when it has none.
bool ExecuteDefaultContextMenuCommand(CefRefPtr<CefBrowser> browser,
                                      QWebEnginePage* page,
                                      const ContextMenuData& data,
                                      int command_id);

// A menu of |model|'s visible items; |on_command| runs with the chosen id.
QMenu* BuildQMenu(CefRefPtr<CefMenuModel> model,
                  QWidget* parent,
                  const std::function<void(int)>& on_command);

// The whole sequence for a click in |browser|'s page at |data|: default
// model, the client's OnBeforeContextMenu and RunContextMenu, the menu, the
// command and OnContextMenuDismissed. UI thread.
void RunContextMenu(CefRefPtr<CefBrowser> browser,
                    QWebEnginePage* page,
                    QWidget* view,
                    const ContextMenuData& data);

// Tests: called with the final model instead of showing the menu; the
// observer answers the command to run, or -1 to dismiss.
using ContextMenuObserver = std::function<int(CefRefPtr<CefMenuModel> model,
                                              const ContextMenuData& data)>;
void SetContextMenuObserverForTesting(ContextMenuObserver observer);

}  // namespace cefqt

#endif  // CEFQT_MENUS_CONTEXT_MENU_H_
