#include "browser/page_dialog_requests.h"

#include <QBuffer>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <algorithm>
#include <deque>

#include "browser/browser_impl.h"
#include "browser/page_bridge.h"
#include "browser/page_dialogs.h"
#include "browser/request_impl.h"
#include "browser/script_marks.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {
namespace {

// Pages from the network ask through the first scheme; local files, which
// may reach only local schemes, through the second.
constexpr char kScheme[] = "cefqt-page-dialog";
constexpr char kLocalScheme[] = "cefqt-local-page-dialog";
constexpr char kScriptName[] = "cefqt-page-dialogs";
constexpr char kWatchScriptName[] = "cefqt-page-dialog-watch";
constexpr char kWaitedScriptName[] = "cefqt-page-dialog-waited";
// What the script's check before a request says; a nonce follows.
constexpr char kProbeMark[] = "\u2063cefqt-page-dialog-check:";
// What a prompt of the isolated script for a dialog it waits for says; the
// page's key, a colon, the dialog's type, a colon and the page's text
// follow.
constexpr char kWaitedMark[] = "\u2063cefqt-page-dialog-waited:";
constexpr int kNonceLength = 32;
// Nonces checked but not yet used, per page: a page that checks and never
// asks can't make the list grow, nor push out another page's nonce and so
// cancel its dialog.
constexpr size_t kMaxPendingNoncesPerPage = 16;

QString PageScript() {
  return ReadResource(QStringLiteral(":/cefqt/js/page_dialogs.js"));
}

const QString& WatchScript() {
  static const QString* script = new QString(
      ReadResource(QStringLiteral(":/cefqt/js/page_dialog_watch.js")));
  return *script;
}

struct PendingNonce {
  QString nonce;
  int browser_id = 0;
  QUrl origin;  // of the frame that checked; empty when it has none
  bool vouched = false;
};

// Oldest first (UI thread).
std::deque<PendingNonce>& PendingNonces() {
  static auto* nonces = new std::deque<PendingNonce>();
  return *nonces;
}

std::deque<PendingNonce>::iterator FindNonce(const QString& nonce) {
  return std::find_if(
      PendingNonces().begin(), PendingNonces().end(),
      [&nonce](const PendingNonce& pending) { return pending.nonce == nonce; });
}

// Makes room for one more nonce of |browser_id|'s page, at the cost of its
// own oldest.
void DropOldestNonceOverLimit(int browser_id) {
  const size_t taken =
      std::count_if(PendingNonces().begin(), PendingNonces().end(),
                    [browser_id](const PendingNonce& pending) {
                      return pending.browser_id == browser_id;
                    });
  if (taken < kMaxPendingNoncesPerPage)
    return;
  PendingNonces().erase(std::find_if(PendingNonces().begin(),
                                     PendingNonces().end(),
                                     [browser_id](const PendingNonce& pending) {
                                       return pending.browser_id == browser_id;
                                     }));
}

bool IsNonce(const QString& text) {
  if (text.size() != kNonceLength)
    return false;
  return std::all_of(text.begin(), text.end(), [](QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
  });
}

QString NonceOf(const QUrl& url) {
  return QUrlQuery(url).queryItemValue(QStringLiteral("nonce"));
}

// A frame without an origin of its own (about:srcdoc, an opaque one) may
// ask with its document's origin; otherwise the two must be the same.
bool SameFrameOrigin(const QUrl& checked, const QUrl& asking) {
  if (checked.isEmpty() || !checked.isValid() || checked.host().isEmpty())
    return true;
  return checked.scheme() == asking.scheme() &&
         checked.host() == asking.host() && checked.port() == asking.port();
}

// The vouched request of |url|, taken off the list; -1 when there is none
// or it does not come from the frame that checked.
int TakeVouchedBrowser(const QUrl& url, const QUrl& initiator) {
  auto pending = FindNonce(NonceOf(url));
  if (pending == PendingNonces().end())
    return -1;
  const PendingNonce found = *pending;
  PendingNonces().erase(pending);
  if (!found.vouched || !SameFrameOrigin(found.origin, initiator))
    return -1;
  return found.browser_id;
}

bool TypeFor(const QString& name, PageDialogType* type) {
  if (name == QLatin1String("alert"))
    *type = PageDialogType::kAlert;
  else if (name == QLatin1String("confirm"))
    *type = PageDialogType::kConfirm;
  else if (name == QLatin1String("prompt"))
    *type = PageDialogType::kPrompt;
  else
    return false;
  return true;
}

// The value carries the click's activation ("1" or "0") and then the
// call's window features.
void AnswerWindowOpen(QWebEngineUrlRequestJob* job,
                      BrowserImpl* browser,
                      const QUrlQuery& query) {
  const QString value =
      query.queryItemValue(QStringLiteral("value"), QUrl::FullyDecoded);
  const bool allowed = browser->OnWindowOpenAsked(
      query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded)
          .toStdString(),
      value.startsWith(QLatin1Char('1')), value.mid(1).toStdString());
  AnswerPageDialogRequest(job, allowed, QString());
}

class PageDialogSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  explicit PageDialogSchemeHandler(QObject* parent)
      : QWebEngineUrlSchemeHandler(parent) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrlQuery query(job->requestUrl());
    const int browser_id =
        TakeVouchedBrowser(job->requestUrl(), job->initiator());
    PageDialogType type;
    CefRefPtr<CefBrowser> browser =
        browser_id < 0 ? nullptr : GetBrowserById(browser_id);
    if (browser &&
        query.queryItemValue(QStringLiteral("type")) == QLatin1String("open")) {
      AnswerWindowOpen(job, static_cast<BrowserImpl*>(browser.get()), query);
      return;
    }
    if (!browser ||
        !TypeFor(query.queryItemValue(QStringLiteral("type")), &type)) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    static_cast<BrowserImpl*>(browser.get())
        ->OnPageDialogRequested(
            type, job->initiator(),
            query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
            query.queryItemValue(QStringLiteral("value"), QUrl::FullyDecoded),
            job);
  }
};

