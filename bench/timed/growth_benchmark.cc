// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// Slow growth of the browser beside the bare Qt WebEngine program:
//
// - Tab cycles (default): a tab on a product page opened as a person does
//   (Ctrl+T, the address typed into the omnibar, Return, needs xdotool),
//   left active while it loads and a moment after, then closed (Ctrl+W);
//   the bare program opens a view on the page and closes it. After
//   --warm-up cycles the PSS of the main process and of the process tree
//   is taken, with the main process's written private pages (what it holds
//   itself, apart from library pages other programs share), and again
//   after --cycles more; printed is the growth per cycle. With
//   --sample-every=N a row of the private memory (the main process's written
//   private pages and its renderers' private pages) every N cycles on the
//   way, and the growth over the last quarter of them: whether it still
//   grows; --browser-only leaves the bare program out (for long runs). Runs
//   of the two programs alternate; medians are printed. For the browser, the
//   private memory of each renderer that lives through the cycles is printed
//   too, by its role in the window (the first tab, the tab strip, the omnibar,
//   ...; read from the browser's start-up trace), beside the bare program's
//   lasting renderer. The page is served over HTTP, as a site's page (a local
//   file gets no sidebar). With
//   --kept the browser's samples are taken twice: as found, and after every
//   page collected its garbage (over the web engine's DevTools port, opened
//   on 127.0.0.1 for this run only), with each page's script heap and DOM
//   nodes then: what the pages keep, apart from garbage their engine had not
//   collected yet.
// - Churn (--churn-minutes=M): the two programs side by side on a page that
//   rebuilds 300 elements every 100 ms and adds and removes an iframe every
//   100 ms; the PSS of each tree and each main process is sampled every
//   minute, and the growth per minute after the first minute printed.
//
// Run (needs a display): scripts/with-display.sh
//   build/bench/growth_benchmark [--runs=3] [--cycles=100] [--warm-up=10]
//                                [--settle-ms=3000] [--kept]
//                                [--sample-every=N] [--browser-only]
//                                [--churn-minutes=M]

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "timed/bench_process.h"
#include "timed/devtools_port.h"
#include "timed/page_server.h"

namespace {

constexpr char kTitle[] = "Growth page";

// A product page: the browser's scripts treat it as one. It reports its
// load on the console.
std::string ProductPage() {
  return std::string("<!doctype html><html><head><meta charset=utf-8><title>") +
         kTitle +
         "</title>"
         "<meta property=\"og:type\" content=\"product\">"
         "<meta property=\"og:title\" content=\"Growth kettle\">"
         "<meta property=\"product:price:amount\" content=\"19.00\">"
         "<meta property=\"product:price:currency\" content=\"USD\">"
         "</head><body><h1>Growth kettle</h1><p>19.00 USD</p><script>"
         "addEventListener('load', function() {"
         "  console.log('bench:page-loaded ' + Date.now()); });"
         "</script></body></html>\n";
}

// Rebuilds its body and adds or removes an iframe every 100 ms.
std::string ChurnPage() {
  return std::string("<!doctype html><html><head><meta charset=utf-8><title>") +
         kTitle +
         "</title></head><body><div id=list></div><script>"
         "addEventListener('load', function() {"
         "  console.log('bench:page-loaded ' + Date.now()); });"
         "var frame = null, round = 0;"
         "setInterval(function() {"
         "  var list = document.getElementById('list'); list.textContent = '';"
         "  for (var i = 0; i < 300; ++i) {"
         "    var item = document.createElement('div');"
         "    item.textContent = 'item ' + round + ' ' + i;"
         "    list.appendChild(item); }"
         "  if (frame) { frame.remove(); frame = null; } else {"
         "    frame = document.createElement('iframe');"
         "    frame.srcdoc = '<p>frame ' + round + '</p>';"
         "    document.body.appendChild(frame); }"
         "  ++round; }, 100);"
         "</script></body></html>\n";
}

// The value (kB) of |field| ("Pss:", "Private_Dirty:") in the memory
// summary of |pid|; 0 when it can't be read.
long RollupKb(pid_t pid, const std::string& field) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long kb = 0;
  while (rollup >> key) {
    if (key == field) {
      rollup >> kb;
      break;
    }
  }
  return kb;
}

