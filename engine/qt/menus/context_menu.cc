// Copyright (c) The Pennyloom authors. All rights reserved.

#include "menus/context_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWidget>

#include <map>

#include "core/host_display.h"
#include "include/cef_client.h"
#include "include/cef_command_ids.h"
#include "include/cef_render_handler.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {

namespace {

// A right click in a page becomes a menu here, and the chosen item becomes an action.
// ContextMenuDataFromRequest turns Qt's request into plain data; RunContextMenu builds a default
// model from it, lets the client change it, then offers it to the test observer, to the client's
// own menu and at last to a QMenu. Whichever shows it, the choice ends in a MenuSession, which
// asks the client first and falls back to ExecuteDefaultContextMenuCommand, then reports the
// dismissal. A negative command id stands for "nothing chosen" throughout.
ContextMenuObserver& Observer() {
  static auto* observer = new ContextMenuObserver();
  return *observer;
}

// What the client sees of the click. It holds its own copy of the data, so a client may keep it
// after the menu and the Qt request are gone.
class ContextMenuParams : public CefContextMenuParams {
 public:
  explicit ContextMenuParams(const ContextMenuData& data) : data_(data) {}

  int GetXCoord() override { return data_.x; }
  int GetYCoord() override { return data_.y; }
  TypeFlags GetTypeFlags() override {
    return static_cast<TypeFlags>(data_.type_flags);
  }
  CefString GetLinkUrl() override { return data_.link_url; }
  CefString GetUnfilteredLinkUrl() override {
    return data_.unfiltered_link_url;
  }
  CefString GetSourceUrl() override { return data_.source_url; }
  bool HasImageContents() override {
    return data_.media_type == CM_MEDIATYPE_IMAGE;
  }
  CefString GetTitleText() override { return data_.title_text; }
  CefString GetPageUrl() override { return data_.page_url; }
  CefString GetFrameUrl() override { return data_.frame_url; }
  CefString GetFrameCharset() override { return CefString(); }
  MediaType GetMediaType() override { return data_.media_type; }
  MediaStateFlags GetMediaStateFlags() override {
    return static_cast<MediaStateFlags>(data_.media_state_flags);
  }
  CefString GetSelectionText() override { return data_.selection_text; }
  CefString GetMisspelledWord() override { return data_.misspelled_word; }
  // Appends to the caller's list without clearing it; false means there was nothing to add.
  bool GetDictionarySuggestions(std::vector<CefString>& suggestions) override {
    for (const std::string& suggestion : data_.suggestions)
      suggestions.push_back(suggestion);
    return !data_.suggestions.empty();
  }
  bool IsEditable() override { return data_.is_editable; }
  bool IsSpellCheckEnabled() override { return data_.is_editable; }
  EditStateFlags GetEditStateFlags() override {
    return static_cast<EditStateFlags>(data_.edit_flags);
  }
  bool IsCustomMenu() override { return false; }

