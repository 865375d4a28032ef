// Dialogs of a page on real pages: modal to the page only, titled
// with the asking frame's origin, the page's text shown as it stands; and a
// close the user declined on the leave-page question can be asked again, and
// pages can be asked whether they may close without being closed.
#include <signal.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "dialogs/page_modality.h"
#include "engine_test_util.h"
#include "include/base/cef_callback.h"
#include "include/cef_dialog_handler.h"
#include "include/cef_jsdialog_handler.h"
#include "include/cef_request_context.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "support/local_http_server.h"
#include "support/page_clicks.h"

namespace engine_test {
namespace {

struct SeenDialog {
  std::string title;
  std::string text;
  Qt::WindowModality modality = Qt::NonModal;
  // The page the dialog holds, when it holds a page only.
  QPointer<QWidget> page;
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

// Opens a browser in its own window, which becomes the window the user is
// in: a dialog of another window waits until its window is activated.
CefRefPtr<CefBrowser> OpenActiveBrowser(CefRefPtr<TestClient> client,
                                        const std::string& url) {
  CefRefPtr<CefBrowser> browser = OpenBrowser(client, url);
  auto* view =
      browser ? static_cast<QWidget*>(browser->GetHost()->GetWindowHandle())
              : nullptr;
  if (!view || !test_support::ActivateWindowOf(view))
    return nullptr;
  return browser;
}

// A real click gives the page the user activation some dialogs need.
void ClickInto(QWebEngineView* view) {
  test_support::ClickPage(view, QPoint(20, 20), Qt::LeftButton);
}

// Waits for |done|, the user going back to |window| whenever the keys went
// nowhere: a dialog of a window the user is not in waits for it, and
// without a window manager a busy display can lose the activation.
bool RunLoopUntilBackIn(QWidget* window, const std::function<bool()>& done) {
  QElapsedTimer since_activated;
  return RunLoopUntil([&]() {
    if (done())
      return true;
    if (!QApplication::activeWindow() &&
        (!since_activated.isValid() || since_activated.elapsed() > 500)) {
      window->activateWindow();
      since_activated.start();
    }
    return false;
  });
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
    // Without a window manager the keys may go nowhere as a dialog comes
    // up, and a dialog whose window the user left waits for it again: the
    // user goes back to the page's window, as one would.
    if (page_window_ && !QApplication::activeWindow() &&
        (!since_activated_.isValid() || since_activated_.elapsed() > 500)) {
      page_window_->activateWindow();
      since_activated_.start();
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(widget);
      if (!dialog || !dialog->isVisible())
        continue;
      seen_.title = dialog->windowTitle().toStdString();
      seen_.modality = dialog->windowModality();
      seen_.page = cefqt::PageOfDialog(dialog);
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
  QElapsedTimer since_activated_;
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
  ASSERT_TRUE(OpenActiveBrowser(client, url));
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
    // The last dialog took the keyboard; the user comes back to the page.
    ASSERT_TRUE(test_support::ActivateWindowOf(view));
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
    // It holds its page, not the page's window.
    EXPECT_EQ(Qt::NonModal, answerer.seen().modality);
    EXPECT_EQ(view, answerer.seen().page);
    EXPECT_TRUE(answerer.seen().parent_is_page_window);
    // The whole title fits beside the window manager's buttons, in the
    // bold face title bars often use.
    QFont title_font = QApplication::font();
    title_font.setBold(true);
    const int title_width =
        QFontMetrics(title_font)
            .horizontalAdvance(QString::fromStdString(answerer.seen().title));
    EXPECT_GE(answerer.seen().width, title_width + 120);
  }
  client->CloseAndWait();
}

// The visible dialogs, if any.
int VisibleDialogs() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<QDialog*>(widget) && widget->isVisible())
      ++count;
  }
  return count;
}

// A page in its own window whose title counts its timer's ticks.
struct TickingPage {
  TickingPage() {
    Pages()->Put("dialogs/ticker.html",
                 "<title>tick 0</title><script>let n = 0;"
                 "setInterval(() => document.title = 'tick ' + (++n), 30);"
                 "</script>");
    browser = OpenBrowser(client, "enginetest://dialogs/ticker.html");
  }
  int ticks() {
    const std::string title = client->last_title();
    return title.rfind("tick ", 0) == 0 ? std::atoi(title.c_str() + 5) : 0;
  }
  // The other page's timer still runs and reaches the browser.
  bool KeepsTicking() {
    const int before = ticks();
    return RunLoopUntil([&]() { return ticks() >= before + 3; }, 10000);
  }
  // The view the page shows in.
  QWidget* view() const {
    return static_cast<QWidget*>(browser->GetHost()->GetWindowHandle());
  }
  CefRefPtr<TestClient> client = new TestClient();
  CefRefPtr<CefBrowser> browser;
};

