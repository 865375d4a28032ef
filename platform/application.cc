#include "platform/application.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMetaObject>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWindow>

#include "platform/dialogs.h"
#include "platform/menu.h"
#include "platform/no_vptr_check.h"

namespace platform {

namespace {

Application* g_application = nullptr;
// The action of the application's quit item.
constexpr char kQuitAction[] = "terminate:";

// The system's quit signals arrive on a socket pair so that they are
// handled on the main thread, outside the signal handler (which only
// writes a byte, as a signal handler may).
int g_signal_fds[2] = {-1, -1};

void OnQuitSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = ::write(g_signal_fds[0], &byte, 1);
}

void InstallQuitSignalHandlers(QObject* parent, Application* app) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_fds) != 0) {
    return;
  }
  auto* notifier =
      new QSocketNotifier(g_signal_fds[1], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [app] {
    char buffer[16];
    [[maybe_unused]] ssize_t ignored =
        ::read(g_signal_fds[1], buffer, sizeof(buffer));
    app->TerminateWithoutAsking();
  });
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    ::sigaction(signal_number, &action, nullptr);
  }
}

// Assistive technology turning on or off is the platform's enhanced user
// interface attribute being set on the application.
class AccessibilityObserver : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool active) override {
    if (Application* app = Application::Shared()) {
      app->AccessibilitySetValue(kEnhancedUserInterfaceAttribute,
                                 active ? 1 : 0);
    }
  }
};

// The menus (|menu| or its submenus) holding an item whose key equivalent
// is |keys|, whatever the item's state.
void CollectMenusWithKeys(Menu* menu,
                          const QKeySequence& keys,
                          std::vector<Menu*>* found) {
  if (!menu) {
    return;
  }
  bool holds = false;
  for (int i = 0; i < menu->NumberOfItems(); ++i) {
    MenuItem* item = menu->ItemAtIndex(i);
    if (item->is_separator()) {
      continue;
    }
    if (item->submenu()) {
      CollectMenusWithKeys(item->submenu(), keys, found);
    } else if (!holds && !item->key_equivalent().empty() &&
               KeyEquivalentOf(item) == keys) {
      holds = true;
      found->push_back(menu);
    }
  }
}

// The item of |menu| (or its submenus) whose key equivalent is |keys| and
// that can be chosen now; a disabled item leaves the key to the window.
MenuItem* FindChoosableItem(Application* app,
                            Menu* menu,
                            const QKeySequence& keys) {
  if (!menu) {
    return nullptr;
  }
  for (int i = 0; i < menu->NumberOfItems(); ++i) {
    MenuItem* item = menu->ItemAtIndex(i);
    if (item->is_separator() || item->hidden()) {
      continue;
    }
    if (item->submenu()) {
      if (MenuItem* found = FindChoosableItem(app, item->submenu(), keys)) {
        return found;
      }
    } else if (!item->key_equivalent().empty() &&
               KeyEquivalentOf(item) == keys && app->ValidateItem(item)) {
      return item;
    }
  }
  return nullptr;
}

// The item that takes |keys| now. The menus that hold such a key are
// brought up to date first, as when they open: their enabled and hidden
// states were set at their last opening, which may be long ago.
MenuItem* FindKeyEquivalent(Application* app,
                            Menu* menu,
                            const QKeySequence& keys) {
  std::vector<Menu*> holders;
  CollectMenusWithKeys(menu, keys, &holders);
  if (holders.empty()) {
    return nullptr;
  }
  for (Menu* holder : holders) {
    holder->Update();
  }
  // The update may have replaced the items that were found.
  return FindChoosableItem(app, menu, keys);
}

// The top-level widget an event for |object| belongs to.
PLATFORM_NO_VPTR_CHECK QWidget* WindowOf(QObject* object) {
  if (object && object->isWidgetType()) {
    return static_cast<QWidget*>(object)->window();
  }
  // Tested here rather than through qobject_cast, whose body in Qt's header
  // would check the object's type.
  if (object && object->isWindowType()) {
    auto* window = static_cast<QWindow*>(object);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->windowHandle() == window) {
        return widget;
      }
    }
  }
  return nullptr;
}

// The application's menu keys act in each of its windows, whether it shows
// the menu bar or not (native and windowless windows show none), as a
// desktop's global menu bar's do; an open popup menu keeps its keys.
bool TakesMenuKeys(QWidget* window) {
  if (!window || !window->isWindow())
    return false;
  if (IsMenuBarWindow(window))
    return true;
  return window->windowType() != Qt::Popup && window->isVisible();
}

