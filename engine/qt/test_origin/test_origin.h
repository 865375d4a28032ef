// Copyright (c) The Pennyloom authors. All rights reserved.
//
// The in-process test origin "https://tests/": Chromium maps the host to the
// loopback server, the browser's requests to it are tagged with the browser
// they come from, and the server runs the browser's resource callbacks for
// each of them on the IO thread.

#ifndef CEFQT_TEST_ORIGIN_TEST_ORIGIN_H_
#define CEFQT_TEST_ORIGIN_TEST_ORIGIN_H_

#include <QSslCertificate>
#include <QUrl>

#include <string>

namespace cefqt {

extern const char kTestOriginHost[];

// Whether |url| is on the test origin (https, host "tests", default port).
bool IsTestOriginUrl(const QUrl& url);

// Starts the server if it is not running. UI thread, after the application
// object exists. Returns false when it cannot run.
bool EnsureTestOriginServer();

// Whether a certificate error for |url| carries the test origin's own
// certificate, which is then trusted for that origin alone.
bool IsTestOriginCertificate(const QUrl& url, const QSslCertificate& leaf);

// The value of the private routing header for a request of |browser_id|.
std::string TestOriginRouteHeaderValue(int browser_id, bool is_main_frame);
extern const char kTestOriginRouteHeader[];

}  // namespace cefqt

#endif  // CEFQT_TEST_ORIGIN_TEST_ORIGIN_H_
