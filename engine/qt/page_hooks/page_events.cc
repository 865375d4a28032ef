// Copyright (c) The Pennyloom authors. All rights reserved.
//
// Connects a browser's page to the client's handlers for what the periphery
// layer answers: context menus, downloads, permissions, authentication,
// certificate errors and client certificates, the end of the renderer and the
// SSL status probe.

#include <QAuthenticator>
#include <QPointer>
#include <QWebEngineCertificateError>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <future>
#include <map>
#include <vector>

#include "core/host_display.h"
#include "downloads/downloads.h"
#include "hang_monitor/hang_monitor.h"
#include "include/cef_client.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "menus/context_menu.h"
#include "page_hooks/periphery_hooks.h"
#include "page_hooks/periphery_registry.h"
#include "ssl/client_certificate.h"
#include "ssl/ssl_status.h"
#include "test_origin/test_origin.h"

namespace cefqt {

// Turns Qt WebEngine page signals into client handler calls and carries the answers back.
// PeripheryAttachPage registers the browser and connects the signals, keeping the connections
// under the browser id; PeripheryDetachPage undoes this by the same id. Certificate and permission
// answers may come after the signal has returned, through callback objects that accept one answer
// and act on the UI thread. Authentication is settled before its signal returns. When a client has
// no handler or declines a question, the request is refused.
void ForgetOfflineState(int browser_id);

namespace {

// Looked up anew for each event. A browser without a client and a client without a request handler
// both give null, so callers need only one test.
CefRefPtr<CefRequestHandler> RequestHandlerOf(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefClient> client = browser->GetHost()->GetClient();
  return client ? client->GetRequestHandler() : nullptr;
}

CefRefPtr<CefPermissionHandler> PermissionHandlerOf(
    CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefClient> client = browser->GetHost()->GetClient();
  return client ? client->GetPermissionHandler() : nullptr;
}

// Runs |task| on the UI thread, at once when already there.
void OnUiThread(base::OnceClosure task) {
  // Running in place matters for a Cancel() made inside a signal handler: the refusal has taken
  // effect by the time the call returns instead of waiting in the task queue.
  if (CefCurrentlyOn(TID_UI))
    std::move(task).Run();
  else
    CefPostTask(TID_UI, std::move(task));
}

// ---- Certificate errors ----------------------------------------------------

class CertificateErrorCallback : public CefCallback {
 public:
  // Holds its own copy of the error, because the client may keep the callback long after the
  // signal's argument is gone.
  explicit CertificateErrorCallback(const QWebEngineCertificateError& error)
      : error_(std::make_shared<QWebEngineCertificateError>(error)) {}
  void Continue() override { Answer(true); }
  void Cancel() override { Answer(false); }

