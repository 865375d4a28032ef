#include "pennyloom/browser/data/kept_writes_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

#include "include/base/cef_logging.h"

namespace client::kept_writes_file {

namespace {

constexpr char kFirstLine[] = "pennyloom kept history writes 2";
// Longer names are no run names of ours.
constexpr size_t kMaxRunNameLength = 64;
// Every line but a text's is short: a write's run, number and kind, a
// field's name and type and number.
constexpr size_t kMaxLineLength = 256;
// The file is read and written in pieces of this size.
constexpr size_t kChunkSize = 64 * 1024;

constexpr uint64_t kChecksumSeed = 14695981039346656037ull;

void AddToChecksum(uint64_t* checksum, std::string_view bytes) {
  uint64_t hash = *checksum;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  *checksum = hash;
}

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof(text), "%016llx",
                static_cast<unsigned long long>(value));
  return text;
}

// |count| bytes of |fd| from |offset| into |buffer|; false unless all of
// them were there.
bool ReadAt(int fd, uint64_t offset, size_t count, char* buffer) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = pread(fd, buffer + done, count - done,
                              static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

// The words of a line, split at single spaces.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t start = 0;
  while (true) {
    const size_t space = line.find(' ', start);
    words.push_back(line.substr(start, space - start));
    if (space == std::string::npos) {
      return words;
    }
    start = space + 1;
  }
}

// Only the number's own spelling: no sign on unsigned ones, no leading
// zeros, nothing after.
template <typename Number>
bool ParseNumber(const std::string& word, Number* number) {
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, *number);
  return error == std::errc() && stop == end && std::to_string(*number) == word;
}

