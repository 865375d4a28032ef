// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// Memory of each extra window or tab: the PSS of the browser's process tree
// with one window on a local page and after each of --extra windows more
// (opened by launching the browser again, which hands the request to the
// running process) or, with --tabs, tabs more (opened as a person does:
// Ctrl+T, the address typed into the omnibar, Return; needs xdotool),
// against the bare Qt WebEngine program with as many views. The tree is
// measured once it has settled after each page has loaded. Runs of the two
// alternate; medians and ratios are printed.
//
// With --tabs the tree is also measured at each count of --counts (default
// 1,5,20,50 tabs): its PSS, the PSS each extra tab added on average, its
// number of processes, and the time the last tab took to create (from
// Ctrl+T until the window shows the new tab) and to load its page (from
// Return until the page's load event).
//
// Run (needs a display): scripts/with-display.sh
//   build/bench/memory_benchmark [--runs=3] [--extra=3] [--settle-ms=1500]
//                                [--tabs [--counts=1,5,20,50]]

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "timed/bench_process.h"

namespace {

// Tabs of one site, opened as a person does.
constexpr double kTargetMbPerTab = 15;

struct Growth {
  double first_mb = 0;      // one window (or view)
  double per_extra_mb = 0;  // each further one, on average
};

void Settle(int settle_ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
}

double TreeMb(pid_t pid) {
  return static_cast<double>(bench::TreePssKb(pid)) / 1024;
}

// Waits until the browser's console has reported |count| loaded pages.
bool WaitForBrowserLoads(const std::filesystem::path& home, size_t count) {
  const auto deadline = bench::Clock::now() + std::chrono::seconds(90);
  while (bench::Clock::now() < deadline) {
    if (bench::BrowserConsoleMessages(home, "bench:page-loaded").size() >=
        count) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Opens the |index|-th extra page in the running browser; true when asked.
using OpenAnother = std::function<bool(int index)>;

bool MeasureBrowser(const std::vector<std::string>& argv,
                    const std::filesystem::path& home,
                    int extra,
                    int settle_ms,
                    const OpenAnother& open_another,
                    Growth* growth) {
  bench::ChildProgram browser;
  if (!browser.Start(argv, home, bench::BrowserEnvironment(home),
                     bench::BrowserLogPath(home)) ||
      !WaitForBrowserLoads(home, 1)) {
    return false;
  }
  Settle(settle_ms);
  growth->first_mb = TreeMb(browser.pid());
  for (int index = 1; index <= extra; ++index) {
    if (!open_another(index) ||
        !WaitForBrowserLoads(home, static_cast<size_t>(index) + 1)) {
      return false;
    }
    Settle(settle_ms);
  }
  growth->per_extra_mb = (TreeMb(browser.pid()) - growth->first_mb) / extra;
  kill(browser.pid(), SIGTERM);
  browser.WaitForExit(std::chrono::seconds(30));
  return true;
}

// A second launch hands its address to the running browser: a new window.
OpenAnother ByLaunchingAgain(const std::vector<std::string>& argv,
                             const std::filesystem::path& home) {
  return [argv, home](int) {
    bench::ChildProgram launcher;
    return launcher.Start(argv, home, bench::BrowserEnvironment(home),
                          bench::BrowserLogPath(home)) &&
           launcher.WaitForExit(std::chrono::seconds(60));
  };
}

bool XdoTool(const std::string& args) {
  const std::string command = "timeout 30 xdotool " + args + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

// A new tab as a person opens one: Ctrl+T in the window, the address typed
// into the omnibar, Return.
OpenAnother ByOpeningATab(const std::string& url) {
  return [url](int) {
    const auto pause = [] {
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
    };
    if (!XdoTool("search --sync --onlyvisible --name '^Yardstick page$' "
                 "windowfocus --sync key ctrl+t")) {
      return false;
    }
    pause();
    XdoTool("key ctrl+l");
    pause();
    return XdoTool("type --delay 2 '" + url + "'") && XdoTool("key Return");
  };
}

// Whether a shown window is titled |title| (the active tab's title).
bool WindowTitled(const std::string& title) {
  return XdoTool("search --onlyvisible --name '^" + title + "$'");
}

// One count of tabs (or of the bare program's views).
struct TabsPoint {
  double pss_mb = 0;
  int processes = 0;
  double create_ms = 0;  // the last tab: Ctrl+T until the window shows it
  double load_ms = 0;    // the last tab: Return until its page's load event
};

std::vector<int> ParseCounts(int argc, char** argv) {
  std::string list = "1,5,20,50";
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "--counts=", 9) == 0)
      list = argv[i] + 9;
  }
  std::vector<int> counts;
  std::stringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) {
    const int count = atoi(item.c_str());
    if (count >= 1 && (counts.empty() || count > counts.back()))
      counts.push_back(count);
  }
  return counts;
}

