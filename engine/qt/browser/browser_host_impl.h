// The CefBrowserHost of a browser: the client's handle on the browser's
// window, zoom, input, printing, find and developer tools. Calls from any
// thread run on the UI thread against the browser while it is open; once it
// has closed (Detach) they do nothing.
#ifndef CEFQT_BROWSER_BROWSER_HOST_IMPL_H_
#define CEFQT_BROWSER_BROWSER_HOST_IMPL_H_

#include <functional>
#include <mutex>
#include <vector>

#include "include/cef_browser.h"

namespace cefqt {

class BrowserImpl;
class WindowlessView;

// Being reference counted, a host can outlive its browser in the client's hands. Methods therefore
// go through Live or OnUI and do not touch browser_ directly.
class HostImpl : public CefBrowserHost {
 public:
  // Stores the pointer without taking a reference, so Detach has to be called before the browser
  // is destroyed.
  explicit HostImpl(BrowserImpl* browser);
  // The browser has closed: every later call finds no browser.
  void Detach();

  // Null once the browser has been detached.
  CefRefPtr<CefBrowser> GetBrowser() override;
  void CloseBrowser(bool force_close) override;
  // UI thread only, as the answer comes straight from the browser.
  bool TryCloseBrowser() override;
  bool IsReadyToBeClosed() override;
  void SetFocus(bool focus) override;
  cef_window_handle_t GetWindowHandle() override;
  cef_window_handle_t GetOpenerWindowHandle() override;
  int GetOpenerIdentifier() override;
  bool HasView() override;
  // Null after Detach, or when the browser has no client.
  CefRefPtr<CefClient> GetClient() override;
  CefRefPtr<CefRequestContext> GetRequestContext() override;
  // UI thread only. Says whether Zoom with the same command would have a step to go to, or for a
  // reset, whether the level differs from 0.
  bool CanZoom(cef_zoom_command_t command) override;
  // Moves along a fixed table of factors, so the result of a step in or out is a table entry
  // unless the end has been reached.
  void Zoom(cef_zoom_command_t command) override;
  double GetDefaultZoomLevel() override;
  // UI thread only. Computed from the page's factor on each call, so changes made by Zoom show up
  // here too; 0.0 without a page.
  double GetZoomLevel() override;
  void SetZoomLevel(double level) override;
  void RunFileDialog(FileDialogMode mode,
                     const CefString& title,
                     const CefString& default_file_path,
                     const std::vector<CefString>& accept_filters,
                     CefRefPtr<CefRunFileDialogCallback> callback) override;
  void StartDownload(const CefString& url) override;
  // Ignored when the callback is null.
  void DownloadImage(const CefString& image_url,
                     bool is_favicon,
                     uint32_t max_image_size,
                     bool bypass_cache,
                     CefRefPtr<CefDownloadImageCallback> callback) override;
  void Print() override;
  // The callback may be null, in which case the file is still written but its completion is not
  // reported.
  void PrintToPDF(const CefString& path,
                  const CefPdfPrintSettings& settings,
                  CefRefPtr<CefPdfPrintCallback> callback) override;
  void Find(const CefString& searchText,
            bool forward,
            bool matchCase,
            bool findNext) override;
  void StopFinding(bool clearSelection) override;
  void ShowDevTools(const CefWindowInfo& windowInfo,
                    CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings,
                    const CefPoint& inspect_element_at) override;
  void CloseDevTools() override;
  // UI thread only; false once the browser is gone.
  bool HasDevTools() override;
  int ExecuteDevToolsMethod(int message_id,
                            const CefString& method,
                            CefRefPtr<CefDictionaryValue> params) override;
  // UI thread only, and the visitor is called before this returns.
  void GetNavigationEntries(CefRefPtr<CefNavigationEntryVisitor> visitor,
                            bool current_only) override;
  CefRefPtr<CefNavigationEntry> GetVisibleNavigationEntry() override;
  // True when a windowless view is registered under the browser's id.
  bool IsWindowRenderingDisabled() override;
  void WasResized() override;
  // Applies to windowed browsers as well, unlike the resize and paint notifications around it.
  void WasHidden(bool hidden) override;
  void NotifyScreenInfoChanged() override;
  void Invalidate(PaintElementType type) override;
  void NotifyMoveOrResizeStarted() override;
  int GetWindowlessFrameRate() override;
  void SetWindowlessFrameRate(int frame_rate) override;
  // Input sent here reaches windowless browsers; a windowed one gets its input from the toolkit.
  void SendKeyEvent(const CefKeyEvent& event) override;
  void SendMouseClickEvent(const CefMouseEvent& event,
                           cef_mouse_button_type_t type,
                           bool mouseUp,
                           int clickCount) override;
  void SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) override;
  void SendMouseWheelEvent(const CefMouseEvent& event,
                           int deltaX,
                           int deltaY) override;
  void SendTouchEvent(const CefTouchEvent& event) override;
  void SendCaptureLostEvent() override;
  // The composition calls follow the same route as key events and have no effect on a windowed
  // browser.
  void ImeSetComposition(const CefString& text,
                         const std::vector<CefCompositionUnderline>& underlines,
                         const CefRange& replacement_range,
                         const CefRange& selection_range) override;
  void ImeCommitText(const CefString& text,
                     const CefRange& replacement_range,
                     int relative_cursor_pos) override;
  void ImeFinishComposingText(bool keep_selection) override;
  void ImeCancelComposition() override;
  // The drag target calls are queued one by one through the same path, starting with enter and
  // ending with leave or drop.
  void DragTargetDragEnter(CefRefPtr<CefDragData> drag_data,
                           const CefMouseEvent& event,
                           DragOperationsMask allowed_ops) override;
  void DragTargetDragOver(const CefMouseEvent& event,
                          DragOperationsMask allowed_ops) override;
  void DragTargetDragLeave() override;
  void DragTargetDrop(const CefMouseEvent& event) override;
  // The toolkit runs the page's own drags to their end.
  void DragSourceEndedAt(int x, int y, DragOperationsMask op) override;
  void DragSourceSystemDragEnded() override;
  void SetAccessibilityState(cef_state_t accessibility_state) override;
  void SetAutoResizeEnabled(bool enabled,
                            const CefSize& min_size,
                            const CefSize& max_size) override;
  void SetAudioMuted(bool mute) override;
  // UI thread only, whereas SetAudioMuted may be called from other threads.
  bool IsAudioMuted() override;
  bool IsFullscreen() override;
  void ExitFullscreen(bool will_cause_resize) override;
  bool CanExecuteChromeCommand(int command_id) override;
  void ExecuteChromeCommand(int command_id,
                            cef_window_open_disposition_t disposition) override;
  bool IsRenderProcessUnresponsive() override;
  // Answers the Chrome style when the browser is gone.
  cef_runtime_style_t GetRuntimeStyle() override;

 private:
  // A counted reference to the browser, or null after Detach. Safe to call from different threads
  // at once.
  CefRefPtr<BrowserImpl> Live();
  // Runs |action| on the UI thread with the browser's windowless view;
  // windowed browsers ignore the call.
  void OnWindowless(std::function<void(WindowlessView*)> action);
  // Runs |action| on the UI thread if the browser is still open and has a page by then; otherwise
  // it is dropped silently, so callers can't learn whether it ran. |action| must own what it
  // captures.
  void OnUI(std::function<void(BrowserImpl*)> action);

  // Held just long enough to read or clear browser_, not while calling into the browser, so
  // browser code can call back into this host without deadlocking.
  std::mutex lock_;
  // Not a counted reference; it becomes null in Detach and is not set again.
  BrowserImpl* browser_;  // Guarded by lock_.
  IMPLEMENT_REFCOUNTING(HostImpl);
};

}  // namespace cefqt

#endif  // CEFQT_BROWSER_BROWSER_HOST_IMPL_H_
