// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// Slow growth of the browser beside the bare Qt WebEngine program:
//
// - Tab cycles (default): a tab on a product page opened as a person does
//   (Ctrl+T, the address typed into the omnibar, Return, needs xdotool),
//   left active while it loads and a moment after, then closed (Ctrl+W);
//   the bare program opens a view on the page and closes it. After
//   --warm-up cycles the PSS of the main process and of the process tree
//   is taken, and again after --cycles more; printed is the growth per
//   cycle. Runs of the two programs alternate; medians are printed. For
//   the browser, the private memory of each renderer that lives through
//   the cycles is printed too, by its role in the window (the first tab,
//   the tab strip, the omnibar, ...; read from the browser's start-up
//   trace), beside the bare program's lasting renderer. The page is served
//   over HTTP, as a site's page (a local file gets no sidebar).
// - Churn (--churn-minutes=M): the two programs side by side on a page that
//   rebuilds 300 elements every 100 ms and adds and removes an iframe every
//   100 ms; the PSS of each tree and each main process is sampled every
//   minute, and the growth per minute after the first minute printed.
//
// Run (needs a display): scripts/with-display.sh
//   build/bench/growth_benchmark [--runs=3] [--cycles=100] [--warm-up=10]
//                                [--settle-ms=3000] [--churn-minutes=M]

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

double ProcessPssMb(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long kb = 0;
  while (rollup >> key) {
    if (key == "Pss:") {
      rollup >> kb;
      break;
    }
  }
  return kb / 1024.0;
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
  double tree_kb_per_cycle = 0;
  // Private memory of the renderers alive before and after the cycles, by
  // pid.
  std::map<pid_t, double> renderer_kb_per_cycle;
  // Their roles in the window, by pid (the browser's).
  std::map<pid_t, std::string> renderer_roles;
};

// Measures |main| and |tree| before and after |cycles| calls of |cycle|.
bool MeasureCycles(pid_t pid,
                   int warm_up,
                   int cycles,
                   int settle_ms,
                   const std::function<bool(int)>& cycle,
                   Figures* figures) {
  int done = 0;
  for (; done < warm_up; ++done) {
    if (!cycle(done))
      return false;
  }
  Sleep(settle_ms);
  const double main_before = ProcessPssMb(pid);
  const double tree_before = TreeMb(pid);
  const std::map<pid_t, int64_t> renderers_before =
      bench::RendererPrivateKb(pid);
  for (int i = 0; i < cycles; ++i, ++done) {
    if (!cycle(done))
      return false;
  }
  Sleep(settle_ms);
  figures->main_kb_per_cycle =
      (ProcessPssMb(pid) - main_before) * 1024 / cycles;
  figures->tree_kb_per_cycle = (TreeMb(pid) - tree_before) * 1024 / cycles;
  for (const auto& [renderer, kb] : bench::RendererPrivateKb(pid)) {
    const auto before = renderers_before.find(renderer);
    if (before != renderers_before.end()) {
      figures->renderer_kb_per_cycle[renderer] =
          static_cast<double>(kb - before->second) / cycles;
    }
  }
  return true;
}

