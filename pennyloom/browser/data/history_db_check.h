#ifndef PENNYLOOM_BROWSER_DATA_HISTORY_DB_CHECK_H_
#define PENNYLOOM_BROWSER_DATA_HISTORY_DB_CHECK_H_

#include <functional>
#include <memory>
#include <string>

namespace client {

// SQLite's quick check of History.db's pages ("PRAGMA quick_check"), read
// through a connection of its own. It reads every page: a large database
// takes seconds, so while the browser runs it reads on a file thread, and
// the UI thread only hears the outcome.
class HistoryDbCheck {
 public:
  enum class Outcome { kSound, kDamaged, kUnknown };
  using Done = std::function<void(Outcome)>;

  HistoryDbCheck();
  ~HistoryDbCheck();
  HistoryDbCheck(const HistoryDbCheck&) = delete;
  HistoryDbCheck& operator=(const HistoryDbCheck&) = delete;

  // Checks |path| on a file thread; |done| runs on the UI thread with the
  // outcome, unless the check is cancelled first. False when there is no
  // task loop to post to (then check with CheckNow).
  bool Start(const std::string& path, Done done);

  // Ends a running check and waits (a short, bounded time) until its
  // connection has let go of the file; its outcome is not told.
  void Cancel();

  // Checks |path| on this thread.
  static Outcome CheckNow(const std::string& path);

 private:
  struct State;

  // Opens |path| for reading and checks it; |state|, when given, holds the
  // connection meanwhile, and a cancelled check ends early.
  static Outcome OpenAndCheck(const std::string& path, State* state);
  static void CheckOnFileThread(std::shared_ptr<State> state,
                                const std::string& path,
                                Done done);
  static void TellDone(std::shared_ptr<State> state,
                       Done done,
                       Outcome outcome);

  std::shared_ptr<State> state_;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_HISTORY_DB_CHECK_H_
