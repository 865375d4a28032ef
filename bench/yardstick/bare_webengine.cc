// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// The benchmarks' yardstick: a bare Qt WebEngine program, QWebEngineViews
// with a QWebChannel object in the page's main world and nothing else.
//
//   bare_webengine --url=URL
//       One view on URL. Prints "loaded <epoch ms>" when a view's page has
//       loaded and every console message of a page that starts with
//       "bench:" (without it). On stdin, "open" adds a view on URL,
//       "close" closes the newest view that is left (never the first) and
//       "quit" ends. A page's window.close() closes its view; the program
//       ends with its last view.
//       With --storage=DIR its pages keep their data (cookies, cache, local
//       storage) on disk in DIR, as a browser's profile does; without it
//       they keep nothing.
//   bare_webengine --round-trips=N --warm-up=M
//       Times N sequential calls of a slot that returns a value, after M
//       untimed ones, and prints "round-trip-us <mean>".
//
// Chromium switches such as --disable-gpu are passed on to the engine.

#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QSocketNotifier>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "timed/round_trip_page.h"

namespace {

// The one object the pages reach over the channel.
class BenchObject : public QObject {
  Q_OBJECT

 public slots:
  QString echo(const QString& text) { return text; }
};

class BenchPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                const QString& message,
                                int line,
                                const QString& source) override {
    if (message.startsWith(QLatin1String("bench:"))) {
      printf("%s\n", qPrintable(message.mid(6)));
      fflush(stdout);
    }
  }
};

QString SwitchValue(const QStringList& args, const QString& name) {
  const QString prefix = QStringLiteral("--") + name + QStringLiteral("=");
  for (const QString& arg : args) {
    if (arg.startsWith(prefix))
      return arg.mid(prefix.size());
  }
  return QString();
}

// Chromium switches reach Qt WebEngine through its environment variable,
// as the engine under the browser hands them over.
void ExportChromiumSwitches(int argc, char** argv) {
  std::string flags;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--url=", 0) == 0 || arg.rfind("--round-trips=", 0) == 0 ||
        arg.rfind("--warm-up=", 0) == 0 || arg.rfind("--storage=", 0) == 0) {
      continue;
    }
    flags += (flags.empty() ? "" : " ") + arg;
  }
  if (geteuid() == 0) {
    // As the browser does: Chromium can't sandbox a root process.
    flags += (flags.empty() ? "" : " ") + std::string("--no-sandbox");
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  }
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

class BareProgram : public QObject {
 public:
  explicit BareProgram(const QUrl& url, QWebEngineProfile* profile = nullptr)
      : url_(url), profile_(profile) {}

  // A new view with the channel object in the page's main world.
  QWebEngineView* OpenView(const QUrl& url, const QString& html = QString()) {
    auto* view = new QWebEngineView();
    view->setAttribute(Qt::WA_DeleteOnClose);
    auto* page = profile_ ? new BenchPage(profile_, view) : new BenchPage(view);
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("bench"), &object_);
    page->setWebChannel(channel);
    if (!html.isEmpty()) {
      QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
      library.open(QIODevice::ReadOnly);
      QWebEngineScript script;
      script.setSourceCode(QString::fromUtf8(library.readAll()));
      script.setInjectionPoint(QWebEngineScript::DocumentCreation);
      script.setWorldId(QWebEngineScript::MainWorld);
      page->scripts().insert(script);
    }
    view->setPage(page);
    connect(page, &QWebEnginePage::loadFinished, view, [](bool ok) {
      if (!ok)
        return;
      printf("loaded %.3f\n",
             static_cast<double>(QDateTime::currentMSecsSinceEpoch()));
      fflush(stdout);
    });
    connect(page, &QWebEnginePage::windowCloseRequested, view, &QWidget::close);
    view->resize(1024, 768);
    view->show();
    if (html.isEmpty())
      view->load(url);
    else
      view->setHtml(html, url);
    return view;
  }

  // Runs every whole line each read of stdin brings: a benchmark may write
  // several commands before the program reads any, and the notifier tells
  // of them once.
  void WatchStdin() {
    notifier_ =
        std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
      char bytes[256];
      const ssize_t count = read(STDIN_FILENO, bytes, sizeof(bytes));
      if (count < 0 && errno == EINTR)
        return;  // the notifier tells again
      if (count <= 0) {
        notifier_->setEnabled(false);
        return;
      }
      pending_.append(bytes, count);
      size_t end;
      while ((end = pending_.find('\n')) != std::string::npos) {
        const std::string command = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        RunCommand(command);
      }
    });
  }

 private:
  void RunCommand(const std::string& command) {
    if (command.rfind("open", 0) == 0)
      opened_.push_back(OpenView(url_));
    else if (command.rfind("close", 0) == 0)
      CloseNewestView();
    else if (command.rfind("quit", 0) == 0)
      QApplication::quit();
  }

  void CloseNewestView() {
    while (!opened_.isEmpty()) {
      QPointer<QWebEngineView> view = opened_.takeLast();
      if (view) {
        view->close();
        return;
      }
    }
  }

  const QUrl url_;
  QWebEngineProfile* const profile_;  // null: Qt WebEngine's default one
  BenchObject object_;
  // Views opened on stdin's request; closed ones turn null.
  QList<QPointer<QWebEngineView>> opened_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::string pending_;  // what stdin brought after its last whole line
};

}  // namespace

int main(int argc, char** argv) {
  ExportChromiumSwitches(argc, argv);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  QStringList all;
  for (int i = 0; i < argc; ++i)
    all << QString::fromLocal8Bit(argv[i]);

  const QString round_trips = SwitchValue(all, QStringLiteral("round-trips"));
  if (!round_trips.isEmpty()) {
    const int warm_up = SwitchValue(all, QStringLiteral("warm-up")).toInt();
    const std::string page = bench::RoundTripPage(
        warm_up, round_trips.toInt(),
        "function(done) { window.benchObject.echo('ping', function(answer) "
        "{ done(answer); }); }",
        "function(text) { console.log('bench:' + text); window.close(); }",
        "(function connect() {\n"
        "  if (typeof qt === 'undefined' || !qt.webChannelTransport) {\n"
        "    setTimeout(connect, 10); return;\n"
        "  }\n"
        "  new QWebChannel(qt.webChannelTransport, function(channel) {\n"
        "    window.benchObject = channel.objects.bench; run();\n"
        "  });\n"
        "})()");
    BareProgram program(QUrl(QStringLiteral("file:///bench/")));
    program.OpenView(QUrl(QStringLiteral("file:///bench/")),
                     QString::fromStdString(page));
    return app.exec();
  }

  const QString url = SwitchValue(all, QStringLiteral("url"));
  if (url.isEmpty()) {
    fprintf(stderr, "usage: bare_webengine --url=URL | --round-trips=N\n");
    return 2;
  }
  // A named profile is a persistent one. It lives as long as the program,
  // so that it never goes before a page that uses it.
  QWebEngineProfile* stored = nullptr;
  const QString storage = SwitchValue(all, QStringLiteral("storage"));
  if (!storage.isEmpty()) {
    stored = new QWebEngineProfile(QStringLiteral("bench"));
    stored->setPersistentStoragePath(storage);
    stored->setCachePath(storage + QStringLiteral("/cache"));
  }
  BareProgram program{QUrl(url), stored};
  program.OpenView(QUrl(url));
  program.WatchStdin();
  return app.exec();
}

#include "bare_webengine.moc"