bool BrowserTabCycles(const std::filesystem::path& home,
                      const std::string& url,
                      int warm_up,
                      int cycles,
                      int settle_ms,
                      Figures* figures) {
  bench::ChildProgram browser;
  // The start-up trace names each page's renderer.
  if (!browser.Start({PENNYLOOM_BINARY_PATH, "--disable-gpu",
                      "--startup-timeline", "--url=" + url},
                     home, bench::BrowserEnvironment(home),
                     bench::BrowserLogPath(home)) ||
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
  const bool ok =
      MeasureCycles(browser.pid(), warm_up, cycles, settle_ms, cycle, figures);
  figures->renderer_roles = bench::RendererRoles(bench::BrowserLogPath(home));
  kill(browser.pid(), SIGTERM);
  browser.WaitForExit(std::chrono::seconds(30));
  return ok;
}

bool BareViewCycles(const std::filesystem::path& working_dir,
                    const std::string& url,
                    int warm_up,
                    int cycles,
                    int settle_ms,
                    Figures* figures) {
  bench::ChildProgram bare;
  if (!bench::StartBareProgram(&bare, url, working_dir))
    return false;
  Sleep(settle_ms);
  const auto cycle = [&](int) {
    bare.WriteLine("open");
    if (!bare.WaitForLine("page-loaded ", std::chrono::seconds(60)))
      return false;
    Sleep(500);
    bare.WriteLine("close");
    Sleep(200);
    return true;
  };
  const bool ok =
      MeasureCycles(bare.pid(), warm_up, cycles, settle_ms, cycle, figures);
  bare.WriteLine("quit");
  bare.WaitForExit(std::chrono::seconds(30));
  return ok;
}

int RunTabCycles(int argc, char** argv) {
  const int runs = bench::IntSwitch(argc, argv, "runs", 3);
  const int cycles = std::max(1, bench::IntSwitch(argc, argv, "cycles", 100));
  const int warm_up = bench::IntSwitch(argc, argv, "warm-up", 10);
  const int settle_ms = bench::IntSwitch(argc, argv, "settle-ms", 3000);
  bench::ScratchDir scratch("growth-benchmark");
  bench::PageServer server(ProductPage());
  if (!server.ok()) {
    fprintf(stderr, "could not serve the page\n");
    return 1;
  }
  const std::string url = server.PageUrl();
  printf("%d runs of each program, alternating; %d cycles after %d\n", runs,
         cycles, warm_up);
  std::vector<double> main_kb[2], tree_kb[2];
  // Lasting renderers' growth by role, per program.
  std::map<std::string, std::vector<double>> renderer_kb[2];
  for (int run = 0; run < runs; ++run) {
    for (int turn = 0; turn < 2; ++turn) {
      const int who = (run + turn) % 2;  // 0 the browser, 1 the bare program
      Figures figures;
      bool ok;
      if (who == 0) {
        const std::filesystem::path home =
            scratch.path() / ("home-" + std::to_string(run));
        std::filesystem::create_directories(home);
        ok = BrowserTabCycles(home, url, warm_up, cycles, settle_ms, &figures);
        std::filesystem::remove_all(home);
      } else {
        ok = BareViewCycles(scratch.path(), url, warm_up, cycles, settle_ms,
                            &figures);
      }
      const char* name = who == 0 ? "browser" : "bare program";
      if (!ok) {
        fprintf(stderr, "run %d: the %s did not finish its cycles\n", run,
                name);
        continue;
      }
      main_kb[who].push_back(figures.main_kb_per_cycle);
      tree_kb[who].push_back(figures.tree_kb_per_cycle);
      printf(
          "  run %d  %-12s main process %+7.1f KB/cycle, tree %+7.1f "
          "KB/cycle\n",
          run, name, figures.main_kb_per_cycle, figures.tree_kb_per_cycle);
      if (!figures.renderer_kb_per_cycle.empty()) {
        printf("         lasting renderers' private memory, KB/cycle:");
        for (const auto& [renderer, kb] : figures.renderer_kb_per_cycle) {
          const std::string role =
              who == 0 ? bench::ProcessRole(renderer, 0, figures.renderer_roles)
                       : "renderer";
          printf(" %s %+.1f;", role.c_str(), kb);
          renderer_kb[who][role].push_back(kb);
        }
        printf("\n");
      }
      fflush(stdout);
    }
  }
  for (int who = 0; who < 2; ++who) {
    if (main_kb[who].empty())
      continue;
    printf("%-12s median: main process %+7.1f KB/cycle, tree %+7.1f KB/cycle\n",
           who == 0 ? "browser" : "bare program", bench::Median(main_kb[who]),
           bench::Median(tree_kb[who]));
  }
  // Each lasting renderer of the browser beside the bare program's.
  const auto bare = renderer_kb[1].find("renderer");
  for (const auto& [role, kbs] : renderer_kb[0]) {
    printf("lasting renderer %-12s median %+7.1f KB/cycle", role.c_str(),
           bench::Median(kbs));
    if (bare != renderer_kb[1].end() && !bare->second.empty())
      printf("  (bare program's renderer %+7.1f)", bench::Median(bare->second));
    printf("\n");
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
