#ifndef PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_MODAL_DIALOG_H_
#define PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_MODAL_DIALOG_H_

#include <string>

#include "include/cef_browser.h"
#include "include/cef_request_context.h"
#include "include/views/cef_browser_view.h"
#include "include/views/cef_browser_view_delegate.h"
#include "include/views/cef_window.h"
#include "include/views/cef_window_delegate.h"
#include "pennyloom/browser/sidebar/pennyloom_sidebar.h"

namespace client {

// The watch dialog a sign-in goes on to once the web application keeps the
// account: the dialog that asked for the sign-in, for the same item.
struct WatchAfterSignIn {
  enum class Dialog { kNone, kProduct, kSearch };
  Dialog dialog = Dialog::kNone;
  // The product's path and title, or the search's query and path.
  std::string first;
  std::string second;
};

// What the sign-in and watched-item dialogs share: a window-modal window
// centred on its parent browser window, holding one Alloy-style view of a
// web application page, opened for one tab's sidebar. UI thread only.
class PennyloomModalDialog : public CefWindowDelegate,
                             public CefBrowserViewDelegate {
 public:
  PennyloomModalDialog(const PennyloomModalDialog&) = delete;
  PennyloomModalDialog& operator=(const PennyloomModalDialog&) = delete;

  // Asks the window to close; it goes with OnWindowDestroyed.
  void Close();

  // The dialog page's browser; null before it exists and once it is gone.
  CefRefPtr<CefBrowser> GetBrowser() const;
  // Whether |frame| of |browser| is the main frame of the dialog's own page:
  // only that page may complete the dialog.
  bool IsOwnPage(CefRefPtr<CefBrowser> browser,
                 CefRefPtr<CefFrame> frame) const;
  CefRefPtr<CefWindow> GetWindow() const { return window_; }
  // Closes the dialog, which was opened with no one signed in, and opens
  // the sign-in dialog over the same window once it is gone; a sign-in
  // there opens this dialog again.
  void CloseForSignIn();
  CefRefPtr<PennyloomSidebar> GetSidebar() const { return sidebar_; }

  // CefViewDelegate (for the window and the view alike):
  CefSize GetPreferredSize(CefRefPtr<CefView> view) override;
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override;

  // CefWindowDelegate:
  void OnWindowCreated(CefRefPtr<CefWindow> window) override;
  void OnWindowDestroyed(CefRefPtr<CefWindow> window) override;
  CefRefPtr<CefWindow> GetParentWindow(CefRefPtr<CefWindow> window,
                                       bool* is_menu,
                                       bool* can_activate_menu) override;
  bool IsWindowModalDialog(CefRefPtr<CefWindow> window) override;
  CefRect GetInitialBounds(CefRefPtr<CefWindow> window) override;
  bool CanClose(CefRefPtr<CefWindow> window) override;
  bool OnAccelerator(CefRefPtr<CefWindow> window, int command_id) override;
  // A held Escape closes the dialog once.
  bool IsAcceleratorRepeatable(CefRefPtr<CefWindow> window,
                               int command_id) override {
    return false;
  }

  // CefBrowserViewDelegate:
  cef_runtime_style_t GetBrowserRuntimeStyle() override;

 protected:
  // |log_prefix| begins every log line ("PennyloomAuthModal: ").
  PennyloomModalDialog(const char* log_prefix,
                       const CefSize& size,
                       CefRefPtr<CefWindow> parent_window,
                       CefRefPtr<PennyloomSidebar> sidebar,
                       CefRefPtr<CefRequestContext> request_context);
  ~PennyloomModalDialog() override;

  // Makes |dialog| the open dialog of its class (|current|), closing the
  // one open before, and opens it on |url|.
  template <class Dialog>
  static void OpenAsCurrent(Dialog*& current,
                            CefRefPtr<Dialog> dialog,
                            const std::string& url) {
    if (current) {
      current->Close();
    }
    current = dialog.get();
    if (!dialog->Open(url)) {
      current = nullptr;
    }
  }

  // Runs |script| in the main frame of the sidebar the dialog was opened
  // for, once its page is there (made now when it has none). False when
  // that sidebar is gone, or, with |only_on_web_app|, when its loaded frame
  // no longer shows the web application.
  bool RunInSidebar(const std::string& script, bool only_on_web_app);

  // The watched-item dialogs' completion: on success the sidebar reloads
  // its watching data; the dialog closes either way.
  void CompleteWatchedItem(bool success);

  const std::string& log_prefix() const { return log_prefix_; }

  virtual std::string GetWindowTitle() const = 0;
  // This dialog again, as a sign-in it asked for goes on to it.
  virtual WatchAfterSignIn GetWatchAfterSignIn() const { return {}; }
  // The window is gone: the class forgets its open instance when it is
  // this one.
  virtual void ForgetIfCurrent() = 0;

 private:
  // Creates the page's view on |url| and then the window. False (logged)
  // when the view could not be made; nothing opens then.
  bool Open(const std::string& url);

  // The parent window's view that had the focus when the dialog opened gets
  // it back once the dialog is gone, unless another dialog has come up over
  // the parent meanwhile (a watch dialog after its sign-in): that one has
  // the keys.
  void RestoreParentFocus();
  bool AnotherDialogIsOverParent() const;

  const std::string log_prefix_;
  const CefSize size_;
  CefRefPtr<CefWindow> parent_window_;
  // The parent's focused view when the dialog opened; may be null.
  CefRefPtr<CefView> parent_focused_view_;
  CefRefPtr<CefWindow> window_;
  CefRefPtr<CefBrowserView> browser_view_;
  CefRefPtr<PennyloomSidebar> sidebar_;
  CefRefPtr<CefRequestContext> request_context_;
  bool sign_in_after_close_ = false;

  IMPLEMENT_REFCOUNTING(PennyloomModalDialog);
};

// The address of the web application's pages that receive the dialogs'
// results.
inline constexpr char kWebAppURL[] = "pennyloom://app/";

// Appends "&|name|=" and |value| encoded for a query (spaces as "+").
void AppendQueryParameter(std::string& url,
                          const char* name,
                          const std::string& value);

// |text| as a script string literal (JSON's form, quotes included), so no
// value can end the string it is put in.
std::string ToScriptString(const std::string& text);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_MODAL_DIALOG_H_