double LastPageLoadedEpochMs(const std::filesystem::path& home, size_t count) {
  const std::vector<std::string> loads =
      bench::BrowserConsoleMessages(home, "bench:page-loaded");
  return loads.size() >= count ? atof(loads[count - 1].c_str()) : 0;
}

// Opens tab |count| as a person does and times it; false when it did not
// come.
bool OpenTimedTab(const std::filesystem::path& home,
                  const std::string& url,
                  size_t count,
                  TabsPoint* point) {
  if (!XdoTool("search --sync --onlyvisible --name '^Yardstick page$' "
               "windowfocus --sync")) {
    return false;
  }
  const auto start = bench::Clock::now();
  if (!XdoTool("key ctrl+t"))
    return false;
  const auto deadline = start + std::chrono::seconds(60);
  // The window takes the new tab's title once the tab is in place.
  while (WindowTitled("Yardstick page")) {
    if (bench::Clock::now() > deadline)
      return false;
  }
  point->create_ms =
      std::chrono::duration<double, std::milli>(bench::Clock::now() - start)
          .count();
  // The omnibar takes the keys once the new tab is in place.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  XdoTool("key ctrl+l");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (!XdoTool("type --delay 2 '" + url + "'"))
    return false;
  const double return_epoch_ms = bench::EpochMs();
  if (!XdoTool("key Return") || !WaitForBrowserLoads(home, count))
    return false;
  point->load_ms = LastPageLoadedEpochMs(home, count) - return_epoch_ms;
  return true;
}

// The browser with 1 tab, then with each count of |counts| tabs.
bool MeasureBrowserTabs(const std::vector<std::string>& argv,
                        const std::filesystem::path& home,
                        const std::string& url,
                        const std::vector<int>& counts,
                        int settle_ms,
                        std::vector<TabsPoint>* points) {
  bench::ChildProgram browser;
  if (!browser.Start(argv, home, bench::BrowserEnvironment(home),
                     bench::BrowserLogPath(home)) ||
      !WaitForBrowserLoads(home, 1)) {
    return false;
  }
  TabsPoint point;
  int tabs = 1;
  for (int count : counts) {
    while (tabs < count) {
      ++tabs;
      if (!OpenTimedTab(home, url, static_cast<size_t>(tabs), &point))
        return false;
    }
    Settle(settle_ms);
    point.pss_mb = TreeMb(browser.pid());
    point.processes = bench::TreeProcessCount(browser.pid());
    points->push_back(point);
  }
  kill(browser.pid(), SIGTERM);
  browser.WaitForExit(std::chrono::seconds(30));
  return true;
}

bool MeasureBareViews(const std::string& url,
                      const std::filesystem::path& working_dir,
                      const std::vector<int>& counts,
                      int settle_ms,
                      std::vector<TabsPoint>* points) {
  bench::ChildProgram bare;
  if (!bench::StartBareProgram(&bare, url, working_dir))
    return false;
  int views = 1;
  for (int count : counts) {
    TabsPoint point;
    for (; views < count; ++views) {
      const auto start = bench::Clock::now();
      bare.WriteLine("open");
      if (!bare.WaitForLine("page-loaded ", std::chrono::seconds(90)))
        return false;
      point.load_ms =
          std::chrono::duration<double, std::milli>(bench::Clock::now() - start)
              .count();
    }
    Settle(settle_ms);
    point.pss_mb = TreeMb(bare.pid());
    point.processes = bench::TreeProcessCount(bare.pid());
    points->push_back(point);
  }
  bare.WriteLine("quit");
  bare.WaitForExit(std::chrono::seconds(30));
  return true;
}

