/*
 * Opens the page for watching a search in a 450 by 550 dialog, with a file-level pointer to the
 * open instance. Show needs only a parent window; query and path are both optional and shape the
 * address, the title and what a sign-in resumes with. OpenAsCurrent sets the pointer and
 * ForgetIfCurrent clears it.
 */
#include "pennyloom/browser/sidebar/pennyloom_watched_search_modal.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"

namespace client {

namespace {

constexpr char kLogPrefix[] = "PennyloomWatchedSearchModal: ";
constexpr int kWidth = 450;
constexpr int kHeight = 550;

// A plain pointer without a reference, used without a lock, so it belongs to the UI thread.
PennyloomWatchedSearchModal* g_current_watched_search_modal = nullptr;

}  // namespace

PennyloomWatchedSearchModal::PennyloomWatchedSearchModal(
    CefRefPtr<CefWindow> parent_window,
    CefRefPtr<PennyloomSidebar> sidebar,
    CefRefPtr<CefRequestContext> request_context,
    const std::string& query,
    const std::string& path_search)
    : PennyloomModalDialog(kLogPrefix,
                           CefSize(kWidth, kHeight),
                           parent_window,
                           sidebar,
                           request_context),
      query_(query),
      path_search_(path_search) {}

// static
void PennyloomWatchedSearchModal::Show(
    CefRefPtr<CefWindow> parent_window,
    CefRefPtr<PennyloomSidebar> sidebar,
    CefRefPtr<CefRequestContext> request_context,
    const std::string& query,
    const std::string& path_search) {
  CEF_REQUIRE_UI_THREAD();
  if (!parent_window) {
    LOG(ERROR) << kLogPrefix << "Cannot show without parent window";
    return;
  }
  // This local reference keeps the new dialog alive through OpenAsCurrent, even when opening fails
  // and the pointer is reset to null.
  CefRefPtr<PennyloomWatchedSearchModal> modal =
      new PennyloomWatchedSearchModal(parent_window, sidebar, request_context,
                                      query, path_search);
  const std::string url = BuildModalURL(query, path_search);
  OpenAsCurrent(g_current_watched_search_modal, modal, url);
}

// static
PennyloomWatchedSearchModal* PennyloomWatchedSearchModal::GetCurrentInstance() {
  return g_current_watched_search_modal;
}

// static
std::string PennyloomWatchedSearchModal::BuildModalURL(
    const std::string& query,
    const std::string& path_search) {
  std::string url = kWatchedSearchModalURLBase;
  // Empty values are left out altogether: the query "desk lamp" with no path adds only
  // "&prefill=desk+lamp", and two empty values leave the base address as it is.
  if (!query.empty()) {
    AppendQueryParameter(url, "prefill", query);
  }
  if (!path_search.empty()) {
    AppendQueryParameter(url, "pathSearch", path_search);
  }
  return url;
}

void PennyloomWatchedSearchModal::OnComplete(bool success) {
  CompleteWatchedItem(success);
}

std::string PennyloomWatchedSearchModal::GetWindowTitle() const {
  return query_.empty() ? "Watch Search - Pennyloom"
                        : "Watch \"" + query_ + "\" - Pennyloom";
}

WatchAfterSignIn PennyloomWatchedSearchModal::GetWatchAfterSignIn() const {
  // For a search, |first| is the query and |second| the path, the same order as Show takes them.
  return {WatchAfterSignIn::Dialog::kSearch, query_, path_search_};
}

void PennyloomWatchedSearchModal::ForgetIfCurrent() {
  // Only the stored dialog may clear the pointer; one that was replaced finds its successor here
  // and leaves it.
  if (g_current_watched_search_modal == this) {
    g_current_watched_search_modal = nullptr;
  }
}

}  // namespace client
