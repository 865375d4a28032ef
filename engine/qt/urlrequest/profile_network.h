// The network side of a profile for browser-process URL requests: the same
// user agent, languages and cookies as the profile's pages.
#ifndef CEFQT_URLREQUEST_PROFILE_NETWORK_H_
#define CEFQT_URLREQUEST_PROFILE_NETWORK_H_

class QNetworkAccessManager;
class QWebEngineProfile;

namespace cefqt {

// The access manager of |profile|'s URL requests; its cookie jar is the
// profile's cookie store, so a request allowed to use stored credentials
// sends the profile's cookies and keeps those it receives in the profile
// (and no other). Made once per profile, deleted with it. UI thread.
QNetworkAccessManager* NetworkManagerFor(QWebEngineProfile* profile);

}  // namespace cefqt

#endif  // CEFQT_URLREQUEST_PROFILE_NETWORK_H_
