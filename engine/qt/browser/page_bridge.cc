#include "browser/page_bridge.h"

#include <QFile>
#include <QJsonDocument>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "browser/scheme_impl.h"
#include "include/base/cef_logging.h"

namespace cefqt {
namespace {

QString ReadResource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    LOG(ERROR) << "Page bridge: missing script " << path.toStdString();
    return QString();
  }
  return QString::fromUtf8(file.readAll());
}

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

void InstallScripts(QWebEnginePage* page) {
  // The page half: every frame, the page's own world, before page scripts.
  QWebEngineScript query;
  query.setName(QStringLiteral("cefqt-query"));
  query.setSourceCode(
      WithAppSchemes(ReadResource(QStringLiteral(":/cefqt/js/cef_query.js"))));
  query.setInjectionPoint(QWebEngineScript::DocumentCreation);
  query.setWorldId(QWebEngineScript::MainWorld);
  query.setRunsOnSubFrames(true);

  // The relay: top frame only, in the world that holds the web channel.
  QWebEngineScript relay;
  relay.setName(QStringLiteral("cefqt-relay"));
  relay.setSourceCode(
      ReadResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
      QStringLiteral("\n") +
      WithAppSchemes(
          ReadResource(QStringLiteral(":/cefqt/js/cef_query_relay.js"))));
  relay.setInjectionPoint(QWebEngineScript::DocumentCreation);
  relay.setWorldId(QWebEngineScript::ApplicationWorld);
  relay.setRunsOnSubFrames(false);

  page->scripts().insert(query);
  page->scripts().insert(relay);
}

}  // namespace

PageBridge::PageBridge(QWebEnginePage* page, Delegate* delegate)
    : QObject(page), delegate_(delegate), channel_(new QWebChannel(this)) {
  channel_->registerObject(QStringLiteral("cefqtBridge"), this);
  page->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);
  InstallScripts(page);
}

PageBridge::~PageBridge() = default;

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
  QueryInProgress query{frame_key, context, id, QJsonArray()};
  QueryInProgress* outer = query_in_progress_;
  query_in_progress_ = &query;
  delegate_->OnBridgeQuery(frame_key, origin, context, id, request, persistent,
                           binary);
  query_in_progress_ = outer;
  if (query.answers.isEmpty())
    return QString();
  return QString::fromUtf8(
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
