// Copyright (c) The Pennyloom authors. All rights reserved.
//
// Downloads of a browser's page through its client's download handler.

#ifndef CEFQT_DOWNLOADS_DOWNLOADS_H_
#define CEFQT_DOWNLOADS_DOWNLOADS_H_

#include <QString>

#include <functional>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace cefqt {

// Routes the profile's downloads to the download handlers of the browsers
// attached to the periphery layer. Once per profile; UI thread.
void WatchProfileDownloads(QWebEngineProfile* profile);

// Asks where a download goes when the client wants a dialog: |answer| takes
// the chosen path, or an empty text when the user cancels, at once or later
// on the UI thread. Tests replace the file dialog with their own answer.
using DownloadPathAnswer = std::function<void(const QString& path)>;
using DownloadPathChooser =
    std::function<void(const QString& proposed, DownloadPathAnswer answer)>;
void SetDownloadPathChooserForTesting(DownloadPathChooser chooser);

}  // namespace cefqt

#endif  // CEFQT_DOWNLOADS_DOWNLOADS_H_
