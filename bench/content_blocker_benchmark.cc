// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// Cost of one request decision with 100,000 listed domains over 8
// categories, for a mix of refused and allowed requests: on one thread, and
// on 4 threads at once while another thread keeps flipping switches and
// site overrides (each flip also rewrites the settings file, as in the
// product).
//
// At the end it prints the throughput of four threads against one thread's,
// from the medians of the repetitions (5 unless asked otherwise).
//
// Run: build/bench/content_blocker_benchmark

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pennyloom/browser/blocker/pennyloom_content_blocker.h"

namespace {

constexpr int kCategories = 8;
constexpr int kListedDomains = 100000;
constexpr int kRequests = 2048;  // a power of two; a page load's worth
constexpr double kRefusedShare = 0.3;

const char* const kCategoryNames[kCategories] = {
    "advertising",  "analytics",      "social",    "fingerprinting",
    "cryptomining", "session_replay", "affiliate", "malvertising"};
const char* const kTlds[] = {"com", "net", "io", "co.uk", "de", "org"};

std::string ListedDomain(int i) {
  return "trk" + std::to_string(i * 7919 % 1000003) + "-" +
         kCategoryNames[i % kCategories] + "." + kTlds[i % 6];
}

struct Fixture {
  std::filesystem::path root;
  std::vector<std::pair<std::string, std::string>> requests;  // url, page
  client::PennyloomContentBlocker* blocker = nullptr;
};

// Writes the rules, points HOME at a scratch folder and initialises the
// process-wide blocker once.
Fixture& GetFixture() {
  static Fixture* fixture = [] {
    auto* f = new Fixture();
    f->root = std::filesystem::temp_directory_path() /
              ("blocker-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(f->root / "home");
    setenv("HOME", (f->root / "home").c_str(), 1);

    std::string rules = "{\"categories\":{";
    for (int c = 0; c < kCategories; ++c) {
      rules += std::string(c ? "," : "") + "\"" + kCategoryNames[c] +
               "\":{\"label\":\"" + kCategoryNames[c] +
               "\",\"blocked_domains\":[";
      bool first = true;
      for (int i = c; i < kListedDomains; i += kCategories) {
        rules += std::string(first ? "" : ",") + "\"" + ListedDomain(i) + "\"";
        first = false;
      }
      rules += "]}";
    }
    rules +=
        "},\"whitelisted_url_prefixes\":[\"googleadservices.com/pagead/aclk\","
        "\"https://www.awin1.com/cread.php\",\"https://click.linksynergy.com/"
        "deeplink\",\"https://go.skimresources.com/?\",\"/ad-unblock/\","
        "\"https://prf.hn/click/\",\"https://redirect.viglink.com/?\","
        "\"https://www.shareasale.com/r.cfm\"]}";
    std::ofstream(f->root / "content-blocker-rules.json") << rules;

    f->blocker = client::PennyloomContentBlocker::GetInstance();
    f->blocker->Initialize(f->root.string());

    // Pages on shop sites; refused requests go to hosts below listed
    // domains, allowed ones to first-party hosts, CDNs and safelisted hosts.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> domain(0, kListedDomains - 1);
    std::uniform_real_distribution<double> share(0, 1);
    const char* const kSubdomains[] = {"", "cdn.", "px.", "ads.eu."};
    const char* const kAllowedHosts[] = {
        "https://www.shop%d.example/assets/app.%d.js",
        "https://images.shop%d.example/p/%d/main.jpg?w=640&h=640",
        "https://static-cdn%d.net/lib/v%d/bundle.min.js",
        "https://fonts.googleapis.com/css2?family=Inter:%d,%d",
        "https://api.shop%d.example/v2/cart?session=%d",
        "https://www.gstatic.com/recaptcha/releases/%d/%d.js"};
    for (int i = 0; i < kRequests; ++i) {
      const int site = i % 500;
      const std::string page = "https://www.shop" + std::to_string(site) +
                               ".example/product/" + std::to_string(i);
      std::string url;
      if (share(random) < kRefusedShare) {
        url = "https://" + std::string(kSubdomains[i % 4]) +
              ListedDomain(domain(random)) + "/collect?v=1&tid=UA-" +
              std::to_string(i) + "&cid=" + std::to_string(random());
      } else {
        char buffer[256];
        snprintf(buffer, sizeof(buffer), kAllowedHosts[i % 6], site, i);
        url = buffer;
      }
      f->requests.emplace_back(url, page);
    }
    std::shuffle(f->requests.begin(), f->requests.end(), random);
    return f;
  }();
  return *fixture;
}

void RunDecisions(benchmark::State& state, Fixture& fixture) {
  size_t i = static_cast<size_t>(state.thread_index()) * 977;
  int64_t refused = 0;
  for (auto _ : state) {
    const auto& [url, page] = fixture.requests[i++ & (kRequests - 1)];
    const bool refuse = fixture.blocker->ShouldBlockRequest(url, page);
    refused += refuse;
    benchmark::DoNotOptimize(refuse);
  }
  state.counters["refused_share"] = benchmark::Counter(
      static_cast<double>(refused) / static_cast<double>(state.iterations()),
      benchmark::Counter::kAvgThreads);
}

void BM_DecisionOneThread(benchmark::State& state) {
  RunDecisions(state, GetFixture());
}
BENCHMARK(BM_DecisionOneThread)->UseRealTime();

// The switches thread flips a category and a site override over and over
// (each flip rewrites the settings file), as a user clicking about would,
// only much faster.
class SwitchFlipper {
 public:
  void Start(client::PennyloomContentBlocker* blocker, int pause_us) {
    running_ = true;
    thread_ = std::thread([this, blocker, pause_us] {
      bool on = false;
      while (running_.load()) {
        blocker->SetCategoryEnabled("malvertising", on);
        blocker->SetSiteEnabled("shop7.example", on);
        on = !on;
        flips_.fetch_add(2);
        if (pause_us)
          std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
      }
      blocker->SetCategoryEnabled("malvertising", true);
      blocker->SetSiteEnabled("shop7.example", true);
    });
  }
  int64_t Stop() {
    running_ = false;
    thread_.join();
    return flips_.exchange(0);
  }

 private:
  std::atomic<bool> running_{false};
  std::atomic<int64_t> flips_{0};
  std::thread thread_;
};

SwitchFlipper g_flipper;

void BM_DecisionFourThreadsWhileFlipping(benchmark::State& state) {
  Fixture& fixture = GetFixture();
  if (state.thread_index() == 0)
    g_flipper.Start(fixture.blocker, static_cast<int>(state.range(0)));
  RunDecisions(state, fixture);
  if (state.thread_index() == 0) {
    const int64_t flips = g_flipper.Stop();
    state.counters["switch_flips"] = static_cast<double>(flips);
  }
}
// Argument: pause between two flips, in microseconds (0: flip without pause).
BENCHMARK(BM_DecisionFourThreadsWhileFlipping)
    ->Arg(0)
    ->Arg(1000)
    ->Threads(4)
    ->UseRealTime();

// For comparison: 4 threads with no switch changes at all.
void BM_DecisionFourThreads(benchmark::State& state) {
  RunDecisions(state, GetFixture());
}
BENCHMARK(BM_DecisionFourThreads)->Threads(4)->UseRealTime();

// Per-decision latency quantiles (each decision timed on its own, so the
// figures include the clock's own cost of some 20 ns).
void BM_DecisionLatencyQuantiles(benchmark::State& state) {
  Fixture& fixture = GetFixture();
  std::vector<int64_t> samples;
  samples.reserve(1 << 20);
  size_t i = 0;
  for (auto _ : state) {
    const auto& [url, page] = fixture.requests[i++ & (kRequests - 1)];
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(fixture.blocker->ShouldBlockRequest(url, page));
    const auto end = std::chrono::steady_clock::now();
    if (samples.size() < samples.capacity())
      samples.push_back((end - start).count());
  }
  std::sort(samples.begin(), samples.end());
  auto quantile = [&](double q) {
    return samples.empty()
               ? 0.0
               : static_cast<double>(
                     samples[static_cast<size_t>(q * (samples.size() - 1))]);
  };
  state.counters["p50_ns"] = quantile(0.5);
  state.counters["p90_ns"] = quantile(0.9);
  state.counters["p99_ns"] = quantile(0.99);
}
BENCHMARK(BM_DecisionLatencyQuantiles)->UseRealTime();

// Hands every report to the display the command line chose
// (--benchmark_format) and keeps each benchmark's median time per decision
// (for threaded runs: wall time over the decisions of all threads).
class MedianReporter : public benchmark::BenchmarkReporter {
 public:
  MedianReporter() : display_(benchmark::CreateDefaultDisplayReporter()) {}

  bool ReportContext(const Context& context) override {
    return display_->ReportContext(context);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    display_->ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
        continue;
      const std::string name = run.run_name.function_name + run.run_name.args;
      medians_[name] = run.GetAdjustedRealTime();
      // CPU time per decision on each thread.
      cpu_medians_[name] = run.GetAdjustedCPUTime();
    }
  }

  void Finalize() override { display_->Finalize(); }

  // The summary goes to |out|: standard output beside the console table,
  // standard error when the display is JSON or CSV, which it would spoil.
  void PrintScaling(FILE* out) const {
    auto one = medians_.find("BM_DecisionOneThread");
    auto four = medians_.find("BM_DecisionFourThreads");
    if (one == medians_.end() || four == medians_.end() || four->second <= 0)
      return;
    fprintf(
        out,
        "\nOne thread: %.0f ns per decision (median). Four threads: %.0f ns "
        "per decision of all threads, %.2fx the throughput of one.\n",
        one->second, four->second, one->second / four->second);
    // On a busy machine the four threads share fewer than four cores; the
    // CPU time of each decision shows whether they slow one another down.
    fprintf(out,
            "CPU time per decision on each thread: %.0f ns with four threads, "
            "%.0f ns alone.\n",
            cpu_medians_.at("BM_DecisionFourThreads"),
            cpu_medians_.at("BM_DecisionOneThread"));
  }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> display_;
  std::map<std::string, double> medians_;
  std::map<std::string, double> cpu_medians_;
};

// Repetitions give medians; five unless the command line asks otherwise.
std::vector<char*> WithDefaultRepetitions(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static char repetitions[] = "--benchmark_repetitions=5";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  bool given = false;
  for (int i = 1; i < argc; ++i)
    given |= std::string_view(argv[i]).starts_with("--benchmark_repetitions");
  if (!given) {
    args.push_back(repetitions);
    args.push_back(aggregates);
  }
  args.push_back(nullptr);
  return args;
}

// Whether the report is the console table (the default).
bool WantsConsoleFormat(int argc, char** argv) {
  constexpr std::string_view kFormat = "--benchmark_format=";
  bool console = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg.starts_with(kFormat))
      console = arg.substr(kFormat.size()) == "console";
  }
  return console;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args = WithDefaultRepetitions(argc, argv);
  int arg_count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&arg_count, args.data());
  GetFixture();
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintScaling(WantsConsoleFormat(argc, argv) ? stdout : stderr);
  benchmark::Shutdown();
  std::filesystem::remove_all(GetFixture().root);
  return 0;
}
