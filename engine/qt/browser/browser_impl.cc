#include "browser/browser_impl.h"

#include <QCloseEvent>
#include <QDataStream>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>
#include <algorithm>
#include <map>
#include <memory>

#include "browser/browser_host_impl.h"
#include "browser/frame_impl.h"
#include "browser/hidden_view_memory.h"
#include "browser/input_filter.h"
#include "browser/page_dialog_requests.h"
#include "browser/page_dialogs.h"
#include "browser/page_scripts_check.h"
#include "browser/request_context_impl.h"
#include "browser/request_impl.h"
#include "browser/request_interceptor.h"
#include "browser/scheme_impl.h"
#include "browser/thread_util.h"
#include "core/host_display.h"
#include "core/shown_text.h"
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
  // Qt takes the answer before this returns: FileChooserHost says when a
  // chooser is asked.
  QStringList chooseFiles(FileSelectionMode mode,
                          const QStringList& old_files,
                          const QStringList& accepted_types) override {
    if (!browser_)
      return QStringList();
    return browser_->OnFileChooser(mode, old_files, accepted_types);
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
  page_dialogs_.InstallScript(page_);
  close_.InstallScripts(page_);
  PageTitle::InstallScript(page_);
  InstallPageScriptsMark(page_);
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
  QObject::connect(page, &QWebEnginePage::loadingChanged, page,
                   [this](const QWebEngineLoadingInfo& info) {
                     if (!destroyed_)
                       PeripheryLoadingChanged(id_, page_, info);
                     load_state_.OnLoadingChanged(info);
                   });
  QObject::connect(page, &QWebEnginePage::urlChanged, page,
                   [this](const QUrl& url) { OnUrlChanged(url); });
  QObject::connect(
      page, &QWebEnginePage::titleChanged, page,
      [this](const QString& title) { title_.OnTitleChanged(title); });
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
                   [this]() { close_.OnWindowCloseRequested(); });
  QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                   [this](QWebEnginePage::RenderProcessTerminationStatus, int) {
                     close_.MarkRendererGone();
                     frames_.DropSubFrames();
                     close_.OnRendererGone();
                   });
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
  const std::string url = load_state_.url();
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
  }
  view_->show();
}

// ---- Close sequence ----

void BrowserImpl::CloseBrowser(bool force_close) {
  close_.CloseBrowser(force_close);
}

bool BrowserImpl::TryCloseBrowser() {
  return close_.TryCloseBrowser();
}

void BrowserImpl::AskToClose(base::OnceCallback<void(bool)> callback) {
  close_.AskToClose(std::move(callback));
}

bool BrowserImpl::OnLeavePageQuestion(const QUrl& origin, const QString& text) {
  return close_.OnLeavePageQuestion(origin, text);
}

bool BrowserImpl::TakeLeavePageMark(const QString& text, QString* answer) {
  return close_.TakeLeavePageMark(text, answer);
}

void BrowserImpl::StartNavigation(std::function<void(QWebEnginePage*)> navigate,
                                  bool is_reload) {
  // Counted as the page is given it (after the page's leave question, if
  // it asks one).
  close_.StartNavigation(
      [this, navigate = std::move(navigate)](QWebEnginePage* page) {
        load_state_.OnBrowserNavigationAsked();
        navigate(page);
      },
      is_reload);
}

QWebEnginePage* BrowserImpl::ClosingPage() {
  return page_;
}

bool BrowserImpl::BrowserEnded() {
  return destroyed_;
}

CefRefPtr<CefBrowser> BrowserImpl::ClosingBrowser() {
  return this;
}

void BrowserImpl::EndBrowser() {
  FinishClose();
}

// ---- Page dialogs ----

void BrowserImpl::OnPageDialogRequested(PageDialogType type,
                                        const QUrl& origin,
                                        const QString& text,
                                        const QString& default_value,
                                        QPointer<QWebEngineUrlRequestJob> job) {
  page_dialogs_.OnPageDialogRequested(type, origin, text, default_value, job);
}

bool BrowserImpl::OnWaitedPageDialog(const QUrl& origin,
                                     const QString& text,
                                     const QString& default_value,
                                     QString* user_input) {
  return page_dialogs_.OnWaitedPageDialog(origin, text, default_value,
                                          user_input);
}

void BrowserImpl::OnUnscriptedAlert(const QUrl& origin, const QString& text) {
  page_dialogs_.OnUnscriptedAlert(origin, text);
}

QWebEnginePage* BrowserImpl::DialogPage() {
  return page_;
}

bool BrowserImpl::DialogsRefused() {
  return destroyed_ || close_.do_close_ran();
}

CefRefPtr<CefBrowser> BrowserImpl::DialogBrowser() {
  return this;
}

