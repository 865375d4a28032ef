/*
 * Handles the engine callbacks that the program's clients share: browser lifetime, navigation,
 * resource requests, renderer trouble and focus. The first browser created builds the message
 * router and its handlers, and the close that brings the browser count back to zero destroys them,
 * so creations and closes must pair up. Navigations are checked on the UI thread before the router
 * hears of them. Resource requests are checked for refusal first, and the rest go to the resource
 * manager on the IO thread. The refusal rules decide from their arguments alone.
 */
#include "pennyloom/browser/client/base_client_handler.h"

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/main_context.h"
#include "shared/common/client_switches.h"
#include "shared/common/string_util.h"

namespace client {

namespace {

// Must stay lower case, as it is compared with addresses that AsciiStrToLower has already lowered.
const char kProductScheme[] = "pennyloom://";
const char kExpeditionOverlayUrl[] =
    "pennyloom://app/?view=cef-expedition-overlay";

// Cancels the request it is asked about.
class RefusingRequestHandler : public CefResourceRequestHandler {
 public:
  cef_return_value_t OnBeforeResourceLoad(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefCallback> callback) override {
    LOG(WARNING) << "Refused a web page's request for a product page";
    // The decision is made at once, so |callback|, which serves to continue a request later, stays
    // unused.
    return RV_CANCEL;
  }

 private:
  IMPLEMENT_REFCOUNTING(RefusingRequestHandler);
};

bool IsProductUrl(const std::string& url) {
  return AsciiStrToLower(url).starts_with(kProductScheme);
}

// The page a browser's main frame shows, for its navigations: a popup that
// shows nothing yet stands for the page that opened it.
std::string PageShownBy(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefFrame> main_frame = browser ? browser->GetMainFrame() : nullptr;
  const std::string shown =
      main_frame ? main_frame->GetURL().ToString() : std::string();
  // A blank page doesn't tell on whose behalf the browser navigates, so only a real address is
  // returned here.
  if (!shown.empty() && shown != "about:blank") {
    return shown;
  }
  // The identifier is 0 for a browser that is no popup; the lookup is then skipped.
  const int opener_id = browser ? browser->GetHost()->GetOpenerIdentifier() : 0;
  CefRefPtr<CefBrowser> opener =
      opener_id > 0 ? CefBrowserHost::GetBrowserByIdentifier(opener_id)
                    : nullptr;
  // Only one step is taken: the opener's address is returned even if it is blank itself. With the
  // opener gone, the popup's own blank address is the answer, which IsRefusedProductNavigation
  // doesn't count as a product page.
  return opener && opener->GetMainFrame()
             ? opener->GetMainFrame()->GetURL().ToString()
             : shown;
}

}  // namespace

BaseClientHandler::BaseClientHandler() {
  resource_manager_ = new CefResourceManager();
  // The map goes in by address while it is still empty; SetStringResource fills it later.
  MainContext::Get()->SetupResourceManager(resource_manager_,
                                           &string_resource_map_);
}

BaseClientHandler::~BaseClientHandler() = default;

// static
CefRefPtr<BaseClientHandler> BaseClientHandler::GetForClient(
    CefRefPtr<CefClient> client) {
  // The program's own clients derive from this class; a browser made with
  // any other client (an embedder's, a test's) has none of its handlers.
  return dynamic_cast<BaseClientHandler*>(client.get());
}

// static
CefRefPtr<BaseClientHandler> BaseClientHandler::GetForBrowser(
    CefRefPtr<CefBrowser> browser) {
  // |browser| must not be null. The result is null when its client is of another kind, so callers
  // have to check it.
  return GetForClient(browser->GetHost()->GetClient());
}

bool BaseClientHandler::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefProcessId source_process,
    CefRefPtr<CefProcessMessage> message) {
  CHECK(CefCurrentlyOn(TID_UI));
  // There is no router before the first browser or after the last; false reports the message as
  // not handled.
  if (!message_router_) {
    return false;
  }
  return message_router_->OnProcessMessageReceived(browser, frame,
                                                   source_process, message);
}

bool BaseClientHandler::OnSetFocus(CefRefPtr<CefBrowser> browser,
                                   FocusSource source) {
  // True cancels the focus change.
  return !ShouldRequestFocus();
}

void BaseClientHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CHECK(CefCurrentlyOn(TID_UI));

  // Counts the browsers that share this handler. OnBeforeClose takes one off again, and the router
  // lives as long as the count is above zero.
  browser_count_++;

  if (!message_router_) {
    // The first browser creates the router and its handlers.
    CefMessageRouterConfig config;
    message_router_ = CefMessageRouterBrowserSide::Create(config);
    // The handlers put into the set belong to this object, which deletes them in OnBeforeClose.
    MainContext::Get()->CreateMessageHandlers(message_handler_set_);
    for (auto* handler : message_handler_set_) {
      message_router_->AddHandler(handler, /*first=*/false);
    }
  }

  // OnBeforeClose reads the same flag. Changing it while a browser is open would report a creation
  // without its close, or a close without its creation.
  if (track_as_other_browser_) {
    MainContext::Get()->GetWindowOpener()->OtherBrowserCreated(
        browser->GetIdentifier(), browser->GetHost()->GetOpenerIdentifier());
  }
}

