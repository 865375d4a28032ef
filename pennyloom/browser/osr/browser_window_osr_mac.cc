/*
 * Shows a windowless CEF browser in an OpenGL view and turns the view's events into browser input.
 * BrowserWindowOsrMac receives CEF's callbacks and passes them to a BrowserOpenGLView, which
 * BrowserWindowOsrMacImpl owns together with the renderer. Pixels go from OnPaint into a queue and
 * reach the renderer in PaintGL. Input runs the other way, from HandleEvent through the conversion
 * of points and modifiers to the browser host. The view and the browser come into being at
 * different times and either can be missing, so the code on both sides tests for them.
 */
#include "pennyloom/browser/osr/browser_window_osr_mac.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/views/cef_display.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/osr/bytes_write_handler.h"
#include "pennyloom/browser/osr/osr_accessibility_helper.h"
#include "pennyloom/browser/osr/osr_accessibility_node_mac.h"
#include "pennyloom/browser/osr/text_input_client_osr_mac.h"
#include "platform/native_window.h"
#include "shared/browser/geometry_util.h"
#include "shared/browser/main_message_loop.h"

namespace client {

namespace {

// Both ends are accepted. The window tests a factor against the same range before the view exists,
// so a factor it stores is one the view will take.
constexpr float kMinDeviceScaleFactor = 0.5f;
constexpr float kMaxDeviceScaleFactor = 4.0f;
// The code that IsKeyUpEvent pairs with the Caps Lock flag.
constexpr uint16_t kCapsLockKeyCode = 57;

// Pasteboard types of drags, as MIME types on this platform.
constexpr char kDragDummyType[] = "application/x-cef-drag-dummy";
constexpr char kURLType[] = "text/uri-list";
constexpr char kURLNameType[] = "application/x-url-name";
constexpr char kStringType[] = "text/plain";

// Covers the modifier keys only. Mouse buttons and the key pad depend on the event's type and are
// added by GetModifiersForEvent; a drag has no such event and uses this alone.
uint32_t FlagsFromModifierFlags(uint64_t flags) {
  uint32_t modifiers = 0;
  if (flags & platform::kCapsLockFlag) {
    modifiers |= EVENTFLAG_CAPS_LOCK_ON;
  }
  if (flags & platform::kShiftFlag) {
    modifiers |= EVENTFLAG_SHIFT_DOWN;
  }
  if (flags & platform::kControlFlag) {
    modifiers |= EVENTFLAG_CONTROL_DOWN;
  }
  if (flags & platform::kOptionFlag) {
    modifiers |= EVENTFLAG_ALT_DOWN;
  }
  if (flags & platform::kCommandFlag) {
    modifiers |= EVENTFLAG_COMMAND_DOWN;
  }
  return modifiers;
}

// Text an input method (here: the plain keyboard) inserts for a key.
bool InsertsText(const platform::Event& event) {
  // Command and Control make shortcuts, which insert nothing. Option is not in the mask, so the
  // characters typed with it are inserted.
  if (event.characters.empty() ||
      (event.modifier_flags &
       (platform::kCommandFlag | platform::kControlFlag))) {
    return false;
  }
  for (char16_t c : event.characters) {
    // Characters below a space, 0x7f and this stretch of Unicode's private use area are not text
    // to insert. One of them refuses the whole string.
    if (c < 0x20 || c == 0x7f || (c >= 0xF700 && c <= 0xF8FF)) {
      return false;
    }
  }
  return true;
}

// A windowless Alloy browser drawn for |handle| with the texture and
// begin-frame choices of |settings|; windowless rendering has only the Alloy
// style.
void SetAsWindowless(CefWindowInfo& window_info,
                     cef_window_handle_t handle,
                     const OsrRendererSettings& settings) {
  window_info.SetAsWindowless(handle);
  window_info.runtime_style = CEF_RUNTIME_STYLE_ALLOY;
  window_info.shared_texture_enabled = settings.shared_texture_enabled;
  window_info.external_begin_frame_enabled =
      settings.external_begin_frame_enabled;
}

}  // namespace

uint32_t GetModifiersForEvent(const platform::Event& event) {
  uint32_t modifiers = FlagsFromModifierFlags(event.modifier_flags);
  // IsKeyPadEvent reads the key code, so it is asked only about events that come from a key.
  if ((event.type == platform::kKeyDown || event.type == platform::kKeyUp ||
       event.type == platform::kFlagsChanged) &&
      IsKeyPadEvent(event)) {
    modifiers |= EVENTFLAG_IS_KEY_PAD;
  }
  // The button is named on its release as well as on its press and drags. A move without a button
  // adds nothing.
  switch (event.type) {
    case platform::kLeftMouseDown:
    case platform::kLeftMouseUp:
    case platform::kLeftMouseDragged:
      modifiers |= EVENTFLAG_LEFT_MOUSE_BUTTON;
      break;
    case platform::kRightMouseDown:
    case platform::kRightMouseUp:
    case platform::kRightMouseDragged:
      modifiers |= EVENTFLAG_RIGHT_MOUSE_BUTTON;
      break;
    case platform::kOtherMouseDown:
    case platform::kOtherMouseUp:
    case platform::kOtherMouseDragged:
      modifiers |= EVENTFLAG_MIDDLE_MOUSE_BUTTON;
      break;
    default:
      break;
  }
  return modifiers;
}

// A modifier key reports press and release with the same event type, so the direction is read from
// the flags: the key's own flag missing means released. Key code 56 with kShiftFlag set is a
// press, without it a release.
bool IsKeyUpEvent(const platform::Event& event) {
  if (event.type != platform::kFlagsChanged) {
    return event.type == platform::kKeyUp;
  }
  uint64_t flag = 0;
  switch (event.key_code) {
    case 54:
    case 55:
      flag = platform::kCommandFlag;
      break;
    case 56:
    case 60:
      flag = platform::kShiftFlag;
      break;
    case 57:
      flag = platform::kCapsLockFlag;
      break;
    case 58:
    case 61:
      flag = platform::kOptionFlag;
      break;
    case 59:
    case 62:
      flag = platform::kControlFlag;
      break;
    case 63:
      flag = platform::kFunctionFlag;
      break;
    default:
      // A key code outside the table counts as a press, so HandleEvent passes it to KeyDown.
      return false;
  }
  return (event.modifier_flags & flag) == 0;
}

bool IsKeyPadEvent(const platform::Event& event) {
  // The platform's flag settles it; the codes below cover events that come without the flag.
  if (event.modifier_flags & platform::kNumericPadFlag) {
    return true;
  }
  switch (event.key_code) {
    case 65:
    case 67:
    case 69:
    case 71:
    case 75:
    case 76:
    case 78:
    case 91:
    case 92:
      return true;
    default:
      // 81 to 89 count and 90 does not; 91 and 92 have been taken by the cases above.
      return event.key_code >= 81 && event.key_code <= 89;
  }
}

cef_touch_event_type_t GetTouchPhase(int phase) {
  switch (phase) {
    case platform::kPhaseBegan:
      return CEF_TET_PRESSED;
    case platform::kPhaseMoved:
      return CEF_TET_MOVED;
    case platform::kPhaseCancelled:
      return CEF_TET_CANCELLED;
    case platform::kPhaseEnded:
    // An unknown phase ends the touch, so the browser is not left with a finger that stays down.
    default:
      return CEF_TET_RELEASED;
  }
}

// Answers the full path of the file written, or an empty string when none was kept. Only the last
// part of |file_name| is used, so the file lands directly in |drop_folder|: "a/b.txt" is written
// as "b.txt".
std::string WriteDraggedFile(const std::string& drop_folder,
                             const std::string& file_name,
                             const std::string& contents) {
  const size_t slash = file_name.find_last_of('/');
  const std::string name =
      slash == std::string::npos ? file_name : file_name.substr(slash + 1);
  // A name that ends in '/' has nothing left after the cut, and "." and ".." are folders.
  if (name.empty() || name == "." || name == ".." || drop_folder.empty()) {
    LOG(WARNING) << "Refused to write a dragged file named \"" << file_name
                 << "\"";
    return std::string();
  }
  // A dot at the very front belongs to the name: ".profile" becomes ".profile (1)". Otherwise the
  // last dot splits it, so "a.tar.gz" becomes "a.tar (1).gz".
  const size_t dot = name.find_last_of('.');
  const std::string stem =
      dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension =
      dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  // The plain name is tried first, then the numbers 1 to 999. If all of them are taken, the answer
  // is empty.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate =
        attempt == 0 ? name
                     : stem + " (" + std::to_string(attempt) + ")" + extension;
    const std::string path = drop_folder + "/" + candidate;
    // Never replaces a file that is there already.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    // O_EXCL makes the test and the creation one step, so a file that turns up in between also
    // ends in EEXIST and the next name is tried. Another error, such as a missing folder, would
    // not go away with another name.
    if (fd < 0) {
      if (errno == EEXIST) {
        continue;
      }
      PLOG(WARNING) << "Cannot write the dragged file " << path;
      return std::string();
    }
    size_t written = 0;
    // write may take less than it is offered, so the loop goes on from where it stopped. An error
    // or a zero ends it, and the size test below notices.
    while (written < contents.size()) {
      const ssize_t n =
          write(fd, contents.data() + written, contents.size() - written);
      if (n <= 0) {
        break;
      }
      written += static_cast<size_t>(n);
    }
    close(fd);
    if (written != contents.size()) {
      // Half a file is removed again, so a path is answered only for complete contents.
      unlink(path.c_str());
      LOG(WARNING) << "Could not write all of the dragged file " << path;
      return std::string();
    }
    return path;
  }
  return std::string();
}