 private:
  const ContextMenuData data_;
  IMPLEMENT_REFCOUNTING(ContextMenuParams);
};

// One menu entry before it goes into a model. The "&" in a label marks the letter after it as the
// access key, so "Cu&t" answers to T; FillQMenu passes labels on as they are because Qt reads the
// mark the same way.
struct Item {
  int id;
  const char* label;
  bool enabled;
};

// Adds the items as one block, with a separator before it only when the model already holds
// something. Callers can therefore add groups in any combination without a leading or doubled
// separator. An empty group leaves the model untouched.
void AddGroup(CefRefPtr<CefMenuModel> model, const std::vector<Item>& items) {
  if (items.empty())
    return;
  if (model->GetCount() > 0)
    model->AddSeparator();
  for (const Item& item : items) {
    model->AddItem(item.id, item.label);
    if (!item.enabled)
      model->SetEnabled(item.id, false);
  }
}

// The link and image groups add up, while the editable, selection and plain page parts exclude
// each other in that order. A click on a linked image with no selection gives 4 link items, a
// separator, 3 image items, a separator and Inspect: 10 entries. Inspect closes the menu in every
// case.
void BuildChromeStyleMenu(const ContextMenuData& data,
                          CefRefPtr<CefMenuModel> model) {
  const bool link = data.type_flags & CM_TYPEFLAG_LINK;
  const bool image = data.media_type == CM_MEDIATYPE_IMAGE;
  const bool editable = data.type_flags & CM_TYPEFLAG_EDITABLE;
  const bool selection = data.type_flags & CM_TYPEFLAG_SELECTION;
  const int edit = data.edit_flags;
  if (link) {
    AddGroup(
        model,
        {{IDC_CONTENT_CONTEXT_OPENLINKNEWTAB, "Open link in new &tab", true},
         {IDC_CONTENT_CONTEXT_OPENLINKNEWWINDOW, "Open link in new &window",
          true},
         {IDC_CONTENT_CONTEXT_SAVELINKAS, "Save lin&k as...", true},
         {IDC_CONTENT_CONTEXT_COPYLINKLOCATION, "Copy link add&ress", true}});
  }
  if (image) {
    AddGroup(
        model,
        {{IDC_CONTENT_CONTEXT_SAVEIMAGEAS, "Sa&ve image as...", true},
         {IDC_CONTENT_CONTEXT_COPYIMAGE, "Cop&y image", true},
         {IDC_CONTENT_CONTEXT_COPYIMAGELOCATION, "C&opy image address", true}});
  }
  if (editable) {
    AddGroup(model, {{IDC_CONTENT_CONTEXT_UNDO, "&Undo",
                      bool(edit & CM_EDITFLAG_CAN_UNDO)},
                     {IDC_CONTENT_CONTEXT_REDO, "&Redo",
                      bool(edit & CM_EDITFLAG_CAN_REDO)}});
    AddGroup(
        model,
        {{IDC_CONTENT_CONTEXT_CUT, "Cu&t", bool(edit & CM_EDITFLAG_CAN_CUT)},
         {IDC_CONTENT_CONTEXT_COPY, "&Copy", bool(edit & CM_EDITFLAG_CAN_COPY)},
         {IDC_CONTENT_CONTEXT_PASTE, "&Paste",
          bool(edit & CM_EDITFLAG_CAN_PASTE)},
         {IDC_CONTENT_CONTEXT_PASTE_AND_MATCH_STYLE, "Paste as plain te&xt",
          bool(edit & CM_EDITFLAG_CAN_PASTE)},
         {IDC_CONTENT_CONTEXT_DELETE, "&Delete",
          bool(edit & CM_EDITFLAG_CAN_DELETE)}});
    AddGroup(model, {{IDC_CONTENT_CONTEXT_SELECTALL, "Select &all",
                      bool(edit & CM_EDITFLAG_CAN_SELECT_ALL)}});
  } else if (selection) {
    // Enabled without a look at the edit flags: the selection flag is set from a text that is not
    // empty.
    AddGroup(model, {{IDC_CONTENT_CONTEXT_COPY, "&Copy", true}});
  } else if (!link && !image) {
    AddGroup(model, {{IDC_BACK, "&Back", data.can_go_back},
                     {IDC_FORWARD, "&Forward", data.can_go_forward},
                     {IDC_RELOAD, "&Reload", true}});
    AddGroup(model, {{IDC_SAVE_PAGE, "Save &as...", true},
                     {IDC_PRINT, "&Print...", true}});
    AddGroup(model, {{IDC_VIEW_SOURCE, "&View page source", true}});
  }
  AddGroup(model, {{IDC_CONTENT_CONTEXT_INSPECTELEMENT, "I&nspect", true}});
}

// Here one block is chosen, not several added up: editable wins over selection, and selection over
// the page. The page flag is set for every request ContextMenuDataFromRequest reads, so a link or
// an image without a selection gets the page items too.
void BuildAlloyStyleMenu(const ContextMenuData& data,
                         CefRefPtr<CefMenuModel> model) {
  const int edit = data.edit_flags;
  if (data.type_flags & CM_TYPEFLAG_EDITABLE) {
    AddGroup(model,
             {{MENU_ID_UNDO, "&Undo", bool(edit & CM_EDITFLAG_CAN_UNDO)},
              {MENU_ID_REDO, "&Redo", bool(edit & CM_EDITFLAG_CAN_REDO)}});
    AddGroup(
        model,
        {{MENU_ID_CUT, "Cu&t", bool(edit & CM_EDITFLAG_CAN_CUT)},
         {MENU_ID_COPY, "&Copy", bool(edit & CM_EDITFLAG_CAN_COPY)},
         {MENU_ID_PASTE, "&Paste", bool(edit & CM_EDITFLAG_CAN_PASTE)},
         {MENU_ID_DELETE, "&Delete", bool(edit & CM_EDITFLAG_CAN_DELETE)}});
    AddGroup(model, {{MENU_ID_SELECT_ALL, "Select &all",
                      bool(edit & CM_EDITFLAG_CAN_SELECT_ALL)}});
  } else if (data.type_flags & CM_TYPEFLAG_SELECTION) {
    AddGroup(model, {{MENU_ID_COPY, "&Copy", true}});
  } else if (data.type_flags & (CM_TYPEFLAG_PAGE | CM_TYPEFLAG_FRAME)) {
    AddGroup(model, {{MENU_ID_BACK, "&Back", data.can_go_back},
                     {MENU_ID_FORWARD, "&Forward", data.can_go_forward}});
    AddGroup(model, {{MENU_ID_PRINT, "&Print...", true},
                     {MENU_ID_VIEW_SOURCE, "View s&ource", true}});
  }
}

// Any style other than Alloy counts as Chrome style, a default or unset one included.
bool IsChromeStyle(CefRefPtr<CefBrowser> browser) {
  return browser->GetHost()->GetRuntimeStyle() != CEF_RUNTIME_STYLE_ALLOY;
}

// One shown menu: the model's delegate and the owner of the click's data.
class MenuSession : public CefMenuModelDelegate {
 public:
  // The frame is the browser's main frame wherever the click fell, and the same params object goes
  // to each client call of this session.
  MenuSession(CefRefPtr<CefBrowser> browser,
              QWebEnginePage* page,
              const ContextMenuData& data,
              CefRefPtr<CefContextMenuHandler> handler)
      : browser_(browser),
        frame_(browser->GetMainFrame()),
        page_(page),
        data_(data),
        params_(MakeContextMenuParams(data)),
        handler_(handler) {}

