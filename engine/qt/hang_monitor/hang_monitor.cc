#include "hang_monitor/hang_monitor.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <errno.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <memory>

#include "hang_monitor/hang_dialog.h"
#include "include/base/cef_logging.h"
#include "include/cef_client.h"
#include "include/cef_request_handler.h"
#include "include/cef_unresponsive_process_callback.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "page_hooks/periphery_registry.h"

namespace cefqt {

namespace {

int g_deadline_ms = 15000;

class Monitor;
std::map<int, std::unique_ptr<Monitor>>& Monitors() {
  static auto* monitors = new std::map<int, std::unique_ptr<Monitor>>();
  return *monitors;
}

// Answers one unresponsiveness report; only its first call counts.
class UnresponsiveCallback : public CefUnresponsiveProcessCallback {
 public:
  UnresponsiveCallback(int browser_id, int generation)
      : browser_id_(browser_id), generation_(generation) {}
  void Wait() override;
  void Terminate() override;

 private:
  bool TakeOnce() {
    if (used_)
      return false;
    used_ = true;
    return true;
  }
  const int browser_id_;
  const int generation_;
  bool used_ = false;
  IMPLEMENT_REFCOUNTING(UnresponsiveCallback);
};

class Monitor {
 public:
  Monitor(CefRefPtr<CefBrowser> browser, QWebEnginePage* page)
      : browser_(browser), page_(page) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this]() { Tick(); });
    // A new document drops the outstanding ping: its answer may never come.
    QObject::connect(page, &QWebEnginePage::loadStarted, &timer_, [this]() {
      ForgetPing();
      OnWork();
    });
    // A renderer that has gone is reported as terminated, never as hung:
    // nothing is pinged until the page has a renderer again (a reload or a
    // navigation starts one).
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, &timer_,
                     [this]() {
                       ForgetPing();
                       unresponsive_ = false;
                       ended_renderer_ = page_->renderProcessPid();
                       renderer_gone_ = true;
                       timer_.stop();
                     });
    since_last_ping_.start();
  }

  ~Monitor() { WithdrawQuestion(); }

  bool unresponsive() const { return unresponsive_; }
  int pings_sent() const { return pings_sent_; }
  void set_dialog_open(bool open) {
    dialog_open_ = open;
    waiting_since_.start();
    if (ping_outstanding_ && !reported_)
      timer_.start(g_deadline_ms);
  }

  // The page was given work: it is asked now, or once the last ping is a
  // spacing old, so that work given just after an answer is covered too.
  void OnWork() {
    if (!page_ || RendererGone())
      return;
    if (ping_outstanding_) {
      // The renderer may answer the ping before it takes this work (a
      // click's release comes right after the press that sent the ping, and
      // the click is what runs the page's handler): another ping follows.
      work_after_ping_ = true;
      return;
    }
    const qint64 wait = PingSpacingMs() - since_last_ping_.elapsed();
    if (wait <= 0)
      SendPing();
    else if (!timer_.isActive())
      timer_.start(static_cast<int>(wait));
  }

  // The deadline changed: an outstanding ping is checked against the new one.
  void Reschedule() {
    if (ping_outstanding_ && !reported_)
      timer_.start(RemainingMs());
  }

  // The client asked to keep waiting: a new deadline starts.
  void KeepWaiting(int generation) {
    if (generation != generation_ || !unresponsive_)
      return;
    waiting_since_.restart();
    reported_ = false;
    timer_.start(g_deadline_ms);
  }

  void TerminateRenderer(int generation) {
    if (generation != generation_ || !page_)
      return;
    const qint64 pid = page_->renderProcessPid();
    if (pid > 0) {
      LOG(WARNING) << "Ending the unresponsive renderer " << pid;
      kill(static_cast<pid_t>(pid), SIGKILL);
    }
  }

 private:
  // A page is pinged when it is given work (input, a script the browser
  // runs, a navigation), at most once per spacing, never at rest: each ping
  // wakes its renderer and the browser's UI and IO threads, which an idle
  // window must not pay for. As with input acknowledgements, a renderer
  // hangs when it leaves work unanswered; an unanswered ping is reported a
  // whole deadline after it was sent.
  static int PingSpacingMs() { return std::clamp(g_deadline_ms / 4, 50, 1000); }

  int RemainingMs() const {
    return static_cast<int>(
        std::max<qint64>(0, g_deadline_ms - waiting_since_.elapsed()));
  }

  void Tick() {
    if (!page_ || RendererGone())
      return;
    if (!ping_outstanding_) {
      SendPing();
      return;
    }
    if (dialog_open_) {
      waiting_since_.start();
      timer_.start(g_deadline_ms);
      return;
    }
    if (reported_)
      return;
    if (waiting_since_.elapsed() < g_deadline_ms) {
      timer_.start(RemainingMs());
      return;
    }
    // The renderer may have died before its termination reached the page:
    // that is no hang, and the termination report follows.
    if (!RendererProcessExists()) {
      timer_.start(PingSpacingMs());
      return;
    }
    // Reported again after each further deadline the client waits out.
    reported_ = true;
    unresponsive_ = true;
    ReportUnresponsive();
  }

  // The renderer of the page ended and none has come since. Each renderer
  // the page gets is watched afresh; the web engine's pid-changed signal
  // does not come for a renderer started after one ended (a tab watched
  // for it stayed unwatched for good), so the page's process is looked at.
  bool RendererGone() {
    if (renderer_gone_) {
      const qint64 pid = page_->renderProcessPid();
      renderer_gone_ = pid <= 0 || pid == ended_renderer_;
    }
    return renderer_gone_;
  }

  bool RendererProcessExists() const {
    const qint64 pid = page_->renderProcessPid();
    return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
  }

  void SendPing() {
    ++pings_sent_;
    ping_outstanding_ = true;
    work_after_ping_ = false;
    reported_ = false;
    waiting_since_.start();
    since_last_ping_.start();
    timer_.start(g_deadline_ms);
    const int generation = ++generation_;
    const int browser_id = browser_->GetIdentifier();
    page_->runJavaScript(QStringLiteral("0"),
                         QWebEngineScript::ApplicationWorld,
                         [browser_id, generation](const QVariant&) {
                           auto it = Monitors().find(browser_id);
                           if (it != Monitors().end())
                             it->second->Answered(generation);
                         });
  }

  void Answered(int generation) {
    if (generation != generation_)
      return;
    ping_outstanding_ = false;
    // Nothing is checked until the page is given work again.
    timer_.stop();
    if (unresponsive_) {
      unresponsive_ = false;
      WithdrawQuestion();
      CefRefPtr<CefRequestHandler> handler = RequestHandler();
      if (handler)
        handler->OnRenderProcessResponsive(browser_);
    }
    if (work_after_ping_)
      OnWork();
  }

  void ForgetPing() {
    WithdrawQuestion();
    ++generation_;
    ping_outstanding_ = false;
    work_after_ping_ = false;
    timer_.stop();
  }

  void ReportUnresponsive() {
    CefRefPtr<UnresponsiveCallback> callback =
        new UnresponsiveCallback(browser_->GetIdentifier(), generation_);
    CefRefPtr<CefRequestHandler> handler = RequestHandler();
    if (handler && handler->OnRenderProcessUnresponsive(browser_, callback))
      return;
    LOG(WARNING) << "The renderer of browser " << browser_->GetIdentifier()
                 << " is not responding";
    // Default handling: the user is asked, in either style (this engine has
    // no browser UI of its own to leave it to).
    AskTheUser(callback);
  }

  void AskTheUser(CefRefPtr<UnresponsiveCallback> callback) {
    WithdrawQuestion();
    QWidget* view = PeripheryViewForBrowser(browser_->GetIdentifier());
    question_ = HangDialog::Open(view, page_ ? page_->title() : QString(),
                                 [callback](bool end) {
                                   if (end)
                                     callback->Terminate();
                                   else
                                     callback->Wait();
                                 });
  }

  // The page answered after all, or went: nothing is left to ask.
  void WithdrawQuestion() {
    if (question_)
      question_->Withdraw();
  }

  CefRefPtr<CefRequestHandler> RequestHandler() {
    CefRefPtr<CefClient> client = browser_->GetHost()->GetClient();
    return client ? client->GetRequestHandler() : nullptr;
  }

  friend class UnresponsiveCallback;
  CefRefPtr<CefBrowser> browser_;
  QPointer<QWebEnginePage> page_;
  QTimer timer_;
  QElapsedTimer waiting_since_;
  QElapsedTimer since_last_ping_;
  int generation_ = 0;
  int pings_sent_ = 0;
  bool ping_outstanding_ = false;
  // Work came while a ping was out.
  bool work_after_ping_ = false;
  bool reported_ = false;
  bool unresponsive_ = false;
  bool renderer_gone_ = false;
  // The process id the page had when its renderer ended, if it still had
  // one.
  qint64 ended_renderer_ = 0;
  bool dialog_open_ = false;
  // The user's question about the unresponsive page, while it is asked.
  QPointer<HangDialog> question_;
};

