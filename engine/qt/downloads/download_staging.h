// Copyright (c) The Pennyloom authors. All rights reserved.
//
// The private folders downloads run into while their save dialog is open.
// Each is named after the process that made it, so that the folders of a
// process that died without cleaning up (killed, crashed) can be told from
// those of an instance still running, and removed at the next start.

#ifndef CEFQT_DOWNLOADS_DOWNLOAD_STAGING_H_
#define CEFQT_DOWNLOADS_DOWNLOAD_STAGING_H_

#include <sys/types.h>

#include <QString>

namespace cefqt {

// The QTemporaryDir template of this process's staging folders in
// |parent|: "pennyloom-download-<pid>-XXXXXX".
QString DownloadStagingTemplate(const QString& parent);

// Removes the staging folders in |parent| left by processes that are no
// longer running. Only real folders of this user named as above are
// touched, never one of a live process or this one; a symbolic link is
// removed as a link, never followed. Returns how many were removed. Any
// thread; it only touches the file system.
int RemoveStaleDownloadStaging(const QString& parent);

// The same in the temporary folder staging folders are made in.
int RemoveStaleDownloadStaging();

}  // namespace cefqt

#endif  // CEFQT_DOWNLOADS_DOWNLOAD_STAGING_H_
