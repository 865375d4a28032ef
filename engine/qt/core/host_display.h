// The one decision on how a site's name is shown to a user: an
// international name in Unicode only when it can't pass for another name,
// else in its ASCII (punycode) form. Every place that names a site, in the
// engine and, through CefFormatUrlForSecurityDisplay, in the product, goes
// through it.

#ifndef CEFQT_CORE_HOST_DISPLAY_H_
#define CEFQT_CORE_HOST_DISPLAY_H_

#include <string>
#include <string_view>

class QString;
class QUrl;

namespace cefqt {

// |host| (ASCII, punycode or Unicode) as a user may be shown it: Unicode
// when every international label of it passes the spoof checks, else the
// whole name in ASCII. Lower case. A name that is no valid international
// name comes back with its non-ASCII bytes percent-escaped.
std::string HostForDisplay(std::string_view host);

// The host of |url| as HostForDisplay shows it.
QString HostForDisplay(const QUrl& url);

// "scheme://host[:port]" of |url|, its host as HostForDisplay shows it and a
// scheme's default port left out; empty when |url| has no host.
QString OriginForDisplay(const QUrl& url);

// |url| as the engine reports it to the embedder: its host in ASCII
// (punycode), as Chromium's URLs are, whatever Qt would show; the rest as
// Qt writes it. What is stored and compared is this text; only what is shown
// goes through the functions above.
std::string UrlForEmbedder(const QUrl& url);

}  // namespace cefqt

#endif  // CEFQT_CORE_HOST_DISPLAY_H_
