// A small file system of its own for tests of a full disk: a tmpfs mounted
// over a folder (the tests run as root), filled until writes fail.
#ifndef PENNYLOOM_TESTS_SUPPORT_SMALL_DISK_H_
#define PENNYLOOM_TESTS_SUPPORT_SMALL_DISK_H_

#include <cstddef>
#include <filesystem>
#include <string>

namespace test_support {

class SmallDisk {
 public:
  // Mounts a tmpfs of |bytes| over |folder| (made when missing, mode 0700).
  SmallDisk(const std::filesystem::path& folder, size_t bytes);
  ~SmallDisk();

  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // False where mounting is not allowed (not root, no mount namespace
  // rights); |error()| says why.
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

  // Writes a filler file until the disk is full; true once a write failed
  // for want of room.
  bool Fill();
  // Removes the filler: there is room again.
  void MakeRoom();

 private:
  std::filesystem::path folder_;
  std::filesystem::path filler_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_SMALL_DISK_H_
