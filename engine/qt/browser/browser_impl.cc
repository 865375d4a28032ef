#include "browser/browser_impl.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>
#include <algorithm>
#include <memory>

#include "browser/browser_host_impl.h"
#include "browser/frame_impl.h"
#include "browser/hidden_view_memory.h"
#include "browser/input_filter.h"
#include "browser/leave_page.h"
#include "browser/page_dialog_requests.h"
#include "browser/page_dialogs.h"
#include "browser/request_context_impl.h"
#include "browser/request_impl.h"
#include "browser/request_interceptor.h"
#include "browser/scheme_impl.h"
#include "browser/thread_util.h"
#include "core/host_display.h"
#include "hang_monitor/hang_monitor.h"
#include "include/base/cef_logging.h"
#include "include/cef_life_span_handler.h"
#include "include/wrapper/cef_helpers.h"
#include "osr/windowless_view.h"
#include "page_hooks/periphery_hooks.h"
#include "qt/core/startup_trace.h"

namespace cefqt {

namespace {

// ---- Registry of live browsers (any thread) ----

std::mutex g_registry_lock;
std::map<int, CefRefPtr<BrowserImpl>>& Registry() {
  static auto* registry = new std::map<int, CefRefPtr<BrowserImpl>>();
  return *registry;
}
int g_next_browser_id = 1;

int NextBrowserId() {
  std::lock_guard<std::mutex> guard(g_registry_lock);
  return g_next_browser_id++;
}

// How often an alert the page did not wait for checks that the documents
// that could have asked it are still there.
constexpr int kUnwaitedAlertCheckMs = 250;
// How often a load the web engine does not report is looked at.
constexpr int kUntrackedLoadPollMs = 50;

// The web engine's own text of the leave-page question.
bool IsLeavePageQuestion(const QString& text) {
  return text.startsWith(
      QLatin1String("Are you sure you want to leave this page?"));
}

// The page of a browser; forwards the engine's virtual hooks.
class BrowserPage : public QWebEnginePage {
 public:
  BrowserPage(QWebEngineProfile* profile, BrowserImpl* browser)
      : QWebEnginePage(profile), browser_(browser) {}
  void SetBrowser(BrowserImpl* browser) { browser_ = browser; }
  void Detach() { browser_ = nullptr; }

 protected:
  bool acceptNavigationRequest(const QUrl& url,
                               NavigationType type,
                               bool is_main_frame) override {
    if (!browser_)
      return false;
    return browser_->OnNavigationRequest(url, static_cast<int>(type),
                                         is_main_frame);
  }
  // The web engine waits for these answers inside its own work, so a
  // dialog shown here with a loop of its own would stop every window. Pages
  // ask through their script instead (page_dialog_requests.h); what still
  // comes here is the script's check, the leave-page question, and frames
  // the script does not reach (about:blank, data:), whose alert is shown
  // without waiting and whose confirm and prompt are cancelled.
  void javaScriptAlert(const QUrl& origin, const QString& text) override {
    if (browser_)
      browser_->OnUnscriptedAlert(origin, text);
  }
  bool javaScriptConfirm(const QUrl& origin, const QString& text) override {
    if (!IsLeavePageQuestion(text))
      return false;
    return browser_ ? browser_->OnLeavePageQuestion(origin, text) : false;
  }
  bool javaScriptPrompt(const QUrl& origin,
                        const QString& text,
                        const QString& default_value,
                        QString* result) override {
    QString answer;
    if (browser_ && browser_->TakeLeavePageMark(text, &answer)) {
      *result = answer;
      return !answer.isEmpty();
    }
    if (browser_ &&
        IsPageDialogProbe(browser_->GetIdentifier(), origin, text, &answer)) {
      *result = answer;
      return !answer.isEmpty();
    }
    return browser_ &&
           browser_->OnWaitedPageDialog(origin, text, default_value, result);
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                const QString& message,
                                int line,
                                const QString& source) override {
    if (browser_)
      browser_->OnConsoleMessage(static_cast<int>(level), message, line,
                                 source);
  }

 private:
  BrowserImpl* browser_;
};

// The window CEF gives a browser that no application window hosts.
class DefaultWindow : public QWebEngineView {
 public:
  explicit DefaultWindow(BrowserImpl* browser) : browser_(browser) {
    setAttribute(Qt::WA_DeleteOnClose, false);
  }
  void Detach() { browser_ = nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (browser_ && !browser_->IsClosed() && !browser_->IsReadyToBeClosed()) {
      // Ask the page first; the close sequence closes the window.
      event->ignore();
      browser_->CloseBrowser(false);
      return;
    }
    event->accept();
  }

 private:
  BrowserImpl* browser_;
};

cef_transition_type_t TransitionFor(int navigation_type) {
  switch (static_cast<QWebEnginePage::NavigationType>(navigation_type)) {
    case QWebEnginePage::NavigationTypeLinkClicked:
      return TT_LINK;
    case QWebEnginePage::NavigationTypeTyped:
      return TT_EXPLICIT;
    case QWebEnginePage::NavigationTypeFormSubmitted:
      return TT_FORM_SUBMIT;
    case QWebEnginePage::NavigationTypeBackForward:
      return static_cast<cef_transition_type_t>(TT_EXPLICIT |
                                                TT_FORWARD_BACK_FLAG);
    case QWebEnginePage::NavigationTypeReload:
      return TT_RELOAD;
    case QWebEnginePage::NavigationTypeRedirect:
      return static_cast<cef_transition_type_t>(TT_LINK |
                                                TT_SERVER_REDIRECT_FLAG);
    default:
      return TT_LINK;
  }
}

bool IsWebScheme(const QString& scheme) {
  static const char* kKnown[] = {
      "http",   "https",       "file",     "data",      "about",
      "blob",   "javascript",  "qrc",      "ws",        "wss",
      "chrome", "view-source", "devtools", "filesystem"};
  for (const char* known : kKnown) {
    if (scheme == QLatin1String(known))
      return true;
  }
  return false;
}

}  // namespace

// ---- BrowserImpl ----

CefRefPtr<BrowserImpl> BrowserImpl::Create(const CreateParams& params) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<BrowserImpl> browser = new BrowserImpl(params);
  {
    std::lock_guard<std::mutex> guard(g_registry_lock);
    Registry()[browser->GetIdentifier()] = browser;
  }
  return browser;
}

BrowserImpl::BrowserImpl(const CreateParams& params)
    : id_(NextBrowserId()),
      client_(params.client),
      context_(RequestContextImpl::Get(params.request_context)),
      settings_(params.settings),
      is_popup_(params.is_popup),
      opener_id_(params.opener_id),
      runtime_style_(params.runtime_style == CEF_RUNTIME_STYLE_ALLOY
                         ? CEF_RUNTIME_STYLE_ALLOY
                         : CEF_RUNTIME_STYLE_CHROME) {
  host_ = new HostImpl(this);
  main_frame_ = new FrameImpl(this, "main", std::string());
  if (params.adopt_page) {
    page_ = params.adopt_page;
    if (auto* page = dynamic_cast<BrowserPage*>(page_.data()))
      page->SetBrowser(this);
  } else {
    page_ = new BrowserPage(context_->profile(), this);
  }
  ApplyPageSettings();
  if (settings_.background_color != 0)
    page_->setBackgroundColor(QColor::fromRgba(settings_.background_color));
  bridge_ = new PageBridge(page_, &frames_);
  dialog_script_key_ = InstallPageDialogScript(page_);
  leave_page_.InstallScripts(page_);
  InstallRequestInterceptor(this, page_);
  ConnectPage();
  StartupTrace("browser %d: created", id_);
}