// No kind of frame makes a dialog that stops other pages: frames the page's
// dialog script doesn't reach get an alert shown without waiting and a
// confirm answered as cancelled; a sandboxed frame without allow-modals gets
// none; a page that wraps XMLHttpRequest still asks the user; and a dialog's
// title is the origin of the frame that asked.
TEST(PageDialogsTest, NoKindOfFrameHoldsOtherPages) {
  // Each case reports its answer to the top page's title.
  Pages()->Put("dialogs/kinds.html",
               "<title>kinds</title><body><script>"
               "window.onmessage = e => document.title = 'answer ' + e.data;"
               "function framed(attributes, script) {"
               "  const f = document.createElement('iframe');"
               "  for (const [k, v] of Object.entries(attributes))"
               "    f.setAttribute(k, v);"
               "  f.srcdoc = '<script>parent.postMessage(String(' + script +"
               "             '), \"*\")</scr' + 'ipt>';"
               "  document.body.appendChild(f);"
               "}"
               "function blank(call) {"
               "  const f = document.createElement('iframe');"
               "  document.body.appendChild(f);"
               "  document.title = 'answer ' + String(call(f.contentWindow));"
               "}"
               "</script></body>");
  TickingPage ticker;
  ASSERT_TRUE(ticker.browser);
  CefRefPtr<TestClient> client = new TestClient();
  const std::string url = "enginetest://dialogs/kinds.html";
  ASSERT_TRUE(OpenActiveBrowser(client, url));
  QWebEngineView* view = ViewShowing(url);
  ASSERT_TRUE(view);

  struct Case {
    const char* name;
    std::string script;
    const char* dialog_title;  // empty: no dialog shows
    const char* answer;        // the page's title once answered
  };
  const char kPage[] = "enginetest://dialogs";
  const Case cases[] = {
      {"blank frame's alert", "blank(w => w.alert('blank'))", kPage,
       "answer undefined"},
      {"blank frame's confirm", "blank(w => w.confirm('blank'))", "",
       "answer false"},
      {"blank frame's prompt", "blank(w => w.prompt('blank', 'x'))", "",
       "answer null"},
      {"srcdoc frame's confirm", "framed({}, \"confirm('srcdoc')\")", kPage,
       "answer true"},
      {"sandboxed frame's confirm",
       "framed({sandbox: 'allow-scripts'}, \"confirm('sandboxed')\")", "",
       "answer false"},
      {"sandboxed frame's alert",
       "framed({sandbox: 'allow-scripts'}, \"alert('sandboxed')\")", "",
       "answer undefined"},
      // Its origin is opaque: no site to name.
      {"sandboxed frame allowed modals",
       "framed({sandbox: 'allow-scripts allow-modals'},"
       "       \"prompt('allowed', '')\")",
       "This page", "answer typed"},
      {"page wrapping XMLHttpRequest",
       "XMLHttpRequest.prototype.open = () => { throw new Error('no'); };"
       "document.title = 'answer ' + confirm('wrapped')",
       kPage, "answer true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(test_support::ActivateWindowOf(view));
    client->RunScript("document.title = 'waiting';");
    ASSERT_TRUE(
        RunLoopUntil([&]() { return client->last_title() == "waiting"; }));
    ASSERT_EQ(0, VisibleDialogs());
    client->RunScript(c.script);
    if (*c.dialog_title) {
      ASSERT_TRUE(RunLoopUntilBackIn(view->window(), []() {
        return VisibleDialogs() == 1;
      })) << client->last_title();
      EXPECT_TRUE(ticker.KeepsTicking());
      DialogAnswerer answerer(view->window(), /*accept=*/true);
      ASSERT_TRUE(RunLoopUntil([&]() { return answerer.answered(); }));
      EXPECT_EQ(c.dialog_title, answerer.seen().title);
    }
    ASSERT_TRUE(RunLoopUntil([&]() {
      return client->last_title() == c.answer;
    })) << client->last_title();
    EXPECT_TRUE(RunLoopUntil([]() { return VisibleDialogs() == 0; }));
    EXPECT_TRUE(ticker.KeepsTicking());
  }
  ticker.client->CloseAndWait();
  client->CloseAndWait();
}

// The page dialog made over |window|, shown or not.
QDialog* DialogOver(QWidget* window) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog && dialog->parentWidget() == window)
      return dialog;
  }
  return nullptr;
}

// A page in a browser of its own window, the window the user is in, that
// has asked for a dialog.
struct AskingPage {
  CefRefPtr<TestClient> client = new TestClient();
  CefRefPtr<CefBrowser> browser;
  QWidget* window = nullptr;
  QPointer<QDialog> dialog;
};

// Opens |url| and runs |asks| in it, until the dialog it asks for is made.
void OpenAskingPage(const std::string& url,
                    const std::string& asks,
                    AskingPage* page) {
  page->browser = OpenActiveBrowser(page->client, url);
  ASSERT_TRUE(page->browser);
  page->window =
      static_cast<QWidget*>(page->browser->GetHost()->GetWindowHandle())
          ->window();
  page->client->RunScript(asks);
  ASSERT_TRUE(RunLoopUntil(
      [&]() { return (page->dialog = DialogOver(page->window)); }));
}

