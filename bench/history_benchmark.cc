// Fills a history database with a million visits, then times the searches
// the omnibar runs for each keystroke.
//
// Run a Release build: bench/history_benchmark. BM_InsertVisits times
// 2,000 visits added through the history manager, each a transaction of its
// own as in the browser (on a disk bound by the commits; with
// TMPDIR=/dev/shm the cost of the statements alone). The rest of the million
// go in with one prepared statement in one transaction, through the same
// triggers that index them, so the filling takes about a minute rather than
// the better part of an hour. The database lives in a temporary HOME under
// TMPDIR (default /tmp), removed at the end. PENNYLOOM_BENCH_HOME names a
// HOME to keep the database in instead: a later run with the same HOME finds
// the visits there and skips filling it.

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/bridge/omnibar_suggestions.h"
#include "pennyloom/browser/data/pennyloom_bookmarks_manager.h"
#include "pennyloom/browser/data/pennyloom_history_manager.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"

namespace {

using client::PennyloomBookmarksManager;
using client::PennyloomHistoryManager;
using client::PennyloomStorageManager;

constexpr int kVisitCount = 1000000;
// Added one by one through the history manager, as the browser adds them.
constexpr int kTimedVisitCount = 2000;
constexpr int kOmnibarInputCount = 10000;
constexpr int kBookmarkCount = 1000;
// Every omnibar list asks for five rows.
constexpr int kSuggestionLimit = 5;
constexpr int kSearchesPerQuery = 100;
// The whole suggestion list of one keystroke.
constexpr double kTargetMs = 5;

// A word that only the oldest visits carry, and one no visit carries.
constexpr char kRareWord[] = "heirloom";
constexpr int kRareVisitCount = 50;
constexpr char kMissingWord[] = "qzxvj";

const char* const kSites[] = {"shop",     "market", "outlet", "store",
                              "bazaar",   "depot",  "mall",   "boutique",
                              "emporium", "trader", "goods",  "deals"};
const char* const kAdjectives[] = {"red",   "blue",    "leather", "wool",
                                   "cheap", "vintage", "smart",   "classic",
                                   "light", "heavy"};
const char* const kNouns[] = {"shoes", "jacket",  "lamp",   "watch", "kettle",
                              "chair", "bicycle", "camera", "phone", "table"};

struct GeneratedVisit {
  std::string url;
  std::string title;
};

GeneratedVisit MakeVisit(int index, std::mt19937& random) {
  const char* site = kSites[random() % std::size(kSites)];
  const char* adjective = kAdjectives[random() % std::size(kAdjectives)];
  const char* noun = kNouns[random() % std::size(kNouns)];
  const std::string item = std::to_string(random() % 200000);
  GeneratedVisit visit;
  visit.url = std::string("https://www.") + site + std::to_string(index % 997) +
              ".example/" + noun + "/" + item;
  visit.title =
      std::string(adjective) + " " + noun + " #" + item + " - " + site;
  if (index < kRareVisitCount) {
    visit.title += std::string(" ") + kRareWord;
  }
  return visit;
}

// |table| is a fixed name, never input.
int CountRows(const char* table) {
  sqlite3* db = PennyloomStorageManager::GetInstance()->GetHistoryDb();
  sqlite3_stmt* statement = nullptr;
  int count = 0;
  const std::string sql = std::string("SELECT count(*) FROM ") + table + ";";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    count = sqlite3_column_int(statement, 0);
  }
  sqlite3_finalize(statement);
  return count;
}

// The visits numbered |from| to |to| (exclusive), each drawn as if every
// visit before it had been.
class VisitSequence {
 public:
  explicit VisitSequence(int from) {
    for (int i = 0; i < from; ++i) {
      MakeVisit(i, random_);
    }
    next_ = from;
  }
  GeneratedVisit Next() { return MakeVisit(next_++, random_); }
  int next() const { return next_; }

 private:
  std::mt19937 random_{42};
  int next_ = 0;
};