 private:
  void Answer(bool accept) {
    // The move leaves error_ null, so only the first answer counts. If the handler calls
    // Continue() and then returns false, the Cancel() that follows finds nothing to do.
    std::shared_ptr<QWebEngineCertificateError> error = std::move(error_);
    if (!error)
      return;
    OnUiThread(base::BindOnce(
        [](std::shared_ptr<QWebEngineCertificateError> e, bool ok) {
          if (ok) {
            // Noted before the certificate is accepted, so the override is on record by the time
            // the load goes on.
            NoteCertificateErrorOverridden(e->url());
            e->acceptCertificate();
          } else {
            e->rejectCertificate();
          }
        },
        error, accept));
  }
  // Null once an answer has been given.
  std::shared_ptr<QWebEngineCertificateError> error_;
  IMPLEMENT_REFCOUNTING(CertificateErrorCallback);
};

// Takes the error by value because deferring, accepting and rejecting are not const, while the
// signal hands out a const reference.
void OnCertificateError(CefRefPtr<CefBrowser> browser,
                        QWebEngineCertificateError error) {
  const QList<QSslCertificate> chain = error.certificateChain();
  // An empty chain is passed as a null certificate, since first() must not be called on an empty
  // list. This check comes before the client lookup, so the client is not asked about this origin.
  if (IsTestOriginCertificate(
          error.url(), chain.isEmpty() ? QSslCertificate() : chain.first())) {
    // Our own in-process origin, with the certificate only we hold.
    error.acceptCertificate();
    return;
  }
  CefRefPtr<CefRequestHandler> handler = RequestHandlerOf(browser);
  // An error that cannot be overridden is rejected without asking the client, as a Continue()
  // could not be honoured.
  if (!handler || !error.isOverridable()) {
    error.rejectCertificate();
    return;
  }
  // Keeps the request paused after this function returns, so that the client can answer later. It
  // has to come before the handler call, which may answer at once.
  error.defer();
  // Qt's error types use the same numbers as the net error codes: CertificateAuthorityInvalid is
  // -202, as is ERR_CERT_AUTHORITY_INVALID. The cast therefore needs no table.
  const int code = static_cast<int>(error.type());
  CefRefPtr<CertificateErrorCallback> callback =
      new CertificateErrorCallback(error);
  if (!handler->OnCertificateError(
          browser, static_cast<cef_errorcode_t>(code),
          UrlForEmbedder(error.url()),
          MakeSSLInfo(CertStatusFromNetError(code), chain), callback)) {
    // A false return means the client does not handle the error. Without this the deferred request
    // would stay paused.
    callback->Cancel();
  }
}

// ---- Authentication --------------------------------------------------------

class AuthCallback : public CefAuthCallback {
 public:
  void Continue(const CefString& username, const CefString& password) override {
    // The client may answer on one thread while the UI thread collects the result in
    // TakeCredentials(), so each access to the fields takes the lock.
    std::lock_guard<std::mutex> guard(lock_);
    if (answered_)
      return;
    answered_ = true;
    accepted_ = true;
    username_ = username.ToString();
    password_ = password.ToString();
  }
  void Cancel() override {
    // Leaves accepted_ false when nothing was answered before, which TakeCredentials() reports as
    // no credentials.
    std::lock_guard<std::mutex> guard(lock_);
    answered_ = true;
  }
  // Returns false, with the output strings untouched, unless Continue() came first. Called once
  // the handler has returned, so only credentials supplied during GetAuthCredentials or before
  // this call are used.
  bool TakeCredentials(std::string* username, std::string* password) {
    std::lock_guard<std::mutex> guard(lock_);
    answered_ = true;  // Later answers come too late.
    if (!accepted_)
      return false;
    *username = username_;
    *password = password_;
    return true;
  }

