#ifndef PENNYLOOM_BROWSER_DATA_HISTORY_DB_ASIDE_H_
#define PENNYLOOM_BROWSER_DATA_HISTORY_DB_ASIDE_H_

#include <optional>
#include <string>
#include <vector>

#include "pennyloom/browser/data/history_db_carry_over.h"

// History.db set aside as damaged: the file goes aside whatever it is, with
// its log and shared-memory files, and the user hears what of it was
// carried over into the new one. And a log a crash left damaged is copied
// aside before SQLite drops its changes.
namespace client::history_db_aside {

// Why History.db was set aside.
enum class Why {
  // SQLite could not read it, or it was no file (a folder, a FIFO, a link).
  kDamaged,
  // It was empty where the browser had kept history before.
  kEmpty,
  // It was gone, and its log was still there.
  kMissing,
};

// What stands in History.db's place at |db_path| that SQLite would open as
// a new, empty database, losing what was there: no regular file, an empty
// file where the browser had run before (a log holding changes beside it,
// or any of |run_signs|, files an earlier run left), or no file beside a log
// that holds changes. None when it is a database to open (or a first
// start).
std::optional<Why> FindNoDatabase(const std::string& db_path,
                                  const std::vector<std::string>& run_signs);

// Moves History.db at |db_path| aside as "<db_path>.bad" (or the next free
// name), and its "-wal" and "-shm" beside the copy as "<aside>-wal" and
// "<aside>-shm": SQLite opens the copy as it was, and never replays the log
// into a new database. Returns the name the database went to (where its
// log went, when it was gone), or empty when it could not be moved.
std::string SetAside(const std::string& db_path);

// Tells the user, once, that History.db was set aside as |aside| (empty:
// it could not be moved) because of |why|, and what of it |carried| over.
void Tell(Why why,
          const std::string& aside,
          const history_db_carry_over::Carried& carried);

// Before History.db at |db_path| opens: when its log, left by a run that
// did not close it, is damaged so that SQLite would drop changes saved in
// it, the log is copied aside ("<db_path>-wal.bad") and the user told how
// many changes are lost. SQLite then opens what reads of it.
void KeepDamagedLogCopy(const std::string& db_path);

}  // namespace client::history_db_aside

#endif  // PENNYLOOM_BROWSER_DATA_HISTORY_DB_ASIDE_H_
