// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// Start-up and teardown of the browser against the bare Qt WebEngine
// program, each loading the same local page in its window: from the
// process start to the page's load event, and from the user's close of the
// window (its close button, through the window manager's message) to the
// end of the process. The peak PSS of the process tree is
// sampled throughout. Runs of the programs alternate; medians and the ratios
// of the medians are printed. The browser starts with a fresh HOME each run.
//
// Other browsers (peers) may be measured alongside, start to page loaded
// only: each --peer names one and gives its command line, in which {url}
// stands for the page's address. A peer runs with a fresh HOME each run,
// with --disable-gpu handed to its Qt WebEngine as the others get it, and
// is ended once its page has loaded.
//
// The page is served over HTTP from this program, so that it is the same
// page for every program and peers can report its load with a request.
//
// Run (needs a display): scripts/with-display.sh
//   build/bench/startup_benchmark [--runs=10]
//       [--peer=falkon:"falkon --private-browsing {url}"]
//       [--peer=qutebrowser:"qutebrowser --temp-basedir {url}"]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "timed/bench_process.h"
#include "timed/page_server.h"
#include "timed/user_close.h"

namespace {

constexpr const char* kReportPath = bench::PageServer::kReportPath;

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

// A browser measured alongside: its name and its command line, split into
// words, with "{url}" where the page's address goes.
struct Peer {
  std::string name;
  std::vector<std::string> argv;
  Series series;
};

double EpochAfter(const std::string& text) {
  return std::atof(text.c_str());
}

// Starts |argv|, waits for the page's report of its load with
// |read_loaded| (from the output or from a file), closes the window as a
// user does and waits for the exit.
template <typename ReadLoaded>
bool RunOnce(const std::vector<std::string>& argv,
             const std::filesystem::path& working_dir,
             const std::vector<std::string>& environment,
             const std::filesystem::path& stderr_file,
             ReadLoaded read_loaded,
             RunFigures* figures) {
  bench::ChildProgram child;
  if (!child.Start(argv, working_dir, environment, stderr_file))
    return false;
  double loaded = 0, closing = 0;
  bool exited = false;
  {
    bench::PeakPssSampler sampler(child.pid(), std::chrono::milliseconds(50));
    const auto deadline = bench::Clock::now() + std::chrono::seconds(60);
    while ((loaded = read_loaded(child)) <= 0 &&
           bench::Clock::now() < deadline) {
    }
    if (loaded > 0)
      closing = bench::CloseWindowAsUser(child.pid(), std::chrono::seconds(10));
    exited = closing > 0 && child.WaitForExit(std::chrono::seconds(60));
    figures->peak_pss_mb = static_cast<double>(sampler.peak_kb()) / 1024;
  }
  if (!exited) {
    child.Kill();
    return false;
  }
  figures->load_ms = loaded - child.start_epoch_ms();
  figures->teardown_ms = child.exit_epoch_ms() - closing;
  figures->total_ms = child.exit_epoch_ms() - child.start_epoch_ms();
  return true;
}

// Starts a peer on the page, waits for the page's report of its load, then
// ends the peer.
bool RunPeerOnce(const Peer& peer,
                 const std::string& url,
                 const std::filesystem::path& home,
                 bench::PageServer* server,
                 RunFigures* figures) {
  std::vector<std::string> argv;
  for (const std::string& word : peer.argv) {
    std::string arg = word;
    const size_t at = arg.find("{url}");
    if (at != std::string::npos)
      arg.replace(at, 5, url);
    argv.push_back(arg);
  }
  server->ForgetReports();
  // The same Chromium switch as the browser and the bare program get; and,
  // as they do, no sandbox for a root process (Chromium refuses to start).
  std::vector<std::string> environment = bench::BrowserEnvironment(home);
  environment.push_back("QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu");
  if (geteuid() == 0)
    environment.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
  bench::ChildProgram child;
  if (!child.Start(argv, home, environment, home / "peer.log")) {
    return false;
  }
  double loaded = 0;
  {
    bench::PeakPssSampler sampler(child.pid(), std::chrono::milliseconds(50));
    const auto deadline = bench::Clock::now() + std::chrono::seconds(60);
    while (bench::Clock::now() < deadline &&
           (loaded = server->loaded_epoch_ms()) <= 0) {
      // Drains the peer's output while waiting.
      child.ReadLine(std::chrono::milliseconds(5));
    }
    figures->peak_pss_mb = static_cast<double>(sampler.peak_kb()) / 1024;
  }
  if (child.pid() > 0)
    kill(child.pid(), SIGTERM);
  child.WaitForExit(std::chrono::seconds(15));
  if (loaded <= 0)
    return false;
  figures->load_ms = loaded - child.start_epoch_ms();
  return true;
}

// "name:command words" (the command as one argument, split at spaces), with
// the program looked up in PATH.
bool ParsePeer(const std::string& text, Peer* peer) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0)
    return false;
  peer->name = text.substr(0, colon);
  std::istringstream words(text.substr(colon + 1));
  std::string word;
  while (words >> word)
    peer->argv.push_back(word);
  if (peer->argv.empty())
    return false;
  if (peer->argv[0].find('/') == std::string::npos) {
    const char* path = getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
      const std::filesystem::path candidate =
          std::filesystem::path(folder) / peer->argv[0];
      if (access(candidate.c_str(), X_OK) == 0) {
        peer->argv[0] = candidate.string();
        return true;
      }
    }
    return false;
  }
  return access(peer->argv[0].c_str(), X_OK) == 0;
}