// The OpenGL view that shows the windowless browser and turns the user's
// input into the browser's.
class BrowserOpenGLView : public platform::GLViewDelegate,
                          public platform::DragSource {
 public:
  BrowserOpenGLView(cef_window_handle_t parent,
                    const CefRect& rect,
                    BrowserWindow* browser_window,
                    OsrRenderer* renderer)
      : browser_window_(browser_window), renderer_(renderer) {
    // The new view gets this object as its delegate, so it is made in the constructor's body, when
    // the members have their first values.
    gl_view_ = std::make_unique<platform::GLView>(parent, this);
    ResetDragDrop();
  }
  ~BrowserOpenGLView() override {
    // Comes first, so a callback during the teardown finds neither a renderer nor a browser.
    Detach();
    accessibility_helper_.reset();
  }

  platform::GLView* gl_view() const { return gl_view_.get(); }
  OsrAccessibilityHelper* accessibility_helper() const {
    return accessibility_helper_.get();
  }

  // Both pointers are borrowed from the window, which calls this before it goes. Afterwards
  // GetBrowser answers null and PaintGL returns at once, while the native view may still call its
  // delegate.
  void Detach() {
    renderer_ = nullptr;
    browser_window_ = nullptr;
    if (text_input_client_) {
      text_input_client_->Detach();
    }
  }

  CefRefPtr<CefBrowser> GetBrowser() const {
    return browser_window_ ? browser_window_->GetBrowser() : nullptr;
  }

  // ---- Scale factor ----

  float device_scale_factor() const { return device_scale_factor_; }

  void SetDeviceScaleFactor(float scale) {
    // NaN, infinity and values outside the range leave the old factor in place. An equal value is
    // dropped too, which spares the browser a needless layout.
    if (!std::isfinite(scale) || scale == device_scale_factor_ ||
        scale < kMinDeviceScaleFactor || scale > kMaxDeviceScaleFactor) {
      return;
    }
    // Stored before the two calls below, because they make CEF ask again for the screen info and
    // the view's rectangle, and both answers read it.
    device_scale_factor_ = scale;
    if (CefRefPtr<CefBrowser> browser = GetBrowser()) {
      browser->GetHost()->NotifyScreenInfoChanged();
      browser->GetHost()->WasResized();
    }
  }

  void ResetDeviceScaleFactor(std::optional<float> scale) {
    // No |scale| means the display's own factor. BackingPropertiesChanged passes none, so a factor
    // set by hand gives way when the display's changes.
    SetDeviceScaleFactor(scale ? *scale : gl_view_->BackingScaleFactor());
  }

  // ---- Frames ----

  // Keeps the frame until the view paints: uploads happen with the view's
  // context current, inside its paint.
  void QueueFrame(CefRenderHandler::PaintElementType type,
                  const CefRenderHandler::RectList& dirty_rects,
                  const void* buffer,
                  int width,
                  int height) {
    // View and popup each have a waiting frame of their own, so a popup's paint does not push out
    // the page's.
    PendingFrame& frame = type == PET_VIEW ? pending_view_ : pending_popup_;
    // Four bytes a pixel; the cast comes first so that the product is worked out in size_t. A
    // frame of 800 by 600 takes 1,920,000 bytes.
    const size_t size = static_cast<size_t>(width) * height * 4;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // Copied, as the pixels are read when the view paints, after the callback that lent |buffer|
    // has returned.
    frame.pixels.assign(bytes, bytes + size);
    // Frames that come before the view paints add their changes to the
    // waiting ones; a frame of another size is uploaded whole anyway.
    if (frame.pending && frame.width == width && frame.height == height) {
      frame.dirty_rects.insert(frame.dirty_rects.end(), dirty_rects.begin(),
                               dirty_rects.end());
    } else {
      // Also the way taken after an upload: the old rectangles are done with, so the list starts
      // afresh.
      frame.dirty_rects = dirty_rects;
    }
    frame.width = width;
    frame.height = height;
    frame.pending = true;
  }

  void Update() { gl_view_->Update(); }

  // platform::GLViewDelegate:
  void PaintGL() override {
    if (!renderer_) {
      return;
    }
    CefRefPtr<CefBrowser> browser = GetBrowser();
    if (pending_view_.pending) {
      // Only the flag is cleared; the pixels stay allocated for the next frame to be copied into.
      pending_view_.pending = false;
      // Only the changed parts are uploaded: the waiting frame carries the
      // changes of every frame since the last upload.
      renderer_->OnPaint(browser, PET_VIEW, pending_view_.dirty_rects,
                         pending_view_.pixels.data(), pending_view_.width,
                         pending_view_.height);
    }
    if (pending_popup_.pending) {
      pending_popup_.pending = false;
      renderer_->OnPaint(browser, PET_POPUP, pending_popup_.dirty_rects,
                         pending_popup_.pixels.data(), pending_popup_.width,
                         pending_popup_.height);
    }
    // Runs even when no frame was waiting, because the spin of the page can change without a new
    // frame and also asks for an update.
    renderer_->Render();
  }
  void ViewResized() override {
    if (CefRefPtr<CefBrowser> browser = GetBrowser()) {
      browser->GetHost()->WasResized();
    }
  }
  void BackingPropertiesChanged() override { ResetDeviceScaleFactor({}); }

  // ---- Input ----

  void HandleEvent(const platform::Event& event) override {
    switch (event.type) {
      case platform::kLeftMouseDown:
        SendMouseClick(event, MBT_LEFT, false);
        break;
      case platform::kLeftMouseUp:
        SendMouseClick(event, MBT_LEFT, true);
        break;
      case platform::kOtherMouseDown:
        SendMouseClick(event, MBT_MIDDLE, false);
        break;
      case platform::kOtherMouseUp:
        SendMouseClick(event, MBT_MIDDLE, true);
        break;
      case platform::kRightMouseDown:
        // The right button has its own handlers, since with Shift it turns the view and does not
        // reach the page.
        RightMouseDown(event);
        break;
      case platform::kRightMouseUp:
        RightMouseUp(event);
        break;
      case platform::kMouseMoved:
      case platform::kLeftMouseDragged:
      case platform::kRightMouseDragged:
      case platform::kOtherMouseDragged:
      case platform::kMouseEntered:
        MouseMoved(event);
        break;
      case platform::kMouseExited:
        // The last argument says that the pointer has left the view, so the page can end its hover
        // effects. An entering pointer goes out as a plain move.
        if (CefRefPtr<CefBrowser> browser = GetBrowser()) {
          browser->GetHost()->SendMouseMoveEvent(MouseEventFor(event), true);
        }
        break;
      case platform::kScrollWheel:
        if (CefRefPtr<CefBrowser> browser = GetBrowser()) {
          browser->GetHost()->SendMouseWheelEvent(
              MouseEventFor(event), event.scroll_delta_x, event.scroll_delta_y);
        }
        break;
      case platform::kTouchesBegan:
        SendTouchEvent(event, platform::kPhaseBegan);
        break;
      case platform::kTouchesMoved:
        SendTouchEvent(event, platform::kPhaseMoved);
        break;
      case platform::kTouchesEnded:
        SendTouchEvent(event, platform::kPhaseEnded);
        break;
      case platform::kTouchesCancelled:
        SendTouchEvent(event, platform::kPhaseCancelled);
        break;
      case platform::kKeyDown:
        KeyDown(event);
        break;
      case platform::kKeyUp:
        KeyUp(event);
        break;
      case platform::kFlagsChanged:
        // A modifier key has no separate down and up events here, so IsKeyUpEvent works out which
        // of the two this is.
        if (IsKeyUpEvent(event)) {
          KeyUp(event);
        } else {
          KeyDown(event);
        }
        break;
      default:
        break;
    }
  }

  // Refuses the keys before the browser exists and after Detach.
  bool AcceptsFirstResponder() override { return GetBrowser() != nullptr; }
  void BecameFirstResponder() override {
    // A windowless browser has no native window to learn the focus from, so the view's focus is
    // passed on by hand, here and on its loss.
    if (CefRefPtr<CefBrowser> browser = GetBrowser()) {
      browser->GetHost()->SetFocus(true);
    }
  }
  void ResignedFirstResponder() override {
    if (CefRefPtr<CefBrowser> browser = GetBrowser()) {
      browser->GetHost()->SetFocus(false);
    }
  }
  void EditCommand(const std::string& selector) override {
    CefRefPtr<CefBrowser> browser = GetBrowser();
    if (!browser) {
      return;
    }
    // Edits go to the focused frame, so they act inside an iframe as well. A selector that is not
    // listed below is ignored.
    CefRefPtr<CefFrame> frame = browser->GetFocusedFrame();
    if (!frame) {
      return;
    }
    if (selector == "undo:") {
      frame->Undo();
    } else if (selector == "redo:") {
      frame->Redo();
    } else if (selector == "cut:") {
      frame->Cut();
    } else if (selector == "copy:") {
      frame->Copy();
    } else if (selector == "paste:") {
      frame->Paste();
    } else if (selector == "delete:") {
      frame->Delete();
    } else if (selector == "selectAll:") {
      frame->SelectAll();
    }
  }

  // Input methods outside a key press.
  void SetMarkedText(const std::u16string& text,
                     int selection_location,
                     int selection_length) override {
    if (CefTextInputClientOSRMac* client = TextInputClient()) {
      TextRange selection;
      selection.location = static_cast<size_t>(selection_location);
      selection.length = static_cast<size_t>(selection_length);
      client->SetMarkedText(text, selection, TextRange());
    }
  }
  void InsertText(const std::u16string& text) override {
    if (CefTextInputClientOSRMac* client = TextInputClient()) {
      client->InsertText(text, TextRange());
    }
  }
  void UnmarkText() override {
    if (CefTextInputClientOSRMac* client = TextInputClient()) {
      client->UnmarkText();
    }
  }
  CefRect FirstRectForMarkedText() override {
    // Reads the member and does not call TextInputClient(), so that a mere question does not
    // create the client.
    if (!text_input_client_) {
      return CefRect();
    }
    return text_input_client_->FirstViewRectForCharacterRange(TextRange(),
                                                              nullptr);
  }

  void ChangeCompositionRange(const CefRange& range,
                              const std::vector<CefRect>& bounds) {
    if (text_input_client_) {
      text_input_client_->ChangeCompositionRange(range, bounds);
    }
  }

  // ---- Geometry ----

  CefRect ViewRect() const {
    // Sizes go from points to backing pixels and from there to the browser's logical pixels. At a
    // backing factor of 2, 800 points are 1600 pixels, and a device factor of 2 makes them 800
    // again.
    const float backing = gl_view_->BackingScaleFactor();
    int width = DeviceToLogical(static_cast<int>(gl_view_->Width() * backing),
                                device_scale_factor_);
    int height = DeviceToLogical(static_cast<int>(gl_view_->Height() * backing),
                                 device_scale_factor_);
    // CEF needs a rectangle that is not empty, so a view without a size yet reports 1 by 1.
    return CefRect(0, 0, width > 0 ? width : 1, height > 0 ? height : 1);
  }

  CefPoint ScreenPoint(int view_x, int view_y) const {
    // The way back from ToLogical: logical pixels to device pixels, then to points, which the view
    // can place on the screen.
    const float backing = gl_view_->BackingScaleFactor();
    const int x = static_cast<int>(
        LogicalToDevice(view_x, device_scale_factor_) / backing);
    const int y = static_cast<int>(
        LogicalToDevice(view_y, device_scale_factor_) / backing);
    return gl_view_->ConvertPointToScreen(CefPoint(x, y));
  }

  // ---- Drag and drop ----

  bool StartDragging(CefRefPtr<CefDragData> drag_data,
                     CefRenderHandler::DragOperationsMask allowed_ops) {
    if (current_drag_data_ || !pasteboard_types_.empty()) {
      // A second drag while one runs is not something a sound page asks.
      LOG(WARNING) << "Dropped a drag start while another drag is running";
      // False makes CEF give up the new drag; the running one keeps its data.
      return false;
    }
    // The order counts: the reset clears the fields filled next, FillPasteboard reads
    // current_drag_data_, and the list of types has to be ready when StartDrag hands this object
    // over as the source.
    ResetDragDrop();
    current_allowed_ops_ = allowed_ops;
    current_drag_data_ = drag_data;
    FillPasteboard();
    gl_view_->StartDrag(this);
    // True tells CEF that a drag is under way, and DragEnded then owes it the two closing calls.
    return true;
  }

  // Arrives through UpdateDragCursor while the page judges a drag; DraggingUpdated passes the
  // value on to the drag's source.
  void SetCurrentDragOp(uint32_t operation) { current_drag_op_ = operation; }

  // platform::DragSource:
  std::vector<std::string> Types() override { return pasteboard_types_; }
  std::string DataForType(const std::string& type) override {
    // ResetDragDrop drops the data when the drag ends, so a request that comes late gets an empty
    // answer.
    if (!current_drag_data_) {
      return std::string();
    }
    if (type == kURLType && current_drag_data_->IsLink()) {
      return current_drag_data_->GetLinkURL().ToString();
    }
    if (type == kURLNameType) {
      return current_drag_data_->GetLinkTitle().ToString();
    }
    if (type == kStringType) {
      return current_drag_data_->GetFragmentText().ToString();
    }
    // file_type_ is empty when no file is offered; the first test keeps an empty |type| from
    // matching it.
    if (!file_type_.empty() && type == file_type_) {
      return FileContents();
    }
    return std::string();
  }
  uint32_t AllowedOperations() override { return current_allowed_ops_; }
  void DragEnded(int x, int y, uint32_t operation) override {
    CefRefPtr<CefBrowser> browser = GetBrowser();
    if (browser) {
      // Both bits together do not say what happened, so the drop is reported as a copy, the one of
      // the two that leaves the source in place.
      if (operation == (DRAG_OPERATION_COPY | DRAG_OPERATION_MOVE)) {
        operation = DRAG_OPERATION_COPY;
      }
      // The browser hears first where and how the drag ended, and then that the system's part of
      // it is over.
      browser->GetHost()->DragSourceEndedAt(
          x, y, static_cast<cef_drag_operations_mask_t>(operation));
      browser->GetHost()->DragSourceSystemDragEnded();
    }
    // Done without a browser as well: with the old data left behind, StartDragging would refuse
    // the next drag.
    ResetDragDrop();
  }

  // Writes the dragged file under |drop_folder|; the path or empty.
  std::string WritePromisedFile(const std::string& drop_folder) {
    if (!current_drag_data_) {
      return std::string();
    }
    const std::string contents = FileContents();
    // Contents that are empty or could not be read in full create no file.
    if (contents.empty()) {
      return std::string();
    }
    return WriteDraggedFile(
        drop_folder, current_drag_data_->GetFileName().ToString(), contents);
  }

  uint32_t DraggingEntered(const platform::DragInfo& info) override {
    CefRefPtr<CefBrowser> browser = GetBrowser();
    if (!browser) {
      return 0;
    }
    CefRefPtr<CefDragData> drag_data;
    // A drag that began in this view comes back with its own data. It is cloned because the file
    // contents, which a page does not accept from a drag, have to be taken out while the original
    // still needs them for FileContents.
    if (current_drag_data_) {
      drag_data = current_drag_data_->Clone();
      drag_data->ResetFileContents();
    } else {
      drag_data = CefDragData::Create();
      PopulateDropData(drag_data, info);
    }
    const CefMouseEvent event = MouseEventForDrag(info);
    const auto mask =
        static_cast<cef_drag_operations_mask_t>(info.source_operations);
    // Enter introduces the data and has to precede the first Over, which follows at once so that
    // the page can judge the spot where the pointer came in.
    browser->GetHost()->DragTargetDragEnter(drag_data, event, mask);
    browser->GetHost()->DragTargetDragOver(event, mask);
    // An opening answer, until the page's own choice arrives through SetCurrentDragOp.
    current_drag_op_ = DRAG_OPERATION_COPY;
    return current_drag_op_;
  }
  uint32_t DraggingUpdated(const platform::DragInfo& info) override {
    CefRefPtr<CefBrowser> browser = GetBrowser();
    if (!browser) {
      return 0;
    }
    browser->GetHost()->DragTargetDragOver(
        MouseEventForDrag(info),
        static_cast<cef_drag_operations_mask_t>(info.source_operations));
    // The operation last set; the page's reply to this very move may come only after the return.
    return current_drag_op_;
  }
  void DraggingExited() override {
    if (CefRefPtr<CefBrowser> browser = GetBrowser()) {
      browser->GetHost()->DragTargetDragLeave();
    }
  }
  bool PerformDragOperation(const platform::DragInfo& info) override {
    CefRefPtr<CefBrowser> browser = GetBrowser();
    if (!browser) {
      return false;
    }
    browser->GetHost()->DragTargetDrop(MouseEventForDrag(info));
    return true;
  }

  // ---- Accessibility ----

  void UpdateAccessibilityTree(CefRefPtr<CefValue> value) {
    // The first tree creates the helper and later ones are merged into it by the helper itself.
    if (!accessibility_helper_) {
      accessibility_helper_ =
          std::make_unique<OsrAccessibilityHelper>(value, GetBrowser());
    } else {
      accessibility_helper_->UpdateAccessibilityTree(value);
    }
    gl_view_->PostAccessibilityNotification(
        nullptr, platform::AccessibilityNotification::kValueChanged);
  }
  void UpdateAccessibilityLocation(CefRefPtr<CefValue> value) {
    if (!accessibility_helper_) {
      return;
    }
    accessibility_helper_->UpdateAccessibilityLocation(value);
    gl_view_->PostAccessibilityNotification(
        nullptr, platform::AccessibilityNotification::kValueChanged);
  }
  std::vector<platform::AccessibleElement*> AccessibleChildren() override {
    OsrAXNode* root =
        accessibility_helper_ ? accessibility_helper_->GetRootNode() : nullptr;
    if (!root) {
      return {};
    }
    // Only the root is named as a child of the view; the other nodes are reached through it.
    return {root->GetNativeAccessibleObject(nullptr)};
  }
  platform::AccessibleElement* AccessibleFocus() override {
    OsrAXNode* focus = accessibility_helper_
                           ? accessibility_helper_->GetFocusedNode()
                           : nullptr;
    return focus ? focus->GetNativeAccessibleObject(nullptr) : nullptr;
  }

 private:
  // The newest pixels of the page or the popup, width * height * 4 bytes of them, with the parts
  // changed since the last upload. |pending| is true from QueueFrame until PaintGL takes the
  // frame.
  struct PendingFrame {
    std::vector<uint8_t> pixels;
    CefRenderHandler::RectList dirty_rects;
    int width = 0;
    int height = 0;
    bool pending = false;
  };

  // Made at first use, once there is a browser to make it for, so the answer can be null. After
  // Detach an existing client is still answered, itself detached.
  CefTextInputClientOSRMac* TextInputClient() {
    if (!text_input_client_ && GetBrowser()) {
      text_input_client_ =
          std::make_unique<CefTextInputClientOSRMac>(GetBrowser());
    }
    return text_input_client_.get();
  }

  // A view coordinate (points) in backing pixels.
  int ToBacking(double view_coordinate) const {
    // The cast drops the fraction: 10.4 points at a factor of 2 are pixel 20.
    return static_cast<int>(view_coordinate * gl_view_->BackingScaleFactor());
  }

  // A view coordinate (points) in the browser's logical pixels.
  int ToLogical(double view_coordinate) const {
    return DeviceToLogical(ToBacking(view_coordinate), device_scale_factor_);
  }

  // A view point in backing pixels, with the popup offset applied.
  CefMouseEvent MouseEventFor(const platform::Event& event) const {
    int x = ToBacking(event.x);
    int y = ToBacking(event.y);
    // The renderer's rectangles are in device pixels, so the shift comes before the change to
    // logical ones. A popup moved from x 900 to 800 adds 100 back, and a click at 820 is reported
    // at 920. The test is false without a renderer, so renderer_ can be used inside.
    if (IsOverPopupWidget(x, y)) {
      x += renderer_->original_popup_rect().x - renderer_->popup_rect().x;
      y += renderer_->original_popup_rect().y - renderer_->popup_rect().y;
    }
    CefMouseEvent mouse;
    mouse.x = DeviceToLogical(x, device_scale_factor_);
    mouse.y = DeviceToLogical(y, device_scale_factor_);
    mouse.modifiers = GetModifiersForEvent(event);
    return mouse;
  }

  CefMouseEvent MouseEventForDrag(const platform::DragInfo& info) const {
    CefMouseEvent mouse;
    mouse.x = ToLogical(info.x);
    mouse.y = ToLogical(info.y);
    mouse.modifiers = FlagsFromModifierFlags(info.modifier_flags);
    return mouse;
  }

  bool IsOverPopupWidget(int x, int y) const {
    if (!renderer_) {
      return false;
    }
    const CefRect& rc = renderer_->popup_rect();
    // The far edges are outside: a popup 100 wide at x 800 covers 800 to 899. An empty rectangle
    // covers no point.
    return x >= rc.x && x < rc.x + rc.width && y >= rc.y &&
           y < rc.y + rc.height;
  }

  void SendMouseClick(const platform::Event& event,
                      cef_mouse_button_type_t type,
                      bool is_up) {
    CefRefPtr<CefBrowser> browser = GetBrowser();
    if (!browser) {
      return;
    }
    const CefMouseEvent mouse = MouseEventFor(event);
    // Worked out again from the event, because |mouse| already has the popup's offset in it and
    // would give the wrong place for the test.
    const int x = ToBacking(event.x);
    const int y = ToBacking(event.y);
    if (is_up) {
      // A release over the displaced popup whose press was on the page
      // belongs to neither.
      if (was_last_mouse_down_on_view_ && IsOverPopupWidget(x, y) &&
          renderer_ &&
          (renderer_->original_popup_rect().x != renderer_->popup_rect().x ||
           renderer_->original_popup_rect().y != renderer_->popup_rect().y)) {
        return;
      }
    } else {
      // Noted at the press, since a release cannot tell where its click began. The buttons share
      // this one flag.
      was_last_mouse_down_on_view_ = !IsOverPopupWidget(x, y);
    }
    browser->GetHost()->SendMouseClickEvent(mouse, type, is_up,
                                            event.click_count);
  }

  void RightMouseDown(const platform::Event& event) {
    if (event.modifier_flags & platform::kShiftFlag) {
      // Shift and the right button spin the page.
      cur_mouse_pos_ =
          CefPoint(static_cast<int>(event.x), static_cast<int>(event.y));
      // Equal at the start, so the first move counts from the place of the press.
      last_mouse_pos_ = cur_mouse_pos_;
      // While this is set, moves turn the view and are not sent to the page. The release ends it
      // whether or not Shift is still held.
      rotating_ = true;
      return;
    }
    SendMouseClick(event, MBT_RIGHT, false);
  }

  void RightMouseUp(const platform::Event& event) {
    // The press that began the spin was kept from the page, so its release is kept from it too.
    if (rotating_) {
      if (renderer_) {
        renderer_->SetSpin(0, 0);
      }
      rotating_ = false;
      gl_view_->Update();
      return;
    }
    SendMouseClick(event, MBT_RIGHT, true);
  }

  void MouseMoved(const platform::Event& event) {
    if (rotating_) {
      cur_mouse_pos_ =
          CefPoint(static_cast<int>(event.x), static_cast<int>(event.y));
      if (renderer_) {
        renderer_->IncrementSpin(
            static_cast<float>(cur_mouse_pos_.x - last_mouse_pos_.x),
            static_cast<float>(cur_mouse_pos_.y - last_mouse_pos_.y));
      }
      // IncrementSpin gets the step since the last move, so the position has to be carried on:
      // moves from x 100 to 110 and 130 give steps of 10 and 20.
      last_mouse_pos_ = cur_mouse_pos_;
      gl_view_->Update();
      return;
    }
    if (CefRefPtr<CefBrowser> browser = GetBrowser()) {
      browser->GetHost()->SendMouseMoveEvent(MouseEventFor(event), false);
    }
  }

  void SendTouchEvent(const platform::Event& event, int phase) {
    CefRefPtr<CefBrowser> browser = GetBrowser();
    if (!browser) {
      return;
    }
    for (const platform::Touch& touch : event.touches) {
      // An event can list touches in other phases; sending those too would report them under a
      // phase that is not theirs.
      if (touch.phase != phase) {
        continue;
      }
      CefTouchEvent touch_event;
      // CEF's id is an int, so the identity is hashed and cut to 32 bits. The same touch gets the
      // same id in all its phases, which lets the browser join them.
      touch_event.id = static_cast<int>(
          static_cast<uint32_t>(std::hash<int64_t>()(touch.identity)));
      touch_event.type = GetTouchPhase(phase);
      touch_event.x = static_cast<float>(ToLogical(touch.x));
      touch_event.y = static_cast<float>(ToLogical(touch.y));
      touch_event.modifiers = GetModifiersForEvent(event);
      touch_event.pointer_type = CEF_POINTER_TYPE_TOUCH;
      browser->GetHost()->SendTouchEvent(touch_event);
    }
  }

  CefKeyEvent KeyEventFor(const platform::Event& event) const {
    CefKeyEvent key;
    // A modifier key's event fills in only the key code and the modifiers; it has no characters to
    // read.
    if (event.type == platform::kKeyDown || event.type == platform::kKeyUp) {
      if (!event.characters.empty()) {
        // CefKeyEvent holds one UTF-16 unit, so only the first is taken. InsertText gets the whole
        // string in KeyDown.
        key.character = event.characters[0];
      }
      if (!event.characters_ignoring_modifiers.empty()) {
        key.unmodified_character = event.characters_ignoring_modifiers[0];
      }
    }
    key.native_key_code = event.key_code;
    key.modifiers = GetModifiersForEvent(event);
    return key;
  }

  void KeyDown(const platform::Event& event) {
    if (!GetBrowser()) {
      return;
    }
    CefTextInputClientOSRMac* client = TextInputClient();
    if (!client) {
      return;
    }
    // The client's two key calls enclose the insertion, and the three have to stay in this order.
    // A modifier key inserts no text and goes straight to the touch switch.
    if (event.type != platform::kFlagsChanged) {
      client->HandleKeyEventBeforeTextInputClient(event);
      // The keyboard's own input method: printable keys insert their text.
      if (InsertsText(event)) {
        client->InsertText(event.characters, TextRange());
      }
      client->HandleKeyEventAfterTextInputClient(KeyEventFor(event));
    }
    ToggleTouchEmulation(event);
  }

  void KeyUp(const platform::Event& event) {
    CefRefPtr<CefBrowser> browser = GetBrowser();
    if (!browser) {
      return;
    }
    // A release inserts no text, so it goes to the browser host directly and not through the text
    // input client.
    CefKeyEvent key = KeyEventFor(event);
    key.type = KEYEVENT_KEYUP;
    browser->GetHost()->SendKeyEvent(key);
    ToggleTouchEmulation(event);
  }

  void ToggleTouchEmulation(const platform::Event& event) {
    // The view accepts touches while Caps Lock is on, provided the context has touch events
    // enabled. KeyDown and KeyUp both call this, because switching on and switching off reach
    // different ones of them.
    if (event.type != platform::kFlagsChanged ||
        event.key_code != kCapsLockKeyCode ||
        !MainContext::Get()->TouchEventsEnabled() || !GetBrowser()) {
      return;
    }
    gl_view_->SetAcceptsTouchEvents(
        (event.modifier_flags & platform::kCapsLockFlag) != 0);
  }

  // StartDragging takes null data together with an empty list of types as the sign that no drag is
  // running, so the two are cleared together.
  void ResetDragDrop() {
    current_drag_op_ = DRAG_OPERATION_NONE;
    current_allowed_ops_ = DRAG_OPERATION_NONE;
    current_drag_data_ = nullptr;
    pasteboard_types_.clear();
    file_type_.clear();
  }

  void FillPasteboard() {
    // Always listed, so the list is not empty during a drag even when the data offers nothing
    // else.
    pasteboard_types_ = {kDragDummyType};
    if (current_drag_data_->IsLink()) {
      pasteboard_types_.push_back(kURLType);
      pasteboard_types_.push_back(kURLNameType);
    }
    // Without a writer, GetFileContents only answers the size.
    if (current_drag_data_->GetFileContents(nullptr) > 0) {
      const std::string name = current_drag_data_->GetFileName().ToString();
      const size_t dot = name.find_last_of('.');
      // "photo.png" gives "png" and with it "image/png". A name without a dot is tried as an
      // extension itself.
      const std::string extension =
          dot == std::string::npos ? name : name.substr(dot + 1);
      const std::string mime_type = CefGetMimeType(extension).ToString();
      // A file whose type is not known is not offered, and file_type_ stays empty.
      if (!mime_type.empty()) {
        file_type_ = mime_type;
        pasteboard_types_.push_back(file_type_);
      }
    }
    if (!current_drag_data_->GetFragmentText().empty()) {
      pasteboard_types_.push_back(kStringType);
    }
  }

  std::string FileContents() {
    // Two passes: the first asks for the size, the second writes into a handler made for exactly
    // that many bytes.
    const size_t size = current_drag_data_->GetFileContents(nullptr);
    if (size == 0) {
      return std::string();
    }
    CefRefPtr<BytesWriteHandler> handler = new BytesWriteHandler(size);
    current_drag_data_->GetFileContents(
        CefStreamWriter::CreateForHandler(handler.get()));
    // Contents cut short are dropped whole, so no caller mistakes a part for the file.
    if (handler->GetDataSize() != static_cast<int64_t>(size)) {
      LOG(WARNING) << "The dragged file's contents came short";
      return std::string();
    }
    return std::string(static_cast<const char*>(handler->GetData()), size);
  }

  void PopulateDropData(CefRefPtr<CefDragData> data,
                        const platform::DragInfo& info) {
    if (!info.text.empty()) {
      data->SetFragmentText(info.text);
    }
    for (const std::string& path : info.file_paths) {
      // A path that no longer leads to anything is left out; the rest of the drop goes on.
      if (access(path.c_str(), F_OK) == 0) {
        data->AddFile(path, "");
      }
    }
  }

  std::unique_ptr<platform::GLView> gl_view_;
  // Borrowed, like renderer_ below; both are null after Detach.
  BrowserWindow* browser_window_;
  OsrRenderer* renderer_;
  CefPoint last_mouse_pos_;
  CefPoint cur_mouse_pos_;
  // True from a right press with Shift until the right button is released.
  bool rotating_ = false;
  bool was_last_mouse_down_on_view_ = false;
  float device_scale_factor_ = 1.0f;
  // Set while a drag that began in this view runs, and null otherwise.
  CefRefPtr<CefDragData> current_drag_data_;
  uint32_t current_drag_op_ = 0;
  uint32_t current_allowed_ops_ = 0;
  std::vector<std::string> pasteboard_types_;
  // The MIME type of the dragged file, listed in pasteboard_types_ too; empty when no file is
  // offered.
  std::string file_type_;
  std::unique_ptr<CefTextInputClientOSRMac> text_input_client_;
  std::unique_ptr<OsrAccessibilityHelper> accessibility_helper_;
  PendingFrame pending_view_;
  PendingFrame pending_popup_;
};