// A dialog goes with the document that asked for it, whatever kind of
// document that was and whether the page waited for it or not: the tab
// navigated elsewhere, a frame removed or navigated, shows no dialog of the
// document before.
TEST(PageDialogsTest, DialogClosesWhenItsDocumentGoes) {
  Pages()->Put("dialogs/asks.html", "<title>asks</title><body></body>");
  Pages()->Put("dialogs/next.html", "<title>next</title>");
  constexpr char kBlank[] =
      "var f = document.createElement('iframe');"
      "document.body.appendChild(f);";
  constexpr char kRemove[] = "f.remove(); document.title = 'gone';";
  const struct {
    const char* name;
    std::string asks;  // run in the page
    std::string goes;  // run in the page; empty: the tab loads another page
  } cases[] = {
      {"page's alert, the tab navigated",
       "alert('still here?'); document.title = 'answered';", ""},
      {"blank frame's alert, the tab navigated",
       std::string(kBlank) + "f.contentWindow.alert('still here?');", ""},
      {"blank frame's alert, the frame removed",
       std::string(kBlank) + "f.contentWindow.alert('still here?');", kRemove},
      {"blank frame's alert, the frame removed at once",
       std::string(kBlank) + "f.contentWindow.alert('still here?');" + kRemove,
       ""},
      {"written frame's alert, the frame removed",
       std::string(kBlank) +
           "f.contentDocument.write('<script>alert(1)</scr' + 'ipt>');",
       kRemove},
      {"blank frame's alert, the frame navigated",
       std::string(kBlank) + "f.contentWindow.alert('still here?');",
       "f.onload = () => document.title = 'gone';"
       "f.src = 'enginetestalt://dialogs/next.html';"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AskingPage page;
    ASSERT_NO_FATAL_FAILURE(
        OpenAskingPage("enginetest://dialogs/asks.html", c.asks, &page));
    CefRefPtr<TestClient> client = page.client;
    CefRefPtr<CefBrowser> browser = page.browser;
    QWidget* window = page.window;
    QPointer<QDialog> dialog = page.dialog;
    bool closed = false;
    // Goes before |closed|: a dialog deleted after this case tells no one.
    QObject watching;
    QObject::connect(dialog, &QDialog::finished, &watching,
                     [&closed]() { closed = true; });
    QObject::connect(dialog, &QObject::destroyed, &watching,
                     [&closed]() { closed = true; });
    if (c.asks.find("at once") == std::string::npos && !c.goes.empty()) {
      ASSERT_TRUE(RunLoopUntilBackIn(
          window, [&]() { return dialog && dialog->isVisible(); }));
    }
    if (c.goes.empty() && c.asks.find(kRemove) == std::string::npos) {
      browser->GetMainFrame()->LoadURL(std::string(kOtherScheme) +
                                       "://dialogs/next.html");
      ASSERT_TRUE(RunLoopUntil([&]() {
        return client->last_title() == "next";
      })) << client->last_title();
    } else {
      if (!c.goes.empty())
        client->RunScript(c.goes);
      ASSERT_TRUE(RunLoopUntil([&]() {
        return client->last_title() == "gone";
      })) << client->last_title();
    }
    EXPECT_TRUE(RunLoopUntil([&]() { return closed; }));
    EXPECT_EQ(0, VisibleDialogs());
    client->CloseAndWait();
  }
}

// An alert the page did not wait for goes as the tab starts loading another
// page: nothing else ends it while the next page is on its way, nor once
// that page has come but keeps its renderer busy (the check whether the
// alert's documents went can't run there), and it stayed over the next
// site's page in the last site's name.
TEST(PageDialogsTest, AnUnwaitedAlertGoesAsTheTabLoadsAnotherPage) {
  Pages()->Put("dialogs/asks.html", "<title>asks</title><body></body>");
  // Busy for longer than any wait here, then quiet again, so that its
  // renderer is free for whatever comes after this test.
  Pages()->Put("busy/busy.html",
               "<title>busy</title><script>"
               "const end = Date.now() + 30000; while (Date.now() < end) {}"
               "</script>");
  test_support::LocalHttpServer server;
  server.Hold("/on-its-way");
  const struct {
    const char* name;
    std::string next;
    bool comes;  // whether the next page commits
  } cases[] = {
      {"the next page on its way", server.Url("/on-its-way"), false},
      {"the next page busy", std::string(kOtherScheme) + "://busy/busy.html",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AskingPage page;
    ASSERT_NO_FATAL_FAILURE(OpenAskingPage(
        "enginetest://dialogs/asks.html",
        "var f = document.createElement('iframe');"
        "document.body.appendChild(f); f.contentWindow.alert('still here?');",
        &page));
    ASSERT_TRUE(RunLoopUntilBackIn(page.window, [&]() {
      return page.dialog && page.dialog->isVisible();
    }));

    page.browser->GetMainFrame()->LoadURL(c.next);
    if (c.comes) {
      ASSERT_TRUE(RunLoopUntil([&]() {
        return page.browser->GetMainFrame()->GetURL().ToString() == c.next;
      }));
    }
    EXPECT_TRUE(RunLoopUntil([&]() {
      return !page.dialog || !page.dialog->isVisible();
    })) << "the last page's alert stayed";
    page.browser->GetHost()->CloseBrowser(true);
    ASSERT_TRUE(RunLoopUntil([&]() { return page.client->closed(); }));
  }
}

// A blank popup's alert, asked by its opener as the popup goes to another
// site, goes with the popup's blank document.
TEST(PageDialogsTest, AMovedPopupsAlertGoes) {
  Pages()->Put("popups/opener.html", "<title>opener</title>");
  Pages()->Put("popups/next.html", "<title>next</title>");
  // Its popups need no click.
  CefRequestContext::GetGlobalContext()->SetContentSetting(
      "enginetest://popups/", "enginetest://popups/",
      CEF_CONTENT_SETTING_TYPE_POPUPS, CEF_CONTENT_SETTING_VALUE_ALLOW);
  CefRefPtr<TestClient> client = new TestClient();
  ASSERT_TRUE(OpenActiveBrowser(client, "enginetest://popups/opener.html"));
  client->RunScript("var w = window.open('');");
  ASSERT_TRUE(RunLoopUntil([&]() { return !!client->popup(); }));
  QWidget* popup_window =
      static_cast<QWidget*>(client->popup()->GetHost()->GetWindowHandle())
          ->window();
  // The user is in the popup's window, where its alert shows.
  ASSERT_TRUE(test_support::ActivateWindowOf(popup_window));
  client->RunScript(
      "w.location = 'enginetestalt://popups/next.html';"
      "w.alert('Your session expired: sign in again');");
  QPointer<QDialog> dialog;
  ASSERT_TRUE(
      RunLoopUntil([&]() { return (dialog = DialogOver(popup_window)); }));
  EXPECT_EQ("enginetest://popups", dialog->windowTitle().toStdString());
  ASSERT_TRUE(RunLoopUntil([&]() {
    return client->popup()->GetMainFrame()->GetURL().ToString() ==
           "enginetestalt://popups/next.html";
  }));
  EXPECT_TRUE(RunLoopUntil([&]() { return !dialog || !dialog->isVisible(); }))
      << "the opener's alert stayed over the next site";
  client->popup()->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(RunLoopUntil([&]() { return !client->popup(); }));
  client->CloseAndWait();
}

// A dialog of a window the user is not in waits, unshown, while the user
// works in another window, and comes up once its window is activated.
TEST(PageDialogsTest, ADialogWaitsUntilItsWindowIsActivated) {
  Pages()->Put("dialogs/waits.html", "<title>waits</title>");
  CefRefPtr<TestClient> client = new TestClient();
  const std::string url = "enginetest://dialogs/waits.html";
  ASSERT_TRUE(OpenActiveBrowser(client, url));
  QWebEngineView* view = ViewShowing(url);
  ASSERT_TRUE(view);
  TickingPage other;
  ASSERT_TRUE(other.browser);
  QWidget* other_view = other.view();
  ASSERT_TRUE(test_support::ActivateWindowOf(other_view));

  client->RunScript("document.title = 'answer ' + confirm('Order again?');");
  QDialog* dialog = nullptr;
  ASSERT_TRUE(
      RunLoopUntil([&]() { return (dialog = DialogOver(view->window())); }));
  // The user's window goes on; the dialog neither shows nor takes it.
  EXPECT_TRUE(other.KeepsTicking());
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(other_view->window()->isActiveWindow());

  DialogAnswerer answerer(view->window(), /*accept=*/true);
  ASSERT_TRUE(test_support::ActivateWindowOf(view));
  ASSERT_TRUE(RunLoopUntil([&]() { return answerer.answered(); }));
  EXPECT_EQ(view, answerer.seen().page);
  EXPECT_TRUE(RunLoopUntil([&]() {
    return client->last_title() == "answer true";
  })) << client->last_title();
  other.client->CloseAndWait();
  client->CloseAndWait();
}

// The visible dialog, if any.
QDialog* VisibleDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog && dialog->isVisible())
      return dialog;
  }
  return nullptr;
}

void PressReturn(QWidget* widget, bool auto_repeat) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(),
                  auto_repeat);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier,
                    QString(), auto_repeat);
  QApplication::sendEvent(widget, &release);
}

