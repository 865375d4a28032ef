#ifndef PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_WATCHED_SEARCH_MODAL_H_
#define PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_WATCHED_SEARCH_MODAL_H_

#include <string>

#include "pennyloom/browser/sidebar/pennyloom_modal_dialog.h"

namespace client {

inline constexpr char kWatchedSearchModalURLBase[] =
    "pennyloom://app/?view=cef-watched-search-settings";

// The dialog that sets up a watched search (a query whose offers are
// watched). At most one is open; on success it has the sidebar it was
// opened for reload its watching data.
class PennyloomWatchedSearchModal : public PennyloomModalDialog {
 public:
  // Opens the dialog over |parent_window|, closing an open one first.
  // |query| prefills the search; an empty |path_search| sets up a new one.
  static void Show(CefRefPtr<CefWindow> parent_window,
                   CefRefPtr<PennyloomSidebar> sidebar,
                   CefRefPtr<CefRequestContext> request_context,
                   const std::string& query,
                   const std::string& path_search);
  // The open dialog, or null.
  static PennyloomWatchedSearchModal* GetCurrentInstance();
  // The dialog page's address for |query| and |path_search|.
  static std::string BuildModalURL(const std::string& query,
                                   const std::string& path_search);

  void OnComplete(bool success);

 private:
  PennyloomWatchedSearchModal(CefRefPtr<CefWindow> parent_window,
                              CefRefPtr<PennyloomSidebar> sidebar,
                              CefRefPtr<CefRequestContext> request_context,
                              const std::string& query,
                              const std::string& path_search);

  // PennyloomModalDialog:
  std::string GetWindowTitle() const override;
  void ForgetIfCurrent() override;
  WatchAfterSignIn GetWatchAfterSignIn() const override;

  const std::string query_;
  const std::string path_search_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_WATCHED_SEARCH_MODAL_H_