// ---- BrowserWindowOsrMacImpl ----

class BrowserWindowOsrMacImpl {
 public:
  BrowserWindowOsrMacImpl(BrowserWindowOsrMac& browser_window,
                          const OsrRendererSettings& settings)
      : browser_window_(browser_window), renderer_(settings) {}
  ~BrowserWindowOsrMacImpl() {
    // view_ is declared after renderer_ and so destroyed before it. Detach cuts the view's
    // pointers to the window and the renderer ahead of that.
    if (view_) {
      view_->Detach();
    }
  }

  void Create(cef_window_handle_t parent, const CefRect& rect) {
    // One view for the life of the window: CreateBrowser and ShowPopup both come here, and a
    // second call stops the program.
    CHECK(!view_);
    view_ = std::make_unique<BrowserOpenGLView>(parent, rect, &browser_window_,
                                                &renderer_);
    // A factor set before the view existed takes effect now; without one the view takes the
    // display's.
    view_->ResetDeviceScaleFactor(pending_scale_factor_);
  }

  BrowserWindowOsrMac& browser_window_;
  OsrRenderer renderer_;
  // Filled by SetDeviceScaleFactor as long as there is no view.
  std::optional<float> pending_scale_factor_;
  std::unique_ptr<BrowserOpenGLView> view_;
  // What the browser was last told through WasHidden, so that Show and Hide do not tell it twice.
  bool hidden_ = false;
  // True while OnPaint asks for the popup's frame; an OnPaint that comes inside that request only
  // queues its pixels.
  bool painting_popup_ = false;
};

