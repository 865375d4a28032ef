// What a dialog that holds a page or a window keeps from it: the user's
// input, and what would give it the keys. Shared by the page-modal and
// window-modal input filters.
#ifndef CEFQT_DIALOGS_MODAL_INPUT_H_
#define CEFQT_DIALOGS_MODAL_INPUT_H_

#include <QEvent>
#include <QFocusEvent>

namespace cefqt {

// What the user does to a page or a window's views: it never reaches one a
// dialog holds.
inline bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// What would give the held page or window the keys, or means to: the
// dialog takes them.
inline bool TurnsKeysToHeld(QEvent::Type type) {
  return type == QEvent::FocusIn || type == QEvent::MouseButtonPress ||
         type == QEvent::TouchBegin;
}

// A focus that came with the window's activation.
inline bool IsActivationFocus(const QEvent* event) {
  return event->type() == QEvent::FocusIn &&
         static_cast<const QFocusEvent*>(event)->reason() ==
             Qt::ActiveWindowFocusReason;
}

// The window's activation hands the keys back to the widget that had them
// before the click that activated it moves them (to the tab strip, the
// omnibar): the dialog takes them only if they stay there this long.
constexpr int kActivationSettleMs = 150;

}  // namespace cefqt

#endif  // CEFQT_DIALOGS_MODAL_INPUT_H_
