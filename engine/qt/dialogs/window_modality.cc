#include "dialogs/window_modality.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "dialogs/modal_input.h"
#include "platform/dialogs.h"
#include "platform/no_vptr_check.h"

namespace cefqt {

namespace {

constexpr char kWindowControlsProperty[] = "cefqt_window_controls";

struct WindowModalDialog {
  QPointer<QWidget> dialog;
  QPointer<QWidget> window;
};

// The dialogs made modal to a window, oldest first (UI thread).
std::vector<WindowModalDialog>& WindowModalDialogs() {
  static auto* dialogs = new std::vector<WindowModalDialog>();
  return *dialogs;
}

void ForgetGone() {
  std::erase_if(WindowModalDialogs(), [](const WindowModalDialog& entry) {
    return !entry.dialog || !entry.window;
  });
}

PLATFORM_NO_VPTR_CHECK bool IsOnWindowControls(const QWidget* widget) {
  for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
    if (w->property(kWindowControlsProperty).toBool())
      return true;
  }
  return false;
}

// The widget of the held |window| that |object| is: the window or one of
// its views; null for any other object, a window of its own inside it (the
// dialog, a pop-up) included. Found by comparing pointers only: the
// application's filter sees objects Qt is still making or unmaking, which
// can't be asked anything.
PLATFORM_NO_VPTR_CHECK QWidget* WidgetOfWindow(QWidget* window,
                                               const QObject* object) {
  if (object == window)
    return window;
  for (QWidget* inside : window->findChildren<QWidget*>()) {
    if (static_cast<const QObject*>(inside) == object)
      return inside->window() == window ? inside : nullptr;
  }
  return nullptr;
}

// The newest shown dialog that holds the window |object| is in, if any,
// and the window's widget |object| is.
QWidget* DialogHolding(const QObject* object, QWidget** widget) {
  const std::vector<WindowModalDialog>& dialogs = WindowModalDialogs();
  for (auto entry = dialogs.rbegin(); entry != dialogs.rend(); ++entry) {
    if (!entry->dialog || !entry->window || !entry->dialog->isVisible())
      continue;
    if ((*widget = WidgetOfWindow(entry->window, object)))
      return entry->dialog;
  }
  return nullptr;
}

// Whether the keys are still in |window|.
PLATFORM_NO_VPTR_CHECK bool KeysIn(const QWidget* window) {
  QWidget* focus = QApplication::focusWidget();
  return window && focus && focus->window() == window &&
         focus->isActiveWindow();
}

void BringForward(QWidget* dialog) {
  if (!dialog->isVisible())
    return;
  dialog->raise();
  dialog->activateWindow();
}

// Sees every event of the application while a dialog is modal to a window,
// the web engine's own objects among them.
class WindowInputFilter : public QObject {
 protected:
  PLATFORM_NO_VPTR_CHECK bool eventFilter(QObject* watched,
                                          QEvent* event) override {
    const QEvent::Type type = event->type();
    // A shortcut's override comes first: the window's shortcuts run none
    // while it is held.
    const bool input = type == QEvent::ShortcutOverride || IsUserInput(type);
    if ((!input && type != QEvent::FocusIn) || WindowModalDialogs().empty())
      return false;
    ForgetGone();
    QWidget* widget = nullptr;
    QWidget* dialog = DialogHolding(watched, &widget);
    if (!dialog || IsOnWindowControls(widget))
      return false;
    if (TurnsKeysToHeld(type)) {
      const bool activation = IsActivationFocus(event);
      // Not inside the event: the window may still be becoming active.
      QPointer<QWidget> holding(dialog);
      QPointer<QWidget> window(widget->window());
      QTimer::singleShot(activation ? kActivationSettleMs : 0, dialog,
                         [holding, window, activation]() {
                           if (holding && (!activation || KeysIn(window)))
                             BringForward(holding);
                         });
    }
    if (!input)
      return false;
    // An accepted override runs no shortcut; the key press that follows is
    // taken here too.
    event->setAccepted(type == QEvent::ShortcutOverride);
    return true;
  }
};

void InstallWindowInputFilter() {
  static WindowInputFilter* const filter = [] {
    auto* installed = new WindowInputFilter();
    qApp->installEventFilter(installed);
    return installed;
  }();
  (void)filter;
}

}  // namespace

void MakeModalToWindow(QWidget* dialog, QWidget* window) {
  if (!dialog || !window)
    return;
  window = window->window();
  InstallWindowInputFilter();
  dialog->setWindowModality(Qt::NonModal);
  platform::MarkWindowModalDialog(dialog);
  ForgetGone();
  auto known =
      std::find_if(WindowModalDialogs().begin(), WindowModalDialogs().end(),
                   [dialog](const WindowModalDialog& entry) {
                     return entry.dialog == dialog;
                   });
  if (known != WindowModalDialogs().end()) {
    known->window = window;
    return;
  }
  WindowModalDialogs().push_back({dialog, window});
}

bool IsModalToWindow(const QWidget* dialog) {
  return platform::IsWindowModalDialog(const_cast<QWidget*>(dialog));
}

void MarkAsWindowControls(QWidget* controls) {
  if (controls)
    controls->setProperty(kWindowControlsProperty, true);
}

}  // namespace cefqt