BrowserImpl::~BrowserImpl() {
  main_frame_->Detach();
  frames_.DropSubFrames();
  host_->Detach();
}

void BrowserImpl::ApplyPageSettings() {
  QWebEngineSettings* settings = page_->settings();
  // Pages may ask for fullscreen; the display handler and the host decide.
  settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  if (settings_.javascript == STATE_DISABLED)
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  if (settings_.image_loading == STATE_DISABLED)
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
  ApplyWindowOpening(CurrentURL().ToString());
}

void BrowserImpl::ApplyWindowOpening(const std::string& page_url) {
  CEF_REQUIRE_UI_THREAD();
  if (!page_)
    return;
  // Scripts open windows without a click only where the pop-up setting
  // allows it. Refused up front, window.open answers null at once, as
  // Chromium's blocker does; a window made and then dropped would leave the
  // page holding a window object that never loads.
  page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows,
                                  context_->AllowsPopupsFrom(page_url));
}

// static
void BrowserImpl::RefreshWindowOpening() {
  CEF_REQUIRE_UI_THREAD();
  std::vector<CefRefPtr<BrowserImpl>> browsers;
  {
    std::lock_guard<std::mutex> guard(g_registry_lock);
    for (auto& entry : Registry())
      browsers.push_back(entry.second);
  }
  for (auto& browser : browsers) {
    if (!browser->IsClosed())
      browser->ApplyWindowOpening(browser->CurrentURL().ToString());
  }
}

CefRefPtr<RequestContextImpl> BrowserImpl::request_context() const {
  return context_;
}

void BrowserImpl::ConnectPage() {
  QWebEnginePage* page = page_;
  QObject::connect(
      page, &QWebEnginePage::loadingChanged, page,
      [this](const QWebEngineLoadingInfo& info) { OnLoadingChanged(info); });
  QObject::connect(page, &QWebEnginePage::urlChanged, page,
                   [this](const QUrl& url) { OnUrlChanged(url); });
  QObject::connect(page, &QWebEnginePage::titleChanged, page,
                   [this](const QString& title) {
                     CefRefPtr<CefDisplayHandler> handler =
                         client_ ? client_->GetDisplayHandler() : nullptr;
                     if (handler)
                       handler->OnTitleChange(this, title.toStdString());
                   });
  QObject::connect(page, &QWebEnginePage::iconUrlChanged, page,
                   [this](const QUrl& url) {
                     CefRefPtr<CefDisplayHandler> handler =
                         client_ ? client_->GetDisplayHandler() : nullptr;
                     if (!handler)
                       return;
                     // An empty address: the new page has no icon (yet), so the
                     // last page's icon is no longer the page's.
                     std::vector<CefString> urls;
                     if (!url.isEmpty())
                       urls.push_back(CefString(UrlForEmbedder(url)));
                     handler->OnFaviconURLChange(this, urls);
                   });
  QObject::connect(page, &QWebEnginePage::loadProgress, page,
                   [this](int progress) {
                     CefRefPtr<CefDisplayHandler> handler =
                         client_ ? client_->GetDisplayHandler() : nullptr;
                     if (handler)
                       handler->OnLoadingProgressChange(this, progress / 100.0);
                   });
  QObject::connect(page, &QWebEnginePage::linkHovered, page,
                   [this](const QString& url) {
                     CefRefPtr<CefDisplayHandler> handler =
                         client_ ? client_->GetDisplayHandler() : nullptr;
                     if (handler)
                       handler->OnStatusMessage(this, url.toStdString());
                   });
  QObject::connect(
      page, &QWebEnginePage::fullScreenRequested, page,
      [this](QWebEngineFullScreenRequest request) {
        request.accept();
        {
          std::lock_guard<std::mutex> guard(lock_);
          fullscreen_ = request.toggleOn();
        }
        if (view_host_)
          view_host_->OnPageFullscreenRequested(request.toggleOn());
        CefRefPtr<CefDisplayHandler> handler =
            client_ ? client_->GetDisplayHandler() : nullptr;
        if (handler)
          handler->OnFullscreenModeChange(this, request.toggleOn());
      });
  QObject::connect(page, &QWebEnginePage::newWindowRequested, page,
                   [this](QWebEngineNewWindowRequest& request) {
                     popups_.OnNewWindowRequested(request);
                   });
  QObject::connect(page, &QWebEnginePage::windowCloseRequested, page,
                   [this]() { OnWindowCloseRequested(); });
  QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                   [this](QWebEnginePage::RenderProcessTerminationStatus, int) {
                     render_process_gone_ = true;
                     frames_.DropSubFrames();
                     // A page without renderer cannot run beforeunload any
                     // more.
                     if (close_question_)
                       AnswerCloseQuestion(true);
                     if (close_requested_ && !do_close_ran_)
                       OnCloseAllowed();
                   });
}

bool BrowserImpl::RendererGone() const {
  // A reload after the end runs the page in a new renderer, which can ask
  // before a close again.
  return render_process_gone_ && (!page_ || page_->renderProcessPid() <= 0);
}

void BrowserImpl::NotifyCreated() {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefLifeSpanHandler> handler =
      client_ ? client_->GetLifeSpanHandler() : nullptr;
  if (handler)
    handler->OnAfterCreated(this);
  created_notified_ = true;
  PeripheryAttachPage(this, page_, view_);
  // A page the web engine opened itself (a link opened in a new window from
  // the context menu) has its address before it is handed over.
  std::string url;
  {
    std::lock_guard<std::mutex> guard(lock_);
    url = url_;
  }
  CefRefPtr<CefDisplayHandler> display =
      client_ ? client_->GetDisplayHandler() : nullptr;
  if (display && !url.empty() && !destroyed_)
    display->OnAddressChange(this, main_frame_.get(), url);
}

QWebEngineView* BrowserImpl::CreateView(QWidget* parent) {
  CEF_REQUIRE_UI_THREAD();
  QWebEngineView* view =
      parent ? new QWebEngineView(parent) : new DefaultWindow(this);
  owns_view_ = parent == nullptr;
  view->setPage(page_);
  view_ = view;
  InstallInputFilter(this, view);
  ReleaseImageWhileHidden(view);
  TraceFirstPaint(view, id_);
  return view;
}

void BrowserImpl::ShowInDefaultWindow(const CefRect& bounds,
                                      const CefString& title) {
  CEF_REQUIRE_UI_THREAD();
  if (!view_)
    CreateView(nullptr);
  if (!view_->parentWidget()) {
    if (bounds.width > 0 && bounds.height > 0)
      view_->setGeometry(bounds.x, bounds.y, bounds.width, bounds.height);
    else
      view_->resize(800, 600);
    if (!title.empty())
      view_->setWindowTitle(QString::fromStdString(title.ToString()));
    QObject::connect(page_, &QWebEnginePage::titleChanged, view_.data(),
                     &QWidget::setWindowTitle);
  }
  view_->show();
}