double ProcessPssMb(pid_t pid) {
  return RollupKb(pid, "Pss:") / 1024.0;
}

double TreeMb(pid_t pid) {
  return static_cast<double>(bench::TreePssKb(pid)) / 1024;
}

void Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool XdoTool(const std::string& args) {
  const std::string command = "timeout 30 xdotool " + args + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

bool WindowTitled(const std::string& title) {
  return XdoTool("search --onlyvisible --name '^" + title + "$'");
}

bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = bench::Clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (bench::Clock::now() > deadline)
      return false;
    Sleep(20);
  }
  return true;
}

bool WaitForBrowserLoads(const std::filesystem::path& home, size_t count) {
  return WaitFor([&] {
    return bench::BrowserConsoleMessages(home, "bench:page-loaded").size() >=
           count;
  });
}

struct Figures {
  double main_kb_per_cycle = 0;  // per cycle, or per minute with churn
  // What the main process holds itself (its written private pages; its PSS
  // also moves with the library pages other programs share with it).
  double main_dirty_kb_per_cycle = 0;
  double tree_kb_per_cycle = 0;
  // Private memory of the renderers alive before and after the cycles, by
  // pid.
  std::map<pid_t, double> renderer_kb_per_cycle;
  // With --kept, the same after every page collected its garbage, at both
  // ends: what the renderers keep; and what each page holds then, by its
  // address (script heap KB and DOM nodes, per cycle).
  double kept_tree_kb_per_cycle = 0;
  std::map<pid_t, double> kept_renderer_kb_per_cycle;
  std::map<std::string, std::pair<double, double>> page_kb_and_nodes_per_cycle;
  // Their roles in the window, by pid (the browser's).
  std::map<pid_t, std::string> renderer_roles;
  // With rows on the way: the tree's PSS (MB) after so many measured cycles.
  std::vector<std::pair<int, double>> series;
};

struct Sample {
  double main_mb = 0;
  long main_dirty_kb = 0;
  double tree_mb = 0;
  std::map<pid_t, int64_t> renderer_kb;
};

Sample TakeSample(pid_t pid) {
  return {ProcessPssMb(pid), RollupKb(pid, "Private_Dirty:"), TreeMb(pid),
          bench::RendererPrivateKb(pid)};
}

// Each renderer's growth from |before| to |after| per cycle, for those alive
// at both.
std::map<pid_t, double> RendererGrowth(const Sample& before,
                                       const Sample& after,
                                       int cycles) {
  std::map<pid_t, double> growth;
  for (const auto& [renderer, kb] : after.renderer_kb) {
    const auto then = before.renderer_kb.find(renderer);
    if (then != before.renderer_kb.end())
      growth[renderer] = static_cast<double>(kb - then->second) / cycles;
  }
  return growth;
}

// A sample as found, then, with a DevTools |port|, one after every page of
// the program collected its garbage, with what each page holds then.
struct Samples {
  Sample found;
  Sample kept;
  std::vector<bench::PageHeap> pages;
};

Samples TakeSamples(pid_t pid, int port) {
  Samples samples{TakeSample(pid)};
  if (!port) {
    samples.kept = samples.found;
    return samples;
  }
  std::optional<std::vector<bench::PageHeap>> pages =
      bench::CollectGarbageInEveryPage(port);
  if (!pages || pages->empty())
    fprintf(stderr, "no page collected its garbage\n");
  else
    samples.pages = std::move(*pages);
  // Freed memory goes back to the system in the collection's wake.
  Sleep(1000);
  samples.kept = TakeSample(pid);
  return samples;
}

