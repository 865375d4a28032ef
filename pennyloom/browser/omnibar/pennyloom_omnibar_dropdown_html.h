#ifndef PENNYLOOM_BROWSER_OMNIBAR_PENNYLOOM_OMNIBAR_DROPDOWN_HTML_H_
#define PENNYLOOM_BROWSER_OMNIBAR_PENNYLOOM_OMNIBAR_DROPDOWN_HTML_H_

#include <string>

#include "include/cef_client.h"
#include "include/cef_request_context.h"
#include "include/views/cef_overlay_controller.h"
#include "include/views/cef_window.h"
#include "pennyloom/browser/client/chrome_page_view.h"

namespace client {

// The suggestion list under the HTML omnibar: the product page
// "pennyloom://omnibar-dropdown/" in its own browser view, an overlay of the
// window drawn over the page under the omnibar (the page does not move),
// hidden and of no height until suggestions are shown.
class PennyloomOmnibarDropdownHtml : public ChromePageView {
 public:
  class Delegate {
   public:
    virtual void OnDropdownSuggestionSelected(int index) = 0;
    virtual void OnDropdownDismissed() = 0;

   protected:
    virtual ~Delegate() = default;
  };

  static constexpr int kDropdownMaxRows = 8;
  static constexpr int kRowHeight = 44;

  explicit PennyloomOmnibarDropdownHtml(Delegate* delegate);

  void Initialize(CefRefPtr<CefClient> client,
                  const CefBrowserSettings& settings,
                  CefRefPtr<CefRequestContext> request_context);
  void Destroy();

  // |suggestions_json| is a JSON array written by the JSON writer; it is put
  // into the page's script as a value, never as source text of its own.
  void ShowWithSuggestions(const std::string& suggestions_json,
                           int selected_index,
                           int count);
  void Hide();
  // Puts the made view over |window|'s content, opening under |anchor| (the
  // omnibar's view) and as wide as it; once.
  void AttachOver(CefRefPtr<CefWindow> window, CefRefPtr<CefView> anchor);
  // The window's layout changed: a shown list follows its anchor.
  void FollowAnchor();
  // The dropdown page of |browser| has loaded: a list shown before it could
  // take one is posted to it now.
  void OnPageLoaded(CefRefPtr<CefBrowser> browser);
  // The renderer of |browser|'s page has ended and the page loads again:
  // the list shown goes to the new page once it has loaded.
  void OnRendererEnded(CefRefPtr<CefBrowser> browser);
  bool IsVisible() const { return visible_; }
  int height() const { return height_; }

  // CefBrowserViewDelegate:
  CefSize GetPreferredSize(CefRefPtr<CefView> view) override;
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override;
  void OnBrowserDestroyed(CefRefPtr<CefBrowserView> browser_view,
                          CefRefPtr<CefBrowser> browser) override;

 private:
  // The list's place under the anchor, in the window's coordinates.
  CefRect BoundsUnderAnchor() const;

  CefRefPtr<CefOverlayController> overlay_;
  CefRefPtr<CefView> anchor_;

  Delegate* const delegate_;
  bool visible_ = false;
  int height_ = 0;
  bool page_loaded_ = false;
  // The last list shown while the page was still loading.
  std::string pending_update_;
  // The last list shown.
  std::string shown_update_;

  IMPLEMENT_REFCOUNTING(PennyloomOmnibarDropdownHtml);
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_OMNIBAR_PENNYLOOM_OMNIBAR_DROPDOWN_HTML_H_
