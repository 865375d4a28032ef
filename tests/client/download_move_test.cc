// A finished download's file leaves its staging folder for the place the
// user chose; where that fails, it is kept elsewhere and never lost.

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "downloads/download_move.h"
#include "support/file_util.h"

namespace {

namespace fs = std::filesystem;

constexpr char kNewData[] = "the finished download";

class DownloadMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.isValid());
    root_ = scratch_.path().toStdString();
    staged_ = root_ / "staging" / "report.pdf";
    test_support::WriteFile(staged_, kNewData);
    fs::create_directories(root_ / "chosen");
    fs::create_directories(root_ / "Downloads");
    fs::create_directories(root_ / "tmp");
  }

  QString Path(const fs::path& path) {
    return QString::fromStdString(path.string());
  }

  cefqt::DownloadMove Move(const fs::path& chosen,
                           const fs::path& fallback,
                           const fs::path& keep_parent) {
    return cefqt::MoveFinishedDownload(Path(staged_), Path(chosen),
                                       Path(fallback), Path(keep_parent));
  }

  QTemporaryDir scratch_;
  fs::path root_;
  fs::path staged_;
};

TEST_F(DownloadMoveTest, TheFileGoesWhereChosenReplacingAnOldOne) {
  const fs::path chosen = root_ / "chosen" / "report.pdf";
  test_support::WriteFile(chosen, "an older file the user replaces");
  const cefqt::DownloadMove move =
      Move(chosen, root_ / "Downloads", root_ / "tmp");
  EXPECT_TRUE(move.at_chosen);
  EXPECT_EQ(Path(chosen), move.path);
  EXPECT_EQ(kNewData, test_support::ReadFile(chosen));
  EXPECT_FALSE(fs::exists(staged_));
}

// Each way the chosen place can fail, and where the file is kept then.
TEST_F(DownloadMoveTest, AFileThatCantGoWhereChosenIsKept) {
  struct Case {
    const char* what;
    // The chosen path, under root.
    const char* chosen;
    // Whether the download folder can take it.
    bool fallback_usable;
    // Whether a name taken there makes it numbered.
    bool fallback_taken;
    // Whether the temporary folder can take it.
    bool keep_usable;
    // Where it is expected, under root; "*kept" for the kept folder.
    const char* expected;
  };
  const Case cases[] = {
      {"the chosen folder went", "gone/report.pdf", true, false, true,
       "Downloads/report.pdf"},
      {"a folder has the chosen name", "chosen/folder", true, false, true,
       "Downloads/folder"},
      {"the name is taken in the download folder", "gone/report.pdf", true,
       true, true, "Downloads/report (1).pdf"},
      {"the download folder went too", "gone/report.pdf", false, false, true,
       "*kept"},
      {"nothing takes it", "gone/report.pdf", false, false, false,
       "staging/report.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "Downloads");
    fs::remove_all(root_ / "tmp");
    fs::create_directories(root_ / "chosen" / "folder");
    test_support::WriteFile(staged_, kNewData);
    if (c.fallback_usable)
      fs::create_directories(root_ / "Downloads");
    if (c.fallback_taken)
      test_support::WriteFile(root_ / "Downloads" / "report.pdf", "another");
    if (c.keep_usable)
      fs::create_directories(root_ / "tmp");

    const cefqt::DownloadMove move =
        Move(root_ / c.chosen, root_ / "Downloads", root_ / "tmp");
    EXPECT_FALSE(move.at_chosen);
    EXPECT_FALSE(move.reason.isEmpty());
    if (std::string(c.expected) == "*kept") {
      const fs::path kept(move.path.toStdString());
      EXPECT_EQ(root_ / "tmp", kept.parent_path().parent_path());
      // Not a name the start-up removal of staging folders takes.
      EXPECT_EQ(0u, kept.parent_path().filename().string().rfind(
                        "pennyloom-kept-", 0));
      EXPECT_EQ("report.pdf", kept.filename());
    } else {
      EXPECT_EQ(Path(root_ / c.expected), move.path);
    }
    EXPECT_EQ(kNewData, test_support::ReadFile(move.path.toStdString()));
    if (c.fallback_taken) {
      EXPECT_EQ("another",
                test_support::ReadFile(root_ / "Downloads" / "report.pdf"));
    }
    EXPECT_TRUE(fs::is_directory(root_ / "chosen" / "folder"));
  }
}

// The staging folder is usually on another file system than the chosen
// one: the file is copied whole beside the old one before replacing it.
TEST_F(DownloadMoveTest, AnotherFileSystemGetsTheWholeFile) {
  QTemporaryDir memory("/dev/shm/pennyloom-move-test-XXXXXX");
  if (!memory.isValid())
    GTEST_SKIP() << "no /dev/shm";
  struct stat here, there;
  ASSERT_EQ(0, stat(root_.c_str(), &here));
  ASSERT_EQ(0, stat(memory.path().toUtf8().constData(), &there));
  if (here.st_dev == there.st_dev)
    GTEST_SKIP() << "/dev/shm is on the same file system";
  const fs::path staged = memory.path().toStdString() + "/report.pdf";
  const std::string big(3 * 1024 * 1024 + 7, 'b');
  test_support::WriteFile(staged, big);
  const fs::path chosen = root_ / "chosen" / "report.pdf";
  test_support::WriteFile(chosen, "an older file the user replaces");

  const cefqt::DownloadMove move = cefqt::MoveFinishedDownload(
      Path(staged), Path(chosen), Path(root_ / "Downloads"),
      Path(root_ / "tmp"));
  EXPECT_TRUE(move.at_chosen) << move.reason.toStdString();
  EXPECT_EQ(big, test_support::ReadFile(chosen));
  EXPECT_FALSE(fs::exists(staged));
  // No part file is left beside it.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(root_ / "chosen")) {
    EXPECT_EQ("report.pdf", entry.path().filename());
    ++entries;
  }
  EXPECT_EQ(1, entries);
}

TEST(DownloadUnusedPathTest, NumbersANameThatIsTaken) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QDir dir(scratch.path());
  EXPECT_EQ(dir.filePath("a.tar.gz"),
            cefqt::UnusedPathIn(scratch.path(), "a.tar.gz"));
  test_support::WriteFile(dir.filePath("a.tar.gz").toStdString(), "1");
  EXPECT_EQ(dir.filePath("a.tar (1).gz"),
            cefqt::UnusedPathIn(scratch.path(), "a.tar.gz"));
  test_support::WriteFile(dir.filePath("a.tar (1).gz").toStdString(), "2");
  EXPECT_EQ(dir.filePath("a.tar (2).gz"),
            cefqt::UnusedPathIn(scratch.path(), "a.tar.gz"));
  test_support::WriteFile(dir.filePath("README").toStdString(), "3");
  EXPECT_EQ(dir.filePath("README (1)"),
            cefqt::UnusedPathIn(scratch.path(), "README"));
  // A hidden file's dot is no extension's.
  test_support::WriteFile(dir.filePath(".profile").toStdString(), "4");
  EXPECT_EQ(dir.filePath(".profile (1)"),
            cefqt::UnusedPathIn(scratch.path(), ".profile"));
}

}  // namespace