// ---- Close sequence ----

void BrowserImpl::CloseBrowser(bool force_close) {
  CEF_REQUIRE_UI_THREAD();
  if (destroyed_)
    return;
  if (do_close_ran_) {
    // DoClose already ran; only a forced close ends a pending one.
    if (force_close)
      FinishClose();
    return;
  }
  StartupTrace("browser %d: close asked%s", id_,
               force_close ? " (forced)" : "");
  close_requested_ = true;
  if (force_close || RendererGone() || !page_) {
    OnCloseAllowed();
    return;
  }
  DismissPageDialog();
  // Runs beforeunload; windowCloseRequested follows when the page agrees.
  page_->triggerAction(QWebEnginePage::RequestClose);
}

bool BrowserImpl::TryCloseBrowser() {
  CEF_REQUIRE_UI_THREAD();
  if (destroyed_ || do_close_ran_)
    return true;
  if (!close_requested_)
    CloseBrowser(false);
  return false;
}

void BrowserImpl::OnCloseDeclined() {
  // The user kept the page: a later close asks it again.
  if (!do_close_ran_)
    close_requested_ = false;
}

void BrowserImpl::AskToClose(base::OnceCallback<void(bool)> callback) {
  CEF_REQUIRE_UI_THREAD();
  if (close_question_ || (close_requested_ && !do_close_ran_)) {
    // The page's question is already open; its answer is the user's.
    CefPostTask(TID_UI, base::BindOnce(std::move(callback), false));
    return;
  }
  if (destroyed_ || do_close_ran_ || RendererGone() || !page_) {
    CefPostTask(TID_UI, base::BindOnce(std::move(callback), true));
    return;
  }
  close_question_ = std::move(callback);
  DismissPageDialog();
  // Runs beforeunload: the leave-page question comes to OnConfirmAnswered,
  // and windowCloseRequested follows when the page agrees by itself.
  page_->triggerAction(QWebEnginePage::RequestClose);
}

bool BrowserImpl::OnConfirmAnswered(const QString& text, bool accepted) {
  if (!accepted)
    OnCloseDeclined();
  if (!close_question_ || !IsLeavePageQuestion(text))
    return accepted;
  if (close_requested_) {
    AnswerCloseQuestion(accepted);
    return accepted;
  }
  // Only asked: the page stays as it is (no unload) until it is closed, so
  // the web engine hears "stay" whatever the user chose. It takes that
  // answer a little after this returns and drops a question asked before
  // then; a round trip through the page comes back after it.
  CefRefPtr<BrowserImpl> self(this);
  page_->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                       [self, accepted](const QVariant&) {
                         self->AnswerCloseQuestion(accepted);
                       });
  return false;
}

bool BrowserImpl::OnLeavePageQuestion(const QUrl& origin, const QString& text) {
  if (destroyed_ || do_close_ran_)
    return false;
  // Asked once: a question already up keeps the page.
  if (page_dialog_ && page_dialog_is_leave_page_)
    return false;
  // The close's own question is asked without blocking; the web engine
  // hears "stay" and the browser closes itself on "leave".
  if (AskLeavePageWithoutWaiting(origin, text))
    return false;
  if (leave_page_.TakeAgreement())
    return true;
  if (leave_page_.cause() != LeavePage::Cause::kUnknown) {
    DismissPageDialog();
    CefRefPtr<BrowserImpl> self(this);
    OpenOwnPageDialog(PageDialogType::kLeavePage, origin, text, QString(),
                      [self](bool leave, const QString&) {
                        self->OnNavigationLeaveAnswered(leave);
                      });
    return false;
  }
  // Nothing says what brought it (a sub-frame's own navigation): the web
  // engine can't go on with it later, so it is asked while it waits.
  const bool accepted =
      RunConfirmDialog(QWebEngineView::forPage(page_), origin, text);
  return OnConfirmAnswered(text, accepted);
}

void BrowserImpl::OnNavigationLeaveAnswered(bool leave) {
  // Answered: the dialog, deleted a little later, asks nothing more.
  page_dialog_is_leave_page_ = false;
  if (destroyed_ || do_close_ran_ || !page_)
    return;
  if (!leave) {
    leave_page_.Stay();
    return;
  }
  CefRefPtr<BrowserImpl> self(this);
  switch (leave_page_.Leave()) {
    case LeavePage::Cause::kPageNavigation:
      page_->runJavaScript(QStringLiteral("window.__cefqtLeavePageRepeat && "
                                          "window.__cefqtLeavePageRepeat()"),
                           QWebEngineScript::ApplicationWorld,
                           [self](const QVariant& repeated) {
                             if (!repeated.toBool())
                               self->leave_page_.RepeatFailed();
                           });
      break;
    case LeavePage::Cause::kPageClose:
      // Not inside the dialog's own answer.
      CefPostTask(TID_UI, base::BindOnce(&BrowserImpl::CloseByPage, self));
      break;
    default:
      break;
  }
}

bool BrowserImpl::TakeLeavePageMark(const QString& text, QString* answer) {
  const bool user_asked = (page_dialog_ && page_dialog_is_leave_page_) ||
                          close_requested_ || close_question_;
  return leave_page_.TakeMark(text, user_asked, answer);
}

void BrowserImpl::StartNavigation(
    std::function<void(QWebEnginePage*)> navigate) {
  CEF_REQUIRE_UI_THREAD();
  if (destroyed_ || !page_)
    return;
  QPointer<QWebEnginePage> page = page_;
  leave_page_.StartBrowserNavigation([page, navigate] {
    if (page)
      navigate(page);
  });
}

bool BrowserImpl::AskLeavePageWithoutWaiting(const QUrl& origin,
                                             const QString& text) {
  if (!IsLeavePageQuestion(text) || page_dialog_ || destroyed_ ||
      do_close_ran_ || (!close_requested_ && !close_question_)) {
    return false;
  }
  CefRefPtr<BrowserImpl> self(this);
  OpenOwnPageDialog(
      PageDialogType::kLeavePage, origin, text, QString(),
      [self](bool leave, const QString&) { self->OnLeavePageAnswered(leave); });
  return true;
}

void BrowserImpl::OnLeavePageAnswered(bool leave) {
  page_dialog_is_leave_page_ = false;
  if (destroyed_ || do_close_ran_)
    return;
  if (leave && close_requested_) {
    AnswerCloseQuestion(true);
    OnCloseAllowed();
    return;
  }
  // The page stays: declined, or only asked. The web engine drops a
  // question asked again before it has taken its "stay"; a round trip
  // through the page comes back after that.
  if (!leave) {
    OnCloseDeclined();
    leave_page_.Stay();
  }
  if (!page_) {
    AnswerCloseQuestion(leave);
    return;
  }
  CefRefPtr<BrowserImpl> self(this);
  page_->runJavaScript(
      QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
      [self, leave](const QVariant&) { self->AnswerCloseQuestion(leave); });
}

