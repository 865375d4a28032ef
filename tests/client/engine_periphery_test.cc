// The periphery of the engine on real pages: downloads, the resource
// manager's providers and the SSL status of the test origin.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "client_test_util.h"
#include "dialogs/page_modality.h"
#include "downloads/downloads.h"
#include "include/cef_client.h"
#include "include/cef_download_handler.h"
#include "include/cef_ssl_status.h"
#include "include/wrapper/cef_resource_manager.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "support/page_clicks.h"

namespace {

using client_test::LoadAndWait;
using client_test::OpenBrowser;
using client_test::PageText;
using client_test::RunLoopUntil;

// Serves the test origin from a resource manager and records downloads.
class Client : public CefClient,
               public CefRequestHandler,
               public CefResourceRequestHandler,
               public CefDownloadHandler {
 public:
  Client() : manager_(new CefResourceManager()) {}

  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }

  CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      bool is_navigation,
      bool is_download,
      const CefString& request_initiator,
      bool& disable_default_handling) override {
    return this;
  }
  ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser,
                                   CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request,
                                   CefRefPtr<CefCallback> callback) override {
    return manager_->OnBeforeResourceLoad(browser, frame, request, callback);
  }
  CefRefPtr<CefResourceHandler> GetResourceHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request) override {
    return manager_->GetResourceHandler(browser, frame, request);
  }

  bool OnBeforeDownload(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefDownloadItem> item,
      const CefString& suggested_name,
      CefRefPtr<CefBeforeDownloadCallback> callback) override {
    std::lock_guard<std::mutex> guard(lock_);
    suggested_name_ = suggested_name.ToString();
    if (ask_user_) {
      // As the product does: no path of its own, the user chooses.
      callback->Continue(CefString(), true);
      return true;
    }
    callback->Continue(download_folder_ + "/" + suggested_name_, false);
    return true;
  }
  void OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefDownloadItem> item,
                         CefRefPtr<CefDownloadItemCallback> callback) override {
    std::lock_guard<std::mutex> guard(lock_);
    ++updates_;
    if (item->IsInProgress() && cancel_downloads_)
      callback->Cancel();
    if (item->IsComplete() || item->IsCanceled() || item->IsInterrupted()) {
      full_path_ = item->GetFullPath().ToString();
      percent_ = item->GetPercentComplete();
      received_ = item->GetReceivedBytes();
      complete_ = item->IsComplete();
      canceled_ = item->IsCanceled();
      interrupted_ = item->IsInterrupted();
    }
  }

  scoped_refptr<CefResourceManager> manager() { return manager_; }
  std::mutex lock_;
  std::string download_folder_;
  bool cancel_downloads_ = false;
  bool ask_user_ = false;
  std::string suggested_name_;
  std::string full_path_;
  int updates_ = 0;
  int percent_ = -1;
  int64_t received_ = 0;
  bool complete_ = false;
  bool canceled_ = false;
  bool interrupted_ = false;

 private:
  scoped_refptr<CefResourceManager> manager_;
  IMPLEMENT_REFCOUNTING(Client);
};

// Answers one URL with a body sent as an attachment.
class AttachmentProvider : public CefResourceManager::Provider {
 public:
  AttachmentProvider(std::string url,
                     std::string body,
                     std::string file_name = "report.bin")
      : url_(std::move(url)),
        body_(std::move(body)),
        file_name_(std::move(file_name)) {}
  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override {
    if (request->url() != url_)
      return false;
    CefResponse::HeaderMap headers;
    headers.emplace("Content-Disposition",
                    "attachment; filename=\"" + file_name_ + "\"");
    request->Continue(new CefStreamResourceHandler(
        200, "OK", "application/octet-stream", headers,
        CefStreamReader::CreateForData(body_.data(), body_.size())));
    return true;
  }

 private:
  std::string url_;
  std::string body_;
  std::string file_name_;
};

class EnginePeripheryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client_ = new Client();
    client_->manager()->AddContentProvider("https://tests/start.html",
                                           "<html><body>start</body></html>",
                                           "text/html", 0, "pages");
    ASSERT_TRUE(folder_.isValid());
    client_->download_folder_ = folder_.path().toStdString();
    browser_ = OpenBrowser(client_.get(), "https://tests/start.html");
    ASSERT_TRUE(browser_);
  }
  void TearDown() override { client_test::CloseBrowser(browser_); }

  CefRefPtr<Client> client_;
  CefRefPtr<CefBrowser> browser_;
  QTemporaryDir folder_;
};