bool IsRunName(const std::string& name) {
  if (name.empty() || name.size() > kMaxRunNameLength) {
    return false;
  }
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

// Reads the file from a place on, line by line and length by length, in
// pieces; with a checksum, adds every byte it goes past to it.
class Cursor {
 public:
  Cursor(int fd, uint64_t offset, uint64_t end)
      : fd_(fd), offset_(offset), end_(end) {}

  uint64_t offset() const { return offset_; }
  void set_checksum(uint64_t* checksum) { checksum_ = checksum; }

  void Seek(uint64_t offset) {
    offset_ = offset;
    buffer_.clear();
    start_ = 0;
  }

  // The next line, without its line end.
  bool Line(std::string* line) {
    line->clear();
    std::string_view available;
    while (Peek(&available)) {
      const size_t end = available.find('\n');
      const size_t length =
          end == std::string_view::npos ? available.size() : end;
      if (line->size() + length > kMaxLineLength) {
        return false;
      }
      line->append(available.substr(0, length));
      if (end != std::string_view::npos) {
        Consume(length + 1);
        return true;
      }
      Consume(length);
    }
    return false;
  }

  // |count| bytes and the line end after them; the first |keep| of them
  // into |*bytes|, the rest only gone past.
  bool Bytes(uint64_t count, uint64_t keep, std::string* bytes) {
    bytes->clear();
    if (count >= end_ - offset_) {
      return false;
    }
    keep = std::min(keep, count);
    bytes->reserve(keep);
    uint64_t left = count;
    std::string_view available;
    while (left > 0 && Peek(&available)) {
      const size_t length = std::min<uint64_t>(available.size(), left);
      const uint64_t kept = bytes->size();
      if (kept < keep) {
        bytes->append(
            available.substr(0, std::min<uint64_t>(length, keep - kept)));
      }
      Consume(length);
      left -= length;
    }
    if (left > 0 || !Peek(&available) || available[0] != '\n') {
      return false;
    }
    Consume(1);
    return true;
  }

 private:
  // The bytes read ahead from |offset_| on; reads the next piece when none
  // is left. False at the end or when the file can't be read.
  bool Peek(std::string_view* available) {
    if (start_ == buffer_.size()) {
      const uint64_t remaining = end_ - offset_;
      if (remaining == 0) {
        return false;
      }
      buffer_.resize(std::min<uint64_t>(kChunkSize, remaining));
      start_ = 0;
      if (!ReadAt(fd_, offset_, buffer_.size(), buffer_.data())) {
        buffer_.clear();
        return false;
      }
    }
    *available = std::string_view(buffer_).substr(start_);
    return true;
  }

  void Consume(size_t count) {
    if (checksum_) {
      AddToChecksum(checksum_, std::string_view(buffer_).substr(start_, count));
    }
    start_ += count;
    offset_ += count;
  }

  const int fd_;
  uint64_t offset_;
  const uint64_t end_;
  std::string buffer_;
  size_t start_ = 0;
  uint64_t* checksum_ = nullptr;
};

// Whether a field's line (split into |words|) names |field| and its type.
bool IsFieldLine(const std::vector<std::string>& words,
                 const HistoryWriteField& field) {
  return words.size() == 3 && words[0] == field.name &&
         words[1] == (field.is_text ? "text" : "int");
}

// Reads the value of |field|, whose line (split into |words|) was read.
bool ParseField(Cursor& cursor,
                const std::vector<std::string>& words,
                const HistoryWriteField& field,
                BoundValue* value) {
  if (!field.is_text) {
    int64_t number = 0;
    if (!ParseNumber(words[2], &number)) {
      return false;
    }
    *value = number;
    return true;
  }
  // A title is cut as the browser cuts one it writes (one byte past the
  // bound shows whether the cut falls inside a character), and only that
  // much of it is held; every other text is refused past its bound.
  const uint64_t limit =
      field.is_title ? kMaxKeptTextBytes : kMaxHistoryTextBytes;
  const uint64_t keep =
      field.is_title ? kMaxHistoryTitleBytes + 1 : kMaxHistoryTextBytes;
  uint64_t length = 0;
  std::string text;
  if (!ParseNumber(words[2], &length) || length > limit ||
      !cursor.Bytes(length, keep, &text)) {
    return false;
  }
  if (field.is_title) {
    CutToTitleLength(&text);
  }
  *value = std::move(text);
  return true;
}

// Reads one write whose first line (split into |words|) was read: its kind
// must be one the browser makes, with exactly that kind's fields. The fields
// tell which of the kinds of that name it is (see FindHistoryWriteKinds).
bool ParseWrite(Cursor& cursor,
                const std::vector<std::string>& words,
                QueuedWrite* write) {
  if (words.size() != 4 || words[0] != "write" || !IsRunName(words[1]) ||
      !ParseNumber(words[2], &write->number) || write->number < 1) {
    return false;
  }
  std::vector<HistoryWriteKind> kinds = FindHistoryWriteKinds(words[3]);
  write->run = words[1];
  write->write.fields.clear();
  std::string line;
  for (size_t i = 0; !kinds.empty(); ++i) {
    for (HistoryWriteKind kind : kinds) {
      if (HistoryWriteFields(kind).size() == i) {
        write->write.kind = kind;
        return true;
      }
    }
    if (!cursor.Line(&line)) {
      return false;
    }
    const std::vector<std::string> field_words = Words(line);
    std::erase_if(kinds, [&](HistoryWriteKind kind) {
      return !IsFieldLine(field_words, HistoryWriteFields(kind)[i]);
    });
    if (kinds.empty() ||
        !ParseField(cursor, field_words, HistoryWriteFields(kinds[0])[i],
                    &write->write.fields.emplace_back())) {
      return false;
    }
  }
  return false;
}

}  // namespace

struct Reader::State {
  Cursor cursor;
};

Reader::Reader() = default;

Reader::~Reader() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

