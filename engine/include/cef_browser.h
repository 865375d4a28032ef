#ifndef CEF_INCLUDE_CEF_BROWSER_H_
#define CEF_INCLUDE_CEF_BROWSER_H_

#include <vector>

#include "include/base/cef_callback.h"
#include "include/cef_base.h"
#include "include/cef_drag_data.h"
#include "include/cef_frame.h"
#include "include/cef_image.h"
#include "include/cef_navigation_entry.h"
#include "include/cef_process_message.h"
#include "include/cef_values.h"
#include "include/internal/cef_types_browser.h"

class CefBrowserHost;
class CefClient;
class CefRequestContext;

// A browser: one page with its frames and history. Methods may be called on
// any browser-process thread unless noted.
class CefBrowser : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
  virtual bool CanGoBack() = 0;
  virtual void GoBack() = 0;
  virtual bool CanGoForward() = 0;
  virtual void GoForward() = 0;
  virtual bool IsLoading() = 0;
  virtual void Reload() = 0;
  virtual void ReloadIgnoreCache() = 0;
  virtual void StopLoad() = 0;
  // Unique among the browsers of the process, greater than 0.
  virtual int GetIdentifier() = 0;
  virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
  virtual bool IsPopup() = 0;
  virtual bool HasDocument() = 0;
  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  virtual CefRefPtr<CefFrame> GetFocusedFrame() = 0;
  virtual CefRefPtr<CefFrame> GetFrameByIdentifier(
      const CefString& identifier) = 0;
  virtual CefRefPtr<CefFrame> GetFrameByName(const CefString& name) = 0;
  virtual size_t GetFrameCount() = 0;
  virtual void GetFrameIdentifiers(std::vector<CefString>& identifiers) = 0;
  virtual void GetFrameNames(std::vector<CefString>& names) = 0;
};

// Result of CefBrowserHost::RunFileDialog.
class CefRunFileDialogCallback : public virtual CefBaseRefCounted {
 public:
  // file_paths is empty when the dialog was dismissed.
  virtual void OnFileDialogDismissed(
      const std::vector<CefString>& file_paths) = 0;
};

// Visits navigation entries (CefBrowserHost::GetNavigationEntries).
class CefNavigationEntryVisitor : public virtual CefBaseRefCounted {
 public:
  virtual bool Visit(CefRefPtr<CefNavigationEntry> entry,
                     bool current,
                     int index,
                     int total) = 0;
};

// Result of CefBrowserHost::PrintToPDF.
class CefPdfPrintCallback : public virtual CefBaseRefCounted {
 public:
  virtual void OnPdfPrintFinished(const CefString& path, bool ok) = 0;
};

// Result of CefBrowserHost::DownloadImage; runs on the UI thread. image is
// null when the download or decoding failed.
class CefDownloadImageCallback : public virtual CefBaseRefCounted {
 public:
  virtual void OnDownloadImageFinished(const CefString& image_url,
                                       int http_status_code,
                                       CefRefPtr<CefImage> image) = 0;
};

// The browser-process side of a browser: creation, closing, focus, zoom,
// find, printing and the other window-level operations.
class CefBrowserHost : public virtual CefBaseRefCounted {
 public:
  typedef cef_drag_operations_mask_t DragOperationsMask;
  typedef cef_file_dialog_mode_t FileDialogMode;
  typedef cef_paint_element_type_t PaintElementType;

