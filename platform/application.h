// The application object of the desktop platform: one per process, created
// before the toolkit is initialised and attached to it afterwards. It plays
// the part of the macOS shared application: it owns the main menu, routes
// menu actions, turns desktop quit requests into Terminate(), reports
// assistive technology turning on or off, and runs or stops the toolkit's
// event loop.

#ifndef PENNYLOOM_PLATFORM_APPLICATION_H_
#define PENNYLOOM_PLATFORM_APPLICATION_H_

#include <functional>
#include <memory>
#include <string>

class QObject;

namespace platform {

class Menu;
class MenuItem;

// Accessibility attribute that assistive technology sets on the application.
inline constexpr char kEnhancedUserInterfaceAttribute[] =
    "AXEnhancedUserInterface";

// What the application asks of its delegate.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;

  // Whether the application may end now.
  virtual bool ApplicationShouldTerminate() { return true; }

  // The system ends the application (a logout, a shutdown, a kill): true
  // when the delegate closes every window at once, asking no one, and the
  // application ends once they have gone; false stops the event loop now.
  virtual bool CloseAllWithoutAsking() { return false; }

  // The user asked to reopen the application (for example by launching it
  // from the desktop again). True lets the platform do its default work.
  virtual bool ApplicationShouldHandleReopen(bool has_visible_windows) {
    return true;
  }

  virtual bool ApplicationSupportsSecureRestorableState() { return false; }

  // A menu action without a target of its own. |selector| names the action
  // ("menuTestsSetFPS:"). Returns true when the delegate handled it.
  virtual bool PerformAction(const std::string& selector, MenuItem* sender) {
    return false;
  }

  // Whether an item without a target of its own can be chosen now.
  virtual bool ValidateMenuItem(MenuItem* item) { return true; }
};

// The two accessors the embedding engine expects of the application object
// to know whether an event is being dispatched.
class AppProtocol {
 public:
  virtual ~AppProtocol() = default;
  virtual bool IsHandlingSendEvent() const = 0;
  virtual void SetHandlingSendEvent(bool handling_send_event) = 0;
};

// Sets the sending-event flag for its lifetime and restores the earlier
// value when it ends.
class ScopedSendingEvent {
 public:
  ScopedSendingEvent();
  ~ScopedSendingEvent();
  ScopedSendingEvent(const ScopedSendingEvent&) = delete;
  ScopedSendingEvent& operator=(const ScopedSendingEvent&) = delete;

 private:
  AppProtocol* app_;
  bool handling_;
};

class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The process's application object, or null before one was installed.
  static Application* Shared();

  // Installs |app| as the process's application object unless one exists;
  // returns the installed object.
  static Application* InstallShared(std::unique_ptr<Application> app);

  // Destroys the process's application object (at the end of the process).
  static void ReleaseShared();

  // Connects to the toolkit's application once it exists: the desktop
  // session's end reaches Terminate(), the system's quit signals (SIGTERM,
  // SIGINT, SIGHUP) reach TerminateWithoutAsking() and assistive technology
  // reaches AccessibilitySetValue(). Idempotent.
  void AttachToToolkit();

  // Makes the main menu's key equivalents work in every window (part of
  // AttachToToolkit). Idempotent.
  void InstallKeyEquivalentFilter();

  void set_delegate(ApplicationDelegate* delegate) { delegate_ = delegate; }
  ApplicationDelegate* delegate() const { return delegate_; }

  // Dispatches one event (here: a menu action) inside a ScopedSendingEvent.
  virtual void SendEvent(const std::function<void()>& dispatch);

  // A request to end the application. The platform's own behaviour asks the
  // delegate and stops the event loop when it agrees.
  virtual void Terminate(void* sender);

  // The system ends the application (a logout, a shutdown, a kill): every
  // open dialog ends, and the delegate closes every window without asking
  // anyone (CloseAllWithoutAsking), or the event loop stops.
  void TerminateWithoutAsking();

  // Sets an accessibility attribute of the application. |value| is the
  // attribute's integer value.
  virtual void AccessibilitySetValue(const std::string& attribute, int value);

  // A reopen request (the application was launched again). Returns what the
  // delegate answered.
  bool HandleReopen();

  // Runs the toolkit's event loop until Stop(); returns its exit code.
  int Run();
  void Stop();

  // Queues |task| on the main thread; it runs once the event loop runs.
  void PerformOnMainThread(std::function<void()> task);

  // Routes a menu action: the item's own target, else this object (for
  // "terminate:"), else the delegate. Returns true when someone handled it.
  bool SendAction(const std::string& selector, MenuItem* sender);

  // Whether |item| can be chosen now: shown, enabled, and accepted by its
  // target (or the delegate for an item without one).
  bool ValidateItem(MenuItem* item);

  // Whether an application-modal window is up: one that holds every window,
  // unlike a window-modal dialog, which holds only its own.
  static bool HasModalWindow();
  // Whether a window-modal dialog is attached to the top-level window
  // |window_handle|.
  static bool WindowHasAttachedSheet(void* window_handle);

  // The main menu (menu bar). Setting one builds it into the toolkit.
  void SetMainMenu(std::unique_ptr<Menu> menu);
  Menu* main_menu() const { return main_menu_.get(); }

 private:
  // Rejects every open modal dialog; true when there was one.
  static bool EndModalDialogs();
  // Asks the delegate and stops when it agrees.
  void ProceedToTerminate(void* sender);
  void ProceedToTerminateWithoutAsking();

  ApplicationDelegate* delegate_ = nullptr;
  std::unique_ptr<Menu> main_menu_;
  bool attached_ = false;
  // Runs the main menu's key equivalents; owned by the toolkit's
  // application once attached.
  QObject* key_equivalent_filter_ = nullptr;
};

}  // namespace platform

#endif  // PENNYLOOM_PLATFORM_APPLICATION_H_