TEST_F(EnginePeripheryTest, ProvidersAnswerInOrderAndCanBeRemoved) {
  EXPECT_EQ("start", PageText(browser_));
  // A lower order wins over a provider added earlier.
  client_->manager()->AddContentProvider("https://tests/start.html",
                                         "<html><body>first</body></html>",
                                         "text/html", -1, "override");
  ASSERT_TRUE(LoadAndWait(browser_, "https://tests/start.html?again"));
  EXPECT_EQ("first", PageText(browser_));
  client_->manager()->RemoveProviders("override");
  ASSERT_TRUE(LoadAndWait(browser_, "https://tests/start.html#back"));
  browser_->Reload();
  ASSERT_TRUE(RunLoopUntil([&] { return PageText(browser_) == "start"; }));
}

TEST_F(EnginePeripheryTest, DirectoryProviderServesItsFiles) {
  QDir dir(folder_.path());
  ASSERT_TRUE(dir.mkpath("site/sub"));
  test_support::WriteFile(dir.filePath("site/sub/page.html").toStdString(),
                          "<html><body>from disk</body></html>");
  client_->manager()->AddDirectoryProvider(
      "https://tests/files/", dir.filePath("site").toStdString(), 10, "");

  ASSERT_TRUE(LoadAndWait(browser_, "https://tests/files/sub/page.html"));
  EXPECT_EQ("from disk", PageText(browser_));
  // A file that is not there is left to the next provider (none here).
  ASSERT_TRUE(LoadAndWait(browser_, "https://tests/files/sub/missing.html"));
  EXPECT_EQ("Not Found", PageText(browser_));
}

TEST_F(EnginePeripheryTest, DirectoryProviderServesNothingOutsideItsFolder) {
  QDir dir(folder_.path());
  ASSERT_TRUE(dir.mkpath("site"));
  test_support::WriteFile(dir.filePath("secret.html").toStdString(),
                          "<html><body>secret</body></html>");
  test_support::WriteFile(dir.filePath("site/inside.html").toStdString(),
                          "<html><body>inside</body></html>");
  // Links in the folder: one out of it, one to a file of its own.
  ASSERT_TRUE(
      QFile::link(dir.filePath("secret.html"), dir.filePath("site/out.html")));
  ASSERT_TRUE(QFile::link(dir.filePath("site/inside.html"),
                          dir.filePath("site/alias.html")));
  client_->manager()->AddDirectoryProvider(
      "https://tests/files/", dir.filePath("site").toStdString(), 10, "");

  ASSERT_TRUE(LoadAndWait(browser_, "https://tests/files/out.html"));
  EXPECT_EQ("Not Found", PageText(browser_));
  ASSERT_TRUE(LoadAndWait(browser_, "https://tests/files/alias.html"));
  EXPECT_EQ("inside", PageText(browser_));
}

TEST_F(EnginePeripheryTest, DownloadCompletesIntoTheChosenFolder) {
  const std::string body(256 * 1024, 'x');
  client_->manager()->AddProvider(
      new AttachmentProvider("https://tests/download.bin", body), 0, "");
  browser_->GetMainFrame()->LoadURL("https://tests/download.bin");
  ASSERT_TRUE(RunLoopUntil([&] {
    std::lock_guard<std::mutex> guard(client_->lock_);
    return client_->complete_;
  }));
  std::lock_guard<std::mutex> guard(client_->lock_);
  EXPECT_EQ("report.bin", client_->suggested_name_);
  EXPECT_EQ(folder_.filePath("report.bin").toStdString(), client_->full_path_);
  EXPECT_EQ(100, client_->percent_);
  EXPECT_EQ(static_cast<int64_t>(body.size()), client_->received_);
  EXPECT_GE(client_->updates_, 2);
  EXPECT_EQ(body, client_test::ReadFile(client_->full_path_));
}

