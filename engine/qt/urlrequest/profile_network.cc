#include "urlrequest/profile_network.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include "include/wrapper/cef_helpers.h"

namespace cefqt {

namespace {

// A jar that mirrors the profile's cookie store: what the pages set is sent
// with URL requests, and what a response sets reaches the pages.
class ProfileCookieJar : public QNetworkCookieJar {
 public:
  ProfileCookieJar(QWebEngineCookieStore* store, QObject* parent)
      : QNetworkCookieJar(parent), store_(store) {
    connect(store, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& cookie) {
              QNetworkCookieJar::insertCookie(cookie);
            });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) {
              QNetworkCookieJar::deleteCookie(cookie);
            });
    store->loadAllCookies();
  }

  bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies,
                         const QUrl& url) override {
    response_url_ = url;
    const bool added = QNetworkCookieJar::setCookiesFromUrl(cookies, url);
    response_url_ = QUrl();
    return added;
  }

 protected:
  // Only reached for a response's cookies; the store's own come in through
  // the base class.
  bool insertCookie(const QNetworkCookie& cookie) override {
    const bool inserted = QNetworkCookieJar::insertCookie(cookie);
    if (inserted)
      store_->setCookie(cookie, response_url_);
    else
      store_->deleteCookie(cookie, response_url_);  // Expired: a deletion.
    return inserted;
  }

 private:
  QWebEngineCookieStore* const store_;
  QUrl response_url_;
};

}  // namespace

QNetworkAccessManager* NetworkManagerFor(QWebEngineProfile* profile) {
  CEF_REQUIRE_UI_THREAD();
  static const char kProperty[] = "cefqt_url_request_manager";
  QVariant existing = profile->property(kProperty);
  if (existing.isValid())
    return existing.value<QNetworkAccessManager*>();
  auto* manager = new QNetworkAccessManager(profile);
  manager->setCookieJar(new ProfileCookieJar(profile->cookieStore(), manager));
  profile->setProperty(kProperty, QVariant::fromValue(manager));
  return manager;
}

}  // namespace cefqt
