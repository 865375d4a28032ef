// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// The page bridge's round trip against its yardstick: a page makes 200
// untimed and then 2,000 timed sequential cefQuery calls that a message
// router handler answers; the bare Qt WebEngine program makes as many calls
// of a web-channel slot that returns a value. Runs of the two alternate;
// the medians of the runs' mean round trips and their ratio are printed.
//
// Run (needs a display): scripts/with-display.sh
//   build/bench/bridge_round_trip_benchmark [--runs=7] [--round-trips=2000]
//   [--warm-up=200]

#include <cstdio>
#include <string>
#include <vector>

#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/wrapper/cef_helpers.h"
#include "include/wrapper/cef_message_router.h"
#include "timed/bench_process.h"
#include "timed/round_trip_page.h"

namespace {

constexpr char kEngineChildSwitch[] = "engine-child";
constexpr char kResultPrefix[] = "round-trip-us ";

// The engine side of one run: a browser on the round-trip page and a
// handler that answers every query with its request.
class RoundTripClient : public CefClient,
                        public CefLifeSpanHandler,
                        public CefRequestHandler,
                        public CefMessageRouterBrowserSide::Handler {
 public:
  RoundTripClient()
      : router_(CefMessageRouterBrowserSide::Create(CefMessageRouterConfig())) {
    router_->AddHandler(this, false);
  }

  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override {
    return router_->OnProcessMessageReceived(browser, frame, source_process,
                                             message);
  }
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request,
                      bool user_gesture,
                      bool is_redirect) override {
    router_->OnBeforeBrowse(browser, frame);
    return false;
  }
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    router_->OnBeforeClose(browser);
    router_->RemoveHandler(this);
    CefQuitMessageLoop();
  }

  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    const std::string text = request.ToString();
    if (text.rfind("result:", 0) == 0) {
      printf("%s\n", text.substr(7).c_str());
      fflush(stdout);
      callback->Success(CefString());
      browser->GetHost()->CloseBrowser(true);
      return true;
    }
    callback->Success(request);
    return true;
  }

 private:
  CefRefPtr<CefMessageRouterBrowserSide> router_;
  IMPLEMENT_REFCOUNTING(RoundTripClient);
};

int RunEngineChild(int argc, char** argv) {
  const int calls = bench::IntSwitch(argc, argv, "round-trips", 2000);
  const int warm_up = bench::IntSwitch(argc, argv, "warm-up", 200);
  bench::ScratchDir scratch("bridge-round-trip");
  const std::filesystem::path page = scratch.path() / "round_trips.html";
  bench::WriteTextFile(
      page, bench::RoundTripPage(
                warm_up, calls,
                "function(done) { cefQuery({request: 'ping', onSuccess: "
                "function(answer) { done(answer); }, onFailure: "
                "function(code, message) { report('failed ' + message); }}); "
                "}",
                "function(text) { cefQuery({request: 'result:' + text}); }",
                "run()"));

  CefMainArgs main_args(argc, argv);
  CefSettings settings;
  CefString(&settings.root_cache_path) = (scratch.path() / "cache").string();
  if (!CefInitialize(main_args, settings, nullptr, nullptr))
    return 2;
  CefWindowInfo window_info;
  window_info.bounds = CefRect(0, 0, 1024, 768);
  CefBrowserHost::CreateBrowser(window_info, new RoundTripClient(),
                                "file://" + page.string(), CefBrowserSettings(),
                                nullptr, nullptr);
  CefRunMessageLoop();
  CefShutdown();
  return 0;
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
  if (bench::HasSwitch(argc, argv, kEngineChildSwitch))
    return RunEngineChild(argc, argv);

  const int runs = bench::IntSwitch(argc, argv, "runs", 7);
  const std::string calls =
      std::to_string(bench::IntSwitch(argc, argv, "round-trips", 2000));
  const std::string warm_up =
      std::to_string(bench::IntSwitch(argc, argv, "warm-up", 200));
  const std::filesystem::path dir = bench::ExecutableDir();
  const std::vector<std::string> bridge = {
      (dir / "bridge_round_trip_benchmark").string(),
      std::string("--") + kEngineChildSwitch, "--disable-gpu",
      "--round-trips=" + calls, "--warm-up=" + warm_up};
  const std::vector<std::string> yardstick = {
      (dir / "bare_webengine").string(), "--disable-gpu",
      "--round-trips=" + calls, "--warm-up=" + warm_up};
  bench::ScratchDir scratch("bridge-round-trip-runs");

  printf("%d runs of %s timed round trips after %s untimed, alternating\n",
         runs, calls.c_str(), warm_up.c_str());
  std::vector<double> bridge_us, yardstick_us;
  for (int run = 0; run < runs; ++run) {
    // Alternate which program goes first, so that neither always runs on a
    // machine the other just warmed.
    for (int turn = 0; turn < 2; ++turn) {
      const bool bridge_turn = (run + turn) % 2 == 0;
      const double us =
          RunOnce(bridge_turn ? bridge : yardstick, scratch.path());
      if (us <= 0) {
        fprintf(stderr, "run %d: %s gave no result\n", run,
                bridge_turn ? "the bridge" : "the yardstick");
        continue;
      }
      (bridge_turn ? bridge_us : yardstick_us).push_back(us);
      printf("  run %d  %-28s %8.1f us\n", run,
             bridge_turn ? "cefQuery round trip" : "web-channel slot call", us);
      fflush(stdout);
    }
  }
  const double bridge_median = bench::Median(bridge_us);
  const double yardstick_median = bench::Median(yardstick_us);
  printf(
      "\nMedian round trip: cefQuery %.1f us, web-channel slot call %.1f us; "
      "ratio %.2f\n",
      bridge_median, yardstick_median,
      yardstick_median > 0 ? bridge_median / yardstick_median : 0.0);
  return bridge_us.empty() || yardstick_us.empty() ? 1 : 0;
}
