#include "browser/browser_impl.h"

#include <QCloseEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPageLayout>
#include <QPageSize>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>
#include <memory>

#include "browser/bridge_messages.h"
#include "browser/frame_impl.h"
#include "browser/hidden_view_memory.h"
#include "browser/input_filter.h"
#include "browser/page_dialog_requests.h"
#include "browser/page_dialogs.h"
#include "browser/request_context_impl.h"
#include "browser/request_impl.h"
#include "browser/request_interceptor.h"
#include "browser/scheme_impl.h"
#include "browser/thread_util.h"
#include "core/host_display.h"
#include "dialogs/file_dialog.h"
#include "find/find_in_page.h"
#include "hang_monitor/hang_monitor.h"
#include "include/base/cef_logging.h"
#include "include/cef_life_span_handler.h"
#include "include/wrapper/cef_helpers.h"
#include "osr/windowless_view.h"
#include "page_hooks/periphery_hooks.h"
#include "printing/print_dialog.h"
#include "qt/core/startup_trace.h"

namespace cefqt {

void BrowserDownloadImage(CefRefPtr<BrowserImpl> browser,
                          const CefString& image_url,
                          bool is_favicon,
                          uint32_t max_image_size,
                          bool bypass_cache,
                          CefRefPtr<CefDownloadImageCallback> callback);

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

// Chrome's zoom steps, as factors.
const double kZoomFactors[] = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                               1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};

double LevelToFactor(double level) {
  return std::pow(1.2, level);
}
double FactorToLevel(double factor) {
  return std::log(factor) / std::log(1.2);
}

}  // namespace

// ---- The host ----

class HostImpl : public CefBrowserHost {
 public:
  explicit HostImpl(BrowserImpl* browser) : browser_(browser) {}
  void Detach() {
    std::lock_guard<std::mutex> guard(lock_);
    browser_ = nullptr;
  }

