/*
 * Receives a browser's callbacks on the engine's UI thread and turns them into calls on the
 * window's owner, the delegate. Where a callback has a step in BaseClientHandler, that step runs
 * first and the owner hears of the event afterwards through a Notify method. Callbacks that must
 * return an answer ask the delegate directly instead and fall back to a default when there is
 * none. The delegate pointer is shared by all these paths and becomes null once the owner
 * detaches, so each use of it is preceded by a null test.
 */
#include "pennyloom/browser/client/client_handler.h"

#include <string>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "include/cef_navigation_entry.h"
#include "include/cef_ssl_status.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/browser_message.h"
#include "pennyloom/browser/client/client_strings.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/client/page_security.h"
#include "pennyloom/browser/client/ssl_information_page.h"
#include "pennyloom/browser/client/timing_test_messages.h"
#include "shared/browser/main_message_loop.h"
#include "shared/common/client_switches.h"
#include "shared/common/string_util.h"

namespace client {

// A null |delegate| is allowed: the views and style settings then come from the global ones in
// MainContext. Both are read once and kept as constants, so they stay valid after the delegate
// detaches. The handler families receive |this| while it is still being constructed and must only
// store it as a plain pointer; taking and dropping a counted reference here could bring the count
// back to zero and delete the half-built object.
ClientHandler::ClientHandler(Delegate* delegate,
                             bool is_osr,
                             bool with_controls,
                             const std::string& startup_url)
    : use_views_(delegate ? delegate->UseViews()
                          : MainContext::Get()->UseViewsGlobal()),
      use_alloy_style_(delegate ? delegate->UseAlloyStyle()
                                : MainContext::Get()->UseAlloyStyleGlobal()),
      is_osr_(is_osr),
      with_controls_(with_controls),
      startup_url_(startup_url),
      delegate_(delegate),
      command_handler_(new ClientCommandHandler(this)),
      context_menu_handler_(new ClientContextMenuHandler(this)),
      display_handler_(new ClientDisplayHandler(this)),
      download_handler_(new ClientDownloadHandler()),
      permission_handler_(new ClientPermissionHandler(this)),
      life_span_handler_(new ClientLifeSpanHandler(this)),
      request_handler_(new ClientRequestHandler(this)) {
  // The root window keeps the application alive, not this browser.
  set_track_as_other_browser(false);

  // These three members have no initializer in the class, so this is where they get their first
  // value. The cursor and offline modes can be switched later through their setters; the
  // Chrome-command filter has none and keeps its command-line value.
  CefRefPtr<CefCommandLine> command_line =
      CefCommandLine::GetGlobalCommandLine();
  mouse_cursor_change_disabled_ =
      command_line->HasSwitch(switches::kMouseCursorChangeDisabled);
  offline_ = command_line->HasSwitch(switches::kOffline);
  filter_chrome_commands_ =
      command_line->HasSwitch(switches::kFilterChromeCommands);
}

ClientHandler::~ClientHandler() = default;

// Works once per handler: a second call, or a call on a handler built without a delegate, fails
// the check and ends the process. A notification that was already posted still runs afterwards,
// finds the null pointer and returns without touching the owner.
void ClientHandler::DetachDelegate() {
  CHECK(CURRENTLY_ON_MAIN_THREAD());
  CHECK(delegate_);
  delegate_ = nullptr;
}

bool ClientHandler::OnCursorChange(CefRefPtr<CefBrowser> browser,
                                   CefCursorHandle cursor,
                                   cef_cursor_type_t type,
                                   const CefCursorInfo& custom_cursor_info) {
  CHECK(CefCurrentlyOn(TID_UI));
  // True suppresses the cursor change.
  return mouse_cursor_change_disabled_;
}

// ---------------------------------------------------------------------------
// Focus, keyboard, drag.

void ClientHandler::OnTakeFocus(CefRefPtr<CefBrowser> browser, bool next) {
  CHECK(CefCurrentlyOn(TID_UI));
  NotifyTakeFocus(next);
}

// True cancels the focus change. The base handler decides first, and the delegate is not asked
// once it has cancelled. The engine needs the answer as the return value, so this can't go through
// a Notify method, which returns nothing.
bool ClientHandler::OnSetFocus(CefRefPtr<CefBrowser> browser,
                               FocusSource source) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (BaseClientHandler::OnSetFocus(browser, source)) {
    return true;
  }
  if (delegate_) {
    return delegate_->OnSetFocus(source);
  }
  return false;
}

bool ClientHandler::OnPreKeyEvent(CefRefPtr<CefBrowser> browser,
                                  const CefKeyEvent& event,
                                  CefEventHandle os_event,
                                  bool* is_keyboard_shortcut) {
  // Keys reach the page first.
  return false;
}

void ClientHandler::OnDraggableRegionsChanged(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    const std::vector<CefDraggableRegion>& regions) {
  CHECK(CefCurrentlyOn(TID_UI));
  NotifyDraggableRegions(regions);
}

