// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// The page that times round trips between a page and its program, shared by
// the bridge benchmark (cefQuery) and the yardstick (a web-channel slot), so
// that both run the very same loop.
#ifndef PENNYLOOM_BENCH_TIMED_ROUND_TRIP_PAGE_H_
#define PENNYLOOM_BENCH_TIMED_ROUND_TRIP_PAGE_H_

#include <string>

namespace bench {

// |call_function| is a JavaScript function(done) that makes one round trip
// and calls done() with the answer; |start_expression| runs the loop once the
// page can call (it gets |run| to call). The page reports the mean time of
// one round trip over the timed calls, in microseconds, with |report|:
// a JavaScript function(text).
//
// The calls follow one another (each starts from the previous answer), and
// the loop times them all at once: timers in pages are coarse (100 us), so a
// single call can't be timed.
inline std::string RoundTripPage(int warm_up,
                                 int calls,
                                 const std::string& call_function,
                                 const std::string& report_function,
                                 const std::string& start_expression) {
  return "<!doctype html><html><head><title>round trips</title></head><body>"
         "<script>\n"
         "var call = " +
         call_function +
         ";\n"
         "var report = " +
         report_function +
         ";\n"
         "function loop(n, done) {\n"
         "  var k = 0;\n"
         "  (function next() { call(function() {\n"
         "    if (++k < n) next(); else done();\n"
         "  }); })();\n"
         "}\n"
         "function run() {\n"
         "  loop(" +
         std::to_string(warm_up) +
         ", function() {\n"
         "    var start = performance.now();\n"
         "    loop(" +
         std::to_string(calls) +
         ", function() {\n"
         "      var us = (performance.now() - start) * 1000 / " +
         std::to_string(calls) +
         ";\n"
         "      report('round-trip-us ' + us.toFixed(1));\n"
         "    });\n"
         "  });\n"
         "}\n" +
         start_expression +
         ";\n"
         "</script></body></html>\n";
}

}  // namespace bench

#endif  // PENNYLOOM_BENCH_TIMED_ROUND_TRIP_PAGE_H_
