/*
 * Turns the client's host calls into work on a browser that may close at any moment. Commands are
 * wrapped as closures and handed to OnUI, which takes a reference through Live, moves to the UI
 * thread and drops the work if the browser has closed or lost its page. Input, IME and paint calls
 * go through OnWindowless, which adds a lookup of the windowless view by browser id. Queries need
 * an answer at once, so those that depend on the browser call Live on the caller's thread and fall
 * back to a fixed value when it returns null.
 */
#include "browser/browser_host_impl.h"

#include <QPageLayout>
#include <QPageSize>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "browser/browser_impl.h"
#include "browser/request_context_impl.h"
#include "browser/thread_util.h"
#include "dialogs/file_dialog.h"
#include "find/find_in_page.h"
#include "hang_monitor/hang_monitor.h"
#include "include/wrapper/cef_helpers.h"
#include "osr/windowless_view.h"
#include "page_hooks/periphery_hooks.h"
#include "printing/print_dialog.h"

namespace cefqt {

void BrowserDownloadImage(CefRefPtr<BrowserImpl> browser,
                          const CefString& image_url,
                          bool is_favicon,
                          uint32_t max_image_size,
                          bool bypass_cache,
                          CefRefPtr<CefDownloadImageCallback> callback);

namespace {

// Chrome's zoom steps, as factors.
const double kZoomFactors[] = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                               1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};

// Zoom levels are exponents of 1.2: level 0 is factor 1.0, level 1 is 1.2 and level 2 is 1.44.
double LevelToFactor(double level) {
  return std::pow(1.2, level);
}
// Inverse of LevelToFactor; factor 1.25 gives a level of about 1.22. The factor must be above zero
// for the logarithm to be finite.
double FactorToLevel(double factor) {
  return std::log(factor) / std::log(1.2);
}

}  // namespace

HostImpl::HostImpl(BrowserImpl* browser) : browser_(browser) {}

// Taking the lock means a concurrent Live either gets its reference before the pointer is cleared
// or sees null. Work already queued by OnUI keeps its own reference and relies on the IsClosed
// check there.
void HostImpl::Detach() {
  std::lock_guard<std::mutex> guard(lock_);
  browser_ = nullptr;
}

CefRefPtr<CefBrowser> HostImpl::GetBrowser() {
  return Live().get();
}

void HostImpl::CloseBrowser(bool force_close) {
  OnUI([force_close](BrowserImpl* b) { b->CloseBrowser(force_close); });
}

// With the browser gone there is nothing left to wait for, so the answer is true and the caller
// may go on closing its window.
bool HostImpl::TryCloseBrowser() {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<BrowserImpl> b = Live();
  return !b || b->TryCloseBrowser();
}

bool HostImpl::IsReadyToBeClosed() {
  CefRefPtr<BrowserImpl> b = Live();
  return !b || b->IsReadyToBeClosed();
}

void HostImpl::SetFocus(bool focus) {
  OnUI([focus](BrowserImpl* b) {
    // The windowless view is tried first because its focus is kept by that view and not by a
    // toolkit widget. The client's focus handler is not asked on this path.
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
    // The client is asked just before focus is gained; clearing focus above needs no consent.
    // OnSetFocus returning true cancels the change.
    CefRefPtr<CefFocusHandler> handler =
        b->client() ? b->client()->GetFocusHandler() : nullptr;
    if (handler && handler->OnSetFocus(b, FOCUS_SOURCE_SYSTEM))
      return;  // Refused.
    b->view()->setFocus(Qt::OtherFocusReason);
  });
}

cef_window_handle_t HostImpl::GetWindowHandle() {
  CefRefPtr<BrowserImpl> b = Live();
  if (!b)
    return nullptr;
  // A windowless browser answers the view it was created for.
  if (WindowlessView* w = WindowlessView::For(b->GetIdentifier()))
    return w->parent_handle();
  return static_cast<QWidget*>(b->view());
}

cef_window_handle_t HostImpl::GetOpenerWindowHandle() {
  return nullptr;
}

