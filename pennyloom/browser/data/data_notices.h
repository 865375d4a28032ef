#ifndef PENNYLOOM_BROWSER_DATA_DATA_NOTICES_H_
#define PENNYLOOM_BROWSER_DATA_DATA_NOTICES_H_

#include <functional>
#include <string>
#include <vector>

// What the user is told about their data: a file set aside as damaged, saves
// that fail, storage that can't be opened. The data services report here (on
// any thread, also before a window exists); a window takes the texts and
// shows them. Each is told once per start.
namespace client::data_notices {

// A data file in the user's words: what it holds ("Your profile list"),
// what the user is without when it starts afresh, and what they can do.
struct DataFileWords {
  std::string what;
  std::string lost;
  std::string remedy;
};

// |file| is the file's name; |aside| is where the old file went (empty: it
// could not be moved). |kept_readable_part| says the readable start of the
// file is still used.
void ReportFileSetAside(const DataFileWords& words,
                        const std::string& file,
                        const std::string& aside,
                        bool kept_readable_part);

// A file set aside whose usable parts are all still used: |what_happened|
// says in the user's words what was left out or changed ("was repaired: one
// entry listing a profile again was left out; every other profile is
// kept."). |what| and |aside| as above.
void ReportFileRepaired(const std::string& what,
                        const std::string& file,
                        const std::string& aside,
                        const std::string& what_happened);

// A write failed for want of room or permission: told once per start.
void ReportSavesFailing();

// The history database can't be opened or written at all: told once.
void ReportHistoryNotKept(const std::string& path);

// Writes waiting for the history database could not be kept on disk for the
// next start either: told once.
void ReportWaitingWritesNotKept();

// The texts not taken yet, oldest first; the queue is emptied.
std::vector<std::string> TakePending();

// |show| is called on the UI thread after a notice comes while it is set;
// it takes the notices with TakePending. A window sets itself when it can
// show them and clears (null) when it goes.
using ShowCallback = std::function<void()>;
void SetShowCallback(ShowCallback show);

// Forgets what was told and queued (for a new start in tests).
void ResetForTesting();

}  // namespace client::data_notices

#endif  // PENNYLOOM_BROWSER_DATA_DATA_NOTICES_H_