  // Reached when the model itself is told to run an item; it takes the same path as a choice from
  // the popup.
  void ExecuteCommand(CefRefPtr<CefMenuModel> menu_model,
                      int command_id,
                      cef_event_flags_t event_flags) override {
    Command(command_id, event_flags);
  }

  // The client comes first, and a true answer from it ends the matter. Otherwise the default runs,
  // and its result is dropped, so an id that neither side knows does nothing.
  void Command(int command_id, cef_event_flags_t event_flags) {
    if (handler_ && handler_->OnContextMenuCommand(browser_, frame_, params_,
                                                   command_id, event_flags)) {
      return;
    }
    ExecuteDefaultContextMenuCommand(browser_, page_, data_, command_id);
  }

  // Several paths may end one menu, but the client hears of the end once. The flag is set before
  // the call, so a client that comes back in here is not told again.
  void Dismissed() {
    if (dismissed_)
      return;
    dismissed_ = true;
    if (handler_)
      handler_->OnContextMenuDismissed(browser_, frame_);
  }

  CefRefPtr<CefBrowser> browser() const { return browser_; }
  CefRefPtr<CefFrame> frame() const { return frame_; }
  CefRefPtr<CefContextMenuParams> params() const { return params_; }
  CefRefPtr<CefContextMenuHandler> handler() const { return handler_; }

 private:
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  // Becomes null if the page is destroyed while the menu is open; the default command then does
  // nothing.
  QPointer<QWebEnginePage> page_;
  const ContextMenuData data_;
  CefRefPtr<CefContextMenuParams> params_;
  CefRefPtr<CefContextMenuHandler> handler_;
  bool dismissed_ = false;
  IMPLEMENT_REFCOUNTING(MenuSession);
};

// Given to a client that draws the menu itself. It keeps the session alive until the client
// continues or cancels.
class RunCallback : public CefRunContextMenuCallback {
 public:
  explicit RunCallback(CefRefPtr<MenuSession> session) : session_(session) {}
  void Continue(int command_id, EventFlags event_flags) override {
    Finish(command_id, event_flags);
  }
  // The -1 skips the command and leaves the dismissal.
  void Cancel() override { Finish(-1, EVENTFLAG_NONE); }

