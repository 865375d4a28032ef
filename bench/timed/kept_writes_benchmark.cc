// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// What the writes kept at the last quit ("History.db-kept") cost the next
// start.
//
// Start: the browser starts on a local page with a fresh HOME, in turns
// without kept writes and with --kept of them (visits, title changes,
// bookmarks, searches, closed tabs), from the process start to the page's
// load event. Then --keys keys are typed into the page's field, one every
// --key-gap-ms as a person types, while the kept writes are made: each key's
// delay from its press (when the tool that presses it has returned) to the
// page's keydown, and whether they all came, in order. Once the kept writes
// are made too, the browser's peak memory is read and it is quit as a
// logout quits it. After each run with kept writes the database is read:
// every kept write must be made, once, and the file gone. Printed: each
// run, the medians and their ratio, when the kept writes were all made (from
// the browser's log), the keys' delays and the peak memory.
//
// Titles of --title-bytes (40); past what the browser writes now (16 KiB),
// the file is written as an earlier version kept such titles.
//
// Memory (--memory): a kept file of --file-mb MiB (--title-kb KiB titles,
// --url-kb KiB addresses) is read by the storage of this program itself, in
// a child process: the growth of its peak RSS while it reads the file
// through, and while it opens History.db and makes every write, against the
// same open of a database without kept writes.
//
// Run (the start needs a display and xdotool): scripts/with-display.sh
//   build/bench/kept_writes_benchmark [--runs=5] [--kept=10000]
//       [--title-bytes=40] [--keys=40] [--key-gap-ms=150]
//   build/bench/kept_writes_benchmark --memory [--file-mb=64] [--title-kb=6]
//       [--url-kb=0]

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "pennyloom/browser/data/history_writes.h"
#include "pennyloom/browser/data/kept_writes_file.h"
#include "pennyloom/browser/data/pennyloom_storage_manager.h"
#include "support/kept_writes_text.h"
#include "timed/bench_process.h"
#include "timed/page_server.h"

namespace {

namespace fs = std::filesystem;

constexpr char kRun[] = "0123456789abcdef0123456789abcdef";

fs::path ProfileDir(const fs::path& home) {
  return home / "Library/Application Support/Pennyloom/Default";
}

// What the kept file of a run asks for, row by row.
struct Expected {
  int visits = 0;
  int titled = 0;
  int bookmarks = 0;
  int inputs = 0;
  int closed_tabs = 0;
};

// |queued| as an earlier version kept it, whose texts were bound by 16 MiB
// only: the browser's own writer keeps no such titles now.
std::string EarlierVersionText(const client::QueuedWrite& queued) {
  std::string text = "write " + queued.run + " " +
                     std::to_string(queued.number) + " " +
                     client::HistoryWriteKindName(queued.write.kind) + "\n";
  const auto& fields = client::HistoryWriteFields(queued.write.kind);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (const auto* number = std::get_if<int64_t>(&queued.write.fields[i])) {
      text += std::string(fields[i].name) + " int " + std::to_string(*number) +
              "\n";
    } else {
      const std::string& value = std::get<std::string>(queued.write.fields[i]);
      text += std::string(fields[i].name) + " text " +
              std::to_string(value.size()) + "\n" + value + "\n";
    }
  }
  return text;
}

// Keeps the writes with the browser's own writer, or as an earlier version
// did when they hold longer titles than the browser writes now.
class KeptFile {
 public:
  KeptFile(const fs::path& path, bool earlier_version)
      : path_(path), earlier_version_(earlier_version), writer_(path) {}

  void Add(const client::QueuedWrite& queued) {
    if (earlier_version_) {
      body_ += EarlierVersionText(queued);
      ++count_;
    } else {
      writer_.Add(queued);
    }
  }

  bool Commit() {
    if (!earlier_version_)
      return writer_.Commit();
    bench::WriteTextFile(
        path_, test_support::KeptWritesText("pennyloom kept history writes 2",
                                            body_, count_));
    return true;
  }

 private:
  const fs::path path_;
  const bool earlier_version_;
  client::kept_writes_file::Writer writer_;
  std::string body_;
  int count_ = 0;
};

