// Dialogs of a page on real pages: modal to the page's own window, titled
// with the asking frame's origin, the page's text shown as it stands; and a
// close the user declined on the leave-page question can be asked again, and
// pages can be asked whether they may close without being closed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>
#include <functional>
#include <string>

#include "engine_test_util.h"
#include "support/local_http_server.h"
#include "support/page_clicks.h"

namespace engine_test {
namespace {

struct SeenDialog {
  std::string title;
  std::string text;
  Qt::WindowModality modality = Qt::NonModal;
  bool plain_text = false;
  bool parent_is_page_window = false;
  int width = 0;
};

// The shown view of |url|: a closed browser's window may not have been
// deleted yet, and a repeated test opens the same page again.
QWebEngineView* ViewShowing(const std::string& url) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* view = qobject_cast<QWebEngineView*>(widget);
    if (view && view->isVisible() && view->page() &&
        view->page()->url().toString().toStdString() == url) {
      return view;
    }
  }
  return nullptr;
}

// A real click gives the page the user activation some dialogs need.
void ClickInto(QWebEngineView* view) {
  test_support::ClickPage(view, QPoint(20, 20), Qt::LeftButton);
}

// The leave-page question needs a user gesture; on a busy machine the page
// may not take input yet, so click until the page (whose mousedown sets the
// title "clicked") has seen one, for as long as a busy machine may take.
bool GiveUserActivation(QWebEngineView* view, CefRefPtr<TestClient> client) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    ClickInto(view);
    if (RunLoopUntil([&]() { return client->last_title() == "clicked"; },
                     1000)) {
      return true;
    }
  }
  return false;
}

// Answers the next dialog that opens (from inside its own loop), recording
// what it showed.
class DialogAnswerer {
 public:
  DialogAnswerer(QWidget* page_window, bool accept)
      : page_window_(page_window), accept_(accept) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this]() { Poll(); });
    timer_.start();
  }
  bool answered() const { return answered_; }
  const SeenDialog& seen() const { return seen_; }

 private:
  void Poll() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      if (!dialog || !dialog->isVisible())
        continue;
      seen_.title = dialog->windowTitle().toStdString();
      seen_.modality = dialog->windowModality();
      seen_.parent_is_page_window = dialog->parentWidget() == page_window_;
      seen_.width = dialog->width();
      if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        seen_.text = box->text().toStdString();
        seen_.plain_text = box->textFormat() == Qt::PlainText;
      } else if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
        seen_.text = input->labelText().toStdString();
        QLabel* label = input->findChild<QLabel*>();
        seen_.plain_text = label && label->textFormat() == Qt::PlainText;
        input->setTextValue("typed");
      }
      timer_.stop();
      answered_ = true;
      Answer(dialog);
      return;
    }
  }

  // As the user would: the OK or Cancel button.
  void Answer(QDialog* dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
      QAbstractButton* button =
          box->button(accept_ ? QMessageBox::Ok : QMessageBox::Cancel);
      if (button) {
        button->click();
        return;
      }
    }
    if (accept_)
      dialog->accept();
    else
      dialog->reject();
  }

  QPointer<QWidget> page_window_;
  const bool accept_;
  QTimer timer_;
  bool answered_ = false;
  SeenDialog seen_;
};

// Shown as it stands: no markup, no entities.
constexpr char kText[] = "Tests > Other Tests & <b>more</b>";