// Keys meant for the page can't answer a dialog that has just appeared:
// Return at once, or a held key's repeats, leave it up; Return pressed anew
// once it has settled answers it.
TEST(PageDialogsTest, OnlyDeliberateInputAnswersADialog) {
  Pages()->Put("dialogs/settle.html", "<title>settle</title>");
  CefRefPtr<TestClient> client = new TestClient();
  ASSERT_TRUE(OpenActiveBrowser(client, "enginetest://dialogs/settle.html"));
  client->RunScript("document.title = 'answer ' + confirm('Order again?');");
  ASSERT_TRUE(RunLoopUntil([]() { return VisibleDialog(); }));
  QPointer<QDialog> dialog = VisibleDialog();
  QWidget* target =
      dialog->focusWidget() ? dialog->focusWidget() : dialog.data();
  PressReturn(target, /*auto_repeat=*/false);
  EXPECT_FALSE(RunLoopUntil([&]() { return !dialog; }, 100));
  ASSERT_TRUE(dialog) << "answered by a key pressed as it appeared";
  // A key held from before it settled repeats into it.
  RunLoopUntil([]() { return false; }, QApplication::doubleClickInterval());
  PressReturn(target, /*auto_repeat=*/true);
  EXPECT_FALSE(RunLoopUntil([&]() { return !dialog; }, 100));
  ASSERT_TRUE(dialog) << "answered by a held key's repeat";
  PressReturn(target, /*auto_repeat=*/false);
  EXPECT_TRUE(RunLoopUntil([&]() {
    return client->last_title() == "answer true";
  })) << client->last_title();
  client->CloseAndWait();
}

// A dialog request opens nothing unless the frame that sends it checked it
// in its own page, once: a request made up by a script, a nonce checked in
// another page, or one used twice is refused without a dialog.
TEST(PageDialogsTest, DialogRequestsAreBoundToTheFrameThatChecked) {
  Pages()->Put("dialogs/bound.html",
               "<title>bound</title><body><script>"
               "const mark = '\\u2063cefqt-page-dialog-check:';"
               "function check(nonce) {"
               "  const f = document.createElement('iframe');"
               "  document.body.appendChild(f);"
               "  return f.contentWindow.prompt(mark + nonce);"
               "}"
               "function ask(nonce) {"
               "  const r = new XMLHttpRequest();"
               "  try {"
               "    r.open('GET', 'cefqt-page-dialog:ask?nonce=' + nonce +"
               "           '&type=confirm&text=forged&value=', false);"
               "    r.send();"
               "    return r.status + ':' + r.responseText;"
               "  } catch (e) { return 'refused'; }"
               "}"
               "</script></body>");
  CefRefPtr<TestClient> owner = new TestClient();
  ASSERT_TRUE(OpenBrowser(owner, "enginetest://dialogs/bound.html"));
  CefRefPtr<TestClient> other = new TestClient();
  ASSERT_TRUE(OpenBrowser(other, "enginetest://dialogs/bound.html"));

  const std::string nonce = "0123456789abcdef0123456789abcdef";
  const std::string unchecked = "fedcba9876543210fedcba9876543210";
  owner->RunScript("document.title = 'checked ' + check('" + nonce + "');");
  ASSERT_TRUE(RunLoopUntil([&]() {
    return owner->last_title() == "checked " + nonce;
  })) << owner->last_title();
  struct Case {
    const char* name;
    CefRefPtr<TestClient> client;
    std::string nonce;
  };
  const Case cases[] = {
      {"a nonce nobody checked", owner, unchecked},
      {"another page's nonce", other, nonce},
      {"a malformed nonce", owner, "x&type=alert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.client->RunScript("document.title = 'asked ' + ask('" + c.nonce + "');");
    ASSERT_TRUE(RunLoopUntil(
        [&]() { return c.client->last_title().rfind("asked ", 0) == 0; }));
    EXPECT_EQ("asked refused", c.client->last_title());
    EXPECT_EQ(0, VisibleDialogs());
  }
  // The other page's attempt used the nonce up: its own page can't use it
  // either.
  owner->RunScript("document.title = 'asked ' + ask('" + nonce + "');");
  ASSERT_TRUE(RunLoopUntil(
      [&]() { return owner->last_title().rfind("asked ", 0) == 0; }));
  EXPECT_EQ("asked refused", owner->last_title());
  EXPECT_EQ(0, VisibleDialogs());
  owner->CloseAndWait();
  other->CloseAndWait();
}

// Checks one page floods while another page's dialog request is on its way
// push out none of that page's nonces: its dialog still comes.
TEST(PageDialogsTest, AFloodOfChecksCancelsNoOtherPagesDialog) {
  Pages()->Put("dialogs/flood.html",
               "<title>flood</title><body><script>"
               "const mark = '\\u2063cefqt-page-dialog-check:';"
               "function blank() {"
               "  const f = document.createElement('iframe');"
               "  document.body.appendChild(f);"
               "  return f.contentWindow;"
               "}"
               "function nonce(i) {"
               "  return i.toString(16).padStart(32, 'f');"
               "}"
               "function check(n) { return blank().prompt(mark + n); }"
               "function flood(count) {"
               "  const w = blank();"
               "  let taken = 0;"
               "  for (let i = 1; i <= count; ++i)"
               "    taken += w.prompt(mark + nonce(i)) === nonce(i);"
               "  return taken;"
               "}"
               "function ask(n) {"
               "  const r = new XMLHttpRequest();"
               "  try {"
               "    r.open('GET', 'cefqt-page-dialog:ask?nonce=' + n +"
               "           '&type=confirm&text=flooded&value=', false);"
               "    r.send();"
               "    return r.status + ':' + r.responseText;"
               "  } catch (e) { return 'refused'; }"
               "}"
               "</script></body>");
  CefRefPtr<TestClient> flooder = new TestClient();
  ASSERT_TRUE(OpenBrowser(flooder, "enginetest://dialogs/flood.html"));
  CefRefPtr<TestClient> owner = new TestClient();
  const std::string url = "enginetest://dialogs/flood.html";
  ASSERT_TRUE(OpenActiveBrowser(owner, url));
  QWebEngineView* view = ViewShowing(url);
  ASSERT_TRUE(view);

  const std::string nonce = "00112233445566778899aabbccddeeff";
  owner->RunScript("document.title = 'checked ' + check('" + nonce + "');");
  ASSERT_TRUE(RunLoopUntil([&]() {
    return owner->last_title() == "checked " + nonce;
  })) << owner->last_title();
  flooder->RunScript("document.title = 'flooded ' + flood(200);");
  ASSERT_TRUE(RunLoopUntil([&]() {
    return flooder->last_title() == "flooded 200";
  })) << flooder->last_title();

  DialogAnswerer answerer(view->window(), /*accept=*/true);
  owner->RunScript("document.title = 'asked ' + ask('" + nonce + "');");
  ASSERT_TRUE(RunLoopUntil(
      [&]() { return owner->last_title().rfind("asked ", 0) == 0; }));
  EXPECT_EQ("asked 200:1", owner->last_title());
  EXPECT_TRUE(answerer.answered());
  EXPECT_EQ("flooded", answerer.seen().text);
  flooder->CloseAndWait();
  owner->CloseAndWait();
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
  CefRefPtr<CefBrowser> browser = OpenActiveBrowser(client, url);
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

  ASSERT_TRUE(test_support::ActivateWindowOf(view));
  DialogAnswerer leave(view->window(), /*accept=*/true);
  EXPECT_FALSE(browser->GetHost()->TryCloseBrowser());
  ASSERT_TRUE(RunLoopUntil([&]() { return leave.answered(); }));
  EXPECT_TRUE(RunLoopUntil([&]() { return client->closed(); }));
}

// A page whose renderer ended and that was reloaded runs in a new renderer:
// closing it asks its leave-page question again.
TEST(PageDialogsTest, ReloadedAfterItsRendererEndedThePageIsAskedAgain) {
  Pages()->Put("dialogs/ended.html",
               "<title>ended</title><script>"
               "window.onbeforeunload = e => { e.preventDefault();"
               "  e.returnValue = 'unsaved'; };"
               "document.onmousedown = () => document.title = 'clicked';"
               "</script>");
  CefRefPtr<TestClient> client = new TestClient();
  const std::string url = "enginetest://dialogs/ended.html";
  CefRefPtr<CefBrowser> browser = OpenBrowser(client, url);
  ASSERT_TRUE(browser);
  QWebEngineView* view = ViewShowing(url);
  ASSERT_TRUE(view);
  QWebEnginePage* page = view->page();
  const qint64 ended = page->renderProcessPid();
  ASSERT_GT(ended, 0);
  bool terminated = false;
  QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                   [&terminated] { terminated = true; });
  ASSERT_EQ(0, kill(static_cast<pid_t>(ended), SIGKILL));
  ASSERT_TRUE(RunLoopUntil([&]() { return terminated; }));

  browser->Reload();
  ASSERT_TRUE(RunLoopUntil([&]() {
    return page->renderProcessPid() > 0 && page->renderProcessPid() != ended &&
           !browser->IsLoading() && client->last_title() == "ended";
  }));
  ASSERT_TRUE(GiveUserActivation(view, client));
  DialogAnswerer stay(view->window(), /*accept=*/false);
  EXPECT_FALSE(browser->GetHost()->TryCloseBrowser());
  EXPECT_TRUE(RunLoopUntil([&]() { return stay.answered(); }))
      << "the page was not asked";
  EXPECT_FALSE(client->closed());
  browser->GetHost()->CloseBrowser(/*force_close=*/true);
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
  CefRefPtr<CefBrowser> keep = OpenActiveBrowser(client, url);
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
    ASSERT_TRUE(test_support::ActivateWindowOf(view));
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
  ASSERT_TRUE(test_support::ActivateWindowOf(view));
  DialogAnswerer leave(view->window(), /*accept=*/true);
  EXPECT_FALSE(keep->GetHost()->TryCloseBrowser());
  ASSERT_TRUE(RunLoopUntil([&]() { return leave.answered(); }))
      << "the close asked nothing";
  EXPECT_TRUE(RunLoopUntil([&]() { return client->closed(); }))
      << "the page stayed after \"leave\"";
  plain_client->CloseAndWait();
}