// Makes the user's download folder |folder| (not made here) while it
// lives, through the desktop's user folder settings in |config|.
class UserDownloadFolder {
 public:
  UserDownloadFolder(const QString& config, const QString& folder)
      : saved_(qgetenv("XDG_CONFIG_HOME")) {
    QDir().mkpath(config);
    QFile dirs(QDir(config).filePath("user-dirs.dirs"));
    if (dirs.open(QIODevice::WriteOnly))
      dirs.write(("XDG_DOWNLOAD_DIR=\"" + folder + "\"\n").toUtf8());
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
  }
  ~UserDownloadFolder() {
    if (saved_.isNull())
      qunsetenv("XDG_CONFIG_HOME");
    else
      qputenv("XDG_CONFIG_HOME", saved_);
  }

 private:
  const QByteArray saved_;
};

TEST_F(EnginePeripheryTest, SaveDialogProposesTheUsersDownloadFolder) {
  // The user's download folder, not made yet.
  QDir dir(folder_.path());
  const QString downloads = dir.filePath("My Downloads");
  auto user_folder =
      std::make_unique<UserDownloadFolder>(dir.filePath("config"), downloads);

  client_->ask_user_ = true;
  QString proposed;
  bool folder_there = false;
  cefqt::SetDownloadPathChooserForTesting(
      [&](const QString& path, cefqt::DownloadPathAnswer answer) {
        proposed = path;
        // A dialog proposing a missing folder opens in the working folder.
        folder_there = QFileInfo(path).dir().exists();
        answer(QString());  // The user cancels.
      });
  client_->manager()->AddProvider(
      new AttachmentProvider("https://tests/download.bin", "z"), 0, "");
  browser_->GetMainFrame()->LoadURL("https://tests/download.bin");
  const bool asked = RunLoopUntil([&] { return !proposed.isEmpty(); });
  cefqt::SetDownloadPathChooserForTesting(nullptr);
  user_folder.reset();
  ASSERT_TRUE(asked);
  EXPECT_EQ(QDir(downloads).filePath("report.bin").toStdString(),
            proposed.toStdString());
  EXPECT_TRUE(folder_there);
}

TEST_F(EnginePeripheryTest, PageNamesNeverLeadTheSaveDialogOutOfTheFolder) {
  client_->ask_user_ = true;
  QStringList proposed;
  cefqt::SetDownloadPathChooserForTesting(
      [&](const QString& path, cefqt::DownloadPathAnswer answer) {
        proposed.append(path);
        answer(QString());  // The user cancels.
      });
  const char* const hostile_names[] = {"../.config/autostart/update.desktop",
                                       "/tmp/update.desktop"};
  int asked = 0;
  for (const char* name : hostile_names) {
    const std::string url = "https://tests/download" + std::to_string(asked);
    client_->manager()->AddProvider(new AttachmentProvider(url, "z", name), 0,
                                    "");
    browser_->GetMainFrame()->LoadURL(url);
    ++asked;
    ASSERT_TRUE(RunLoopUntil([&] { return proposed.size() == asked; })) << name;
    std::lock_guard<std::mutex> guard(client_->lock_);
    EXPECT_EQ("update.desktop", client_->suggested_name_) << name;
  }
  cefqt::SetDownloadPathChooserForTesting(nullptr);
  const QString folder =
      QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  for (const QString& path : proposed) {
    EXPECT_EQ(QDir(folder).filePath("update.desktop").toStdString(),
              path.toStdString());
  }
}

// The file of a download of this process that waits for its save dialog,
// once its transfer has ended: named as it will be, no longer as the web
// engine names it while writing. Empty until then.
QString FinishedStagedFile(const QString& name) {
  const QStringList staging =
      QDir(QDir::tempPath())
          .entryList({QString("pennyloom-download-%1-*")
                          .arg(QCoreApplication::applicationPid())},
                     QDir::Dirs);
  for (const QString& folder : staging) {
    const QDir dir(QDir(QDir::tempPath()).filePath(folder));
    if (dir.exists(name) && !dir.exists(name + ".download"))
      return dir.filePath(name);
  }
  return QString();
}

