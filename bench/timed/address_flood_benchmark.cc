// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// What a page that rewrites its own address in a loop costs the browser,
// beside the bare Qt WebEngine program on the same page: the share of a core
// each process takes over --measure-ms (20 s) from --settle-ms (2 s) after
// the page's load. The page tries 5,000 history changes a second
// (history.pushState, 50 every 10 ms); the web engine lets a document make
// 200 in 10 s and refuses the rest with a console message. The browser is
// also measured on the same page without the loop (quiet), for what its
// window costs anyway. Runs of the three alternate; medians are printed,
// with the browser's main process against its target (under 10% of a
// core).
//
// Run (needs a display): scripts/with-display.sh
//   build/bench/address_flood_benchmark [--runs=3] [--settle-ms=2000]
//       [--measure-ms=20000]

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "timed/bench_process.h"
#include "timed/page_server.h"

namespace {

// Reports its load; with |flood|, tries 50 history changes every 10 ms.
std::string Page(bool flood) {
  std::string page =
      "<!doctype html><html><head><meta charset=utf-8>"
      "<title>Address flood</title></head><body><h1>Address flood</h1>"
      "<script>"
      "addEventListener('load', function() {"
      "  console.log('bench:page-loaded ' + Date.now()); });";
  if (flood) {
    page +=
        "var step = 0;"
        "setInterval(function() {"
        "  for (var i = 0; i < 50; i++) {"
        "    try { history.pushState({}, '', '?step=' + (++step)); }"
        "    catch (e) {} } }, 10);";
  }
  return page + "</script></body></html>\n";
}

struct Figures {
  double main_share = 0;  // of a core
  double tree_share = 0;
  std::map<std::string, double> share_by_role;
};

// |browser|: the browser, else the bare program.
bool Measure(bool browser,
             const std::string& url,
             int settle_ms,
             int measure_ms,
             Figures* figures) {
  bench::ScratchDir home("address-flood-benchmark");
  bench::ChildProgram program;
  if (browser) {
    if (!program.Start({PENNYLOOM_BINARY_PATH, "--disable-gpu",
                        "--startup-timeline", "--url=" + url},
                       home.path(), bench::BrowserEnvironment(home.path()),
                       bench::BrowserLogPath(home.path()))) {
      return false;
    }
    const auto deadline = bench::Clock::now() + std::chrono::seconds(90);
    while (bench::BrowserConsoleMessages(home.path(), "bench:page-loaded")
               .empty()) {
      if (bench::Clock::now() > deadline)
        return false;
      program.ReadLine(std::chrono::milliseconds(50));
    }
  } else if (!bench::StartBareProgram(&program, url, home.path())) {
    return false;
  }
  const auto settled =
      bench::Clock::now() + std::chrono::milliseconds(settle_ms);
  while (bench::Clock::now() < settled)
    program.ReadLine(std::chrono::milliseconds(50));
  const bench::TreeActivity before = bench::ReadTreeActivity(program.pid());
  const auto start = bench::Clock::now();
  const auto end = start + std::chrono::milliseconds(measure_ms);
  while (bench::Clock::now() < end) {
    // Drains the program's output as it comes.
    program.ReadLine(std::chrono::milliseconds(50));
  }
  const bench::TreeActivity after = bench::ReadTreeActivity(program.pid());
  const double seconds =
      std::chrono::duration<double>(bench::Clock::now() - start).count();
  figures->tree_share =
      bench::ActivityBetween(before, after).cpu_seconds / seconds;
  const std::map<pid_t, std::string> roles =
      browser ? bench::RendererRoles(bench::BrowserLogPath(home.path()))
              : std::map<pid_t, std::string>();
  for (const auto& [pid, activity] : bench::ActivityByProcess(before, after)) {
    figures->share_by_role[bench::ProcessRole(pid, program.pid(), roles)] +=
        activity.cpu_seconds / seconds;
  }
  figures->main_share = figures->share_by_role["main process"];
  kill(program.pid(), SIGTERM);
  program.WaitForExit(std::chrono::seconds(30));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::IntSwitch(argc, argv, "runs", 3);
  const int settle_ms = bench::IntSwitch(argc, argv, "settle-ms", 2000);
  const int measure_ms =
      std::max(1000, bench::IntSwitch(argc, argv, "measure-ms", 20000));
  bench::PageServer flood_server(Page(/*flood=*/true));
  bench::PageServer quiet_server(Page(/*flood=*/false));
  if (!flood_server.ok() || !quiet_server.ok()) {
    fprintf(stderr, "could not serve the pages on 127.0.0.1\n");
    return 1;
  }
  struct Mode {
    const char* name;
    bool browser;
    std::string url;
    std::vector<double> main, tree;
    std::map<std::string, std::vector<double>> by_role;
  };
  std::vector<Mode> modes = {{"browser", true, flood_server.PageUrl()},
                             {"bare", false, flood_server.PageUrl()},
                             {"browser-quiet", true, quiet_server.PageUrl()}};
  printf(
      "%d runs of each, alternating; share of a core over %d ms from %d ms "
      "after the load\n",
      runs, measure_ms, settle_ms);
  for (int run = 0; run < runs; ++run) {
    for (size_t turn = 0; turn < modes.size(); ++turn) {
      Mode& mode = modes[(run + turn) % modes.size()];
      Figures figures;
      if (!Measure(mode.browser, mode.url, settle_ms, measure_ms, &figures)) {
        fprintf(stderr, "run %d: %s did not load its page\n", run, mode.name);
        continue;
      }
      mode.main.push_back(figures.main_share * 100);
      mode.tree.push_back(figures.tree_share * 100);
      printf("  run %d %-13s main process %6.2f%%, tree %6.2f%%\n", run,
             mode.name, figures.main_share * 100, figures.tree_share * 100);
      for (const auto& [role, share] : figures.share_by_role) {
        printf("         %-14s %6.2f%%\n", role.c_str(), share * 100);
        mode.by_role[role].push_back(share * 100);
      }
      fflush(stdout);
    }
  }
  printf("\nMedians, share of a core\n");
  for (const Mode& mode : modes) {
    if (mode.main.empty())
      continue;
    printf("%-13s main process %6.2f%%, tree %6.2f%%\n", mode.name,
           bench::Median(mode.main), bench::Median(mode.tree));
    for (const auto& [role, shares] : mode.by_role)
      printf("  %-14s %6.2f%%\n", role.c_str(), bench::Median(shares));
  }
  if (!modes[0].main.empty()) {
    printf(
        "browser's main process on the flood: %.2f%% of a core (target "
        "under 10%%)\n",
        bench::Median(modes[0].main));
  }
  return 0;
}