CefRefPtr<CefJSDialogHandler> BrowserImpl::DialogHandler() {
  return client_ ? client_->GetJSDialogHandler() : nullptr;
}

// ---- The page's file chooser ----

QStringList BrowserImpl::OnFileChooser(QWebEnginePage::FileSelectionMode mode,
                                       const QStringList& old_files,
                                       const QStringList& accepted_types) {
  return file_chooser_.Choose(mode, old_files, accepted_types);
}

QWebEnginePage* BrowserImpl::ChooserPage() {
  return page_;
}

bool BrowserImpl::ChoosersRefused() {
  return DialogsRefused();
}

CefRefPtr<CefBrowser> BrowserImpl::ChooserBrowser() {
  return this;
}

CefRefPtr<CefDialogHandler> BrowserImpl::ChooserHandler() {
  return client_ ? client_->GetDialogHandler() : nullptr;
}

void BrowserImpl::TellChooserConsole(int kind, const QString& message) {
  page_dialogs_.TellConsole(kind == FileChooserHost::kNotInFront
                                ? PageDialogHost::kChooserNotInFront
                                : PageDialogHost::kChooserLeftFront,
                            message);
}

// ---- The browser's end ----

void BrowserImpl::OnDoClose(bool closed_by_page) {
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
        (closed_by_page && !view_host_->IsHostWindowOwnView())) {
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
  if (close_.do_close_ran() && !destroyed_)
    FinishClose();
}

void BrowserImpl::FinishClose() {
  if (destroyed_)
    return;
  destroyed_ = true;
  CefRefPtr<BrowserImpl> keep_alive(this);
  title_.Drop();
  ForgetPageDialogNonces(id_);
  // A dialog still open goes with its page, answered as cancelled.
  page_dialogs_.CloseAll();
  close_.AnswerCloseQuestion(true);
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
  return navigation_.OnNavigationRequest(url, type, is_main_frame);
}

// ---- Navigations (Navigation::Delegate) ----

QWebEnginePage* BrowserImpl::NavigatingPage() {
  return page_;
}

QWidget* BrowserImpl::NavigatingView() {
  return view_;
}

bool BrowserImpl::NavigatingBrowserClosed() {
  return destroyed_;
}

bool BrowserImpl::NavigatingBrowserAnnounced() {
  return created_notified_;
}

CefRefPtr<CefClient> BrowserImpl::NavigationClient() {
  return client_;
}

CefRefPtr<CefBrowser> BrowserImpl::NavigatingBrowser() {
  return this;
}

CefRefPtr<CefFrame> BrowserImpl::NavigatingMainFrame() {
  return main_frame_.get();
}

CefRefPtr<CefFrame> BrowserImpl::NavigatingSubFrame(const std::string& url) {
  return new FrameImpl(this, "", url);
}

void BrowserImpl::OnMainFrameNavigationAllowed(const std::string& url) {
  ApplyWindowOpening(url);
}

void BrowserImpl::StartBrowserNavigation(
    std::function<void(QWebEnginePage*)> navigate,
    bool is_reload) {
  StartNavigation(std::move(navigate), is_reload);
}