// ---- BrowserWindowOsrMac ----

BrowserWindowOsrMac::BrowserWindowOsrMac(BrowserWindow::Delegate* delegate,
                                         bool with_controls,
                                         const std::string& startup_url,
                                         const OsrRendererSettings& settings)
    : BrowserWindow(delegate) {
  client_handler_ =
      new ClientHandlerOsr(this, this, with_controls, startup_url);
  impl_ = std::make_unique<BrowserWindowOsrMacImpl>(*this, settings);
}

// Defined here because the unique_ptr has to see the whole of BrowserWindowOsrMacImpl to delete
// it.
BrowserWindowOsrMac::~BrowserWindowOsrMac() = default;

const OsrRenderer& BrowserWindowOsrMac::renderer() const {
  return impl_->renderer_;
}

OsrAccessibilityHelper* BrowserWindowOsrMac::accessibility_helper() const {
  return impl_->view_ ? impl_->view_->accessibility_helper() : nullptr;
}

void BrowserWindowOsrMac::CreateBrowser(
    cef_window_handle_t parent_handle,
    const CefRect& rect,
    const CefBrowserSettings& settings,
    CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context) {
  REQUIRE_MAIN_THREAD();
  // The view comes first because its handle goes into the window info. The browser is made
  // asynchronously, so browser_ can still be null after the return, and Show and Hide test for it.
  impl_->Create(parent_handle, rect);
  CefWindowInfo window_info;
  SetAsWindowless(window_info, impl_->view_->gl_view()->handle(),
                  impl_->renderer_.settings());
  CefBrowserHost::CreateBrowser(window_info, client_handler_,
                                client_handler_->startup_url(), settings,
                                extra_info, request_context);
}