void BrowserImpl::OnPageDialogRequested(PageDialogType type,
                                        const QUrl& origin,
                                        const QString& text,
                                        const QString& default_value,
                                        QPointer<QWebEngineUrlRequestJob> job) {
  CEF_REQUIRE_UI_THREAD();
  // One dialog of a page at a time, as in any browser; a closing page asks
  // nothing more.
  if (page_dialog_ || destroyed_ || do_close_ran_) {
    AnswerPageDialogRequest(job, false, QString());
    return;
  }
  OpenOwnPageDialog(type, origin, text, default_value,
                    [job](bool accepted, const QString& user_input) {
                      AnswerPageDialogRequest(job, accepted, user_input);
                    });
  // The request goes when the document that asked goes (navigated away,
  // its frame removed): so does its dialog, answering nobody.
  if (job && page_dialog_) {
    QObject::connect(job.data(), &QObject::destroyed, page_dialog_.data(),
                     &QDialog::reject);
  }
}

bool BrowserImpl::OnWaitedPageDialog(const QUrl& origin,
                                     const QString& text,
                                     const QString& default_value,
                                     QString* user_input) {
  PageDialogType type;
  QString message;
  if (ReadWaitedPageDialog(text, dialog_script_key_, &type, &message) !=
      WaitedPageDialog::kAsk) {
    return false;
  }
  return RunWaitedPageDialog(type, origin, message, default_value, user_input);
}

bool BrowserImpl::RunWaitedPageDialog(PageDialogType type,
                                      const QUrl& origin,
                                      const QString& text,
                                      const QString& default_value,
                                      QString* user_input) {
  CEF_REQUIRE_UI_THREAD();
  if (page_dialog_ || destroyed_ || do_close_ran_)
    return false;
  // The page may close while the dialog is up.
  CefRefPtr<BrowserImpl> keep_alive(this);
  // Shared with the dialog's answer, which may come after this returns
  // should the loop end first (the application quitting).
  struct Answer {
    bool given = false;
    bool accepted = false;
    QString user_input;
    QEventLoop loop;
  };
  auto answer = std::make_shared<Answer>();
  OpenOwnPageDialog(type, origin, text, default_value,
                    [answer](bool accepted, const QString& input) {
                      answer->given = true;
                      answer->accepted = accepted;
                      answer->user_input = input;
                      answer->loop.quit();
                    });
  if (!answer->given)
    answer->loop.exec(QEventLoop::DialogExec);
  *user_input = answer->user_input;
  return answer->given && answer->accepted;
}

void BrowserImpl::OnUnscriptedAlert(const QUrl& origin, const QString& text) {
  CEF_REQUIRE_UI_THREAD();
  // The page goes on at once; one such alert at a time, so a loop of them
  // can't pile dialogs up.
  if (page_dialog_ || destroyed_ || do_close_ran_)
    return;
  OpenOwnPageDialog(PageDialogType::kAlert, origin, text, QString(),
                    [](bool, const QString&) {});
  page_dialog_is_unwaited_ = true;
  WatchUnwaitedAlert();
}

void BrowserImpl::WatchUnwaitedAlert() {
  // Nothing tells which frame asked, nor when it goes: the page's top frame
  // notes every frame and document it has now, and the alert goes once one
  // of them went (its frame removed or navigated, the popup it came from
  // moved on). The first check is sent while the asking frame still waits
  // for this call to return, ahead of anything the page does next.
  static int last_alert_id = 0;
  const int alert_id = ++last_alert_id;
  const qint64 asked_at = QDateTime::currentMSecsSinceEpoch();
  QPointer<QDialog> alert = page_dialog_;
  if (!alert || !page_)
    return;
  CefRefPtr<BrowserImpl> self(this);
  auto check = [self, alert, alert_id, asked_at](bool first) {
    if (!alert || !self->page_)
      return;
    self->page_->runJavaScript(
        UnwaitedAlertCheck(alert_id, asked_at, first),
        QWebEngineScript::ApplicationWorld, [alert](const QVariant& answer) {
          if (alert && answer.toString() == QLatin1String("gone"))
            alert->reject();
        });
  };
  check(/*first=*/true);
  auto* timer = new QTimer(alert);
  QObject::connect(timer, &QTimer::timeout, alert,
                   [check]() { check(/*first=*/false); });
  timer->start(kUnwaitedAlertCheckMs);
}

void BrowserImpl::OpenOwnPageDialog(PageDialogType type,
                                    const QUrl& origin,
                                    const QString& text,
                                    const QString& default_value,
                                    PageDialogDone done) {
  SetPageDialogOpen(id_, true);
  page_dialog_is_leave_page_ = type == PageDialogType::kLeavePage;
  page_dialog_is_unwaited_ = false;
  const int id = id_;
  page_dialog_ = OpenPageDialog(
      page_ ? QWebEngineView::forPage(page_) : nullptr, type, origin, text,
      default_value,
      [id, done = std::move(done)](bool accepted, const QString& user_input) {
        SetPageDialogOpen(id, false);
        done(accepted, user_input);
      });
}

void BrowserImpl::DismissPageDialog() {
  // The page waits for the dialog's answer and could not run its unload
  // handlers: closing a page cancels its alert, confirm or prompt. The
  // leave-page question is the close's own.
  if (page_dialog_ && !page_dialog_is_leave_page_)
    page_dialog_->reject();
}

void BrowserImpl::AnswerCloseQuestion(bool may_close) {
  if (!close_question_)
    return;
  // Posted: the asker may close browsers, which must not happen inside the
  // web engine's dialog or close callback.
  CefPostTask(TID_UI, base::BindOnce(std::move(close_question_), may_close));
}

void BrowserImpl::OnWindowCloseRequested() {
  // window.close() from the page or its opener, or the page's agreement to
  // RequestClose.
  if (destroyed_ || do_close_ran_)
    return;
  if (close_question_) {
    AnswerCloseQuestion(true);
    if (!close_requested_)
      return;  // Asked only.
  }
  if (!close_requested_) {
    // The page closes itself, its leave-page question asked by the web
    // engine before this comes.
    CloseByPage();
    return;
  }
  OnCloseAllowed();
}

void BrowserImpl::CloseByPage() {
  if (destroyed_ || do_close_ran_)
    return;
  // As in Chromium, only a page a script opened, or one that has not
  // navigated since it was made, may close itself.
  if (!is_popup_ && page_ && page_->history()->count() > 1) {
    VLOG(1) << "Scripts may close only the windows that were opened by them";
    return;
  }
  StartupTrace("browser %d: its page closes itself", id_);
  leave_page_.Reset();
  closed_by_page_ = true;
  close_requested_ = true;
  OnCloseAllowed();
}

