// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// CPU and frames of a windowless ("off-screen-rendering-enabled") window
// beside a windowed ("use-native") one on the same page: the share of one
// core the browser's process tree uses while the page is idle (with how often
// its threads are woken), the same while the page animates, and the animation
// frames the page gets per second. The idle page is a shop's product page
// served over HTTP, which the tabbed window treats as a site's product.
// The browser's tabbed window (its default) and the bare Qt WebEngine
// program are measured the same way. Idle is measured twice: the CPU time
// of the --post-load-ms right after the page's load event (what the window
// still does once its page has loaded), and, from --settle-ms after the
// load, the share of a core over --measure-ms (at rest). Both are printed
// per process too: the main process, each renderer by its role in the
// window (tab, tab strip, omnibar, ...; from the browser's start-up trace)
// and the others (zygote, GPU). Runs of the modes alternate; medians and
// the ratios windowless/windowed and tabbed/bare are printed, each against
// a floor when the yardstick measures less, with its target: the settled
// windowless figure within 1.5 times the windowed one, the tabbed window's
// within 1.5 times the bare program's, and its post-load CPU within 3
// times.
//
// Run (needs a display): scripts/with-display.sh
//   build/bench/windowless_idle_benchmark [--runs=3] [--post-load-ms=10000]
//       [--settle-ms=20000] [--measure-ms=10000]
//       [--modes=windowed,windowless,tabbed,bare] [--idle-only]
// The mode "bare-stored" (not run unless named) is the bare program keeping
// its pages' data on disk, as the browser's profiles do.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "timed/bench_process.h"
#include "timed/page_server.h"

