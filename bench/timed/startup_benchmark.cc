// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// Start-up and teardown of the browser against the bare Qt WebEngine
// program, each loading the same local page in its window: from the
// process start to the page's load event, and from the page closing its
// window to the end of the process. The peak PSS of the process tree is
// sampled throughout. Runs of the two alternate; medians and the ratios of
// the medians are printed. The browser starts with a fresh HOME each run.
//
// Run (needs a display): scripts/with-display.sh
//   build/bench/startup_benchmark [--runs=10]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "timed/bench_process.h"

namespace {

struct RunFigures {
  double load_ms = 0;      // start to the page's load event
  double teardown_ms = 0;  // the page closing its window to the exit
  double total_ms = 0;     // start to the exit
  double peak_pss_mb = 0;
};

struct Series {
  std::vector<double> load_ms, teardown_ms, total_ms, peak_pss_mb;
  void Add(const RunFigures& run) {
    load_ms.push_back(run.load_ms);
    teardown_ms.push_back(run.teardown_ms);
    total_ms.push_back(run.total_ms);
    peak_pss_mb.push_back(run.peak_pss_mb);
  }
};

double EpochAfter(const std::string& text) {
  return std::atof(text.c_str());
}

// Starts |argv|, waits for its exit and reads the page's two reports with
// |read_reports| (from the output or from a file).
template <typename ReadReports>
bool RunOnce(const std::vector<std::string>& argv,
             const std::filesystem::path& working_dir,
             const std::vector<std::string>& environment,
             const std::filesystem::path& stderr_file,
             ReadReports read_reports,
             RunFigures* figures) {
  bench::ChildProgram child;
  if (!child.Start(argv, working_dir, environment, stderr_file))
    return false;
  double loaded = 0, closing = 0;
  bool exited = false;
  {
    bench::PeakPssSampler sampler(child.pid(), std::chrono::milliseconds(50));
    exited = read_reports(child, &loaded, &closing) &&
             child.WaitForExit(std::chrono::seconds(60));
    figures->peak_pss_mb = static_cast<double>(sampler.peak_kb()) / 1024;
  }
  if (!exited)
    return false;
  read_reports(child, &loaded, &closing);
  if (loaded <= 0 || closing <= 0)
    return false;
  figures->load_ms = loaded - child.start_epoch_ms();
  figures->teardown_ms = child.exit_epoch_ms() - closing;
  figures->total_ms = child.exit_epoch_ms() - child.start_epoch_ms();
  return true;
}

void PrintLine(const char* what, double browser, double bare) {
  printf("  %-34s %9.1f %9.1f   %5.2f\n", what, browser, bare,
         bare > 0 ? browser / bare : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::IntSwitch(argc, argv, "runs", 10);
  bench::ScratchDir scratch("startup-benchmark");
  const std::filesystem::path page = scratch.path() / "page.html";
  bench::WriteTextFile(page, bench::ReportingPage(/*close=*/true));
  const std::string url = "file://" + page.string();

  printf("%d runs of each program, alternating\n", runs);
  Series browser, bare;
  for (int run = 0; run < runs; ++run) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool browser_turn = (run + turn) % 2 == 0;
      RunFigures figures;
      bool ok = false;
      if (browser_turn) {
        const std::filesystem::path home =
            scratch.path() / ("home-" + std::to_string(run));
        std::filesystem::create_directories(home);
        ok = RunOnce(
            {PENNYLOOM_BINARY_PATH, "--disable-gpu", "--url=" + url}, home,
            bench::BrowserEnvironment(home), bench::BrowserLogPath(home),
            [&home](bench::ChildProgram&, double* loaded, double* closing) {
              // The console file is complete once the process is gone.
              for (const std::string& message :
                   bench::BrowserConsoleMessages(home, "bench:")) {
                if (message.rfind("page-loaded ", 0) == 0)
                  *loaded = EpochAfter(message.substr(12));
                if (message.rfind("page-closing ", 0) == 0)
                  *closing = EpochAfter(message.substr(13));
              }
              return true;
            },
            &figures);
        std::filesystem::remove_all(home);
      } else {
        ok = RunOnce(
            {(bench::ExecutableDir() / "bare_webengine").string(),
             "--disable-gpu", "--url=" + url},
            scratch.path(), {}, {},
            [](bench::ChildProgram& child, double* loaded, double* closing) {
              if (*closing > 0)
                return true;
              std::optional<std::string> line;
              while ((line = child.ReadLine(std::chrono::seconds(60)))) {
                if (line->rfind("page-loaded ", 0) == 0)
                  *loaded = EpochAfter(line->substr(12));
                if (line->rfind("page-closing ", 0) == 0) {
                  *closing = EpochAfter(line->substr(13));
                  return true;
                }
              }
              return false;
            },
            &figures);
      }
      if (!ok) {
        fprintf(stderr, "run %d: %s did not load and close its page\n", run,
                browser_turn ? "the browser" : "the bare program");
        continue;
      }
      (browser_turn ? browser : bare).Add(figures);
      printf(
          "  run %d  %-14s loaded %7.1f ms  closed in %6.1f ms  "
          "peak PSS %6.1f MB\n",
          run, browser_turn ? "browser" : "bare program", figures.load_ms,
          figures.teardown_ms, figures.peak_pss_mb);
      fflush(stdout);
    }
  }
  if (browser.load_ms.empty() || bare.load_ms.empty())
    return 1;

  printf("\nMedians                              browser      bare   ratio\n");
  PrintLine("start to page loaded (ms)", bench::Median(browser.load_ms),
            bench::Median(bare.load_ms));
  PrintLine("window closed to exit (ms)", bench::Median(browser.teardown_ms),
            bench::Median(bare.teardown_ms));
  PrintLine("start to exit (ms)", bench::Median(browser.total_ms),
            bench::Median(bare.total_ms));
  PrintLine("peak PSS of the process tree (MB)",
            bench::Median(browser.peak_pss_mb),
            bench::Median(bare.peak_pss_mb));
  return 0;
}
