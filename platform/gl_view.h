// The desktop platform's OpenGL view: a child view with a compatibility-
// profile OpenGL context whose input arrives as AppKit-style event records
// (event types, modifier flags and virtual key codes of the platform the
// product was first written for), translated from the toolkit's at this
// edge. It also carries the text-input, drag-and-drop and accessibility
// traffic of the view to its delegate.

#ifndef PENNYLOOM_PLATFORM_GL_VIEW_H_
#define PENNYLOOM_PLATFORM_GL_VIEW_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "include/internal/cef_types.h"
#include "include/internal/cef_types_wrappers.h"

namespace platform {

class GLViewWidget;

// Event types, with their AppKit numbers.
enum EventType {
  kLeftMouseDown = 1,
  kLeftMouseUp = 2,
  kRightMouseDown = 3,
  kRightMouseUp = 4,
  kMouseMoved = 5,
  kLeftMouseDragged = 6,
  kRightMouseDragged = 7,
  kMouseEntered = 8,
  kMouseExited = 9,
  kKeyDown = 10,
  kKeyUp = 11,
  kFlagsChanged = 12,
  kScrollWheel = 22,
  kOtherMouseDown = 25,
  kOtherMouseUp = 26,
  kOtherMouseDragged = 27,
  kTouchesBegan = 100,
  kTouchesMoved = 101,
  kTouchesEnded = 102,
  kTouchesCancelled = 103,
};

// Modifier flags, with their AppKit bits. Ctrl plays Command here and the
// Meta key Control.
enum ModifierFlag : uint64_t {
  kCapsLockFlag = 0x10000,
  kShiftFlag = 0x20000,
  kControlFlag = 0x40000,
  kOptionFlag = 0x80000,
  kCommandFlag = 0x100000,
  kNumericPadFlag = 0x200000,
  kFunctionFlag = 0x800000,
};

// Phases of scroll gestures and touches, with their AppKit bits.
enum Phase {
  kPhaseNone = 0,
  kPhaseBegan = 1,
  kPhaseStationary = 2,
  kPhaseMoved = 4,
  kPhaseEnded = 8,
  kPhaseCancelled = 16,
};

struct Touch {
  int64_t identity = 0;
  // Position in the view, top-left origin, in points.
  double x = 0;
  double y = 0;
  int phase = kPhaseNone;
};

struct Event {
  int type = 0;
  uint64_t modifier_flags = 0;
  // Position in the view, top-left origin, in points.
  double x = 0;
  double y = 0;
  int click_count = 0;
  uint16_t key_code = 0;
  std::u16string characters;
  std::u16string characters_ignoring_modifiers;
  int phase = kPhaseNone;
  // Scroll deltas in points.
  int scroll_delta_x = 0;
  int scroll_delta_y = 0;
  std::vector<Touch> touches;
};

// What an incoming drag carries.
struct DragInfo {
  double x = 0;
  double y = 0;
  uint64_t modifier_flags = 0;
  uint32_t source_operations = 0;
  std::vector<std::string> types;
  std::string text;
  std::vector<std::string> file_paths;
  std::vector<std::string> urls;
};

// An element of the view's accessibility tree. Roles are the AppKit role
// names ("AXButton", "AXGroup", ...).
class AccessibleElement {
 public:
  virtual ~AccessibleElement() = default;
  virtual std::string Role() const = 0;
  virtual std::string Title() const = 0;
  virtual std::string Value() const = 0;
  virtual std::string Description() const = 0;
  virtual std::vector<AccessibleElement*> Children() = 0;
  // Null when the element's parent is the view itself.
  virtual AccessibleElement* Parent() = 0;
  // The element's rectangle in the view, top-left origin, in points.
  virtual CefRect Bounds() const = 0;
  virtual std::vector<std::string> ActionNames() const = 0;
  virtual void PerformAction(const std::string& action) = 0;
  // Whether the element still presents a node.
  virtual bool IsValid() const = 0;
};

// Accessibility notifications, with their AppKit names' meaning.
enum class AccessibilityNotification {
  kFocusedUIElementChanged,
  kTitleChanged,
  kValueChanged,
  kUIElementDestroyed,
};

class GLViewDelegate {
 public:
  virtual ~GLViewDelegate() = default;