int HostImpl::GetOpenerIdentifier() {
  CefRefPtr<BrowserImpl> b = Live();
  return b ? b->opener_id() : 0;
}

bool HostImpl::HasView() {
  return true;
}

CefRefPtr<CefClient> HostImpl::GetClient() {
  CefRefPtr<BrowserImpl> b = Live();
  return b ? b->client() : nullptr;
}

CefRefPtr<CefRequestContext> HostImpl::GetRequestContext() {
  CefRefPtr<BrowserImpl> b = Live();
  return b ? b->request_context().get() : nullptr;
}

// Works from the level, so the factor has been through a logarithm and a power. The 1e-3 margins
// absorb the rounding: a page at 5.0 that reads back as 4.9999999 still counts as the largest
// step. Reset compares the level itself with 0. GetZoomLevel brings the UI thread requirement with
// it.
bool HostImpl::CanZoom(cef_zoom_command_t command) {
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

void HostImpl::Zoom(cef_zoom_command_t command) {
  OnUI([command](BrowserImpl* b) {
    const double current = b->page()->zoomFactor();
    // Reset matches neither branch below and keeps this 1.0.
    double next = 1.0;
    if (command == CEF_ZOOM_COMMAND_IN) {
      next = current;
      // Picks the first step above the current factor, which need not be a step itself: 1.0 goes
      // to 1.1, and 1.2 goes to 1.25. At 5.0 no step is larger, so the factor stays as it is. The
      // table must stay in ascending order for this search and the reverse one.
      for (double f : kZoomFactors) {
        if (f > current + 1e-3) {
          next = f;
          break;
        }
      }
    } else if (command == CEF_ZOOM_COMMAND_OUT) {
      next = current;
      // Walks the table from its largest step down and takes the first one below the current
      // factor: 1.0 goes to 0.9, and 1.2 goes to 1.1. At 0.25 nothing is smaller and the factor is
      // kept.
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

double HostImpl::GetDefaultZoomLevel() {
  return 0.0;
}

double HostImpl::GetZoomLevel() {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<BrowserImpl> b = Live();
  if (!b || !b->page())
    return 0.0;
  return FactorToLevel(b->page()->zoomFactor());
}

// Level 10 would be a factor of about 6.19 and is held at 5.0; level -8 would be about 0.23 and is
// raised to 0.25. A later GetZoomLevel therefore reports the clamped level, not the one passed in.
void HostImpl::SetZoomLevel(double level) {
  OnUI([level](BrowserImpl* b) {
    // The engine accepts factors from 0.25 to 5.
    double factor = std::clamp(LevelToFactor(level), 0.25, 5.0);
    b->page()->setZoomFactor(factor);
  });
}

void HostImpl::RunFileDialog(FileDialogMode mode,
                             const CefString& title,
                             const CefString& default_file_path,
                             const std::vector<CefString>& accept_filters,
                             CefRefPtr<CefRunFileDialogCallback> callback) {
  // The capture copies the strings, the filter list and the callback reference, since the caller's
  // arguments may be gone when the closure runs.
  OnUI([=](BrowserImpl* b) {
    QWidget* parent = b->view() ? b->view()->window() : nullptr;
    // The namespace is spelled out because the plain name would find this member function first.
    cefqt::RunFileDialog(parent, mode, title, default_file_path, accept_filters,
                         callback);
  });
}

void HostImpl::StartDownload(const CefString& url) {
  QUrl target(QString::fromStdString(url.ToString()));
  OnUI([target](BrowserImpl* b) { b->page()->download(target); });
}

void HostImpl::DownloadImage(const CefString& image_url,
                             bool is_favicon,
                             uint32_t max_image_size,
                             bool bypass_cache,
                             CefRefPtr<CefDownloadImageCallback> callback) {
  // Does not go through OnUI: the reference is taken here and handed on from the calling thread.
  // Without a callback nobody could receive the image, so nothing is started.
  CefRefPtr<BrowserImpl> b = Live();
  if (!b || !callback)
    return;
  BrowserDownloadImage(b, image_url, is_favicon, max_image_size, bypass_cache,
                       callback);
}

void HostImpl::Print() {
  OnUI([](BrowserImpl* b) { cefqt::RunPrintDialog(b->view()); });
}

void HostImpl::PrintToPDF(const CefString& path,
                          const CefPdfPrintSettings& settings,
                          CefRefPtr<CefPdfPrintCallback> callback) {
  // The path and orientation are taken out of the arguments here, so the closure does not have to
  // carry the whole settings object. Orientation is the one setting used; the page is A4 with zero
  // margins.
  const QString file = QString::fromStdString(path.ToString());
  const bool landscape = settings.landscape != 0;
  OnUI([file, landscape, callback](BrowserImpl* b) {
    QWebEnginePage* page = b->page();
    if (callback) {
      // The slot has to disconnect itself, but its connection handle exists only after connect
      // returns. The shared holder lets the lambda be built first and read the handle later.
      // Connecting before printToPdf means the finished signal can't be missed.
      auto connection = std::make_shared<QMetaObject::Connection>();
      *connection = QObject::connect(
          page, &QWebEnginePage::pdfPrintingFinished,
          [callback, connection](const QString& done_path, bool ok) {
            // One-shot: without this the callback would run again for the page's next PDF.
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

void HostImpl::Find(const CefString& searchText,
                    bool forward,
                    bool matchCase,
                    bool findNext) {
  const CefString text = searchText;
  OnUI([text, forward, matchCase, findNext](BrowserImpl* b) {
    FindInPage(b, text, forward, matchCase, findNext);
  });
}

void HostImpl::StopFinding(bool clearSelection) {
  OnUI([clearSelection](BrowserImpl* b) {
    StopFindingInPage(b, clearSelection);
  });
}

void HostImpl::ShowDevTools(const CefWindowInfo& windowInfo,
                            CefRefPtr<CefClient> client,
                            const CefBrowserSettings& settings,
                            const CefPoint& inspect_element_at) {
  // Copies all four arguments, and the client reference keeps the client alive until the closure
  // has run.
  OnUI([=](BrowserImpl* b) {
    b->ShowDevTools(windowInfo, client, settings, inspect_element_at);
  });
}

void HostImpl::CloseDevTools() {
  OnUI([](BrowserImpl* b) { b->CloseDevTools(); });
}

bool HostImpl::HasDevTools() {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<BrowserImpl> b = Live();
  return b && b->HasDevTools();
}

// Returns its result directly, so it can't be queued through OnUI. A closed browser yields 0.
int HostImpl::ExecuteDevToolsMethod(int message_id,
                                    const CefString& method,
                                    CefRefPtr<CefDictionaryValue> params) {
  CefRefPtr<BrowserImpl> b = Live();
  if (!b)
    return 0;
  return DevToolsExecuteMethod(b->GetIdentifier(), message_id, method, params);
}

void HostImpl::GetNavigationEntries(
    CefRefPtr<CefNavigationEntryVisitor> visitor,
    bool current_only) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<BrowserImpl> b = Live();
  if (!b || !visitor || !b->page())
    return;
  CefRefPtr<CefNavigationEntry> entry = cefqt::GetVisibleNavigationEntry(
      b->GetIdentifier(), b->page(), b->last_transition());
  // The visitor gets a single visit: the visible entry, marked current, as index 0 of a total of
  // 1.
  if (entry)
    visitor->Visit(entry, true, 0, 1);
}

CefRefPtr<CefNavigationEntry> HostImpl::GetVisibleNavigationEntry() {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<BrowserImpl> b = Live();
  if (!b || !b->page())
    return nullptr;
  return cefqt::GetVisibleNavigationEntry(b->GetIdentifier(), b->page(),
                                          b->last_transition());
}

bool HostImpl::IsWindowRenderingDisabled() {
  CefRefPtr<BrowserImpl> b = Live();
  return b && WindowlessView::For(b->GetIdentifier());
}

void HostImpl::WasResized() {
  OnWindowless([](WindowlessView* w) { w->WasResized(); });
}

void HostImpl::WasHidden(bool hidden) {
  // A windowless browser has its own notion of being hidden, while a windowed one passes the state
  // to the page, inverted because setVisible expects the opposite sense.
  OnUI([hidden](BrowserImpl* b) {
    if (WindowlessView* w = WindowlessView::For(b->GetIdentifier()))
      w->WasHidden(hidden);
    else
      b->page()->setVisible(!hidden);
  });
}

void HostImpl::NotifyScreenInfoChanged() {
  OnWindowless([](WindowlessView* w) { w->NotifyScreenInfoChanged(); });
}

void HostImpl::Invalidate(PaintElementType type) {
  OnWindowless([type](WindowlessView* w) { w->Invalidate(type); });
}

void HostImpl::NotifyMoveOrResizeStarted() {}

// Returns 0 both for a closed browser and for a windowed one, as neither has a windowless view.
int HostImpl::GetWindowlessFrameRate() {
  CefRefPtr<BrowserImpl> b = Live();
  WindowlessView* w = b ? WindowlessView::For(b->GetIdentifier()) : nullptr;
  return w ? w->frame_rate() : 0;
}

void HostImpl::SetWindowlessFrameRate(int frame_rate) {
  OnWindowless(
      [frame_rate](WindowlessView* w) { w->SetFrameRate(frame_rate); });
}

void HostImpl::SendKeyEvent(const CefKeyEvent& event) {
  OnWindowless([event](WindowlessView* w) { w->SendKeyEvent(event); });
}

void HostImpl::SendMouseClickEvent(const CefMouseEvent& event,
                                   cef_mouse_button_type_t type,
                                   bool mouseUp,
                                   int clickCount) {
  OnWindowless([=](WindowlessView* w) {
    w->SendMouseClickEvent(event, type, mouseUp, clickCount);
  });
}

void HostImpl::SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) {
  OnWindowless(
      [=](WindowlessView* w) { w->SendMouseMoveEvent(event, mouseLeave); });
}

void HostImpl::SendMouseWheelEvent(const CefMouseEvent& event,
                                   int deltaX,
                                   int deltaY) {
  OnWindowless([=](WindowlessView* w) {
    w->SendMouseWheelEvent(event, deltaX, deltaY);
  });
}

void HostImpl::SendTouchEvent(const CefTouchEvent& event) {
  OnWindowless([event](WindowlessView* w) { w->SendTouchEvent(event); });
}

void HostImpl::SendCaptureLostEvent() {
  OnWindowless([](WindowlessView* w) { w->SendCaptureLostEvent(); });
}

void HostImpl::ImeSetComposition(
    const CefString& text,
    const std::vector<CefCompositionUnderline>& underlines,
    const CefRange& replacement_range,
    const CefRange& selection_range) {
  // The text, underlines and ranges are captured by value, as the references may not be valid by
  // the time the view handles them.
  OnWindowless([=](WindowlessView* w) {
    w->ImeSetComposition(text, underlines, replacement_range, selection_range);
  });
}

void HostImpl::ImeCommitText(const CefString& text,
                             const CefRange& replacement_range,
                             int relative_cursor_pos) {
  OnWindowless([=](WindowlessView* w) {
    w->ImeCommitText(text, replacement_range, relative_cursor_pos);
  });
}

void HostImpl::ImeFinishComposingText(bool keep_selection) {
  OnWindowless([keep_selection](WindowlessView* w) {
    w->ImeFinishComposingText(keep_selection);
  });
}

void HostImpl::ImeCancelComposition() {
  OnWindowless([](WindowlessView* w) { w->ImeCancelComposition(); });
}

void HostImpl::DragTargetDragEnter(CefRefPtr<CefDragData> drag_data,
                                   const CefMouseEvent& event,
                                   DragOperationsMask allowed_ops) {
  // The captured reference keeps the drag data alive until the view has received it.
  OnWindowless([=](WindowlessView* w) {
    w->DragTargetDragEnter(drag_data, event, allowed_ops);
  });
}

void HostImpl::DragTargetDragOver(const CefMouseEvent& event,
                                  DragOperationsMask allowed_ops) {
  OnWindowless(
      [=](WindowlessView* w) { w->DragTargetDragOver(event, allowed_ops); });
}

void HostImpl::DragTargetDragLeave() {
  OnWindowless([](WindowlessView* w) { w->DragTargetDragLeave(); });
}

void HostImpl::DragTargetDrop(const CefMouseEvent& event) {
  OnWindowless([event](WindowlessView* w) { w->DragTargetDrop(event); });
}

void HostImpl::DragSourceEndedAt(int x, int y, DragOperationsMask op) {}

void HostImpl::DragSourceSystemDragEnded() {}

void HostImpl::SetAccessibilityState(cef_state_t accessibility_state) {
  OnWindowless([accessibility_state](WindowlessView* w) {
    w->SetAccessibilityState(accessibility_state);
  });
}

void HostImpl::SetAutoResizeEnabled(bool enabled,
                                    const CefSize& min_size,
                                    const CefSize& max_size) {}

void HostImpl::SetAudioMuted(bool mute) {
  OnUI([mute](BrowserImpl* b) { b->page()->setAudioMuted(mute); });
}

// The page is checked here because this query bypasses OnUI, which does that check for
// SetAudioMuted.
bool HostImpl::IsAudioMuted() {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<BrowserImpl> b = Live();
  return b && b->page() && b->page()->isAudioMuted();
}

bool HostImpl::IsFullscreen() {
  CefRefPtr<BrowserImpl> b = Live();
  return b && b->IsFullscreenNow();
}

void HostImpl::ExitFullscreen(bool will_cause_resize) {
  // Asks the page itself to leave fullscreen, through the same engine action a user command would
  // use.
  OnUI([](BrowserImpl* b) {
    b->page()->triggerAction(QWebEnginePage::ExitFullScreen);
  });
}

bool HostImpl::CanExecuteChromeCommand(int command_id) {
  return false;
}

void HostImpl::ExecuteChromeCommand(int command_id,
                                    cef_window_open_disposition_t disposition) {
}

bool HostImpl::IsRenderProcessUnresponsive() {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<BrowserImpl> b = Live();
  // Qualified so that the free function is called with the browser's id; the unqualified name
  // would resolve to this method.
  return b && cefqt::IsRenderProcessUnresponsive(b->GetIdentifier());
}

cef_runtime_style_t HostImpl::GetRuntimeStyle() {
  CefRefPtr<BrowserImpl> b = Live();
  return b ? b->runtime_style() : CEF_RUNTIME_STYLE_CHROME;
}

// The reference is taken while the lock is held, so the browser can't be detached between reading
// the pointer and retaining it. Callers keep the result in a local and test it for null, and the
// lock is released before they use the browser.
CefRefPtr<BrowserImpl> HostImpl::Live() {
  std::lock_guard<std::mutex> guard(lock_);
  return browser_;
}

// The view is looked up inside the closure, on the UI thread, so a view that went away after the
// call was made is not touched.
void HostImpl::OnWindowless(std::function<void(WindowlessView*)> action) {
  OnUI([action](BrowserImpl* b) {
    if (WindowlessView* w = WindowlessView::For(b->GetIdentifier()))
      action(w);
  });
}

// The closure holds its own reference, so the browser object survives until the action has run
// even if the client lets go of it. Actions may use page() without a check, but view() is not
// tested here and an action that needs it must do so itself.
void HostImpl::OnUI(std::function<void(BrowserImpl*)> action) {
  CefRefPtr<BrowserImpl> b = Live();
  if (!b)
    return;
  RunOn(TID_UI, [b, action]() {
    // Tested again at run time because the browser may have closed between the call and this
    // point.
    if (!b->IsClosed() && b->page())
      action(b.get());
  });
}

}  // namespace cefqt