 private:
  std::mutex lock_;
  bool answered_ = false;
  bool accepted_ = false;
  std::string username_;
  std::string password_;
  IMPLEMENT_REFCOUNTING(AuthCallback);
};

// The web engine takes an authenticator left as it came for empty
// credentials (and keeps them for the origin): only a null one cancels.
void CancelAuthentication(QAuthenticator* authenticator) {
  *authenticator = QAuthenticator();
}

// The web engine needs the credentials before its signal returns, so the
// IO-thread callback is run at once and waited for; an answer the handler
// gives later is too late and the challenge is cancelled.
void OnAuthenticationRequired(CefRefPtr<CefBrowser> browser,
                              const QUrl& url,
                              QAuthenticator* authenticator,
                              bool is_proxy,
                              const QString& proxy_host) {
  CefRefPtr<CefRequestHandler> handler = RequestHandlerOf(browser);
  if (!handler) {
    CancelAuthentication(authenticator);
    return;
  }
  CefRefPtr<AuthCallback> callback = new AuthCallback();
  const std::string origin = UrlForEmbedder(url.adjusted(
                                 QUrl::RemovePath | QUrl::RemoveQuery |
                                 QUrl::RemoveFragment | QUrl::RemoveUserInfo)) +
                             "/";
  // For a proxy challenge the url names the requested page, so the host comes from the signal's
  // separate argument. EncodeUnicode gives the ASCII form of an international name: bücher.example
  // becomes xn--bcher-kva.example.
  const std::string host =
      (is_proxy ? proxy_host : url.host(QUrl::EncodeUnicode)).toStdString();
  const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
  const std::string realm = authenticator->realm().toStdString();

  std::promise<bool> answered;
  std::future<bool> result = answered.get_future();
  CefPostTask(
      TID_IO,
      base::BindOnce(
          [](CefRefPtr<CefRequestHandler> h, CefRefPtr<CefBrowser> b,
             std::string o, bool p, std::string hst, int prt, std::string rlm,
             CefRefPtr<AuthCallback> cb, std::promise<bool>* done) {
            done->set_value(
                h->GetAuthCredentials(b, o, p, hst, prt, rlm, "basic", cb));
          },
          handler, browser, origin, is_proxy, host, port, realm, callback,
          &answered));
  // Blocks the UI thread until the IO task has set the value. The task holds a plain pointer to
  // the local promise, so this function must not return before that.
  const bool handled = result.get();
  std::string username;
  std::string password;
  // When the handler returns false, TakeCredentials() is not called at all, so credentials it
  // passed to Continue() are ignored.
  if (!handled || !callback->TakeCredentials(&username, &password)) {
    CancelAuthentication(authenticator);
    return;
  }
  authenticator->setUser(QString::fromStdString(username));
  authenticator->setPassword(QString::fromStdString(password));
}

// ---- Permissions -----------------------------------------------------------

uint32_t MediaPermissionsOf(QWebEnginePage::Feature feature) {
  // Zero means that the feature is not a media capture, which sends OnPermissionRequested on to
  // the prompt permissions. Combined features give two bits, and the client has to allow both.
  switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
      return CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE;
    case QWebEnginePage::MediaVideoCapture:
      return CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE;
    case QWebEnginePage::MediaAudioVideoCapture:
      return CEF_MEDIA_PERMISSION_DEVICE_AUDIO_CAPTURE |
             CEF_MEDIA_PERMISSION_DEVICE_VIDEO_CAPTURE;
    case QWebEnginePage::DesktopVideoCapture:
      return CEF_MEDIA_PERMISSION_DESKTOP_VIDEO_CAPTURE;
    case QWebEnginePage::DesktopAudioVideoCapture:
      return CEF_MEDIA_PERMISSION_DESKTOP_AUDIO_CAPTURE |
             CEF_MEDIA_PERMISSION_DESKTOP_VIDEO_CAPTURE;
    default:
      return 0;
  }
}

void SetPermission(QPointer<QWebEnginePage> page,
                   const QUrl& origin,
                   QWebEnginePage::Feature feature,
                   bool granted) {
  // The page may have been destroyed while the client was deciding; the QPointer is null then and
  // the answer is dropped.
  if (!page)
    return;
  page->setFeaturePermission(origin, feature,
                             granted ? QWebEnginePage::PermissionGrantedByUser
                                     : QWebEnginePage::PermissionDeniedByUser);
}

class MediaAccessCallback : public CefMediaAccessCallback {
 public:
  MediaAccessCallback(QWebEnginePage* page,
                      const QUrl& origin,
                      QWebEnginePage::Feature feature,
                      uint32_t requested)
      : page_(page),
        origin_(origin),
        feature_(feature),
        requested_(requested) {}
  // Granted only when every requested permission is allowed.
  void Continue(uint32_t allowed) override {
    // With audio and video requested, allowing audio alone gives a mask that differs from
    // requested_, so the whole feature is denied: Qt takes one answer per feature. The test for
    // zero is needed because an empty request would otherwise match any mask.
    Answer(requested_ != 0 && (allowed & requested_) == requested_);
  }
  void Cancel() override { Answer(false); }

 private:
  void Answer(bool granted) {
    // The exchange lets exactly one caller through, even if Continue() and Cancel() arrive on
    // different threads.
    if (answered_.exchange(true))
      return;
    OnUiThread(
        base::BindOnce(&SetPermission, page_, origin_, feature_, granted));
  }
  QPointer<QWebEnginePage> page_;
  const QUrl origin_;
  const QWebEnginePage::Feature feature_;
  const uint32_t requested_;
  std::atomic<bool> answered_{false};
  IMPLEMENT_REFCOUNTING(MediaAccessCallback);
};

// Carries a yes or no answer for a single feature, unlike the bit mask of MediaAccessCallback.
class PermissionPromptCallback : public CefPermissionPromptCallback {
 public:
  PermissionPromptCallback(QWebEnginePage* page,
                           const QUrl& origin,
                           QWebEnginePage::Feature feature)
      : page_(page), origin_(origin), feature_(feature) {}
  void Continue(cef_permission_request_result_t result) override {
    if (answered_.exchange(true))
      return;
    // Anything but ACCEPT counts as a denial, including a prompt that was dismissed or ignored.
    OnUiThread(base::BindOnce(&SetPermission, page_, origin_, feature_,
                              result == CEF_PERMISSION_RESULT_ACCEPT));
  }