  // Called with the view's context current.
  virtual void InitializeGL() {}
  virtual void PaintGL() = 0;
  virtual void ViewResized() {}
  virtual void BackingPropertiesChanged() {}

  // Mouse, wheel, touch and key events.
  virtual void HandleEvent(const Event& event) = 0;
  virtual bool AcceptsFirstResponder() = 0;
  virtual void BecameFirstResponder() {}
  virtual void ResignedFirstResponder() {}
  // The standard edit commands ("undo:", "cut:", ...).
  virtual void EditCommand(const std::string& selector) {}

  // Text from an input method outside a key press: marked text (with the
  // selection inside it) or committed text. Empty marked text ends the
  // composition.
  virtual void SetMarkedText(const std::u16string& text,
                             int selection_location,
                             int selection_length) {}
  virtual void InsertText(const std::u16string& text) {}
  virtual void UnmarkText() {}
  // Where the input method's candidate window goes (view rectangle).
  virtual CefRect FirstRectForMarkedText() { return CefRect(); }

  // A drag from elsewhere; answers are drag operations.
  virtual uint32_t DraggingEntered(const DragInfo& info) { return 0; }
  virtual uint32_t DraggingUpdated(const DragInfo& info) { return 0; }
  virtual void DraggingExited() {}
  virtual bool PerformDragOperation(const DragInfo& info) { return false; }

  // The root elements of the view's accessibility tree (empty when it has
  // none yet), and the focused one.
  virtual std::vector<AccessibleElement*> AccessibleChildren() { return {}; }
  virtual AccessibleElement* AccessibleFocus() { return nullptr; }
};

// A drag that the view starts: its data is produced when a drop target
// asks for a type.
class DragSource {
 public:
  virtual ~DragSource() = default;
  virtual std::vector<std::string> Types() = 0;
  virtual std::string DataForType(const std::string& type) = 0;
  virtual uint32_t AllowedOperations() = 0;
  // The drag ended at |x|, |y| (view points) with |operation|.
  virtual void DragEnded(int x, int y, uint32_t operation) = 0;
};

class GLView {
 public:
  // A view in |parent| (a content view) filling it.
  GLView(cef_window_handle_t parent, GLViewDelegate* delegate);
  ~GLView();
  GLView(const GLView&) = delete;
  GLView& operator=(const GLView&) = delete;

  // The view whose handle() is |handle|, or null.
  static GLView* FromHandle(cef_window_handle_t handle);

  cef_window_handle_t handle() const;
  // Stops every call to the delegate.
  void Detach();

  // Bounds in points; the backing scale of its screen.
  int Width() const;
  int Height() const;
  float BackingScaleFactor() const;
  // A view point on the screen (top-left origin, in points).
  CefPoint ConvertPointToScreen(const CefPoint& point) const;

  void MakeCurrent();
  void DoneCurrent();
  // Schedules PaintGL and the buffer swap.
  void Update();
  // The largest texture the context accepts.
  int MaxTextureSize();

  void MakeFirstResponder();
  void SetCursor(cef_cursor_handle_t cursor);
  void SetAcceptsTouchEvents(bool accept);

  // Starts a drag of |source|'s data (which stays owned by the caller
  // until DragEnded). Returns once the drag has ended.
  void StartDrag(DragSource* source);

  void PostAccessibilityNotification(AccessibleElement* element,
                                     AccessibilityNotification notification);
  // The toolkit drops what it keeps of |element|.
  void ForgetAccessibleElement(AccessibleElement* element);

  void* widget() const;

 private:
  GLViewWidget* widget_;
};

}  // namespace platform

#endif  // PENNYLOOM_PLATFORM_GL_VIEW_H_