// A page sent with "Permissions-Policy: sync-xhr=()" can't make the
// synchronous request its dialogs normally wait on: each of its questions
// still shows, titled with its origin, and the page hears the user's answer.
TEST(PageDialogsTest, PagesForbiddingSynchronousRequestsStillAskTheUser) {
  test_support::LocalHttpServer server;
  server.PutResponse("/strict", "200 OK", "Permissions-Policy: sync-xhr=()\r\n",
                     "<title>strict</title>");
  CefRefPtr<TestClient> client = new TestClient();
  CefRefPtr<CefBrowser> browser =
      OpenActiveBrowser(client, server.Url("/strict"));
  ASSERT_TRUE(browser);
  QWebEngineView* view = ViewShowing(server.Url("/strict"));
  ASSERT_TRUE(view);
  client->RunScript(
      "const r = new XMLHttpRequest(); r.open('GET', '/strict', false);"
      "try { r.send(); document.title = 'allowed'; }"
      "catch (e) { document.title = 'forbidden'; }");
  ASSERT_TRUE(RunLoopUntil([&]() {
    return client->last_title() == "forbidden";
  })) << "the page may make synchronous requests: "
      << client->last_title();

  const std::string origin =
      server.Url("/").substr(0, server.Url("/").size() - 1);
  const struct {
    const char* script;
    bool accept;
    const char* answer;
  } cases[] = {
      {"alert('Sold out'); document.title = 'answer alerted'", true,
       "answer alerted"},
      {"document.title = 'answer ' + confirm('Order?')", true, "answer true"},
      {"document.title = 'answer ' + confirm('Order?')", false, "answer false"},
      {"document.title = 'answer ' + prompt('Size?', '42')", true,
       "answer typed"},
      {"document.title = 'answer ' + prompt('Size?', '42')", false,
       "answer null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ASSERT_TRUE(test_support::ActivateWindowOf(view));
    DialogAnswerer answerer(view->window(), c.accept);
    client->RunScript(c.script);
    ASSERT_TRUE(RunLoopUntil([&]() {
      return client->last_title() == c.answer;
    })) << client->last_title();
    EXPECT_TRUE(answerer.answered());
    EXPECT_EQ(origin, answerer.seen().title);
    EXPECT_EQ(view, answerer.seen().page);
  }
  client->CloseAndWait();
}

// Two pages in one window, one over the other as a window's tabs are: only
// the one in front shows.
struct TabbedPages {
  TabbedPages() {
    window.resize(640, 480);
    window.show();
  }
  // A page in the window, shown in front of the other when |front|.
  CefRefPtr<CefBrowser> Add(CefRefPtr<TestClient> client,
                            const std::string& url) {
    CefWindowInfo info;
    info.parent_window = &window;
    info.bounds = CefRect(0, 0, 640, 480);
    CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(
        info, client.get(), url, CefBrowserSettings(), nullptr, nullptr);
    // Its load's end, not its title: the engine loads a document that came
    // without the page's scripts again, and a dialog asked before that
    // would go with the first document.
    RunLoopUntil([&]() {
      for (const std::string& event : client->events()) {
        if (event.rfind("load-end:", 0) == 0)
          return true;
      }
      return false;
    });
    return browser;
  }
  static QWidget* ViewOf(CefRefPtr<CefBrowser> browser) {
    return static_cast<QWidget*>(browser->GetHost()->GetWindowHandle());
  }
  // Brings |front| forward, the other page behind it.
  void Show(CefRefPtr<CefBrowser> front, CefRefPtr<CefBrowser> behind) {
    ViewOf(behind)->hide();
    ViewOf(front)->show();
  }
  QWidget window;
};

// A page behind another in its window (a background tab) asks: its dialog
// neither shows nor takes the keys while the other page is in front, though
// the window is the one the user is in; it shows once its page comes
// forward, goes behind with it, and the page hears the answer.
TEST(PageDialogsTest, ADialogShowsOnlyWhileItsPageIsInFront) {
  Pages()->Put("dialogs/behind.html", "<title>behind</title>");
  TabbedPages tabs;
  CefRefPtr<TestClient> asker = new TestClient();
  CefRefPtr<CefBrowser> asking =
      tabs.Add(asker, "enginetest://dialogs/behind.html");
  Pages()->Put("dialogs/front.html",
               "<title>tick 0</title><script>let n = 0;"
               "setInterval(() => document.title = 'tick ' + (++n), 30);"
               "</script>");
  CefRefPtr<TestClient> front_client = new TestClient();
  CefRefPtr<CefBrowser> front =
      tabs.Add(front_client, "enginetest://dialogs/front.html");
  ASSERT_TRUE(asking && front);
  auto front_ticks = [&]() {
    const std::string title = front_client->last_title();
    return title.rfind("tick ", 0) == 0 ? std::atoi(title.c_str() + 5) : 0;
  };
  tabs.Show(front, asking);
  ASSERT_TRUE(test_support::ActivateWindowOf(&tabs.window));

  asker->RunScript("document.title = 'answer ' + confirm('Order again?');");
  QDialog* dialog = nullptr;
  // On a loaded machine the hidden page's request can take longer than the
  // usual wait.
  ASSERT_TRUE(RunLoopUntil(
      [&]() { return (dialog = DialogOver(&tabs.window)); }, 60000));
  const int ticks = front_ticks();
  EXPECT_TRUE(RunLoopUntil([&]() { return front_ticks() >= ticks + 3; }));
  EXPECT_FALSE(dialog->isVisible()) << "shown over the page in front";
  EXPECT_TRUE(tabs.window.isActiveWindow());

  // The user goes to the asking page: its dialog shows, and goes behind
  // again with it.
  QPointer<QDialog> guarded(dialog);
  tabs.Show(asking, front);
  ASSERT_TRUE(RunLoopUntilBackIn(
      &tabs.window, [&]() { return guarded && guarded->isVisible(); }));
  EXPECT_EQ(TabbedPages::ViewOf(asking), cefqt::PageOfDialog(guarded));
  tabs.Show(front, asking);
  EXPECT_TRUE(RunLoopUntil([&]() { return guarded && !guarded->isVisible(); }))
      << "the dialog stayed over the other page";
  EXPECT_EQ("behind", asker->last_title());

  DialogAnswerer answerer(&tabs.window, /*accept=*/true);
  tabs.Show(asking, front);
  ASSERT_TRUE(
      RunLoopUntilBackIn(&tabs.window, [&]() { return answerer.answered(); }));
  EXPECT_TRUE(RunLoopUntil([&]() {
    return asker->last_title() == "answer true";
  })) << asker->last_title();
  front_client->CloseAndWait();
  asker->CloseAndWait();
}

// A page that forbids synchronous requests can only be shown a dialog by
// holding the web engine of every window. Asked while its window is not the
// one the user is in, its prompt is answered at once, no dialog shown, and
// its console says why; asked in front, the prompt shows, and once the
// user goes to another window it is cancelled, and that window's page goes
// on.
TEST(PageDialogsTest, ADialogThatHoldsEveryPageIsAskedOnlyInFront) {
  test_support::LocalHttpServer server;
  server.PutResponse("/strict", "200 OK", "Permissions-Policy: sync-xhr=()\r\n",
                     "<title>strict</title>");
  CefRefPtr<ConsoleClient> client = new ConsoleClient();
  ASSERT_TRUE(OpenActiveBrowser(client, server.Url("/strict")));
  QWebEngineView* view = ViewShowing(server.Url("/strict"));
  ASSERT_TRUE(view);
  TickingPage other;
  ASSERT_TRUE(other.browser);
  QWidget* other_view = other.view();
  ASSERT_TRUE(test_support::ActivateWindowOf(other_view));

  client->RunScript("document.title = 'answer ' + prompt('Size?', '42');");
  EXPECT_TRUE(RunLoopUntil([&]() {
    return client->last_title() == "answer null";
  })) << client->last_title();
  EXPECT_EQ(0, VisibleDialogs());
  EXPECT_TRUE(RunLoopUntil([&]() { return client->Heard("prompt()"); }))
      << "the console said nothing";
  EXPECT_TRUE(other.KeepsTicking());

  // The prompt holds the engine while it is up, and this test with it: the
  // user goes to the other window once it has the keys, from the loop it
  // runs.
  ASSERT_TRUE(test_support::ActivateWindowOf(view));
  QPointer<QWidget> page_of_dialog;
  QObject context;
  QObject::connect(
      qApp, &QGuiApplication::focusWindowChanged, &context, [&](QWindow*) {
        auto* shown = qobject_cast<QDialog*>(QApplication::activeWindow());
        if (!shown || page_of_dialog)
          return;
        page_of_dialog = cefqt::PageOfDialog(shown);
        other_view->window()->raise();
        other_view->window()->activateWindow();
      });
  client->RunScript("document.title = 'asking';");
  ASSERT_TRUE(RunLoopUntil([&]() { return client->last_title() == "asking"; }));
  client->RunScript("document.title = 'answer ' + prompt('Size?', '42');");
  EXPECT_TRUE(RunLoopUntil([&]() {
    return client->last_title() == "answer null";
  })) << client->last_title();
  EXPECT_EQ(view, page_of_dialog) << "no prompt showed in front";
  EXPECT_TRUE(other.KeepsTicking());
  EXPECT_EQ(0, VisibleDialogs());
  other.client->CloseAndWait();
  client->CloseAndWait();
}

// A client's dialog handler, as CEF has it: told of each dialog before it
// shows, and of its close before the page has its answer; a dialog it shows
// itself is answered through its callback, once; a new document resets its
// dialog state.
class DialogHandlerClient : public TestClient, public CefJSDialogHandler {
 public:
  CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override { return this; }

  bool OnJSDialog(CefRefPtr<CefBrowser> browser,
                  const CefString& origin_url,
                  JSDialogType dialog_type,
                  const CefString& message_text,
                  const CefString& default_prompt_text,
                  CefRefPtr<CefJSDialogCallback> callback,
                  bool& suppress_message) override {
    Note("dialog " + std::to_string(dialog_type) + " " +
         message_text.ToString() + " " + default_prompt_text.ToString());
    if (!own_answer_)
      return false;
    // Answered later, twice: only the first counts.
    CefPostDelayedTask(TID_UI,
                       CefCreateClosureTask(base::BindOnce(
                           [](CefRefPtr<CefJSDialogCallback> callback) {
                             callback->Continue(true, "mine");
                             callback->Continue(false, "again");
                           },
                           callback)),
                       200);
    return true;
  }
  void OnDialogClosed(CefRefPtr<CefBrowser> browser) override {
    Note("closed");
  }
  void OnResetDialogState(CefRefPtr<CefBrowser> browser) override {
    Note("reset");
  }
  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override {
    TestClient::OnTitleChange(browser, title);
    if (title.ToString().rfind("answer", 0) == 0)
      Note(title.ToString());
  }

  void set_own_answer(bool own) { own_answer_ = own; }
  std::vector<std::string> heard() {
    std::lock_guard<std::mutex> guard(lock_);
    return heard_;
  }
  void Forget() {
    std::lock_guard<std::mutex> guard(lock_);
    heard_.clear();
  }

 private:
  void Note(const std::string& what) {
    std::lock_guard<std::mutex> guard(lock_);
    heard_.push_back(what);
  }
  std::mutex lock_;
  std::vector<std::string> heard_;
  bool own_answer_ = false;
  IMPLEMENT_REFCOUNTING(DialogHandlerClient);
};

TEST(PageDialogsTest, TheClientsDialogHandlerHearsOfEachDialog) {
  Pages()->Put("dialogs/handled.html", "<title>handled</title>");
  Pages()->Put("dialogs/next.html", "<title>next</title>");
  CefRefPtr<DialogHandlerClient> client = new DialogHandlerClient();
  const std::string url = "enginetest://dialogs/handled.html";
  ASSERT_TRUE(OpenActiveBrowser(client, url));
  QWebEngineView* view = ViewShowing(url);
  ASSERT_TRUE(view);

  // The engine's own dialog: the handler hears of it first, then of its
  // close, then the page has the answer.
  client->Forget();
  {
    DialogAnswerer answerer(view->window(), /*accept=*/true);
    client->RunScript("document.title = 'answer ' + prompt('Size?', '42');");
    ASSERT_TRUE(RunLoopUntil([&]() {
      return client->last_title() == "answer typed";
    })) << client->last_title();
    EXPECT_EQ((std::vector<std::string>{"dialog 2 Size? 42", "closed",
                                        "answer typed"}),
              client->heard());
  }

  // The client's own: the page has the client's first answer, and no
  // dialog of the engine's shows.
  client->Forget();
  client->set_own_answer(true);
  client->RunScript("document.title = 'answer ' + confirm('Order?');");
  ASSERT_TRUE(RunLoopUntil([&]() {
    return client->last_title() == "answer true";
  })) << client->last_title();
  EXPECT_EQ(0, VisibleDialogs());
  client->RunScript("document.title = 'answer ' + prompt('Size?', '42');");
  ASSERT_TRUE(RunLoopUntil([&]() {
    return client->last_title() == "answer mine";
  })) << client->last_title();
  RunLoopUntil([]() { return false; }, 500);
  EXPECT_EQ(
      (std::vector<std::string>{"dialog 1 Order? ", "closed", "answer true",
                                "dialog 2 Size? 42", "closed", "answer mine"}),
      client->heard());

  // A new document resets the client's dialog state.
  client->Forget();
  client->browser()->GetMainFrame()->LoadURL("enginetest://dialogs/next.html");
  ASSERT_TRUE(RunLoopUntil([&]() { return client->last_title() == "next"; }));
  const std::vector<std::string> heard = client->heard();
  EXPECT_NE(heard.end(), std::find(heard.begin(), heard.end(), "reset"));
  client->CloseAndWait();
}

// A client that hears of the page's file chooser first, as CEF's dialog
// handler does, and answers it itself when it has a path to give; it also
// hears the page's console.
class ChooserClient : public ConsoleClient, public CefDialogHandler {
 public:
  CefRefPtr<CefDialogHandler> GetDialogHandler() override { return this; }

  bool OnFileDialog(CefRefPtr<CefBrowser> browser,
                    FileDialogMode mode,
                    const CefString& title,
                    const CefString& default_file_path,
                    const std::vector<CefString>& accept_filters,
                    const std::vector<CefString>& accept_extensions,
                    const std::vector<CefString>& accept_descriptions,
                    CefRefPtr<CefFileDialogCallback> callback) override {
    std::string heard = "chooser " + std::to_string(mode);
    for (const CefString& filter : accept_filters)
      heard += " " + filter.ToString();
    heard += " |";
    for (const CefString& extensions : accept_extensions)
      heard += " " + extensions.ToString();
    Note(heard);
    if (answer_.empty())
      return false;
    // Answered later, as a dialog of the client's would be.
    CefPostTask(TID_UI,
                CefCreateClosureTask(base::BindOnce(
                    [](CefRefPtr<CefFileDialogCallback> callback,
                       std::string path) { callback->Continue({path}); },
                    callback, answer_)));
    return true;
  }

  void set_answer(const std::string& path) { answer_ = path; }
  std::vector<std::string> heard() {
    std::lock_guard<std::mutex> guard(lock_);
    return heard_;
  }
  void Forget() {
    std::lock_guard<std::mutex> guard(lock_);
    heard_.clear();
  }

 private:
  void Note(const std::string& what) {
    std::lock_guard<std::mutex> guard(lock_);
    heard_.push_back(what);
  }
  std::mutex lock_;
  std::vector<std::string> heard_;
  std::string answer_;
  IMPLEMENT_REFCOUNTING(ChooserClient);
};

// A page's file chooser: the client's dialog handler hears of it first, and
// the page gets what it answers. Raised while its page is behind another
// (the user went to another tab), with the user's click still recent, it is
// answered at once: the client hears nothing, no dialog shows, and the
// page's console says why. The engine's own chooser, titled with the page's
// site and modal to the page only, ends cancelled once the user goes to
// another window, which goes on.
TEST(PageDialogsTest, AFileChooserIsAskedOnlyWhileItsPageIsInFront) {
  Pages()->Put(
      "dialogs/chooser.html",
      "<title>chooser</title><body style='margin:0'>"
      "<input type=file id=f accept='.txt,image/png' style='position:fixed;"
      "left:0;top:0;width:100%;height:50%' onchange=\"document.title = "
      "'chose ' + this.files.length + ' ' + this.files[0].name\">"
      "<div style='position:fixed;left:0;top:50%;width:100%;height:50%' "
      "onmousedown=\"document.title = 'clicked'\"></div>");
  Pages()->Put("dialogs/front.html",
               "<title>tick 0</title><script>let n = 0;"
               "setInterval(() => document.title = 'tick ' + (++n), 30);"
               "</script>");
  TabbedPages tabs;
  CefRefPtr<ChooserClient> asker = new ChooserClient();
  CefRefPtr<CefBrowser> asking =
      tabs.Add(asker, "enginetest://dialogs/chooser.html");
  CefRefPtr<TestClient> front_client = new TestClient();
  CefRefPtr<CefBrowser> front =
      tabs.Add(front_client, "enginetest://dialogs/front.html");
  ASSERT_TRUE(asking && front);
  auto* view = static_cast<QWebEngineView*>(TabbedPages::ViewOf(asking));
  tabs.Show(asking, front);
  ASSERT_TRUE(test_support::ActivateWindowOf(&tabs.window));
  auto click_until = [&](const QPoint& at, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 30; ++attempt) {
      test_support::ClickPage(view, at, Qt::LeftButton);
      if (RunLoopUntil(done, 2000))
        return true;
    }
    return false;
  };
  const QPoint input(20, 20);
  const QPoint beside(20, 400);

  // In front, the user's click on the input: the client's chooser.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString notes = folder.filePath("notes.txt");
  {
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  asker->set_answer(notes.toStdString());
  ASSERT_TRUE(click_until(input, [&]() { return !asker->heard().empty(); }));
  EXPECT_TRUE(RunLoopUntil([&]() {
    return asker->last_title() == "chose 1 notes.txt";
  })) << asker->last_title();
  EXPECT_EQ((std::vector<std::string>{"chooser 0 image/png .txt | .png .txt"}),
            asker->heard());

  // Behind the other page, with the click still recent.
  asker->Forget();
  bool raised = false;
  for (int attempt = 0; attempt < 5 && !raised; ++attempt) {
    tabs.Show(asking, front);
    ASSERT_TRUE(click_until(
        beside, [&]() { return asker->last_title() == "clicked"; }));
    tabs.Show(front, asking);
    asker->RunScript(
        "const active = navigator.userActivation.isActive;"
        "document.getElementById('f').click();"
        "document.title = 'raised ' + active;");
    ASSERT_TRUE(RunLoopUntil(
        [&]() { return asker->last_title().rfind("raised", 0) == 0; }));
    raised = asker->last_title() == "raised true";
  }
  ASSERT_TRUE(raised) << "the click was never recent enough";
  EXPECT_TRUE(RunLoopUntil([&]() {
    return asker->Heard("file chooser was answered as cancelled without");
  })) << "the console said nothing";
  EXPECT_TRUE(asker->heard().empty());
  EXPECT_EQ(0, VisibleDialogs());
  EXPECT_EQ("raised true", asker->last_title());

  // The engine's own, in front, until the user goes to another window.
  asker->set_answer(std::string());
  asker->Forget();
  tabs.Show(asking, front);
  ASSERT_TRUE(test_support::ActivateWindowOf(&tabs.window));
  TickingPage other;
  ASSERT_TRUE(other.browser);
  QPointer<QWidget> page_of_dialog;
  std::string title;
  QObject context;
  QObject::connect(
      qApp, &QGuiApplication::focusWindowChanged, &context, [&](QWindow*) {
        auto* shown = qobject_cast<QDialog*>(QApplication::activeWindow());
        if (!shown || page_of_dialog)
          return;
        page_of_dialog = cefqt::PageOfDialog(shown);
        title = shown->windowTitle().toStdString();
        other.view()->window()->raise();
        other.view()->window()->activateWindow();
      });
  ASSERT_TRUE(click_until(input, [&]() { return !page_of_dialog.isNull(); }));
  EXPECT_TRUE(RunLoopUntil([&]() {
    return asker->Heard("file chooser was answered as cancelled when");
  })) << "the console said nothing";
  EXPECT_EQ(view, page_of_dialog);
  EXPECT_EQ("Open File (from dialogs)", title);
  EXPECT_EQ((std::vector<std::string>{"chooser 0 image/png .txt | .png .txt"}),
            asker->heard());
  EXPECT_TRUE(other.KeepsTicking());
  EXPECT_EQ(0, VisibleDialogs());
  EXPECT_EQ("raised true", asker->last_title());
  other.client->CloseAndWait();
  front_client->CloseAndWait();
  asker->CloseAndWait();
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
  CefRefPtr<CefBrowser> browser =
      OpenActiveBrowser(client, server.Url("/order"));
  ASSERT_TRUE(browser);
  ASSERT_TRUE(RunLoopUntil([&]() {
    return client->last_title() == "ordered" && !browser->IsLoading();
  }));
  ASSERT_EQ(1, count("POST", "/ordered"));
  QWebEngineView* view = ViewShowing(server.Url("/ordered"));
  ASSERT_TRUE(view);

  for (const bool agree : {false, true}) {
    SCOPED_TRACE(agree ? "agree" : "cancel");
    ASSERT_TRUE(test_support::ActivateWindowOf(view));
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
