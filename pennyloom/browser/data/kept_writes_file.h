#ifndef PENNYLOOM_BROWSER_DATA_KEPT_WRITES_FILE_H_
#define PENNYLOOM_BROWSER_DATA_KEPT_WRITES_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "pennyloom/browser/data/history_write_queue.h"
#include "shared/browser/file_util.h"

// The file beside History.db that keeps the writes still waiting when the
// browser quits, for the next start to make. Plain text: each write is its
// kind and its fields by name (see history_writes), never a statement; every
// text is length-prefixed (so any bytes go through unescaped), and a checksum
// of everything comes last. A file cut short or changed reads as damaged,
// never as fewer or other writes; so does one naming a kind or a field the
// browser doesn't know, or a file of statements an older version kept. The
// older shapes of a kind this format has had (see HistoryWriteKind) are read
// and made as they were meant.
//
//   pennyloom kept history writes 2
//   write <run> <number> <kind>
//   <field> int <value>
//   <field> text <length>
//   <text>
//   end <write count> <FNV-1a 64 of all the bytes before this line, hex>
//
// The fields of a write are its kind's, all of them, in their order. The file
// is read and written a write at a time, never whole: it may hold many.
namespace client::kept_writes_file {

// Reads a kept file: through once at Open, checking it whole, then a write at
// a time as the writes are made.
class Reader {
 public:
  enum class Opened { kMissing, kWhole, kDamaged };

  // Where the next write starts, to read the writes from there again (a
  // transaction that could not be kept).
  struct Position {
    uint64_t offset = 0;
    size_t left = 0;
  };

  Reader();
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Opens |path| and reads it through: kWhole when it is one whole file of
  // this format whose every write the browser knows. A file that is no
  // regular file is damaged, unread.
  Opened Open(const std::string& path);

  // How many writes the file holds, and how many are not read yet.
  size_t count() const { return count_; }
  size_t left() const { return left_; }
  // The largest id of a visit the file adds, 0 for none: no new visit may
  // get it (see PennyloomHistoryManager::AddVisit).
  int64_t largest_visit_id() const { return largest_visit_id_; }

  // Reads the next write; false when none is left, or when the file no
  // longer reads as it did (logged; the writes left are then forgotten).
  bool Next(QueuedWrite* write);

  Position position() const;
  // Where the first write starts.
  Position start() const { return {writes_start_, count_}; }
  void Rewind(const Position& position);

  // Hands the writes not read yet, as the file holds them, to |sink| piece
  // by piece; false when the file can't be read or |sink| refuses a piece.
  bool ReadRest(const std::function<bool(std::string_view)>& sink) const;

 private:
  struct State;

  int fd_ = -1;
  size_t count_ = 0;
  size_t left_ = 0;
  int64_t largest_visit_id_ = 0;
  // Where the first write starts and where the end line does.
  uint64_t writes_start_ = 0;
  uint64_t writes_end_ = 0;
  // Where the writes are read as they are made.
  std::unique_ptr<State> next_;
};

// Writes a kept file, a write at a time; nothing reaches |path| until
// Commit.
class Writer {
 public:
  explicit Writer(const std::string& path);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Add(const QueuedWrite& write);
  // Adds the writes |reader| has not read yet, as its file holds them.
  void AddRest(const Reader& reader);
  // Ends the file and puts it in place; false when any part could not be
  // written (the old file then stays as it was).
  bool Commit();

 private:
  void Append(std::string_view bytes);
  void Flush();

  file_util::AtomicFileWriter file_;
  std::string buffer_;
  uint64_t checksum_;
  size_t count_ = 0;
  bool ok_ = true;
};

// Keeps every write waiting in |queue| in the file at |path|, in order: the
// kept writes not made yet, then this run's own.
bool Save(const std::string& path, const HistoryWriteQueue& queue);

}  // namespace client::kept_writes_file

#endif  // PENNYLOOM_BROWSER_DATA_KEPT_WRITES_FILE_H_
