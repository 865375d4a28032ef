// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// CPU and frames of a windowless ("off-screen-rendering-enabled") window
// beside a windowed ("use-native") one on the same page: the share of one
// core the browser's process tree uses while the page is idle (with how often
// its threads are woken), the same while the page animates, and the animation
// frames the page gets per second. The browser's tabbed window (its default)
// and the bare Qt WebEngine program are measured the same way.
//
// Idle is measured on two product pages (--pages): "product", a shop's
// product page served over HTTP by the benchmark, and "demo-shop", the demo
// shop's headphones page, which the browser loads from its in-process test
// origin (https://tests/product/headphones) and the bare program from the
// benchmark over HTTP. On each the tabbed window does what it does for a
// site's product (its sidebar, the web application's price search). Idle is
// measured three ways: the CPU time of the --post-load-ms (10 s) right after
// the page's load (what the window still does once its page has loaded), the
// same over --long-post-load-ms (30 s), which counts the sidebar's page also
// when a busy machine makes it wait past the first 10 s, and, from
// --settle-ms (60 s) after the load, the share of a core over --measure-ms
// (60 s): at rest, long enough to see work that comes once a minute. All
// three are printed per process too: the main process, each renderer
// by its role in the window (tab, tab strip, omnibar, ...; from the
// browser's start-up trace) and the others (zygote, GPU). Runs of the modes
// alternate; medians and the ratios windowless/windowed and tabbed/bare are
// printed, each against a floor when the yardstick measures less, with its
// target: the settled windowless figure within 1.5 times the windowed one,
// the tabbed window's within 1.5 times the bare program's, and its CPU in
// the 10 s after the load within 5 times (on a quiet machine).
//
// Run (needs a display): scripts/with-display.sh
//   build/bench/windowless_idle_benchmark [--runs=3] [--post-load-ms=10000]
//       [--long-post-load-ms=30000] [--settle-ms=60000] [--measure-ms=60000]
//       [--modes=windowed,windowless,tabbed,bare] [--pages=product,demo-shop]
//       [--idle-only]
// The mode "bare-stored" (not run unless named) is the bare program keeping
// its pages' data on disk, as the browser's profiles do.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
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

// A page measured idle: the address the browser loads and the one the bare
// program loads, and whether the page reports its own load on the console.
struct IdlePage {
  std::string name;
  std::string browser_url;
  std::string bare_url;
  bool reports_load = false;
};

// The demo shop's headphones page and what it loads, for the bare program:
// its addresses on the test origin become the server's own.
std::map<std::string, bench::PageServer::File> DemoShopFiles() {
  const std::filesystem::path shop =
      std::filesystem::path(PENNYLOOM_BINARY_PATH).parent_path() / "Resources" /
      "product";
  std::string page = bench::ReadTextFile(shop / "headphones.html");
  for (size_t at = page.find("https://tests/"); at != std::string::npos;
       at = page.find("https://tests/", at)) {
    page.replace(at, 14, "/");
  }
  return {
      {"/product/headphones", {"text/html; charset=utf-8", page}},
      {"/product/shop.css",
       {"text/css", bench::ReadTextFile(shop / "shop.css")}},
      {"/product/shop.js",
       {"text/javascript", bench::ReadTextFile(shop / "shop.js")}},
      {"/product/headphones.svg",
       {"image/svg+xml", bench::ReadTextFile(shop / "headphones.svg")}},
  };
}

// Below these the bare program's figures count as these: it may measure
// nothing at rest in a short window (its engine's own work comes about
// once a minute), and a ratio is still printed. The settled floor is its
// share at rest over a minute on a quiet machine.
constexpr double kSettledFloorPercent = 0.05;
constexpr double kPostLoadFloorSeconds = 0.05;

