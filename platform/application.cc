#include "platform/application.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QMenuBar>
#include <QMetaObject>
#include <QSessionManager>
#include <QSocketNotifier>

#include "platform/menu.h"

namespace platform {

namespace {

Application* g_application = nullptr;

// Desktop quit signals arrive on a socket pair so that they are handled on
// the main thread, outside the signal handler.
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
    app->Terminate(nullptr);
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

Application::~Application() = default;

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
  static AccessibilityObserver observer;
  QAccessible::installActivationObserver(&observer);
}

void Application::SendEvent(const std::function<void()>& dispatch) {
  dispatch();
}

void Application::Terminate(void* sender) {
  if (!delegate_ || delegate_->ApplicationShouldTerminate()) {
    Stop();
  }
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
  if (main_menu_ && QCoreApplication::instance()) {
    main_menu_->BuildMenuBar();
  }
}

}  // namespace platform