void BrowserWindowOsrMac::GetPopupConfig(cef_window_handle_t temp_handle,
                                         CefWindowInfo& window_info,
                                         CefRefPtr<CefClient>& client,
                                         CefBrowserSettings& settings) {
  CEF_REQUIRE_UI_THREAD();
  // The popup has no view yet, so a temporary handle stands in until ShowPopup makes one. The
  // settings and the client are the ones this window was built with.
  SetAsWindowless(window_info, temp_handle, impl_->renderer_.settings());
  client = client_handler_;
}

void BrowserWindowOsrMac::ShowPopup(cef_window_handle_t parent_handle,
                                    int x,
                                    int y,
                                    size_t width,
                                    size_t height) {
  REQUIRE_MAIN_THREAD();
  CHECK(browser_.get());
  impl_->Create(parent_handle, CefRect(x, y, static_cast<int>(width),
                                       static_cast<int>(height)));
  // Here the browser is older than its view. Until now GetViewRect could only answer 1 by 1, so
  // CEF has to be told to ask again.
  browser_->GetHost()->WasResized();
  Show();
}

void BrowserWindowOsrMac::Show() {
  REQUIRE_MAIN_THREAD();
  if (!browser_) {
    return;
  }
  // WasHidden is sent only when the state changes, while the focus is given on each call.
  if (impl_->hidden_) {
    browser_->GetHost()->WasHidden(false);
    impl_->hidden_ = false;
  }
  browser_->GetHost()->SetFocus(true);
}