// Medians over runs, per count.
std::vector<TabsPoint> MedianPoints(
    const std::vector<std::vector<TabsPoint>>& runs,
    size_t size) {
  std::vector<TabsPoint> medians(size);
  for (size_t i = 0; i < size; ++i) {
    std::vector<double> pss, processes, create, load;
    for (const auto& run : runs) {
      pss.push_back(run[i].pss_mb);
      processes.push_back(run[i].processes);
      create.push_back(run[i].create_ms);
      load.push_back(run[i].load_ms);
    }
    medians[i].pss_mb = bench::Median(pss);
    medians[i].processes = static_cast<int>(bench::Median(processes));
    medians[i].create_ms = bench::Median(create);
    medians[i].load_ms = bench::Median(load);
  }
  return medians;
}

int RunTabCounts(int argc, char** argv, int runs, int settle_ms) {
  const std::vector<int> counts = ParseCounts(argc, argv);
  if (counts.empty() || counts.front() != 1) {
    fprintf(stderr, "--counts must start with 1\n");
    return 1;
  }
  bench::ScratchDir scratch("memory-benchmark");
  const std::filesystem::path page = scratch.path() / "page.html";
  bench::WriteTextFile(page, bench::ReportingPage());
  const std::string url = "file://" + page.string();
  const std::vector<std::string> browser_argv = {
      PENNYLOOM_BINARY_PATH, "--disable-gpu", "--url=" + url};
  printf("%d runs of each program, alternating; tabs of one site\n", runs);
  std::vector<std::vector<TabsPoint>> browser_runs, bare_runs;
  for (int run = 0; run < runs; ++run) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool browser_turn = (run + turn) % 2 == 0;
      std::vector<TabsPoint> points;
      bool ok;
      if (browser_turn) {
        const std::filesystem::path home =
            scratch.path() / ("home-" + std::to_string(run));
        std::filesystem::create_directories(home);
        ok = MeasureBrowserTabs(browser_argv, home, url, counts, settle_ms,
                                &points);
        std::filesystem::remove_all(home);
      } else {
        ok = MeasureBareViews(url, scratch.path(), counts, settle_ms, &points);
      }
      if (!ok) {
        fprintf(stderr, "run %d: %s did not open its pages\n", run,
                browser_turn ? "the browser" : "the bare program");
        continue;
      }
      for (size_t i = 0; i < points.size(); ++i) {
        printf(
            "  run %d  %-12s %2d tabs: %7.1f MB, %3d processes, last "
            "created in %6.0f ms, loaded in %6.0f ms\n",
            run, browser_turn ? "browser" : "bare program", counts[i],
            points[i].pss_mb, points[i].processes, points[i].create_ms,
            points[i].load_ms);
      }
      fflush(stdout);
      (browser_turn ? browser_runs : bare_runs).push_back(std::move(points));
    }
  }
  if (browser_runs.empty())
    return 1;
  const std::vector<TabsPoint> browser =
      MedianPoints(browser_runs, counts.size());
  const std::vector<TabsPoint> bare =
      bare_runs.empty() ? std::vector<TabsPoint>()
                        : MedianPoints(bare_runs, counts.size());
  printf(
      "\nMedians. PSS of the process tree; per extra tab: (PSS - PSS at 1 "
      "tab) / (tabs - 1); creation: Ctrl+T until the window shows the tab; "
      "load: Return until the page's load event.\n");
  printf("%5s %10s %14s %10s %12s %9s %12s %14s\n", "tabs", "PSS MB",
         "per extra MB", "processes", "creation ms", "load ms", "bare PSS MB",
         "bare per view");
  for (size_t i = 0; i < counts.size(); ++i) {
    const int extra = counts[i] - 1;
    const auto per_extra = [&](const std::vector<TabsPoint>& points) {
      return extra > 0 && !points.empty()
                 ? (points[i].pss_mb - points[0].pss_mb) / extra
                 : 0.0;
    };
    printf("%5d %10.1f %14.1f %10d %12.0f %9.0f %12.1f %14.1f\n", counts[i],
           browser[i].pss_mb, per_extra(browser), browser[i].processes,
           browser[i].create_ms, browser[i].load_ms,
           bare.empty() ? 0.0 : bare[i].pss_mb, per_extra(bare));
  }
  if (counts.size() >= 2) {
    const double per_tab =
        (browser.back().pss_mb - browser[0].pss_mb) / (counts.back() - 1);
    printf(
        "Target: at most %.0f MB of PSS per extra tab at %d tabs: %.1f MB: "
        "%s\n",
        kTargetMbPerTab, counts.back(), per_tab,
        per_tab <= kTargetMbPerTab ? "met" : "NOT met");
  }
  if (counts.size() >= 2 && browser[1].create_ms > 0) {
    printf("Creating tab %d took %.2fx the time of tab %d.\n", counts.back(),
           browser.back().create_ms / browser[1].create_ms, counts[1]);
  }
  return 0;
}

