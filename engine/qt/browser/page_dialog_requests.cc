#include "browser/page_dialog_requests.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <map>

#include "browser/browser_impl.h"
#include "browser/page_dialogs.h"
#include "browser/request_impl.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {
namespace {

// Pages from the network ask through the first scheme; local files, which
// may reach only local schemes, through the second.
constexpr char kScheme[] = "cefqt-page-dialog";
constexpr char kLocalScheme[] = "cefqt-local-page-dialog";
constexpr char kScriptName[] = "cefqt-page-dialogs";

// The page's side. The token tells the browser which page asks; it stays in
// the outer function, out of reach of the page's scripts. The replacements
// convert their arguments as the originals do.
constexpr char kPageScript[] = R"js((function() {
  'use strict';
  const token = '%1';
  const original = {alert: window.alert, confirm: window.confirm,
                    prompt: window.prompt};
  const text = value => value === undefined ? '' : String(value);
  const ask = (type, message, value) => {
    const request = new XMLHttpRequest();
    const scheme = location.protocol === 'file:' ? '%3' : '%2';
    request.open('GET', scheme + ':ask?token=' + token + '&type=' + type +
        '&text=' + encodeURIComponent(message) +
        '&value=' + encodeURIComponent(value), false);
    request.send();
    if (request.status !== 200)
      throw new Error('unanswered');
    return request.responseText;
  };
  const replace = (name, answer) => {
    const replacement = {[name](...args) {
      let reply;
      try {
        reply = ask(name, text(args[0]), text(args[1]));
      } catch (e) {
        return original[name].apply(window, args);
      }
      return answer(reply);
    }}[name];
    window[name] = replacement;
  };
  replace('alert', () => undefined);
  replace('confirm', reply => reply.charAt(0) === '1');
  replace('prompt', reply => reply.charAt(0) === '1' ? reply.substring(1)
                                                     : null);
})();)js";

// Browser ids by their pages' tokens (UI thread).
std::map<QString, int>& Tokens() {
  static auto* tokens = new std::map<QString, int>();
  return *tokens;
}

QString NewToken() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  return QByteArray(reinterpret_cast<const char*>(words), sizeof(words))
      .toHex();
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

class PageDialogSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  explicit PageDialogSchemeHandler(QObject* parent)
      : QWebEngineUrlSchemeHandler(parent) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrlQuery query(job->requestUrl());
    auto token = Tokens().find(query.queryItemValue(QStringLiteral("token")));
    PageDialogType type;
    CefRefPtr<CefBrowser> browser =
        token == Tokens().end() ? nullptr : GetBrowserById(token->second);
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

void InstallPageDialogScript(QWebEnginePage* page, int browser_id) {
  CEF_REQUIRE_UI_THREAD();
  const QString token = NewToken();
  Tokens()[token] = browser_id;
  QWebEngineScript script;
  script.setName(QString::fromLatin1(kScriptName));
  script.setSourceCode(QString::fromLatin1(kPageScript)
                           .arg(token, QString::fromLatin1(kScheme),
                                QString::fromLatin1(kLocalScheme)));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  page->scripts().insert(script);
}

void ForgetPageDialogScript(int browser_id) {
  std::erase_if(Tokens(), [browser_id](const auto& entry) {
    return entry.second == browser_id;
  });
}

bool IsPageDialogRequest(const QUrl& url) {
  return url.scheme() == QLatin1String(kScheme) ||
         url.scheme() == QLatin1String(kLocalScheme);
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
