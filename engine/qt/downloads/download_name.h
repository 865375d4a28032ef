// Copyright (c) The Pennyloom authors. All rights reserved.
//
// The file name a download is saved under when the page proposes it.

#ifndef CEFQT_DOWNLOADS_DOWNLOAD_NAME_H_
#define CEFQT_DOWNLOADS_DOWNLOAD_NAME_H_

#include <QString>

namespace cefqt {

// A page-proposed name (Content-Disposition, a link's download attribute,
// the URL's last segment) made safe to join to the download folder: only
// its last path component, without control or bidirectional-override
// characters, without leading or trailing dots and spaces (no hidden files,
// no "." or ".."), short enough for the file system while the web engine
// writes it (at most 246 bytes of UTF-8, cut between characters, its
// extension kept). A name with nothing left becomes "download".
QString SafeDownloadFileName(const QString& proposed);

}  // namespace cefqt

#endif  // CEFQT_DOWNLOADS_DOWNLOAD_NAME_H_
