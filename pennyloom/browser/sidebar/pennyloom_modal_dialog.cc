/*
 * Hosts a browser view in a modal window over a parent window and carries results back to the
 * sidebar. Open creates the view and then the window; OnWindowCreated puts the two together and
 * registers the keys, and Close leads to OnWindowDestroyed, which gives the focus back, opens the
 * sign-in dialog if one was asked for, and drops the references. A list of open dialogs, shared by
 * all instances, keeps a closing dialog from taking the focus away from another one over the same
 * parent. The entry points check that they run on the UI thread.
 */
#include "pennyloom/browser/sidebar/pennyloom_modal_dialog.h"

#include <algorithm>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/views/cef_box_layout.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/client/pennyloom_colossix_scheme_handler.h"
#include "pennyloom/browser/client/window_opener.h"
#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/commands/key_codes.h"
#include "pennyloom/browser/sidebar/pennyloom_auth_modal.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar_client_handler.h"

namespace client {

namespace {

// The dialog window's own accelerator; the window's close keys are
// registered under their commands' numbers.
constexpr int kCloseOnEscapeId = 1;
// These numbers double as accelerator ids, so none may equal kCloseOnEscapeId: OnAccelerator tells
// the keys apart by id alone.
constexpr commands::CommandId kWindowCloseCommands[] = {commands::kCloseTab,
                                                        commands::kCloseWindow};

// The dialogs whose window is open.
std::vector<const PennyloomModalDialog*>& OpenDialogs() {
  // Holds plain pointers: OnWindowCreated adds a dialog, and OnWindowDestroyed and the destructor
  // remove it.
  static std::vector<const PennyloomModalDialog*> dialogs;
  return dialogs;
}

}  // namespace

PennyloomModalDialog::PennyloomModalDialog(
    const char* log_prefix,
    const CefSize& size,
    CefRefPtr<CefWindow> parent_window,
    CefRefPtr<PennyloomSidebar> sidebar,
    CefRefPtr<CefRequestContext> request_context)
    : log_prefix_(log_prefix),
      size_(size),
      parent_window_(parent_window),
      sidebar_(sidebar),
      request_context_(request_context) {}

PennyloomModalDialog::~PennyloomModalDialog() {
  // Does nothing when OnWindowDestroyed has already removed the entry; otherwise it keeps
  // AnotherDialogIsOverParent from reading a destroyed dialog.
  std::erase(OpenDialogs(), this);
}

bool PennyloomModalDialog::Open(const std::string& url) {
  CEF_REQUIRE_UI_THREAD();
  if (request_context_) {
    // The dialog's context must serve the application bundle.
    pennyloom_colossix::RegisterSchemeHandlerFactory(request_context_);
  }
  if (parent_window_) {
    // Read before the new window exists, because the dialog takes the focus once it is shown.
    // RestoreParentFocus goes back to this view.
    parent_focused_view_ = parent_window_->GetFocusedView();
  }
  CefRefPtr<SidebarClientHandler> client = new SidebarClientHandler();
  // The view has to exist before the window is created, since OnWindowCreated adds it as the
  // window's child. When this fails, no window is made.
  browser_view_ = CefBrowserView::CreateBrowserView(
      client, url, CefBrowserSettings(), nullptr, request_context_, this);
  if (!browser_view_) {
    LOG(ERROR) << log_prefix_ << "Failed to create browser view";
    return false;
  }
  CefWindow::CreateTopLevelWindow(this);
  return true;
}

void PennyloomModalDialog::Close() {
  CEF_REQUIRE_UI_THREAD();
  // There is no window before OnWindowCreated or after OnWindowDestroyed, so a repeated or early
  // call has no effect.
  if (!window_) {
    return;
  }
  LOG(INFO) << log_prefix_ << "Closing modal window";
  window_->Close();
}

void PennyloomModalDialog::CloseForSignIn() {
  CEF_REQUIRE_UI_THREAD();
  // Set before closing, because OnWindowDestroyed reads it; the sign-in dialog opens only once
  // this window is gone.
  sign_in_after_close_ = true;
  Close();
}

CefRefPtr<CefBrowser> PennyloomModalDialog::GetBrowser() const {
  return browser_view_ ? browser_view_->GetBrowser() : nullptr;
}

bool PennyloomModalDialog::IsOwnPage(CefRefPtr<CefBrowser> browser,
                                     CefRefPtr<CefFrame> frame) const {
  CefRefPtr<CefBrowser> own = GetBrowser();
  // A frame embedded in the dialog's page does not count as the page itself, and a null browser or
  // frame gives false.
  return own && browser && frame && own->IsSame(browser) && frame->IsMain();
}

// True means that the script was started or queued, not that the page acted on it. False means
// that the sidebar is gone, or that the web application was required and another page is showing.
bool PennyloomModalDialog::RunInSidebar(const std::string& script,
                                        bool only_on_web_app) {
  if (!sidebar_ || !sidebar_->IsValid()) {
    return false;
  }
  CefRefPtr<CefBrowser> browser = sidebar_->GetBrowser();
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  if (!frame || browser->IsLoading()) {
    // The sidebar's page is not there yet (none is made before a web page
    // loads) or still loading: the message waits for the web application.
    sidebar_->DeliverToPage(script);
    return true;
  }
  if (only_on_web_app && !frame->GetURL().ToString().starts_with(kWebAppURL)) {
    LOG(WARNING) << log_prefix_
                 << "Sidebar no longer shows the web application; nothing sent";
    return false;
  }
  frame->ExecuteJavaScript(script, kWebAppURL, 0);
  return true;
}

void PennyloomModalDialog::CompleteWatchedItem(bool success) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << log_prefix_ << "Complete, success=" << (success ? 1 : 0);
  // Asks for an existing page, so a sidebar that has none yet gets no reload message queued. A
  // page still loading gets it later through RunInSidebar.
  if (success && sidebar_ && sidebar_->IsValid() && sidebar_->GetBrowser() &&
      sidebar_->GetBrowser()->GetMainFrame()) {
    LOG(INFO) << log_prefix_ << "Sending watching-reload to sidebar";
    RunInSidebar("window.postMessage({ id: 'watching-reload' }, '*');",
                 /*only_on_web_app=*/false);
  }
  Close();
}

