#ifndef PENNYLOOM_BROWSER_DATA_HISTORY_DB_CARRY_OVER_H_
#define PENNYLOOM_BROWSER_DATA_HISTORY_DB_CARRY_OVER_H_

#include <chrono>
#include <cstdint>
#include <string>

struct sqlite3;

// A History.db set aside as damaged still holds rows that read: they go
// into the new History.db that takes its place, so that damage loses only
// what no longer reads.
namespace client::history_db_carry_over {

// What of a set-aside database went into its successor.
struct Carried {
  int64_t visits = 0;
  int64_t bookmarks = 0;
  int64_t closed_tabs = 0;
  int64_t omnibar_inputs = 0;
  // Why rows that still read may have stayed behind in the old file.
  enum class Shortfall {
    kNone,
    // Reading them took longer than the time given.
    kTimeUp,
    // The new database or the disk could not take them (a full disk).
    kNotTaken,
  };
  Shortfall shortfall = Shortfall::kNone;

  int64_t Total() const {
    return visits + bookmarks + closed_tabs + omnibar_inputs;
  }
};

// The suffix of the folders the reading copies are made in, beside |aside|.
inline constexpr char kCopiesSuffix[] = ".carrying-";

// Carries every row that still reads from the database set aside at
// |aside|, with its log at |aside| + "-wal", into |into|: an open
// History.db with its tables, which takes them with the ids they had. Either
// file may be missing or no regular file (a folder stood in History.db's
// place: what its log holds is read). Reads copies of them made beside
// |aside|, never the set-aside files, which stay as they were. A row the
// browser would not write (an address it never keeps, a value of another
// type, a text past the bounds of its writes) is left out; a damaged page
// loses only the rows on it. Gives up at |deadline|, keeping what it
// carried.
Carried CarryOver(const std::string& aside,
                  sqlite3* into,
                  std::chrono::steady_clock::time_point deadline);

// Removes the reading copies that a run which ended while it carried rows
// over left beside |db_path|.
void RemoveLeftCopies(const std::string& db_path);

}  // namespace client::history_db_carry_over

#endif  // PENNYLOOM_BROWSER_DATA_HISTORY_DB_CARRY_OVER_H_
