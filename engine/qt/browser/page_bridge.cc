#include "browser/page_bridge.h"

#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QVariant>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "browser/scheme_impl.h"
#include "include/base/cef_logging.h"

namespace cefqt {

QString ReadResource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    LOG(ERROR) << "Page scripts: missing " << path.toStdString();
    return QString();
  }
  return QString::fromUtf8(file.readAll());
}

QWebEngineScript DocumentStartScript(const QString& name,
                                     const QString& source,
                                     quint32 world,
                                     bool sub_frames) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(world);
  script.setRunsOnSubFrames(sub_frames);
  return script;
}

namespace {

// The application's custom schemes, whose pages may send larger queries, as
// the JSON list the scripts hold.
QString WithAppSchemes(QString source) {
  QJsonArray schemes;
  for (const std::string& scheme : CustomSchemeNames())
    schemes.append(QString::fromStdString(scheme).toLower());
  source.replace(
      QStringLiteral("/*cefqt:app-schemes*/[]"),
      QString::fromUtf8(QJsonDocument(schemes).toJson(QJsonDocument::Compact)));
  return source;
}

// The web channel's client library made safe for a channel that outlives
// documents. Qt's transport belongs to the page, not to a document: what the
// browser sends after the top frame's document changed (answers to calls the
// last document made, signals) reaches the next document of the frame. The
// library numbers its calls from 0 in every document, so such an answer ran
// the new document's callback of the same number (its set-up among them, and
// its bridge then never came up) or threw for a number it did not have. Each
// document now numbers its calls from a random start of its own, and answers
// and signals it has no taker for are dropped without a word.
QString ForOneDocument(QString library) {
  struct Change {
    QString from;
    QString to;
  };
  const Change changes[] = {
      {QStringLiteral("this.execId = 0;"),
       QStringLiteral("this.execId = (function() {\n"
                      "        var words = new Uint32Array(2);\n"
                      "        crypto.getRandomValues(words);\n"
                      "        return (words[0] % 0x100000) * 0x100000000 +"
                      " words[1];\n"
                      "    })();")},
      {QStringLiteral("channel.execCallbacks[message.id](message.data);"),
       QStringLiteral("var callback = channel.execCallbacks[message.id];\n"
                      "        if (typeof callback !== 'function')\n"
                      "            return;\n"
                      "        callback(message.data);")},
      {QStringLiteral("console.warn(\"Unhandled signal: \" + message.object "
                      "+ \"::\" + message.signal);"),
       QString()},
  };
  for (const Change& change : changes) {
    if (library.count(change.from) != 1) {
      LOG(ERROR) << "Page bridge: the web channel library differs from the "
                    "one expected; answers may reach a later document";
      continue;
    }
    library.replace(change.from, change.to);
  }
  return library;
}

// Read and changed once; every page's relay starts with it.
const QString& OneDocumentLibrary() {
  static const QString library = ForOneDocument(
      ReadResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")));
  return library;
}

QString QuerySource() {
  return WithAppSchemes(
      ReadResource(QStringLiteral(":/cefqt/js/cef_query.js")));
}

QString RelaySource() {
  return OneDocumentLibrary() + QStringLiteral("\n") +
         WithAppSchemes(
             ReadResource(QStringLiteral(":/cefqt/js/cef_query_relay.js")));
}

void InstallScripts(QWebEnginePage* page) {
  // The page half: every frame, the page's own world.
  page->scripts().insert(DocumentStartScript(
      QStringLiteral("cefqt-query"), QuerySource(), QWebEngineScript::MainWorld,
      /*sub_frames=*/true));
  // The relay: top frame only, in the world that holds the web channel.
  page->scripts().insert(DocumentStartScript(
      QStringLiteral("cefqt-relay"), RelaySource(),
      QWebEngineScript::ApplicationWorld, /*sub_frames=*/false));
}

bool IsAppScheme(const QString& scheme) {
  for (const std::string& name : CustomSchemeNames()) {
    if (scheme.compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

}  // namespace

PageBridge::PageBridge(QWebEnginePage* page, Delegate* delegate)
    : QObject(page), delegate_(delegate), channel_(new QWebChannel(this)) {
  channel_->registerObject(QStringLiteral("cefqtBridge"), this);
  page->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);
  InstallScripts(page);
}

PageBridge::~PageBridge() = default;

void PageBridge::OnDocumentLoaded(QWebEnginePage* page) {
  const int load = ++loads_;
  if (!IsAppScheme(page->url().scheme()))
    return;
  // The relay's web channel library is the one thing it leaves in its world.
  QPointer<PageBridge> self(this);
  QPointer<QWebEnginePage> checked(page);
  page->runJavaScript(QStringLiteral("typeof QWebChannel"),
                      QWebEngineScript::ApplicationWorld,
                      [self, checked, load](const QVariant& answer) {
                        if (!self || !checked || load != self->loads_ ||
                            answer.toString() == QLatin1String("function")) {
                          return;
                        }
                        self->PutScriptsIn(checked);
                      });
}

void PageBridge::PutScriptsIn(QWebEnginePage* page) {
  LOG(WARNING) << "Page bridge: the web engine put none of its scripts into "
                  "a document of the application's own pages; they are run "
                  "in it now";
  // The relay first: the page half hands its node over either way, and the
  // page's calls wait for the page half.
  page->runJavaScript(RelaySource(), QWebEngineScript::ApplicationWorld);
  page->runJavaScript(QuerySource(), QWebEngineScript::MainWorld);
}

void PageBridge::SendResponse(const QString& frame_key,
                              const QString& context,
                              int id,
                              bool success,
                              const QString& response_text,
                              int error_code,
                              const QString& error_message,
                              bool done,
                              bool binary) {
  QueryInProgress* current = query_in_progress_;
  if (current && current->id == id && current->frame_key == frame_key &&
      current->context == context) {
    current->answers.append(QJsonArray{success, response_text, error_code,
                                       error_message, done, binary});
    current->done = current->done || done;
    return;
  }
  emit response(frame_key, context, id, success, response_text, error_code,
                error_message, done, binary);
}

QString PageBridge::query(const QString& frame_key,
                          const QString& origin,
                          const QString& context,
                          int id,
                          const QString& request,
                          bool persistent,
                          bool binary) {
  if (!delegate_)
    return QString();
  QueryInProgress query{frame_key, context, id, QJsonArray(), false};
  QueryInProgress* outer = query_in_progress_;
  query_in_progress_ = &query;
  delegate_->OnBridgeQuery(frame_key, origin, context, id, request, persistent,
                           binary);
  query_in_progress_ = outer;
  if (query.answers.isEmpty())
    return QString();
  return QLatin1Char(query.done ? '1' : '0') +
         QString::fromUtf8(
             QJsonDocument(query.answers).toJson(QJsonDocument::Compact));
}

void PageBridge::cancel(const QString& frame_key,
                        const QString& origin,
                        const QString& context,
                        int id) {
  if (delegate_)
    delegate_->OnBridgeCancel(frame_key, origin, context, id);
}

void PageBridge::regions(const QString& regions_json) {
  if (delegate_)
    delegate_->OnBridgeRegions(regions_json);
}

void PageBridge::documentReady(const QString& document_id) {
  if (delegate_)
    delegate_->OnBridgeDocumentReady(document_id);
}

void PageBridge::frameGone(const QString& frame_key) {
  if (delegate_)
    delegate_->OnBridgeFrameGone(frame_key);
}

}  // namespace cefqt
