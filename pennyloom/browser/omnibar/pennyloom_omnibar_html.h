#ifndef PENNYLOOM_BROWSER_OMNIBAR_PENNYLOOM_OMNIBAR_HTML_H_
#define PENNYLOOM_BROWSER_OMNIBAR_PENNYLOOM_OMNIBAR_HTML_H_

#include <string>

#include "include/cef_client.h"
#include "include/cef_request_context.h"
#include "pennyloom/browser/client/chrome_page_view.h"
#include "pennyloom/browser/client/page_security.h"

namespace client {

// The address and search bar of a window: the product page
// "pennyloom://omnibar/" in its own browser view. It keeps the state the page
// shows and pushes all of it as one JSON object on every change; the page
// answers through the page bridge, which reaches the delegate.
class PennyloomOmnibarHtml : public ChromePageView {
 public:
  class Delegate {
   public:
    virtual void OnOmnibarNavigate(const std::string& url) = 0;
    virtual void OnOmnibarSearch(const std::string& query) = 0;
    virtual void OnOmnibarAction(const std::string& action_id) = 0;
    virtual void OnOmnibarExpeditionClicked() = 0;
    virtual void OnOmnibarFocusChanged(bool focused) = 0;

   protected:
    virtual ~Delegate() = default;
  };

  explicit PennyloomOmnibarHtml(Delegate* delegate);

  void Initialize(CefRefPtr<CefClient> client,
                  const CefBrowserSettings& settings,
                  CefRefPtr<CefRequestContext> request_context);
  void Destroy();

  // A new address is no secure connection until SetPageSecurity says so;
  // the browser's own pages keep their padlock.
  void SetAddress(const std::string& url);
  // What the page on screen came over: the padlock shows only for a
  // certificate that passed the checks, and a failed certificate is said in
  // words.
  void SetPageSecurity(PageSecurity security);
  void SetLoading(bool loading);
  void SetNavigationState(bool can_go_back, bool can_go_forward);
  void SetExpeditionState(int state, int progress, int offers);
  void SetProductPage(bool is_product_page);

  // Focuses the field and selects its text; the first form also opens the
  // suggestions.
  void Focus();
  void FocusWithoutDropdown();

  std::string BuildStateJSON() const;
  // Pushes the state to the page, unless the page has it already, a
  // frame's time later: the changes until then go as one state.
  void SyncState();
  // The page has loaded (again): it gets the state even if sent before, and
  // the keys when the page that ended had them, with the text the user was
  // typing there.
  void OnPageLoaded(CefRefPtr<CefBrowser> browser);
  // The renderer of |browser|'s page has ended and the page loads again.
  void OnRendererEnded(CefRefPtr<CefBrowser> browser);
  // What the page reports the user is typing into the field; empty once
  // the field shows the address again. Kept only for the page's return.
  void SetTypedText(const std::string& text);

  // The text the field shows for |url| (empty for the start page, the query
  // for a search page, a page name for the product's own pages).
  static std::string DisplayTextForAddress(const std::string& url);

  // CefBrowserViewDelegate:
  CefSize GetPreferredSize(CefRefPtr<CefView> view) override;
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override;
  void OnBrowserDestroyed(CefRefPtr<CefBrowserView> browser_view,
                          CefRefPtr<CefBrowser> browser) override;

  Delegate* delegate() const { return delegate_; }

 private:
  // Gives the page's view the keys and posts |message| (a JSON object) to
  // the page.
  void PostFocusMessage(const std::string& message);
  // The push SyncState scheduled, unless it went earlier.
  void SendStateIfPending();
  void SendState();

  Delegate* const delegate_;
  std::string display_text_;
  std::string real_url_;
  bool is_own_page_ = false;
  PageSecurity page_security_ = PageSecurity::kNone;
  bool is_loading_ = false;
  bool can_go_back_ = false;
  bool can_go_forward_ = false;
  int expedition_state_ = 0;
  int expedition_progress_ = 0;
  int expedition_offers_ = 0;
  bool is_product_page_ = false;
  // The state last pushed. Every setter pushes, and a load calls them for
  // each of its steps with mostly nothing new; each push costs the page a
  // script and a message that stay until its garbage is collected.
  std::string sent_state_;
  bool sync_pending_ = false;
  // The page's renderer ended and the page has not loaded again since.
  bool awaiting_return_ = false;
  // The field had the keys when its renderer ended: the page that comes
  // back takes them.
  bool refocus_when_loaded_ = false;
  // What the user is typing into the field, as the page last reported it.
  std::string typed_text_;
  // What the user was typing when the renderer ended, for the page that
  // comes back.
  std::string text_to_restore_;
  // The text given back to the page that came back, until the page reports
  // what it holds: its renderer may end before it took the text.
  std::string text_being_restored_;

  IMPLEMENT_REFCOUNTING(PennyloomOmnibarHtml);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_OMNIBAR_PENNYLOOM_OMNIBAR_HTML_H_