// Asked of the delegate each time rather than stored, so after the owner detaches the engine is
// given no find handler.
CefRefPtr<CefFindHandler> ClientHandler::GetFindHandler() {
  CHECK(CefCurrentlyOn(TID_UI));
  return delegate_ ? delegate_->GetFindHandler() : nullptr;
}

// True cancels the drag. Both conditions must hold for that: a dragged piece of selected text is a
// fragment and passes even if the mask includes the link operation, and a drag whose mask lacks
// the link operation passes whatever it carries.
bool ClientHandler::OnDragEnter(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefDragData> dragData,
                                CefDragHandler::DragOperationsMask mask) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Forbid dragging of URLs and files.
  if ((mask & DRAG_OPERATION_LINK) && !dragData->IsFragment()) {
    ShowBrowserMessage(browser, "Pennyloom blocks dragging of URLs and files");
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Life span.

void ClientHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CHECK(CefCurrentlyOn(TID_UI));
  // The style is chosen when the window is made, separately from this handler, so a mismatch is
  // caught here: with use_alloy_style_ true, a browser that came up in Chrome style ends the
  // process.
  CHECK(
      (use_alloy_style_ ? CEF_RUNTIME_STYLE_ALLOY : CEF_RUNTIME_STYLE_CHROME) ==
      browser->GetHost()->GetRuntimeStyle());

  BaseClientHandler::OnAfterCreated(browser);

  // Network emulation belongs to one browser, so each new one has to be switched by itself. It is
  // requested before the owner learns of the browser.
  if (offline_) {
    SetOfflineState(browser, true);
  }

  NotifyBrowserCreated(browser);
}

// The base step comes before the notification because the owner detaches itself in
// OnBrowserClosed; notifications that run after that are dropped. If this one has to be posted,
// its bound reference keeps the handler alive until it has run.
void ClientHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CHECK(CefCurrentlyOn(TID_UI));
  BaseClientHandler::OnBeforeClose(browser);
  NotifyBrowserClosed(browser);
}

void ClientHandler::OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                                         bool isLoading,
                                         bool canGoBack,
                                         bool canGoForward) {
  CHECK(CefCurrentlyOn(TID_UI));
  BaseClientHandler::OnLoadingStateChange(browser, isLoading, canGoBack,
                                          canGoForward);
  NotifyLoadingState(isLoading, canGoBack, canGoForward);
}

// ---------------------------------------------------------------------------
// Renderer process and process messages.

void ClientHandler::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                              TerminationStatus status,
                                              int error_code,
                                              const CefString& error_string) {
  CHECK(CefCurrentlyOn(TID_UI));
  BaseClientHandler::OnRenderProcessTerminated(browser, status, error_code,
                                               error_string);
  LOG(ERROR) << "Render process terminated with status "
             << GetErrorString(status) << " (" << error_string.ToString()
             << ")";

  // Load the startup URL again, unless the crash was on it or came before
  // any page loaded.
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  // Without a main frame there is nothing to load into. Skipping a startup URL that was itself on
  // screen avoids a loop in which the page ends the renderer, is loaded again and ends it once
  // more.
  if (frame && ReloadsStartUrlAfterRendererEnd(startup_url_,
                                               frame->GetURL().ToString())) {
    frame->LoadURL(startup_url_);
  }
}

bool ClientHandler::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefProcessId source_process,
    CefRefPtr<CefProcessMessage> message) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Taken before any other work, so that the time spent in the base handler's routing is not
  // counted in the timing tests.
  const bv_utils::TimePoint finish_time = bv_utils::Now();
  // The base handler sees every message first; one it claims goes no further. What neither it nor
  // the name test below takes is offered to the timing tests, whose result tells the engine
  // whether the message was handled.
  if (BaseClientHandler::OnProcessMessageReceived(browser, frame,
                                                  source_process, message)) {
    return true;
  }

  const std::string message_name = message->GetName().ToString();
  if (message_name == "ClientRenderer.FocusedNodeChanged") {
    // Whether an editable node has focus has no further effect here.
    return true;
  }

  return AnswerTimingTestMessage(frame, message, finish_time);
}

// ---------------------------------------------------------------------------
// Offline mode and the SSL information page.

void ClientHandler::SetOfflineState(CefRefPtr<CefBrowser> browser,
                                    bool offline) {
  CefRefPtr<CefDictionaryValue> params = CefDictionaryValue::Create();
  params->SetBool("offline", offline);
  // The DevTools method requires the latency and throughput values too, so they are sent even
  // though only the offline flag varies.
  params->SetDouble("latency", 0);
  params->SetDouble("downloadThroughput", 0);
  params->SetDouble("uploadThroughput", 0);
  // A message id of 0 lets the engine assign the next number itself.
  browser->GetHost()->ExecuteDevToolsMethod(
      /*message_id=*/0, "Network.emulateNetworkConditions", params);
}

bool ClientHandler::HasSSLInformation(CefRefPtr<CefBrowser> browser) {
  // The same test as the omnibar's padlock.
  return SecurityOfPage(browser) == PageSecurity::kSecure;
}

