#include "pennyloom/browser/data/kept_writes_file.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace client::kept_writes_file {

namespace {

constexpr char kFirstLine[] = "pennyloom kept history writes 1";
// Longer names are no run names of ours.
constexpr size_t kMaxRunNameLength = 64;
// Log prefixes of a kept write's failures (its own were not kept).
constexpr char kKeptWriteError[] = "PENNYLOOM-HISTORY: A kept write failed";

uint64_t Checksum(const char* data, size_t size) {
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof(text), "%016llx",
                static_cast<unsigned long long>(value));
  return text;
}

void AppendBytes(std::string* out, const std::string& bytes) {
  *out += std::to_string(bytes.size()) + "\n" + bytes + "\n";
}

// Reads the text line by line and length by length; any surprise fails.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  size_t position() const { return position_; }
  bool AtEnd() const { return position_ == text_.size(); }

  // The words of the next line, split at single spaces.
  bool Line(std::vector<std::string>* words) {
    const size_t end = text_.find('\n', position_);
    if (end == std::string::npos) {
      return false;
    }
    words->clear();
    size_t start = position_;
    while (true) {
      const size_t space = text_.find(' ', start);
      if (space == std::string::npos || space > end) {
        words->push_back(text_.substr(start, end - start));
        break;
      }
      words->push_back(text_.substr(start, space - start));
      start = space + 1;
    }
    position_ = end + 1;
    return true;
  }

  // |count| bytes and the line end after them.
  bool Bytes(uint64_t count, std::string* bytes) {
    if (count >= text_.size() - position_ || text_[position_ + count] != '\n') {
      return false;
    }
    bytes->assign(text_, position_, count);
    position_ += count + 1;
    return true;
  }

  // Whether |count| items of at least |min_bytes| each could still follow.
  bool Fits(uint64_t count, size_t min_bytes) const {
    return count <= (text_.size() - position_) / min_bytes;
  }

 private:
  const std::string& text_;
  size_t position_ = 0;
};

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
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

bool ParseValue(Reader& reader, BoundValue* value) {
  std::vector<std::string> words;
  if (!reader.Line(&words) || words.size() != 2) {
    return false;
  }
  if (words[0] == "int") {
    int64_t number = 0;
    if (!ParseNumber(words[1], &number)) {
      return false;
    }
    *value = number;
    return true;
  }
  uint64_t length = 0;
  std::string text;
  if (words[0] != "text" || !ParseNumber(words[1], &length) ||
      !reader.Bytes(length, &text)) {
    return false;
  }
  *value = std::move(text);
  return true;
}

bool ParseStatement(Reader& reader, HistoryStatement* statement) {
  std::vector<std::string> words;
  uint64_t value_count = 0;
  uint64_t sql_length = 0;
  if (!reader.Line(&words) || words.size() != 3 || words[0] != "statement" ||
      !ParseNumber(words[1], &value_count) ||
      !ParseNumber(words[2], &sql_length) ||
      !reader.Bytes(sql_length, &statement->sql) ||
      !reader.Fits(value_count, sizeof("int 0"))) {
    return false;
  }
  statement->values.resize(value_count);
  for (BoundValue& value : statement->values) {
    if (!ParseValue(reader, &value)) {
      return false;
    }
  }
  return true;
}

bool ParseWrite(Reader& reader,
                const std::vector<std::string>& words,
                QueuedWrite* write) {
  uint64_t statement_count = 0;
  if (words.size() != 4 || words[0] != "write" || !IsRunName(words[1]) ||
      !ParseNumber(words[2], &write->number) || write->number < 1 ||
      !ParseNumber(words[3], &statement_count) || statement_count == 0 ||
      !reader.Fits(statement_count, sizeof("statement 0 0"))) {
    return false;
  }
  write->run = words[1];
  write->write.statements.resize(statement_count);
  for (HistoryStatement& statement : write->write.statements) {
    if (!ParseStatement(reader, &statement)) {
      return false;
    }
  }
  write->write.prepare_error = kKeptWriteError;
  write->write.step_error = kKeptWriteError;
  return true;
}

}  // namespace

std::string Format(const std::deque<QueuedWrite>& writes) {
  std::string text = std::string(kFirstLine) + "\n";
  for (const QueuedWrite& queued : writes) {
    text += "write " + queued.run + " " + std::to_string(queued.number) + " " +
            std::to_string(queued.write.statements.size()) + "\n";
    for (const HistoryStatement& statement : queued.write.statements) {
      text += "statement " + std::to_string(statement.values.size()) + " ";
      AppendBytes(&text, statement.sql);
      for (const BoundValue& value : statement.values) {
        if (const auto* number = std::get_if<int64_t>(&value)) {
          text += "int " + std::to_string(*number) + "\n";
        } else {
          text += "text ";
          AppendBytes(&text, std::get<std::string>(value));
        }
      }
    }
  }
  const uint64_t checksum = Checksum(text.data(), text.size());
  text += "end " + std::to_string(writes.size()) + " " + Hex(checksum) + "\n";
  return text;
}

bool Parse(const std::string& text, std::vector<QueuedWrite>* writes) {
  writes->clear();
  Reader reader(text);
  std::vector<std::string> words;
  if (!reader.Line(&words) || reader.position() != sizeof(kFirstLine) ||
      text.compare(0, sizeof(kFirstLine) - 1, kFirstLine) != 0) {
    return false;
  }
  std::vector<QueuedWrite> read;
  while (true) {
    const size_t line_start = reader.position();
    if (!reader.Line(&words)) {
      return false;
    }
    if (!words.empty() && words[0] == "end") {
      uint64_t count = 0;
      if (words.size() != 3 || !ParseNumber(words[1], &count) ||
          count != read.size() ||
          words[2] != Hex(Checksum(text.data(), line_start)) ||
          !reader.AtEnd()) {
        return false;
      }
      *writes = std::move(read);
      return true;
    }
    QueuedWrite write;
    if (!ParseWrite(reader, words, &write)) {
      return false;
    }
    read.push_back(std::move(write));
  }
}

}  // namespace client::kept_writes_file