namespace {

// The animating page: it reports its frames per second on the console.
std::string AnimatingPage() {
  return "<!DOCTYPE html><html><head><title>Windowless benchmark</title>"
         "<style>html,body{margin:0;height:100%;background:#1E90FF}"
         "#box{width:200px;height:100px;margin:100px}</style></head><body>"
         "<div id=box></div><script>"
         "console.log('bench:page-loaded ' + Date.now());"
         "let frames = 0; let start = performance.now();"
         "function step(now) { frames++;"
         "box.style.background = 'rgb(' + (frames % 256) + ',0,0)';"
         "if (now - start >= 2000) { console.log('bench:fps ' +"
         "(frames * 1000 / (now - start)).toFixed(1)); frames = 0;"
         "start = now; } requestAnimationFrame(step); }"
         "requestAnimationFrame(step);"
         "</script></body></html>";
}

// The idle page: a shop's product page, served over HTTP at a product's
// address, so that the tabbed window does for it what it does for a site's
// product (its sidebar, the web application's price search). It does
// nothing after its load.
constexpr char kProductPath[] = "/product/benchmark-kettle";
std::string ProductPage() {
  return "<!DOCTYPE html><html><head><meta charset=utf-8>"
         "<title>Windowless benchmark</title>"
         "<meta property=\"og:type\" content=\"product\">"
         "<meta property=\"og:title\" content=\"Benchmark kettle\">"
         "<meta property=\"product:price:amount\" content=\"19.00\">"
         "<meta property=\"product:price:currency\" content=\"USD\">"
         "<style>html,body{margin:0;height:100%;background:#1E90FF}</style>"
         "</head><body><h1>Benchmark kettle</h1>"
         "<p class=price itemprop=price content=19.00>19.00 USD</p><script>"
         "addEventListener('load', function() {"
         "  console.log('bench:page-loaded ' + Date.now()); });"
         "</script></body></html>";
}

// Below these the bare program's figures count as these: it may measure
// nothing at rest in a short window (its engine's own work comes about
// once a minute), and a ratio is still printed. The settled floor is its
// share at rest over a minute on a quiet machine.
constexpr double kSettledFloorPercent = 0.05;
constexpr double kPostLoadFloorSeconds = 0.05;

struct Figures {
  double post_load_seconds = 0;   // CPU seconds right after the load
  double core_share = 0;          // settled: CPU seconds per second
  double wakeups_per_second = 0;  // settled: the tree's threads woken
  double fps = 0;                 // the page's animation frames per second
  // The same by process role ("main process", "tab strip", "other", ...).
  std::map<std::string, double> post_load_seconds_by_role;
  std::map<std::string, double> core_share_by_role;
  std::map<std::string, double> wakeups_by_role;
};

// Sums what each process did by its role.
void AddByRole(const std::map<pid_t, bench::ThreadActivity>& processes,
               pid_t main,
               const std::map<pid_t, std::string>& roles,
               double seconds,
               std::map<std::string, double>* cpu,
               std::map<std::string, double>* wakeups) {
  for (const auto& [pid, activity] : processes) {
    const std::string role = bench::ProcessRole(pid, main, roles);
    (*cpu)[role] += activity.cpu_seconds / seconds;
    if (wakeups)
      (*wakeups)[role] += activity.wakeups / seconds;
  }
}

bool WaitForConsole(const std::filesystem::path& home,
                    const std::string& prefix,
                    size_t count) {
  const auto deadline = bench::Clock::now() + std::chrono::seconds(90);
  while (bench::Clock::now() < deadline) {
    if (bench::BrowserConsoleMessages(home, prefix).size() >= count)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// |mode_switch| is the browser's window switch (empty: its tabbed window),
// or null for the bare program, whose pages keep their data on disk when
// |stored|. Idle, the page is the one at |idle_url|.
bool Measure(const char* mode_switch,
             bool stored,
             bool animate,
             const std::string& idle_url,
             int post_load_ms,
             int settle_ms,
             int measure_ms,
             Figures* figures) {
  bench::ScratchDir home("windowless-benchmark");
  std::string url = idle_url;
  if (animate) {
    const std::filesystem::path page = home.path() / "page.html";
    bench::WriteTextFile(page, AnimatingPage());
    url = "file://" + page.string();
  }
  bench::ChildProgram browser;
  if (!mode_switch) {
    std::vector<std::string> storage;
    if (stored)
      storage.push_back("--storage=" + (home.path() / "storage").string());
    if (!bench::StartBareProgram(&browser, url, home.path(), storage)) {
      return false;
    }
  } else {
    // The start-up trace names each page's renderer.
    std::vector<std::string> argv = {PENNYLOOM_BINARY_PATH, "--disable-gpu",
                                     "--startup-timeline", "--url=" + url};
    if (*mode_switch)
      argv.push_back(mode_switch);
    if (!browser.Start(argv, home.path(),
                       bench::BrowserEnvironment(home.path()),
                       bench::BrowserLogPath(home.path())) ||
        !WaitForConsole(home.path(), "bench:page-loaded", 1)) {
      return false;
    }
  }
  const auto loaded = bench::Clock::now();
  const bench::TreeActivity at_load = bench::ReadTreeActivity(browser.pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(post_load_ms));
  const bench::TreeActivity after_load = bench::ReadTreeActivity(browser.pid());
  std::this_thread::sleep_until(loaded + std::chrono::milliseconds(settle_ms));
  const bench::TreeActivity before = bench::ReadTreeActivity(browser.pid());
  const auto start = bench::Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(measure_ms));
  const double seconds =
      std::chrono::duration<double>(bench::Clock::now() - start).count();
  const bench::TreeActivity after = bench::ReadTreeActivity(browser.pid());
  const bench::ThreadActivity activity = bench::ActivityBetween(before, after);
  figures->core_share = activity.cpu_seconds / seconds;
  figures->wakeups_per_second = activity.wakeups / seconds;
  figures->post_load_seconds =
      bench::ActivityBetween(at_load, after_load).cpu_seconds;
  const std::map<pid_t, std::string> roles =
      mode_switch ? bench::RendererRoles(bench::BrowserLogPath(home.path()))
                  : std::map<pid_t, std::string>();
  AddByRole(bench::ActivityByProcess(at_load, after_load), browser.pid(), roles,
            1, &figures->post_load_seconds_by_role, nullptr);
  AddByRole(bench::ActivityByProcess(before, after), browser.pid(), roles,
            seconds, &figures->core_share_by_role, &figures->wakeups_by_role);
  if (animate && !mode_switch) {
    // The bare program prints its page's reports on its output.
    while (std::optional<std::string> line =
               browser.ReadLine(std::chrono::milliseconds(100))) {
      if (line->rfind("fps ", 0) == 0)
        figures->fps = std::stod(line->substr(4));
    }
  } else if (animate) {
    const std::vector<std::string> reports =
        bench::BrowserConsoleMessages(home.path(), "bench:fps ");
    if (!reports.empty())
      figures->fps = std::stod(reports.back());
  }
  kill(browser.pid(), SIGTERM);
  browser.WaitForExit(std::chrono::seconds(30));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::IntSwitch(argc, argv, "runs", 3);
  const int post_load_ms =
      std::max(1, bench::IntSwitch(argc, argv, "post-load-ms", 10000));
  const int settle_ms = bench::IntSwitch(argc, argv, "settle-ms", 20000);
  const int measure_ms = bench::IntSwitch(argc, argv, "measure-ms", 10000);
  const bool idle_only = bench::HasSwitch(argc, argv, "idle-only");
  struct Mode {
    const char* name;
    const char* mode_switch;  // null: the bare program
    bool stored;              // the bare program's pages keep data on disk
    std::vector<double> idle, idle_wakeups, busy, fps, post_load;
    // By process role: post-load CPU seconds, settled share, wakeups.
    std::map<std::string, std::vector<double>> role_post_load, role_idle,
        role_wakeups;
  };
  bench::PageServer server(ProductPage(), kProductPath);
  if (!server.ok()) {
    fprintf(stderr, "could not serve the page on 127.0.0.1\n");
    return 1;
  }
  std::vector<Mode> all = {
      {"windowed", "--use-native", false},
      {"windowless", "--off-screen-rendering-enabled", false},
      {"tabbed", "", false},
      {"bare", nullptr, false},
      {"bare-stored", nullptr, true}};
  std::string wanted = ",windowed,windowless,tabbed,bare,";
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "--modes=", 8) == 0)
      wanted = std::string(",") + (argv[i] + 8) + ",";
  }
  std::vector<Mode> modes;
  for (const Mode& mode : all) {
    if (wanted.find("," + std::string(mode.name) + ",") != std::string::npos)
      modes.push_back(mode);
  }
  printf(
      "%d runs of each mode, alternating; the %d ms after the load, and %d ms "
      "from %d ms after it\n",
      runs, post_load_ms, measure_ms, settle_ms);
  for (int run = 0; run < runs; ++run) {
    for (Mode& mode : modes) {
      Figures figures;
      if (!Measure(mode.mode_switch, mode.stored, /*animate=*/false,
                   server.PageUrl(), post_load_ms, settle_ms, measure_ms,
                   &figures)) {
        fprintf(stderr, "the %s program did not load its page\n", mode.name);
        return 1;
      }
      mode.idle.push_back(figures.core_share * 100);
      mode.idle_wakeups.push_back(figures.wakeups_per_second);
      mode.post_load.push_back(figures.post_load_seconds);
      printf(
          "  run %d %-10s post-load %6.3f s of CPU; settled %5.3f%%, %6.1f "
          "wakeups/s\n",
          run, mode.name, figures.post_load_seconds, figures.core_share * 100,
          figures.wakeups_per_second);
      for (const auto& [role, seconds] : figures.post_load_seconds_by_role) {
        const double share = figures.core_share_by_role[role] * 100;
        const double wakeups = figures.wakeups_by_role[role];
        printf("         %-14s post-load %6.3f s; settled %5.3f%%, %5.1f/s\n",
               role.c_str(), seconds, share, wakeups);
        mode.role_post_load[role].push_back(seconds);
        mode.role_idle[role].push_back(share);
        mode.role_wakeups[role].push_back(wakeups);
      }
      fflush(stdout);
      if (idle_only)
        continue;
      if (!Measure(mode.mode_switch, mode.stored, /*animate=*/true,
                   server.PageUrl(), post_load_ms, settle_ms, measure_ms,
                   &figures)) {
        fprintf(stderr, "the %s program did not load its page\n", mode.name);
        return 1;
      }
      mode.busy.push_back(figures.core_share * 100);
      mode.fps.push_back(figures.fps);
    }
  }
  printf(
      "\nMedians. Post-load: CPU seconds in the %d ms after the load; "
      "settled: share of a core and wakeups a second, at rest.\n",
      post_load_ms);
  for (const Mode& mode : modes) {
    printf(
        "%-10s post-load %6.3f s; settled %5.3f%% of a core, %6.1f "
        "wakeups/s",
        mode.name, bench::Median(mode.post_load), bench::Median(mode.idle),
        bench::Median(mode.idle_wakeups));
    if (!idle_only) {
      printf(", animating %5.1f%%, %5.1f frames/s", bench::Median(mode.busy),
             bench::Median(mode.fps));
    }
    printf("\n");
  }
  // Each process of each mode, the bare program's beside the browser's.
  for (const Mode& mode : modes) {
    for (const auto& [role, seconds] : mode.role_post_load) {
      printf("  %-10s %-14s post-load %6.3f s; settled %5.3f%%, %5.1f/s\n",
             mode.name, role.c_str(), bench::Median(seconds),
             bench::Median(mode.role_idle.at(role)),
             bench::Median(mode.role_wakeups.at(role)));
    }
  }
  const auto median_of = [&](const char* name,
                             std::vector<double> Mode::*figures) {
    for (const Mode& mode : modes) {
      if (strcmp(mode.name, name) == 0)
        return bench::Median(mode.*figures);
    }
    return 0.0;
  };
  const auto idle_of = [&](const char* name) {
    return median_of(name, &Mode::idle);
  };
  const auto ran = [&](const char* name) {
    for (const Mode& mode : modes) {
      if (strcmp(mode.name, name) == 0)
        return !mode.idle.empty();
    }
    return false;
  };
  // Each ratio against the yardstick's figure, or the floor when that is
  // below it.
  const auto ratio_line = [&](const char* what, double figure, double against,
                              double floor, const char* unit,
                              const char* target) {
    const double base = std::max(against, floor);
    printf("%s: %.2f (%.3f%s against %.3f%s", what, figure / base, figure, unit,
           against, unit);
    if (against < floor)
      printf(", below the floor: against %.3f%s", floor, unit);
    printf(")%s%s\n", *target ? "; target at most " : "", target);
  };
  if (ran("windowed") && ran("windowless")) {
    ratio_line("settled windowless/windowed", idle_of("windowless"),
               idle_of("windowed"), kSettledFloorPercent, "%", "1.50");
  }
  if (ran("tabbed") && ran("bare")) {
    ratio_line("post-load tabbed/bare", median_of("tabbed", &Mode::post_load),
               median_of("bare", &Mode::post_load), kPostLoadFloorSeconds, " s",
               "3.00");
    ratio_line("settled tabbed/bare", idle_of("tabbed"), idle_of("bare"),
               kSettledFloorPercent, "%", "1.50");
    ratio_line("idle wakeups tabbed/bare",
               median_of("tabbed", &Mode::idle_wakeups),
               median_of("bare", &Mode::idle_wakeups), 0.1, "/s", "");
  }
  if (ran("tabbed") && ran("bare-stored")) {
    ratio_line("settled tabbed/bare-stored", idle_of("tabbed"),
               idle_of("bare-stored"), kSettledFloorPercent, "%", "");
  }
  return 0;
}