  // Creates a browser in its own top-level window, as a child of
  // window_info.parent_window when that is a widget of this engine, or
  // windowless (SetAsWindowless): then the page is drawn off screen and its
  // frames reach the client's render handler.
  // CreateBrowser may be called on any thread; the browser is created on the
  // UI thread. CreateBrowserSync must be called on the UI thread.
  static bool CreateBrowser(const CefWindowInfo& windowInfo,
                            CefRefPtr<CefClient> client,
                            const CefString& url,
                            const CefBrowserSettings& settings,
                            CefRefPtr<CefDictionaryValue> extra_info,
                            CefRefPtr<CefRequestContext> request_context);
  static CefRefPtr<CefBrowser> CreateBrowserSync(
      const CefWindowInfo& windowInfo,
      CefRefPtr<CefClient> client,
      const CefString& url,
      const CefBrowserSettings& settings,
      CefRefPtr<CefDictionaryValue> extra_info,
      CefRefPtr<CefRequestContext> request_context);
  // UI thread. Null when no live browser has that identifier.
  static CefRefPtr<CefBrowser> GetBrowserByIdentifier(int browser_id);

  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // Asks the page (beforeunload unless force_close), then runs the client's
  // DoClose and OnBeforeClose.
  virtual void CloseBrowser(bool force_close) = 0;
  // True when the browser may close now; otherwise starts CloseBrowser(false)
  // and answers false.
  virtual bool TryCloseBrowser() = 0;
  virtual bool IsReadyToBeClosed() = 0;
  virtual void SetFocus(bool focus) = 0;
  // Always null here: browsers are widgets, not native windows.
  virtual cef_window_handle_t GetWindowHandle() = 0;
  virtual cef_window_handle_t GetOpenerWindowHandle() = 0;
  // 0 when the browser has no opener.
  virtual int GetOpenerIdentifier() = 0;
  virtual bool HasView() = 0;
  virtual CefRefPtr<CefClient> GetClient() = 0;
  virtual CefRefPtr<CefRequestContext> GetRequestContext() = 0;
  virtual bool CanZoom(cef_zoom_command_t command) = 0;
  virtual void Zoom(cef_zoom_command_t command) = 0;
  virtual double GetDefaultZoomLevel() = 0;
  virtual double GetZoomLevel() = 0;
  virtual void SetZoomLevel(double zoomLevel) = 0;
  virtual void RunFileDialog(FileDialogMode mode,
                             const CefString& title,
                             const CefString& default_file_path,
                             const std::vector<CefString>& accept_filters,
                             CefRefPtr<CefRunFileDialogCallback> callback) = 0;
  virtual void StartDownload(const CefString& url) = 0;
  virtual void DownloadImage(const CefString& image_url,
                             bool is_favicon,
                             uint32_t max_image_size,
                             bool bypass_cache,
                             CefRefPtr<CefDownloadImageCallback> callback) = 0;
  virtual void Print() = 0;
  virtual void PrintToPDF(const CefString& path,
                          const CefPdfPrintSettings& settings,
                          CefRefPtr<CefPdfPrintCallback> callback) = 0;
  virtual void Find(const CefString& searchText,
                    bool forward,
                    bool matchCase,
                    bool findNext) = 0;
  virtual void StopFinding(bool clearSelection) = 0;
  virtual void ShowDevTools(const CefWindowInfo& windowInfo,
                            CefRefPtr<CefClient> client,
                            const CefBrowserSettings& settings,
                            const CefPoint& inspect_element_at) = 0;
  virtual void CloseDevTools() = 0;
  virtual bool HasDevTools() = 0;
  // Returns the message id used, or 0 when the method could not be sent.
  virtual int ExecuteDevToolsMethod(int message_id,
                                    const CefString& method,
                                    CefRefPtr<CefDictionaryValue> params) = 0;
  virtual void GetNavigationEntries(
      CefRefPtr<CefNavigationEntryVisitor> visitor,
      bool current_only) = 0;
  virtual CefRefPtr<CefNavigationEntry> GetVisibleNavigationEntry() = 0;
  virtual bool IsWindowRenderingDisabled() = 0;
  virtual void WasResized() = 0;
  virtual void WasHidden(bool hidden) = 0;
  virtual void NotifyScreenInfoChanged() = 0;
  virtual void Invalidate(PaintElementType type) = 0;
  virtual void NotifyMoveOrResizeStarted() = 0;
  virtual int GetWindowlessFrameRate() = 0;
  virtual void SetWindowlessFrameRate(int frame_rate) = 0;
  virtual void SendKeyEvent(const CefKeyEvent& event) = 0;

  // Input of windowless browsers: coordinates are logical view pixels.
  // Windowed browsers ignore these calls.
  virtual void SendMouseClickEvent(const CefMouseEvent& event,
                                   cef_mouse_button_type_t type,
                                   bool mouseUp,
                                   int clickCount) = 0;
  virtual void SendMouseMoveEvent(const CefMouseEvent& event,
                                  bool mouseLeave) = 0;
  virtual void SendMouseWheelEvent(const CefMouseEvent& event,
                                   int deltaX,
                                   int deltaY) = 0;
  virtual void SendTouchEvent(const CefTouchEvent& event) = 0;
  virtual void SendCaptureLostEvent() = 0;

  // Input-method composition of windowless browsers.
  virtual void ImeSetComposition(
      const CefString& text,
      const std::vector<CefCompositionUnderline>& underlines,
      const CefRange& replacement_range,
      const CefRange& selection_range) = 0;
  virtual void ImeCommitText(const CefString& text,
                             const CefRange& replacement_range,
                             int relative_cursor_pos) = 0;
  virtual void ImeFinishComposingText(bool keep_selection) = 0;
  virtual void ImeCancelComposition() = 0;

  // Drag and drop of windowless browsers.
  virtual void DragTargetDragEnter(CefRefPtr<CefDragData> drag_data,
                                   const CefMouseEvent& event,
                                   DragOperationsMask allowed_ops) = 0;
  virtual void DragTargetDragOver(const CefMouseEvent& event,
                                  DragOperationsMask allowed_ops) = 0;
  virtual void DragTargetDragLeave() = 0;
  virtual void DragTargetDrop(const CefMouseEvent& event) = 0;
  virtual void DragSourceEndedAt(int x, int y, DragOperationsMask op) = 0;
  virtual void DragSourceSystemDragEnded() = 0;
  virtual void SetAccessibilityState(cef_state_t accessibility_state) = 0;
  virtual void SetAutoResizeEnabled(bool enabled,
                                    const CefSize& min_size,
                                    const CefSize& max_size) = 0;
  virtual void SetAudioMuted(bool mute) = 0;
  virtual bool IsAudioMuted() = 0;
  virtual bool IsFullscreen() = 0;
  virtual void ExitFullscreen(bool will_cause_resize) = 0;
  virtual bool CanExecuteChromeCommand(int command_id) = 0;
  virtual void ExecuteChromeCommand(
      int command_id,
      cef_window_open_disposition_t disposition) = 0;
  virtual bool IsRenderProcessUnresponsive() = 0;
  virtual cef_runtime_style_t GetRuntimeStyle() = 0;
};

// This engine's own addition: asks |browser|'s page whether it may close, as
// CloseBrowser(false) does (the leave-page question of a page that wants
// one), but closes nothing, so that closing several browsers can wait until
// every page has agreed. |callback| runs later on the UI thread with true
// when the page may close (no question, or the user chose to leave; a page
// that agreed without a question has had its unload event) and false when
// the user chose to stay or the page's question is already open. UI thread.
void CefAskBrowserToClose(CefRefPtr<CefBrowser> browser,
                          base::OnceCallback<void(bool)> callback);

#endif  // CEF_INCLUDE_CEF_BROWSER_H_