// |count| kept writes of the kinds a waiting start keeps most: each visit's
// title follows it, every tenth page is bookmarked, every twentieth write a
// search, every fiftieth a closed tab. Text of |title_bytes| per title, and
// addresses of at least |url_bytes|.
Expected WriteKeptFile(const fs::path& home,
                       int count,
                       size_t title_bytes,
                       size_t url_bytes = 0) {
  fs::create_directories(ProfileDir(home));
  KeptFile file(ProfileDir(home) / "History.db-kept",
                title_bytes + 7 > client::kMaxHistoryTitleBytes);
  Expected expected;
  const std::string title(title_bytes, 't');
  // The rest of an address of |url_bytes|.
  const std::string padding(url_bytes > 64 ? url_bytes - 64 : 0, 'p');
  for (int number = 1; number <= count; ++number) {
    client::QueuedWrite queued;
    queued.run = kRun;
    queued.number = number;
    const std::string url = "https://shop.example/product/" +
                            std::to_string(expected.visits) + "/" + padding;
    const int64_t time = 1700000000000 + number;
    using Kind = client::HistoryWriteKind;
    if (number % 50 == 0) {
      queued.write = {Kind::kAddClosedTab, {url, title, time}};
      expected.closed_tabs = std::min(expected.closed_tabs + 1, 10);
    } else if (number % 20 == 0) {
      queued.write = {Kind::kAddOmnibarInput,
                      {"search " + std::to_string(number),
                       std::string("search"), std::string(), time}};
      ++expected.inputs;
    } else if (number % 10 == 0) {
      queued.write = {Kind::kAddBookmark, {url, title, time}};
      ++expected.bookmarks;
    } else if (number % 2 == 0) {
      queued.write = {Kind::kUpdateVisitTitle,
                      {"Titled " + title, int64_t{expected.visits}}};
      ++expected.titled;
    } else {
      ++expected.visits;
      const std::string visited = "https://shop.example/product/" +
                                  std::to_string(expected.visits) + "/" +
                                  padding;
      queued.write = {Kind::kAddVisit,
                      {int64_t{expected.visits}, visited, title, time}};
    }
    file.Add(queued);
  }
  if (!file.Commit()) {
    fprintf(stderr, "could not write the kept file\n");
    exit(1);
  }
  return expected;
}

int64_t CountRows(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  int64_t count = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    count = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  return count;
}

// Whether the database in |home| holds what |expected| says, each row once,
// and the kept file is gone; says what differs.
bool AllMadeOnce(const fs::path& home, const Expected& expected) {
  sqlite3* db = nullptr;
  const fs::path path = ProfileDir(home) / "History.db";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    fprintf(stderr, "  no History.db\n");
    return false;
  }
  struct Check {
    const char* what;
    std::string sql;
    int64_t want;
  };
  const Check checks[] = {
      // The page the browser started on is a visit of its own.
      {"visits",
       "SELECT count(*) FROM visits WHERE url LIKE 'https://shop.example/%'",
       expected.visits},
      {"distinct visits",
       "SELECT count(DISTINCT url) FROM visits WHERE url LIKE "
       "'https://shop.example/%'",
       expected.visits},
      {"titled visits",
       "SELECT count(*) FROM visits WHERE title LIKE 'Titled %'",
       expected.titled},
      {"bookmarks", "SELECT count(*) FROM bookmarks", expected.bookmarks},
      {"searches", "SELECT count(*) FROM omnibar_inputs", expected.inputs},
      {"closed tabs", "SELECT count(*) FROM closed_tabs", expected.closed_tabs},
  };
  bool all = true;
  for (const Check& check : checks) {
    const int64_t found = CountRows(db, check.sql);
    if (found != check.want) {
      fprintf(stderr, "  %s: %lld, expected %lld\n", check.what,
              static_cast<long long>(found),
              static_cast<long long>(check.want));
      all = false;
    }
  }
  sqlite3_close(db);
  if (fs::exists(ProfileDir(home) / "History.db-kept")) {
    fprintf(stderr, "  the kept file is still there\n");
    all = false;
  }
  return all;
}

