// The channel between a page's frames and the browser-side message router:
// injects the page half (every frame, page world) and the relay (top frame,
// isolated world) and carries queries and answers over a web channel.
#ifndef CEFQT_BROWSER_PAGE_BRIDGE_H_
#define CEFQT_BROWSER_PAGE_BRIDGE_H_

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QWebEngineScript>

class QWebChannel;
class QWebEnginePage;

namespace cefqt {

// The text of one of the engine's built-in resources (":/cefqt/js/...").
QString ReadResource(const QString& path);

// A script the engine puts into each document of a page before the page's
// own scripts run: into the top frame, or into every frame with
// |sub_frames|.
QWebEngineScript DocumentStartScript(const QString& name,
                                     const QString& source,
                                     quint32 world,
                                     bool sub_frames);

class PageBridge : public QObject {
  Q_OBJECT

 public:
  // Receives what the relay reports; the frame key is "main" or the key the
  // relay gave a sub-frame's document ("<top document id>/<n>"), and origin
  // is the sub-frame's origin as the engine reported it with the message
  // event.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void OnBridgeQuery(const QString& frame_key,
                               const QString& origin,
                               const QString& context,
                               int id,
                               const QString& request,
                               bool persistent,
                               bool binary) = 0;
    virtual void OnBridgeCancel(const QString& frame_key,
                                const QString& origin,
                                const QString& context,
                                int id) = 0;
    // |binary|: |request| is the Base64 text of the request's bytes.

    // A new top-level document; its sub-frame keys start with document_id.
    virtual void OnBridgeDocumentReady(const QString& document_id) = 0;
    // The sub-frame's document is gone (frame removed or navigated).
    virtual void OnBridgeFrameGone(const QString& frame_key) = 0;
    // A JSON list of [x, y, width, height, draggable] in page coordinates.
    virtual void OnBridgeRegions(const QString& regions_json) = 0;
  };

  PageBridge(QWebEnginePage* page, Delegate* delegate);
  ~PageBridge() override;

  // Clears the delegate; later page messages are dropped.
  void Detach() { delegate_ = nullptr; }

  // A document of |page| has loaded. Qt WebEngine 6.4 at times puts none of
  // a page's scripts into a new document: in the renderer that replaced one
  // that ended, once pages of the profile have been closed, every document
  // of that page's frame goes without them. A document of the application's
  // own schemes found without the relay is given the relay and the page
  // half late: its calls wait for them (the application's pages wait for
  // the bridge), and no web page's script runs before them there. Web
  // pages are not given them late, as their page scripts would run first.
  void OnDocumentLoaded(QWebEnginePage* page);

  void SendResponse(const QString& frame_key,
                    const QString& context,
                    int id,
                    bool success,
                    const QString& response,
                    int error_code,
                    const QString& error_message,
                    bool done,
                    bool binary);

 public slots:
  // The answers given while the handlers take the query come back as the
  // call's value, in the one message that ends the call: "1" when one of them
  // ended the query, else "0", then the JSON text of [[success, response,
  // error code, error message, done, binary], ...] (a text is the cheapest
  // value for the channel to carry, and the relay hands the list to the top
  // frame's page half as it is). Later answers follow as response signals.
  // Binary requests and answers travel as Base64 text.
  QString query(const QString& frame_key,
                const QString& origin,
                const QString& context,
                int id,
                const QString& request,
                bool persistent,
                bool binary);
  void cancel(const QString& frame_key,
              const QString& origin,
              const QString& context,
              int id);
  void documentReady(const QString& document_id);
  void frameGone(const QString& frame_key);
  void regions(const QString& regions_json);

 signals:
  void response(const QString& frame_key,
                const QString& context,
                int id,
                bool success,
                const QString& response,
                int error_code,
                const QString& error_message,
                bool done,
                bool binary);

 private:
  // The query being taken by the handlers, whose answers query() returns.
  struct QueryInProgress {
    const QString& frame_key;
    const QString& context;
    int id;
    QJsonArray answers;
    bool done;
  };

  void PutScriptsIn(QWebEnginePage* page);

  Delegate* delegate_;
  QWebChannel* channel_;
  // Loads finished so far: a check's answer counts only for the last one.
  int loads_ = 0;
  QueryInProgress* query_in_progress_ = nullptr;
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_PAGE_BRIDGE_H_