TEST(PageDialogsTest, DialogsBelongToTheirWindowAndFrame) {
  Pages()->Put("dialogs/top.html", "<title>top</title>");
  Pages()->Put("dialogs/frame.html",
               "<script>window.onmessage = e => parent.postMessage("
               "  String(eval(e.data)), '*');</script>");
  Pages()->Put("dialogs/framed.html",
               "<iframe src='enginetestalt://dialogs/frame.html'></iframe>"
               "<script>window.onmessage = e => document.title = e.data;"
               "</script>");
  CefRefPtr<TestClient> client = new TestClient();
  const std::string url = "enginetest://dialogs/framed.html";
  ASSERT_TRUE(OpenBrowser(client, url));
  QWebEngineView* view = ViewShowing(url);
  ASSERT_TRUE(view);

  struct Case {
    std::string script;  // run in the cross-origin frame, or the top page
    bool in_frame;
    std::string expected_title;
    std::string expected_result;
  };
  const std::string text = kText;
  const Case cases[] = {
      {"alert(\"" + text + "\")", false, "enginetest://dialogs", ""},
      {"alert(\"" + text + "\")", true, "enginetestalt://dialogs", "undefined"},
      {"confirm(\"" + text + "\")", true, "enginetestalt://dialogs", "true"},
      {"prompt(\"" + text + "\", \"x\")", true, "enginetestalt://dialogs",
       "typed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    client->RunScript("document.title = 'waiting';");
    ASSERT_TRUE(
        RunLoopUntil([&]() { return client->last_title() == "waiting"; }));
    DialogAnswerer answerer(view->window(), /*accept=*/true);
    if (c.in_frame) {
      client->RunScript("frames[0].postMessage('" + c.script + "', '*');");
      ASSERT_TRUE(RunLoopUntil([&]() {
        return client->last_title() == c.expected_result;
      })) << client->last_title();
    } else {
      client->RunScript(c.script + "; document.title = 'done';");
      ASSERT_TRUE(
          RunLoopUntil([&]() { return client->last_title() == "done"; }));
    }
    ASSERT_TRUE(answerer.answered());
    EXPECT_EQ(c.expected_title, answerer.seen().title);
    EXPECT_EQ(kText, answerer.seen().text);
    EXPECT_TRUE(answerer.seen().plain_text);
    EXPECT_EQ(Qt::WindowModal, answerer.seen().modality);
    EXPECT_TRUE(answerer.seen().parent_is_page_window);
    const int title_width =
        QFontMetrics(QApplication::font())
            .horizontalAdvance(QString::fromStdString(answerer.seen().title));
    EXPECT_GT(answerer.seen().width, title_width);
  }
  client->CloseAndWait();
}

TEST(PageDialogsTest, DeclinedLeavePageCanBeAskedAgain) {
  Pages()->Put("dialogs/leave.html",
               "<title>leave</title><script>"
               "window.onbeforeunload = e => { e.preventDefault();"
               "  e.returnValue = 'unsaved'; };"
               "document.onmousedown = () => document.title = 'clicked';"
               "</script>");
  CefRefPtr<TestClient> client = new TestClient();
  const std::string url = "enginetest://dialogs/leave.html";
  CefRefPtr<CefBrowser> browser = OpenBrowser(client, url);
  ASSERT_TRUE(browser);
  QWebEngineView* view = ViewShowing(url);
  ASSERT_TRUE(view);
  ASSERT_TRUE(GiveUserActivation(view, client));

  {
    DialogAnswerer stay(view->window(), /*accept=*/false);
    EXPECT_FALSE(browser->GetHost()->TryCloseBrowser());
    ASSERT_TRUE(RunLoopUntil([&]() { return stay.answered(); }));
  }
  // The page stays and keeps working.
  client->RunScript("document.title = 'stayed';");
  ASSERT_TRUE(RunLoopUntil([&]() { return client->last_title() == "stayed"; }));
  EXPECT_FALSE(client->closed());

  DialogAnswerer leave(view->window(), /*accept=*/true);
  EXPECT_FALSE(browser->GetHost()->TryCloseBrowser());
  ASSERT_TRUE(RunLoopUntil([&]() { return leave.answered(); }));
  EXPECT_TRUE(RunLoopUntil([&]() { return client->closed(); }));
}

// The answer CefAskBrowserToClose gives, once it has come.
class CloseAnswer {
 public:
  base::OnceCallback<void(bool)> Callback() {
    return base::BindOnce(
        [](CloseAnswer* self, bool may_close) {
          self->answer_ = may_close ? kYes : kNo;
        },
        this);
  }
  bool Wait() {
    return RunLoopUntil([&]() { return answer_ != kNone; });
  }
  bool may_close() const { return answer_ == kYes; }

 private:
  enum { kNone, kYes, kNo } answer_ = kNone;
};

// Asking whether pages may close closes none of them: a page without a
// question agrees at once, the leave-page question is answered by the user,
// and every page stays open and working; a later close asks again.
TEST(PageDialogsTest, AskingWhetherPagesMayCloseClosesNothing) {
  Pages()->Put("dialogs/plain.html", "<title>plain</title>");
  Pages()->Put("dialogs/keep.html",
               "<title>keep</title><script>"
               "window.onbeforeunload = e => { e.preventDefault();"
               "  e.returnValue = 'unsaved'; };"
               "localStorage.removeItem('unloaded');"
               "window.onunload = () => localStorage.unloaded = 'yes';"
               "document.onmousedown = () => document.title = 'clicked';"
               "</script>");
  CefRefPtr<TestClient> plain_client = new TestClient();
  CefRefPtr<CefBrowser> plain =
      OpenBrowser(plain_client, "enginetest://dialogs/plain.html");
  ASSERT_TRUE(plain);
  CefRefPtr<TestClient> client = new TestClient();
  const std::string url = "enginetest://dialogs/keep.html";
  CefRefPtr<CefBrowser> keep = OpenBrowser(client, url);
  ASSERT_TRUE(keep);
  QWebEngineView* view = ViewShowing(url);
  ASSERT_TRUE(view);
  ASSERT_TRUE(GiveUserActivation(view, client))
      << "the page saw no click: " << client->last_title();

  CloseAnswer plain_answer;
  CefAskBrowserToClose(plain, plain_answer.Callback());
  ASSERT_TRUE(plain_answer.Wait()) << "the page without a question";
  EXPECT_TRUE(plain_answer.may_close());

  for (const bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "leave" : "stay");
    DialogAnswerer answerer(view->window(), leave);
    CloseAnswer answer;
    CefAskBrowserToClose(keep, answer.Callback());
    ASSERT_TRUE(answer.Wait())
        << "no answer; the leave-page question "
        << (answerer.answered() ? "was answered" : "never showed");
    EXPECT_TRUE(answerer.answered());
    EXPECT_EQ(leave, answer.may_close());
  }
  // Both pages are still open, working, and the asked one was not unloaded.
  for (CefRefPtr<TestClient> each : {plain_client, client}) {
    each->RunScript(
        "document.title = 'working ' + "
        "(localStorage.unloaded || 'no');");
  }
  EXPECT_TRUE(RunLoopUntil([&]() {
    return client->last_title() == "working no";
  })) << client->last_title();
  EXPECT_TRUE(RunLoopUntil([&]() {
    return plain_client->last_title().rfind("working", 0) == 0;
  })) << plain_client->last_title();
  EXPECT_FALSE(plain_client->closed());
  EXPECT_FALSE(client->closed());

  // A close still asks, and closes on "leave".
  DialogAnswerer leave(view->window(), /*accept=*/true);
  EXPECT_FALSE(keep->GetHost()->TryCloseBrowser());
  ASSERT_TRUE(RunLoopUntil([&]() { return leave.answered(); }))
      << "the close asked nothing";
  EXPECT_TRUE(RunLoopUntil([&]() { return client->closed(); }))
      << "the page stayed after \"leave\"";
  plain_client->CloseAndWait();
}