void AddVisitsThroughManager(int count) {
  VisitSequence visits(CountRows("visits"));
  auto* history = PennyloomHistoryManager::GetInstance();
  for (int i = 0; i < count; ++i) {
    const int index = visits.next();
    const GeneratedVisit visit = visits.Next();
    if (!history->AddVisit(visit.url, visit.title)) {
      fprintf(stderr, "AddVisit failed at %d\n", index);
      abort();
    }
  }
}

bool Execute(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) {
    return true;
  }
  fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
  return false;
}

// Adds visits up to kVisitCount in one transaction with the statement the
// history manager's writes use, newer than every visit already there. It
// runs on a connection of its own: the browser's keeps temporary tables that
// a change of where temporary data goes would drop.
void FillVisits() {
  const int from = CountRows("visits");
  if (from >= kVisitCount) {
    return;
  }
  sqlite3* browser_db = PennyloomStorageManager::GetInstance()->GetHistoryDb();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(sqlite3_db_filename(browser_db, "main"), &db,
                      SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    fprintf(stderr, "Cannot open the database: %s\n", sqlite3_errmsg(db));
    abort();
  }
  // The whole index in memory while it grows: with a small cache every page
  // of the indexes would be written to the log again and again, and each
  // insert's statement journal (its triggers index the row) to a file.
  sqlite3_stmt* insert = nullptr;
  if (!Execute(db, "PRAGMA cache_size = -1048576;") ||
      !Execute(db, "PRAGMA temp_store = MEMORY;") ||
      !Execute(db, "PRAGMA busy_timeout = 10000;") ||
      !Execute(db, "BEGIN IMMEDIATE;") ||
      sqlite3_prepare_v2(db,
                         "INSERT INTO visits (url, title, visit_time) "
                         "VALUES (?, ?, ?);",
                         -1, &insert, nullptr) != SQLITE_OK) {
    fprintf(stderr, "Cannot fill the visits: %s\n", sqlite3_errmsg(db));
    abort();
  }
  VisitSequence visits(from);
  const int64_t start_ms = client::GetCurrentTimeMs();
  for (int i = from; i < kVisitCount; ++i) {
    const GeneratedVisit visit = visits.Next();
    sqlite3_bind_text(insert, 1, visit.url.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, visit.title.c_str(), -1, SQLITE_TRANSIENT);
    // A millisecond for every thousand visits: never older than the last.
    sqlite3_bind_int64(insert, 3, start_ms + (i - from) / 1000);
    if (sqlite3_step(insert) != SQLITE_DONE) {
      fprintf(stderr, "Insert failed at %d: %s\n", i, sqlite3_errmsg(db));
      abort();
    }
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (!Execute(db, "COMMIT;") ||
      !Execute(db, "PRAGMA wal_checkpoint(TRUNCATE);")) {
    abort();
  }
  sqlite3_close(db);
}

void AddOmnibarInputsAndBookmarks() {
  std::mt19937 random(7);
  auto* history = PennyloomHistoryManager::GetInstance();
  for (int i = 0; i < kOmnibarInputCount; ++i) {
    const GeneratedVisit visit = MakeVisit(kRareVisitCount + i, random);
    history->AddOmnibarInput(visit.title, i % 2 ? "search" : "navigation",
                             i % 2 ? "" : visit.url);
  }
  auto* bookmarks = PennyloomBookmarksManager::GetInstance();
  for (int i = 0; i < kBookmarkCount; ++i) {
    const GeneratedVisit visit = MakeVisit(kRareVisitCount + i, random);
    bookmarks->AddBookmark(visit.url, visit.title);
  }
}

// Fills the database when a filter skipped the insertion benchmark.
void EnsurePopulated() {
  static bool populated = false;
  if (populated) {
    return;
  }
  FillVisits();
  if (CountRows("omnibar_inputs") < kOmnibarInputCount) {
    AddOmnibarInputsAndBookmarks();
  }
  populated = true;
}

void BM_InsertVisits(benchmark::State& state) {
  for (auto _ : state) {
    AddVisitsThroughManager(kTimedVisitCount);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          kTimedVisitCount);
}
BENCHMARK(BM_InsertVisits)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// Times each call on its own and reports the median and the 95th percentile
// in milliseconds.
template <typename Search>
void RunTimedSearches(benchmark::State& state, Search search) {
  EnsurePopulated();
  std::vector<double> millis;
  millis.reserve(kSearchesPerQuery);
  size_t rows = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    rows = search();
    const auto end = std::chrono::steady_clock::now();
    millis.push_back(
        std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(millis.begin(), millis.end());
  state.counters["median_ms"] = millis[millis.size() / 2];
  state.counters["p95_ms"] = millis[(millis.size() * 95) / 100];
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_SearchVisits(benchmark::State& state, const char* query) {
  RunTimedSearches(state, [query] {
    return PennyloomHistoryManager::GetInstance()
        ->SearchVisits(query, kSuggestionLimit)
        .size();
  });
}

void BM_OmnibarInputs(benchmark::State& state, const char* query) {
  RunTimedSearches(state, [query] {
    return PennyloomHistoryManager::GetInstance()
        ->GetRecentOmnibarInputs(query, kSuggestionLimit)
        .size();
  });
}

// The three lists one omnibar keystroke asks for.
void BM_OmnibarSuggestions(benchmark::State& state, const char* query) {
  RunTimedSearches(state, [query] {
    return PennyloomHistoryManager::GetInstance()
               ->GetRecentOmnibarInputs(query, kSuggestionLimit)
               .size() +
           PennyloomBookmarksManager::GetInstance()
               ->SearchBookmarks(query, kSuggestionLimit)
               .size() +
           PennyloomHistoryManager::GetInstance()
               ->SearchVisits(query, kSuggestionLimit)
               .size();
  });
}

// The slowest query's 95th percentile of the whole suggestion list, for the
// target line.
struct Slowest {
  double p95_ms = 0;
  std::string query;
};
Slowest g_slowest_list;

// The whole list "omnibarGetSuggestions" answers: typed text, remembered
// inputs, bookmarks, visits and commands.
void BM_OmnibarGetSuggestions(benchmark::State& state, const char* query) {
  RunTimedSearches(state, [query] {
    return client::pennyloom_http::BuildOmnibarSuggestions(query)->GetSize();
  });
  const double p95_ms = state.counters["p95_ms"];
  if (p95_ms >= g_slowest_list.p95_ms) {
    g_slowest_list = {p95_ms, query};
  }
}

void PrintTarget() {
  if (g_slowest_list.query.empty()) {
    return;
  }
  printf(
      "Target: the whole suggestion list of a keystroke under %.0f ms over "
      "%d visits: 95th percentile at most %.2f ms (\"%s\"): %s\n",
      kTargetMs, kVisitCount, g_slowest_list.p95_ms,
      g_slowest_list.query.c_str(),
      g_slowest_list.p95_ms < kTargetMs ? "met" : "NOT met");
}

#define SEARCH_BENCHMARK(function, name, query) \
  BENCHMARK_CAPTURE(function, name, query)      \
      ->Iterations(kSearchesPerQuery)           \
      ->Unit(benchmark::kMillisecond)

SEARCH_BENCHMARK(BM_SearchVisits, common_word, "shoes");
SEARCH_BENCHMARK(BM_SearchVisits, site_prefix, "www.outlet1");
SEARCH_BENCHMARK(BM_SearchVisits, two_words, "vintage camera");
SEARCH_BENCHMARK(BM_SearchVisits, oldest_rows_only, kRareWord);
SEARCH_BENCHMARK(BM_SearchVisits, no_match, kMissingWord);
// Text of one or two characters: too short for a trigram.
SEARCH_BENCHMARK(BM_SearchVisits, short_common, "sh");
SEARCH_BENCHMARK(BM_SearchVisits, short_oldest_rows_only, "rl");
SEARCH_BENCHMARK(BM_SearchVisits, short_no_match, "qz");
SEARCH_BENCHMARK(BM_SearchVisits, one_character, "k");
SEARCH_BENCHMARK(BM_SearchVisits, one_character_no_match, "@");
SEARCH_BENCHMARK(BM_OmnibarInputs, common_word, "shoes");
SEARCH_BENCHMARK(BM_OmnibarInputs, short_no_match, "qz");
SEARCH_BENCHMARK(BM_OmnibarInputs, no_match, kMissingWord);
SEARCH_BENCHMARK(BM_OmnibarSuggestions, common_word, "shoes");
SEARCH_BENCHMARK(BM_OmnibarSuggestions, no_match, kMissingWord);
SEARCH_BENCHMARK(BM_OmnibarGetSuggestions, common_word, "shoes");
SEARCH_BENCHMARK(BM_OmnibarGetSuggestions, site_prefix, "www.outlet1");
SEARCH_BENCHMARK(BM_OmnibarGetSuggestions, two_words, "vintage camera");
SEARCH_BENCHMARK(BM_OmnibarGetSuggestions, oldest_rows_only, kRareWord);
SEARCH_BENCHMARK(BM_OmnibarGetSuggestions, no_match, kMissingWord);
SEARCH_BENCHMARK(BM_OmnibarGetSuggestions, short_common, "sh");
SEARCH_BENCHMARK(BM_OmnibarGetSuggestions, short_oldest_rows_only, "rl");
SEARCH_BENCHMARK(BM_OmnibarGetSuggestions, short_no_match, "qz");
SEARCH_BENCHMARK(BM_OmnibarGetSuggestions, one_character_no_match, "@");

// Records the statements the managers run, to show their query plans.
std::vector<std::string> g_traced_sql;

int TraceStatement(unsigned type, void*, void* statement, void*) {
  if (type == SQLITE_TRACE_STMT) {
    g_traced_sql.push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
  }
  return 0;
}

std::string QueryPlan(sqlite3* db, const std::string& sql) {
  std::string plan;
  sqlite3_stmt* statement = nullptr;
  const std::string explain = "EXPLAIN QUERY PLAN " + sql;
  if (sqlite3_prepare_v2(db, explain.c_str(), -1, &statement, nullptr) !=
      SQLITE_OK) {
    return std::string("cannot explain: ") + sqlite3_errmsg(db);
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    if (!plan.empty()) {
      plan += "; ";
    }
    plan += reinterpret_cast<const char*>(sqlite3_column_text(statement, 3));
  }
  sqlite3_finalize(statement);
  return plan;
}

// Adds the plan of each statement one omnibar keystroke runs to the
// benchmark's context, numbered per list in the order they run.
void RecordSearchPlans() {
  sqlite3* db = PennyloomStorageManager::GetInstance()->GetHistoryDb();
  const std::pair<const char*, std::function<void()>> lists[] = {
      {"plan_omnibar_inputs",
       [] {
         PennyloomHistoryManager::GetInstance()->GetRecentOmnibarInputs("xyz",
                                                                        1);
       }},
      {"plan_bookmarks",
       [] {
         PennyloomBookmarksManager::GetInstance()->SearchBookmarks("xyz", 1);
       }},
      {"plan_visits",
       [] { PennyloomHistoryManager::GetInstance()->SearchVisits("xyz", 1); }},
      {"plan_visits_short",
       [] { PennyloomHistoryManager::GetInstance()->SearchVisits("xy", 1); }},
  };
  for (const auto& [name, run] : lists) {
    g_traced_sql.clear();
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, TraceStatement, nullptr);
    run();
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    for (size_t i = 0; i < g_traced_sql.size(); ++i) {
      benchmark::AddCustomContext(
          std::string(name) + "_" + std::to_string(i + 1),
          QueryPlan(db, g_traced_sql[i]));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Each stored bookmark logs a line; keep the report readable.
  cef::logging::SetMinLogLevel(cef::logging::LOG_WARNING);

  const char* kept_home = getenv("PENNYLOOM_BENCH_HOME");
  std::string home =
      kept_home
          ? std::string(kept_home)
          : (std::filesystem::temp_directory_path() / "pennyloom-bench-XXXXXX")
                .string();
  if (!kept_home && !mkdtemp(home.data())) {
    perror("mkdtemp");
    return 1;
  }
  setenv("HOME", home.c_str(), 1);
  if (!PennyloomStorageManager::GetInstance()->InitializeForProfile(
          "Default")) {
    return 1;
  }
  RecordSearchPlans();

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTarget();

  PennyloomStorageManager::GetInstance()->Close();
  if (!kept_home) {
    std::filesystem::remove_all(home);
  }
  return 0;
}