void BaseClientHandler::OnBeforePopupAborted(CefRefPtr<CefBrowser> browser,
                                             int popup_id) {
  CHECK(CefCurrentlyOn(TID_UI));
  MainContext::Get()->GetWindowOpener()->AbortOrClosePopup(
      browser->GetIdentifier(), popup_id);
}

// static
bool BaseClientHandler::UseEngineDefaultPopup(
    CefLifeSpanHandler::WindowOpenDisposition target_disposition,
    CefRefPtr<CefClient>& client) {
  if (target_disposition != CEF_WOD_NEW_PICTURE_IN_PICTURE) {
    return false;
  }
  // Without a client the popup doesn't report to this handler, so it never enters the browser
  // count.
  client = nullptr;
  return true;
}

void BaseClientHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Every popup this browser opened goes with it.
  OnBeforePopupAborted(browser, -1);

  if (message_router_) {
    // The closed browser's pending queries end with it.
    message_router_->OnBeforeClose(browser);
  }

  // The router is set at this point, because OnAfterCreated made it when it counted the first
  // browser.
  if (--browser_count_ == 0) {
    // The last browser tears the router down.
    for (auto* handler : message_handler_set_) {
      // Removal has to come before the delete: the router cancels the handler's pending queries
      // while removing it, and that calls into the handler.
      message_router_->RemoveHandler(handler);
      delete handler;
    }
    message_handler_set_.clear();
    // The null makes OnAfterCreated build a fresh router and handlers if this object gets another
    // browser.
    message_router_ = nullptr;
  }

  if (track_as_other_browser_) {
    MainContext::Get()->GetWindowOpener()->OtherBrowserClosed(
        browser->GetIdentifier(), browser->GetHost()->GetOpenerIdentifier());
  }
}

void BaseClientHandler::OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                                             bool isLoading,
                                             bool canGoBack,
                                             bool canGoForward) {
  CHECK(CefCurrentlyOn(TID_UI));
  // The flag belongs to the handler, not to one browser: the first load to finish in any of its
  // browsers clears it for good, and ShouldRequestFocus stops looking at the switch.
  if (!isLoading && initial_navigation_) {
    initial_navigation_ = false;
  }
}

bool BaseClientHandler::OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefFrame> frame,
                                       CefRefPtr<CefRequest> request,
                                       bool user_gesture,
                                       bool is_redirect) {
  CHECK(CefCurrentlyOn(TID_UI));
  const std::string url = request->GetURL();
  // Nothing has committed yet, so PageShownBy still gives the page being left, which is the one
  // the rule judges. A missing frame is treated as the main frame.
  if (IsRefusedProductNavigation(url, PageShownBy(browser),
                                 request->GetTransitionType(),
                                 !frame || frame->IsMain())) {
    // Refused before anything commits: the page the user was on stays, with
    // its own address.
    LOG(WARNING) << "Refused a web page's navigation to a product page";
    return true;
  }
  // The router cancels the queries of the page being left. It is told only after the refusal
  // check, since a refused navigation keeps its page, and that page still waits for its answers.
  if (message_router_) {
    message_router_->OnBeforeBrowse(browser, frame);
  }
  return false;
}

CefRefPtr<CefResourceRequestHandler>
BaseClientHandler::GetResourceRequestHandler(CefRefPtr<CefBrowser> browser,
                                             CefRefPtr<CefFrame> frame,
                                             CefRefPtr<CefRequest> request,
                                             bool is_navigation,
                                             bool is_download,
                                             const CefString& request_initiator,
                                             bool& disable_default_handling) {
  if (CefRefPtr<CefResourceRequestHandler> refusing =
          RefusingHandlerFor(request, request_initiator)) {
    return refusing;
  }
  // The request continues in this object, through OnBeforeResourceLoad, GetResourceHandler and
  // GetResourceResponseFilter.
  return this;
}

// static
CefRefPtr<CefResourceRequestHandler> BaseClientHandler::RefusingHandlerFor(
    CefRefPtr<CefRequest> request,
    const CefString& request_initiator) {
  if (!IsRefusedProductPageRequest(request->GetURL(), request_initiator,
                                   request->GetResourceType())) {
    return nullptr;
  }
  // The refusing handler has no state of its own, so one instance, made at the first refusal,
  // serves all later ones.
  static CefRefPtr<CefResourceRequestHandler> refusing =
      new RefusingRequestHandler();
  return refusing;
}