CefSize PennyloomModalDialog::GetPreferredSize(CefRefPtr<CefView> view) {
  return size_;
}

CefSize PennyloomModalDialog::GetMinimumSize(CefRefPtr<CefView> view) {
  return size_;
}

void PennyloomModalDialog::OnWindowCreated(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  // From here on Close() has a window to act on.
  window_ = window;
  OpenDialogs().push_back(this);
  CefRefPtr<CefBoxLayout> layout =
      window->SetToBoxLayout(CefBoxLayoutSettings());
  window->AddChildView(browser_view_);
  // As the only child with a flex value, the view takes all the room in the window.
  layout->SetFlexForView(browser_view_, 1);
  window->SetTitle(GetWindowTitle());
  // Escape cancels as a dialog's does, before the page sees it, so a field
  // that has the keys does not keep the dialog open.
  window->SetAccelerator(kCloseOnEscapeId, key_codes::kKeyEscape,
                         /*shift_pressed=*/false, /*ctrl_pressed=*/false,
                         /*alt_pressed=*/false, /*high_priority=*/true);
  // The window's close keys work while the dialog is up, as its close
  // button does.
  for (commands::CommandId command : kWindowCloseCommands) {
    const commands::Key key = commands::KeyOf(command, commands::kWindowKey);
    // A command without a key in the table has key code 0 and is skipped.
    if (key.key_code) {
      // The call has a single flag for Control, so a Control or a Command modifier in the table
      // sets the same one.
      window->SetAccelerator(
          command, key.key_code, key.modifiers & commands::kShift,
          key.modifiers & (commands::kControl | commands::kCommand),
          key.modifiers & commands::kAlt, /*high_priority=*/true);
    }
  }
  window->Show();
  window->CenterWindow(size_);
  // The dialog's page takes the keys typed from now on, also those typed
  // before the desktop has brought the dialog to the front.
  browser_view_->RequestFocus();
  LOG(INFO) << log_prefix_ << "Window created and shown";
}

void PennyloomModalDialog::OnWindowDestroyed(CefRefPtr<CefWindow> window) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << log_prefix_ << "Window destroyed";
  // The order matters: the dialog is forgotten and unlisted first, then the focus goes back and
  // the sign-in dialog opens, both of which need parent_window_. Clearing the members comes last;
  // it also makes a later Close() do nothing and GetBrowser() return null.
  ForgetIfCurrent();
  std::erase(OpenDialogs(), this);
  RestoreParentFocus();
  if (sign_in_after_close_ && parent_window_ && parent_window_->IsValid()) {
    // The empty mode selects sign-in rather than account creation.
    PennyloomAuthModal::Show(parent_window_, sidebar_, request_context_,
                             std::string(), GetWatchAfterSignIn());
  }
  browser_view_ = nullptr;
  window_ = nullptr;
  parent_window_ = nullptr;
  parent_focused_view_ = nullptr;
  sidebar_ = nullptr;
}

