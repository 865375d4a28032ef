// Copyright (c) The Pennyloom authors. All rights reserved.

#include "downloads/download_staging.h"

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include <charconv>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "include/base/cef_logging.h"

namespace cefqt {

namespace {

constexpr std::string_view kPrefix = "pennyloom-download-";

// The pid in a staging folder's name, or 0 for any other name.
pid_t OwnerOf(std::string_view name) {
  if (name.substr(0, kPrefix.size()) != kPrefix)
    return 0;
  name.remove_prefix(kPrefix.size());
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size())
    return 0;
  long pid = 0;
  const auto [end, error] =
      std::from_chars(name.data(), name.data() + dash, pid);
  if (error != std::errc() || end != name.data() + dash || pid <= 1 ||
      pid != static_cast<pid_t>(pid)) {
    return 0;
  }
  return static_cast<pid_t>(pid);
}

// True only when no process |pid| exists. A pid reused by another program
// keeps the folder: better a leftover than a live download's file lost.
bool IsGone(pid_t pid) {
  return kill(pid, 0) != 0 && errno == ESRCH;
}

// A real folder (not a link to one) that this user owns.
bool IsOwnFolder(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == geteuid();
}

}  // namespace

QString DownloadStagingTemplate(const QString& parent) {
  return parent + "/" + QString::fromLatin1(kPrefix.data(), kPrefix.size()) +
         QString::number(getpid()) + "-XXXXXX";
}

int RemoveStaleDownloadStaging(const QString& parent) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entries(parent.toStdString(), error);
  if (error)
    return 0;
  int removed = 0;
  for (const fs::directory_entry& entry : entries) {
    const pid_t owner = OwnerOf(entry.path().filename().native());
    if (owner == 0 || owner == getpid() || !IsGone(owner) ||
        !IsOwnFolder(entry.path().native())) {
      continue;
    }
    // remove_all removes links inside as links: nothing outside goes.
    fs::remove_all(entry.path(), error);
    if (error) {
      LOG(WARNING) << "A stale download staging folder could not be removed: "
                   << error.message();
      continue;
    }
    ++removed;
  }
  if (removed > 0) {
    LOG(INFO) << "Removed " << removed
              << " download staging folder(s) left by processes that ended";
  }
  return removed;
}

int RemoveStaleDownloadStaging() {
  return RemoveStaleDownloadStaging(QDir::tempPath());
}

}  // namespace cefqt
