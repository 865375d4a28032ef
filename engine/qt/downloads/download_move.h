// Copyright (c) The Pennyloom authors. All rights reserved.
//
// Where a finished download's file goes from its staging folder once the
// user has chosen a place for it. The file is the user's data: a move that
// fails never loses it.

#ifndef CEFQT_DOWNLOADS_DOWNLOAD_MOVE_H_
#define CEFQT_DOWNLOADS_DOWNLOAD_MOVE_H_

#include <QString>

namespace cefqt {

struct DownloadMove {
  // Where the file is now.
  QString path;
  // Whether that is the chosen path.
  bool at_chosen = false;
  // Why it is not there, when it is not (the file system's words, no path).
  QString reason;
};

// Moves |staged| to |chosen|, replacing a file there (the user agreed to
// that) only once the whole new file is in its place. When that fails, the
// file goes to |fallback_folder| under a name no file there has ("name
// (1).ext"); failing that, into a new folder "pennyloom-kept-XXXXXX" in
// |keep_parent|, a name the start-up removal of staging folders leaves
// alone; failing even that, it stays at |staged|. UI thread or any other:
// it only touches the file system.
DownloadMove MoveFinishedDownload(const QString& staged,
                                  const QString& chosen,
                                  const QString& fallback_folder,
                                  const QString& keep_parent);

// |name| in |folder| when no file has that name there, else the first free
// "stem (n).ext" (n up to 999); empty when none is free.
QString UnusedPathIn(const QString& folder, const QString& name);

}  // namespace cefqt

#endif  // CEFQT_DOWNLOADS_DOWNLOAD_MOVE_H_