Reader::Opened Reader::Open(const std::string& path) {
  file_util::ReadResult opened = file_util::ReadResult::kUnreadable;
  size_t size = 0;
  fd_ = file_util::OpenDataFile(path, &opened, &size);
  if (fd_ < 0) {
    return opened == file_util::ReadResult::kMissing ? Opened::kMissing
                                                     : Opened::kDamaged;
  }
  Cursor cursor(fd_, 0, size);
  uint64_t checksum = kChecksumSeed;
  cursor.set_checksum(&checksum);
  std::string line;
  if (!cursor.Line(&line) || line != kFirstLine) {
    return Opened::kDamaged;
  }
  writes_start_ = cursor.offset();
  QueuedWrite write;
  while (true) {
    const uint64_t before_line = checksum;
    const uint64_t line_start = cursor.offset();
    if (!cursor.Line(&line)) {
      return Opened::kDamaged;
    }
    const std::vector<std::string> words = Words(line);
    if (words[0] == "end") {
      size_t count = 0;
      if (words.size() != 3 || !ParseNumber(words[1], &count) ||
          count != count_ || words[2] != Hex(before_line) ||
          cursor.offset() != size) {
        return Opened::kDamaged;
      }
      writes_end_ = line_start;
      break;
    }
    if (!ParseWrite(cursor, words, &write)) {
      return Opened::kDamaged;
    }
    if (write.write.kind == HistoryWriteKind::kAddVisit) {
      largest_visit_id_ =
          std::max(largest_visit_id_, AddedVisitId(write.write));
    }
    ++count_;
  }
  left_ = count_;
  next_ = std::make_unique<State>(State{{fd_, writes_start_, writes_end_}});
  return Opened::kWhole;
}

bool Reader::Next(QueuedWrite* write) {
  if (left_ == 0) {
    return false;
  }
  std::string line;
  Cursor& cursor = next_->cursor;
  if (!cursor.Line(&line) || !ParseWrite(cursor, Words(line), write)) {
    LOG(ERROR) << "PENNYLOOM-STORAGE: The kept writes changed while they were "
                  "made; "
               << left_ << " of them are left out";
    left_ = 0;
    return false;
  }
  --left_;
  return true;
}

Reader::Position Reader::position() const {
  return {next_ ? next_->cursor.offset() : 0, left_};
}

void Reader::Rewind(const Position& position) {
  if (next_) {
    next_->cursor.Seek(position.offset);
    left_ = position.left;
  }
}

bool Reader::ReadRest(const std::function<bool(std::string_view)>& sink) const {
  if (!next_ || left_ == 0) {
    return true;
  }
  std::string buffer;
  for (uint64_t offset = next_->cursor.offset(); offset < writes_end_;
       offset += buffer.size()) {
    buffer.resize(std::min<uint64_t>(kChunkSize, writes_end_ - offset));
    if (!ReadAt(fd_, offset, buffer.size(), buffer.data()) || !sink(buffer)) {
      return false;
    }
  }
  return true;
}

Writer::Writer(const std::string& path)
    : file_(path), checksum_(kChecksumSeed) {
  Append(std::string(kFirstLine) + "\n");
}

Writer::~Writer() = default;

void Writer::Add(const QueuedWrite& queued) {
  DCHECK(IsWholeHistoryWrite(queued.write));
  const HistoryWrite& write = queued.write;
  Append("write " + queued.run + " " + std::to_string(queued.number) + " " +
         HistoryWriteKindName(write.kind) + "\n");
  const std::vector<HistoryWriteField>& fields = HistoryWriteFields(write.kind);
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string name = fields[i].name;
    if (const auto* number = std::get_if<int64_t>(&write.fields[i])) {
      Append(name + " int " + std::to_string(*number) + "\n");
    } else {
      const std::string& text = std::get<std::string>(write.fields[i]);
      Append(name + " text " + std::to_string(text.size()) + "\n");
      Append(text);
      Append("\n");
    }
  }
  ++count_;
}

void Writer::AddRest(const Reader& reader) {
  ok_ = ok_ && reader.ReadRest([this](std::string_view piece) {
    Append(piece);
    return ok_;
  });
  count_ += reader.left();
}

bool Writer::Commit() {
  const uint64_t checksum = checksum_;
  Append("end " + std::to_string(count_) + " " + Hex(checksum) + "\n");
  Flush();
  return ok_ && file_.Commit();
}

void Writer::Append(std::string_view bytes) {
  AddToChecksum(&checksum_, bytes);
  buffer_.append(bytes);
  if (buffer_.size() >= kChunkSize) {
    Flush();
  }
}

void Writer::Flush() {
  ok_ = ok_ && file_.Append(buffer_);
  buffer_.clear();
}

bool Save(const std::string& path, const HistoryWriteQueue& queue) {
  Writer writer(path);
  if (queue.kept()) {
    writer.AddRest(*queue.kept());
  }
  for (const QueuedWrite& write : queue.pending()) {
    writer.Add(write);
  }
  return writer.Commit();
}

}  // namespace client::kept_writes_file
