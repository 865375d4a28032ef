// Staging folders that downloads run into until their save dialog is
// answered: those of processes that ended are removed, nothing else is.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "downloads/download_staging.h"
#include "support/file_util.h"

namespace {

namespace fs = std::filesystem;

// A pid that was a process's and is no longer in use.
pid_t EndedPid() {
  const pid_t child = fork();
  if (child == 0)
    _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

std::string Staging(pid_t pid, const std::string& suffix) {
  return "pennyloom-download-" + std::to_string(pid) + "-" + suffix;
}

TEST(DownloadStagingTest, FoldersOfEndedProcessesAreRemovedAndNothingElse) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const fs::path parent = scratch.path().toStdString() + "/tmp";
  const fs::path outside = scratch.path().toStdString() + "/outside";
  fs::create_directories(parent);
  test_support::WriteFile(outside / "keep.txt", "the user's file");
  const pid_t ended = EndedPid();
  ASSERT_NE(0, kill(ended, 0)) << "the ended pid was taken again";

  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {Staging(ended, "a1B2c3"), true},
      // A staging folder holding a link to a file elsewhere: the link goes,
      // not the file.
      {Staging(ended, "linkin"), true},
      // Instances still running: another process, and this one.
      {Staging(getppid(), "d4E5f6"), false},
      {Staging(getpid(), "g7H8i9"), false},
      // A link named as a staging folder is not followed.
      {Staging(ended, "linked"), false},
      // A file is no staging folder.
      {Staging(ended, "plain"), false},
      // Names of other kinds.
      {"pennyloom-download-a1B2c3", false},
      {"pennyloom-download-" + std::to_string(ended), false},
      {"pennyloom-download-" + std::to_string(ended) + "-", false},
      {"pennyloom-download--" + std::to_string(ended), false},
      {"pennyloom-download-0-x", false},
      {"pennyloom-download-1-x", false},
      {"pennyloom-download-99999999999999999999-x", false},
      {"other-" + std::to_string(ended) + "-x", false},
  };
  for (const Case& c : cases) {
    const fs::path path = parent / c.name;
    if (c.name == Staging(ended, "linked")) {
      fs::create_directory_symlink(outside, path);
    } else if (c.name == Staging(ended, "plain")) {
      test_support::WriteFile(path, "not a folder");
    } else {
      test_support::WriteFile(path / "partial.bin", "part of a download");
      fs::create_directories(path / "inner");
      test_support::WriteFile(path / "inner" / "more.bin", "more");
      chmod(path.c_str(), 0700);
    }
    if (c.name == Staging(ended, "linkin")) {
      fs::create_symlink(outside / "keep.txt", path / "to-file");
      fs::create_directory_symlink(outside, path / "to-folder");
    }
  }
  // Another user's folder, where this test may make one.
  const std::string foreign = Staging(ended, "jKlMnO");
  const bool as_root = geteuid() == 0;
  if (as_root) {
    fs::create_directory(parent / foreign);
    ASSERT_EQ(0, chown((parent / foreign).c_str(), 65534, 65534));
  }

  EXPECT_EQ(2, cefqt::RemoveStaleDownloadStaging(
                   QString::fromStdString(parent.string())));

  for (const Case& c : cases) {
    EXPECT_EQ(c.removed, !fs::exists(fs::symlink_status(parent / c.name)))
        << c.name;
  }
  if (as_root) {
    EXPECT_TRUE(fs::exists(parent / foreign));
  }
  EXPECT_EQ("the user's file", test_support::ReadFile(outside / "keep.txt"));
  EXPECT_TRUE(fs::exists(parent / Staging(getpid(), "g7H8i9") / "partial.bin"));
}

TEST(DownloadStagingTest, StagingFoldersAreNamedAfterTheirProcess) {
  EXPECT_EQ(QString("/t/pennyloom-download-%1-XXXXXX").arg(getpid()),
            cefqt::DownloadStagingTemplate("/t"));
}

TEST(DownloadStagingTest, AMissingFolderRemovesNothing) {
  EXPECT_EQ(0, cefqt::RemoveStaleDownloadStaging("/nonexistent/pennyloom"));
}

}  // namespace