void BrowserImpl::OnUrlChanged(const QUrl& url) {
  CefRefPtr<BrowserImpl> keep_alive(this);
  // The title the last address held goes first.
  title_.Flush();
  const bool new_document = navigation_.TakeNewDocument(url);
  if (!destroyed_)
    PeripheryAddressChanged(id_, url, new_document);
  if (new_document)
    frames_.ForgetUserActivation();
  load_state_.SetAddress(UrlForEmbedder(url));
  ApplyWindowOpening(load_state_.url());
  if (new_document && !page_->isLoading())
    load_state_.BeginUntrackedLoad();
  // As in CEF, the load start of a new document comes before its address;
  // a same-document navigation changes the address only.
  if (new_document)
    navigation_.NotifyLoadStart();
  // The committed entry may make the history steps possible while the page
  // still loads (back to the page just left): the client learns it now, not
  // at the load's end.
  if (created_notified_ && !destroyed_ && load_state_.HistoryStepsChanged())
    load_state_.NotifyLoadingState();
  CefRefPtr<CefDisplayHandler> handler =
      client_ && created_notified_ && !destroyed_ ? client_->GetDisplayHandler()
                                                  : nullptr;
  if (handler)
    handler->OnAddressChange(this, main_frame_.get(), load_state_.url());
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

// ---- Loading (LoadState::Delegate) ----

QWebEnginePage* BrowserImpl::LoadingPage() {
  return page_;
}

bool BrowserImpl::LoadingBrowserClosed() {
  return destroyed_;
}

CefRefPtr<CefLoadHandler> BrowserImpl::LoadHandler() {
  return client_ ? client_->GetLoadHandler() : nullptr;
}

CefRefPtr<CefBrowser> BrowserImpl::LoadingBrowser() {
  return this;
}

CefRefPtr<CefFrame> BrowserImpl::LoadingMainFrame() {
  return main_frame_.get();
}

void BrowserImpl::StartLoad(std::function<void(QWebEnginePage*)> load) {
  StartNavigation(
      [this, load = std::move(load)](QWebEnginePage* page) {
        first_load_hold_.Run(page, [this, load](QWebEnginePage* page) {
          // A held load is counted again as the page is given it.
          load_state_.OnBrowserNavigationAsked();
          load(page);
        });
      },
      /*is_reload=*/false);
}

void BrowserImpl::OnLoadStarted(const QUrl& url) {
  RenewUserScripts();
  ForgetLastDocumentsDialogs();
  // Loads that pass no navigation request (about:blank) start here.
  navigation_.ExpectNewDocument(url, TT_EXPLICIT);
}

void BrowserImpl::OnLoadFinished() {
  // The title the document took while it loaded comes before its load's
  // end, as the web engine reported it.
  title_.Flush();
  if (bridge_)
    bridge_->OnDocumentLoaded(page_);
  navigation_.OnDocumentLoaded();
  navigation_.NotifyLoadStartOfSameAddress();
}

void BrowserImpl::OnFollowedLoadFinished() {
  title_.Flush();
  if (bridge_)
    bridge_->OnDocumentLoaded(page_);
  navigation_.OnDocumentLoaded();
  // A first load the web engine did not report ends here.
  first_load_hold_.OnLoadEnded();
}

void BrowserImpl::OnLoadEnded() {
  // A stopped load's too, before the client hears that loading stopped.
  title_.Flush();
  close_.OnLoadEnded();
  first_load_hold_.OnLoadEnded();
}

void BrowserImpl::OnNewDocumentLoads() {
  ForgetLastDocumentsDialogs();
}

void BrowserImpl::ForgetLastDocumentsDialogs() {
  close_.ForgetLeavePage();
  page_dialogs_.OnNewDocument();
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

// ---- Title (PageTitle::Delegate) ----

void BrowserImpl::OnPageTitle(const QString& title) {
  // The window CEF gives a browser no application window hosts shows it,
  // where the desktop lists it beside other programs: the page can't turn
  // the title around there.
  if (owns_view_ && view_)
    view_->setWindowTitle(WithoutControls(title));
  CefRefPtr<CefDisplayHandler> handler =
      client_ && !destroyed_ ? client_->GetDisplayHandler() : nullptr;
  if (handler)
    handler->OnTitleChange(this, title.toStdString());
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

bool BrowserImpl::RestoreHistory(const QByteArray& bytes) {
  QDataStream stream(bytes);
  stream >> *page_->history();
  if (stream.status() != QDataStream::Ok)
    return false;
  // The web engine restores into contents of its own, made afresh, and
  // starts their load before this page's request interceptor is theirs:
  // the entry is loaded again once every request of the page passes the
  // same path (the request handler, the test origin's route).
  InstallRequestInterceptor(this, page_);
  ApplyPageSettings();
  page_->triggerAction(QWebEnginePage::Reload);
  return true;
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
  return load_state_.url();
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
  return load_state_.can_go_back();
}
bool BrowserImpl::CanGoForward() {
  return load_state_.can_go_forward();
}
bool BrowserImpl::IsLoading() {
  return load_state_.loading();
}
bool BrowserImpl::HasDocument() {
  return load_state_.has_document();
}

void BrowserImpl::GoBack() {
  CefRefPtr<BrowserImpl> b(this);
  RunOn(TID_UI, [b]() { b->navigation_.StepHistory(QWebEnginePage::Back); });
}
void BrowserImpl::GoForward() {
  CefRefPtr<BrowserImpl> b(this);
  RunOn(TID_UI, [b]() { b->navigation_.StepHistory(QWebEnginePage::Forward); });
}
void BrowserImpl::Reload() {
  CefRefPtr<BrowserImpl> b(this);
  RunOn(TID_UI, [b]() { b->navigation_.ReloadPage(QWebEnginePage::Reload); });
}
void BrowserImpl::ReloadIgnoreCache() {
  CefRefPtr<BrowserImpl> b(this);
  RunOn(TID_UI, [b]() {
    b->navigation_.ReloadPage(QWebEnginePage::ReloadAndBypassCache);
  });
}

void BrowserImpl::OnMainFrameRequest(bool is_post) {
  navigation_.OnMainFrameRequest(is_post);
}
void BrowserImpl::StopLoad() {
  CefRefPtr<BrowserImpl> b(this);
  RunOn(TID_UI, [b]() {
    if (b->IsClosed() || !b->page())
      return;
    b->page()->triggerAction(QWebEnginePage::Stop);
    b->load_state_.StopUntrackedLoad();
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