// A dialog that holds its parent window: modal in Qt's way, or in the
// engine's, which leaves the window's close button working.
PLATFORM_NO_VPTR_CHECK bool HoldsItsWindow(const QWidget* window) {
  return window->isModal() || IsWindowModalDialog(const_cast<QWidget*>(window));
}

// Key equivalents of the main menu work in every window, before the window
// or page sees the key, as a native menu bar's do (also when the bar is
// exported to a global menu). A key the menu takes
// goes nowhere else, so a key both the menu and the window define acts
// once; a key whose item is disabled goes on to the window.
class KeyEquivalentFilter : public QObject {
 public:
  explicit KeyEquivalentFilter(Application* app) : app_(app) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) {
      auto* key_event = static_cast<QKeyEvent*>(event);
      QWidget* window = WindowOf(watched);
      if (!TakesMenuKeys(window) || Application::HasModalWindow()) {
        return false;
      }
      MenuItem* item =
          FindKeyEquivalent(app_, app_->main_menu(), KeysOf(key_event));
      // A dialog's own keys are its own; other windows keep the menu's. A
      // window that holds its parent as a sheet does (a dialog window with a
      // page) still quits with the application's key, as from any window.
      if (!item ||
          (HoldsItsWindow(window) &&
           (qobject_cast<QDialog*>(window) || item->action() != kQuitAction))) {
        return false;
      }
      // Taken here: no window shortcut runs, and the key press of the same
      // key event is dropped. A held key's repeats choose only an item
      // that repeats; the others' are dropped all the same. A press sent
      // again (keys held for a window) comes with an override of its own,
      // and chose its item already.
      event->accept();
      const TakenKey taken{key_event->key(), key_event->timestamp()};
      const bool chosen_already = swallowed_ && taken.timestamp != 0 &&
                                  swallowed_->key == taken.key &&
                                  swallowed_->timestamp == taken.timestamp;
      swallowed_ = taken;
      if (!chosen_already &&
          (!key_event->isAutoRepeat() || item->auto_repeat())) {
        item->Activate();
      }
      return true;
    }
    if (event->type() == QEvent::KeyPress && swallowed_) {
      // Only that press: one a filter asked before this one took (keys
      // held for the window the item opened) never comes, and the next
      // press of the same key is the user's.
      auto* key_event = static_cast<QKeyEvent*>(event);
      if (key_event->key() == swallowed_->key &&
          key_event->timestamp() == swallowed_->timestamp) {
        swallowed_.reset();
        return true;
      }
    }
    return false;
  }

 private:
  static QKeySequence KeysOf(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(event->key())));
  }

  // The key event whose press the menu took, by key and time stamp.
  struct TakenKey {
    int key;
    quint64 timestamp;
  };

  Application* app_;
  std::optional<TakenKey> swallowed_;
};

}  // namespace

ScopedSendingEvent::ScopedSendingEvent()
    : app_(dynamic_cast<AppProtocol*>(Application::Shared())),
      handling_(app_ && app_->IsHandlingSendEvent()) {
  if (app_) {
    app_->SetHandlingSendEvent(true);
  }
}

ScopedSendingEvent::~ScopedSendingEvent() {
  if (app_) {
    app_->SetHandlingSendEvent(handling_);
  }
}

Application::Application() = default;

Application::~Application() {
  if (key_equivalent_filter_ && QCoreApplication::instance()) {
    QCoreApplication::instance()->removeEventFilter(key_equivalent_filter_);
    delete key_equivalent_filter_;
  }
}

// static
Application* Application::Shared() {
  return g_application;
}

// static
Application* Application::InstallShared(std::unique_ptr<Application> app) {
  if (!g_application) {
    g_application = app.release();
  }
  return g_application;
}

// static
void Application::ReleaseShared() {
  delete g_application;
  g_application = nullptr;
}

void Application::AttachToToolkit() {
  auto* qt_app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (attached_ || !qt_app) {
    return;
  }
  attached_ = true;
  // Ending the desktop session is a quit request; the windows then close
  // in order and the application ends when the last one has gone.
  QObject::connect(qt_app, &QGuiApplication::commitDataRequest, qt_app,
                   [this](QSessionManager&) { Terminate(nullptr); });
  InstallQuitSignalHandlers(qt_app, this);
  InstallKeyEquivalentFilter();
  static AccessibilityObserver observer;
  QAccessible::installActivationObserver(&observer);
}

