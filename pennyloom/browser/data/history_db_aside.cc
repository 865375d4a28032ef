/*
 * Deals with a History.db that can't be used as it stands, and with its SQLite log. FindNoDatabase
 * judges the file before it is opened, SetAside moves it away with its two side files, and Tell
 * puts into words what the carry-over saved. KeepDamagedLogCopy stands apart: it leaves the
 * database where it is and only copies the log, so it has to run before SQLite opens them. File
 * types are checked with lstat, so a symbolic link counts as a link and not as its target.
 */
#include "pennyloom/browser/data/history_db_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "include/base/cef_logging.h"
#include "pennyloom/browser/data/data_notices.h"
#include "pennyloom/browser/data/history_db_log.h"
#include "shared/browser/file_util.h"

namespace client::history_db_aside {

namespace {

using history_db_carry_over::Carried;

constexpr char kWhat[] = "Your history and bookmarks";
constexpr char kLogSuffix[] = "-wal";
constexpr char kSharedMemorySuffix[] = "-shm";
// The names run from ".bad" through ".bad.1" to ".bad.99"; when all are taken, FreeAsideName
// returns empty and SetAside moves nothing.
constexpr int kMaxAsideNames = 100;

bool Exists(const std::string& path) {
  struct stat info;
  // An error other than ENOENT, such as a lack of permission, counts as existing, so that a name
  // is taken as free only when nothing is known to be there.
  return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Whether |path| is a regular file that holds anything.
bool HoldsData(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         info.st_size > 0;
}

// The first of "<db_path>.bad", "<db_path>.bad.1", ... free for the database
// and its two files beside it, so that no earlier copy is written over.
std::string FreeAsideName(const std::string& db_path) {
  for (int copy = 0; copy < kMaxAsideNames; ++copy) {
    const std::string aside =
        db_path + ".bad" + (copy ? "." + std::to_string(copy) : "");
    if (!Exists(aside) && !Exists(aside + kLogSuffix) &&
        !Exists(aside + kSharedMemorySuffix)) {
      return aside;
    }
  }
  return std::string();
}

// Renames |from| to |to| unless something is there already (or |from| is
// gone).
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  // Check and rename are one step in the kernel, so a file that appears after FreeAsideName looked
  // is not overwritten. On failure errno tells the caller whether |from| was missing (ENOENT).
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                   RENAME_NOREPLACE) == 0;
}

void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

std::string Count(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "9 visits, 1 bookmark and 2 recently closed tabs".
std::string ListCarried(const Carried& carried) {
  std::vector<std::string> parts;
  if (carried.visits > 0) {
    parts.push_back(Count(carried.visits, "visit", "visits"));
  }
  if (carried.bookmarks > 0) {
    parts.push_back(Count(carried.bookmarks, "bookmark", "bookmarks"));
  }
  if (carried.closed_tabs > 0) {
    parts.push_back(Count(carried.closed_tabs, "recently closed tab",
                          "recently closed tabs"));
  }
  if (carried.omnibar_inputs > 0) {
    parts.push_back(Count(carried.omnibar_inputs, "typed address or search",
                          "typed addresses and searches"));
  }
  std::string list;
  for (size_t i = 0; i < parts.size(); ++i) {
    // With three parts, i = 1 adds ", " and i = 2, the last, adds " and "; a single part gets no
    // separator because i == 0 is tested first.
    list += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return list;
}

std::string Reason(Why why, bool anything_carried) {
  switch (why) {
    case Why::kDamaged:
      return anything_carried ? "could not be read in full"
                              : "could not be read";
    case Why::kEmpty:
      return "was found empty, though Pennyloom had kept your history in it";
    case Why::kMissing:
      return "was gone, though its log of recent changes was still there";
  }
  return std::string();
}

std::string Shortfall(Carried::Shortfall shortfall) {
  switch (shortfall) {
    case Carried::Shortfall::kNone:
      return std::string();
    case Carried::Shortfall::kTimeUp:
      return " Reading all of it took too long: what was not carried over "
             "is only in the old file.";
    case Carried::Shortfall::kNotTaken:
      return " The disk had no room for all of it: what was not carried "
             "over is only in the old file.";
  }
  return std::string();
}

}  // namespace

std::optional<Why> FindNoDatabase(const std::string& db_path,
                                  const std::vector<std::string>& run_signs) {
  const std::string log = db_path + kLogSuffix;
  struct stat info;
  // errno is tested before HoldsData, whose own lstat may overwrite it. A failure other than
  // ENOENT gives none, since it does not show that the database is gone.
  if (lstat(db_path.c_str(), &info) != 0) {
    // Opening would make a new database and drop the log with its changes.
    return errno == ENOENT && HoldsData(log) ? std::optional(Why::kMissing)
                                             : std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    return Why::kDamaged;
  }
  // Only the size is looked at: a file with unreadable content passes here, and its damage shows
  // when SQLite reads it.
  if (info.st_size > 0) {
    return std::nullopt;
  }
  // SQLite writes a database's first page as it opens it: an empty one is
  // new only at the first start.
  bool ran_before = HoldsData(log);
  // One sign is enough. With no log data and no sign, the empty file is taken for a first start.
  for (const std::string& sign : run_signs) {
    ran_before = ran_before || (!sign.empty() && Exists(sign));
  }
  return ran_before ? std::optional(Why::kEmpty) : std::nullopt;
}

std::string SetAside(const std::string& db_path) {
  const std::string aside = FreeAsideName(db_path);
  struct stat info;
  const bool had_database = lstat(db_path.c_str(), &info) == 0;
  // |info| is filled only when lstat succeeded, so had_database has to be tested first.
  const char* what = !had_database            ? " is gone"
                     : S_ISLNK(info.st_mode)  ? " is a symbolic link"
                     : !S_ISREG(info.st_mode) ? " is not a regular file"
                                              : " is damaged";
  // A missing database is no failure: the name is still used for its log and shared memory. When
  // an existing database can't be moved, its log stays too, as the changes in it belong to that
  // file.
  if (aside.empty() ||
      (had_database && !RenameWithoutReplacing(db_path, aside))) {
    LOG(ERROR) << "PENNYLOOM-STORAGE: " << db_path
               << " is damaged and could not be moved aside";
    return std::string();
  }
  const std::string log = db_path + kLogSuffix;
  // ENOENT only says that there was no log. After any other failure the log must not stay in
  // place, where SQLite would find it by its name.
  if (!RenameWithoutReplacing(log, aside + kLogSuffix) && errno != ENOENT) {
    // Never replayed into the new database.
    file_util::MoveDamagedFileAside(log);
  }
  const std::string shared_memory = db_path + kSharedMemorySuffix;
  if (!RenameWithoutReplacing(shared_memory, aside + kSharedMemorySuffix) &&
      errno != ENOENT) {
    // An index of the log, rebuilt from it: it holds nothing of its own.
    unlink(shared_memory.c_str());
  }
  // One flush after the renames covers them all, as they are in the same folder.
  SyncFolderOf(db_path);
  LOG(WARNING) << "PENNYLOOM-DATA: " << db_path << what << "; moved it to "
               << aside << (had_database ? "" : " (its log only)");
  return aside;
}

void Tell(Why why, const std::string& aside, const Carried& carried) {
  std::string what_happened = Reason(why, carried.Total() > 0);
  // With kDamaged, 9 visits and 1 bookmark, the text starts "could not be read in full: what still
  // read of it was carried over" and lists "9 visits and 1 bookmark".
  if (carried.Total() > 0) {
    what_happened +=
        ": what still read of it was carried over into a new "
        "History.db (" +
        ListCarried(carried) + "); what no longer read is lost." +
        Shortfall(carried.shortfall);
  } else if (carried.shortfall == Carried::Shortfall::kNotTaken) {
    // Unlike the text below, this one does not promise that new visits are kept, as the disk has
    // just refused rows.
    what_happened +=
        ", and the disk had no room to carry over what still reads of it: it "
        "starts afresh, without your earlier history, bookmarks and recently "
        "closed tabs. They are only in the old file.";
  } else {
    what_happened +=
        ": it starts afresh, without your earlier history, bookmarks and "
        "recently closed tabs. New visits and bookmarks are kept from now on.";
  }
  // For kMissing only the log was moved, so the notice names "<aside>-wal" as the old file. An
  // empty |aside| stays empty: with the suffix added, the notice would name a file that does not
  // exist.
  const bool log_only = why == Why::kMissing && !aside.empty();
  data_notices::ReportFileRepaired(kWhat, "History.db",
                                   log_only ? aside + kLogSuffix : aside,
                                   what_happened);
}

void KeepDamagedLogCopy(const std::string& db_path) {
  const std::string log = db_path + kLogSuffix;
  if (!HoldsData(log)) {
    return;
  }
  const history_db_log::Reading reading = history_db_log::Read(log);
  if (!reading.drops_changes) {
    return;
  }
  // Copied and not moved, because SQLite still needs the log in place to read the changes before
  // the damage.
  const std::string copy = file_util::CopyDamagedFileAside(log);
  LOG(WARNING) << "PENNYLOOM-STORAGE: History.db's log is damaged; opening "
                  "drops "
               << reading.lost_commits
               << " transactions saved after the damage; "
               << (copy.empty() ? "could not copy it" : "copied it to " + copy);
  // The count can be 0 although changes are dropped, and the notice then gives no number: 3 gives
  // "3 changes saved in it", 0 gives "changes saved in it".
  const std::string changes =
      reading.lost_commits > 0
          ? Count(reading.lost_commits, "change", "changes") + " saved in it"
          : "changes saved in it";
  data_notices::ReportFileRepaired(
      kWhat, "History.db-wal", copy,
      "was left damaged when Pennyloom last stopped: " + changes +
          " after the damage could not be read, so the last visits, "
          "bookmarks or closed tabs before it stopped may be missing.");
}

}  // namespace client::history_db_aside