// The epoch time (ms) of the browser's log line holding |text|, read from
// its time of day; 0 when there is none.
double LogLineEpochMs(const fs::path& home,
                      const std::string& text,
                      double start_epoch_ms) {
  std::ifstream log(bench::BrowserLogPath(home));
  std::string line;
  while (std::getline(log, line)) {
    if (line.find(text) == std::string::npos)
      continue;
    // "[pid:tid:MMDD/HHMMSS.micro:LEVEL:..."
    const size_t slash = line.find('/');
    if (slash == std::string::npos || line.size() < slash + 14)
      return 0;
    const int hours = std::atoi(line.substr(slash + 1, 2).c_str());
    const int minutes = std::atoi(line.substr(slash + 3, 2).c_str());
    const double seconds = std::atof(line.substr(slash + 5, 9).c_str());
    const time_t start = static_cast<time_t>(start_epoch_ms / 1000);
    struct tm midnight;
    localtime_r(&start, &midnight);
    midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
    return (static_cast<double>(mktime(&midnight)) + hours * 3600.0 +
            minutes * 60.0 + seconds) *
           1000;
  }
  return 0;
}

// The page the browser starts on: a field that has the keyboard, which
// reports each key it gets (its value and the page's time) and the load.
constexpr char kPageTitle[] = "Kept writes page";
std::string KeyPage() {
  return std::string("<!doctype html><html><head><title>") + kPageTitle +
         "</title></head><body><input id=typed autofocus "
         "style='width:90%;font-size:24px'><script>\n"
         "addEventListener('load', () => {\n"
         "  new Image().src = '/report?page-loaded=' + Date.now();\n"
         "});\n"
         "let keys = 0;\n"
         "typed.addEventListener('keydown', e => {\n"
         "  new Image().src = '/report?key=' + keys++ + '.' +\n"
         "      encodeURIComponent(e.key) + '.' + Date.now();\n"
         "});\n"
         "</script></body></html>\n";
}

bool XdoTool(const std::string& args) {
  const std::string command = "timeout 30 xdotool " + args + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

// The status line |field| ("VmHWM:") of |pid|, in kB; -1 when unknown.
long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0)
      return std::atol(line.c_str() + field.size());
  }
  return -1;
}

struct Run {
  double load_ms = 0;
  double made_ms = 0;  // start to the kept writes all made
  // Each key's delay (ms) from its press to the page's keydown, and when it
  // was pressed (ms after the start).
  std::vector<double> key_delays;
  std::vector<double> key_times;
  bool keys_in_order = false;
  long peak_kb = 0;  // the main process's peak RSS
};

