// What the download handler tells the user: a window's finished and failed
// downloads are lines of one message over that window, never a box over
// another nor over a question the window asks; what the user stopped needs
// no telling.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client_test_util.h"
#include "engine/qt/dialogs/window_attention.h"
#include "include/cef_client.h"
#include "include/cef_download_item.h"
#include "pennyloom/browser/client/client_download_handler.h"
#include "support/page_clicks.h"

namespace {

using client_test::OpenBrowser;
using client_test::RunLoopUntil;

// A download as the handler sees it at one moment.
class Item : public CefDownloadItem {
 public:
  enum State { kInProgress, kComplete, kCanceled, kInterrupted };
  Item(State state,
       std::string full_path,
       cef_download_interrupt_reason_t reason =
           CEF_DOWNLOAD_INTERRUPT_REASON_NONE)
      : state_(state), full_path_(std::move(full_path)), reason_(reason) {}

  bool IsValid() override { return true; }
  bool IsInProgress() override { return state_ == kInProgress; }
  bool IsComplete() override { return state_ == kComplete; }
  bool IsCanceled() override { return state_ == kCanceled; }
  bool IsInterrupted() override { return state_ == kInterrupted; }
  cef_download_interrupt_reason_t GetInterruptReason() override {
    return reason_;
  }
  int64_t GetCurrentSpeed() override { return 0; }
  int GetPercentComplete() override { return state_ == kComplete ? 100 : 10; }
  int64_t GetTotalBytes() override { return 100; }
  int64_t GetReceivedBytes() override { return 10; }
  CefBaseTime GetStartTime() override { return CefBaseTime(); }
  CefBaseTime GetEndTime() override { return CefBaseTime(); }
  CefString GetFullPath() override { return full_path_; }
  uint32_t GetId() override { return 1; }
  CefString GetURL() override { return "https://tests/file"; }
  CefString GetOriginalUrl() override { return GetURL(); }
  CefString GetSuggestedFileName() override { return "suggested.bin"; }
  CefString GetContentDisposition() override { return CefString(); }
  CefString GetMimeType() override { return "application/octet-stream"; }

 private:
  const State state_;
  const std::string full_path_;
  const cef_download_interrupt_reason_t reason_;
  IMPLEMENT_REFCOUNTING(Item);
};

class PlainClient : public CefClient {
  IMPLEMENT_REFCOUNTING(PlainClient);
};

class DownloadMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    browser_ = OpenBrowser(new PlainClient(), "data:text/html,downloads");
    ASSERT_TRUE(browser_);
    window_ =
        static_cast<QWidget*>(browser_->GetHost()->GetWindowHandle())->window();
    // The user is in the window: its message shows there at once.
    ASSERT_TRUE(test_support::ActivateWindowOf(window_));
  }
  void TearDown() override {
    for (QMessageBox* message : Messages())
      delete message;
    client_test::CloseBrowser(browser_);
  }

  void Update(Item::State state,
              const std::string& path,
              cef_download_interrupt_reason_t reason =
                  CEF_DOWNLOAD_INTERRUPT_REASON_NONE) {
    handler_->OnDownloadUpdated(browser_, new Item(state, path, reason),
                                nullptr);
  }

  // The messages shown over the browser's window.
  std::vector<QMessageBox*> Messages() {
    std::vector<QMessageBox*> shown;
    for (QMessageBox* message : window_->findChildren<QMessageBox*>()) {
      if (message->isVisible())
        shown.push_back(message);
    }
    return shown;
  }

  // The user answers |question|; then the message of a.bin and b.bin shows.
  void AnswerAndSeeBothLines(QDialog* question) {
    question->accept();
    // Without a window manager the closed question's keys went nowhere: the
    // user clicks back into the window.
    ASSERT_TRUE(test_support::ActivateWindowOf(window_));
    ASSERT_TRUE(RunLoopUntil([&] { return !Messages().empty(); }));
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ(
        "File \"/home/u/Downloads/a.bin\" downloaded successfully.\n"
        "File \"/home/u/Downloads/b.bin\" downloaded successfully.",
        Messages().front()->text().toStdString());
  }

  CefRefPtr<client::ClientDownloadHandler> handler_ =
      new client::ClientDownloadHandler();
  CefRefPtr<CefBrowser> browser_;
  QWidget* window_ = nullptr;
};

