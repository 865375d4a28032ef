// Version of the engine API and of the Chromium underneath.

#ifndef CEF_INCLUDE_CEF_VERSION_H_
#define CEF_INCLUDE_CEF_VERSION_H_

#define CEF_VERSION "144.0.0+qtwebengine"
#define CEF_VERSION_MAJOR 144
#define CEF_VERSION_MINOR 0
#define CEF_VERSION_PATCH 0
#define CEF_COMMIT_NUMBER 0
#define CEF_COMMIT_HASH "qtwebengine"
#define COPYRIGHT_YEAR 2026

// Qt WebEngine 6.4 is built on Chromium 102.
#define CHROME_VERSION_MAJOR 102
#define CHROME_VERSION_MINOR 0
#define CHROME_VERSION_BUILD 5005
#define CHROME_VERSION_PATCH 0

// 0 CEF major, 1 CEF minor, 2 CEF patch, 3 CEF commit, 4 to 7 Chrome's.
int cef_version_info(int entry);

#endif  // CEF_INCLUDE_CEF_VERSION_H_
