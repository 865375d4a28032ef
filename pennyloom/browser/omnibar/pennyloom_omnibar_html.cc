/*
 * Keeps the state an address bar page shows and pushes it into that page by script as one JSON
 * object. The setters for address, security, loading, navigation, expedition and product page
 * store their values and call SyncState, which schedules one delayed send. SendState then builds
 * the JSON and drops it if it equals the text last sent. A page load clears that memory, so a new
 * document gets the state again. When the page's renderer ends, the typed text and the focus are
 * noted, and OnPageLoaded hands them to the page that comes back. Scheduling, sending, load and
 * renderer end require the CEF UI thread.
 */
#include "pennyloom/browser/omnibar/pennyloom_omnibar_html.h"

#include <utility>

#include "include/base/cef_callback.h"
#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/start_page.h"
#include "pennyloom/common/url_display.h"
#include "shared/common/string_util.h"

namespace client {

namespace {

const char kOmnibarUrl[] = "pennyloom://omnibar/";
const char kProductScheme[] = "pennyloom://";
// Begins with kProductScheme as well, so DisplayTextForAddress has to test for it first, or a
// search page would be named like any product page.
const char kSearchPrefix[] = "pennyloom://search/";

// A load reports its steps in engine events a few milliseconds apart (its
// start, address, loading state, the web application's product flag): the
// states of one frame's time go to the page as one.
constexpr int64_t kStateCoalesceMs = 16;

const char* Bool(bool value) {
  return value ? "true" : "false";
}

// rfind from position 0 can match only at the front, so a long text is not searched to its end.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The search words of a search page's address: the "q" value up to the next
// parameter, decoded as typed (spaces, ampersands and slashes included).
std::string SearchQuery(const std::string& url) {
  // The caller has checked that "?q=" is there: without it npos + 3 would wrap round to 2 and cut
  // the address in the wrong place.
  std::string query = url.substr(url.find("?q=") + 3);
  // Cut before decoding, so an encoded "%26" among the words does not end them: "a%26b&p=2" gives
  // "a%26b" here and "a&b" once decoded. Without an '&' the whole rest is kept.
  query = query.substr(0, query.find('&'));
  return CefURIDecode(query, false,
                      static_cast<cef_uri_unescape_rule_t>(
                          UU_SPACES | UU_PATH_SEPARATORS |
                          UU_URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS))
      .ToString();
}

std::string PageName(const std::string& url) {
  // sizeof counts the literal's closing null, hence the - 1: 12 characters are skipped.
  std::string name = url.substr(sizeof(kProductScheme) - 1);
  if (!name.empty() && name.back() == '/') {
    name.pop_back();
  }
  if (StartsWith(name, "app/")) {
    name = name.substr(4);
  }
  static const struct {
    const char* page;
    const char* title;
  } kPageTitles[] = {{"history", "History"},
                     {"bookmarks", "Bookmarks"},
                     {"profiles", "Profiles"},
                     {"settings", "Settings"},
                     {"watching", "Watching"}};
  for (const auto& entry : kPageTitles) {
    if (name == entry.page) {
      return entry.title;
    }
  }
  return name;
}

}  // namespace

PennyloomOmnibarHtml::PennyloomOmnibarHtml(Delegate* delegate)
    : ChromePageView(/*popup_window=*/nullptr), delegate_(delegate) {}

void PennyloomOmnibarHtml::Initialize(
    CefRefPtr<CefClient> client,
    const CefBrowserSettings& settings,
    CefRefPtr<CefRequestContext> request_context) {
  LOG(INFO) << "PennyloomOmnibarHtml: Initializing with URL: " << kOmnibarUrl;
  CreateBrowserView(client, kOmnibarUrl, settings, request_context);
}

void PennyloomOmnibarHtml::Destroy() {
  CloseBrowserView(/*detach=*/false);
  LOG(INFO) << "PennyloomOmnibarHtml: Destroyed";
}

// static
std::string PennyloomOmnibarHtml::DisplayTextForAddress(
    const std::string& url) {
  if (IsStartPageAddress(url)) {
    return std::string();
  }
  if (StartsWith(url, kSearchPrefix)) {
    // SearchQuery needs the marker, so a search address without one is shown whole.
    return url.find("?q=") != std::string::npos ? SearchQuery(url) : url;
  }
  if (StartsWith(url, kProductScheme)) {
    return PageName(url);
  }
  return UrlForDisplay(url);
}

// The full address is kept beside the shortened text; for the start page both are empty. The
// security is reset here, so SetPageSecurity has to be called after this and not before, or its
// value is lost.
void PennyloomOmnibarHtml::SetAddress(const std::string& url) {
  display_text_ = DisplayTextForAddress(url);
  real_url_ = IsStartPageAddress(url) ? std::string() : url;
  is_own_page_ = StartsWith(url, kProductScheme);
  page_security_ = PageSecurity::kNone;
  SyncState();
}

void PennyloomOmnibarHtml::SetPageSecurity(PageSecurity security) {
  page_security_ = security;
  SyncState();
}

void PennyloomOmnibarHtml::SetLoading(bool loading) {
  is_loading_ = loading;
  SyncState();
}

void PennyloomOmnibarHtml::SetNavigationState(bool can_go_back,
                                              bool can_go_forward) {
  can_go_back_ = can_go_back;
  can_go_forward_ = can_go_forward;
  SyncState();
}

void PennyloomOmnibarHtml::SetExpeditionState(int state,
                                              int progress,
                                              int offers) {
  expedition_state_ = state;
  expedition_progress_ = progress;
  expedition_offers_ = offers;
  SyncState();
}

void PennyloomOmnibarHtml::SetProductPage(bool is_product_page) {
  is_product_page_ = is_product_page;
  SyncState();
}

void PennyloomOmnibarHtml::Focus() {
  CEF_REQUIRE_UI_THREAD();
  PostFocusMessage("{type:'omnibarFocus'}");
}

void PennyloomOmnibarHtml::FocusWithoutDropdown() {
  CEF_REQUIRE_UI_THREAD();
  PostFocusMessage("{type:'omnibarFocusNoDropdown'}");
}

void PennyloomOmnibarHtml::PostFocusMessage(const std::string& message) {
  // The page takes the focus with the state it has: a state still waiting
  // goes first, as it would have without the wait.
  if (sync_pending_) {
    SendState();
  }
  if (browser_view_) {
    browser_view_->RequestFocus();
  }
  // |message| becomes script source, so callers pass literals or put the user's text through
  // EscapeForJS first.
  ExecuteJavaScript("window.postMessage(" + message + ", '*');");
}

// The two address strings are the only members that could break out of their quotes, so they alone
// are escaped; the others are numbers and booleans.
std::string PennyloomOmnibarHtml::BuildStateJSON() const {
  // The product's own pages count as secure whatever page_security_ holds, and certificateError is
  // held back for them below, so the two members are not true together.
  const bool is_secure =
      is_own_page_ || page_security_ == PageSecurity::kSecure;
  return "{\"url\":\"" + EscapeForJS(display_text_) + "\",\"realUrl\":\"" +
         EscapeForJS(real_url_) + "\",\"isSecure\":" + Bool(is_secure) +
         ",\"isLoading\":" + Bool(is_loading_) +
         ",\"canGoBack\":" + Bool(can_go_back_) +
         ",\"canGoForward\":" + Bool(can_go_forward_) +
         ",\"expeditionState\":" + std::to_string(expedition_state_) +
         ",\"expeditionProgress\":" + std::to_string(expedition_progress_) +
         ",\"expeditionOffers\":" + std::to_string(expedition_offers_) +
         ",\"isProductPage\":" + Bool(is_product_page_) +
         ",\"certificateError\":" +
         Bool(!is_own_page_ &&
              page_security_ == PageSecurity::kCertificateError) +
         "}";
}

void PennyloomOmnibarHtml::SyncState() {
  CEF_REQUIRE_UI_THREAD();
  // The first change starts the wait and later ones return here. The values are read when the
  // state is sent, so the last ones win.
  if (sync_pending_) {
    return;
  }
  sync_pending_ = true;
  // The task holds a reference, so this object outlives the wait; SendState checks for a view that
  // has gone meanwhile.
  CefPostDelayedTask(TID_UI,
                     base::BindOnce(&PennyloomOmnibarHtml::SendStateIfPending,
                                    CefRefPtr<PennyloomOmnibarHtml>(this)),
                     kStateCoalesceMs);
}

// PostFocusMessage may have sent the state and cleared the flag, and then there is nothing to do.
// If a change has set the flag again since, this older task sends it before its own full wait is
// over.
void PennyloomOmnibarHtml::SendStateIfPending() {
  if (sync_pending_) {
    SendState();
  }
}

void PennyloomOmnibarHtml::SendState() {
  CEF_REQUIRE_UI_THREAD();
  // Cleared ahead of the early returns: left set, it would make SyncState ignore later changes. A
  // state dropped for want of a frame is made up for by the push OnPageLoaded schedules.
  sync_pending_ = false;
  if (!browser_view_) {
    return;
  }
  CefRefPtr<CefBrowser> browser = browser_view_->GetBrowser();
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  if (!frame) {
    return;
  }
  std::string state = BuildStateJSON();
  if (state == sent_state_) {
    return;
  }
  // Stored only once there is a frame to run the script in, so a state that reached no page is not
  // taken for sent.
  sent_state_ = std::move(state);
  frame->ExecuteJavaScript(
      "window.postMessage({type:'omnibarStateUpdate',data:" + sent_state_ +
          "}, '*');",
      frame->GetURL(), 0);
}

void PennyloomOmnibarHtml::OnPageLoaded(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefBrowser> own = GetBrowser();
  if (!own || !own->IsSame(browser)) {
    return;
  }
  // What was pushed before went to the document that was there then.
  sent_state_.clear();
  SyncState();
  awaiting_return_ = false;
  // Taken and cleared in one step, so another load without a renderer's end in between does not
  // bring back the old text or take the focus again.
  const std::string typed = std::exchange(text_to_restore_, std::string());
  text_being_restored_ = typed;
  if (!std::exchange(refocus_when_loaded_, false)) {
    return;
  }
  if (typed.empty()) {
    FocusWithoutDropdown();
    return;
  }
  // The user goes on typing where they were.
  PostFocusMessage("{type:'omnibarRestoreTyping',data:{text:\"" +
                   EscapeForJS(typed) + "\"}}");
}

void PennyloomOmnibarHtml::OnRendererEnded(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefBrowser> own = GetBrowser();
  if (!own || !own->IsSame(browser)) {
    return;
  }
  // Ended again before the page was back: the page that comes back is
  // given what the first end left, and the keys if the field had them
  // then.
  if (std::exchange(awaiting_return_, true)) {
    return;
  }
  // Asked now and not at the load, by which time the focus may have moved elsewhere.
  refocus_when_loaded_ = browser_view_->HasFocus();
  text_to_restore_ = std::exchange(typed_text_, std::string());
  // Nothing reported can mean that the page ended before it took the text just given back. If
  // "abc" was restored and the renderer ends again without a report, "abc" is kept for the next
  // page.
  if (text_to_restore_.empty()) {
    text_to_restore_ = text_being_restored_;
  }
  text_being_restored_.clear();
}

void PennyloomOmnibarHtml::SetTypedText(const std::string& text) {
  // The page's last reports may come after its renderer ended: they still
  // tell what the page that comes back is given.
  if (awaiting_return_) {
    text_to_restore_ = text;
    return;
  }
  // A report, even an empty one, shows that the page now speaks for its own field, so the copy
  // kept for a second end is dropped.
  text_being_restored_.clear();
  typed_text_ = text;
}

CefSize PennyloomOmnibarHtml::GetPreferredSize(CefRefPtr<CefView> view) {
  return CefSize(800, 40);
}

CefSize PennyloomOmnibarHtml::GetMinimumSize(CefRefPtr<CefView> view) {
  return CefSize(200, 40);
}

void PennyloomOmnibarHtml::OnBrowserDestroyed(
    CefRefPtr<CefBrowserView> browser_view,
    CefRefPtr<CefBrowser> browser) {
  ForgetBrowserViewOf(browser);
  LOG(INFO) << "PennyloomOmnibarHtml: Browser destroyed";
}

}  // namespace client