bool MeasureBare(const std::string& url,
                 const std::filesystem::path& working_dir,
                 int extra,
                 int settle_ms,
                 Growth* growth) {
  bench::ChildProgram bare;
  if (!bench::StartBareProgram(&bare, url, working_dir))
    return false;
  Settle(settle_ms);
  growth->first_mb = TreeMb(bare.pid());
  for (int view = 1; view <= extra; ++view) {
    bare.WriteLine("open");
    if (!bare.WaitForLine("page-loaded ", std::chrono::seconds(90)))
      return false;
    Settle(settle_ms);
  }
  growth->per_extra_mb = (TreeMb(bare.pid()) - growth->first_mb) / extra;
  bare.WriteLine("quit");
  bare.WaitForExit(std::chrono::seconds(30));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::IntSwitch(argc, argv, "runs", 3);
  const int extra = std::max(1, bench::IntSwitch(argc, argv, "extra", 3));
  const int settle_ms = bench::IntSwitch(argc, argv, "settle-ms", 1500);
  bool tabs = false;
  for (int i = 1; i < argc; ++i)
    tabs = tabs || strcmp(argv[i], "--tabs") == 0;
  if (tabs)
    return RunTabCounts(argc, argv, runs, settle_ms);
  const char* what = tabs ? "tab" : "window";
  bench::ScratchDir scratch("memory-benchmark");
  const std::filesystem::path page = scratch.path() / "page.html";
  bench::WriteTextFile(page, bench::ReportingPage());
  const std::string url = "file://" + page.string();

  const std::vector<std::string> browser_argv = {
      PENNYLOOM_BINARY_PATH, "--disable-gpu", "--url=" + url};
  printf("%d runs of each program, alternating; %d extra %ss or views\n", runs,
         extra, what);
  std::vector<double> browser_first, browser_extra, bare_first, bare_extra;
  for (int run = 0; run < runs; ++run) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool browser_turn = (run + turn) % 2 == 0;
      Growth growth;
      bool ok;
      if (browser_turn) {
        const std::filesystem::path home =
            scratch.path() / ("home-" + std::to_string(run));
        std::filesystem::create_directories(home);
        ok = MeasureBrowser(
            browser_argv, home, extra, settle_ms,
            tabs ? ByOpeningATab(url) : ByLaunchingAgain(browser_argv, home),
            &growth);
        std::filesystem::remove_all(home);
      } else {
        ok = MeasureBare(url, scratch.path(), extra, settle_ms, &growth);
      }
      if (!ok) {
        fprintf(stderr, "run %d: %s did not open its pages\n", run,
                browser_turn ? "the browser" : "the bare program");
        continue;
      }
      (browser_turn ? browser_first : bare_first).push_back(growth.first_mb);
      (browser_turn ? browser_extra : bare_extra)
          .push_back(growth.per_extra_mb);
      printf("  run %d  %-14s first window %6.1f MB, each extra %s %6.1f MB\n",
             run, browser_turn ? "browser" : "bare program", growth.first_mb,
             browser_turn ? what : "view", growth.per_extra_mb);
      fflush(stdout);
    }
  }
  if (browser_first.empty() || bare_first.empty())
    return 1;
  const double first_ratio =
      bench::Median(browser_first) / bench::Median(bare_first);
  const double extra_ratio =
      bench::Median(bare_extra) > 0
          ? bench::Median(browser_extra) / bench::Median(bare_extra)
          : 0.0;
  printf(
      "\nMedian PSS of the process tree: one window %.1f MB (bare %.1f MB, "
      "ratio %.2f); each extra %s %.1f MB (bare view %.1f MB, ratio "
      "%.2f)\n",
      bench::Median(browser_first), bench::Median(bare_first), first_ratio,
      what, bench::Median(browser_extra), bench::Median(bare_extra),
      extra_ratio);
  return 0;
}
