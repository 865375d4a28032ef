// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// CPU and frames of a windowless ("off-screen-rendering-enabled") window
// beside a windowed ("use-native") one on the same page: the share of one
// core the browser's process tree uses while the page is idle (with how often
// its threads are woken), the same while the page animates, and the animation
// frames the page gets per second.
// The browser's tabbed window (its default) and the bare Qt WebEngine
// program are measured the same way. Runs of the modes alternate; medians
// and the ratios windowless/windowed and tabbed/bare are printed. The idle
// windowless figure should stay within 1.5 times the windowed one, and the
// tabbed window's within 1.5 times the bare program's.
//
// Run (needs a display): scripts/with-display.sh
//   build/bench/windowless_idle_benchmark [--runs=3] [--measure-ms=5000]
//       [--settle-ms=2000] [--modes=windowed,windowless,tabbed,bare]
//       [--idle-only]
// The mode "bare-stored" (not run unless named) is the bare program keeping
// its pages' data on disk, as the browser's profiles do.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "timed/bench_process.h"

namespace {

// The page: idle until it is asked to animate (its address ends in
// "#animate"); animating, it reports its frames per second on the console.
std::string Page(bool animate) {
  std::string page =
      "<!DOCTYPE html><html><head><title>Windowless benchmark</title>"
      "<style>html,body{margin:0;height:100%;background:#1E90FF}"
      "#box{width:200px;height:100px;margin:100px}</style></head><body>"
      "<div id=box></div><script>"
      "console.log('bench:page-loaded ' + Date.now());";
  if (animate) {
    page +=
        "let frames = 0; let start = performance.now();"
        "function step(now) { frames++;"
        "box.style.background = 'rgb(' + (frames % 256) + ',0,0)';"
        "if (now - start >= 2000) { console.log('bench:fps ' +"
        "(frames * 1000 / (now - start)).toFixed(1)); frames = 0;"
        "start = now; } requestAnimationFrame(step); }"
        "requestAnimationFrame(step);";
  }
  page += "</script></body></html>";
  return page;
}

struct Figures {
  double core_share = 0;          // CPU seconds per second, 1 being one core
  double wakeups_per_second = 0;  // the tree's threads woken, per second
  double fps = 0;                 // the page's animation frames per second
};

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
// |stored|.
bool Measure(const char* mode_switch,
             bool stored,
             bool animate,
             int settle_ms,
             int measure_ms,
             Figures* figures) {
  bench::ScratchDir home("windowless-benchmark");
  const std::filesystem::path page = home.path() / "page.html";
  bench::WriteTextFile(page, Page(animate));
  bench::ChildProgram browser;
  if (!mode_switch) {
    std::vector<std::string> storage;
    if (stored)
      storage.push_back("--storage=" + (home.path() / "storage").string());
    if (!bench::StartBareProgram(&browser, "file://" + page.string(),
                                 home.path(), storage)) {
      return false;
    }
  } else {
    std::vector<std::string> argv = {PENNYLOOM_BINARY_PATH, "--disable-gpu",
                                     "--url=file://" + page.string()};
    if (*mode_switch)
      argv.push_back(mode_switch);
    if (!browser.Start(argv, home.path(),
                       bench::BrowserEnvironment(home.path()),
                       bench::BrowserLogPath(home.path())) ||
        !WaitForConsole(home.path(), "bench:page-loaded", 1)) {
      return false;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  const bench::TreeActivity before = bench::ReadTreeActivity(browser.pid());
  const auto start = bench::Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(measure_ms));
  const double seconds =
      std::chrono::duration<double>(bench::Clock::now() - start).count();
  const bench::ThreadActivity activity =
      bench::ActivityBetween(before, bench::ReadTreeActivity(browser.pid()));
  figures->core_share = activity.cpu_seconds / seconds;
  figures->wakeups_per_second = activity.wakeups / seconds;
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
  const int settle_ms = bench::IntSwitch(argc, argv, "settle-ms", 2000);
  const int measure_ms = bench::IntSwitch(argc, argv, "measure-ms", 5000);
  const bool idle_only = bench::HasSwitch(argc, argv, "idle-only");
  struct Mode {
    const char* name;
    const char* mode_switch;  // null: the bare program
    bool stored;              // the bare program's pages keep data on disk
    std::vector<double> idle, idle_wakeups, busy, fps;
  };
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
  printf("%d runs of each mode, alternating; %d ms measured after %d ms\n",
         runs, measure_ms, settle_ms);
  for (int run = 0; run < runs; ++run) {
    for (Mode& mode : modes) {
      Figures figures;
      if (!Measure(mode.mode_switch, mode.stored, /*animate=*/false, settle_ms,
                   measure_ms, &figures)) {
        fprintf(stderr, "the %s program did not load its page\n", mode.name);
        return 1;
      }
      mode.idle.push_back(figures.core_share * 100);
      mode.idle_wakeups.push_back(figures.wakeups_per_second);
      printf("  run %d %-10s idle %5.3f%%, %6.1f wakeups/s\n", run, mode.name,
             figures.core_share * 100, figures.wakeups_per_second);
      fflush(stdout);
      if (idle_only)
        continue;
      if (!Measure(mode.mode_switch, mode.stored, /*animate=*/true, settle_ms,
                   measure_ms, &figures)) {
        fprintf(stderr, "the %s program did not load its page\n", mode.name);
        return 1;
      }
      mode.busy.push_back(figures.core_share * 100);
      mode.fps.push_back(figures.fps);
    }
  }
  for (const Mode& mode : modes) {
    printf("%-10s idle %5.3f%% of a core, %6.1f wakeups/s", mode.name,
           bench::Median(mode.idle), bench::Median(mode.idle_wakeups));
    if (!idle_only) {
      printf(", animating %5.1f%%, %5.1f frames/s", bench::Median(mode.busy),
             bench::Median(mode.fps));
    }
    printf("\n");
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
  if (idle_of("windowed") > 0 && idle_of("windowless") > 0) {
    printf("idle windowless/windowed: %.2f (target at most 1.50)\n",
           idle_of("windowless") / idle_of("windowed"));
  }
  if (idle_of("bare") > 0 && idle_of("tabbed") > 0) {
    printf("idle tabbed/bare: %.2f (target at most 1.50)\n",
           idle_of("tabbed") / idle_of("bare"));
    printf("idle wakeups tabbed/bare: %.2f\n",
           median_of("tabbed", &Mode::idle_wakeups) /
               median_of("bare", &Mode::idle_wakeups));
  }
  if (idle_of("bare-stored") > 0 && idle_of("tabbed") > 0) {
    printf("idle tabbed/bare-stored: %.2f\n",
           idle_of("tabbed") / idle_of("bare-stored"));
  }
  return 0;
}