 private:
  QPointer<QWebEnginePage> page_;
  const QUrl origin_;
  const QWebEnginePage::Feature feature_;
  std::atomic<bool> answered_{false};
  IMPLEMENT_REFCOUNTING(PermissionPromptCallback);
};

// Zero means that there is no prompt for the feature, and OnPermissionRequested then decides
// without the client.
uint32_t PromptPermissionsOf(QWebEnginePage::Feature feature) {
  switch (feature) {
    case QWebEnginePage::Geolocation:
      return CEF_PERMISSION_TYPE_GEOLOCATION;
    case QWebEnginePage::Notifications:
      return CEF_PERMISSION_TYPE_NOTIFICATIONS;
    default:
      return 0;
  }
}

void OnPermissionRequested(CefRefPtr<CefBrowser> browser,
                           QWebEnginePage* page,
                           const QUrl& origin,
                           QWebEnginePage::Feature feature) {
  CefRefPtr<CefPermissionHandler> handler = PermissionHandlerOf(browser);
  const std::string requesting_origin = UrlForEmbedder(origin);
  if (const uint32_t media = MediaPermissionsOf(feature)) {
    CefRefPtr<MediaAccessCallback> callback =
        new MediaAccessCallback(page, origin, feature, media);
    if (!handler || !handler->OnRequestMediaAccessPermission(
                        browser, browser->GetMainFrame(), requesting_origin,
                        media, callback)) {
      // Has no effect if the handler answered before returning false; the first answer stands.
      callback->Cancel();
    }
    return;
  }
  if (const uint32_t prompt = PromptPermissionsOf(feature)) {
    // Shared by all browsers, so ids do not repeat between them. It is incremented before use, so
    // the first prompt gets 1, and only when there is a handler to ask.
    static uint64_t last_prompt_id = 0;
    CefRefPtr<PermissionPromptCallback> callback =
        new PermissionPromptCallback(page, origin, feature);
    if (!handler ||
        !handler->OnShowPermissionPrompt(browser, ++last_prompt_id,
                                         requesting_origin, prompt, callback)) {
      callback->Continue(CEF_PERMISSION_RESULT_DENY);
    }
    return;
  }
  // Pointer lock has no question in the embedding API; it is allowed.
  SetPermission(page, origin, feature, feature == QWebEnginePage::MouseLock);
}

// ---- Renderer --------------------------------------------------------------

void OnRenderProcessTerminated(
    CefRefPtr<CefBrowser> browser,
    QWebEnginePage::RenderProcessTerminationStatus status,
    int exit_code) {
  cef_termination_status_t cef_status;
  std::string description;
  switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
      return;  // An orderly exit is not an event of the embedding API.
    case QWebEnginePage::AbnormalTerminationStatus:
      cef_status = TS_ABNORMAL_TERMINATION;
      description = "abnormal termination";
      break;
    case QWebEnginePage::CrashedTerminationStatus:
      cef_status = TS_PROCESS_CRASHED;
      description = "crashed";
      break;
    case QWebEnginePage::KilledTerminationStatus:
    default:
      cef_status = TS_PROCESS_WAS_KILLED;
      description = "killed";
      break;
  }
  // Done before the handler lookup, so it also happens for a browser whose client has no request
  // handler. A normal exit has returned above and does not get here.
  ForgetSSLStatus(browser->GetIdentifier());
  if (CefRefPtr<CefRequestHandler> handler = RequestHandlerOf(browser)) {
    handler->OnRenderProcessTerminated(browser, cef_status, exit_code,
                                       description);
  }
}

// Signal connections by browser id. The map is allocated once and not destroyed at exit. It has no
// lock: it is used only by attach and detach, which require the UI thread.
std::map<int, std::vector<QMetaObject::Connection>>& Connections() {
  static auto* connections =
      new std::map<int, std::vector<QMetaObject::Connection>>();
  return *connections;
}

}  // namespace