struct Figures {
  double post_load_seconds = 0;       // CPU seconds right after the load
  double long_post_load_seconds = 0;  // the same over the longer window
  double core_share = 0;              // settled: CPU seconds per second
  double wakeups_per_second = 0;      // settled: the tree's threads woken
  double fps = 0;                     // the page's animation frames per second
  // The same by process role ("main process", "tab strip", "other", ...).
  std::map<std::string, double> post_load_seconds_by_role;
  std::map<std::string, double> long_post_load_seconds_by_role;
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

// Waits until the browser's first tab has loaded its page: the page says
// so on the console, or the browser's start-up trace does.
bool WaitForTabLoad(const std::filesystem::path& home, bool page_reports) {
  const auto deadline = bench::Clock::now() + std::chrono::seconds(90);
  while (bench::Clock::now() < deadline) {
    if (page_reports
            ? !bench::BrowserConsoleMessages(home, "bench:page-loaded").empty()
            : bench::FirstTabLoaded(bench::BrowserLogPath(home))) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The windows measured, in milliseconds from the load.
struct Windows {
  int post_load_ms;
  int long_post_load_ms;  // at most |settle_ms|
  int settle_ms;
  int measure_ms;
};

// |mode_switch| is the browser's window switch (empty: its tabbed window),
// or null for the bare program, whose pages keep their data on disk when
// |stored|. Idle, the page is |page|.
bool Measure(const char* mode_switch,
             bool stored,
             bool animate,
             const IdlePage& page,
             const Windows& windows,
             Figures* figures) {
  bench::ScratchDir home("windowless-benchmark");
  std::string url = mode_switch ? page.browser_url : page.bare_url;
  bool reports_load = page.reports_load;
  if (animate) {
    const std::filesystem::path file = home.path() / "page.html";
    bench::WriteTextFile(file, AnimatingPage());
    url = "file://" + file.string();
    reports_load = true;
  }
  bench::ChildProgram browser;
  if (!mode_switch) {
    std::vector<std::string> storage;
    if (stored)
      storage.push_back("--storage=" + (home.path() / "storage").string());
    if (!bench::StartBareProgram(&browser, url, home.path(), storage, {},
                                 reports_load)) {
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
        !WaitForTabLoad(home.path(), reports_load)) {
      return false;
    }
  }
  const auto loaded = bench::Clock::now();
  const auto since_load = [loaded](int ms) {
    return loaded + std::chrono::milliseconds(ms);
  };
  const bench::TreeActivity at_load = bench::ReadTreeActivity(browser.pid());
  std::this_thread::sleep_until(since_load(windows.post_load_ms));
  const bench::TreeActivity after_load = bench::ReadTreeActivity(browser.pid());
  std::this_thread::sleep_until(since_load(windows.long_post_load_ms));
  const bench::TreeActivity after_long = bench::ReadTreeActivity(browser.pid());
  std::this_thread::sleep_until(since_load(windows.settle_ms));
  const bench::TreeActivity before = bench::ReadTreeActivity(browser.pid());
  const auto start = bench::Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(windows.measure_ms));
  const double seconds =
      std::chrono::duration<double>(bench::Clock::now() - start).count();
  const bench::TreeActivity after = bench::ReadTreeActivity(browser.pid());
  const bench::ThreadActivity activity = bench::ActivityBetween(before, after);
  figures->core_share = activity.cpu_seconds / seconds;
  figures->wakeups_per_second = activity.wakeups / seconds;
  figures->post_load_seconds =
      bench::ActivityBetween(at_load, after_load).cpu_seconds;
  figures->long_post_load_seconds =
      bench::ActivityBetween(at_load, after_long).cpu_seconds;
  const std::map<pid_t, std::string> roles =
      mode_switch ? bench::RendererRoles(bench::BrowserLogPath(home.path()))
                  : std::map<pid_t, std::string>();
  AddByRole(bench::ActivityByProcess(at_load, after_load), browser.pid(), roles,
            1, &figures->post_load_seconds_by_role, nullptr);
  AddByRole(bench::ActivityByProcess(at_load, after_long), browser.pid(), roles,
            1, &figures->long_post_load_seconds_by_role, nullptr);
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

// Median figures of one mode on one page.
struct Samples {
  std::vector<double> idle, idle_wakeups, busy, fps, post_load, long_post_load;
  // By process role: post-load CPU seconds (both windows), settled share,
  // wakeups.
  std::map<std::string, std::vector<double>> role_post_load,
      role_long_post_load, role_idle, role_wakeups;
};

struct Mode {
  const char* name;
  const char* mode_switch;  // null: the bare program
  bool stored;              // the bare program's pages keep data on disk
  std::map<std::string, Samples> by_page;
};

// Each ratio against the yardstick's figure, or the floor when that is
// below it.
void PrintRatio(const std::string& what,
                double figure,
                double against,
                double floor,
                const char* unit,
                const char* target) {
  const double base = std::max(against, floor);
  printf("%s: %.2f (%.3f%s against %.3f%s", what.c_str(), figure / base, figure,
         unit, against, unit);
  if (against < floor)
    printf(", below the floor: against %.3f%s", floor, unit);
  printf(")%s%s\n", *target ? "; target at most " : "", target);
}

// The roles of the processes seen after the load or at rest (a page made
// later is there only in the longer window or at rest).
std::set<std::string> RolesOf(const Figures& figures) {
  std::set<std::string> roles;
  for (const auto& [role, seconds] : figures.post_load_seconds_by_role)
    roles.insert(role);
  for (const auto& [role, seconds] : figures.long_post_load_seconds_by_role)
    roles.insert(role);
  for (const auto& [role, share] : figures.core_share_by_role)
    roles.insert(role);
  return roles;
}

double Of(const std::map<std::string, double>& figures,
          const std::string& role) {
  const auto found = figures.find(role);
  return found != figures.end() ? found->second : 0.0;
}

void PrintRun(int run,
              const Mode& mode,
              const IdlePage& page,
              const Figures& figures) {
  printf(
      "  run %d %-10s %-9s post-load %6.3f s of CPU (long window %6.3f s); "
      "settled %5.3f%%, %6.1f wakeups/s\n",
      run, mode.name, page.name.c_str(), figures.post_load_seconds,
      figures.long_post_load_seconds, figures.core_share * 100,
      figures.wakeups_per_second);
  for (const std::string& role : RolesOf(figures)) {
    const double share = Of(figures.core_share_by_role, role);
    printf(
        "         %-14s post-load %6.3f s (long window %6.3f s); settled "
        "%5.3f%% (%5.1f ms a minute), %5.1f/s\n",
        role.c_str(), Of(figures.post_load_seconds_by_role, role),
        Of(figures.long_post_load_seconds_by_role, role), share * 100,
        share * 60000, Of(figures.wakeups_by_role, role));
  }
  fflush(stdout);
}

void Record(const Figures& figures, Samples* samples) {
  samples->idle.push_back(figures.core_share * 100);
  samples->idle_wakeups.push_back(figures.wakeups_per_second);
  samples->post_load.push_back(figures.post_load_seconds);
  samples->long_post_load.push_back(figures.long_post_load_seconds);
  for (const std::string& role : RolesOf(figures)) {
    samples->role_post_load[role].push_back(
        Of(figures.post_load_seconds_by_role, role));
    samples->role_long_post_load[role].push_back(
        Of(figures.long_post_load_seconds_by_role, role));
    samples->role_idle[role].push_back(Of(figures.core_share_by_role, role) *
                                       100);
    samples->role_wakeups[role].push_back(Of(figures.wakeups_by_role, role));
  }
}

void PrintMedians(const std::vector<Mode>& modes,
                  const std::vector<IdlePage>& pages,
                  bool idle_only) {
  for (const IdlePage& page : pages) {
    printf("\nThe %s page\n", page.name.c_str());
    for (const Mode& mode : modes) {
      const auto found = mode.by_page.find(page.name);
      if (found == mode.by_page.end() || found->second.idle.empty())
        continue;
      const Samples& samples = found->second;
      printf(
          "%-10s post-load %6.3f s (long window %6.3f s); settled %5.3f%% of "
          "a core, %6.1f wakeups/s",
          mode.name, bench::Median(samples.post_load),
          bench::Median(samples.long_post_load), bench::Median(samples.idle),
          bench::Median(samples.idle_wakeups));
      if (!idle_only && !samples.busy.empty()) {
        printf(", animating %5.1f%%, %5.1f frames/s",
               bench::Median(samples.busy), bench::Median(samples.fps));
      }
      printf("\n");
      // Each process, the bare program's beside the browser's.
      for (const auto& [role, seconds] : samples.role_post_load) {
        const double share = bench::Median(samples.role_idle.at(role));
        printf(
            "  %-14s post-load %6.3f s (long window %6.3f s); settled %5.3f%% "
            "(%5.1f ms a minute), %5.1f/s\n",
            role.c_str(), bench::Median(seconds),
            bench::Median(samples.role_long_post_load.at(role)), share,
            share * 600, bench::Median(samples.role_wakeups.at(role)));
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::IntSwitch(argc, argv, "runs", 3);
  Windows windows;
  windows.post_load_ms =
      std::max(1, bench::IntSwitch(argc, argv, "post-load-ms", 10000));
  windows.settle_ms = bench::IntSwitch(argc, argv, "settle-ms", 60000);
  windows.measure_ms = bench::IntSwitch(argc, argv, "measure-ms", 60000);
  windows.long_post_load_ms =
      bench::IntSwitch(argc, argv, "long-post-load-ms", 30000);
  if (windows.long_post_load_ms < windows.post_load_ms ||
      windows.long_post_load_ms > windows.settle_ms) {
    fprintf(stderr,
            "--long-post-load-ms must lie between --post-load-ms and "
            "--settle-ms\n");
    return 1;
  }
  const bool idle_only = bench::HasSwitch(argc, argv, "idle-only");
  bench::PageServer product_server(ProductPage(), kProductPath);
  bench::PageServer demo_shop_server(DemoShopFiles(), "/product/headphones");
  if (!product_server.ok() || !demo_shop_server.ok()) {
    fprintf(stderr, "could not serve the pages on 127.0.0.1\n");
    return 1;
  }
  const std::string wanted_pages =
      "," + bench::StringSwitch(argc, argv, "pages", "product,demo-shop") + ",";
  std::vector<IdlePage> pages;
  for (IdlePage page :
       {IdlePage{"product", product_server.PageUrl(), product_server.PageUrl(),
                 /*reports_load=*/true},
        IdlePage{"demo-shop", "https://tests/product/headphones",
                 demo_shop_server.PageUrl(), /*reports_load=*/false}}) {
    if (wanted_pages.find("," + page.name + ",") != std::string::npos)
      pages.push_back(page);
  }
  std::vector<Mode> all = {
      {"windowed", "--use-native", false},
      {"windowless", "--off-screen-rendering-enabled", false},
      {"tabbed", "", false},
      {"bare", nullptr, false},
      {"bare-stored", nullptr, true}};
  const std::string wanted =
      "," +
      bench::StringSwitch(argc, argv, "modes",
                          "windowed,windowless,tabbed,bare") +
      ",";
  std::vector<Mode> modes;
  for (const Mode& mode : all) {
    if (wanted.find("," + std::string(mode.name) + ",") != std::string::npos)
      modes.push_back(mode);
  }
  if (pages.empty() || modes.empty()) {
    fprintf(stderr, "no page or no mode to measure\n");
    return 1;
  }
  printf(
      "%d runs of each mode on each page, alternating; the %d ms and the %d "
      "ms after the load, and %d ms from %d ms after it\n",
      runs, windows.post_load_ms, windows.long_post_load_ms, windows.measure_ms,
      windows.settle_ms);
  for (int run = 0; run < runs; ++run) {
    for (const IdlePage& page : pages) {
      for (Mode& mode : modes) {
        Figures figures;
        if (!Measure(mode.mode_switch, mode.stored, /*animate=*/false, page,
                     windows, &figures)) {
          fprintf(stderr, "the %s program did not load the %s page\n",
                  mode.name, page.name.c_str());
          return 1;
        }
        Samples& samples = mode.by_page[page.name];
        Record(figures, &samples);
        PrintRun(run, mode, page, figures);
        // The animation is one page's, whichever the idle one.
        if (idle_only || &page != &pages.front())
          continue;
        if (!Measure(mode.mode_switch, mode.stored, /*animate=*/true, page,
                     windows, &figures)) {
          fprintf(stderr, "the %s program did not load its page\n", mode.name);
          return 1;
        }
        samples.busy.push_back(figures.core_share * 100);
        samples.fps.push_back(figures.fps);
      }
    }
  }
  printf(
      "\nMedians. Post-load: CPU seconds in the %d ms after the load (long "
      "window: in the %d ms after it); settled: share of a core (and CPU a "
      "minute) and wakeups a second, at rest.\n",
      windows.post_load_ms, windows.long_post_load_ms);
  PrintMedians(modes, pages, idle_only);
  const auto samples_of = [&](const char* name,
                              const std::string& page) -> const Samples* {
    for (const Mode& mode : modes) {
      const auto found = mode.by_page.find(page);
      if (strcmp(mode.name, name) == 0 && found != mode.by_page.end() &&
          !found->second.idle.empty()) {
        return &found->second;
      }
    }
    return nullptr;
  };
  printf("\n");
  for (const IdlePage& page : pages) {
    const std::string on = " (" + page.name + ")";
    const Samples* windowed = samples_of("windowed", page.name);
    const Samples* windowless = samples_of("windowless", page.name);
    if (windowed && windowless) {
      PrintRatio("settled windowless/windowed" + on,
                 bench::Median(windowless->idle), bench::Median(windowed->idle),
                 kSettledFloorPercent, "%", "1.50");
    }
    const Samples* tabbed = samples_of("tabbed", page.name);
    const Samples* bare = samples_of("bare", page.name);
    if (tabbed && bare) {
      PrintRatio("post-load tabbed/bare" + on, bench::Median(tabbed->post_load),
                 bench::Median(bare->post_load), kPostLoadFloorSeconds, " s",
                 "5.00 on a quiet machine");
      PrintRatio("post-load, long window, tabbed/bare" + on,
                 bench::Median(tabbed->long_post_load),
                 bench::Median(bare->long_post_load), kPostLoadFloorSeconds,
                 " s", "");
      PrintRatio("settled tabbed/bare" + on, bench::Median(tabbed->idle),
                 bench::Median(bare->idle), kSettledFloorPercent, "%", "1.50");
      PrintRatio("idle wakeups tabbed/bare" + on,
                 bench::Median(tabbed->idle_wakeups),
                 bench::Median(bare->idle_wakeups), 0.1, "/s", "");
      const auto main_ms_a_minute = [](const Samples* samples) {
        return bench::Median(samples->role_idle.at("main process")) * 600;
      };
      printf("main process at rest%s: %.1f ms of CPU a minute (bare %.1f)\n",
             on.c_str(), main_ms_a_minute(tabbed), main_ms_a_minute(bare));
    }
    const Samples* stored = samples_of("bare-stored", page.name);
    if (tabbed && stored) {
      PrintRatio("settled tabbed/bare-stored" + on, bench::Median(tabbed->idle),
                 bench::Median(stored->idle), kSettledFloorPercent, "%", "");
    }
  }
  return 0;
}