  CefRefPtr<CefBrowser> GetBrowser() override { return Live().get(); }
  void CloseBrowser(bool force_close) override {
    OnUI([force_close](BrowserImpl* b) { b->CloseBrowser(force_close); });
  }
  bool TryCloseBrowser() override {
    CEF_REQUIRE_UI_THREAD();
    CefRefPtr<BrowserImpl> b = Live();
    return !b || b->TryCloseBrowser();
  }
  bool IsReadyToBeClosed() override {
    CefRefPtr<BrowserImpl> b = Live();
    return !b || b->IsReadyToBeClosed();
  }
  void SetFocus(bool focus) override {
    OnUI([focus](BrowserImpl* b) {
      if (WindowlessView* w = WindowlessView::For(b->GetIdentifier())) {
        w->SetFocus(focus);
        return;
      }
      if (!b->view())
        return;
      if (!focus) {
        b->view()->clearFocus();
        return;
      }
      CefRefPtr<CefFocusHandler> handler =
          b->client() ? b->client()->GetFocusHandler() : nullptr;
      if (handler && handler->OnSetFocus(b, FOCUS_SOURCE_SYSTEM))
        return;  // Refused.
      b->view()->setFocus(Qt::OtherFocusReason);
    });
  }
  cef_window_handle_t GetWindowHandle() override {
    CefRefPtr<BrowserImpl> b = Live();
    if (!b)
      return nullptr;
    // A windowless browser answers the view it was created for.
    if (WindowlessView* w = WindowlessView::For(b->GetIdentifier()))
      return w->parent_handle();
    return static_cast<QWidget*>(b->view());
  }
  cef_window_handle_t GetOpenerWindowHandle() override { return nullptr; }
  int GetOpenerIdentifier() override {
    CefRefPtr<BrowserImpl> b = Live();
    return b ? b->opener_id() : 0;
  }
  bool HasView() override { return true; }
  CefRefPtr<CefClient> GetClient() override {
    CefRefPtr<BrowserImpl> b = Live();
    return b ? b->client() : nullptr;
  }
  CefRefPtr<CefRequestContext> GetRequestContext() override {
    CefRefPtr<BrowserImpl> b = Live();
    return b ? b->request_context().get() : nullptr;
  }
  bool CanZoom(cef_zoom_command_t command) override {
    double level = GetZoomLevel();
    const double factor = LevelToFactor(level);
    switch (command) {
      case CEF_ZOOM_COMMAND_IN:
        return factor < kZoomFactors[std::size(kZoomFactors) - 1] - 1e-3;
      case CEF_ZOOM_COMMAND_OUT:
        return factor > kZoomFactors[0] + 1e-3;
      case CEF_ZOOM_COMMAND_RESET:
        return std::fabs(level) > 1e-6;
    }
    return false;
  }
  void Zoom(cef_zoom_command_t command) override {
    OnUI([command](BrowserImpl* b) {
      const double current = b->page()->zoomFactor();
      double next = 1.0;
      if (command == CEF_ZOOM_COMMAND_IN) {
        next = current;
        for (double f : kZoomFactors) {
          if (f > current + 1e-3) {
            next = f;
            break;
          }
        }
      } else if (command == CEF_ZOOM_COMMAND_OUT) {
        next = current;
        for (auto it = std::rbegin(kZoomFactors); it != std::rend(kZoomFactors);
             ++it) {
          if (*it < current - 1e-3) {
            next = *it;
            break;
          }
        }
      }
      b->page()->setZoomFactor(next);
    });
  }
  double GetDefaultZoomLevel() override { return 0.0; }
  double GetZoomLevel() override {
    CEF_REQUIRE_UI_THREAD();
    CefRefPtr<BrowserImpl> b = Live();
    if (!b || !b->page())
      return 0.0;
    return FactorToLevel(b->page()->zoomFactor());
  }
  void SetZoomLevel(double level) override {
    OnUI([level](BrowserImpl* b) {
      // The engine accepts factors from 0.25 to 5.
      double factor = std::clamp(LevelToFactor(level), 0.25, 5.0);
      b->page()->setZoomFactor(factor);
    });
  }
  void RunFileDialog(FileDialogMode mode,
                     const CefString& title,
                     const CefString& default_file_path,
                     const std::vector<CefString>& accept_filters,
                     CefRefPtr<CefRunFileDialogCallback> callback) override {
    OnUI([=](BrowserImpl* b) {
      QWidget* parent = b->view() ? b->view()->window() : nullptr;
      cefqt::RunFileDialog(parent, mode, title, default_file_path,
                           accept_filters, callback);
    });
  }
  void StartDownload(const CefString& url) override {
    QUrl target(QString::fromStdString(url.ToString()));
    OnUI([target](BrowserImpl* b) { b->page()->download(target); });
  }
  void DownloadImage(const CefString& image_url,
                     bool is_favicon,
                     uint32_t max_image_size,
                     bool bypass_cache,
                     CefRefPtr<CefDownloadImageCallback> callback) override {
    CefRefPtr<BrowserImpl> b = Live();
    if (!b || !callback)
      return;
    BrowserDownloadImage(b, image_url, is_favicon, max_image_size, bypass_cache,
                         callback);
  }
  void Print() override {
    OnUI([](BrowserImpl* b) { cefqt::RunPrintDialog(b->view()); });
  }
  void PrintToPDF(const CefString& path,
                  const CefPdfPrintSettings& settings,
                  CefRefPtr<CefPdfPrintCallback> callback) override {
    const QString file = QString::fromStdString(path.ToString());
    const bool landscape = settings.landscape != 0;
    OnUI([file, landscape, callback](BrowserImpl* b) {
      QWebEnginePage* page = b->page();
      if (callback) {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            page, &QWebEnginePage::pdfPrintingFinished,
            [callback, connection](const QString& done_path, bool ok) {
              QObject::disconnect(*connection);
              callback->OnPdfPrintFinished(done_path.toStdString(), ok);
            });
      }
      page->printToPdf(file, QPageLayout(QPageSize(QPageSize::A4),
                                         landscape ? QPageLayout::Landscape
                                                   : QPageLayout::Portrait,
                                         QMarginsF()));
    });
  }
  void Find(const CefString& searchText,
            bool forward,
            bool matchCase,
            bool findNext) override {
    const CefString text = searchText;
    OnUI([text, forward, matchCase, findNext](BrowserImpl* b) {
      FindInPage(b, text, forward, matchCase, findNext);
    });
  }
  void StopFinding(bool clearSelection) override {
    OnUI([clearSelection](BrowserImpl* b) {
      StopFindingInPage(b, clearSelection);
    });
  }
  void ShowDevTools(const CefWindowInfo& windowInfo,
                    CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings,
                    const CefPoint& inspect_element_at) override {
    OnUI([=](BrowserImpl* b) {
      b->ShowDevTools(windowInfo, client, settings, inspect_element_at);
    });
  }
  void CloseDevTools() override {
    OnUI([](BrowserImpl* b) { b->CloseDevTools(); });
  }
  bool HasDevTools() override {
    CEF_REQUIRE_UI_THREAD();
    CefRefPtr<BrowserImpl> b = Live();
    return b && b->HasDevTools();
  }
  int ExecuteDevToolsMethod(int message_id,
                            const CefString& method,
                            CefRefPtr<CefDictionaryValue> params) override {
    CefRefPtr<BrowserImpl> b = Live();
    if (!b)
      return 0;
    return DevToolsExecuteMethod(b->GetIdentifier(), message_id, method,
                                 params);
  }
  void GetNavigationEntries(CefRefPtr<CefNavigationEntryVisitor> visitor,
                            bool current_only) override {
    CEF_REQUIRE_UI_THREAD();
    CefRefPtr<BrowserImpl> b = Live();
    if (!b || !visitor || !b->page())
      return;
    CefRefPtr<CefNavigationEntry> entry = cefqt::GetVisibleNavigationEntry(
        b->GetIdentifier(), b->page(), b->last_transition());
    if (entry)
      visitor->Visit(entry, true, 0, 1);
  }
  CefRefPtr<CefNavigationEntry> GetVisibleNavigationEntry() override {
    CEF_REQUIRE_UI_THREAD();
    CefRefPtr<BrowserImpl> b = Live();
    if (!b || !b->page())
      return nullptr;
    return cefqt::GetVisibleNavigationEntry(b->GetIdentifier(), b->page(),
                                            b->last_transition());
  }
  bool IsWindowRenderingDisabled() override {
    CefRefPtr<BrowserImpl> b = Live();
    return b && WindowlessView::For(b->GetIdentifier());
  }
  void WasResized() override {
    OnWindowless([](WindowlessView* w) { w->WasResized(); });
  }
  void WasHidden(bool hidden) override {
    OnUI([hidden](BrowserImpl* b) {
      if (WindowlessView* w = WindowlessView::For(b->GetIdentifier()))
        w->WasHidden(hidden);
      else
        b->page()->setVisible(!hidden);
    });
  }
  void NotifyScreenInfoChanged() override {
    OnWindowless([](WindowlessView* w) { w->NotifyScreenInfoChanged(); });
  }
  void Invalidate(PaintElementType type) override {
    OnWindowless([type](WindowlessView* w) { w->Invalidate(type); });
  }
  void NotifyMoveOrResizeStarted() override {}
  int GetWindowlessFrameRate() override {
    CefRefPtr<BrowserImpl> b = Live();
    WindowlessView* w = b ? WindowlessView::For(b->GetIdentifier()) : nullptr;
    return w ? w->frame_rate() : 0;
  }
  void SetWindowlessFrameRate(int frame_rate) override {
    OnWindowless(
        [frame_rate](WindowlessView* w) { w->SetFrameRate(frame_rate); });
  }
  void SendKeyEvent(const CefKeyEvent& event) override {
    OnWindowless([event](WindowlessView* w) { w->SendKeyEvent(event); });
  }
  void SendMouseClickEvent(const CefMouseEvent& event,
                           cef_mouse_button_type_t type,
                           bool mouseUp,
                           int clickCount) override {
    OnWindowless([=](WindowlessView* w) {
      w->SendMouseClickEvent(event, type, mouseUp, clickCount);
    });
  }
  void SendMouseMoveEvent(const CefMouseEvent& event,
                          bool mouseLeave) override {
    OnWindowless(
        [=](WindowlessView* w) { w->SendMouseMoveEvent(event, mouseLeave); });
  }
  void SendMouseWheelEvent(const CefMouseEvent& event,
                           int deltaX,
                           int deltaY) override {
    OnWindowless([=](WindowlessView* w) {
      w->SendMouseWheelEvent(event, deltaX, deltaY);
    });
  }
  void SendTouchEvent(const CefTouchEvent& event) override {
    OnWindowless([event](WindowlessView* w) { w->SendTouchEvent(event); });
  }
  void SendCaptureLostEvent() override {
    OnWindowless([](WindowlessView* w) { w->SendCaptureLostEvent(); });
  }
  void ImeSetComposition(const CefString& text,
                         const std::vector<CefCompositionUnderline>& underlines,
                         const CefRange& replacement_range,
                         const CefRange& selection_range) override {
    OnWindowless([=](WindowlessView* w) {
      w->ImeSetComposition(text, underlines, replacement_range,
                           selection_range);
    });
  }
  void ImeCommitText(const CefString& text,
                     const CefRange& replacement_range,
                     int relative_cursor_pos) override {
    OnWindowless([=](WindowlessView* w) {
      w->ImeCommitText(text, replacement_range, relative_cursor_pos);
    });
  }
  void ImeFinishComposingText(bool keep_selection) override {
    OnWindowless([keep_selection](WindowlessView* w) {
      w->ImeFinishComposingText(keep_selection);
    });
  }
  void ImeCancelComposition() override {
    OnWindowless([](WindowlessView* w) { w->ImeCancelComposition(); });
  }
  void DragTargetDragEnter(CefRefPtr<CefDragData> drag_data,
                           const CefMouseEvent& event,
                           DragOperationsMask allowed_ops) override {
    OnWindowless([=](WindowlessView* w) {
      w->DragTargetDragEnter(drag_data, event, allowed_ops);
    });
  }
  void DragTargetDragOver(const CefMouseEvent& event,
                          DragOperationsMask allowed_ops) override {
    OnWindowless(
        [=](WindowlessView* w) { w->DragTargetDragOver(event, allowed_ops); });
  }
  void DragTargetDragLeave() override {
    OnWindowless([](WindowlessView* w) { w->DragTargetDragLeave(); });
  }
  void DragTargetDrop(const CefMouseEvent& event) override {
    OnWindowless([event](WindowlessView* w) { w->DragTargetDrop(event); });
  }
  // The toolkit runs the page's own drags to their end.
  void DragSourceEndedAt(int x, int y, DragOperationsMask op) override {}
  void DragSourceSystemDragEnded() override {}
  void SetAccessibilityState(cef_state_t accessibility_state) override {
    OnWindowless([accessibility_state](WindowlessView* w) {
      w->SetAccessibilityState(accessibility_state);
    });
  }
  void SetAutoResizeEnabled(bool enabled,
                            const CefSize& min_size,
                            const CefSize& max_size) override {}
  void SetAudioMuted(bool mute) override {
    OnUI([mute](BrowserImpl* b) { b->page()->setAudioMuted(mute); });
  }
  bool IsAudioMuted() override {
    CEF_REQUIRE_UI_THREAD();
    CefRefPtr<BrowserImpl> b = Live();
    return b && b->page() && b->page()->isAudioMuted();
  }
  bool IsFullscreen() override {
    CefRefPtr<BrowserImpl> b = Live();
    return b && b->IsFullscreenNow();
  }
  void ExitFullscreen(bool will_cause_resize) override {
    OnUI([](BrowserImpl* b) {
      b->page()->triggerAction(QWebEnginePage::ExitFullScreen);
    });
  }
  bool CanExecuteChromeCommand(int command_id) override { return false; }
  void ExecuteChromeCommand(
      int command_id,
      cef_window_open_disposition_t disposition) override {}
  bool IsRenderProcessUnresponsive() override {
    CEF_REQUIRE_UI_THREAD();
    CefRefPtr<BrowserImpl> b = Live();
    return b && cefqt::IsRenderProcessUnresponsive(b->GetIdentifier());
  }
  cef_runtime_style_t GetRuntimeStyle() override {
    CefRefPtr<BrowserImpl> b = Live();
    return b ? b->runtime_style() : CEF_RUNTIME_STYLE_CHROME;
  }

 private:
  CefRefPtr<BrowserImpl> Live() {
    std::lock_guard<std::mutex> guard(lock_);
    return browser_;
  }
  // Runs |action| on the UI thread with the browser's windowless view;
  // windowed browsers ignore the call.
  void OnWindowless(std::function<void(WindowlessView*)> action) {
    OnUI([action](BrowserImpl* b) {
      if (WindowlessView* w = WindowlessView::For(b->GetIdentifier()))
        action(w);
    });
  }
  void OnUI(std::function<void(BrowserImpl*)> action) {
    CefRefPtr<BrowserImpl> b = Live();
    if (!b)
      return;
    RunOn(TID_UI, [b, action]() {
      if (!b->IsClosed() && b->page())
        action(b.get());
    });
  }

  std::mutex lock_;
  BrowserImpl* browser_;
  IMPLEMENT_REFCOUNTING(HostImpl);
};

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
  bridge_ = new PageBridge(page_, this);
  page_dialogs_.InstallScript(page_);
  close_.InstallScripts(page_);
  InstallRequestInterceptor(this, page_);
  ConnectPage();
  StartupTrace("browser %d: created", id_);
}