// static
bool BaseClientHandler::IsRefusedProductNavigation(
    const std::string& url,
    const std::string& shown_url,
    cef_transition_type_t transition,
    bool is_main_frame) {
  // Only a step from some other page to a product page can be refused; product pages move freely
  // among themselves.
  if (!IsProductUrl(url) || IsProductUrl(shown_url)) {
    return false;
  }
  // Holds for sub-frames only. The overlay's address in a main frame goes on to the test below
  // like any other product page.
  if (!is_main_frame && url.starts_with(kExpeditionOverlayUrl)) {
    return false;
  }
  // The browser's own navigations: typed or loaded addresses and history.
  const bool from_browser =
      (transition & TT_SOURCE_MASK) == TT_EXPLICIT &&
      !(transition & (TT_CLIENT_REDIRECT_FLAG | TT_SERVER_REDIRECT_FLAG));
  // Both conditions must hold. A typed product address in the main frame is TT_EXPLICIT without a
  // redirect flag and passes; a clicked link has another source and is refused, and so is a typed
  // web address that a server redirects to a product page.
  return !(is_main_frame && from_browser);
}

// static
bool BaseClientHandler::IsRefusedPopupTarget(const std::string& target_url,
                                             const std::string& opener_url) {
  return IsProductUrl(target_url) && !IsProductUrl(opener_url);
}

// static
bool BaseClientHandler::IsRefusedProductPageRequest(
    const std::string& url,
    const std::string& initiator,
    cef_resource_type_t resource_type) {
  // An empty initiator means that no page asked for the request, as with a typed address.
  if (!AsciiStrToLower(url).starts_with(kProductScheme) || initiator.empty() ||
      AsciiStrToLower(initiator).starts_with(kProductScheme)) {
    return false;
  }
  // The overlay passes only as a sub-frame's document; the same address requested as a script or
  // an image is refused.
  return !(resource_type == RT_SUB_FRAME &&
           url.starts_with(kExpeditionOverlayUrl));
}

bool BaseClientHandler::OnRenderProcessUnresponsive(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefUnresponsiveProcessCallback> callback) {
  switch (hang_action_) {
    case HangAction::kDefault:
      return false;
    case HangAction::kWait:
      callback->Wait();
      // True tells the engine that |callback| settles the matter. Wait restarts the timeout, so a
      // renderer that stays stuck is reported again.
      return true;
    case HangAction::kTerminate:
      callback->Terminate();
      return true;
  }
  return false;
}

// static
bool BaseClientHandler::ReloadsStartUrlAfterRendererEnd(
    const std::string& startup_url,
    const std::string& current_url) {
  if (startup_url.empty() || startup_url == "chrome://crash" ||
      current_url.empty()) {
    return false;
  }
  return !AsciiStrToLower(current_url)
              .starts_with(AsciiStrToLower(startup_url));
}

void BaseClientHandler::OnRenderProcessTerminated(
    CefRefPtr<CefBrowser> browser,
    TerminationStatus status,
    int error_code,
    const CefString& error_string) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (message_router_) {
    // Queries from the ended renderer can no longer be answered, so the router cancels them.
    message_router_->OnRenderProcessTerminated(browser);
  }
}

cef_return_value_t BaseClientHandler::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefCallback> callback) {
  CHECK(CefCurrentlyOn(TID_IO));
  return resource_manager_->OnBeforeResourceLoad(browser, frame, request,
                                                 callback);
}

CefRefPtr<CefResourceHandler> BaseClientHandler::GetResourceHandler(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request) {
  CHECK(CefCurrentlyOn(TID_IO));
  // The manager picks the handler during OnBeforeResourceLoad and hands it out here, so both calls
  // must reach the same manager, in that order.
  return resource_manager_->GetResourceHandler(browser, frame, request);
}

CefRefPtr<CefResponseFilter> BaseClientHandler::GetResourceResponseFilter(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefResponse> response) {
  CHECK(CefCurrentlyOn(TID_IO));
  return MainContext::Get()->GetResourceResponseFilter(browser, frame, request,
                                                       response);
}

void BaseClientHandler::SetStringResource(const std::string& page,
                                          const std::string& data) {
  // Off the IO thread the call posts itself there with its own copies of both strings. The map
  // therefore needs no lock, but the page may not be stored yet when the caller gets control back.
  if (!CefCurrentlyOn(TID_IO)) {
    // The task holds a reference until it has run.
    CefPostTask(TID_IO,
                base::BindOnce(
                    [](CefRefPtr<BaseClientHandler> self,
                       const std::string& page, const std::string& data) {
                      self->SetStringResource(page, data);
                    },
                    CefRefPtr<BaseClientHandler>(this), page, data));
    return;
  }
  // A page stored under the same name before is replaced.
  string_resource_map_[page] = data;
}

void BaseClientHandler::SetHangAction(HangAction action) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Read at the next report of an unresponsive renderer; a wait or termination already requested
  // is not undone.
  hang_action_ = action;
}

BaseClientHandler::HangAction BaseClientHandler::GetHangAction() const {
  CHECK(CefCurrentlyOn(TID_UI));
  return hang_action_;
}

bool BaseClientHandler::ShouldRequestFocus() {
  CHECK(CefCurrentlyOn(TID_UI));
  // Once the first load has finished, the switch no longer matters and focus is always granted.
  if (initial_navigation_) {
    CefRefPtr<CefCommandLine> command_line =
        CefCommandLine::GetGlobalCommandLine();
    if (command_line->HasSwitch(switches::kNoActivate)) {
      // Not until the first load has finished.
      return false;
    }
  }
  return true;
}

}  // namespace client