// Presses |count| letter keys, one every |gap_ms|, into the page's field,
// and reads when each arrived from the page's reports.
bool TypeKeys(int count,
              int gap_ms,
              const bench::ChildProgram& child,
              bench::PageServer* server,
              Run* run) {
  if (!XdoTool(std::string("search --sync --onlyvisible --name '^") +
               kPageTitle + "$' windowfocus --sync")) {
    fprintf(stderr, "  no window to type into\n");
    return false;
  }
  // The field has the keyboard once a first key reaches it.
  size_t first = 0;
  for (int attempt = 0; attempt < 10 && first == 0; ++attempt) {
    XdoTool("key z");
    const auto until = bench::Clock::now() + std::chrono::seconds(2);
    while ((first = server->Reports("key").size()) == 0 &&
           bench::Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (first == 0) {
    fprintf(stderr, "  no key reached the page\n");
    return false;
  }
  // A key pressed again for a slow start may still come.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  first = server->Reports("key").size();
  std::string typed;
  std::vector<double> pressed;
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
    const std::string key(1, static_cast<char>('a' + i % 26));
    XdoTool("key " + key);
    // The key is in the X server once the tool has returned.
    pressed.push_back(bench::EpochMs());
    typed += key;
  }
  const auto deadline = bench::Clock::now() + std::chrono::seconds(120);
  std::vector<std::string> reports;
  while ((reports = server->Reports("key")).size() <
             first + static_cast<size_t>(count) &&
         bench::Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // "<n>.<key>.<time>", in the page's order (the reports may overtake
  // each other on their way).
  std::sort(reports.begin(), reports.end(),
            [](const std::string& a, const std::string& b) {
              return std::atol(a.c_str()) < std::atol(b.c_str());
            });
  reports.erase(reports.begin(), reports.begin() + first);
  std::string arrived;
  for (size_t i = 0; i < reports.size() && i < pressed.size(); ++i) {
    const size_t number_end = reports[i].find('.');
    const size_t dot = reports[i].rfind('.');
    arrived += reports[i].substr(number_end + 1, dot - number_end - 1);
    // A key the page had before the tool was gone waited for nothing.
    run->key_delays.push_back(
        std::max(0.0, std::atof(reports[i].c_str() + dot + 1) - pressed[i]));
    run->key_times.push_back(pressed[i] - child.start_epoch_ms());
  }
  run->keys_in_order = arrived == typed;
  if (reports.size() != static_cast<size_t>(count)) {
    fprintf(stderr, "  %zu of %d keys reached the page\n", reports.size(),
            count);
    return false;
  }
  return true;
}

struct KeyTyping {
  int count = 0;
  int gap_ms = 0;
};

// Starts the browser on |url| in |home| until its page has loaded, types
// into it and, with kept writes, waits until they are made; then quits it
// as a logout does.
bool RunBrowser(const std::string& url,
                const fs::path& home,
                bool keeps,
                const KeyTyping& keys,
                bench::PageServer* server,
                Run* run) {
  server->ForgetReports();
  bench::ChildProgram child;
  if (!child.Start({PENNYLOOM_BINARY_PATH, "--disable-gpu", "--url=" + url},
                   home, bench::BrowserEnvironment(home),
                   bench::BrowserLogPath(home))) {
    return false;
  }
  const auto deadline = bench::Clock::now() + std::chrono::minutes(5);
  double loaded = 0;
  while ((loaded = server->loaded_epoch_ms()) <= 0 &&
         bench::Clock::now() < deadline) {
    child.ReadLine(std::chrono::milliseconds(5));
  }
  bool typed =
      loaded > 0 && (keys.count == 0 ||
                     TypeKeys(keys.count, keys.gap_ms, child, server, run));
  double made = 0;
  while (keeps && typed && made <= 0 && bench::Clock::now() < deadline) {
    child.ReadLine(std::chrono::milliseconds(50));
    made = LogLineEpochMs(home, "kept at the last quit are made now",
                          child.start_epoch_ms());
  }
  run->peak_kb = StatusKb(child.pid(), "VmHWM:");
  kill(child.pid(), SIGTERM);
  if (!child.WaitForExit(std::chrono::seconds(60)) || !typed)
    return false;
  run->load_ms = loaded - child.start_epoch_ms();
  run->made_ms = made > 0 ? made - child.start_epoch_ms() : 0;
  return true;
}

double Max(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The delays of the keys pressed before |until_ms| (after the start).
std::vector<double> DelaysBefore(const Run& run, double until_ms) {
  std::vector<double> delays;
  for (size_t i = 0; i < run.key_delays.size(); ++i) {
    if (run.key_times[i] < until_ms)
      delays.push_back(run.key_delays[i]);
  }
  return delays;
}

// No key waits longer for the kept writes; the browser's peak memory stays
// within a few MB of a start without them.
constexpr double kTargetKeyWaitMs = 100;
constexpr double kTargetPeakGrowthMb = 5;

void PrintKeys(const char* what, const std::vector<double>& delays) {
  if (delays.empty()) {
    printf("    %s: no key\n", what);
    return;
  }
  std::vector<double> sorted = delays;
  std::sort(sorted.begin(), sorted.end());
  printf("    %s: %zu keys, delay median %.0f ms, 95th %.0f ms, max %.0f ms\n",
         what, sorted.size(), bench::Median(sorted),
         sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)],
         sorted.back());
}

int MeasureStart(int runs, int kept, size_t title_bytes, KeyTyping keys) {
  bench::ScratchDir scratch("kept-writes-benchmark");
  bench::PageServer server(KeyPage());
  if (!server.ok()) {
    fprintf(stderr, "could not serve the page on 127.0.0.1\n");
    return 1;
  }
  printf(
      "%d runs, each a start without kept writes and one with %d (titles of "
      "%zu bytes); %d keys typed, one every %d ms\n",
      runs, kept, title_bytes, keys.count, keys.gap_ms);
  std::vector<double> plain, with_kept, made, plain_keys, kept_keys;
  std::vector<double> plain_peak, kept_peak;
  bool all_made = true;
  bool all_in_order = true;
  for (int i = 0; i < runs; ++i) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool keeps = (i + turn) % 2 == 1;
      const fs::path home = scratch.path() / ("home-" + std::to_string(i) +
                                              (keeps ? "-kept" : "-plain"));
      fs::create_directories(home);
      Expected expected;
      if (keeps)
        expected = WriteKeptFile(home, kept, title_bytes);
      Run run;
      if (!RunBrowser(server.PageUrl(), home, keeps, keys, &server, &run)) {
        fprintf(stderr,
                "run %d: the browser did not load its page or take "
                "its keys\n",
                i);
        fs::remove_all(home);
        continue;
      }
      all_in_order = all_in_order && run.keys_in_order;
      if (keeps) {
        const bool once = AllMadeOnce(home, expected);
        all_made = all_made && once;
        with_kept.push_back(run.load_ms);
        kept_peak.push_back(run.peak_kb / 1024.0);
        if (run.made_ms > 0)
          made.push_back(run.made_ms);
        // The keys that waited for the kept writes.
        const std::vector<double> delays = DelaysBefore(run, run.made_ms);
        kept_keys.insert(kept_keys.end(), delays.begin(), delays.end());
        printf(
            "  run %d  %d kept    loaded %7.1f ms, kept writes made at "
            "%7.1f ms, peak RSS %.1f MB%s\n",
            i, kept, run.load_ms, run.made_ms, run.peak_kb / 1024.0,
            once ? "" : ", NOT ALL MADE ONCE");
        PrintKeys("while the kept writes were made", delays);
      } else {
        plain.push_back(run.load_ms);
        plain_peak.push_back(run.peak_kb / 1024.0);
        plain_keys.insert(plain_keys.end(), run.key_delays.begin(),
                          run.key_delays.end());
        printf("  run %d  none kept     loaded %7.1f ms, peak RSS %.1f MB\n", i,
               run.load_ms, run.peak_kb / 1024.0);
        PrintKeys("without kept writes", run.key_delays);
      }
      fflush(stdout);
      fs::remove_all(home);
    }
  }
  if (plain.empty() || with_kept.empty())
    return 1;
  const double ratio = bench::Median(with_kept) / bench::Median(plain);
  printf(
      "\nMedians: start to page loaded %.1f ms without kept writes, %.1f "
      "ms with %d (%.2fx); the kept writes made %.1f ms after the start\n",
      bench::Median(plain), bench::Median(with_kept), kept, ratio,
      made.empty() ? 0.0 : bench::Median(made));
  printf(
      "Peak RSS of the main process: %.1f MB without, %.1f MB with (%+.1f "
      "MB)\n",
      bench::Median(plain_peak), bench::Median(kept_peak),
      bench::Median(kept_peak) - bench::Median(plain_peak));
  if (keys.count > 0) {
    PrintKeys("Keys without kept writes", plain_keys);
    PrintKeys("Keys while kept writes were made", kept_keys);
    printf("Every key came, in order: %s\n", all_in_order ? "yes" : "NO");
    if (!kept_keys.empty()) {
      const double slowest =
          *std::max_element(kept_keys.begin(), kept_keys.end());
      printf(
          "Target: no key waits more than %.0f ms while kept writes are "
          "made: max %.0f ms: %s\n",
          kTargetKeyWaitMs, slowest,
          slowest <= kTargetKeyWaitMs ? "met" : "NOT met");
    }
  }
  const double peak_growth =
      bench::Median(kept_peak) - bench::Median(plain_peak);
  printf(
      "Target: peak RSS within %.0f MB of a start without kept writes: "
      "%+.1f MB: %s\n",
      kTargetPeakGrowthMb, peak_growth,
      peak_growth <= kTargetPeakGrowthMb ? "met" : "NOT met");
  printf("Every kept write made once: %s\n", all_made ? "yes" : "NO");
  return all_made && all_in_order ? 0 : 1;
}

