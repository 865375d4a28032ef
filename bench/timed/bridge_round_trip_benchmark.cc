// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// The page bridge's round trip as the product's pages live it, against its
// yardstick. A product page ("pennyloom:") of a browser served by the
// product's own client handler, whose router holds every handler the browser
// registers in their real order, makes 200 untimed and then 2,000 timed
// sequential cefQuery calls of one of three kinds:
//   (a) a bridge action: {"action":"echo","value":7};
//   (b) a query answered by the last handler of the chain, one added after
//       all of the browser's, so that every real handler declines it first;
//   (c) a query no handler takes, answered "The query has been canceled".
// The bare Qt WebEngine program makes as many calls of a web-channel slot
// that returns its argument. The four programs take turns in every run; the
// medians of the runs' mean round trips and their ratios are printed, and
// beside them the median of each run's own ratio.
//
// Run (needs a display): scripts/with-display.sh
//   build/bench/bridge_round_trip_benchmark [--runs=5] [--round-trips=2000]
//   [--warm-up=200]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_command_line.h"
#include "include/cef_scheme.h"
#include "include/cef_stream.h"
#include "include/wrapper/cef_helpers.h"
#include "include/wrapper/cef_message_router.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "pennyloom/browser/app/client_app_delegates_browser.h"
#include "pennyloom/browser/app/main_context_impl.h"
#include "pennyloom/browser/client/default_client_handler.h"
#include "shared/browser/client_app_browser.h"
#include "shared/browser/main_message_loop_std.h"
#include "timed/bench_process.h"
#include "timed/round_trip_page.h"

namespace {

constexpr char kRouterChildSwitch[] = "router-child";
constexpr char kResultPrefix[] = "round-trip-us ";
constexpr char kPageHost[] = "bench";
constexpr char kLastHandlerPrefix[] = "bench-last:";
// Every path, against the yardstick's web-channel call.
constexpr double kTargetRatio = 1.5;

// The three kinds of query, as the child is told with --path=.
struct QueryPath {
  const char* name;
  const char* label;
  const char* request;
  bool answered_by_failure;
};

const QueryPath kPaths[] = {
    {"action", "(a) bridge action \"echo\"", R"({"action":"echo","value":7})",
     false},
    {"last", "(b) last handler of the chain", "bench-last:ping", false},
    {"unhandled", "(c) unhandled query", "bench-nobody:ping", true},
};

const QueryPath* FindPath(const std::string& name) {
  for (const QueryPath& path : kPaths) {
    if (name == path.name)
      return &path;
  }
  return nullptr;
}

std::string PathSwitch(int argc, char** argv) {
  const std::string prefix = "--path=";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(prefix, 0) == 0)
      return arg.substr(prefix.size());
  }
  return std::string();
}

// Serves the one page from memory.
class PageFactory : public CefSchemeHandlerFactory {
 public:
  explicit PageFactory(std::string page) : page_(std::move(page)) {}

  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefFrame> frame,
                                       const CefString& scheme_name,
                                       CefRefPtr<CefRequest> request) override {
    return new CefStreamResourceHandler(
        "text/html", CefStreamReader::CreateForData(
                         const_cast<char*>(page_.data()), page_.size()));
  }

 private:
  const std::string page_;
  IMPLEMENT_REFCOUNTING(PageFactory);
};

// Answers the queries of path (b); added after the browser's own handlers.
class LastHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    if (request.ToString().rfind(kLastHandlerPrefix, 0) != 0)
      return false;
    callback->Success(request);
    return true;
  }
};

// The product's client handler of its pages, with the page's result read
// from its title.
class BenchClient : public client::DefaultClientHandler,
                    public CefDisplayHandler {
 public:
  BenchClient() : client::DefaultClientHandler(/*use_alloy_style=*/true) {
    set_track_as_other_browser(false);
  }

  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override {
    const std::string text = title.ToString();
    if (text.rfind(kResultPrefix, 0) != 0 && text.rfind("failed", 0) != 0)
      return;
    printf("%s\n", text.c_str());
    fflush(stdout);
    browser->GetHost()->CloseBrowser(true);
  }
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    client::DefaultClientHandler::OnAfterCreated(browser);
    message_router()->AddHandler(&last_handler_, /*first=*/false);
  }
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    message_router()->RemoveHandler(&last_handler_);
    client::DefaultClientHandler::OnBeforeClose(browser);
    CefQuitMessageLoop();
  }

 private:
  LastHandler last_handler_;
  IMPLEMENT_REFCOUNTING(BenchClient);
};

std::string RoundTripScript(const QueryPath& path, int warm_up, int calls) {
  const std::string request = std::string("'") + path.request + "'";
  const std::string on_failure =
      path.answered_by_failure
          ? "function() { done(); }"
          : "function(code, message) { report('failed ' + message); }";
  return bench::RoundTripPage(
      warm_up, calls,
      "function(done) { cefQuery({request: " + request +
          ", onSuccess: function(answer) { done(answer); }, onFailure: " +
          on_failure + "}); }",
      "function(text) { document.title = text; }", "run()");
}