// Each page's script heap and DOM nodes from |before| to |after| per cycle,
// for the pages (by address) found at both.
std::map<std::string, std::pair<double, double>> PageGrowth(
    const std::vector<bench::PageHeap>& before,
    const std::vector<bench::PageHeap>& after,
    int cycles) {
  std::map<std::string, std::pair<double, double>> growth;
  for (const bench::PageHeap& page : after) {
    for (const bench::PageHeap& then : before) {
      if (then.url == page.url) {
        growth[page.url] = {
            (page.script_heap_kb - then.script_heap_kb) / cycles,
            static_cast<double>(page.nodes - then.nodes) / cycles};
        break;
      }
    }
  }
  return growth;
}

// How a program's cycles run: |warm_up| untimed, then |cycles| measured,
// with a row of the tree's memory printed every |sample_every| of them (0:
// none), |settle_ms| after the last cycle before each sample.
struct CycleOptions {
  int warm_up = 10;
  int cycles = 100;
  int settle_ms = 3000;
  int sample_every = 0;
};

// A row of the program |pid|'s memory after |done| measured cycles: the
// tree's and main process's PSS and each renderer's private memory, named
// by |role_of|; with it, the private memory in |*series|.
void PrintProgress(pid_t pid,
                   int done,
                   const std::function<std::string(pid_t)>& role_of,
                   std::vector<std::pair<int, double>>* series) {
  // The memory the program holds itself: the main process's written private
  // pages and its renderers' private pages (shared libraries left out).
  const std::map<pid_t, int64_t> renderers = bench::RendererPrivateKb(pid);
  int64_t private_kb = RollupKb(pid, "Private_Dirty:");
  for (const auto& [renderer, kb] : renderers)
    private_kb += kb;
  const double private_mb = private_kb / 1024.0;
  series->emplace_back(done, private_mb);
  printf(
      "    after %5d cycles: private %7.1f MB (tree's PSS %7.1f MB, main "
      "process %6.1f MB);",
      done, private_mb, TreeMb(pid), ProcessPssMb(pid));
  for (const auto& [renderer, kb] : renderers)
    printf(" %s %.1f;", role_of(renderer).c_str(), kb / 1024.0);
  printf("\n");
  fflush(stdout);
}

// Measures |main| and |tree| before and after |options.cycles| calls of
// |cycle|, as found and after a garbage collection; with |role_of| and
// |options.sample_every|, rows on the way into |figures->series|.
bool MeasureCycles(pid_t pid,
                   int port,
                   const CycleOptions& options,
                   const std::function<bool(int)>& cycle,
                   const std::function<std::string(pid_t)>& role_of,
                   Figures* figures) {
  const int cycles = options.cycles;
  const int settle_ms = options.settle_ms;
  int done = 0;
  for (; done < options.warm_up; ++done) {
    if (!cycle(done))
      return false;
  }
  Sleep(settle_ms);
  const Samples before = TakeSamples(pid, port);
  if (options.sample_every > 0)
    PrintProgress(pid, 0, role_of, &figures->series);
  for (int i = 0; i < cycles; ++i, ++done) {
    if (!cycle(done))
      return false;
    if (options.sample_every > 0 && (i + 1) % options.sample_every == 0 &&
        i + 1 < cycles) {
      Sleep(settle_ms);
      PrintProgress(pid, i + 1, role_of, &figures->series);
    }
  }
  Sleep(settle_ms);
  if (options.sample_every > 0)
    PrintProgress(pid, cycles, role_of, &figures->series);
  const Samples after = TakeSamples(pid, port);
  figures->main_kb_per_cycle =
      (after.found.main_mb - before.found.main_mb) * 1024 / cycles;
  figures->main_dirty_kb_per_cycle =
      static_cast<double>(after.found.main_dirty_kb -
                          before.found.main_dirty_kb) /
      cycles;
  figures->tree_kb_per_cycle =
      (after.found.tree_mb - before.found.tree_mb) * 1024 / cycles;
  figures->renderer_kb_per_cycle =
      RendererGrowth(before.found, after.found, cycles);
  figures->kept_tree_kb_per_cycle =
      (after.kept.tree_mb - before.kept.tree_mb) * 1024 / cycles;
  figures->kept_renderer_kb_per_cycle =
      RendererGrowth(before.kept, after.kept, cycles);
  figures->page_kb_and_nodes_per_cycle =
      PageGrowth(before.pages, after.pages, cycles);
  return true;
}