// The process's peak resident memory so far, in kB.
long PeakRssKb() {
  return StatusKb(getpid(), "VmHWM:");
}

// In the child: what one step costs the peak RSS, printed as
// "<kB> <ms>".
int MeasureInChild(const std::string& step, const fs::path& home) {
  setenv("HOME", home.c_str(), 1);
  const long before = PeakRssKb();
  const auto start = std::chrono::steady_clock::now();
  if (step == "read") {
    client::kept_writes_file::Reader reader;
    if (reader.Open((ProfileDir(home) / "History.db-kept").string()) !=
        client::kept_writes_file::Reader::Opened::kWhole) {
      return 1;
    }
    client::QueuedWrite write;
    while (reader.Next(&write)) {
    }
  } else {
    // No task loop here: the kept writes are made as the database opens.
    client::PennyloomStorageManager* storage =
        client::PennyloomStorageManager::GetInstance();
    if (!storage->InitializeForProfile("Default") ||
        storage->QueuedWriteCount() != 0) {
      return 1;
    }
    storage->CloseForQuit();
  }
  const double ms = std::chrono::duration<double, std::milli>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  printf("%ld %.0f\n", PeakRssKb() - before, ms);
  return 0;
}

// Runs |step| in a child process; its peak RSS growth (kB) and time (ms).
bool MeasureStep(const std::string& step,
                 const fs::path& home,
                 long* kb,
                 double* ms) {
  bench::ChildProgram child;
  if (!child.Start({(bench::ExecutableDir() / "kept_writes_benchmark").string(),
                    "--step=" + step, "--home=" + home.string()},
                   home)) {
    return false;
  }
  const std::optional<std::string> line =
      child.ReadLine(std::chrono::minutes(10));
  child.WaitForExit(std::chrono::seconds(10));
  return line && sscanf(line->c_str(), "%ld %lf", kb, ms) == 2;
}

