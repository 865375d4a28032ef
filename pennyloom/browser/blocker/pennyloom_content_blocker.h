// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

#ifndef PENNYLOOM_BROWSER_BLOCKER_PENNYLOOM_CONTENT_BLOCKER_H_
#define PENNYLOOM_BROWSER_BLOCKER_PENNYLOOM_CONTENT_BLOCKER_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace client {

// The process-wide content blocker: refuses requests to listed tracker
// domains (IO thread), builds the cosmetic-hiding and element-picker scripts
// for pages, and keeps the switches, statistics and element reports.
//
// Threads: the rules tables are filled once by Initialize() on the UI thread
// and published through |initialized_| (release store, acquire load); after
// that they are read without a lock from any thread. The global switch is an
// atomic. Every map that changes after initialisation has its own mutex (the
// refusal counts one per stripe), and no operation holds two of them at once.
class PennyloomContentBlocker {
 public:
  struct CategoryRules {
    std::string label;
    std::string description;
    bool enabled_default = true;
    std::unordered_set<std::string> blocked_domains;
    std::vector<std::string> cosmetic_generic;
    std::unordered_map<std::string, std::vector<std::string>>
        cosmetic_per_domain;
  };

  struct TrackerInfo {
    std::string owner;
    std::string purpose;
    std::string category;
  };

  struct ElementReport {
    std::string page_url;
    std::string selector;
    std::string element_html;
    std::string element_text;
    std::string timestamp;
  };

  // Any page can queue reports through the bridge, so the queue and its texts
  // are bounded. Lengths count characters (UTF-8 code points).
  static constexpr size_t kMaxPendingReports = 100;
  static constexpr size_t kMaxReportPageUrlLength = 2048;
  static constexpr size_t kMaxReportSelectorLength = 1024;
  static constexpr size_t kMaxReportHtmlLength = 503;  // 500 and "...".
  static constexpr size_t kMaxReportTextLength = 200;

  static PennyloomContentBlocker* GetInstance();

  PennyloomContentBlocker(const PennyloomContentBlocker&) = delete;
  PennyloomContentBlocker& operator=(const PennyloomContentBlocker&) = delete;

  // Rules and request decisions.

  // Reads "content-blocker-rules.json" from |resource_dir| once. UI thread.
  void Initialize(const std::string& resource_dir);
  bool IsInitialized() const;
  bool IsEnabled() const;
  // True when the request is to be refused; refusals are counted. IO thread.
  bool ShouldBlockRequest(const std::string& request_url,
                          const std::string& page_url);
  // The URL's host, lower case, without one leading "www.", or empty.
  static std::string ExtractDomain(const std::string& url);

  // Cosmetic filtering and element picker.

  // The cosmetic script for |page_url|, or empty. UI thread.
  std::string GetCSSAndScriptForURL(const std::string& page_url);
  // The fixed element-picker script. Any thread.
  std::string GetElementPickerScript() const;

  // Settings, statistics and reports (UI thread).
  //
  // Each setter changes the in-memory state and rewrites the settings file;
  // it returns whether the file now holds the change (false before
  // initialisation, when no file is written, or when the write failed: the
  // change is then taken back).
  bool SetEnabled(bool enabled);
  bool SetCategoryEnabled(const std::string& category_id, bool enabled);
  bool IsCategoryEnabled(const std::string& category_id);
  bool SetSiteEnabled(const std::string& domain, bool enabled);
  bool IsSiteEnabled(const std::string& domain);
  void ResetStats();

  std::string GetStatsJSON();
  std::string GetCategoriesJSON();
  std::string GetSiteOverridesJSON();
  std::string GetTrackerInfoJSON() const;
  std::string GetPendingReportsJSON();

  void ReportElement(const std::string& page_url,
                     const std::string& selector,
                     const std::string& element_html,
                     const std::string& element_text);
  void ClearPendingReports();

 private:
  friend class PennyloomContentBlockerTestApi;

  // Lock-free companions of the rules tables, built by Initialize() before
  // publication, so that a decision costs a few hash look-ups and no lock.
  struct RulesIndex;

  PennyloomContentBlocker();
  ~PennyloomContentBlocker();

  bool IsDomainBlocked(const std::string& domain, std::string* category_out);
  // Position in the rules index of the category that refuses |domain|, or
  // -1.
  int FindBlockingCategory(std::string_view domain) const;
  // Position of the first enabled category listing exactly |candidate|, or
  // -1.
  int FindEnabledListingCategory(std::string_view candidate) const;
  static void ExtractDomainInto(std::string_view url, std::string* host);
  bool IsWhitelisted(const std::string& url) const;
  bool IsSiteSwitchedOffForDecision(const std::string& page_url);
  bool IsCategoryOnForDecision(size_t category_index) const;
  void BuildRulesIndex();
  // Copies the category switches into the index. Caller holds
  // |category_mutex_|.
  void SyncCategorySwitchesLocked();

  void LoadSettings();
  bool SaveSettings();
  // Saves the settings after a setter changed them; when the save fails the
  // change is taken back with |undo|. False when not saved.
  bool SaveOrUndo(const std::function<void()>& undo);
  std::string GetSettingsPath();

  std::atomic<bool> initialized_{false};
  std::atomic<bool> enabled_{true};

  // Rules tables: written only by Initialize(), read-only afterwards.
  std::unordered_map<std::string, CategoryRules> categories_;
  std::vector<std::string> whitelisted_url_prefixes_;
  std::unordered_map<std::string, TrackerInfo> tracker_info_;
  std::unique_ptr<RulesIndex> rules_index_;

  std::mutex category_mutex_;
  std::unordered_map<std::string, bool> category_enabled_;

  std::mutex site_mutex_;
  std::unordered_map<std::string, bool> site_overrides_;
  // Bumped under |site_mutex_| on every change of |site_overrides_|; decision
  // threads keep a private copy of the switched-off sites and refresh it when
  // this moves, so that decisions do not contend on |site_mutex_|.
  std::atomic<uint64_t> site_overrides_version_{1};
  const uint64_t instance_serial_;

  // Refusal counts, split into stripes: each decision thread counts in its
  // own stripe (its own lock and cache lines), so that threads deciding at
  // once do not wait for one another; readers merge the stripes. A stripe's
  // total and maps change together under its lock, so a merged read always
  // gives a total equal to the sum of the per-domain counts.
  struct alignas(64) StatsStripe {
    std::mutex stats_mutex;
    int32_t total_blocked = 0;
    std::unordered_map<std::string, int32_t> blocked_by_domain;
    std::unordered_map<std::string, int32_t> blocked_by_category;
  };
  static constexpr size_t kStatsStripes = 16;
  struct MergedStats {
    int32_t total_blocked = 0;
    std::unordered_map<std::string, int32_t> blocked_by_domain;
    std::unordered_map<std::string, int32_t> blocked_by_category;
  };
  void CountRefusal(const std::string& request_domain,
                    const std::string& category);
  // Locks one stripe at a time.
  MergedStats MergeStats();

  std::array<StatsStripe, kStatsStripes> stats_stripes_;

  std::mutex reports_mutex_;
  std::deque<ElementReport> pending_reports_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_BLOCKER_PENNYLOOM_CONTENT_BLOCKER_H_
