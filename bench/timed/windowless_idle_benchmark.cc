// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// CPU and frames of a windowless ("off-screen-rendering-enabled") window
// beside a windowed ("use-native") one on the same page: the share of one
// core the browser's process tree uses while the page is idle, the same while
// the page animates, and the animation frames the page gets per second.
// Runs of the two modes alternate; medians and the windowless/windowed ratio
// are printed. The idle windowless figure should stay within 1.5 times the
// windowed one.
//
// Run (needs a display): scripts/with-display.sh
//   build/bench/windowless_idle_benchmark [--runs=3] [--measure-ms=5000]
//                                         [--settle-ms=2000]

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "timed/bench_process.h"

namespace {

// CPU seconds (user and system) of |pid| and its descendants so far.
double TreeCpuSeconds(pid_t pid) {
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  double total = 0;
  std::vector<pid_t> pending = {pid};
  std::set<pid_t> seen;
  while (!pending.empty()) {
    const pid_t current = pending.back();
    pending.pop_back();
    if (!seen.insert(current).second)
      continue;
    std::ifstream stat("/proc/" + std::to_string(current) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
      continue;
    // Fields after the command name (which may hold spaces) in brackets.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
      if (index == 14 || index == 15)
        total += std::stod(field) / ticks;
    }
    std::ifstream tasks("/proc/" + std::to_string(current) + "/task/" +
                        std::to_string(current) + "/children");
    for (pid_t child; tasks >> child;)
      pending.push_back(child);
  }
  return total;
}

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
  double core_share = 0;  // CPU seconds per second, 1 being one core
  double fps = 0;         // the page's animation frames per second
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

bool Measure(const std::string& mode_switch,
             bool animate,
             int settle_ms,
             int measure_ms,
             Figures* figures) {
  bench::ScratchDir home("windowless-benchmark");
  const std::filesystem::path page = home.path() / "page.html";
  bench::WriteTextFile(page, Page(animate));
  bench::ChildProgram browser;
  if (!browser.Start({PENNYLOOM_BINARY_PATH, "--disable-gpu", mode_switch,
                      "--url=file://" + page.string()},
                     home.path(), bench::BrowserEnvironment(home.path()),
                     bench::BrowserLogPath(home.path())) ||
      !WaitForConsole(home.path(), "bench:page-loaded", 1)) {
    return false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  const double cpu_before = TreeCpuSeconds(browser.pid());
  const auto start = bench::Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(measure_ms));
  const double seconds =
      std::chrono::duration<double>(bench::Clock::now() - start).count();
  figures->core_share = (TreeCpuSeconds(browser.pid()) - cpu_before) / seconds;
  if (animate) {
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
  const struct {
    const char* name;
    const char* mode_switch;
  } kModes[] = {{"windowed", "--use-native"},
                {"windowless", "--off-screen-rendering-enabled"}};
  printf("%d runs of each mode, alternating; %d ms measured after %d ms\n",
         runs, measure_ms, settle_ms);
  std::vector<double> idle[2], busy[2], fps[2];
  for (int run = 0; run < runs; ++run) {
    for (int mode = 0; mode < 2; ++mode) {
      Figures figures;
      if (!Measure(kModes[mode].mode_switch, /*animate=*/false, settle_ms,
                   measure_ms, &figures)) {
        fprintf(stderr, "the %s browser did not load its page\n",
                kModes[mode].name);
        return 1;
      }
      idle[mode].push_back(figures.core_share * 100);
      if (!Measure(kModes[mode].mode_switch, /*animate=*/true, settle_ms,
                   measure_ms, &figures)) {
        fprintf(stderr, "the %s browser did not load its page\n",
                kModes[mode].name);
        return 1;
      }
      busy[mode].push_back(figures.core_share * 100);
      fps[mode].push_back(figures.fps);
    }
  }
  for (int mode = 0; mode < 2; ++mode) {
    printf("%-10s idle %5.1f%% of a core, animating %5.1f%%, %5.1f frames/s\n",
           kModes[mode].name, bench::Median(idle[mode]),
           bench::Median(busy[mode]), bench::Median(fps[mode]));
  }
  const double windowed_idle = bench::Median(idle[0]);
  if (windowed_idle > 0) {
    printf("idle windowless/windowed: %.2f (target at most 1.50)\n",
           bench::Median(idle[1]) / windowed_idle);
  }
  return 0;
}