int RunRouterChild(int argc, char** argv) {
  const QueryPath* path = FindPath(PathSwitch(argc, argv));
  if (!path)
    return 2;
  const int calls = bench::IntSwitch(argc, argv, "round-trips", 2000);
  const int warm_up = bench::IntSwitch(argc, argv, "warm-up", 200);
  bench::ScratchDir scratch("bridge-round-trip");

  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(argc, argv);
  CefRefPtr<CefApp> app = client::CreateClientAppBrowser();
  int result = 0;
  {
    // As the product's main sets it up: the window manager quits through it
    // when the last browser has gone.
    client::MainMessageLoopStd message_loop;
    client::MainContextImpl context(command_line, true);
    CefSettings settings;
    context.PopulateSettings(&settings);
    CefString(&settings.root_cache_path) = (scratch.path() / "cache").string();
    CefMainArgs main_args(argc, argv);
    if (!context.Initialize(main_args, settings, app, nullptr))
      return 2;
    CefRegisterSchemeHandlerFactory(
        "pennyloom", kPageHost,
        new PageFactory(RoundTripScript(*path, warm_up, calls)));
    CefWindowInfo window_info;
    window_info.bounds = CefRect(0, 0, 1024, 768);
    CefBrowserHost::CreateBrowser(
        window_info, new BenchClient(),
        std::string("pennyloom://") + kPageHost + "/round_trips.html",
        CefBrowserSettings(), nullptr, nullptr);
    message_loop.Run();
    context.Shutdown();
  }
  return result;
}

// One run of |argv|; the mean round trip it reports, or a negative value.
double RunOnce(const std::vector<std::string>& argv,
               const std::filesystem::path& working_dir) {
  bench::ChildProgram child;
  if (!child.Start(argv, working_dir))
    return -1;
  std::optional<std::string> result =
      child.WaitForLine(kResultPrefix, std::chrono::seconds(120));
  child.WaitForExit(std::chrono::seconds(20));
  return result ? std::atof(result->c_str()) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::HasSwitch(argc, argv, kRouterChildSwitch))
    return RunRouterChild(argc, argv);

  const int runs = bench::IntSwitch(argc, argv, "runs", 5);
  const std::string calls =
      std::to_string(bench::IntSwitch(argc, argv, "round-trips", 2000));
  const std::string warm_up =
      std::to_string(bench::IntSwitch(argc, argv, "warm-up", 200));
  const std::filesystem::path dir = bench::ExecutableDir();

  // The yardstick first, then the three paths.
  struct Program {
    std::string label;
    std::vector<std::string> argv;
    std::vector<double> us;
    // The mean round trip of each run, 0 for a run that gave none.
    std::vector<double> us_by_run;
  };
  std::vector<Program> programs;
  programs.push_back({"web-channel slot call (yardstick)",
                      {(dir / "bare_webengine").string(), "--disable-gpu",
                       "--round-trips=" + calls, "--warm-up=" + warm_up},
                      {}});
  for (const QueryPath& path : kPaths) {
    programs.push_back({path.label,
                        {(dir / "bridge_round_trip_benchmark").string(),
                         std::string("--") + kRouterChildSwitch,
                         "--disable-gpu", std::string("--path=") + path.name,
                         "--round-trips=" + calls, "--warm-up=" + warm_up},
                        {}});
  }
  bench::ScratchDir scratch("bridge-round-trip-runs");

  printf("%d runs of %s timed round trips after %s untimed, interleaved\n",
         runs, calls.c_str(), warm_up.c_str());
  for (int run = 0; run < runs; ++run) {
    // Each run starts with another program, so that none always runs on a
    // machine another just warmed.
    for (size_t turn = 0; turn < programs.size(); ++turn) {
      Program& program = programs[(run + turn) % programs.size()];
      const double us = RunOnce(program.argv, scratch.path());
      program.us_by_run.push_back(us > 0 ? us : 0);
      if (us <= 0) {
        fprintf(stderr, "run %d: %s gave no result\n", run,
                program.label.c_str());
        continue;
      }
      program.us.push_back(us);
      printf("  run %d  %-36s %8.1f us\n", run, program.label.c_str(), us);
      fflush(stdout);
    }
  }

  const double yardstick = bench::Median(programs[0].us);
  printf(
      "\nMedian round trip (ratio to the yardstick; median of the runs' "
      "own ratios):\n");
  bool complete = !programs[0].us.empty();
  double worst_ratio = 0;
  for (const Program& program : programs) {
    const double median = bench::Median(program.us);
    complete = complete && !program.us.empty();
    // Each run's ratio compares programs that ran minutes apart at most, so
    // it follows a load that changes over the session better.
    std::vector<double> run_ratios;
    for (int run = 0; run < runs; ++run) {
      const double yardstick_us = programs[0].us_by_run[run];
      const double us = program.us_by_run[run];
      if (yardstick_us > 0 && us > 0)
        run_ratios.push_back(us / yardstick_us);
    }
    printf("  %-36s %8.1f us  %.2fx  %.2fx\n", program.label.c_str(), median,
           yardstick > 0 ? median / yardstick : 0.0,
           run_ratios.empty() ? 0.0 : bench::Median(run_ratios));
    if (yardstick > 0)
      worst_ratio = std::max(worst_ratio, median / yardstick);
  }
  printf(
      "Target: a round trip at most %.1fx a web-channel call: slowest path "
      "%.2fx: %s\n",
      kTargetRatio, worst_ratio,
      worst_ratio <= kTargetRatio ? "met" : "NOT met");
  return complete ? 0 : 1;
}
