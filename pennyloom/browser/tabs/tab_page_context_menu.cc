/*
 * Fills the context menu of a tab's page and runs the command picked from it.
 * BuildTabPageContextMenu replaces the items already in the model with ones chosen by what was
 * clicked and by the content blocker's state. RunTabPageContextMenuCommand carries out the
 * navigation, link and blocker commands and returns false for the rest, among them the editing
 * items. Nothing is kept between the two, so a command works out the page's domain and the
 * blocker's state anew.
 */
#include "pennyloom/browser/tabs/tab_page_context_menu.h"

#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"
#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/tabs/pennyloom_tab_manager.h"

namespace client {

namespace {

using commands::kBlockElement;
using commands::kOpenLinkInNewTab;
using commands::kReportElement;
using commands::kToggleSiteBlocking;

// Completes the call MakeReportElementScript opens: it begins by closing elementFromPoint and ends
// by closing and running the function. The selector is the element's id if it has one, else its
// tag with its classes, else the tag alone: a div with classes x and y gives div.x.y. Markup over
// 500 characters is cut and gets three dots; text is cut at 200 without a sign. Where the page has
// no cefQuery, nothing is sent.
constexpr char kReportScriptEnd[] =
    ");if(!el)return;var tag=el.tagName.toLowerCase();var selector=tag;"
    "if(el.id)selector='#'+el.id;else if(el.classList.length>0)"
    "selector=tag+'.'+Array.from(el.classList).join('.');"
    "var html=el.outerHTML;if(html.length>500)html=html.substring(0,500)+"
    "'...';var text=(el.textContent||'').trim().substring(0,200);"
    "if(window.cefQuery){window.cefQuery({request:JSON.stringify({action:"
    "'contentBlockerReportElement',page_url:location.href,selector:selector,"
    "element_html:html,element_text:text}),onSuccess:function(){},"
    "onFailure:function(){}});}})();";

// The address is the top page's, also when the click was inside a subframe, so blocking is
// switched for the site of the whole page.
std::string MainFrameUrl(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  return frame ? frame->GetURL().ToString() : std::string();
}

void RunInMainFrame(CefRefPtr<CefBrowser> browser, const std::string& script) {
  if (CefRefPtr<CefFrame> frame = browser->GetMainFrame()) {
    frame->ExecuteJavaScript(script, frame->GetURL(), 0);
  }
}

// The blocker's items, when it is initialised and on.
void AddBlockerItems(CefRefPtr<CefBrowser> browser,
                     CefRefPtr<CefMenuModel> model) {
  PennyloomContentBlocker* blocker = PennyloomContentBlocker::GetInstance();
  if (!blocker->IsInitialized() || !blocker->IsEnabled()) {
    return;
  }
  model->AddItem(kBlockElement, commands::LabelOf(kBlockElement));
  const std::string domain =
      PennyloomContentBlocker::ExtractDomain(MainFrameUrl(browser));
  if (!domain.empty()) {
    // The label names what the click will do, the reverse of the present state: a site with
    // blocking on gets the "Disable" text.
    model->AddItem(kToggleSiteBlocking,
                   (blocker->IsSiteEnabled(domain) ? "Disable Blocking for "
                                                   : "Enable Blocking for ") +
                       domain);
  }
  model->AddSeparator();
}

void OpenLinkInNewTab(PennyloomTabManager* tab_manager,
                      CefRefPtr<CefContextMenuParams> params) {
  const std::string url = params->GetLinkUrl().ToString();
  if (!tab_manager || url.empty()) {
    return;
  }
  // With tab 2 active, the new tab is asked for at 3. The index CreateTab returns is the one to
  // activate; -1 means that no tab was made.
  const int index =
      tab_manager->CreateTab(url, tab_manager->GetActiveTabIndex() + 1);
  if (index >= 0) {
    tab_manager->ActivateTab(index);
  }
}

void ToggleSiteBlocking(CefRefPtr<CefBrowser> browser) {
  PennyloomContentBlocker* blocker = PennyloomContentBlocker::GetInstance();
  const std::string domain =
      PennyloomContentBlocker::ExtractDomain(MainFrameUrl(browser));
  if (!blocker->IsInitialized() || domain.empty()) {
    return;
  }
  const bool was_enabled = blocker->IsSiteEnabled(domain);
  blocker->SetSiteEnabled(domain, !was_enabled);
  // Comes after the setting has changed, so that the page's requests are made again under the new
  // one.
  browser->Reload();
}

}  // namespace

std::string MakeReportElementScript(int x, int y) {
  // For the point 10, 20 the script begins "(function(){var
  // el=document.elementFromPoint(10,20);if(!el)return;". The coordinates are ints, so nothing here
  // needs escaping.
  return "(function(){var el=document.elementFromPoint(" + std::to_string(x) +
         "," + std::to_string(y) + kReportScriptEnd;
}

void BuildTabPageContextMenu(CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefContextMenuParams> params,
                             CefRefPtr<CefMenuModel> model) {
  model->Clear();
  const int flags = params->GetTypeFlags();
  if (flags & CM_TYPEFLAG_LINK) {
    model->AddItem(kOpenLinkInNewTab, commands::LabelOf(kOpenLinkInNewTab));
    model->AddSeparator();
  }
  // A field goes before a selection: with text selected inside a field both flags can be set, and
  // the else keeps Copy from being listed twice.
  if (flags & CM_TYPEFLAG_EDITABLE) {
    model->AddItem(MENU_ID_UNDO, "Undo");
    model->AddItem(MENU_ID_REDO, "Redo");
    model->AddSeparator();
    model->AddItem(MENU_ID_CUT, "Cut");
    model->AddItem(MENU_ID_COPY, "Copy");
    model->AddItem(MENU_ID_PASTE, "Paste");
    model->AddItem(MENU_ID_SELECT_ALL, "Select All");
    model->AddSeparator();
  } else if (flags & CM_TYPEFLAG_SELECTION) {
    model->AddItem(MENU_ID_COPY, "Copy");
    model->AddSeparator();
  }
  AddBlockerItems(browser, model);
  model->AddItem(kReportElement, commands::LabelOf(kReportElement));
  model->AddSeparator();
  model->AddItem(MENU_ID_BACK, "Back");
  model->AddItem(MENU_ID_FORWARD, "Forward");
  model->AddItem(MENU_ID_RELOAD, "Reload");
  // Back and Forward must be in the model before they can be enabled or greyed out by the
  // browser's history.
  model->SetEnabled(MENU_ID_BACK, browser->CanGoBack());
  model->SetEnabled(MENU_ID_FORWARD, browser->CanGoForward());
}

bool RunTabPageContextMenuCommand(PennyloomTabManager* tab_manager,
                                  CefRefPtr<CefBrowser> browser,
                                  CefRefPtr<CefContextMenuParams> params,
                                  int command_id) {
  switch (command_id) {
    case MENU_ID_BACK:
      browser->GoBack();
      return true;
    case MENU_ID_FORWARD:
      browser->GoForward();
      return true;
    case MENU_ID_RELOAD:
      browser->Reload();
      return true;
    case kOpenLinkInNewTab:
      OpenLinkInNewTab(tab_manager, params);
      return true;
    case kBlockElement:
      // Without an initialised blocker no picker starts, yet the command still counts as handled.
      if (PennyloomContentBlocker::GetInstance()->IsInitialized()) {
        RunInMainFrame(
            browser,
            PennyloomContentBlocker::GetInstance()->GetElementPickerScript());
      }
      return true;
    case kToggleSiteBlocking:
      ToggleSiteBlocking(browser);
      return true;
    case kReportElement:
      RunInMainFrame(browser, MakeReportElementScript(params->GetXCoord(),
                                                      params->GetYCoord()));
      return true;
    default:
      return false;
  }
}

}  // namespace client
