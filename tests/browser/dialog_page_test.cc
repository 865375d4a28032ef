// The dialogs test page over the real file dialog: modes and titles, a
// cancel, one dialog at a time; and the accept filters as name filters.

#include <QApplication>
#include <QFileDialog>

#include <string>

#include <gtest/gtest.h>

#include "browser_test_util.h"
#include "dialogs/file_dialog.h"
#include "test_page_client.h"

namespace {

using browser_test::RunUntil;

// Finds the file dialog now on screen, or null, so that callers can poll it. Hidden dialogs are
// passed over, since a dialog already dismissed may still be among the top-level widgets.
QFileDialog* OpenDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    if (dialog && dialog->isVisible())
      return dialog;
  }
  return nullptr;
}

// Sends |request| without waiting; the answer lands in the title "d|...".
void Send(CefRefPtr<browser_test::TestPageClient> client,
          const std::string& request) {
  // The request is pasted into a single-quoted JavaScript string, so it must hold no quote or
  // backslash.
  client->browser()->GetMainFrame()->ExecuteJavaScript(
      "sendQuery('" + request +
          "').then(function(r) { document.title = 'd|ok:' + r; },"
          " function(e) { document.title = 'd|fail:' + e.code + ':' +"
          " e.message; });",
      "", 0);
}

// Waits for the title set by Send and cuts off its "d|": "d|ok:" gives "ok:". The title is then
// reset to "idle|", or the next call would take this old answer for its own.
std::string Answer(CefRefPtr<browser_test::TestPageClient> client) {
  if (!RunUntil([&] { return client->last_title().rfind("d|", 0) == 0; }))
    return "timeout";
  const std::string answer = client->last_title().substr(2);
  client->RunAndWaitForTitle("document.title = 'idle|';", "idle|");
  return answer;
}

TEST(DialogPageTest, FileDialogsAnswerThePathsPicked) {
  CefRefPtr<browser_test::TestPageClient> client =
      new browser_test::TestPageClient();
  ASSERT_TRUE(client->Open("https://tests/dialogs"));

  Send(client, "DialogTest.FileOpenPng");
  QFileDialog* dialog = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (dialog = OpenDialog()) != nullptr; }));
  EXPECT_EQ("My Open PNG Dialog", dialog->windowTitle().toStdString());
  // One dialog at a time.
  EXPECT_EQ("fail:1:A dialog is already open",
            client->Query("'DialogTest.FileSave'"));
  dialog->reject();
  // Cancelling counts as success with no paths, not as a failure.
  EXPECT_EQ("ok:", Answer(client));

  // The folder dialog has no accept filters.
  Send(client, "DialogTest.FileOpenFolder");
  ASSERT_TRUE(RunUntil([&] { return (dialog = OpenDialog()) != nullptr; }));
  EXPECT_EQ(QFileDialog::Directory, dialog->fileMode());
  EXPECT_EQ("My Open Folder Dialog", dialog->windowTitle().toStdString());
  dialog->reject();
  EXPECT_EQ("ok:", Answer(client));

  // The trailing space is deliberate: a request name must match exactly, not merely begin like a
  // known one.
  EXPECT_EQ("fail:1:Unknown dialog request",
            client->Query("'DialogTest.FileSave '"));
  client->Close();
}

TEST(DialogPageTest, AcceptFiltersBecomeNameFilters) {
  const QStringList filters =
      cefqt::FileDialogNameFilters({".png", "Logs|.log;.txt"});
  // Two accept entries give four names only with the combined one in front: "All supported" would
  // make three.
  ASSERT_EQ(4, filters.size());
  EXPECT_EQ("All supported (*.png *.log *.txt)", filters[0].toStdString());
  EXPECT_EQ(".png (*.png)", filters[1].toStdString());
  EXPECT_EQ("Logs (*.log *.txt)", filters[2].toStdString());
  EXPECT_TRUE(cefqt::FileDialogNameFilters({"image/*"})[0].contains("*.png"));
  EXPECT_TRUE(cefqt::FileDialogNameFilters({}).isEmpty());
}

}  // namespace
