/*
 * Opens the page for watching one product in a 450 by 650 dialog and tracks the open instance in a
 * file-level pointer. Show checks its input, builds the address and leaves replacing and opening
 * to OpenAsCurrent. The base class calls back for the title, the data to resume with after a
 * sign-in, and the clearing of the pointer.
 */
#include "pennyloom/browser/sidebar/pennyloom_watched_product_modal.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"

namespace client {

namespace {

constexpr char kLogPrefix[] = "PennyloomWatchedProductModal: ";
constexpr int kWidth = 450;
constexpr int kHeight = 650;

// This holds no reference and does not keep the dialog alive, so ForgetIfCurrent has to clear it.
PennyloomWatchedProductModal* g_current_watched_product_modal = nullptr;

}  // namespace

PennyloomWatchedProductModal::PennyloomWatchedProductModal(
    CefRefPtr<CefWindow> parent_window,
    CefRefPtr<PennyloomSidebar> sidebar,
    CefRefPtr<CefRequestContext> request_context,
    const std::string& path_product,
    const std::string& title)
    : PennyloomModalDialog(kLogPrefix,
                           CefSize(kWidth, kHeight),
                           parent_window,
                           sidebar,
                           request_context),
      path_product_(path_product),
      title_(title) {}

// static
void PennyloomWatchedProductModal::Show(
    CefRefPtr<CefWindow> parent_window,
    CefRefPtr<PennyloomSidebar> sidebar,
    CefRefPtr<CefRequestContext> request_context,
    const std::string& path_product,
    const std::string& title) {
  CEF_REQUIRE_UI_THREAD();
  // Both checks come before OpenAsCurrent, so a refused call leaves a dialog that is already open
  // untouched.
  if (!parent_window) {
    LOG(ERROR) << kLogPrefix << "Cannot show without parent window";
    return;
  }
  if (path_product.empty()) {
    LOG(ERROR) << kLogPrefix << "path_product is required";
    return;
  }
  LOG(INFO) << kLogPrefix << "Creating modal for a product";
  CefRefPtr<PennyloomWatchedProductModal> modal =
      new PennyloomWatchedProductModal(parent_window, sidebar, request_context,
                                       path_product, title);
  const std::string url = BuildModalURL(path_product, title);
  OpenAsCurrent(g_current_watched_product_modal, modal, url);
}

// static
PennyloomWatchedProductModal*
PennyloomWatchedProductModal::GetCurrentInstance() {
  return g_current_watched_product_modal;
}

// static
std::string PennyloomWatchedProductModal::BuildModalURL(
    const std::string& path_product,
    const std::string& title) {
  std::string url = kWatchedProductModalURLBase;
  // The base address already has its "?view=" part, so parameters can simply be added: the title
  // "Red Lamp" adds "&title=Red+Lamp".
  AppendQueryParameter(url, "pathProduct", path_product);
  if (!title.empty()) {
    AppendQueryParameter(url, "title", title);
  }
  return url;
}

void PennyloomWatchedProductModal::OnComplete(bool success) {
  CompleteWatchedItem(success);
}

std::string PennyloomWatchedProductModal::GetWindowTitle() const {
  return title_.empty() ? "Watch Product - Pennyloom" : title_ + " - Pennyloom";
}

WatchAfterSignIn PennyloomWatchedProductModal::GetWatchAfterSignIn() const {
  // The order matters: for a product, |first| is the path and |second| the title.
  return {WatchAfterSignIn::Dialog::kProduct, path_product_, title_};
}

void PennyloomWatchedProductModal::ForgetIfCurrent() {
  // A replaced dialog may lose its window after its successor is stored here; without this test it
  // would clear the successor's entry.
  if (g_current_watched_product_modal == this) {
    g_current_watched_product_modal = nullptr;
  }
}

}  // namespace client