void PennyloomModalDialog::RestoreParentFocus() {
  // Activating the parent while another dialog is over it would take the focus from that dialog.
  if (!parent_window_ || !parent_window_->IsValid() ||
      AnotherDialogIsOverParent()) {
    return;
  }
  parent_window_->Activate();
  // The remembered view may have been closed or moved to another window since the dialog opened,
  // so it gets the focus only while it still belongs to this parent.
  if (parent_focused_view_ && parent_focused_view_->IsValid() &&
      parent_focused_view_->GetWindow() &&
      parent_focused_view_->GetWindow()->IsSame(parent_window_)) {
    parent_focused_view_->RequestFocus();
  }
}

bool PennyloomModalDialog::AnotherDialogIsOverParent() const {
  return std::any_of(OpenDialogs().begin(), OpenDialogs().end(),
                     [this](const PennyloomModalDialog* other) {
                       return other != this && other->parent_window_ &&
                              other->parent_window_->IsSame(parent_window_);
                     });
}

bool PennyloomModalDialog::OnAccelerator(CefRefPtr<CefWindow> window,
                                         int command_id) {
  CEF_REQUIRE_UI_THREAD();
  if (command_id == kCloseOnEscapeId) {
    Close();
    return true;
  }
  // A close key: the dialog goes, and the tab or window it is over closes
  // as the key closes it in the window.
  WindowOpener* windows = MainContext::Get()->GetWindowOpener();
  // A copy of the reference, because closing leads to OnWindowDestroyed, which clears
  // parent_window_ while the parent is still needed for the close key.
  CefRefPtr<CefWindow> parent = parent_window_;
  if (!windows || !windows->IsBrowserWindow(parent)) {
    // Over a window that is not a browser window the key is reported as unhandled and the dialog
    // stays open.
    return false;
  }
  Close();
  return windows->RunCloseKeyInWindow(parent, command_id);
}

CefRefPtr<CefWindow> PennyloomModalDialog::GetParentWindow(
    CefRefPtr<CefWindow> window,
    bool* is_menu,
    bool* can_activate_menu) {
  if (is_menu) {
    *is_menu = false;
  }
  if (can_activate_menu) {
    *can_activate_menu = false;
  }
  return parent_window_;
}

bool PennyloomModalDialog::IsWindowModalDialog(CefRefPtr<CefWindow> window) {
  return true;
}

CefRect PennyloomModalDialog::GetInitialBounds(CefRefPtr<CefWindow> window) {
  CefRect bounds(0, 0, size_.width, size_.height);
  if (parent_window_) {
    const CefRect parent = parent_window_->GetBoundsInScreen();
    // Centres the dialog on its parent: a 400 by 580 dialog over a 1200 by 800 parent at (100, 50)
    // starts at (500, 160). Over a smaller parent the offset turns negative and the dialog sticks
    // out on both sides. Without a parent it starts at (0, 0).
    bounds.x = parent.x + (parent.width - size_.width) / 2;
    bounds.y = parent.y + (parent.height - size_.height) / 2;
  }
  LOG(INFO) << log_prefix_ << "Initial bounds x=" << bounds.x
            << " y=" << bounds.y << " w=" << bounds.width
            << " h=" << bounds.height;
  return bounds;
}

bool PennyloomModalDialog::CanClose(CefRefPtr<CefWindow> window) {
  return true;
}

cef_runtime_style_t PennyloomModalDialog::GetBrowserRuntimeStyle() {
  return CEF_RUNTIME_STYLE_ALLOY;
}

void AppendQueryParameter(std::string& url,
                          const char* name,
                          const std::string& value) {
  // Starts with "&" in every case, so the URL must already have a query, as in "?view=...". The
  // value is encoded, with "red shoes" becoming "red+shoes", but the name is added as it stands.
  url += std::string("&") + name + "=" +
         CefURIEncode(value, /*use_plus=*/true).ToString();
}

// Writes the text as a JSON string, quotes included, so callers insert the result without adding
// their own: say "hi" becomes "say \"hi\"".
std::string ToScriptString(const std::string& text) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetString(text);
  const std::string literal =
      CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
  // If writing fails, an empty string literal keeps the surrounding script well formed.
  return literal.empty() ? "\"\"" : literal;
}

}  // namespace client