BrowserImpl::~BrowserImpl() {
  main_frame_->Detach();
  for (auto& entry : sub_frames_)
    entry.second->Detach();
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
                     load_state_.OnLoadingChanged(info);
                   });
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
                     OnNewWindowRequested(request);
                   });
  QObject::connect(page, &QWebEnginePage::windowCloseRequested, page,
                   [this]() { close_.OnWindowCloseRequested(); });
  QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                   [this](QWebEnginePage::RenderProcessTerminationStatus, int) {
                     close_.MarkRendererGone();
                     DropSubFrames();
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
    QObject::connect(page_, &QWebEnginePage::titleChanged, view_.data(),
                     &QWidget::setWindowTitle);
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

void BrowserImpl::StartNavigation(
    std::function<void(QWebEnginePage*)> navigate) {
  close_.StartNavigation(std::move(navigate));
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
  ForgetPageDialogNonces(id_);
  // A dialog still open goes with its page, answered as cancelled.
  page_dialogs_.CloseAll();
  close_.AnswerCloseQuestion(true);
  // The developer tools go with the page they inspect.
  CefRefPtr<BrowserImpl> tools = std::move(devtools_);
  if (tools && !tools->IsClosed())
    tools->CloseBrowser(/*force_close=*/true);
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
  DropSubFrames();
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
    std::function<void(QWebEnginePage*)> navigate) {
  StartNavigation(std::move(navigate));
}

void BrowserImpl::OnUrlChanged(const QUrl& url) {
  CefRefPtr<BrowserImpl> keep_alive(this);
  const bool new_document = navigation_.TakeNewDocument(url);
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

void BrowserImpl::OnLoadStarted(const QUrl& url) {
  RenewUserScripts();
  ForgetLastDocumentsDialogs();
  // Loads that pass no navigation request (about:blank) start here.
  navigation_.ExpectNewDocument(url, TT_EXPLICIT);
}

void BrowserImpl::OnLoadFinished() {
  navigation_.OnDocumentLoaded();
  navigation_.NotifyLoadStartOfSameAddress();
}

void BrowserImpl::OnFollowedLoadFinished() {
  navigation_.OnDocumentLoaded();
}

void BrowserImpl::OnLoadEnded() {
  close_.OnLoadEnded();
}

void BrowserImpl::OnNewDocumentLoads() {
  ForgetLastDocumentsDialogs();
}

void BrowserImpl::ForgetLastDocumentsDialogs() {
  close_.ForgetLeavePage();
  page_dialogs_.CloseUnwaitedAlert();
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

void BrowserImpl::OnNewWindowRequested(QWebEngineNewWindowRequest& request) {
  if (destroyed_)
    return;
  CefRefPtr<BrowserImpl> keep_alive(this);
  std::string target_url = UrlForEmbedder(request.requestedUrl());
  // The web engine names a window opened on no address (window.open() or
  // window.open('')), or on one the page may not open, by its blocked page;
  // the window opens blank, which the client knows as an empty target.
  if (target_url == "about:blank#blocked")
    target_url.clear();
  cef_window_open_disposition_t disposition = CEF_WOD_NEW_POPUP;
  switch (request.destination()) {
    case QWebEngineNewWindowRequest::InNewTab:
      disposition = CEF_WOD_NEW_FOREGROUND_TAB;
      break;
    case QWebEngineNewWindowRequest::InNewBackgroundTab:
      disposition = CEF_WOD_NEW_BACKGROUND_TAB;
      break;
    case QWebEngineNewWindowRequest::InNewWindow:
      disposition = CEF_WOD_NEW_WINDOW;
      break;
    case QWebEngineNewWindowRequest::InNewDialog:
      disposition = CEF_WOD_NEW_POPUP;
      break;
  }
  const bool user_gesture = request.isUserInitiated();

  // The pop-up blocker: a page opens windows without a click only when its
  // origin's pop-up setting allows it.
  if (!user_gesture && !context_->AllowsPopupsFrom(CurrentURL().ToString())) {
    LOG(WARNING) << "Blocked a pop-up without a user gesture";
    return;
  }

  // Links opened in a background tab by the user go to OnOpenURLFromTab
  // first, as they do not need a script connection to this page.
  if (disposition == CEF_WOD_NEW_BACKGROUND_TAB) {
    CefRefPtr<CefRequestHandler> rh =
        client_ ? client_->GetRequestHandler() : nullptr;
    if (rh && rh->OnOpenURLFromTab(this, main_frame_.get(), target_url,
                                   disposition, user_gesture)) {
      return;
    }
  }

  const QRect geometry = request.requestedGeometry();
  PopupPlan plan;
  if (!TakePreparedPopup(target_url, &plan)) {
    CefPopupFeatures features;
    if (geometry.isValid()) {
      features.x = geometry.x();
      features.xSet = 1;
      features.y = geometry.y();
      features.ySet = 1;
      features.width = geometry.width();
      features.widthSet = 1;
      features.height = geometry.height();
      features.heightSet = 1;
    }
    features.isPopup = disposition == CEF_WOD_NEW_POPUP ? 1 : 0;
    if (!AskClientForPopup(target_url, disposition, user_gesture, features,
                           &plan)) {
      return;  // Canceled: the engine drops the new page.
    }
  } else if (geometry.isValid() && plan.window_info.bounds.width <= 0) {
    plan.window_info.bounds = CefRect(geometry.x(), geometry.y(),
                                      geometry.width(), geometry.height());
  }
  if (destroyed_)
    return;

  // The popup adopts the engine's new page: opener and POST body survive.
  BrowserPage* popup_page = new BrowserPage(context_->profile(), nullptr);
  // The engine hands over a page whose renderer already exists, so its web
  // preferences were never computed; the first paint of content the opener
  // wrote into it then dereferences them and the process dies. A page that
  // has started once holds preferences (an empty script starts it without
  // a navigation), and applying its settings again after the hand-over
  // passes them on.
  popup_page->runJavaScript(QString());
  CefRefPtr<BrowserImpl> popup =
      CreatePopup(plan.client, plan.settings, plan.extra_info, plan.window_info,
                  popup_page);
  request.openIn(popup_page);
  popup->OnContentsAdopted();
  ShowPopup(popup, plan.window_info, /*is_devtools=*/false);
}

bool BrowserImpl::AskClientForPopup(const std::string& url,
                                    cef_window_open_disposition_t disposition,
                                    bool user_gesture,
                                    const CefPopupFeatures& features,
                                    PopupPlan* plan) {
  plan->url = url;
  plan->window_info.runtime_style = runtime_style_;
  if (features.widthSet && features.heightSet) {
    plan->window_info.bounds =
        CefRect(features.x, features.y, features.width, features.height);
  }
  plan->client = client_;
  plan->settings = settings_;
  plan->popup_id = next_popup_id_++;
  bool no_javascript_access = false;
  CefRefPtr<CefLifeSpanHandler> handler =
      client_ ? client_->GetLifeSpanHandler() : nullptr;
  return !handler || !handler->OnBeforePopup(
                         this, main_frame_.get(), plan->popup_id, url,
                         CefString(), disposition, user_gesture, features,
                         plan->window_info, plan->client, plan->settings,
                         plan->extra_info, &no_javascript_access);
}

bool BrowserImpl::OnWindowOpenAsked(const std::string& target_url,
                                    bool user_gesture,
                                    const std::string& features) {
  CEF_REQUIRE_UI_THREAD();
  if (destroyed_ || close_.do_close_ran())
    return false;
  CefRefPtr<BrowserImpl> keep_alive(this);
  // The pop-up blocker refuses a window without a click where the page's
  // pop-up setting does not allow one. The client is asked all the same, as
  // of every popup, so that it knows of the refusal (a browser tells the
  // user of a blocked pop-up): a popup it lets through is aborted at once.
  const bool blocked =
      !user_gesture && !context_->AllowsPopupsFrom(CurrentURL().ToString());
  if (!blocked)
    AbortPreparedPopup();
  // The web engine opens a call with window features as a popup and any
  // other as a tab.
  CefPopupFeatures popup_features;
  popup_features.isPopup = features.empty() ? 0 : 1;
  PopupPlan plan;
  if (!AskClientForPopup(
          target_url,
          features.empty() ? CEF_WOD_NEW_FOREGROUND_TAB : CEF_WOD_NEW_POPUP,
          user_gesture, popup_features, &plan)) {
    return false;
  }
  if (destroyed_)
    return false;
  if (blocked) {
    TellClientPopupAborted(plan.popup_id);
    return false;
  }
  prepared_popup_ = std::move(plan);
  return true;
}

bool BrowserImpl::TakePreparedPopup(const std::string& url, PopupPlan* plan) {
  if (!prepared_popup_)
    return false;
  // Both addresses in the web engine's spelling.
  const auto same = [](const std::string& a, const std::string& b) {
    return QUrl(QString::fromStdString(a)).toString() ==
           QUrl(QString::fromStdString(b)).toString();
  };
  if (!same(prepared_popup_->url, url)) {
    AbortPreparedPopup();
    return false;
  }
  *plan = std::move(*prepared_popup_);
  prepared_popup_.reset();
  return true;
}

void BrowserImpl::AbortPreparedPopup() {
  if (!prepared_popup_)
    return;
  // The web engine made no window for it (the page named an open window,
  // or the click's activation ran out): the client forgets it.
  const int popup_id = prepared_popup_->popup_id;
  prepared_popup_.reset();
  TellClientPopupAborted(popup_id);
}

void BrowserImpl::TellClientPopupAborted(int popup_id) {
  CefRefPtr<CefLifeSpanHandler> handler =
      client_ ? client_->GetLifeSpanHandler() : nullptr;
  if (handler)
    handler->OnBeforePopupAborted(this, popup_id);
}

void BrowserImpl::OnContentsAdopted() {
  // The page threw its own contents away with their request interceptor:
  // the popup's requests must pass the same path as every other page's
  // before its first one goes out.
  InstallRequestInterceptor(this, page_);
  ApplyPageSettings();
}

CefRefPtr<BrowserImpl> BrowserImpl::CreatePopup(
    CefRefPtr<CefClient> client,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    const CefWindowInfo& window_info,
    QWebEnginePage* page) {
  CreateParams params;
  params.client = client;
  params.settings = settings;
  params.extra_info = extra_info;
  params.request_context = context_.get();
  params.runtime_style = window_info.runtime_style;
  params.is_popup = true;
  params.opener_id = id_;
  params.adopt_page = page;
  return BrowserImpl::Create(params);
}

void BrowserImpl::ShowPopup(CefRefPtr<BrowserImpl> popup,
                            const CefWindowInfo& window_info,
                            bool is_devtools) {
  QWidget* popup_parent = static_cast<QWidget*>(window_info.parent_view);
  if (window_info.windowless_rendering_enabled) {
    WindowlessView::Attach(popup, window_info,
                           popup->settings_.windowless_frame_rate);
  } else if (popup_parent) {
    // The client names the widget that holds the popup.
    popup->CreateView(popup_parent)->show();
  } else if (view_host_ && view_host_->OnPopupCreated(
                               popup.get(), popup->CreateView(nullptr),
                               popup->client_, popup->settings_, is_devtools)) {
    // The browser view's window placed it.
    popup->owns_view_ = false;
  } else {
    popup->ShowInDefaultWindow(window_info.bounds,
                               is_devtools ? "DevTools" : CefString());
  }
  popup->NotifyCreated();
}

// ---- Developer tools ----

void BrowserImpl::ShowDevTools(const CefWindowInfo& window_info,
                               CefRefPtr<CefClient> client,
                               const CefBrowserSettings& settings,
                               const CefPoint& inspect_element_at) {
  CEF_REQUIRE_UI_THREAD();
  if (destroyed_ || !page_)
    return;
  const bool inspect = inspect_element_at.x != 0 || inspect_element_at.y != 0;
  if (devtools_ && !devtools_->IsClosed()) {
    // Already open: brought forward, the arguments are not used.
    if (QWebEngineView* tools_view = devtools_->view()) {
      QWidget* window = tools_view->window();
      window->show();
      window->raise();
      window->activateWindow();
    }
    if (inspect)
      page_->triggerAction(QWebEnginePage::InspectElement);
    return;
  }
  devtools_ = nullptr;
  if (DevToolsHas(page_)) {
    DevToolsShow(this, page_, inspect_element_at);
    return;
  }

  // The client, settings and extra info default to this browser's.
  CefWindowInfo tools_info = window_info;
  CefRefPtr<CefClient> tools_client = client ? client : client_;
  CefBrowserSettings tools_settings = settings;
  CefRefPtr<CefDictionaryValue> extra_info;
  bool use_default_window = false;
  CefRefPtr<CefLifeSpanHandler> handler =
      client_ ? client_->GetLifeSpanHandler() : nullptr;
  if (handler) {
    handler->OnBeforeDevToolsPopup(this, tools_info, tools_client,
                                   tools_settings, extra_info,
                                   &use_default_window);
  }
  if (destroyed_ || !page_)
    return;
  if (use_default_window) {
    DevToolsShow(this, page_, inspect_element_at);
    return;
  }

  BrowserPage* tools_page = new BrowserPage(context_->profile(), nullptr);
  devtools_ = CreatePopup(tools_client, tools_settings, extra_info, tools_info,
                          tools_page);
  page_->setDevToolsPage(tools_page);
  ShowPopup(devtools_, tools_info, /*is_devtools=*/true);
  if (inspect)
    page_->triggerAction(QWebEnginePage::InspectElement);
}

void BrowserImpl::CloseDevTools() {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<BrowserImpl> tools = devtools_;
  devtools_ = nullptr;
  if (tools && !tools->IsClosed())
    tools->CloseBrowser(/*force_close=*/true);
  if (page_)
    DevToolsClose(page_);
}

bool BrowserImpl::HasDevTools() {
  CEF_REQUIRE_UI_THREAD();
  if (devtools_ && !devtools_->IsClosed())
    return true;
  return page_ && DevToolsHas(page_);
}

// ---- Frames ----

CefRefPtr<FrameImpl> BrowserImpl::SubFrameFor(const QString& key,
                                              const QString& origin) {
  const std::string k = key.toStdString();
  if (document_id_.empty() || k.rfind(document_id_ + "/", 0) != 0)
    return nullptr;  // A late message of a document that is gone.
  // The URL of a sub-frame is the origin the engine reported for it.
  std::string url = origin.toStdString();
  if (url != "null" && !url.empty())
    url += "/";
  auto it = sub_frames_.find(k);
  if (it != sub_frames_.end()) {
    if (it->second->GetURL().ToString() == url)
      return it->second;
    it->second->Detach();
  }
  CefRefPtr<FrameImpl> frame = new FrameImpl(this, k, url);
  sub_frames_[k] = frame;
  return frame;
}

CefRefPtr<CefFrame> BrowserImpl::SenderFrame(const QString& key,
                                             const QString& origin) {
  if (key == QLatin1String("main"))
    return main_frame_.get();
  return SubFrameFor(key, origin).get();
}

void BrowserImpl::DropSubFrames() {
  for (auto& entry : sub_frames_)
    entry.second->Detach();
  sub_frames_.clear();
}

void BrowserImpl::DeliverToClient(CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefProcessMessage> message) {
  if (destroyed_ || !client_)
    return;
  CefRefPtr<BrowserImpl> keep_alive(this);
  client_->OnProcessMessageReceived(this, frame, PID_RENDERER, message);
}

void BrowserImpl::OnBridgeQuery(const QString& frame_key,
                                const QString& origin,
                                const QString& context,
                                int id,
                                const QString& request,
                                bool persistent,
                                bool binary) {
  CefRefPtr<CefFrame> frame = SenderFrame(frame_key, origin);
  if (!frame)
    return;
  BridgeQuery query;
  query.context_id = context.toStdString();
  query.request_id = id;
  query.persistent = persistent;
  query.request.binary = binary;
  if (!binary) {
    query.request.text = request.toStdString();
  } else {
    const QByteArray bytes = QByteArray::fromBase64(request.toLatin1());
    query.request.bytes.assign(bytes.begin(), bytes.end());
  }
  DeliverToClient(frame, CreateBridgeQueryMessage(std::move(query)));
}

void BrowserImpl::OnBridgeCancel(const QString& frame_key,
                                 const QString& origin,
                                 const QString& context,
                                 int id) {
  CefRefPtr<CefFrame> frame = SenderFrame(frame_key, origin);
  if (!frame)
    return;
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(kBridgeCancelMessage);
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetString(0, context.toStdString());
  args->SetInt(1, id);
  DeliverToClient(frame, message);
}

void BrowserImpl::OnBridgeDocumentReady(const QString& document_id) {
  if (destroyed_)
    return;
  // The sub-frames of the previous document are gone with it.
  DropSubFrames();
  document_id_ = document_id.toStdString();
  CefRefPtr<CefRequestHandler> handler =
      client_ ? client_->GetRequestHandler() : nullptr;
  if (handler)
    handler->OnDocumentAvailableInMainFrame(this);
}

void BrowserImpl::OnBridgeFrameGone(const QString& frame_key) {
  auto it = sub_frames_.find(frame_key.toStdString());
  if (it == sub_frames_.end())
    return;
  CefRefPtr<FrameImpl> frame = it->second;
  sub_frames_.erase(it);
  // Its queries end with it, as a navigation ends the main frame's: no answer
  // can reach it, and the router and its handlers would keep them for the
  // browser's life.
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(kBridgeCancelMessage);
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetString(0, std::string());
  args->SetInt(1, -1);
  DeliverToClient(frame.get(), message);
  frame->Detach();
}

void BrowserImpl::OnBridgeRegions(const QString& regions_json) {
  if (destroyed_)
    return;
  CefRefPtr<CefDragHandler> handler =
      client_ ? client_->GetDragHandler() : nullptr;
  if (!handler)
    return;
  std::vector<CefDraggableRegion> regions;
  const QJsonArray list =
      QJsonDocument::fromJson(regions_json.toUtf8()).array();
  for (const QJsonValue& item : list) {
    const QJsonArray r = item.toArray();
    if (r.size() != 5)
      continue;
    regions.emplace_back(
        CefRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()),
        r[4].toInt() != 0);
  }
  CefRefPtr<BrowserImpl> keep_alive(this);
  handler->OnDraggableRegionsChanged(this, main_frame_.get(), regions);
}

namespace {
// The page bridge carries bytes as Base64 text.
QString BinaryAsBase64(CefRefPtr<CefListValue> args, size_t index) {
  if (args->GetType(index) != VTYPE_BINARY)
    return QString();
  CefRefPtr<CefBinaryValue> value = args->GetBinary(index);
  const QByteArray bytes(static_cast<const char*>(value->GetRawData()),
                         static_cast<qsizetype>(value->GetSize()));
  return QString::fromLatin1(bytes.toBase64());
}
}  // namespace

void BrowserImpl::SendToPage(const std::string& frame_key,
                             CefRefPtr<CefProcessMessage> message) {
  if (destroyed_ || !bridge_)
    return;
  if (const BridgeResponse* response = AsBridgeResponse(message)) {
    // The router's own answer: its fields as they are.
    const BridgePayload& payload = response->response;
    bridge_->SendResponse(
        QString::fromStdString(frame_key),
        QString::fromStdString(response->context_id), response->request_id,
        response->success,
        payload.binary
            ? QString::fromLatin1(
                  QByteArray::fromRawData(
                      reinterpret_cast<const char*>(payload.bytes.data()),
                      static_cast<qsizetype>(payload.bytes.size()))
                      .toBase64())
            : QString::fromStdString(payload.text.utf8()),
        response->error_code,
        QString::fromStdString(response->error_message.utf8()), response->done,
        payload.binary);
    return;
  }
  if (message->GetName().ToString() != kBridgeResponseMessage) {
    // No script of the page side listens for other messages.
    DLOG(INFO) << "Message " << message->GetName().ToString()
               << " has no receiver in the page";
    return;
  }
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  if (!args || args->GetSize() < 8)
    return;
  const bool binary = args->GetBool(7);
  bridge_->SendResponse(
      QString::fromStdString(frame_key),
      QString::fromStdString(args->GetString(0).ToString()), args->GetInt(1),
      args->GetBool(2),
      binary ? BinaryAsBase64(args, 3)
             : QString::fromStdString(args->GetString(3).ToString()),
      args->GetInt(4), QString::fromStdString(args->GetString(5).ToString()),
      args->GetBool(6), binary);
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
  if (main_frame_->GetIdentifier() == identifier)
    return main_frame_.get();
  CEF_REQUIRE_UI_THREAD();
  for (auto& entry : sub_frames_) {
    if (entry.second->GetIdentifier() == identifier)
      return entry.second.get();
  }
  return nullptr;
}
CefRefPtr<CefFrame> BrowserImpl::GetFrameByName(const CefString& name) {
  if (name.empty())
    return main_frame_.get();
  CEF_REQUIRE_UI_THREAD();
  auto it = sub_frames_.find(name.ToString());
  return it == sub_frames_.end() ? nullptr
                                 : CefRefPtr<CefFrame>(it->second.get());
}
size_t BrowserImpl::GetFrameCount() {
  CEF_REQUIRE_UI_THREAD();
  return 1 + sub_frames_.size();
}
void BrowserImpl::GetFrameIdentifiers(std::vector<CefString>& identifiers) {
  CEF_REQUIRE_UI_THREAD();
  identifiers.clear();
  identifiers.push_back(main_frame_->GetIdentifier());
  for (auto& entry : sub_frames_)
    identifiers.push_back(entry.second->GetIdentifier());
}
void BrowserImpl::GetFrameNames(std::vector<CefString>& names) {
  CEF_REQUIRE_UI_THREAD();
  names.clear();
  names.push_back(CefString());
  for (auto& entry : sub_frames_)
    names.push_back(entry.first);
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