int MeasureMemory(int file_mb, int title_kb, int url_kb) {
  bench::ScratchDir scratch("kept-writes-memory");
  const fs::path kept_home = scratch.path() / "kept";
  const fs::path plain_home = scratch.path() / "plain";
  fs::create_directories(plain_home);
  const size_t title_bytes = static_cast<size_t>(title_kb) * 1024;
  const size_t url_bytes = static_cast<size_t>(url_kb) * 1024;
  // One write in twenty (the searches) has no title; one in ten (the title
  // changes) no address.
  const int count =
      static_cast<int>(static_cast<int64_t>(file_mb) * 1024 * 1024 /
                       (title_bytes * 19 / 20 + url_bytes * 9 / 10 + 100));
  WriteKeptFile(kept_home, count, title_bytes, url_bytes);
  const auto size = fs::file_size(ProfileDir(kept_home) / "History.db-kept");
  printf(
      "A kept file of %.1f MiB, %d writes (titles of %d KiB, addresses "
      "of %d KiB)\n",
      static_cast<double>(size) / (1 << 20), count, title_kb, url_kb);
  long kb = 0;
  double ms = 0;
  if (!MeasureStep("read", kept_home, &kb, &ms))
    return 1;
  printf("  read through:                    peak RSS +%6.1f MB, %6.0f ms\n",
         kb / 1024.0, ms);
  if (!MeasureStep("open", plain_home, &kb, &ms))
    return 1;
  printf("  History.db opened, nothing kept: peak RSS +%6.1f MB, %6.0f ms\n",
         kb / 1024.0, ms);
  const long plain_kb = kb;
  if (!MeasureStep("open", kept_home, &kb, &ms))
    return 1;
  printf(
      "  History.db opened, every write made: peak RSS +%6.1f MB, %6.0f "
      "ms\n",
      kb / 1024.0, ms);
  const double growth_mb = (kb - plain_kb) / 1024.0;
  printf(
      "Target: making every write costs within %.0f MB of an open without "
      "kept writes: %+.1f MB: %s\n",
      kTargetPeakGrowthMb, growth_mb,
      growth_mb <= kTargetPeakGrowthMb ? "met" : "NOT met");
  return 0;
}

std::string StringSwitch(int argc, char** argv, const std::string& name) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]).rfind(prefix, 0) == 0)
      return argv[i] + prefix.size();
  }
  return std::string();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string step = StringSwitch(argc, argv, "step");
  if (!step.empty())
    return MeasureInChild(step, StringSwitch(argc, argv, "home"));
  if (bench::HasSwitch(argc, argv, "memory")) {
    return MeasureMemory(bench::IntSwitch(argc, argv, "file-mb", 64),
                         bench::IntSwitch(argc, argv, "title-kb", 6),
                         bench::IntSwitch(argc, argv, "url-kb", 0));
  }
  return MeasureStart(
      bench::IntSwitch(argc, argv, "runs", 5),
      bench::IntSwitch(argc, argv, "kept", 10000),
      static_cast<size_t>(bench::IntSwitch(argc, argv, "title-bytes", 40)),
      {bench::IntSwitch(argc, argv, "keys", 40),
       bench::IntSwitch(argc, argv, "key-gap-ms", 150)});
}
