// Windowless rendering: the page of a windowless browser lives in a widget
// that is never shown on screen. Its frames are grabbed at most at the
// browser's frame rate and handed to the client's render handler as BGRA
// buffers; the client's input calls reach the page as real toolkit events.
#ifndef CEFQT_OSR_WINDOWLESS_VIEW_H_
#define CEFQT_OSR_WINDOWLESS_VIEW_H_

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_render_handler.h"

class QDrag;
class QMimeData;
class QWebEngineView;
class QWidget;

namespace cefqt {

class BrowserImpl;
class WindowlessAccessibility;

class WindowlessView : public QObject {
 public:
  // Builds the off-screen widget for |browser| (UI thread). The view lives
  // until the browser's page is destroyed.
  static WindowlessView* Attach(CefRefPtr<BrowserImpl> browser,
                                const CefWindowInfo& window_info,
                                int frame_rate);
  // The windowless view of a browser, or null for a windowed one.
  static WindowlessView* For(int browser_id);

  ~WindowlessView() override;

  cef_window_handle_t parent_handle() const { return parent_handle_; }
  int frame_rate() const { return frame_rate_; }
  QWebEngineView* view() const { return view_; }
  // Whether frames are being made: the page changed and has not been
  // painted to the client yet, or a popup shows.
  bool producing_frames() const { return frame_timer_.isActive(); }

  void SetFrameRate(int frame_rate);
  void WasResized();
  void WasHidden(bool hidden);
  void NotifyScreenInfoChanged();
  void Invalidate(cef_paint_element_type_t type);
  void SetFocus(bool focus);

  void SendKeyEvent(const CefKeyEvent& event);
  void SendMouseClickEvent(const CefMouseEvent& event,
                           cef_mouse_button_type_t type,
                           bool mouse_up,
                           int click_count);
  void SendMouseMoveEvent(const CefMouseEvent& event, bool mouse_leave);
  void SendMouseWheelEvent(const CefMouseEvent& event,
                           int delta_x,
                           int delta_y);
  void SendTouchEvent(const CefTouchEvent& event);
  void SendCaptureLostEvent();

  void ImeSetComposition(const CefString& text,
                         const std::vector<CefCompositionUnderline>& underlines,
                         const CefRange& replacement_range,
                         const CefRange& selection_range);
  void ImeCommitText(const CefString& text,
                     const CefRange& replacement_range,
                     int relative_cursor_pos);
  void ImeFinishComposingText(bool keep_selection);
  void ImeCancelComposition();

  void DragTargetDragEnter(CefRefPtr<CefDragData> drag_data,
                           const CefMouseEvent& event,
                           cef_drag_operations_mask_t allowed_ops);
  void DragTargetDragOver(const CefMouseEvent& event,
                          cef_drag_operations_mask_t allowed_ops);
  void DragTargetDragLeave();
  void DragTargetDrop(const CefMouseEvent& event);

  void SetAccessibilityState(cef_state_t state);

  // A popup widget of the page (a select list) is about to show.
  void AdoptPopup(QWidget* popup);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WindowlessView(CefRefPtr<BrowserImpl> browser,
                 const CefWindowInfo& window_info,
                 int frame_rate);

  CefRefPtr<CefRenderHandler> RenderHandler() const;
  // The window the user sees the page in: the one the client draws it in.
  QWidget* ShownWindow() const;
  // The client's input comes from the active window.
  void NoteInputWindow();
  void ApplyViewRect();
  // Makes the page's screen and window place (screen.width, screenX, ...)
  // those the client reports; |root| is null when it keeps its place.
  void ShowScreenToPage(const CefScreenInfo& screen_info, const CefRect* root);
  // Frames are made only while there is something to paint (the page
  // painted, the view was invalidated, a popup shows): the timer runs at
  // the frame rate then and stops once a frame finds nothing to do.
  void ScheduleFrames();
  bool HasFrameWork() const;
  void ProduceFrame();
  void ProduceViewFrame();
  void PaintPopup(bool force);
  // A grab of |widget| scaled to the device scale factor, as OnPaint takes it.
  QImage GrabInBackingPixels(QWidget* widget) const;
  // The widget that takes input at |point| (view coordinates), with the
  // point in its own coordinates.
  QWidget* InputTarget(const CefMouseEvent& event, QPointF* local);
  QWidget* KeyTarget() const;
  // Where the open popup sits in the view.
  QPoint PopupOrigin() const;
  void WatchPageWidget();
  void ReportCursor();
  void ReportPopupGeometry();
  void ReportCompositionRange(int length);
  void UpdateDragCursor(QEvent* event);
  // Runs a call into the page view's drag handling, or queues it while one
  // is running.
  void RunDragCall(bool is_drag_over, std::function<void()> call);
  // Drags the page starts are found as new children of these objects.
  void WatchForPageDrags(QObject* source);
  void NoticeChildAdded(QObject* child);
  void TakeOverPageDrag(QDrag* drag);
  CefRefPtr<CefDragData> PageDragData(const QMimeData* mime);

  CefRefPtr<BrowserImpl> browser_;
  const int browser_id_;
  const cef_window_handle_t parent_handle_;
  const QPointer<QWidget> parent_widget_;
  QPointer<QWidget> input_window_;
  QWidget* host_ = nullptr;
  QPointer<QWebEngineView> view_;
  QPointer<QWidget> watched_page_widget_;
  QPointer<QWidget> popup_;
  QTimer frame_timer_;
  int frame_rate_ = 30;
  float scale_factor_ = 1.0f;
  bool hidden_ = false;
  bool view_invalidated_ = true;
  // The page's widget painted since the last grab; the engine's own grab
  // paints it too and does not count.
  bool page_painted_ = true;
  bool grabbing_ = false;
  QImage last_frame_;
  QString screen_script_;
  QImage last_popup_frame_;
  bool painting_popup_ = false;
  int last_cursor_shape_ = -1;
  Qt::MouseButtons pressed_buttons_;
  // The character a key-down carried already; its char event is not sent
  // again.
  char16_t pending_character_ = 0;
  QString composition_;
  std::shared_ptr<QMimeData> drag_mime_;
  Qt::DropActions drag_actions_;
  bool delivering_drag_ = false;
  std::deque<std::pair<bool, std::function<void()>>> pending_drag_calls_;
  // Where the client's pointer was last: where a drag of the page starts.
  QPoint last_mouse_point_;
  std::map<int, QPointF> touches_;
  std::unique_ptr<WindowlessAccessibility> accessibility_;
  bool making_accessibility_ = false;
};

}  // namespace cefqt

#endif  // CEFQT_OSR_WINDOWLESS_VIEW_H_
