#include "pennyloom/browser/data/history_db_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace client::history_db_log {

namespace {

// The log's format, as SQLite documents it: a 32-byte header (magic,
// version, page size, checkpoint sequence, two salts, a checksum of the
// header), then frames of a 24-byte header (page number, the database's
// size in pages for the frame that commits a transaction, the two salts, a
// running checksum) and a page each.
constexpr size_t kHeaderBytes = 32;
constexpr size_t kFrameHeaderBytes = 24;
constexpr uint32_t kMagic = 0x377f0682;
constexpr uint32_t kVersion = 3007000;
// An older generation of the log (before SQLite restarted it from its
// start) has a first salt a little below the header's: each restart adds
// one. Frames of damage have any salts at all.
constexpr uint32_t kStaleSaltWindow = 1u << 24;

uint32_t BigEndian32(const unsigned char* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
         (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]};
}

uint32_t LittleEndian32(const unsigned char* bytes) {
  return (uint32_t{bytes[3]} << 24) | (uint32_t{bytes[2]} << 16) |
         (uint32_t{bytes[1]} << 8) | uint32_t{bytes[0]};
}

struct Checksum {
  uint32_t first = 0;
  uint32_t second = 0;
  bool operator==(const Checksum&) const = default;
};

// SQLite's running checksum over |size| bytes (a multiple of 8), its words
// in the byte order the log's magic number names.
Checksum Continue(Checksum sum,
                  const unsigned char* bytes,
                  size_t size,
                  bool big_endian) {
  for (size_t i = 0; i + 8 <= size; i += 8) {
    const uint32_t a =
        big_endian ? BigEndian32(bytes + i) : LittleEndian32(bytes + i);
    const uint32_t b =
        big_endian ? BigEndian32(bytes + i + 4) : LittleEndian32(bytes + i + 4);
    sum.first += a + sum.second;
    sum.second += b + sum.first;
  }
  return sum;
}

bool ReadAt(int fd, unsigned char* into, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got =
        pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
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

bool IsPageSize(uint32_t size) {
  return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

bool IsAllZero(const unsigned char* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) {
      return false;
    }
  }
  return true;
}

struct Header {
  bool big_endian = false;
  uint32_t page_size = 0;
  uint32_t salt1 = 0;
  uint32_t salt2 = 0;
  Checksum checksum;
};

bool ReadHeader(int fd, Header* header) {
  unsigned char bytes[kHeaderBytes];
  if (!ReadAt(fd, bytes, sizeof(bytes), 0)) {
    return false;
  }
  const uint32_t magic = BigEndian32(bytes);
  if ((magic & ~1u) != kMagic || BigEndian32(bytes + 4) != kVersion ||
      !IsPageSize(BigEndian32(bytes + 8))) {
    return false;
  }
  header->big_endian = (magic & 1) != 0;
  header->page_size = BigEndian32(bytes + 8);
  header->salt1 = BigEndian32(bytes + 16);
  header->salt2 = BigEndian32(bytes + 20);
  header->checksum = Continue({}, bytes, 24, header->big_endian);
  return header->checksum ==
         Checksum{BigEndian32(bytes + 24), BigEndian32(bytes + 28)};
}

// What a frame past the point where SQLite stops reading is.
enum class Past { kOurs, kStale, kEmpty, kDamage };

Past Classify(const Header& header, const unsigned char* frame) {
  const uint32_t salt1 = BigEndian32(frame + 8);
  if (salt1 == header.salt1 && BigEndian32(frame + 12) == header.salt2) {
    return Past::kOurs;
  }
  if (IsAllZero(frame, kFrameHeaderBytes)) {
    // A file extended with zeros (a power loss may leave that) held nothing.
    return Past::kEmpty;
  }
  const uint32_t age = header.salt1 - salt1;
  return age >= 1 && age <= kStaleSaltWindow && BigEndian32(frame) != 0
             ? Past::kStale
             : Past::kDamage;
}

}  // namespace

Reading Read(const std::string& path) {
  Reading reading;
  const int fd =
      open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return reading;
  }
  struct stat info;
  Header header;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<size_t>(info.st_size) <= kHeaderBytes) {
    close(fd);
    return reading;
  }
  const size_t size = static_cast<size_t>(info.st_size);
  if (!ReadHeader(fd, &header)) {
    // SQLite ignores a log whose header doesn't read: all of it is dropped.
    std::vector<unsigned char> rest(std::min<size_t>(size, 1 << 16));
    reading.drops_changes = ReadAt(fd, rest.data(), rest.size(), 0) &&
                            !IsAllZero(rest.data(), rest.size());
    close(fd);
    return reading;
  }
  reading.has_header = true;
  reading.page_size = header.page_size;

  const size_t frame_bytes = kFrameHeaderBytes + header.page_size;
  const size_t frames = (size - kHeaderBytes) / frame_bytes;
  std::vector<unsigned char> frame(frame_bytes);
  Checksum sum = header.checksum;
  // Frames in the checksummed run since the last commit: a transaction
  // that never committed, which SQLite drops as it should.
  bool in_run = true;
  for (size_t i = 0; i < frames; ++i) {
    const off_t offset = static_cast<off_t>(kHeaderBytes + i * frame_bytes);
    if (!ReadAt(fd, frame.data(), in_run ? frame_bytes : kFrameHeaderBytes,
                offset)) {
      break;
    }
    const uint32_t page = BigEndian32(frame.data());
    const bool commits = BigEndian32(frame.data() + 4) != 0;
    if (in_run) {
      const Checksum next =
          Continue(Continue(sum, frame.data(), 8, header.big_endian),
                   frame.data() + kFrameHeaderBytes, header.page_size,
                   header.big_endian);
      if (Classify(header, frame.data()) == Past::kOurs && page != 0 &&
          next == Checksum{BigEndian32(frame.data() + 16),
                           BigEndian32(frame.data() + 20)}) {
        sum = next;
        reading.commits += commits ? 1 : 0;
        continue;
      }
      in_run = false;
      // The first frame that doesn't read may be one a crash cut short
      // while it was written (its transaction never committed): only
      // frames of damage, or of this log after it, show that saved changes
      // are dropped.
      if (Classify(header, frame.data()) == Past::kDamage) {
        reading.drops_changes = true;
      }
      continue;
    }
    switch (Classify(header, frame.data())) {
      case Past::kOurs:
        reading.drops_changes = true;
        reading.lost_commits += commits ? 1 : 0;
        break;
      case Past::kDamage:
        reading.drops_changes = true;
        break;
      case Past::kStale:
      case Past::kEmpty:
        break;
    }
  }
  close(fd);
  return reading;
}

}  // namespace client::history_db_log