void PeripheryAttachPage(CefRefPtr<CefBrowser> browser,
                         QWebEnginePage* page,
                         QWebEngineView* view) {
  CEF_REQUIRE_UI_THREAD();
  if (!browser || !page)
    return;
  PeripheryRegisterBrowser(browser, page, view);
  StartHangMonitor(browser, page);
  WatchProfileDownloads(page->profile());
  const int id = browser->GetIdentifier();
  // The lambdas below hold a reference to the browser, so it stays alive while they are connected;
  // PeripheryDetachPage lets go of them. Attach and detach are to be paired, since a second attach
  // for the same page would have each signal handled twice.
  std::vector<QMetaObject::Connection>& connections = Connections()[id];

  connections.push_back(
      QObject::connect(page, &QWebEnginePage::certificateError, page,
                       [browser](const QWebEngineCertificateError& error) {
                         OnCertificateError(browser, error);
                       }));
  connections.push_back(QObject::connect(
      page, &QWebEnginePage::selectClientCertificate, page,
      [browser](QWebEngineClientCertificateSelection selection) {
        SelectClientCertificate(browser, std::move(selection));
      }));
  // The authenticator is filled in through its pointer, which relies on the lambda running
  // directly within the signal, as it does when the page emits on its own thread.
  connections.push_back(QObject::connect(
      page, &QWebEnginePage::authenticationRequired, page,
      [browser](const QUrl& url, QAuthenticator* auth) {
        OnAuthenticationRequired(browser, url, auth, false, QString());
      }));
  connections.push_back(QObject::connect(
      page, &QWebEnginePage::proxyAuthenticationRequired, page,
      [browser](const QUrl& url, QAuthenticator* auth, const QString& host) {
        OnAuthenticationRequired(browser, url, auth, true, host);
      }));
  connections.push_back(QObject::connect(
      page, &QWebEnginePage::featurePermissionRequested, page,
      [browser, page](const QUrl& origin, QWebEnginePage::Feature feature) {
        OnPermissionRequested(browser, page, origin, feature);
      }));
  connections.push_back(QObject::connect(
      page, &QWebEnginePage::renderProcessTerminated, page,
      [browser](QWebEnginePage::RenderProcessTerminationStatus status,
                int exit_code) {
        OnRenderProcessTerminated(browser, status, exit_code);
      }));

  if (view) {
    // With this policy Qt emits customContextMenuRequested instead of passing the event to the
    // view's own menu handling. Without a view there is no menu to connect.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connections.push_back(QObject::connect(
        view, &QWidget::customContextMenuRequested, view,
        [browser, page, view](const QPoint& position) {
          QWebEngineContextMenuRequest* request =
              view->lastContextMenuRequest();
          if (!request)
            return;
          ContextMenuData data = ContextMenuDataFromRequest(*request, page);
          // The position from the signal, in the view's widget coordinates, replaces what was
          // taken from the request.
          data.x = position.x();
          data.y = position.y();
          RunContextMenu(browser, page, view, data);
        }));
  }
}

void PeripheryLoadingChanged(int browser_id,
                             QWebEnginePage* page,
                             const QWebEngineLoadingInfo& info) {
  CEF_REQUIRE_UI_THREAD();
  OnPageLoadingChanged(browser_id, page->url(), info);
}

void PeripheryAddressChanged(int browser_id,
                             const QUrl& url,
                             bool new_document) {
  CEF_REQUIRE_UI_THREAD();
  OnPageAddressChanged(browser_id, url, new_document);
}

void PeripheryDetachPage(int browser_id) {
  CEF_REQUIRE_UI_THREAD();
  // Comes first because the page is looked up in the registry, which the last call of this
  // function clears for the browser.
  if (QWebEnginePage* page = PeripheryPageForBrowser(browser_id))
    DevToolsClose(page);
  auto it = Connections().find(browser_id);
  if (it != Connections().end()) {
    // Erasing the entry would not be enough: destroying a Connection handle leaves the connection
    // itself in place.
    for (const QMetaObject::Connection& connection : it->second)
      QObject::disconnect(connection);
    Connections().erase(it);
  }
  StopHangMonitor(browser_id);
  ForgetSSLStatus(browser_id);
  ForgetOfflineState(browser_id);
  PeripheryUnregisterBrowser(browser_id);
}

}  // namespace cefqt