// The user answers the save dialog before the transfer ends or after it:
// either way the file lands where they chose, whole, and nothing of it is
// left in the staging folder.
TEST_F(EnginePeripheryTest, DownloadLandsWhenTheUserAnswers) {
  const std::string body(512 * 1024, 'd');
  for (const bool after_the_transfer : {false, true}) {
    SCOPED_TRACE(after_the_transfer ? "answered after the transfer"
                                    : "answered at once");
    const QString name = after_the_transfer ? "late.bin" : "early.bin";
    const std::string url = "https://tests/" + name.toStdString();
    client_->manager()->AddProvider(
        new AttachmentProvider(url, body, name.toStdString()), 0, "");
    {
      std::lock_guard<std::mutex> guard(client_->lock_);
      client_->ask_user_ = true;
      client_->complete_ = false;
    }
    cefqt::DownloadPathAnswer answer;
    cefqt::SetDownloadPathChooserForTesting(
        [&](const QString&, cefqt::DownloadPathAnswer given) {
          answer = std::move(given);
        });
    browser_->GetMainFrame()->LoadURL(url);
    ASSERT_TRUE(RunLoopUntil([&] { return static_cast<bool>(answer); }));
    cefqt::SetDownloadPathChooserForTesting(nullptr);
    QString staged;
    if (after_the_transfer) {
      ASSERT_TRUE(RunLoopUntil([&] {
        staged = FinishedStagedFile(name);
        return !staged.isEmpty();
      }));
    }
    const QString chosen = folder_.filePath(name);
    answer(chosen);
    ASSERT_TRUE(RunLoopUntil([&] {
      std::lock_guard<std::mutex> guard(client_->lock_);
      return client_->complete_;
    }));
    std::lock_guard<std::mutex> guard(client_->lock_);
    EXPECT_EQ(chosen.toStdString(), client_->full_path_);
    EXPECT_EQ(body, client_test::ReadFile(chosen.toStdString()));
    if (!staged.isEmpty())
      EXPECT_FALSE(QFileInfo::exists(QFileInfo(staged).path()));
  }
}

// A finished download that can't go where the user chose (the folder went
// meanwhile) is kept in the download folder, and the handler is told where.
TEST_F(EnginePeripheryTest, AFileThatCantGoWhereChosenIsKept) {
  QDir dir(folder_.path());
  const QString downloads = dir.filePath("Downloads");
  UserDownloadFolder user_folder(dir.filePath("config"), downloads);
  const std::string body = "kept data";
  client_->manager()->AddProvider(
      new AttachmentProvider("https://tests/download.bin", body), 0, "");
  client_->ask_user_ = true;
  const QString chosen = dir.filePath("gone/report.bin");
  cefqt::SetDownloadPathChooserForTesting(
      [&](const QString&, cefqt::DownloadPathAnswer answer) {
        answer(chosen);
      });
  browser_->GetMainFrame()->LoadURL("https://tests/download.bin");
  const bool ended = RunLoopUntil([&] {
    std::lock_guard<std::mutex> guard(client_->lock_);
    return client_->complete_ || client_->canceled_ || client_->interrupted_;
  });
  cefqt::SetDownloadPathChooserForTesting(nullptr);
  ASSERT_TRUE(ended);
  std::lock_guard<std::mutex> guard(client_->lock_);
  EXPECT_TRUE(client_->complete_);
  const QString kept = QDir(downloads).filePath("report.bin");
  EXPECT_EQ(kept.toStdString(), client_->full_path_);
  EXPECT_EQ(body, client_test::ReadFile(kept.toStdString()));
  EXPECT_FALSE(QFileInfo::exists(chosen));
}

// The save dialog the user answers, shown or still waiting for its window:
// none made yet when null.
QFileDialog* SaveDialog(bool shown) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    if (dialog && dialog->isVisible() == shown)
      return dialog;
  }
  return nullptr;
}