QWebEngineScript EveryFrameScript(const char* name,
                                  const QString& source,
                                  quint32 world) {
  QWebEngineScript script;
  script.setName(QString::fromLatin1(name));
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(world);
  script.setRunsOnSubFrames(true);
  return script;
}

}  // namespace

void RegisterPageDialogScheme() {
  if (!QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty())
    return;
  // Asked from any page, whatever its origin and content policy.
  const QWebEngineUrlScheme::Flags flags =
      QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
      QWebEngineUrlScheme::ContentSecurityPolicyIgnored;
  for (const char* name : {kScheme, kLocalScheme}) {
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(name == kLocalScheme
                        ? flags | QWebEngineUrlScheme::LocalScheme
                        : flags);
    QWebEngineUrlScheme::registerScheme(scheme);
  }
}

void InstallPageDialogHandler(QWebEngineProfile* profile) {
  CEF_REQUIRE_UI_THREAD();
  auto* handler = new PageDialogSchemeHandler(profile);
  profile->installUrlSchemeHandler(kScheme, handler);
  profile->installUrlSchemeHandler(kLocalScheme, handler);
}

QString InstallPageDialogScript(QWebEnginePage* page) {
  CEF_REQUIRE_UI_THREAD();
  page->scripts().insert(
      EveryFrameScript(kScriptName,
                       PageScript().arg(QString::fromLatin1(kScheme),
                                        QString::fromLatin1(kLocalScheme),
                                        QString::fromUtf8(kProbeMark)),
                       QWebEngineScript::MainWorld));
  page->scripts().insert(EveryFrameScript(kWatchScriptName, WatchScript(),
                                          QWebEngineScript::ApplicationWorld));
  const QString key = NewScriptKey();
  page->scripts().insert(EveryFrameScript(
      kWaitedScriptName,
      WithScriptMark(
          ReadResource(QStringLiteral(":/cefqt/js/page_dialog_waited.js")),
          kWaitedMark, key),
      QWebEngineScript::ApplicationWorld));
  return key;
}

QString UnwaitedAlertCheck(int alert_id, qint64 asked_at, bool first) {
  return WatchScript() +
         QStringLiteral("\nwindow.cefqtDialogWatch.check(%1, %2, %3);")
             .arg(alert_id)
             .arg(asked_at)
             .arg(first ? QStringLiteral("true") : QStringLiteral("false"));
}

void ForgetPageDialogNonces(int browser_id) {
  std::erase_if(PendingNonces(), [browser_id](const PendingNonce& pending) {
    return pending.browser_id == browser_id;
  });
}

bool IsPageDialogRequest(const QUrl& url) {
  return url.scheme() == QLatin1String(kScheme) ||
         url.scheme() == QLatin1String(kLocalScheme);
}

bool IsPageDialogProbe(int browser_id,
                       const QUrl& origin,
                       const QString& text,
                       QString* answer) {
  CEF_REQUIRE_UI_THREAD();
  const QString mark = QString::fromUtf8(kProbeMark);
  if (!text.startsWith(mark))
    return false;
  const QString nonce = text.mid(mark.size());
  // A malformed or reused check records nothing and gets no nonce back.
  answer->clear();
  if (!IsNonce(nonce) || FindNonce(nonce) != PendingNonces().end())
    return true;
  DropOldestNonceOverLimit(browser_id);
  PendingNonces().push_back({nonce, browser_id, origin, false});
  *answer = nonce;
  return true;
}

WaitedPageDialog ReadWaitedPageDialog(const QString& text,
                                      const QString& key,
                                      PageDialogType* type,
                                      QString* message) {
  QString said;
  switch (ReadScriptMark(text, kWaitedMark, key, &said)) {
    case ScriptMark::kNone:
      return WaitedPageDialog::kNone;
    case ScriptMark::kForged:
      return WaitedPageDialog::kRefused;
    case ScriptMark::kKeyed:
      break;
  }
  const int colon = said.indexOf(QLatin1Char(':'));
  if (colon < 0 || !TypeFor(said.left(colon), type))
    return WaitedPageDialog::kRefused;
  *message = said.mid(colon + 1);
  return WaitedPageDialog::kAsk;
}

bool VouchPageDialogRequest(int browser_id, const QUrl& url) {
  CEF_REQUIRE_UI_THREAD();
  auto pending = FindNonce(NonceOf(url));
  if (pending == PendingNonces().end())
    return false;
  // Sent from another page, or twice: whoever holds it, it is spent.
  if (pending->browser_id != browser_id || pending->vouched) {
    PendingNonces().erase(pending);
    return false;
  }
  pending->vouched = true;
  return true;
}

void AnswerPageDialogRequest(QPointer<QWebEngineUrlRequestJob> job,
                             bool accepted,
                             const QString& user_input) {
  if (!job)
    return;
  auto* body = new QBuffer(job);
  body->setData(
      (accepted ? QStringLiteral("1") + user_input : QStringLiteral("0"))
          .toUtf8());
  body->open(QIODevice::ReadOnly);
  job->reply("text/plain", body);
}

}  // namespace cefqt
