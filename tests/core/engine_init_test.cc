// Engine start-up in child processes: the order of the application's
// callbacks, the switches handed to Chromium, and a second launch handing its
// command line to the running instance.

#include <map>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "include/internal/cef_types.h"
#include "tests/core/engine_init_child.h"

namespace {

constexpr int kWaitMs = 60000;

// Reads "key=value" lines of a child until |until| has been read or the
// child ends.
class ChildReport {
 public:
  explicit ChildReport(QProcess* process) : process_(process) {}

  bool ReadUntil(const std::string& until) {
    while (!values_.count(until)) {
      if (!process_->canReadLine() && !process_->waitForReadyRead(kWaitMs))
        return false;
      while (process_->canReadLine()) {
        const std::string line = process_->readLine().trimmed().toStdString();
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
          values_[line.substr(0, equals)] = line.substr(equals + 1);
      }
    }
    return true;
  }
  std::string operator[](const std::string& key) { return values_[key]; }

 private:
  QProcess* process_;
  std::map<std::string, std::string> values_;
};

void StartChild(QProcess* process,
                const QString& root,
                const QStringList& switches) {
  QStringList args;
  args << QString(engine_test::kInitChildSwitch) + root << "--disable-gpu"
       << switches;
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->start(QCoreApplication::applicationFilePath(), args);
}

TEST(EngineInitTest, StartUpOrderAndSecondLaunch) {
  QTemporaryDir root;
  QProcess first;
  StartChild(&first, root.path(), {"--enable-features=GivenFeature"});
  ChildReport report(&first);
  ASSERT_TRUE(report.ReadUntil("ready"));

  EXPECT_EQ("", report["process-type"]);
  EXPECT_EQ("yes", report["schemes-before-application"]);
  // Once, before CefInitialize returned.
  EXPECT_EQ("1", report["context-initialized-when-returned"]);
  EXPECT_EQ("yes", report["global-has-appended"]);
  // The application's switches reach Chromium; the last value wins.
  const std::string flags = report["chromium-flags"];
  EXPECT_NE(std::string::npos, flags.find("--enable-features=ChildFeature"))
      << flags;
  EXPECT_EQ(std::string::npos, flags.find("GivenFeature")) << flags;
  EXPECT_NE(std::string::npos, flags.find("--disable-gpu")) << flags;
  EXPECT_NE(std::string::npos, flags.find("--child-appended")) << flags;

  QProcess second;
  second.setWorkingDirectory(QDir::tempPath());
  StartChild(&second, root.path(), {"--url=https://second.example/"});
  ASSERT_TRUE(second.waitForFinished(kWaitMs));
  EXPECT_EQ(CEF_RESULT_CODE_NORMAL_EXIT_PROCESS_NOTIFIED, second.exitCode());

  ASSERT_TRUE(report.ReadUntil("shutdown"));
  EXPECT_EQ("https://second.example/", report["relaunch-url"]);
  EXPECT_EQ(QDir::tempPath().toStdString(), report["relaunch-folder"]);
  EXPECT_EQ("yes", report["relaunch-on-ui"]);
  // The engine's threads finish what they run before CefShutdown returns,
  // and take nothing after it.
  EXPECT_EQ("5", report["tasks-finished-at-shutdown"]);
  EXPECT_EQ("refused", report["post-after-shutdown"]);
  ASSERT_TRUE(first.waitForFinished(kWaitMs));
  EXPECT_EQ(0, first.exitCode());
}

TEST(EngineInitTest, InstancesWithOtherCacheFoldersDoNotMeet) {
  QTemporaryDir root;
  QTemporaryDir other_root;
  QProcess first;
  StartChild(&first, root.path(), {});
  ChildReport first_report(&first);
  ASSERT_TRUE(first_report.ReadUntil("ready"));

  QProcess second;
  StartChild(&second, other_root.path(), {});
  ChildReport second_report(&second);
  ASSERT_TRUE(second_report.ReadUntil("ready"));
  EXPECT_EQ("yes", second_report["initialized"]);

  // Each ends through a second launch of its own.
  for (const QTemporaryDir* dir : {&root, &other_root}) {
    QProcess relaunch;
    StartChild(&relaunch, dir->path(), {});
    ASSERT_TRUE(relaunch.waitForFinished(kWaitMs));
  }
  ASSERT_TRUE(first.waitForFinished(kWaitMs));
  ASSERT_TRUE(second.waitForFinished(kWaitMs));
  EXPECT_EQ(0, first.exitCode());
  EXPECT_EQ(0, second.exitCode());
}

}  // namespace