// The save dialog of a window the user is not in waits for the window, and
// then holds only the page that started the download, showing only while
// that page does; a dialog that goes unanswered is a cancel.
TEST_F(EnginePeripheryTest, SaveDialogHoldsOnlyItsPageAndGoingIsACancel) {
  auto* view = static_cast<QWidget*>(browser_->GetHost()->GetWindowHandle());
  ASSERT_TRUE(view);
  QWidget elsewhere;
  elsewhere.setWindowTitle("elsewhere");
  elsewhere.show();
  ASSERT_TRUE(test_support::ActivateWindowOf(&elsewhere));
  client_->ask_user_ = true;
  client_->manager()->AddProvider(
      new AttachmentProvider("https://tests/download.bin", "data"), 0, "");
  browser_->GetMainFrame()->LoadURL("https://tests/download.bin");
  QFileDialog* dialog = nullptr;
  ASSERT_TRUE(RunLoopUntil([&] { return (dialog = SaveDialog(false)); }));
  EXPECT_TRUE(elsewhere.isActiveWindow());
  ASSERT_TRUE(test_support::ActivateWindowOf(view));
  // The loop goes on while the dialog shows: it has none of its own.
  ASSERT_TRUE(RunLoopUntil([&] { return SaveDialog(true) == dialog; }));
  EXPECT_EQ(view, cefqt::PageOfDialog(dialog));
  ASSERT_TRUE(dialog->parentWidget());
  EXPECT_EQ(view->window(), dialog->parentWidget()->window());
  EXPECT_EQ("Save As (from tests)", dialog->windowTitle().toStdString());
  // Its page goes out of sight (as behind another tab): the dialog goes
  // with it, and comes back with it.
  view->hide();
  EXPECT_TRUE(RunLoopUntil([&] { return !dialog->isVisible(); }));
  view->show();
  ASSERT_TRUE(test_support::ActivateWindowOf(view));
  EXPECT_TRUE(RunLoopUntil([&] { return dialog->isVisible(); }));
  {
    // Until the user answers, the handler hears nothing more.
    std::lock_guard<std::mutex> guard(client_->lock_);
    EXPECT_EQ(0, client_->updates_);
  }
  // Save before the dialog has been the user's for a moment does nothing.
  QMetaObject::invokeMethod(dialog, "accept");
  EXPECT_TRUE(dialog->isVisible());

  // The dialog goes without an answer, as with its window: a cancel.
  delete dialog;
  ASSERT_TRUE(RunLoopUntil([&] {
    std::lock_guard<std::mutex> guard(client_->lock_);
    return client_->canceled_;
  }));
  std::lock_guard<std::mutex> guard(client_->lock_);
  EXPECT_FALSE(client_->complete_);
  EXPECT_EQ(1, client_->updates_);
  const QString folder =
      QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  EXPECT_FALSE(QFile::exists(QDir(folder).filePath("report.bin")));
}

TEST_F(EnginePeripheryTest, CancelledDownloadLeavesNoFile) {
  client_->cancel_downloads_ = true;
  client_->manager()->AddProvider(
      new AttachmentProvider("https://tests/download.bin",
                             std::string(1024 * 1024, 'y')),
      0, "");
  browser_->GetMainFrame()->LoadURL("https://tests/download.bin");
  ASSERT_TRUE(RunLoopUntil([&] {
    std::lock_guard<std::mutex> guard(client_->lock_);
    return client_->canceled_;
  }));
  std::lock_guard<std::mutex> guard(client_->lock_);
  EXPECT_FALSE(client_->complete_);
  EXPECT_FALSE(QFile::exists(folder_.filePath("report.bin")));
}

TEST_F(EnginePeripheryTest, TestOriginHasASecureConnectionWithItsCertificate) {
  // The page is a secure connection once loaded; the details come with the
  // engine's own look at the server.
  CefRefPtr<CefSSLStatus> status;
  ASSERT_TRUE(RunLoopUntil([&] {
    CefRefPtr<CefNavigationEntry> entry =
        browser_->GetHost()->GetVisibleNavigationEntry();
    status = entry ? entry->GetSSLStatus() : nullptr;
    return status && status->GetX509Certificate();
  }));
  EXPECT_TRUE(status->IsSecureConnection());
  EXPECT_EQ(SSL_CONNECTION_VERSION_TLS1_3, status->GetSSLVersion());
  // Made on the spot and signed by itself.
  EXPECT_TRUE(status->GetCertStatus() & CERT_STATUS_AUTHORITY_INVALID);
  CefRefPtr<CefX509Certificate> certificate = status->GetX509Certificate();
  ASSERT_TRUE(certificate);
  EXPECT_EQ("tests", certificate->GetSubject()->GetDisplayName().ToString());
  EXPECT_EQ(0U, certificate->GetIssuerChainSize());
  EXPECT_TRUE(certificate->GetDEREncoded());
}

TEST_F(EnginePeripheryTest, PageWithoutSecureConnectionHasNoSSLStatus) {
  ASSERT_TRUE(LoadAndWait(browser_, "data:text/html,plain"));
  CefRefPtr<CefNavigationEntry> entry =
      browser_->GetHost()->GetVisibleNavigationEntry();
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->GetSSLStatus());
}

}  // namespace