std::vector<std::string> PeerSwitches(int argc, char** argv) {
  const std::string prefix = "--peer=";
  std::vector<std::string> values;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
      values.push_back(argv[i] + prefix.size());
  }
  return values;
}

// Start to the page's load, against the bare program's.
constexpr double kTargetLoadRatio = 1.2;

void PrintLine(const char* what, double browser, double bare) {
  printf("  %-34s %9.1f %9.1f   %5.2f\n", what, browser, bare,
         bare > 0 ? browser / bare : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::IntSwitch(argc, argv, "runs", 10);
  std::vector<Peer> peers;
  for (const std::string& text : PeerSwitches(argc, argv)) {
    Peer peer;
    if (!ParsePeer(text, &peer)) {
      fprintf(stderr,
              "--peer=%s: expected name:command with {url}, the program "
              "installed; the peer is left out\n",
              text.c_str());
      continue;
    }
    peers.push_back(std::move(peer));
  }

  bench::ScratchDir scratch("startup-benchmark");
  bench::PageServer server(bench::ReportingPage(kReportPath));
  if (!server.ok()) {
    fprintf(stderr, "could not serve the page on 127.0.0.1\n");
    return 1;
  }
  const std::string url = server.PageUrl();

  const int programs = 2 + static_cast<int>(peers.size());
  printf("%d runs of each program, alternating\n", runs);
  Series browser, bare;
  for (int run = 0; run < runs; ++run) {
    for (int turn = 0; turn < programs; ++turn) {
      // 0 the browser, 1 the bare program, 2 and on the peers; the first
      // program of a run moves on by one each run.
      const int program = (run + turn) % programs;
      const std::filesystem::path home =
          scratch.path() /
          ("home-" + std::to_string(run) + "-" + std::to_string(program));
      std::filesystem::create_directories(home);
      RunFigures figures;
      bool ok = false;
      std::string name;
      if (program == 0) {
        name = "browser";
        ok = RunOnce(
            {PENNYLOOM_BINARY_PATH, "--disable-gpu", "--url=" + url}, home,
            bench::BrowserEnvironment(home), bench::BrowserLogPath(home),
            [&home](bench::ChildProgram& child) {
              // Drains the browser's output while waiting.
              child.ReadLine(std::chrono::milliseconds(20));
              const std::vector<std::string> loads =
                  bench::BrowserConsoleMessages(home, "bench:page-loaded ");
              return loads.empty() ? 0.0 : EpochAfter(loads.front());
            },
            &figures);
      } else if (program == 1) {
        name = "bare program";
        ok = RunOnce(
            {(bench::ExecutableDir() / "bare_webengine").string(),
             "--disable-gpu", "--url=" + url},
            scratch.path(), {}, {},
            [](bench::ChildProgram& child) {
              const std::optional<std::string> line =
                  child.WaitForLine("page-loaded ", std::chrono::seconds(60));
              return line ? EpochAfter(*line) : -1.0;
            },
            &figures);
      } else {
        Peer& peer = peers[program - 2];
        name = peer.name;
        ok = RunPeerOnce(peer, url, home, &server, &figures);
      }
      std::filesystem::remove_all(home);
      if (!ok) {
        fprintf(stderr, "run %d: %s did not load its page%s\n", run,
                name.c_str(),
                program < 2 ? " and end at its window's close" : "");
        continue;
      }
      if (program == 0)
        browser.Add(figures);
      else if (program == 1)
        bare.Add(figures);
      else
        peers[program - 2].series.Add(figures);
      if (program < 2) {
        printf(
            "  run %d  %-14s loaded %7.1f ms  closed in %6.1f ms  "
            "peak PSS %6.1f MB\n",
            run, name.c_str(), figures.load_ms, figures.teardown_ms,
            figures.peak_pss_mb);
      } else {
        printf("  run %d  %-14s loaded %7.1f ms  peak PSS %6.1f MB\n", run,
               name.c_str(), figures.load_ms, figures.peak_pss_mb);
      }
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
  const double load_ratio =
      bench::Median(browser.load_ms) / bench::Median(bare.load_ms);
  printf(
      "Target: start to page loaded at most %.1fx the bare program's: "
      "%.2fx: %s\n",
      kTargetLoadRatio, load_ratio,
      load_ratio <= kTargetLoadRatio ? "met" : "NOT met");
  if (!peers.empty()) {
    printf("\nPeers, start to page loaded (ms)      peer   browser / peer\n");
    for (const Peer& peer : peers) {
      if (peer.series.load_ms.empty()) {
        printf("  %-34s   (no run loaded the page)\n", peer.name.c_str());
        continue;
      }
      const double median = bench::Median(peer.series.load_ms);
      printf("  %-34s %9.1f   %5.2f\n", peer.name.c_str(), median,
             bench::Median(browser.load_ms) / median);
    }
  }
  return 0;
}