bool BrowserTabCycles(const std::filesystem::path& home,
                      const std::string& url,
                      const CycleOptions& options,
                      bool kept,
                      Figures* figures) {
  const int settle_ms = options.settle_ms;
  bench::ChildProgram browser;
  const int port = kept ? bench::FreeLocalPort() : 0;
  std::vector<std::string> environment = bench::BrowserEnvironment(home);
  if (port)
    environment.push_back(bench::DevToolsPortEnvironment(port));
  // The start-up trace names each page's renderer.
  if (!browser.Start({PENNYLOOM_BINARY_PATH, "--disable-gpu",
                      "--startup-timeline", "--url=" + url},
                     home, environment, bench::BrowserLogPath(home)) ||
      !WaitForBrowserLoads(home, 1)) {
    return false;
  }
  Sleep(settle_ms);
  const auto cycle = [&](int index) {
    if (!XdoTool(std::string("search --sync --onlyvisible --name '^") + kTitle +
                 "$' windowfocus --sync key ctrl+t") ||
        !WaitFor([] { return !WindowTitled(kTitle); })) {
      return false;
    }
    Sleep(150);
    XdoTool("key ctrl+l");
    Sleep(100);
    if (!XdoTool("type --delay 1 '" + url + "'") || !XdoTool("key Return") ||
        !WaitForBrowserLoads(home, static_cast<size_t>(index) + 2)) {
      return false;
    }
    // Long enough for the tab's sidebar page to be made, as it is for a
    // tab a person looks at.
    Sleep(500);
    return XdoTool("key ctrl+w") &&
           WaitFor([] { return WindowTitled(kTitle); });
  };
  const auto role_of = [&](pid_t renderer) {
    return bench::ProcessRole(
        renderer, 0, bench::RendererRoles(bench::BrowserLogPath(home)));
  };
  const bool ok =
      MeasureCycles(browser.pid(), port, options, cycle, role_of, figures);
  figures->renderer_roles = bench::RendererRoles(bench::BrowserLogPath(home));
  kill(browser.pid(), SIGTERM);
  browser.WaitForExit(std::chrono::seconds(30));
  return ok;
}

bool BareViewCycles(const std::filesystem::path& working_dir,
                    const std::string& url,
                    const CycleOptions& options,
                    Figures* figures) {
  bench::ChildProgram bare;
  if (!bench::StartBareProgram(&bare, url, working_dir))
    return false;
  Sleep(options.settle_ms);
  const auto cycle = [&](int) {
    bare.WriteLine("open");
    if (!bare.WaitForLine("page-loaded ", std::chrono::seconds(60)))
      return false;
    Sleep(500);
    bare.WriteLine("close");
    Sleep(200);
    return true;
  };
  // The bare program gets no DevTools port: with it open, its renderer
  // kept its closed views' remains (0.6 and 1.1 MB a cycle, 2 runs of 2).
  const bool ok = MeasureCycles(
      bare.pid(), /*port=*/0, options, cycle,
      [](pid_t) { return std::string("renderer"); }, figures);
  bare.WriteLine("quit");
  bare.WaitForExit(std::chrono::seconds(30));
  return ok;
}

// Growth figures of the runs, by a renderer's role.
using RoleGrowth = std::map<std::string, std::vector<double>>;

// Prints one run's renderers under |heading| and adds them to |by_role|.
void PrintRun(const char* heading,
              const std::map<pid_t, double>& growth,
              const std::function<std::string(pid_t)>& role_of,
              RoleGrowth* by_role) {
  if (growth.empty())
    return;
  printf("         %s", heading);
  for (const auto& [renderer, kb] : growth) {
    const std::string role = role_of(renderer);
    printf(" %s %+.1f;", role.c_str(), kb);
    (*by_role)[role].push_back(kb);
  }
  printf("\n");
}

