// The Tests menu's print commands on a real page, without a printer: Print
// opens the print dialog modal to the page's window only, one at a time, and
// a cancel leaves the page working; Print to PDF asks where to save, writes a
// real PDF there and says so in the browser's own message.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser_test_util.h"
#include "include/cef_browser.h"
#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/test_pages/test_runner.h"
#include "support/page_clicks.h"
#include "test_page_client.h"

namespace {

using browser_test::RunUntil;

template <typename Dialog>
std::vector<Dialog*> VisibleDialogs() {
  std::vector<Dialog*> dialogs;
  for (QWidget* widget : QApplication::allWidgets()) {
    auto* dialog = qobject_cast<Dialog*>(widget);
    if (dialog && dialog->isVisible())
      dialogs.push_back(dialog);
  }
  return dialogs;
}

// Answers the messages that show, keeping their titles and texts.
class AlertReader {
 public:
  AlertReader() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QMessageBox* box : VisibleDialogs<QMessageBox>()) {
        titles.push_back(box->windowTitle().toStdString());
        texts.push_back(box->text().toStdString());
        box->button(QMessageBox::Ok)->click();
      }
    });
    timer_.start(20);
  }
  std::vector<std::string> titles;
  std::vector<std::string> texts;

 private:
  QTimer timer_;
};

class PrintTest : public testing::Test {
 protected:
  void SetUp() override {
    client_ = new browser_test::TestPageClient();
    ASSERT_TRUE(client_->Open("https://tests/binding"));
  }
  void TearDown() override { client_->Close(); }

  void RunTestsCommand(int id) {
    client::test_runner::RunTest(client_->browser(), id);
  }

  CefRefPtr<browser_test::TestPageClient> client_;
};

TEST_F(PrintTest, PrintOpensOneDialogModalToThePageWindow) {
  RunTestsCommand(client::commands::kTestPrint);
  ASSERT_TRUE(RunUntil([] { return !VisibleDialogs<QPrintDialog>().empty(); }));
  QPrintDialog* dialog = VisibleDialogs<QPrintDialog>().front();
  EXPECT_EQ(Qt::WindowModal, dialog->windowModality());
  ASSERT_NE(nullptr, dialog->parentWidget());
  EXPECT_TRUE(dialog->parentWidget()->isWindow());

  // A second request brings the open dialog forward instead of another.
  RunTestsCommand(client::commands::kTestPrint);
  browser_test::RunPendingUITasks();
  EXPECT_EQ(1u, VisibleDialogs<QPrintDialog>().size());

  dialog->reject();
  ASSERT_TRUE(RunUntil([] { return VisibleDialogs<QPrintDialog>().empty(); }));
  EXPECT_EQ("ok:cba", client_->Query("'BindingTest:abc'"));
}

// A file as the printer gets the engine's PDF of the page.
TEST_F(PrintTest, AcceptedDialogPrintsThePageToTheChosenPrinter) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = QDir(folder.path()).filePath("printed.pdf");
  RunTestsCommand(client::commands::kTestPrint);
  ASSERT_TRUE(RunUntil([] { return !VisibleDialogs<QPrintDialog>().empty(); }));
  QPrintDialog* dialog = VisibleDialogs<QPrintDialog>().front();
  // Without a printer here, the printer to choose is a file.
  auto* file_name = dialog->findChild<QLineEdit*>("filename");
  ASSERT_NE(nullptr, file_name);
  file_name->setText(path);
  dialog->accept();
  // A whole PDF document: its trailer comes last.
  QByteArray printed;
  ASSERT_TRUE(RunUntil([&] {
    QFile file(path);
    printed = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return printed.contains("%%EOF");
  }));
  EXPECT_TRUE(printed.startsWith("%PDF"));
  // The engine's own PDF: the page's text stays text (fonts, no page-sized
  // images), and the file stays small.
  EXPECT_TRUE(printed.contains("/FontFile"));
  EXPECT_FALSE(printed.contains("/Subtype /Image"));
  EXPECT_LT(printed.size(), 1024 * 1024);
}

TEST_F(PrintTest, PrintToPdfSavesWhereTheUserChoseAndSaysSo) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path =
      QDir(folder.path()).filePath("page.pdf").toStdString();
  AlertReader alerts;
  // The result is the browser's word: the page can neither take nor answer
  // it as one of its alerts.
  client_->browser()->GetMainFrame()->ExecuteJavaScript(
      "window.alert = function() { document.title = 'taken'; };", "", 0);
  RunTestsCommand(client::commands::kTestPrintToPdf);
  QFileDialog* dialog = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    std::vector<QFileDialog*> open = VisibleDialogs<QFileDialog>();
    dialog = open.empty() ? nullptr : open.front();
    return dialog != nullptr;
  }));
  EXPECT_EQ(QFileDialog::AcceptSave, dialog->acceptMode());
  ASSERT_FALSE(dialog->selectedFiles().isEmpty());
  EXPECT_TRUE(dialog->selectedFiles().front().endsWith("/output.pdf"));
  dialog->selectFile(QString::fromStdString(path));
  QWidget* window = dialog->parentWidget();
  static_cast<QDialog*>(dialog)->accept();
  // The user is back in the page's window, where its alert shows (without
  // a window manager no one hands the keys back).
  ASSERT_TRUE(window);
  ASSERT_TRUE(test_support::ActivateWindowOf(window));

  ASSERT_TRUE(RunUntil([&] { return !alerts.texts.empty(); }));
  EXPECT_EQ("File \"" + path + "\" saved successfully.", alerts.texts.front());
  // Titled with the browser's name, not the page's origin.
  EXPECT_EQ("Pennyloom", alerts.titles.front());
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ("%PDF", file.read(4).toStdString());
}

}  // namespace
