/*
 * Tells whether a loaded document got the scripts its page was given. A mark script goes in at
 * document start, and a check script, run later in the same isolated world, answers with a word
 * that becomes a PageScripts value. The mark has to be installed before the document loads for the
 * check to find it.
 */
#include "browser/page_scripts_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <string>

#include "browser/page_bridge.h"
#include "browser/scheme_impl.h"
#include "include/wrapper/cef_helpers.h"

namespace cefqt {

namespace {

// Web pages, local files and the application's own schemes.
const QString& CheckScript() {
  // Built on the first call and kept for the life of the process, so a custom scheme added later
  // is not in the list.
  static const QString* script = [] {
    QJsonArray schemes{QStringLiteral("http"), QStringLiteral("https"),
                       QStringLiteral("file")};
    for (const std::string& scheme : CustomSchemeNames())
      schemes.append(QString::fromStdString(scheme).toLower());
    QString source =
        ReadResource(QStringLiteral(":/cefqt/js/page_scripts_check.js"));
    // With one custom scheme "App" the empty array becomes ["http","https","file","app"].
    source.replace(QStringLiteral("/*cefqt:schemes*/[]"),
                   QString::fromUtf8(
                       QJsonDocument(schemes).toJson(QJsonDocument::Compact)));
    return new QString(source);
  }();
  return *script;
}

}  // namespace

void InstallPageScriptsMark(QWebEnginePage* page) {
  CEF_REQUIRE_UI_THREAD();
  page->scripts().insert(DocumentStartScript(
      QStringLiteral("cefqt-page-scripts-mark"),
      ReadResource(QStringLiteral(":/cefqt/js/page_scripts_mark.js")),
      QWebEngineScript::ApplicationWorld, /*sub_frames=*/false));
}

void CheckPageScripts(QWebEnginePage* page,
                      std::function<void(PageScripts)> done) {
  CEF_REQUIRE_UI_THREAD();
  // Without scripts of its own the page's world can't be asked, and needs
  // none of ours.
  if (!page->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled)) {
    // Here the answer comes before this function returns; otherwise it comes later, from the
    // script's callback.
    done(PageScripts::kNotExpected);
    return;
  }
  page->runJavaScript(CheckScript(), QWebEngineScript::ApplicationWorld,
                      [done = std::move(done)](const QVariant& answer) {
                        // A script that fails gives an invalid value, which reads as an empty
                        // string and so counts as kNotExpected.
                        const QString said = answer.toString();
                        if (said == QLatin1String("present"))
                          done(PageScripts::kPresent);
                        else if (said == QLatin1String("missing"))
                          done(PageScripts::kMissing);
                        else
                          done(PageScripts::kNotExpected);
                      });
}

}  // namespace cefqt