void BrowserWindowOsrMac::Hide() {
  REQUIRE_MAIN_THREAD();
  if (!browser_) {
    return;
  }
  // The reverse of Show: the focus is taken away before the browser is told that it is hidden.
  browser_->GetHost()->SetFocus(false);
  if (!impl_->hidden_) {
    browser_->GetHost()->WasHidden(true);
    impl_->hidden_ = true;
  }
}

void BrowserWindowOsrMac::SetBounds(int x, int y, size_t width, size_t height) {
  REQUIRE_MAIN_THREAD();
}

void BrowserWindowOsrMac::SetFocus(bool focus) {
  REQUIRE_MAIN_THREAD();
  if (impl_->view_) {
    impl_->view_->gl_view()->MakeFirstResponder();
  }
}

void BrowserWindowOsrMac::SetDeviceScaleFactor(float device_scale_factor) {
  REQUIRE_MAIN_THREAD();
  if (impl_->view_) {
    impl_->view_->SetDeviceScaleFactor(device_scale_factor);
  } else if (std::isfinite(device_scale_factor) &&
             device_scale_factor >= kMinDeviceScaleFactor &&
             device_scale_factor <= kMaxDeviceScaleFactor) {
    impl_->pending_scale_factor_ = device_scale_factor;
  }
}