void Application::InstallKeyEquivalentFilter() {
  QCoreApplication* qt_app = QCoreApplication::instance();
  if (key_equivalent_filter_ || !qt_app) {
    return;
  }
  key_equivalent_filter_ = new KeyEquivalentFilter(this);
  key_equivalent_filter_->setParent(qt_app);
  qt_app->installEventFilter(key_equivalent_filter_);
}

void Application::SendEvent(const std::function<void()>& dispatch) {
  dispatch();
}

void Application::Terminate(void* sender) {
  // A modal dialog (a page's alert, for one) runs a loop of its own, and a
  // page waiting on it could not close: the quit request ends every open
  // dialog and goes on once their loops have returned.
  if (EndModalDialogs()) {
    PerformOnMainThread([this, sender] { ProceedToTerminate(sender); });
    return;
  }
  ProceedToTerminate(sender);
}

void Application::TerminateWithoutAsking() {
  // A dialog's loop of its own (a page's question, for one) would hold the
  // quit until it ends.
  if (EndModalDialogs()) {
    PerformOnMainThread([this] { ProceedToTerminateWithoutAsking(); });
    return;
  }
  ProceedToTerminateWithoutAsking();
}

void Application::ProceedToTerminateWithoutAsking() {
  if (!delegate_ || !delegate_->CloseAllWithoutAsking()) {
    Stop();
  }
}

void Application::ProceedToTerminate(void* sender) {
  if (!delegate_ || delegate_->ApplicationShouldTerminate()) {
    Stop();
  }
}

bool Application::EndModalDialogs() {
  bool ended = false;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (dialog && dialog->isVisible() && dialog->isModal()) {
      dialog->reject();
      ended = true;
    }
  }
  return ended;
}

void Application::AccessibilitySetValue(const std::string& attribute,
                                        int value) {}

bool Application::HandleReopen() {
  if (!delegate_) {
    return true;
  }
  bool has_visible_windows = false;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && !qobject_cast<QMenuBar*>(widget)) {
      has_visible_windows = true;
    }
  }
  return delegate_->ApplicationShouldHandleReopen(has_visible_windows);
}

int Application::Run() {
  if (!QCoreApplication::instance()) {
    return 1;
  }
  return QCoreApplication::exec();
}

void Application::Stop() {
  QCoreApplication::exit(0);
}

void Application::PerformOnMainThread(std::function<void()> task) {
  QCoreApplication* qt_app = QCoreApplication::instance();
  if (!qt_app) {
    return;
  }
  QMetaObject::invokeMethod(qt_app, std::move(task), Qt::QueuedConnection);
}

bool Application::ValidateItem(MenuItem* item) {
  if (!item || item->hidden() || !item->enabled() || item->action().empty()) {
    return false;
  }
  if (item->target()) {
    return item->target()->ValidateMenuItem(item);
  }
  if (item->action() == kQuitAction) {
    return true;
  }
  return !delegate_ || delegate_->ValidateMenuItem(item);
}

// static
bool Application::HasModalWindow() {
  // A window-modal dialog holds only its own window, as a sheet does
  // (WindowHasAttachedSheet); only an application-modal one holds them all.
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [](QWidget* window) {
    return window->isVisible() &&
           window->windowModality() == Qt::ApplicationModal;
  });
}

// static
bool Application::WindowHasAttachedSheet(void* window_handle) {
  auto* window = static_cast<QWidget*>(window_handle);
  if (!window) {
    return false;
  }
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget != window && widget->isVisible() &&
        (widget->windowModality() == Qt::WindowModal ||
         IsWindowModalDialog(widget)) &&
        widget->parentWidget() &&
        widget->parentWidget()->window() == window->window()) {
      return true;
    }
  }
  return false;
}

bool Application::SendAction(const std::string& selector, MenuItem* sender) {
  if (selector.empty()) {
    return false;
  }
  bool handled = false;
  SendEvent([&] {
    if (sender && sender->target()) {
      handled = sender->target()->PerformAction(selector, sender);
      return;
    }
    if (selector == "terminate:") {
      Terminate(sender);
      handled = true;
      return;
    }
    if (delegate_) {
      handled = delegate_->PerformAction(selector, sender);
    }
  });
  return handled;
}

void Application::SetMainMenu(std::unique_ptr<Menu> menu) {
  main_menu_ = std::move(menu);
  if (main_menu_) {
    // The windows' bars follow the main menu's own items; their menus are
    // filled each time they open.
    main_menu_->set_items_changed_callback(
        [this] { PerformOnMainThread(RebuildWindowMenuBars); });
    if (QCoreApplication::instance()) {
      main_menu_->BuildMenuBar();
    }
  }
  RebuildWindowMenuBars();
}

}  // namespace platform