void BrowserImpl::OnCloseAllowed() {
  if (destroyed_ || do_close_ran_)
    return;
  do_close_ran_ = true;
  StartupTrace("browser %d: may close", id_);
  CefRefPtr<BrowserImpl> keep_alive(this);
  CefRefPtr<CefLifeSpanHandler> handler =
      client_ ? client_->GetLifeSpanHandler() : nullptr;
  const bool app_closes_window = handler && handler->DoClose(this);
  if (destroyed_)
    return;
  if (owns_view_) {
    // The default window belongs to the engine; it always goes.
    FinishClose();
    return;
  }
  if (view_host_) {
    if (app_closes_window)
      return;  // The view goes with the client's window: OnViewDestroyed.
    if (!view_host_->HasHostWindow() ||
        (closed_by_page_ && !view_host_->IsHostWindowOwnView())) {
      // No window to close, or a page in a tab or a panel of a window
      // closed itself: only its browser ends, and the view's owner hears of
      // it; the window and its other pages stay.
      FinishClose();
      return;
    }
    // The window's close destroys the view: OnViewDestroyed.
    view_host_->CloseHostWindow();
    return;
  }
  if (!app_closes_window || !view_)
    FinishClose();
}

void BrowserImpl::OnViewDestroyed() {
  CEF_REQUIRE_UI_THREAD();
  view_ = nullptr;
  if (!destroyed_)
    FinishClose();
}

void BrowserImpl::OnViewRemovedFromWindow() {
  CEF_REQUIRE_UI_THREAD();
  if (do_close_ran_ && !destroyed_)
    FinishClose();
}

void BrowserImpl::FinishClose() {
  if (destroyed_)
    return;
  destroyed_ = true;
  CefRefPtr<BrowserImpl> keep_alive(this);
  ForgetPageDialogNonces(id_);
  // A dialog still open goes with its page, answered as cancelled.
  if (page_dialog_)
    page_dialog_->reject();
  AnswerCloseQuestion(true);
  // The developer tools go with the page they inspect.
  devtools_.CloseWithPage();
  PeripheryDetachPage(id_);
  if (bridge_)
    bridge_->Detach();
  CefRefPtr<CefLifeSpanHandler> handler =
      client_ ? client_->GetLifeSpanHandler() : nullptr;
  StartupTrace("browser %d: closed", id_);
  if (handler)
    handler->OnBeforeClose(this);
  if (view_host_) {
    BrowserViewHost* host = view_host_;
    view_host_ = nullptr;
    host->OnBrowserDestroyed(this);
  }
  if (auto* page = dynamic_cast<BrowserPage*>(page_.data()))
    page->Detach();
  if (owns_view_ && view_) {
    static_cast<DefaultWindow*>(view_.data())->Detach();
    view_->hide();
    view_->deleteLater();
  } else if (view_) {
    // A hosted view that outlives the close (it left its window) goes
    // before the page it shows.
    view_->hide();
    view_->deleteLater();
  }
  view_ = nullptr;
  if (page_) {
    // Only our own connections go (their context is the page): a view that
    // still shows the page learns of its end through its own connection,
    // and would keep a dangling page otherwise.
    QObject::disconnect(page_, nullptr, page_, nullptr);
    if (StartupTraceEnabled()) {
      const int id = id_;
      QObject::connect(page_, &QObject::destroyed,
                       [id] { StartupTrace("browser %d: page deleted", id); });
    }
    page_->deleteLater();
  }
  page_ = nullptr;
  bridge_ = nullptr;
  main_frame_->Detach();
  frames_.DropSubFrames();
  host_->Detach();
  {
    std::lock_guard<std::mutex> guard(g_registry_lock);
    Registry().erase(id_);
  }
  // As CEF does, the closed browser lets its client go: a client that keeps
  // its browser would otherwise keep both alive.
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> guard(client_lock_);
    client.swap(client_);
  }
}

// ---- Navigation, loading and display ----

bool BrowserImpl::OnNavigationRequest(const QUrl& url,
                                      int type,
                                      bool is_main_frame) {
  if (destroyed_)
    return false;
  CefRefPtr<BrowserImpl> keep_alive(this);
  // Schemes nobody serves go to the desktop, when the client allows it.
  const QString scheme = url.scheme().toLower();
  if (!IsWebScheme(scheme) &&
      !QWebEngineUrlScheme::schemeByName(scheme.toUtf8()).name().size()) {
    CefRefPtr<RequestImpl> request = new RequestImpl();
    request->SetURL(UrlForEmbedder(url));
    request->SetReadOnly(true);
    CefRefPtr<CefClient> client = client_;
    CefRefPtr<CefFrame> frame = main_frame_.get();
    CefRefPtr<CefBrowser> browser(this);
    bool allow = RunOnIOAndWait<bool>(
        [client, browser, frame, request]() {
          CefRefPtr<CefRequestHandler> rh =
              client ? client->GetRequestHandler() : nullptr;
          if (!rh)
            return false;
          bool disable_default = false;
          CefRefPtr<CefResourceRequestHandler> rrh =
              rh->GetResourceRequestHandler(browser, frame, request.get(), true,
                                            false, CefString(),
                                            disable_default);
          bool allow_os = false;
          if (rrh)
            rrh->OnProtocolExecution(browser, frame, request.get(), allow_os);
          return allow_os;
        },
        false);
    if (allow)
      QDesktopServices::openUrl(url);
    return false;
  }

  CefRefPtr<CefRequestHandler> handler =
      client_ ? client_->GetRequestHandler() : nullptr;
  if (!handler) {
    if (is_main_frame) {
      ExpectNewDocument(url, TransitionFor(type));
      ApplyWindowOpening(UrlForEmbedder(url));
    }
    return true;
  }
  CefRefPtr<RequestImpl> request = new RequestImpl();
  request->SetURL(UrlForEmbedder(url));
  request->SetMethod(
      type == QWebEnginePage::NavigationTypeFormSubmitted ? "POST" : "GET");
  request->SetResourceType(is_main_frame ? RT_MAIN_FRAME : RT_SUB_FRAME);
  request->SetTransitionType(TransitionFor(type));
  request->SetReadOnly(true);
  CefRefPtr<CefFrame> frame =
      is_main_frame
          ? CefRefPtr<CefFrame>(main_frame_.get())
          : CefRefPtr<CefFrame>(new FrameImpl(this, "", UrlForEmbedder(url)));
  const bool user_gesture = type == QWebEnginePage::NavigationTypeLinkClicked ||
                            type == QWebEnginePage::NavigationTypeFormSubmitted;
  const bool is_redirect = type == QWebEnginePage::NavigationTypeRedirect;
  if (handler->OnBeforeBrowse(this, frame, request.get(), user_gesture,
                              is_redirect)) {
    return false;
  }
  if (is_main_frame && !destroyed_) {
    ExpectNewDocument(url, TransitionFor(type));
    // The next document's pop-up rule reaches the renderer before it runs.
    ApplyWindowOpening(UrlForEmbedder(url));
  }
  return true;
}

void BrowserImpl::ExpectNewDocument(const QUrl& url,
                                    cef_transition_type_t transition) {
  constexpr size_t kMaxExpectedDocuments = 16;
  if (!expected_documents_.empty() && expected_documents_.back().url == url)
    return;
  if (expected_documents_.size() == kMaxExpectedDocuments)
    expected_documents_.pop_front();
  expected_documents_.push_back({url, transition});
}

bool BrowserImpl::TakeNewDocument(const QUrl& url) {
  for (auto it = expected_documents_.rbegin(); it != expected_documents_.rend();
       ++it) {
    if (it->url != url)
      continue;
    last_transition_ = it->transition;
    // A frame commits one navigation; those that began before it are gone.
    expected_documents_.erase(expected_documents_.begin(), it.base());
    return true;
  }
  return false;
}

