#ifndef PENNYLOOM_BROWSER_DATA_HISTORY_WRITES_H_
#define PENNYLOOM_BROWSER_DATA_HISTORY_WRITES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace client {

// Every kind of write the browser makes to the history database. A write is
// data: its kind and its fields. The browser turns it into its own statements
// when it is made, so that one kept on disk over a quit (see
// kept_writes_file) is never code to run.
//
// A visit is changed through the id of its row, which the browser chooses as
// it records the visit (see PennyloomHistoryManager::AddVisit).
enum class HistoryWriteKind {
  kAddVisit,
  kMoveVisit,
  kUpdateVisitTitle,
  kUpdateVisitProductPage,
  kUpdateVisitIdentifierProduct,
  kDeleteVisit,
  kClearVisits,
  kAddClosedTab,
  kDeleteClosedTab,
  kAddOmnibarInput,
  kDeleteOmnibarInputs,
  kAddBookmark,
  kRemoveBookmark,
  // The shapes an earlier version kept these in, under the same names: a
  // file it kept is still made, not set aside. The browser makes no new
  // writes of them.
  // A visit without its row's id: it gets one as it is made.
  kAddVisitWithoutId,
  // The newest visit of an address is changed.
  kMoveNewestVisit,
  kUpdateNewestVisitTitle,
  kUpdateNewestVisitProductPage,
  kUpdateNewestVisitIdentifierProduct,
};

// A field's value, bound to the kind's statements when the write is made (the
// time of a visit is the time it was made, not the time it reached the
// database).
using BoundValue = std::variant<int64_t, std::string>;

// A text field holds at most this much: the longest address the engine
// takes, also for a search or the web application's ids. A write with a
// longer text is refused.
inline constexpr size_t kMaxHistoryTextBytes = 2 * 1024 * 1024;
// A title is cut to this: a page's title has at most 4,096 characters. The
// writes kept on disk are read and made one at a time, so these bounds also
// bound what making them costs.
inline constexpr size_t kMaxHistoryTitleBytes = 16 * 1024;
// An earlier version kept titles (and every text) of up to this much.
inline constexpr size_t kMaxKeptTextBytes = 16 * 1024 * 1024;

struct HistoryWrite {
  HistoryWriteKind kind = HistoryWriteKind::kAddVisit;
  // In the order of the kind's fields (HistoryWriteFields).
  std::vector<BoundValue> fields;
};

// A field of a kind of write: its name in the kept-writes file, and whether
// it holds text (else a number), a title among texts.
struct HistoryWriteField {
  const char* name;
  bool is_text;
  bool is_title = false;
};

// The kind's name in the kept-writes file ("visit.add").
const char* HistoryWriteKindName(HistoryWriteKind kind);
// The kinds named |name|, none when no kind is: a kind and its older shapes,
// told apart by their fields (no kind's fields begin another's of its name).
std::vector<HistoryWriteKind> FindHistoryWriteKinds(std::string_view name);
const std::vector<HistoryWriteField>& HistoryWriteFields(HistoryWriteKind kind);

// Whether |write| has its kind's fields, of their types, its texts within
// kMaxHistoryTextBytes and its titles within kMaxHistoryTitleBytes.
bool IsWholeHistoryWrite(const HistoryWrite& write);

// Cuts |*title| to kMaxHistoryTitleBytes, never inside a UTF-8 character.
void CutToTitleLength(std::string* title);
// Cuts the titles of |*write| (a write of its kind's fields).
void CutHistoryWriteTitles(HistoryWrite* write);

// The id of the row a whole kAddVisit write adds.
int64_t AddedVisitId(const HistoryWrite& write);

// Makes |write| on |db|, all of its statements or none: SQLITE_DONE when it
// is made, else SQLite's result. A write holding what the browser never
// writes (from another program: a closed tab no reopened tab may open, a
// bookmark of no web address, a visit of an address history doesn't
// record) is left out, and answers SQLITE_DONE so that it goes. Failures other
// than a lock held by another connection or a full disk (which the write queue
// deals with) are logged.
int RunHistoryWrite(sqlite3* db, const HistoryWrite& write);

}  // namespace client

#endif  // PENNYLOOM_BROWSER_DATA_HISTORY_WRITES_H_