// Does nothing when the browser has no visible navigation entry or that entry has no SSL status.
void ClientHandler::ShowSSLInformation(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefNavigationEntry> nav =
      browser->GetHost()->GetVisibleNavigationEntry();
  if (!nav) {
    return;
  }
  CefRefPtr<CefSSLStatus> ssl_status = nav->GetSSLStatus();
  if (!ssl_status) {
    return;
  }
  const std::string html =
      SslInformationPageHtml(SslInformationOf(nav->GetURL(), ssl_status));

  // The page travels inside its own data URI, so showing it needs no file or request. The new
  // window is windowless or not, just as this handler's is.
  MainContext::Get()->GetWindowOpener()->OpenWindow(
      GetDataURI(html, "text/html"), /*with_controls=*/false, is_osr_);
}

// ---------------------------------------------------------------------------
// Notifications. On the main thread the delegate is called at once; on any
// other thread the notification re-posts itself there, holding a reference
// to this handler, and checks the delegate again when it runs.

#define NOTIFY_ON_MAIN_THREAD(method, ...)                           \
  if (!CURRENTLY_ON_MAIN_THREAD()) {                                 \
    MAIN_POST_CLOSURE(base::BindOnce(&ClientHandler::method,         \
                                     CefRefPtr<ClientHandler>(this), \
                                     ##__VA_ARGS__));                \
    return;                                                          \
  }                                                                  \
  if (!delegate_) {                                                  \
    return;                                                          \
  }

void ClientHandler::NotifyBrowserCreated(CefRefPtr<CefBrowser> browser) {
  // The macro may return from the enclosing method, so the line after it runs only on the main
  // thread with a delegate present. The name passed must be that of the enclosing method, since
  // that is what gets posted.
  NOTIFY_ON_MAIN_THREAD(NotifyBrowserCreated, browser)
  delegate_->OnBrowserCreated(browser);
}

void ClientHandler::NotifyBrowserClosing(CefRefPtr<CefBrowser> browser) {
  NOTIFY_ON_MAIN_THREAD(NotifyBrowserClosing, browser)
  delegate_->OnBrowserClosing(browser);
}

void ClientHandler::NotifyBrowserClosed(CefRefPtr<CefBrowser> browser) {
  NOTIFY_ON_MAIN_THREAD(NotifyBrowserClosed, browser)
  delegate_->OnBrowserClosed(browser);
}

void ClientHandler::NotifyAddress(const CefString& url) {
  // Binding copies the string, so the posted call doesn't depend on the caller's reference still
  // being valid.
  NOTIFY_ON_MAIN_THREAD(NotifyAddress, url)
  delegate_->OnSetAddress(url.ToString());
}

void ClientHandler::NotifyTitle(const CefString& title) {
  NOTIFY_ON_MAIN_THREAD(NotifyTitle, title)
  delegate_->OnSetTitle(title.ToString());
}

void ClientHandler::NotifyFavicon(CefRefPtr<CefImage> image) {
  // The bound smart pointer holds its own reference to the image until the posted call has run.
  NOTIFY_ON_MAIN_THREAD(NotifyFavicon, image)
  delegate_->OnSetFavicon(image);
}

void ClientHandler::NotifyFullscreen(bool fullscreen) {
  NOTIFY_ON_MAIN_THREAD(NotifyFullscreen, fullscreen)
  delegate_->OnSetFullscreen(fullscreen);
}

void ClientHandler::NotifyAutoResize(const CefSize& new_size) {
  NOTIFY_ON_MAIN_THREAD(NotifyAutoResize, new_size)
  delegate_->OnAutoResize(new_size);
}

void ClientHandler::NotifyContentsBounds(const CefRect& new_bounds) {
  NOTIFY_ON_MAIN_THREAD(NotifyContentsBounds, new_bounds)
  delegate_->OnContentsBounds(new_bounds);
}

void ClientHandler::NotifyLoadingState(bool isLoading,
                                       bool canGoBack,
                                       bool canGoForward) {
  // The three flags are posted together, so the owner sees them as one consistent state.
  NOTIFY_ON_MAIN_THREAD(NotifyLoadingState, isLoading, canGoBack, canGoForward)
  delegate_->OnSetLoadingState(isLoading, canGoBack, canGoForward);
}

void ClientHandler::NotifyDraggableRegions(
    const std::vector<CefDraggableRegion>& regions) {
  // The whole vector is copied into the posted call, as the engine's own list need not outlive the
  // callback.
  NOTIFY_ON_MAIN_THREAD(NotifyDraggableRegions, regions)
  delegate_->OnSetDraggableRegions(regions);
}

// |next| is true when focus moves on to the following control and false when it moves back to the
// preceding one.
void ClientHandler::NotifyTakeFocus(bool next) {
  NOTIFY_ON_MAIN_THREAD(NotifyTakeFocus, next)
  delegate_->OnTakeFocus(next);
}

#undef NOTIFY_ON_MAIN_THREAD

}  // namespace client