void BrowserImpl::NotifyLoadStartOfSameAddress() {
  // A reload, or a link to the page itself, makes a new document without
  // changing the address: it is known to have committed once it loaded.
  if (page_ && TakeNewDocument(page_->url()))
    NotifyLoadStart();
}

void BrowserImpl::NotifyLoadStart() {
  if (destroyed_ || !created_notified_)
    return;
  CefRefPtr<CefLoadHandler> handler =
      client_ ? client_->GetLoadHandler() : nullptr;
  if (handler)
    handler->OnLoadStart(this, main_frame_.get(), last_transition_);
}

void BrowserImpl::OnUrlChanged(const QUrl& url) {
  CefRefPtr<BrowserImpl> keep_alive(this);
  const bool new_document = TakeNewDocument(url);
  {
    std::lock_guard<std::mutex> guard(lock_);
    url_ = UrlForEmbedder(url);
    has_document_ = true;
  }
  ApplyWindowOpening(url_);
  if (new_document && !page_->isLoading())
    BeginUntrackedLoad();
  // As in CEF, the load start of a new document comes before its address;
  // a same-document navigation changes the address only.
  if (new_document)
    NotifyLoadStart();
  // The committed entry may make the history steps possible while the page
  // still loads (back to the page just left): the client learns it now, not
  // at the load's end.
  if (created_notified_ && !destroyed_ && HistoryStepsChanged())
    NotifyLoadingState();
  CefRefPtr<CefDisplayHandler> handler =
      client_ && created_notified_ && !destroyed_ ? client_->GetDisplayHandler()
                                                  : nullptr;
  if (handler)
    handler->OnAddressChange(this, main_frame_.get(), url_);
}

bool BrowserImpl::HistoryStepsChanged() {
  std::lock_guard<std::mutex> guard(lock_);
  return can_go_back_ != page_->history()->canGoBack() ||
         can_go_forward_ != page_->history()->canGoForward();
}

void BrowserImpl::NotifyLoadingState() {
  bool loading, back, forward;
  {
    std::lock_guard<std::mutex> guard(lock_);
    can_go_back_ = page_->history()->canGoBack();
    can_go_forward_ = page_->history()->canGoForward();
    loading = loading_;
    back = can_go_back_;
    forward = can_go_forward_;
  }
  CefRefPtr<CefLoadHandler> handler =
      client_ ? client_->GetLoadHandler() : nullptr;
  if (handler)
    handler->OnLoadingStateChange(this, loading, back, forward);
}

void BrowserImpl::TraceLoad(const QWebEngineLoadingInfo& info,
                            const char* what) const {
  if (!StartupTraceEnabled())
    return;
  // A private window's addresses stay out of every output; the
  // application's own pages are no one's addresses.
  const std::vector<std::string> app_schemes = CustomSchemeNames();
  const bool app_page =
      std::find(app_schemes.begin(), app_schemes.end(),
                info.url().scheme().toStdString()) != app_schemes.end();
  const bool private_window = context_->profile()->isOffTheRecord();
  // The renderer's process id lets benchmarks tell the renderers of the
  // window's pages apart.
  StartupTrace("browser %d: %s %.120s, renderer %lld", id_, what,
               private_window && !app_page
                   ? "(private)"
                   : info.url().toString().toUtf8().constData(),
               static_cast<long long>(page_->renderProcessPid()));
}

void BrowserImpl::RenewUserScripts() {
  // With site isolation, once a document of the page held a frame of another
  // site (in another renderer), Qt WebEngine 6.4 injects none of the page's
  // scripts into the documents that follow in its renderer: the next page
  // would have no bridge and no page dialogs. Scripts inserted anew reach
  // the renderer before the navigation commits.
  QWebEngineScriptCollection& scripts = page_->scripts();
  const QList<QWebEngineScript> all = scripts.toList();
  scripts.clear();
  for (const QWebEngineScript& script : all)
    scripts.insert(script);
}

void BrowserImpl::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
  if (destroyed_)
    return;
  CefRefPtr<BrowserImpl> keep_alive(this);
  CefRefPtr<CefLoadHandler> handler =
      client_ ? client_->GetLoadHandler() : nullptr;
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus: {
      TraceLoad(info, "load starts");
      ForgetUntrackedLoad();
      {
        std::lock_guard<std::mutex> guard(lock_);
        loading_ = true;
      }
      RenewUserScripts();
      ForgetLastDocumentsDialogs();
      // Loads that pass no navigation request (about:blank) start here.
      ExpectNewDocument(info.url(), TT_EXPLICIT);
      NotifyLoadingState();
      return;
    }
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      TraceLoad(info, "load finished");
      document_from_post_ = main_frame_request_post_;
      NotifyLoadStartOfSameAddress();
      if (handler)
        handler->OnLoadEnd(this, main_frame_.get(), 200);
      break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      document_from_post_ = main_frame_request_post_;
      NotifyLoadStartOfSameAddress();
      if (handler) {
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpErrorDomain) {
          handler->OnLoadEnd(this, main_frame_.get(), info.errorCode());
        } else {
          int code = info.errorCode();
          if (code > 0)
            code = -code;
          if (code == 0)
            code = ERR_FAILED;
          handler->OnLoadError(
              this, main_frame_.get(), static_cast<cef_errorcode_t>(code),
              info.errorString().toStdString(), UrlForEmbedder(info.url()));
        }
      }
      break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      if (handler) {
        handler->OnLoadError(this, main_frame_.get(), ERR_ABORTED,
                             "net::ERR_ABORTED", UrlForEmbedder(info.url()));
      }
      break;
  }
  leave_page_.LoadEnded();
  ForgetUntrackedLoad();
  {
    std::lock_guard<std::mutex> guard(lock_);
    loading_ = false;
  }
  if (!destroyed_)
    NotifyLoadingState();
}

void BrowserImpl::ForgetLastDocumentsDialogs() {
  leave_page_.Reset();
  // No request ends an alert the page did not wait for: it goes with the
  // document it came from, not to stay over the next one.
  if (page_dialog_ && page_dialog_is_unwaited_)
    page_dialog_->reject();
}

void BrowserImpl::BeginUntrackedLoad() {
  // The web engine reports no load for a navigation that began while the
  // last document was still loading and commits after that one finished:
  // the new document would pass for loaded while still empty. Its load is
  // followed here, from its commit until its document is complete.
  const int load = ++untracked_load_;
  following_untracked_load_ = true;
  bool was_loading;
  {
    std::lock_guard<std::mutex> guard(lock_);
    was_loading = loading_;
    loading_ = true;
  }
  ForgetLastDocumentsDialogs();
  if (!was_loading)
    NotifyLoadingState();
  AwaitUntrackedLoadEnd(load);
}

