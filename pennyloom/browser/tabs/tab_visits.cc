/*
 * Keeps one history row per tab document in step with the document's current address and title.
 * When a tab has no entry, or its origin changes, SetAddress adds a row. Later addresses and
 * titles only change the Document in memory, and Update then either calls Write at once or posts
 * FlushDocument for later. The difference between the wanted and the recorded values is what is
 * still to be written. The map has no lock, so calls must stay on the UI thread.
 */
#include "pennyloom/browser/tabs/tab_visits.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"

namespace client {

namespace {

// "scheme://host:port" of |url|, or the whole URL when it has no authority.
std::string OriginOf(const std::string& url) {
  const size_t authority = url.find("://");
  if (authority == std::string::npos) {
    return url;
  }
  return url.substr(0, url.find_first_of("/?#", authority + 3));
}

double MonotonicSeconds() {
  const auto since_epoch = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since_epoch).count();
}

}  // namespace

void TabVisits::StartDocument(int browser_id) {
  CEF_REQUIRE_UI_THREAD();
  Forget(browser_id);
}

void TabVisits::SetAddress(int browser_id,
                           const std::string& url,
                           const std::string& title) {
  CEF_REQUIRE_UI_THREAD();
  auto it = documents_.find(browser_id);
  // A document can change its address only within its origin.
  if (it != documents_.end() &&
      OriginOf(it->second.recorded_url) == OriginOf(url)) {
    // The entry stays untouched here, so the row keeps its last recorded address and SetTitle
    // drops titles that come with this one.
    if (!PennyloomHistoryManager::ShouldRecordUrl(url)) {
      return;
    }
    it->second.url = url;
    it->second.title = title;
    // Reopens the titles that FinishLoading closed, since the new address may get its own.
    it->second.takes_titles = true;
    Update(browser_id, it->second);
    return;
  }
  // Changes held back for the old row must be written before its entry is replaced.
  Forget(browser_id);
  const std::optional<int64_t> visit_id =
      PennyloomHistoryManager::GetInstance()->AddVisit(url, title);
  if (!visit_id) {
    return;
  }
  Document& document = documents_[browser_id];
  document.visit_id = *visit_id;
  document.recorded_url = document.url = url;
  document.recorded_title = document.title = title;
  document.allowance_time = MonotonicSeconds();
}

void TabVisits::SetTitle(int browser_id,
                         const std::string& url,
                         const std::string& title) {
  CEF_REQUIRE_UI_THREAD();
  auto it = documents_.find(browser_id);
  if (it == documents_.end() || !it->second.takes_titles ||
      it->second.url != url) {
    return;
  }
  it->second.title = title;
  Update(browser_id, it->second);
}

void TabVisits::FinishLoading(int browser_id) {
  CEF_REQUIRE_UI_THREAD();
  auto it = documents_.find(browser_id);
  if (it != documents_.end()) {
    it->second.takes_titles = false;
  }
}

void TabVisits::Forget(int browser_id) {
  CEF_REQUIRE_UI_THREAD();
  auto it = documents_.find(browser_id);
  if (it == documents_.end()) {
    return;
  }
  Write(it->second);
  documents_.erase(it);
}

std::optional<int64_t> TabVisits::VisitId(int browser_id) const {
  CEF_REQUIRE_UI_THREAD();
  auto it = documents_.find(browser_id);
  if (it == documents_.end()) {
    return std::nullopt;
  }
  return it->second.visit_id;
}

void TabVisits::Update(int browser_id, Document& document) {
  // An address or title reported again costs nothing.
  if (document.flush_posted || (document.url == document.recorded_url &&
                                document.title == document.recorded_title)) {
    return;
  }
  const double now = MonotonicSeconds();
  // Refills by elapsed time up to the burst: 0.5 left becomes 2.5 after two seconds, and a long
  // idle document gets 4, not more.
  document.allowance = std::min(
      kBurstWrites,
      document.allowance + (now - document.allowance_time) * kWritesPerSecond);
  document.allowance_time = now;
  if (document.allowance >= 1) {
    document.allowance -= 1;
    Write(document);
    return;
  }
  // With 0.25 left the wait is 751 ms. The added millisecond makes up for the cast's rounding
  // down.
  const int64_t delay_ms =
      static_cast<int64_t>((1 - document.allowance) / kWritesPerSecond * 1000) +
      1;
  // While this is set, further changes only replace url and title, and the one flush writes the
  // latest.
  document.flush_posted = true;
  CefPostDelayedTask(
      TID_UI, base::BindOnce(&TabVisits::FlushDocument, this, browser_id),
      delay_ms);
}

void TabVisits::FlushDocument(int browser_id) {
  auto it = documents_.find(browser_id);
  if (it == documents_.end() || !it->second.flush_posted) {
    return;
  }
  // Must be cleared first, because Update returns at once while it is set.
  it->second.flush_posted = false;
  Update(browser_id, it->second);
}

// static
void TabVisits::Write(Document& document) {
  PennyloomHistoryManager* history = PennyloomHistoryManager::GetInstance();
  if (document.url != document.recorded_url) {
    // Recorded values change only on success, so a failed write still counts as a difference for
    // the next Update or Forget.
    if (history->MoveVisit(document.visit_id, document.url, document.title)) {
      document.recorded_url = document.url;
      document.recorded_title = document.title;
    }
  } else if (document.title != document.recorded_title) {
    if (history->UpdateVisitTitle(document.visit_id, document.title)) {
      document.recorded_title = document.title;
    }
  }
}

}  // namespace client
