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
// Run (needs a display): scripts/with-display.sh
//   build/bench/memory_benchmark [--runs=3] [--extra=3] [--settle-ms=1500]
//                                [--tabs]

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "timed/bench_process.h"

namespace {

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

bool MeasureBare(const std::string& url,
                 const std::filesystem::path& working_dir,
                 int extra,
                 int settle_ms,
                 Growth* growth) {
  bench::ChildProgram bare;
  if (!bare.Start({(bench::ExecutableDir() / "bare_webengine").string(),
                   "--disable-gpu", "--url=" + url},
                  working_dir) ||
      !bare.WaitForLine("page-loaded ", std::chrono::seconds(90))) {
    return false;
  }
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
  const char* what = tabs ? "tab" : "window";
  bench::ScratchDir scratch("memory-benchmark");
  const std::filesystem::path page = scratch.path() / "page.html";
  bench::WriteTextFile(page, bench::ReportingPage(/*close=*/false));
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