// The median of each of the browser's lasting renderers beside the bare
// program's renderer (as found: it runs without a DevTools port).
void PrintBesideBare(const char* kind,
                     const RoleGrowth& browser,
                     const RoleGrowth& bare_program) {
  const auto bare = bare_program.find("renderer");
  for (const auto& [role, kbs] : browser) {
    printf("%slasting renderer %-12s median %+7.1f KB/cycle", kind,
           role.c_str(), bench::Median(kbs));
    if (bare != bare_program.end() && !bare->second.empty())
      printf("  (bare program's renderer %+7.1f)", bench::Median(bare->second));
    printf("\n");
  }
}

// Script heap KB and DOM nodes per cycle of each page, over the runs.
using PageGrowthRuns =
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>>;

// Prints one run's pages and adds them to |runs|.
void PrintPages(const std::map<std::string, std::pair<double, double>>& pages,
                PageGrowthRuns* runs) {
  for (const auto& [url, growth] : pages) {
    printf(
        "         page %s: script heap %+.2f KB/cycle, DOM nodes %+.2f/cycle\n",
        url.c_str(), growth.first, growth.second);
    (*runs)[url].first.push_back(growth.first);
    (*runs)[url].second.push_back(growth.second);
  }
}

// With rows on the way, the growth per cycle over the last quarter of the
// cycles: whether the tree still grows at the end.
void PrintLastStretch(const std::vector<std::pair<int, double>>& series) {
  if (series.size() < 3)
    return;
  const auto& [last_cycle, last_mb] = series.back();
  size_t from = series.size() - 1;
  while (from > 0 && series[from].first > last_cycle * 3 / 4)
    --from;
  const int stretch = last_cycle - series[from].first;
  if (stretch <= 0)
    return;
  printf(
      "         private memory over the cycles: %+.1f MB; over the last %d "
      "(cycles %d-%d) %+.1f KB/cycle\n",
      last_mb - series.front().second, stretch, series[from].first, last_cycle,
      (last_mb - series[from].second) * 1024 / stretch);
}

// The highest the private memory rose above its first row.
double PeakGrowthMb(const std::vector<std::pair<int, double>>& series) {
  double peak = 0;
  for (const auto& [cycle, mb] : series)
    peak = std::max(peak, mb - series.front().second);
  return peak;
}

// The targets: per cycle, the tree grows at most twice what the bare
// program's does (against a floor of 1 KB a cycle); over the cycles, the
// browser's private memory (with rows on the way; else the tree's PSS) rises
// by no more than 50 MB.
void PrintTargets(const std::vector<double>& browser_kb,
                  const std::vector<double>& bare_kb,
                  const std::vector<double>& peak_growth_mb,
                  int cycles) {
  constexpr double kFloorKb = 1;
  constexpr double kBoundMb = 50;
  if (!browser_kb.empty() && !bare_kb.empty()) {
    const double browser = bench::Median(browser_kb);
    const double bare = bench::Median(bare_kb);
    const double ratio = browser / std::max(bare, kFloorKb);
    printf(
        "Target: the tree grows at most 2x the bare program's growth per "
        "cycle (floor %.0f KB): %+.1f KB against %+.1f KB, %.2fx: %s\n",
        kFloorKb, browser, bare, ratio, ratio <= 2 ? "met" : "NOT met");
  }
  if (!peak_growth_mb.empty()) {
    const double peak =
        *std::max_element(peak_growth_mb.begin(), peak_growth_mb.end());
    printf(
        "Target: the browser's private memory rises at most %.0f MB over the "
        "%d cycles: at most %+.1f MB: %s\n",
        kBoundMb, cycles, peak, peak <= kBoundMb ? "met" : "NOT met");
  } else if (!browser_kb.empty()) {
    const double total_mb = bench::Median(browser_kb) * cycles / 1024;
    printf(
        "Target: the tree grows at most %.0f MB over the %d cycles: %+.1f MB: "
        "%s\n",
        kBoundMb, cycles, total_mb, total_mb <= kBoundMb ? "met" : "NOT met");
  }
}