// The monitor of |browser_id| on the UI thread, if it still exists.
void WithMonitor(int browser_id, std::function<void(Monitor*)> action) {
  auto run = [browser_id, action]() {
    auto it = Monitors().find(browser_id);
    if (it != Monitors().end())
      action(it->second.get());
  };
  if (CefCurrentlyOn(TID_UI)) {
    run();
    return;
  }
  CefPostTask(TID_UI, base::BindOnce([](std::function<void()> r) { r(); },
                                     std::function<void()>(run)));
}

void UnresponsiveCallback::Wait() {
  if (!TakeOnce())
    return;
  const int generation = generation_;
  WithMonitor(browser_id_,
              [generation](Monitor* m) { m->KeepWaiting(generation); });
}

void UnresponsiveCallback::Terminate() {
  if (!TakeOnce())
    return;
  const int generation = generation_;
  WithMonitor(browser_id_,
              [generation](Monitor* m) { m->TerminateRenderer(generation); });
}

}  // namespace

void StartHangMonitor(CefRefPtr<CefBrowser> browser, QWebEnginePage* page) {
  CEF_REQUIRE_UI_THREAD();
  Monitors()[browser->GetIdentifier()] =
      std::make_unique<Monitor>(browser, page);
}

void StopHangMonitor(int browser_id) {
  CEF_REQUIRE_UI_THREAD();
  Monitors().erase(browser_id);
}

bool IsRenderProcessUnresponsive(int browser_id) {
  CEF_REQUIRE_UI_THREAD();
  auto it = Monitors().find(browser_id);
  return it != Monitors().end() && it->second->unresponsive();
}

void SetPageDialogOpen(int browser_id, bool open) {
  CEF_REQUIRE_UI_THREAD();
  auto it = Monitors().find(browser_id);
  if (it != Monitors().end())
    it->second->set_dialog_open(open);
}

void NoteWorkForPage(int browser_id) {
  CEF_REQUIRE_UI_THREAD();
  auto it = Monitors().find(browser_id);
  if (it != Monitors().end())
    it->second->OnWork();
}

int HangPingsSentForTesting(int browser_id) {
  CEF_REQUIRE_UI_THREAD();
  auto it = Monitors().find(browser_id);
  return it != Monitors().end() ? it->second->pings_sent() : 0;
}

void SetHangDeadlineForTesting(int milliseconds) {
  g_deadline_ms = milliseconds;
  for (auto& [id, monitor] : Monitors())
    monitor->Reschedule();
}

}  // namespace cefqt
