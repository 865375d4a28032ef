// Dumps of the running process: a forked copy of the process aborts, and
// the system writes its core as its core pattern says.

#ifndef CEFQT_CORE_DUMP_WITHOUT_CRASHING_H_
#define CEFQT_CORE_DUMP_WITHOUT_CRASHING_H_

#include <functional>
#include <string>

namespace cefqt {

// What became of one dump's process.
struct DumpOutcome {
  int pid = 0;
  // The signal that ended it; 0 when it exited instead (with |exit_code|).
  int signal = 0;
  int exit_code = 0;
  // The system wrote the core (or handed it to its core program).
  bool core_dumped = false;
  // The process's working folder: where a relative core pattern puts it.
  std::string folder;
  // The system's core pattern, as read when the process ended.
  std::string core_pattern;
};

// The folder dumps are made in: "<temporary folder>/<program>-dumps".
std::string DumpFolder();
// For tests: another folder, and an observer told of each outcome (on the
// thread that waited for the dump's process).
void SetDumpFolderForTesting(const std::string& folder);
void SetDumpObserverForTesting(
    std::function<void(const DumpOutcome&)> observer);

}  // namespace cefqt

#endif  // CEFQT_CORE_DUMP_WITHOUT_CRASHING_H_