float BrowserWindowOsrMac::GetDeviceScaleFactor() const {
  REQUIRE_MAIN_THREAD();
  if (impl_->view_) {
    return impl_->view_->device_scale_factor();
  }
  // 1.0 stands in until a factor has been set or a view can tell its own.
  return impl_->pending_scale_factor_.value_or(1.0f);
}

cef_window_handle_t BrowserWindowOsrMac::GetWindowHandle() const {
  REQUIRE_MAIN_THREAD();
  return impl_->view_ ? impl_->view_->gl_view()->handle() : nullptr;
}

void BrowserWindowOsrMac::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
}

void BrowserWindowOsrMac::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  REQUIRE_MAIN_THREAD();
  // The handler is reference counted and can outlive this window, so its pointer back is cut here.
  CefRefPtr<ClientHandlerOsr> handler =
      ClientHandlerOsr::GetForClient(browser->GetHost()->GetClient());
  CHECK(handler.get());
  handler->DetachOsrDelegate();
}

bool BrowserWindowOsrMac::GetRootScreenRect(CefRefPtr<CefBrowser> browser,
                                            CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  // On false CEF falls back on the rectangle from GetViewRect.
  if (!impl_->renderer_.settings().report_screen_bounds || !impl_->view_) {
    return false;
  }
  platform::NativeWindow* window =
      platform::NativeWindow::ForView(impl_->view_->gl_view()->handle());
  if (window) {
    if (std::optional<CefRect> bounds = window->GetWindowBoundsInScreen()) {
      rect = *bounds;
    }
  }
  // Covers the case without bounds too, where |rect| is still as the caller passed it:
  // GetScreenInfo passes an empty one and gets 1 by 1.
  if (rect.width == 0) {
    rect.width = 1;
  }
  if (rect.height == 0) {
    rect.height = 1;
  }
  return true;
}

