#ifndef PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_WATCHED_PRODUCT_MODAL_H_
#define PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_WATCHED_PRODUCT_MODAL_H_

#include <string>

#include "pennyloom/browser/sidebar/pennyloom_modal_dialog.h"

namespace client {

inline constexpr char kWatchedProductModalURLBase[] =
    "pennyloom://app/?view=cef-watched-product-settings";

// The dialog that sets up price watching of one product. At most one is
// open; on success it has the sidebar it was opened for reload its
// watching data.
class PennyloomWatchedProductModal : public PennyloomModalDialog {
 public:
  // Opens the dialog over |parent_window|, closing an open one first;
  // nothing opens without |path_product|.
  static void Show(CefRefPtr<CefWindow> parent_window,
                   CefRefPtr<PennyloomSidebar> sidebar,
                   CefRefPtr<CefRequestContext> request_context,
                   const std::string& path_product,
                   const std::string& title);
  // The open dialog, or null.
  static PennyloomWatchedProductModal* GetCurrentInstance();
  // The dialog page's address for |path_product| and |title|.
  static std::string BuildModalURL(const std::string& path_product,
                                   const std::string& title);

  void OnComplete(bool success);

 private:
  PennyloomWatchedProductModal(CefRefPtr<CefWindow> parent_window,
                               CefRefPtr<PennyloomSidebar> sidebar,
                               CefRefPtr<CefRequestContext> request_context,
                               const std::string& path_product,
                               const std::string& title);

  // PennyloomModalDialog:
  std::string GetWindowTitle() const override;
  void ForgetIfCurrent() override;
  WatchAfterSignIn GetWatchAfterSignIn() const override;

  const std::string path_product_;
  const std::string title_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_SIDEBAR_PENNYLOOM_WATCHED_PRODUCT_MODAL_H_
