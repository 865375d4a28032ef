// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// The web engine's DevTools port, as a benchmark uses it: to have every page
// of a program collect its garbage before memory is read, so that what a
// renderer keeps is told apart from garbage its engine has not collected
// yet. Only benchmarks open the port (QTWEBENGINE_REMOTE_DEBUGGING), bound to
// 127.0.0.1.
#ifndef PENNYLOOM_BENCH_TIMED_DEVTOOLS_PORT_H_
#define PENNYLOOM_BENCH_TIMED_DEVTOOLS_PORT_H_

#include <optional>
#include <string>
#include <vector>

namespace bench {

// A TCP port on 127.0.0.1 that was free a moment ago, or 0.
int FreeLocalPort();

// The environment entry that opens the DevTools port |port| of a Qt
// WebEngine program.
std::string DevToolsPortEnvironment(int port);

// What a page holds after a full collection of its renderer.
struct PageHeap {
  std::string url;
  double script_heap_kb = 0;  // "Runtime.getHeapUsage": usedSize
  int nodes = 0;              // "Memory.getDOMCounters"
};

// Asks every page listed on the DevTools port |port| for a full garbage
// collection of its renderer ("HeapProfiler.collectGarbage"), then for what
// it holds. Returns the pages that answered, or nothing when the page list
// could not be read.
std::optional<std::vector<PageHeap>> CollectGarbageInEveryPage(int port);

}  // namespace bench

#endif  // PENNYLOOM_BENCH_TIMED_DEVTOOLS_PORT_H_