int RunTabCycles(int argc, char** argv) {
  const int runs = bench::IntSwitch(argc, argv, "runs", 3);
  CycleOptions options;
  options.cycles = std::max(1, bench::IntSwitch(argc, argv, "cycles", 100));
  options.warm_up = bench::IntSwitch(argc, argv, "warm-up", 10);
  options.settle_ms = bench::IntSwitch(argc, argv, "settle-ms", 3000);
  options.sample_every = bench::IntSwitch(argc, argv, "sample-every", 0);
  const int cycles = options.cycles;
  const int warm_up = options.warm_up;
  const bool kept = bench::HasSwitch(argc, argv, "kept");
  // Long runs (--cycles=1000) of the browser alone.
  const bool browser_only = bench::HasSwitch(argc, argv, "browser-only");
  bench::ScratchDir scratch("growth-benchmark");
  bench::PageServer server(ProductPage());
  if (!server.ok()) {
    fprintf(stderr, "could not serve the page\n");
    return 1;
  }
  const std::string url = server.PageUrl();
  printf("%d runs of each program, alternating; %d cycles after %d\n", runs,
         cycles, warm_up);
  std::vector<double> main_kb[2], main_dirty_kb[2], tree_kb[2], kept_tree_kb[2];
  // Lasting renderers' growth by role, per program: as found, and kept
  // (after a collection at both ends).
  RoleGrowth renderer_kb[2], kept_renderer_kb[2];
  PageGrowthRuns page_growth;
  std::vector<double> peak_growth_mb;
  for (int run = 0; run < runs; ++run) {
    for (int turn = 0; turn < 2; ++turn) {
      const int who = (run + turn) % 2;  // 0 the browser, 1 the bare program
      if (browser_only && who == 1)
        continue;
      Figures figures;
      bool ok;
      if (who == 0) {
        const std::filesystem::path home =
            scratch.path() / ("home-" + std::to_string(run));
        std::filesystem::create_directories(home);
        ok = BrowserTabCycles(home, url, options, kept, &figures);
        std::filesystem::remove_all(home);
      } else {
        ok = BareViewCycles(scratch.path(), url, options, &figures);
      }
      const char* name = who == 0 ? "browser" : "bare program";
      if (!ok) {
        fprintf(stderr, "run %d: the %s did not finish its cycles\n", run,
                name);
        continue;
      }
      main_kb[who].push_back(figures.main_kb_per_cycle);
      main_dirty_kb[who].push_back(figures.main_dirty_kb_per_cycle);
      tree_kb[who].push_back(figures.tree_kb_per_cycle);
      const bool with_kept = kept && who == 0;
      printf(
          "  run %d  %-12s main process %+7.1f KB/cycle (its own %+7.1f), "
          "tree %+7.1f KB/cycle",
          run, name, figures.main_kb_per_cycle, figures.main_dirty_kb_per_cycle,
          figures.tree_kb_per_cycle);
      if (with_kept) {
        kept_tree_kb[who].push_back(figures.kept_tree_kb_per_cycle);
        printf(" (kept %+7.1f)", figures.kept_tree_kb_per_cycle);
      }
      printf("\n");
      PrintLastStretch(figures.series);
      if (who == 0 && !figures.series.empty())
        peak_growth_mb.push_back(PeakGrowthMb(figures.series));
      const auto role_of = [&](pid_t renderer) {
        return who == 0
                   ? bench::ProcessRole(renderer, 0, figures.renderer_roles)
                   : std::string("renderer");
      };
      PrintRun("lasting renderers' private memory, KB/cycle:",
               figures.renderer_kb_per_cycle, role_of, &renderer_kb[who]);
      if (with_kept) {
        PrintRun("kept, after a collection at both ends:",
                 figures.kept_renderer_kb_per_cycle, role_of,
                 &kept_renderer_kb[who]);
        PrintPages(figures.page_kb_and_nodes_per_cycle, &page_growth);
      }
      fflush(stdout);
    }
  }
  for (int who = 0; who < 2; ++who) {
    if (main_kb[who].empty())
      continue;
    printf(
        "%-12s median: main process %+7.1f KB/cycle (its own %+7.1f), tree "
        "%+7.1f KB/cycle",
        who == 0 ? "browser" : "bare program", bench::Median(main_kb[who]),
        bench::Median(main_dirty_kb[who]), bench::Median(tree_kb[who]));
    if (!kept_tree_kb[who].empty())
      printf(" (kept %+7.1f)", bench::Median(kept_tree_kb[who]));
    printf("\n");
  }
  // Each lasting renderer of the browser beside the bare program's.
  PrintBesideBare("", renderer_kb[0], renderer_kb[1]);
  PrintTargets(tree_kb[0], tree_kb[1], peak_growth_mb, cycles);
  if (kept) {
    PrintBesideBare("kept ", kept_renderer_kb[0], renderer_kb[1]);
    for (const auto& [url, growth] : page_growth) {
      printf(
          "kept by page %-28s median script heap %+6.2f KB/cycle, DOM nodes "
          "%+5.2f/cycle\n",
          url.c_str(), bench::Median(growth.first),
          bench::Median(growth.second));
    }
  }
  return 0;
}