 private:
  void Finish(int command_id, EventFlags event_flags) {
    // The session is taken out before anything runs, so a second Continue or Cancel, even one made
    // from within the command, finds null and returns.
    CefRefPtr<MenuSession> session = session_;
    session_ = nullptr;
    if (!session)
      return;
    // Off the UI thread, command and dismissal travel in one task, which keeps their order: the
    // command comes first, then the dismissal.
    if (!CefCurrentlyOn(TID_UI)) {
      CefPostTask(TID_UI,
                  base::BindOnce(
                      [](CefRefPtr<MenuSession> s, int id, EventFlags flags) {
                        if (id >= 0)
                          s->Command(id, flags);
                        s->Dismissed();
                      },
                      session, command_id, event_flags));
      return;
    }
    if (command_id >= 0)
      session->Command(command_id, event_flags);
    session->Dismissed();
  }
  CefRefPtr<MenuSession> session_;
  IMPLEMENT_REFCOUNTING(RunCallback);
};

// Copies one level of the model into a Qt menu and calls itself for submenus. Choices at any depth
// reach the same |on_command| with the item's command id.
void FillQMenu(QMenu* menu,
               CefRefPtr<CefMenuModel> model,
               const std::function<void(int)>& on_command) {
  // Radio groups by the model's group id. The map belongs to one level, so equal group ids in a
  // menu and its submenu stay apart.
  std::map<int, QActionGroup*> groups;
  const size_t count = model->GetCount();
  for (size_t i = 0; i < count; ++i) {
    // Items the client has hidden get no action at all.
    if (!model->IsVisibleAt(i))
      continue;
    const QString label =
        QString::fromStdString(model->GetLabelAt(i).ToString());
    const int id = model->GetCommandIdAt(i);
    switch (model->GetTypeAt(i)) {
      case MENUITEMTYPE_SEPARATOR:
        menu->addSeparator();
        break;
      case MENUITEMTYPE_SUBMENU: {
        QMenu* submenu = menu->addMenu(label);
        submenu->setEnabled(model->IsEnabledAt(i));
        FillQMenu(submenu, model->GetSubMenuAt(i), on_command);
        break;
      }
      case MENUITEMTYPE_COMMAND:
      case MENUITEMTYPE_CHECK:
      case MENUITEMTYPE_RADIO: {
        QAction* action = menu->addAction(label);
        action->setEnabled(model->IsEnabledAt(i));
        const cef_menu_item_type_t type = model->GetTypeAt(i);
        if (type != MENUITEMTYPE_COMMAND) {
          action->setCheckable(true);
          action->setChecked(model->IsCheckedAt(i));
        }
        if (type == MENUITEMTYPE_RADIO) {
          // The reference points into the map, where a new id starts as null. With two radio items
          // of group 7, the first creates the QActionGroup and stores it through the reference,
          // and the second joins it, so checking one unchecks the other.
          QActionGroup*& group = groups[model->GetGroupIdAt(i)];
          if (!group)
            group = new QActionGroup(menu);
          group->addAction(action);
        }
        // The lambda holds copies of the callback and the id, since it runs long after this
        // function has returned. With |menu| as context the connection ends when the menu is
        // deleted.
        QObject::connect(action, &QAction::triggered, menu,
                         [on_command, id] { on_command(id); });
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

// Type flags add up: a click on a link with text selected gives page, link and selection together.
// The menu builders decide which of them matters more.
ContextMenuData ContextMenuDataFromRequest(
    const QWebEngineContextMenuRequest& request,
    QWebEnginePage* page) {
  ContextMenuData data;
  data.x = request.position().x();
  data.y = request.position().y();
  data.page_url = UrlForEmbedder(page->url());
  data.type_flags = CM_TYPEFLAG_PAGE;
  if (request.linkUrl().isValid()) {
    data.type_flags |= CM_TYPEFLAG_LINK;
    data.link_url = UrlForEmbedder(request.linkUrl());
    // The request offers one link address, so both fields get it.
    data.unfiltered_link_url = data.link_url;
    data.title_text = request.linkText().toStdString();
  }
  if (request.mediaType() != QWebEngineContextMenuRequest::MediaTypeNone) {
    data.type_flags |= CM_TYPEFLAG_MEDIA;
    // Qt's media types are listed in the same order as ours.
    data.media_type =
        static_cast<cef_context_menu_media_type_t>(request.mediaType());
    data.source_url = UrlForEmbedder(request.mediaUrl());
    data.media_state_flags = static_cast<int>(request.mediaFlags());
  }
  if (!request.selectedText().isEmpty()) {
    data.type_flags |= CM_TYPEFLAG_SELECTION;
    data.selection_text = request.selectedText().toStdString();
  }
  if (request.isContentEditable()) {
    // The flag and the bool must be set together: the menu builders read the flag, while the
    // params given to the client read the bool.
    data.type_flags |= CM_TYPEFLAG_EDITABLE;
    data.is_editable = true;
  }
  // Qt's edit flags have the same bits as ours.
  data.edit_flags = static_cast<int>(request.editFlags());
  data.misspelled_word = request.misspelledWord().toStdString();
  for (const QString& suggestion : request.spellCheckerSuggestions())
    data.suggestions.push_back(suggestion.toStdString());
  // Read once at the click. The Back and Forward items keep this state even if the page navigates
  // while the menu is open.
  data.can_go_back = page->history()->canGoBack();
  data.can_go_forward = page->history()->canGoForward();
  return data;
}

CefRefPtr<CefContextMenuParams> MakeContextMenuParams(
    const ContextMenuData& data) {
  return new ContextMenuParams(data);
}

// Adds to |model| without clearing it; items already there stay in front, followed by a separator
// if the defaults add any.
void BuildDefaultContextMenu(const ContextMenuData& data,
                             bool chrome_style,
                             CefRefPtr<CefMenuModel> model) {
  if (chrome_style)
    BuildChromeStyleMenu(data, model);
  else
    BuildAlloyStyleMenu(data, model);
}

// Returns true when the id is known and was passed on, which says nothing about the action's
// effect. A null page gives false, even for commands that would go through the browser.
bool ExecuteDefaultContextMenuCommand(CefRefPtr<CefBrowser> browser,
                                      QWebEnginePage* page,
                                      const ContextMenuData& data,
                                      int command_id) {
  if (!page)
    return false;
  // Ids of both menu styles lead to the same page actions, so the caller need not say which style
  // the menu had. An id found here never reaches the switch below.
  static const std::map<int, QWebEnginePage::WebAction> kActions = {
      {IDC_BACK, QWebEnginePage::Back},
      {MENU_ID_BACK, QWebEnginePage::Back},
      {IDC_FORWARD, QWebEnginePage::Forward},
      {MENU_ID_FORWARD, QWebEnginePage::Forward},
      {IDC_STOP, QWebEnginePage::Stop},
      {MENU_ID_STOPLOAD, QWebEnginePage::Stop},
      {IDC_CONTENT_CONTEXT_UNDO, QWebEnginePage::Undo},
      {MENU_ID_UNDO, QWebEnginePage::Undo},
      {IDC_CONTENT_CONTEXT_REDO, QWebEnginePage::Redo},
      {MENU_ID_REDO, QWebEnginePage::Redo},
      {IDC_CONTENT_CONTEXT_CUT, QWebEnginePage::Cut},
      {MENU_ID_CUT, QWebEnginePage::Cut},
      {IDC_CONTENT_CONTEXT_COPY, QWebEnginePage::Copy},
      {MENU_ID_COPY, QWebEnginePage::Copy},
      {IDC_CONTENT_CONTEXT_PASTE, QWebEnginePage::Paste},
      {MENU_ID_PASTE, QWebEnginePage::Paste},
      {IDC_CONTENT_CONTEXT_PASTE_AND_MATCH_STYLE,
       QWebEnginePage::PasteAndMatchStyle},
      {MENU_ID_PASTE_AND_MATCH_STYLE, QWebEnginePage::PasteAndMatchStyle},
      {IDC_CONTENT_CONTEXT_SELECTALL, QWebEnginePage::SelectAll},
      {MENU_ID_SELECT_ALL, QWebEnginePage::SelectAll},
      {IDC_VIEW_SOURCE, QWebEnginePage::ViewSource},
      {MENU_ID_VIEW_SOURCE, QWebEnginePage::ViewSource},
      {IDC_SAVE_PAGE, QWebEnginePage::SavePage},
      {IDC_CONTENT_CONTEXT_OPENLINKNEWTAB, QWebEnginePage::OpenLinkInNewTab},
      {IDC_CONTENT_CONTEXT_OPENLINKNEWWINDOW,
       QWebEnginePage::OpenLinkInNewWindow},
      {MENU_ID_OPEN_LINK_NEW_WINDOW, QWebEnginePage::OpenLinkInNewWindow},
      {IDC_CONTENT_CONTEXT_SAVELINKAS, QWebEnginePage::DownloadLinkToDisk},
      {MENU_ID_SAVE_LINK, QWebEnginePage::DownloadLinkToDisk},
      {IDC_CONTENT_CONTEXT_COPYLINKLOCATION,
       QWebEnginePage::CopyLinkToClipboard},
      {MENU_ID_COPY_LINK, QWebEnginePage::CopyLinkToClipboard},
      {IDC_CONTENT_CONTEXT_SAVEIMAGEAS, QWebEnginePage::DownloadImageToDisk},
      {MENU_ID_SAVE_IMAGE, QWebEnginePage::DownloadImageToDisk},
      {IDC_CONTENT_CONTEXT_COPYIMAGE, QWebEnginePage::CopyImageToClipboard},
      {MENU_ID_COPY_IMAGE, QWebEnginePage::CopyImageToClipboard},
      {IDC_CONTENT_CONTEXT_COPYIMAGELOCATION,
       QWebEnginePage::CopyImageUrlToClipboard},
  };
  auto it = kActions.find(command_id);
  if (it != kActions.end()) {
    // Only the action is passed, not the link or image address in |data|; the page works out the
    // target itself.
    page->triggerAction(it->second);
    return true;
  }
  switch (command_id) {
    // Through the browser, which asks before sending form data again.
    case IDC_RELOAD:
    case MENU_ID_RELOAD:
      browser->Reload();
      return true;
    case IDC_RELOAD_BYPASSING_CACHE:
    case IDC_RELOAD_CLEARING_CACHE:
    case MENU_ID_RELOAD_NOCACHE:
      browser->ReloadIgnoreCache();
      return true;
    case IDC_CONTENT_CONTEXT_DELETE:
    case MENU_ID_DELETE:
      // Delete has no entry in the table above, so a script removes the selection in the page's
      // focused editor.
      page->runJavaScript(QStringLiteral("document.execCommand('delete');"));
      return true;
    case IDC_PRINT:
    case MENU_ID_PRINT:
      browser->GetHost()->Print();
      return true;
    case IDC_CONTENT_CONTEXT_INSPECTELEMENT:
      // The click's view coordinates tell the developer tools which element to inspect. This is
      // the one command that uses |data|.
      browser->GetHost()->ShowDevTools(CefWindowInfo(), nullptr,
                                       CefBrowserSettings(),
                                       CefPoint(data.x, data.y));
      return true;
    // Ids a client added to the model for itself end here if its handler did not take them.
    default:
      return false;
  }
}

namespace {

// Where a menu for the view point |point| opens on the screen. A windowless
// page's view is not on the screen: its client says where the point is
// (GetScreenPoint), else where its view lies (GetRootScreenRect, then the
// screen of GetScreenInfo).
QPoint MenuPosition(CefRefPtr<CefBrowser> browser,
                    QWidget* view,
                    const QPoint& point) {
  // A page with a window of its own maps the point through its widget; without a widget the mouse
  // position has to do.
  if (!browser->GetHost()->IsWindowRenderingDisabled())
    return view ? view->mapToGlobal(point) : QCursor::pos();
  CefRefPtr<CefClient> client = browser->GetHost()->GetClient();
  CefRefPtr<CefRenderHandler> handler =
      client ? client->GetRenderHandler() : nullptr;
  if (!handler)
    return QCursor::pos();
  int screen_x = 0;
  int screen_y = 0;
  // An exact answer from the client is used as it is, with no view offset added.
  if (handler->GetScreenPoint(browser, point.x(), point.y(), screen_x,
                              screen_y)) {
    return QPoint(screen_x, screen_y);
  }
  // The fallbacks add up offsets. With the root window at x 100, the view at x 10 within it and
  // the click at x 5, the menu opens at x 115.
  CefRect view_rect;
  handler->GetViewRect(browser, view_rect);
  CefRect root;
  if (handler->GetRootScreenRect(browser, root))
    return QPoint(root.x + view_rect.x + point.x(),
                  root.y + view_rect.y + point.y());
  CefScreenInfo screen;
  if (handler->GetScreenInfo(browser, screen))
    return QPoint(screen.rect.x + view_rect.x + point.x(),
                  screen.rect.y + view_rect.y + point.y());
  // No origin is known, so the view point itself is taken as the screen point.
  return point;
}

}  // namespace

// The menu is returned hidden, and |parent| deletes it unless the caller arranges an earlier end,
// as RunContextMenu does with WA_DeleteOnClose.
QMenu* BuildQMenu(CefRefPtr<CefMenuModel> model,
                  QWidget* parent,
                  const std::function<void(int)>& on_command) {
  auto* menu = new QMenu(parent);
  FillQMenu(menu, model, on_command);
  return menu;
}

// Returns before the user has chosen when a popup is shown. The order matters: defaults first,
// then the client's changes, then showing, so the client sees the default items and can remove or
// replace them.
void RunContextMenu(CefRefPtr<CefBrowser> browser,
                    QWebEnginePage* page,
                    QWidget* view,
                    const ContextMenuData& data) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefClient> client = browser->GetHost()->GetClient();
  CefRefPtr<CefContextMenuHandler> handler =
      client ? client->GetContextMenuHandler() : nullptr;
  CefRefPtr<MenuSession> session =
      new MenuSession(browser, page, data, handler);
  // The session is the model's delegate, so commands run through the model reach the same client
  // handler and defaults.
  CefRefPtr<CefMenuModel> model = CefMenuModel::CreateMenuModel(session);
  BuildDefaultContextMenu(data, IsChromeStyle(browser), model);
  if (handler) {
    handler->OnBeforeContextMenu(session->browser(), session->frame(),
                                 session->params(), model);
  }
  if (model->GetCount() == 0)
    return;  // Nothing left to show.

  // A test observer stands in for the user. It gets the model after the client's changes, and no
  // menu opens, neither the client's nor Qt's.
  if (Observer()) {
    const int command_id = Observer()(model, data);
    if (command_id >= 0)
      session->Command(command_id, EVENTFLAG_NONE);
    session->Dismissed();
    return;
  }
  // True means the client shows the menu and will answer through the callback, which then ends the
  // session. On false the popup below takes over with the same session.
  if (handler && handler->RunContextMenu(session->browser(), session->frame(),
                                         session->params(), model,
                                         new RunCallback(session))) {
    return;
  }

  // Shared between the item callback and the closing code, because both outlive this function. It
  // stays -1 when the user closes the menu without choosing.
  auto chosen = std::make_shared<int>(-1);
  QMenu* menu = BuildQMenu(model, view, [chosen](int id) { *chosen = id; });
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // An item's "triggered" comes right after the menu hides: act once both
  // have happened.
  QObject::connect(menu, &QMenu::aboutToHide, menu, [session, chosen, model] {
    // The timer has no context object, so it still fires if the menu has been deleted by then.
    // That is why it holds its own references to the session, the choice and the model, and uses
    // nothing of the menu.
    QTimer::singleShot(0, [session, chosen, model] {
      if (*chosen >= 0)
        session->Command(*chosen, EVENTFLAG_NONE);
      session->Dismissed();
    });
  });
  // Returns at once; from here on the connection above keeps the session alive.
  menu->popup(MenuPosition(browser, view, QPoint(data.x, data.y)));
}

// An empty function turns the observer off, and menus open as usual again.
void SetContextMenuObserverForTesting(ContextMenuObserver observer) {
  Observer() = std::move(observer);
}

}  // namespace cefqt
