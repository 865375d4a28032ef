#include "qt/core/engine_application.h"

#include <QKeyEvent>

namespace cefqt {

namespace {

// A copy of a key event flagged as a repeat: the flag has no setter, and a
// class of our own may set it on an event of its own.
class RepeatedKeyEvent : public QKeyEvent {
 public:
  explicit RepeatedKeyEvent(const QKeyEvent& event) : QKeyEvent(event) {
    m_autoRepeat = 1;
  }
};

bool IsKeyStroke(const QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // Keys sent again by the engine (held keys) carry what they had.
      return event.spontaneous();
    case QEvent::ShortcutOverride:
      // Made from the display's press before the press is delivered.
      return true;
    default:
      return false;
  }
}

}  // namespace

EngineApplication::EngineApplication(int& argc, char** argv)
    : QApplication(argc, argv) {}

EngineApplication::~EngineApplication() = default;

bool EngineApplication::notify(QObject* receiver, QEvent* event) {
  if (!IsKeyStroke(*event) ||
      !IsUnflaggedRepeat(*static_cast<QKeyEvent*>(event))) {
    return QApplication::notify(receiver, event);
  }
  RepeatedKeyEvent repeat(*static_cast<QKeyEvent*>(event));
  const bool result = QApplication::notify(receiver, &repeat);
  event->setAccepted(repeat.isAccepted());
  return result;
}

bool EngineApplication::IsUnflaggedRepeat(const QKeyEvent& event) {
  const KeyStroke stroke{event.type() != QEvent::KeyRelease,
                         event.nativeScanCode(), event.timestamp(),
                         event.isAutoRepeat()};
  if (last_stroke_ && last_stroke_->press == stroke.press &&
      last_stroke_->scan_code == stroke.scan_code &&
      last_stroke_->timestamp == stroke.timestamp) {
    // The same stroke again: on its way to the focus, or the press after
    // its shortcut override.
    return last_stroke_->repeat && !event.isAutoRepeat();
  }
  // A repeat is a press of the key just released, at the same moment.
  const bool unflagged_repeat =
      stroke.press && !stroke.repeat && stroke.timestamp != 0 && last_stroke_ &&
      !last_stroke_->press && last_stroke_->scan_code == stroke.scan_code &&
      last_stroke_->timestamp == stroke.timestamp;
  // The toolkit also makes shortcut overrides for keys the engine sends
  // again: only the one of a repeat's press counts here.
  if (event.type() == QEvent::ShortcutOverride && !unflagged_repeat) {
    return false;
  }
  last_stroke_ = stroke;
  last_stroke_->repeat = stroke.repeat || unflagged_repeat;
  return unflagged_repeat;
}

}  // namespace cefqt
