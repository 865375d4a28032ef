/*
 * Queues notices for the user under one mutex, from any thread, and wakes a window to show them.
 * Reports go through Add, which drops a repeated key, stores the text and, when a callback is set,
 * posts RunShowCallback to the UI thread. Notices that come before that stay queued, and
 * SetShowCallback posts for them. Logging, posting and the callback itself run outside the lock.
 */
#include "pennyloom/browser/data/data_notices.h"

#include <mutex>
#include <set>
#include <utility>

#include "include/base/cef_bind.h"
#include "include/base/cef_callback.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace client::data_notices {

namespace {

struct State {
  std::mutex mutex;
  std::vector<std::string> pending;
  // Keys of what was told in this run, so each is told once.
  std::set<std::string> told;
  ShowCallback show;
  // True from the posting of RunShowCallback until it starts, so that several notices in a row
  // share one task.
  bool show_posted = false;
};

State& GetState() {
  // Never deleted, so a thread that still reports while the process exits finds it whole.
  static State* state = new State();
  return *state;
}

void RunShowCallback() {
  ShowCallback show;
  {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Cleared before the callback runs, so that a notice added while it shows the earlier ones
    // posts a new task.
    state.show_posted = false;
    // Copied to be called after the lock is released: the callback takes the texts with
    // TakePending, which locks the same non-recursive mutex.
    show = state.show;
  }
  if (show) {
    show();
  }
}

// Queues |text| unless |key| was told before, and lets the window know.
void Add(const std::string& key, const std::string& text) {
  State& state = GetState();
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.told.insert(key).second) {
      return;
    }
    state.pending.push_back(text);
    post = state.show && !state.show_posted;
    state.show_posted = state.show_posted || post;
  }
  LOG(WARNING) << "PENNYLOOM-DATA: Telling the user: " << text;
  // If the task is refused, show_posted must not stay set, or no later notice would post again.
  if (post && !CefPostTask(TID_UI, base::BindOnce(&RunShowCallback))) {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.show_posted = false;
  }
}

}  // namespace

void ReportFileSetAside(const DataFileWords& words,
                        const std::string& file,
                        const std::string& aside,
                        bool kept_readable_part) {
  ReportFileRepaired(
      words.what, file, aside,
      kept_readable_part
          ? "could not be read in full: its readable part is kept, what "
            "followed it is not."
          : "could not be read: it starts afresh, without " + words.lost +
                ". " + words.remedy);
}

void ReportFileRepaired(const std::string& what,
                        const std::string& file,
                        const std::string& aside,
                        const std::string& what_happened) {
  std::string text = what + " (" + file + ") " + what_happened;
  text += aside.empty() ? " The damaged file could not be moved aside."
                        : " The old file is kept at " + aside + ".";
  text += " Nothing else was changed.";
  // The key includes the aside name: the same file damaged again and moved to another name is told
  // again, while a repeat with the same name is dropped even if its text differs.
  Add("aside:" + file + ":" + aside, text);
}

void ReportSavesFailing() {
  Add("saves-failing",
      "Your data can't be saved: the disk may be full or read-only. History "
      "and bookmarks wait and are saved when there is room again; other "
      "changes show as not saved.");
}

void ReportHistoryNotKept(const std::string& path) {
  Add("history-not-kept", "History and bookmarks are not being kept: " + path +
                              " can't be opened or written.");
}

void ReportWaitingWritesNotKept() {
  Add("waiting-not-kept",
      "Changes to your history and bookmarks are waiting to be saved, and "
      "can't be kept on disk either: they are lost if Pennyloom quits before "
      "there is room again. Make room on the disk before you quit.");
}

std::vector<std::string> TakePending() {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  return std::exchange(state.pending, {});
}

void SetShowCallback(ShowCallback show) {
  State& state = GetState();
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.show = std::move(show);
    // Catches up on notices queued before the window came; a null |show| posts nothing.
    post = state.show && !state.pending.empty() && !state.show_posted;
    state.show_posted = state.show_posted || post;
  }
  if (post && !CefPostTask(TID_UI, base::BindOnce(&RunShowCallback))) {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.show_posted = false;
  }
}

void ResetForTesting() {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.pending.clear();
  state.told.clear();
  state.show = nullptr;
  state.show_posted = false;
}

}  // namespace client::data_notices