TEST_F(DownloadMessageTest, AWindowsDownloadsAreLinesOfOneMessage) {
  Update(Item::kInProgress, "/home/u/Downloads/a.bin");
  EXPECT_TRUE(Messages().empty());
  Update(Item::kComplete, "/home/u/Downloads/a.bin");
  Update(Item::kCanceled, "");
  Update(Item::kInterrupted, "/home/u/Downloads/b.bin",
         CEF_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED);
  Update(Item::kInterrupted, "/home/u/Downloads/c.bin",
         CEF_DOWNLOAD_INTERRUPT_REASON_FILE_NO_SPACE);
  Update(Item::kInterrupted, "", CEF_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED);
  Update(Item::kComplete, "/home/u/Downloads/d.bin");

  ASSERT_TRUE(RunLoopUntil([&] { return !Messages().empty(); }));
  const std::vector<QMessageBox*> shown = Messages();
  ASSERT_EQ(1u, shown.size());
  QMessageBox* message = shown.front();
  EXPECT_EQ("Pennyloom", message->windowTitle().toStdString());
  EXPECT_EQ(Qt::PlainText, message->textFormat());
  EXPECT_EQ(
      "File \"/home/u/Downloads/a.bin\" downloaded successfully.\n"
      "File \"/home/u/Downloads/c.bin\" could not be downloaded: the disk is "
      "full.\n"
      "File \"suggested.bin\" could not be downloaded: the connection "
      "failed.\n"
      "File \"/home/u/Downloads/d.bin\" downloaded successfully.",
      message->text().toStdString());
  // Return and Escape both close it.
  ASSERT_TRUE(message->defaultButton());
  EXPECT_EQ(static_cast<QAbstractButton*>(message->defaultButton()),
            message->escapeButton());

  // Closed, the next download opens a message of its own.
  message->close();
  ASSERT_TRUE(RunLoopUntil([&] { return Messages().empty(); }));
  Update(Item::kComplete, "/home/u/Downloads/e.bin");
  ASSERT_TRUE(RunLoopUntil([&] { return !Messages().empty(); }));
  ASSERT_EQ(1u, Messages().size());
  EXPECT_EQ("File \"/home/u/Downloads/e.bin\" downloaded successfully.",
            Messages().front()->text().toStdString());
}

// A name of a few hundred characters is cut in its middle: the message
// stays inside its window and keeps the name's extension and the words
// after it.
TEST_F(DownloadMessageTest, ALongNameIsCutInItsMiddle) {
  const std::string name =
      "/home/u/Downloads/" + std::string(300, 'a') + ".pdf";
  Update(Item::kComplete, name);
  ASSERT_TRUE(RunLoopUntil([&] { return !Messages().empty(); }));
  QMessageBox* message = Messages().front();
  const QString text = message->text();
  EXPECT_TRUE(text.startsWith("File \"/home/u/")) << text.toStdString();
  EXPECT_TRUE(text.endsWith(".pdf\" downloaded successfully."))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
  EXPECT_LE(message->width(), window_->width());
}

// A question the window asks (a save dialog, a page's dialog) keeps the
// keys: the message waits until it is answered.
TEST_F(DownloadMessageTest, AMessageWaitsWhileTheWindowAsksSomething) {
  auto* question = new QDialog(window_);
  question->setAttribute(Qt::WA_DeleteOnClose);
  question->open();
  ASSERT_TRUE(question->isVisible());
  Update(Item::kComplete, "/home/u/Downloads/a.bin");
  Update(Item::kComplete, "/home/u/Downloads/b.bin");
  for (int turn = 0; turn < 5; ++turn)
    QCoreApplication::processEvents();
  EXPECT_TRUE(Messages().empty());
  ASSERT_NO_FATAL_FAILURE(AnswerAndSeeBothLines(question));
}

// Away from the window, its message waits with the window's questions, the
// way they wait for it, and comes after them: one waiting, then shown.
TEST_F(DownloadMessageTest, AMessageWaitsForItsWindowBehindItsQuestions) {
  QWidget elsewhere;
  elsewhere.setWindowTitle("elsewhere");
  elsewhere.show();
  ASSERT_TRUE(test_support::ActivateWindowOf(&elsewhere));
  Update(Item::kComplete, "/home/u/Downloads/a.bin");
  auto* question = new QDialog(window_);
  question->setAttribute(Qt::WA_DeleteOnClose);
  cefqt::ShowWhenItsWindowIsActive(question);
  Update(Item::kComplete, "/home/u/Downloads/b.bin");
  for (int turn = 0; turn < 5; ++turn)
    QCoreApplication::processEvents();
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(question->isVisible());
  EXPECT_TRUE(elsewhere.isActiveWindow());

  ASSERT_TRUE(test_support::ActivateWindowOf(window_));
  ASSERT_TRUE(RunLoopUntil([&] { return question->isVisible(); }));
  for (int turn = 0; turn < 5; ++turn)
    QCoreApplication::processEvents();
  EXPECT_TRUE(Messages().empty());
  ASSERT_NO_FATAL_FAILURE(AnswerAndSeeBothLines(question));
}

TEST_F(DownloadMessageTest, AMessageListsTheLatestTenAndCountsTheRest) {
  for (int i = 1; i <= 13; ++i)
    Update(Item::kComplete, "/d/" + std::to_string(i));
  ASSERT_TRUE(RunLoopUntil([&] { return !Messages().empty(); }));
  ASSERT_EQ(1u, Messages().size());
  const std::string text = Messages().front()->text().toStdString();
  EXPECT_EQ(0u, text.rfind("(3 earlier not listed)\nFile \"/d/4\"", 0)) << text;
  EXPECT_NE(std::string::npos, text.find("File \"/d/13\" downloaded"));
  EXPECT_EQ(std::string::npos, text.find("File \"/d/3\""));
}

}  // namespace