// The visible dialog asking to send form data again, if any.
QMessageBox* ResendQuestion() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box && box->isVisible())
      return box;
  }
  return nullptr;
}

// Reloading a page made from a form sent with POST asks first and sends the
// form again only when the user agrees; a page fetched with GET just reloads.
TEST(PageDialogsTest, ReloadOfAFormPostAsksBeforeSendingItAgain) {
  test_support::LocalHttpServer server;
  server.Put("/order",
             "<title>order</title><form method='post' action='/ordered'>"
             "<input name='item' value='shoes'></form>"
             "<script>document.forms[0].submit();</script>");
  server.Put("/ordered", "<title>ordered</title>");
  server.Put("/plain", "<title>plain</title>");
  auto count = [&](const std::string& method, const std::string& path) {
    int n = 0;
    for (const auto& request : server.requests())
      n += request.method == method && request.path == path;
    return n;
  };
  CefRefPtr<TestClient> client = new TestClient();
  CefRefPtr<CefBrowser> browser = OpenBrowser(client, server.Url("/order"));
  ASSERT_TRUE(browser);
  ASSERT_TRUE(RunLoopUntil([&]() {
    return client->last_title() == "ordered" && !browser->IsLoading();
  }));
  ASSERT_EQ(1, count("POST", "/ordered"));
  QWebEngineView* view = ViewShowing(server.Url("/ordered"));
  ASSERT_TRUE(view);

  for (const bool agree : {false, true}) {
    SCOPED_TRACE(agree ? "agree" : "cancel");
    browser->Reload();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(RunLoopUntil([&]() { return (box = ResendQuestion()); }));
    EXPECT_EQ(Qt::WindowModal, box->windowModality());
    EXPECT_EQ(view->window(), box->parentWidget());
    EXPECT_EQ(1, count("POST", "/ordered"));
    QAbstractButton* answer = box->button(QMessageBox::Cancel);
    for (QAbstractButton* button : box->buttons()) {
      if (agree && box->buttonRole(button) == QMessageBox::AcceptRole)
        answer = button;
    }
    ASSERT_TRUE(answer);
    answer->click();
    RunLoopUntil([] { return false; }, 500);
    EXPECT_EQ(agree ? 2 : 1, count("POST", "/ordered"));
  }

  browser->GetMainFrame()->LoadURL(server.Url("/plain"));
  ASSERT_TRUE(RunLoopUntil([&]() {
    return client->last_title() == "plain" && !browser->IsLoading();
  }));
  browser->Reload();
  EXPECT_TRUE(RunLoopUntil([&]() { return count("GET", "/plain") == 2; }));
  EXPECT_FALSE(ResendQuestion());
  client->CloseAndWait();
}

}  // namespace
}  // namespace engine_test