void BrowserImpl::AwaitUntrackedLoadEnd(int load) {
  QPointer<QWebEnginePage> page(page_);
  CefRefPtr<BrowserImpl> self(this);
  page_->runJavaScript(
      QStringLiteral("document.readyState"), QWebEngineScript::ApplicationWorld,
      [self, page, load](const QVariant& state) {
        if (!page || self->destroyed_ || self->untracked_load_ != load)
          return;
        if (state.toString() != QLatin1String("complete")) {
          QTimer::singleShot(kUntrackedLoadPollMs, page, [self, load] {
            if (!self->destroyed_ && self->untracked_load_ == load)
              self->AwaitUntrackedLoadEnd(load);
          });
          return;
        }
        self->EndUntrackedLoad(/*stopped=*/false);
      });
}

void BrowserImpl::EndUntrackedLoad(bool stopped) {
  ForgetUntrackedLoad();
  document_from_post_ = main_frame_request_post_;
  CefRefPtr<CefLoadHandler> handler =
      client_ ? client_->GetLoadHandler() : nullptr;
  if (handler && stopped) {
    handler->OnLoadError(this, main_frame_.get(), ERR_ABORTED,
                         "net::ERR_ABORTED", CurrentURL());
  } else if (handler) {
    handler->OnLoadEnd(this, main_frame_.get(), 200);
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    loading_ = false;
  }
  if (!destroyed_)
    NotifyLoadingState();
}

void BrowserImpl::ForgetUntrackedLoad() {
  ++untracked_load_;
  following_untracked_load_ = false;
}

void BrowserImpl::OnConsoleMessage(int level,
                                   const QString& message,
                                   int line,
                                   const QString& source) {
  cef_log_severity_t severity = LOGSEVERITY_INFO;
  if (level == QWebEnginePage::WarningMessageLevel)
    severity = LOGSEVERITY_WARNING;
  else if (level == QWebEnginePage::ErrorMessageLevel)
    severity = LOGSEVERITY_ERROR;
  CefRefPtr<CefDisplayHandler> handler =
      client_ ? client_->GetDisplayHandler() : nullptr;
  if (handler &&
      handler->OnConsoleMessage(this, severity, message.toStdString(),
                                source.toStdString(), line)) {
    return;
  }
  // The default log names no address, and a private window's pages say
  // nothing in it.
  if (context_->profile()->isOffTheRecord())
    return;
  LOG(INFO) << "CONSOLE(" << line << ") \"" << message.toStdString() << "\"";
}

// ---- Popups ----

bool BrowserImpl::OnWindowOpenAsked(const std::string& target_url,
                                    bool user_gesture,
                                    const std::string& features) {
  return popups_.OnWindowOpenAsked(target_url, user_gesture, features);
}

QWebEnginePage* BrowserImpl::NewPopupPage() {
  return new BrowserPage(context_->profile(), nullptr);
}

void BrowserImpl::OnContentsAdopted() {
  // The page threw its own contents away with their request interceptor:
  // the popup's requests must pass the same path as every other page's
  // before its first one goes out.
  InstallRequestInterceptor(this, page_);
  ApplyPageSettings();
}

// ---- Developer tools ----

void BrowserImpl::ShowDevTools(const CefWindowInfo& window_info,
                               CefRefPtr<CefClient> client,
                               const CefBrowserSettings& settings,
                               const CefPoint& inspect_element_at) {
  devtools_.Show(window_info, client, settings, inspect_element_at);
}

void BrowserImpl::CloseDevTools() {
  devtools_.Close();
}

bool BrowserImpl::HasDevTools() {
  return devtools_.Has();
}

// ---- Frames ----

CefRefPtr<CefBrowser> BrowserImpl::OpenBrowser() {
  if (destroyed_)
    return nullptr;
  return this;
}

CefRefPtr<FrameImpl> BrowserImpl::MainFrame() {
  return main_frame_;
}

CefRefPtr<FrameImpl> BrowserImpl::NewSubFrame(const std::string& key,
                                              const std::string& url) {
  return new FrameImpl(this, key, url);
}

PageBridge* BrowserImpl::OpenBridge() {
  return destroyed_ ? nullptr : bridge_;
}

void BrowserImpl::SendToPage(const std::string& frame_key,
                             CefRefPtr<CefProcessMessage> message) {
  frames_.SendToPage(frame_key, message);
}

// ---- CefBrowser ----

CefString BrowserImpl::CurrentURL() {
  std::lock_guard<std::mutex> guard(lock_);
  return url_;
}
bool BrowserImpl::IsFullscreenNow() {
  std::lock_guard<std::mutex> guard(lock_);
  return fullscreen_;
}
bool BrowserImpl::IsValid() {
  return !destroyed_;
}
CefRefPtr<CefBrowserHost> BrowserImpl::GetHost() {
  return host_.get();
}
bool BrowserImpl::CanGoBack() {
  std::lock_guard<std::mutex> guard(lock_);
  return can_go_back_;
}
bool BrowserImpl::CanGoForward() {
  std::lock_guard<std::mutex> guard(lock_);
  return can_go_forward_;
}
bool BrowserImpl::IsLoading() {
  std::lock_guard<std::mutex> guard(lock_);
  return loading_;
}
bool BrowserImpl::HasDocument() {
  std::lock_guard<std::mutex> guard(lock_);
  return has_document_;
}

namespace {
// Back or forward: a navigation the browser starts.
void HistoryStep(BrowserImpl* browser, QWebEnginePage::WebAction action) {
  CefRefPtr<BrowserImpl> b(browser);
  RunOn(TID_UI, [b, action]() {
    // No step to take is no navigation to wait for.
    QWebEngineHistory* history = b->page() ? b->page()->history() : nullptr;
    if (!history || !(action == QWebEnginePage::Back ? history->canGoBack()
                                                     : history->canGoForward()))
      return;
    b->StartNavigation(
        [action](QWebEnginePage* page) { page->triggerAction(action); });
  });
}
}  // namespace

void BrowserImpl::GoBack() {
  HistoryStep(this, QWebEnginePage::Back);
}
void BrowserImpl::GoForward() {
  HistoryStep(this, QWebEnginePage::Forward);
}
void BrowserImpl::Reload() {
  CefRefPtr<BrowserImpl> b(this);
  RunOn(TID_UI, [b]() { b->ReloadPage(QWebEnginePage::Reload); });
}
void BrowserImpl::ReloadIgnoreCache() {
  CefRefPtr<BrowserImpl> b(this);
  RunOn(TID_UI, [b]() { b->ReloadPage(QWebEnginePage::ReloadAndBypassCache); });
}

void BrowserImpl::ReloadPage(QWebEnginePage::WebAction action) {
  if (IsClosed() || !page_)
    return;
  const auto reload = [action](QWebEnginePage* page) {
    page->triggerAction(action);
  };
  if (!document_from_post_) {
    StartNavigation(reload);
    return;
  }
  // The web engine resends a POST on reload without asking.
  CefRefPtr<BrowserImpl> b(this);
  AskToResendForm(view_, [b, reload]() {
    if (!b->IsClosed())
      b->StartNavigation(reload);
  });
}

void BrowserImpl::OnMainFrameRequest(bool is_post) {
  main_frame_request_post_ = is_post;
}
void BrowserImpl::StopLoad() {
  CefRefPtr<BrowserImpl> b(this);
  RunOn(TID_UI, [b]() {
    if (b->IsClosed() || !b->page())
      return;
    b->page()->triggerAction(QWebEnginePage::Stop);
    // The web engine tells of no stop of a load it did not report.
    if (b->following_untracked_load_)
      b->EndUntrackedLoad(/*stopped=*/true);
  });
}