void BrowserWindowOsrMac::GetViewRect(CefRefPtr<CefBrowser> browser,
                                      CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  REQUIRE_MAIN_THREAD();
  rect = impl_->view_ ? impl_->view_->ViewRect() : CefRect(0, 0, 1, 1);
}

bool BrowserWindowOsrMac::GetScreenPoint(CefRefPtr<CefBrowser> browser,
                                         int viewX,
                                         int viewY,
                                         int& screenX,
                                         int& screenY) {
  CEF_REQUIRE_UI_THREAD();
  REQUIRE_MAIN_THREAD();
  if (!impl_->view_) {
    return false;
  }
  const CefPoint point = impl_->view_->ScreenPoint(viewX, viewY);
  screenX = point.x;
  screenY = point.y;
  return true;
}

bool BrowserWindowOsrMac::GetScreenInfo(CefRefPtr<CefBrowser> browser,
                                        CefScreenInfo& screen_info) {
  CEF_REQUIRE_UI_THREAD();
  REQUIRE_MAIN_THREAD();
  if (!impl_->view_) {
    return false;
  }
  // The same factor the view converts pointer positions with; a different one would put clicks
  // beside what is drawn.
  screen_info.device_scale_factor = impl_->view_->device_scale_factor();
  if (impl_->renderer_.settings().report_screen_bounds) {
    CefRect root;
    if (!GetRootScreenRect(browser, root)) {
      root = CefRect();
    }
    // Picks the display that |root| overlaps best; false says that the rectangle is not in raw
    // pixels.
    CefRefPtr<CefDisplay> display =
        CefDisplay::GetDisplayMatchingBounds(root, false);
    if (display) {
      screen_info.rect = display->GetBounds();
      screen_info.available_rect = display->GetWorkArea();
    }
  } else {
    // Without real bounds the view itself is given as the screen, starting at 0, 0.
    const CefRect view = impl_->view_->ViewRect();
    screen_info.rect = view;
    screen_info.available_rect = view;
  }
  return true;
}

void BrowserWindowOsrMac::OnPopupShow(CefRefPtr<CefBrowser> browser,
                                      bool show) {
  CEF_REQUIRE_UI_THREAD();
  REQUIRE_MAIN_THREAD();
  if (!impl_->view_) {
    return;
  }
  if (!show) {
    // Cleared before the repaint is asked for, so that OnPaint finds no popup rectangle and does
    // not request the popup's frame again. The repaint covers the place where the popup was.
    impl_->renderer_.ClearPopupRects();
    browser->GetHost()->Invalidate(PET_VIEW);
  }
  impl_->renderer_.OnPopupShow(browser, show);
}

void BrowserWindowOsrMac::OnPopupSize(CefRefPtr<CefBrowser> browser,
                                      const CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  REQUIRE_MAIN_THREAD();
  if (impl_->view_) {
    // CEF gives logical pixels, while the renderer keeps the device pixels that mouse positions
    // are compared with.
    impl_->renderer_.OnPopupSize(
        browser, LogicalToDevice(rect, impl_->view_->device_scale_factor()));
  }
}

void BrowserWindowOsrMac::OnPaint(CefRefPtr<CefBrowser> browser,
                                  CefRenderHandler::PaintElementType type,
                                  const CefRenderHandler::RectList& dirtyRects,
                                  const void* buffer,
                                  int width,
                                  int height) {
  CEF_REQUIRE_UI_THREAD();
  REQUIRE_MAIN_THREAD();
  if (!impl_->view_ || (width <= 2 && height <= 2)) {
    // Tiny paints come while the view is being set up; nothing to show.
    return;
  }
  // Queued before the popup is asked for, so one update can show both frames.
  impl_->view_->QueueFrame(type, dirtyRects, buffer, width, height);
  // Reached when the popup's frame arrives inside the Invalidate below; the outer call does the
  // one update for both.
  if (impl_->painting_popup_) {
    return;
  }
  if (type == PET_VIEW && !impl_->renderer_.popup_rect().IsEmpty()) {
    // The popup lands in the same frame as the view.
    impl_->painting_popup_ = true;
    // The flag is set around this call only. A popup frame that comes later takes the ordinary way
    // and updates the view itself.
    browser->GetHost()->Invalidate(PET_POPUP);
    impl_->painting_popup_ = false;
  }
  impl_->view_->Update();
}

void BrowserWindowOsrMac::OnAcceleratedPaint(
    CefRefPtr<CefBrowser> browser,
    CefRenderHandler::PaintElementType type,
    const CefRenderHandler::RectList& dirtyRects,
    const CefAcceleratedPaintInfo& info) {
  CEF_REQUIRE_UI_THREAD();
  LOG(WARNING) << "Shared-texture frames are not drawn on this platform; "
                  "frames arrive as pixel buffers instead";
}

bool BrowserWindowOsrMac::StartDragging(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefDragData> drag_data,
    CefRenderHandler::DragOperationsMask allowed_ops,
    int x,
    int y) {
  CEF_REQUIRE_UI_THREAD();
  REQUIRE_MAIN_THREAD();
  // False, for want of a view or from a refused start, tells CEF that no drag began.
  return impl_->view_ && impl_->view_->StartDragging(drag_data, allowed_ops);
}

void BrowserWindowOsrMac::UpdateDragCursor(
    CefRefPtr<CefBrowser> browser,
    CefRenderHandler::DragOperation operation) {
  CEF_REQUIRE_UI_THREAD();
  REQUIRE_MAIN_THREAD();
  if (impl_->view_) {
    impl_->view_->SetCurrentDragOp(operation);
  }
}

void BrowserWindowOsrMac::OnImeCompositionRangeChanged(
    CefRefPtr<CefBrowser> browser,
    const CefRange& selection_range,
    const CefRenderHandler::RectList& character_bounds) {
  CEF_REQUIRE_UI_THREAD();
  if (impl_->view_) {
    impl_->view_->ChangeCompositionRange(selection_range, character_bounds);
  }
}

void BrowserWindowOsrMac::OnCursorChange(
    CefRefPtr<CefBrowser> browser,
    CefCursorHandle cursor,
    cef_cursor_type_t type,
    const CefCursorInfo& custom_cursor_info) {
  CEF_REQUIRE_UI_THREAD();
  REQUIRE_MAIN_THREAD();
  if (impl_->view_) {
    // A windowless browser has no window to set the cursor on, so its choice is handed to the
    // view.
    impl_->view_->gl_view()->SetCursor(cursor);
  }
}

void BrowserWindowOsrMac::UpdateAccessibilityTree(CefRefPtr<CefValue> value) {
  CEF_REQUIRE_UI_THREAD();
  if (impl_->view_) {
    impl_->view_->UpdateAccessibilityTree(value);
  }
}

void BrowserWindowOsrMac::UpdateAccessibilityLocation(
    CefRefPtr<CefValue> value) {
  CEF_REQUIRE_UI_THREAD();
  // Locations belong to nodes of a tree sent earlier, so the view ignores them until it has had
  // one.
  if (impl_->view_) {
    impl_->view_->UpdateAccessibilityLocation(value);
  }
}

}  // namespace client
