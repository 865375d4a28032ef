// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// What a page that floods the browser with its own changes costs it, beside
// the bare Qt WebEngine program on the same page: the share of a core each
// process takes over --measure-ms (20 s) from --settle-ms (2 s) after the
// page's load. Two floods: the address (history.pushState, 50 tries every
// 10 ms; the web engine lets a document make 200 in 10 s and refuses the
// rest with a console message) and the title (document.title, 100 new
// titles every 10 ms). The browser is also measured on the same page
// without a loop (quiet), for what its window costs anyway. Runs of the
// five alternate; medians are printed, with the browser's main process
// under each flood against its target (under 10% of a core).
//
// Run (needs a display): scripts/with-display.sh
//   build/bench/address_flood_benchmark [--runs=3] [--settle-ms=2000]
//       [--measure-ms=20000] [--floods=address,title]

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

enum class Flood { kNone, kAddress, kTitle };

// Reports its load, then floods the browser with |flood| every 10 ms.
std::string Page(Flood flood) {
  std::string page =
      "<!doctype html><html><head><meta charset=utf-8>"
      "<title>Flood</title></head><body><h1>Flood</h1>"
      "<script>"
      "addEventListener('load', function() {"
      "  console.log('bench:page-loaded ' + Date.now()); });"
      "var step = 0;";
  if (flood == Flood::kAddress) {
    page +=
        "setInterval(function() {"
        "  for (var i = 0; i < 50; i++) {"
        "    try { history.pushState({}, '', '?step=' + (++step)); }"
        "    catch (e) {} } }, 10);";
  } else if (flood == Flood::kTitle) {
    page +=
        "setInterval(function() {"
        "  for (var i = 0; i < 100; i++)"
        "    document.title = 'Title ' + (++step); }, 10);";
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
  const std::string floods =
      bench::StringSwitch(argc, argv, "floods", "address,title");
  bench::PageServer address_server(Page(Flood::kAddress));
  bench::PageServer title_server(Page(Flood::kTitle));
  bench::PageServer quiet_server(Page(Flood::kNone));
  if (!address_server.ok() || !title_server.ok() || !quiet_server.ok()) {
    fprintf(stderr, "could not serve the pages on 127.0.0.1\n");
    return 1;
  }
  struct Mode {
    std::string name;
    bool browser;
    std::string url;
    std::vector<double> main, tree;
    std::map<std::string, std::vector<double>> by_role;
  };
  std::vector<Mode> modes;
  for (const auto& [flood, server] :
       {std::pair<std::string, bench::PageServer*>{"address", &address_server},
        {"title", &title_server}}) {
    if (floods.find(flood) == std::string::npos)
      continue;
    modes.push_back({"browser-" + flood, true, server->PageUrl()});
    modes.push_back({"bare-" + flood, false, server->PageUrl()});
  }
  modes.push_back({"browser-quiet", true, quiet_server.PageUrl()});
  printf(
      "%d runs of each, alternating; share of a core over %d ms from %d ms "
      "after the load\n",
      runs, measure_ms, settle_ms);
  for (int run = 0; run < runs; ++run) {
    for (size_t turn = 0; turn < modes.size(); ++turn) {
      Mode& mode = modes[(run + turn) % modes.size()];
      Figures figures;
      if (!Measure(mode.browser, mode.url, settle_ms, measure_ms, &figures)) {
        fprintf(stderr, "run %d: %s did not load its page\n", run,
                mode.name.c_str());
        continue;
      }
      mode.main.push_back(figures.main_share * 100);
      mode.tree.push_back(figures.tree_share * 100);
      printf("  run %d %-15s main process %6.2f%%, tree %6.2f%%\n", run,
             mode.name.c_str(), figures.main_share * 100,
             figures.tree_share * 100);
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
    printf("%-15s main process %6.2f%%, tree %6.2f%%\n", mode.name.c_str(),
           bench::Median(mode.main), bench::Median(mode.tree));
    for (const auto& [role, shares] : mode.by_role)
      printf("  %-14s %6.2f%%\n", role.c_str(), bench::Median(shares));
  }
  for (const Mode& mode : modes) {
    if (!mode.browser || mode.main.empty() || mode.name == "browser-quiet")
      continue;
    printf(
        "browser's main process under the %s flood: %.2f%% of a core "
        "(target under 10%%)\n",
        mode.name.substr(mode.name.find('-') + 1).c_str(),
        bench::Median(mode.main));
  }
  return 0;
}