bool BrowserImpl::IsSame(CefRefPtr<CefBrowser> that) {
  return that && that->GetIdentifier() == id_;
}
CefRefPtr<CefFrame> BrowserImpl::GetMainFrame() {
  return main_frame_.get();
}
CefRefPtr<CefFrame> BrowserImpl::GetFocusedFrame() {
  return main_frame_.get();
}
CefRefPtr<CefFrame> BrowserImpl::GetFrameByIdentifier(
    const CefString& identifier) {
  return frames_.FrameByIdentifier(identifier);
}
CefRefPtr<CefFrame> BrowserImpl::GetFrameByName(const CefString& name) {
  return frames_.FrameByName(name);
}
size_t BrowserImpl::GetFrameCount() {
  return frames_.FrameCount();
}
void BrowserImpl::GetFrameIdentifiers(std::vector<CefString>& identifiers) {
  frames_.FrameIdentifiers(identifiers);
}
void BrowserImpl::GetFrameNames(std::vector<CefString>& names) {
  frames_.FrameNames(names);
}

// ---- Lookup ----

CefRefPtr<CefBrowser> GetBrowserById(int id) {
  std::lock_guard<std::mutex> guard(g_registry_lock);
  auto it = Registry().find(id);
  return it == Registry().end() ? nullptr
                                : CefRefPtr<CefBrowser>(it->second.get());
}

// Closes every browser at once; engine shutdown.
void CloseAllBrowsersForShutdown() {
  std::vector<CefRefPtr<BrowserImpl>> browsers;
  {
    std::lock_guard<std::mutex> guard(g_registry_lock);
    for (auto& entry : Registry())
      browsers.push_back(entry.second);
  }
  for (auto& browser : browsers)
    browser->CloseBrowser(true);
}

// ---- Hosting for Views ----

HostedBrowser CreateHostedBrowser(CefRefPtr<CefClient> client,
                                  const CefString& url,
                                  const CefBrowserSettings& settings,
                                  CefRefPtr<CefDictionaryValue> extra_info,
                                  CefRefPtr<CefRequestContext> request_context,
                                  QWidget* parent,
                                  BrowserViewHost* host,
                                  cef_runtime_style_t runtime_style) {
  CEF_REQUIRE_UI_THREAD();
  BrowserImpl::CreateParams params;
  params.client = client;
  params.settings = settings;
  params.extra_info = extra_info;
  params.request_context = request_context;
  params.runtime_style = runtime_style;
  CefRefPtr<BrowserImpl> browser = BrowserImpl::Create(params);
  browser->set_view_host(host);
  QWebEngineView* view = browser->CreateView(parent);
  if (host)
    host->OnHostedBrowserCreated(browser.get(), view);
  browser->NotifyCreated();
  if (!url.empty())
    browser->GetMainFrame()->LoadURL(url);
  return HostedBrowser{browser.get(), view};
}

void SetBrowserViewHost(CefRefPtr<CefBrowser> browser, BrowserViewHost* host) {
  CEF_REQUIRE_UI_THREAD();
  if (!browser)
    return;
  CefRefPtr<CefBrowser> live = GetBrowserById(browser->GetIdentifier());
  if (live)
    static_cast<BrowserImpl*>(live.get())->set_view_host(host);
}

void NotifyHostedViewDestroyed(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  if (!browser)
    return;
  CefRefPtr<CefBrowser> live = GetBrowserById(browser->GetIdentifier());
  if (live)
    static_cast<BrowserImpl*>(live.get())->OnViewDestroyed();
}

void NotifyHostedViewRemovedFromWindow(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  if (!browser)
    return;
  CefRefPtr<CefBrowser> live = GetBrowserById(browser->GetIdentifier());
  if (live)
    static_cast<BrowserImpl*>(live.get())->OnViewRemovedFromWindow();
}

QWebEngineView* GetBrowserWidget(CefRefPtr<CefBrowser> browser) {
  if (!browser)
    return nullptr;
  CefRefPtr<CefBrowser> live = GetBrowserById(browser->GetIdentifier());
  return live ? static_cast<BrowserImpl*>(live.get())->view() : nullptr;
}

}  // namespace cefqt

// ---- Public creation ----

namespace {

CefRefPtr<cefqt::BrowserImpl> CreateInDefaultWindow(
    const CefWindowInfo& window_info,
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context) {
  cefqt::BrowserImpl::CreateParams params;
  params.client = client;
  params.settings = settings;
  params.extra_info = extra_info;
  params.request_context = request_context;
  params.runtime_style = window_info.runtime_style;
  CefRefPtr<cefqt::BrowserImpl> browser = cefqt::BrowserImpl::Create(params);
  QWidget* parent = static_cast<QWidget*>(window_info.parent_window
                                              ? window_info.parent_window
                                              : window_info.parent_view);
  if (window_info.windowless_rendering_enabled) {
    cefqt::WindowlessView::Attach(browser, window_info,
                                  settings.windowless_frame_rate);
  } else if (parent) {
    QWebEngineView* view = browser->CreateView(parent);
    const CefRect& b = window_info.bounds;
    if (b.width > 0 && b.height > 0)
      view->setGeometry(b.x, b.y, b.width, b.height);
    if (!window_info.hidden)
      view->show();
  } else {
    browser->CreateView(nullptr);
    if (!window_info.hidden)
      browser->ShowInDefaultWindow(window_info.bounds, window_info.window_name);
  }
  browser->NotifyCreated();
  if (!url.empty())
    browser->GetMainFrame()->LoadURL(url);
  return browser;
}

}  // namespace

bool CefBrowserHost::CreateBrowser(
    const CefWindowInfo& windowInfo,
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context) {
  CefWindowInfo info = windowInfo;
  CefBrowserSettings browser_settings = settings;
  cefqt::PostTo(TID_UI, [info, client, url, browser_settings, extra_info,
                         request_context]() {
    CreateInDefaultWindow(info, client, url, browser_settings, extra_info,
                          request_context);
  });
  return true;
}

CefRefPtr<CefBrowser> CefBrowserHost::CreateBrowserSync(
    const CefWindowInfo& windowInfo,
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context) {
  CEF_REQUIRE_UI_THREAD();
  return CreateInDefaultWindow(windowInfo, client, url, settings, extra_info,
                               request_context)
      .get();
}

CefRefPtr<CefBrowser> CefBrowserHost::GetBrowserByIdentifier(int browser_id) {
  return cefqt::GetBrowserById(browser_id);
}

void CefAskBrowserToClose(CefRefPtr<CefBrowser> browser,
                          base::OnceCallback<void(bool)> callback) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefBrowser> live =
      browser ? cefqt::GetBrowserById(browser->GetIdentifier()) : nullptr;
  if (!live) {
    // A closed browser holds nothing back.
    CefPostTask(TID_UI, base::BindOnce(std::move(callback), true));
    return;
  }
  static_cast<cefqt::BrowserImpl*>(live.get())->AskToClose(std::move(callback));
}
