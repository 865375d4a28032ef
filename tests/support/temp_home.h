// A temporary HOME for tests whose code stores below HOME.
#ifndef PENNYLOOM_TESTS_SUPPORT_TEMP_HOME_H_
#define PENNYLOOM_TESTS_SUPPORT_TEMP_HOME_H_

#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

// Makes a fresh folder in the temporary directory, named from |prefix|, and
// points HOME at it while the object lives; then HOME is as it was (unset
// when it was) and the folder is removed.
class ScopedTempHome {
 public:
  explicit ScopedTempHome(const std::string& prefix);
  ~ScopedTempHome();

  ScopedTempHome(const ScopedTempHome&) = delete;
  ScopedTempHome& operator=(const ScopedTempHome&) = delete;

  // False when the folder could not be made (HOME is then left alone).
  bool made() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> saved_home_;
};

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_TEMP_HOME_H_