int RunChurn(int argc, char** argv, int minutes) {
  bench::ScratchDir scratch("growth-benchmark");
  const std::filesystem::path page = scratch.path() / "churn.html";
  bench::WriteTextFile(page, ChurnPage());
  const std::string url = "file://" + page.string();
  const std::filesystem::path home = scratch.path() / "home";
  std::filesystem::create_directories(home);
  bench::ChildProgram browser, bare;
  if (!browser.Start({PENNYLOOM_BINARY_PATH, "--disable-gpu", "--url=" + url},
                     home, bench::BrowserEnvironment(home),
                     bench::BrowserLogPath(home)) ||
      !WaitForBrowserLoads(home, 1) ||
      !bare.Start({(bench::ExecutableDir() / "bare_webengine").string(),
                   "--disable-gpu", "--url=" + url},
                  scratch.path()) ||
      !bare.WaitForLine("page-loaded ", std::chrono::seconds(90))) {
    fprintf(stderr, "a program did not load the page\n");
    return 1;
  }
  printf("minute  browser tree MB (main)  bare tree MB (main)\n");
  std::vector<double> browser_tree, browser_main, bare_tree, bare_main;
  for (int minute = 0; minute <= minutes; ++minute) {
    if (minute > 0)
      Sleep(60000);
    browser_tree.push_back(TreeMb(browser.pid()));
    browser_main.push_back(ProcessPssMb(browser.pid()));
    bare_tree.push_back(TreeMb(bare.pid()));
    bare_main.push_back(ProcessPssMb(bare.pid()));
    printf("%6d  %8.1f (%6.1f)        %8.1f (%6.1f)\n", minute,
           browser_tree.back(), browser_main.back(), bare_tree.back(),
           bare_main.back());
    fflush(stdout);
  }
  if (minutes >= 2) {
    const auto per_minute = [&](const std::vector<double>& series) {
      return (series.back() - series[1]) / (minutes - 1);
    };
    printf(
        "per minute after the first: browser tree %+.2f MB (main %+.2f), "
        "bare tree %+.2f MB (main %+.2f)\n",
        per_minute(browser_tree), per_minute(browser_main),
        per_minute(bare_tree), per_minute(bare_main));
  }
  kill(browser.pid(), SIGTERM);
  browser.WaitForExit(std::chrono::seconds(30));
  bare.WriteLine("quit");
  bare.WaitForExit(std::chrono::seconds(30));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int churn_minutes = bench::IntSwitch(argc, argv, "churn-minutes", 0);
  if (churn_minutes > 0)
    return RunChurn(argc, argv, churn_minutes);
  return RunTabCycles(argc, argv);
}
