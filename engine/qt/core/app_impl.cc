// CefInitialize, the main loop and CefShutdown over QApplication.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSurfaceFormat>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/window_attention.h"
#include "downloads/download_staging.h"
#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "include/wrapper/cef_closure_task.h"
#include "page_hooks/periphery_hooks.h"
#include "platform/dialogs.h"
#include "qt/core/chromium_flags.h"
#include "qt/core/command_line_impl.h"
#include "qt/core/engine_application.h"
#include "qt/core/engine_threads.h"
#include "qt/core/layer_hooks.h"
#include "qt/core/single_instance.h"
#include "qt/core/startup_trace.h"

namespace cefqt {
namespace {

struct EngineState {
  bool initialized = false;
  int exit_code = CEF_RESULT_CODE_NORMAL_EXIT;
  CefRefPtr<CefApp> app;
  // The QApplication the engine made (none when the caller had one).
  QPointer<QApplication> created_app;
  std::unique_ptr<SingleInstanceServer> instance_server;
  QEventLoop* run_loop = nullptr;
  bool quit_requested = false;
  bool in_message_loop_work = false;
};

EngineState& State() {
  static EngineState* state = new EngineState();
  return *state;
}

// Storage for the QApplication's arguments, which must outlive it.
int g_qt_argc = 1;
char* g_qt_argv[2] = {nullptr, nullptr};

void ApplyLogSeverity(cef_log_severity_t severity) {
  switch (severity) {
    case LOGSEVERITY_VERBOSE:
      cef::logging::SetMinLogLevel(cef::logging::LOG_VERBOSE);
      break;
    case LOGSEVERITY_WARNING:
      cef::logging::SetMinLogLevel(cef::logging::LOG_WARNING);
      break;
    case LOGSEVERITY_ERROR:
      cef::logging::SetMinLogLevel(cef::logging::LOG_ERROR);
      break;
    case LOGSEVERITY_FATAL:
    case LOGSEVERITY_DISABLE:
      cef::logging::SetMinLogLevel(cef::logging::LOG_FATAL);
      break;
    default:
      cef::logging::SetMinLogLevel(cef::logging::LOG_INFO);
      break;
  }
}

CefRefPtr<CommandLineImpl> BuildCommandLine(const CefMainArgs& args,
                                            const CefSettings& settings) {
  CefRefPtr<CommandLineImpl> command_line = new CommandLineImpl();
  if (settings.command_line_args_disabled) {
    const char* program = args.argc > 0 && args.argv ? args.argv[0] : "";
    command_line->InitFromArgv(1, &program);
  } else {
    command_line->InitFromArgv(args.argc, args.argv);
  }
  return command_line;
}

// Qt WebEngine reports its Chromium switches at start-up, at Qt's info
// level, which is on by default; they include the product's own, so the
// address the browser was started with. The report stays for the verbose
// level, where the log may name addresses. QT_LOGGING_RULES still has the
// last word.
void QuietWebEngineStartupReport(cef_log_severity_t severity) {
  if (severity != LOGSEVERITY_VERBOSE) {
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.webenginecontext.info=false"));
  }
}

// Settings that Chromium takes as switches.
void AppendSettingsSwitches(const CefSettings& settings,
                            CommandLineImpl* command_line) {
  if (!settings.locale.empty() && !command_line->HasSwitch("lang"))
    command_line->AppendSwitchWithValue("lang", settings.locale);
  if (!settings.javascript_flags.empty())
    command_line->AppendSwitchWithValue("js-flags", settings.javascript_flags);
  if (settings.remote_debugging_port > 0 &&
      !command_line->HasSwitch("remote-debugging-port")) {
    command_line->AppendSwitchWithValue(
        "remote-debugging-port",
        std::to_string(settings.remote_debugging_port));
  }
}

// Download staging folders of processes that were killed or crashed.
void RemoveStaleDownloadStagingFolders() {
  RemoveStaleDownloadStaging();
}

// The renderer sandbox stays on; Chromium cannot sandbox a root process.
bool DecideSandboxOff(const CefSettings& settings) {
  if (geteuid() == 0) {
    LOG(WARNING) << "Running as root: the renderer sandbox is turned off "
                    "(Chromium cannot sandbox a process running as root).";
    return true;
  }
  if (settings.no_sandbox) {
    LOG(WARNING) << "CefSettings.no_sandbox is ignored: the renderer sandbox "
                    "stays on.";
  }
  return false;
}

// Qt WebEngine reads its Chromium switches from QTWEBENGINE_CHROMIUM_FLAGS
// when it starts (and then ignores the application's arguments).
void ExportChromiumFlags(const CommandLineImpl& command_line,
                         bool sandbox_off) {
  std::vector<std::string> switches =
      ChromiumSwitchesFromCommandLine(command_line.switches(), sandbox_off);
  for (const std::string& flag : PeripheryChromiumSwitches())
    switches.push_back(flag);
  std::string flags = JoinChromiumFlags(MergeHostResolverRules(switches));
  const char* existing = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  const std::string inherited =
      existing ? FilterInheritedChromiumFlags(existing, geteuid() == 0)
               : std::string();
  if (!inherited.empty())
    flags = inherited + (flags.empty() ? "" : " ") + flags;
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
  if (sandbox_off) {
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  } else if (std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) {
    // Inherited from whoever started us: the sandbox is the engine's call.
    LOG(WARNING) << "QTWEBENGINE_DISABLE_SANDBOX is ignored: the renderer "
                    "sandbox stays on.";
    unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  }
  // Pages build accessibility trees only while assistive technology (or a
  // windowless browser's host) turns accessibility on; without this the
  // engine never builds them on Linux.
  setenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1", 0);
}

// Without the GPU, Chromium composites the pages in software; handing its
// frames to an OpenGL scene graph drawn by a software rasteriser only adds a
// context, buffers and copies to every page view (hundreds of milliseconds
// at start-up). Qt Quick's own software renderer draws them directly. An
// explicit QT_QUICK_BACKEND keeps its say.
void ChooseSceneGraph(bool gpu_disabled) {
  if (gpu_disabled && !qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

// Whether the user's session bus can be reached without starting one: its
// address in the environment, or the bus socket in the runtime folder.
bool SessionBusReachable() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address)
    return true;
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  struct stat bus;
  return runtime_dir && *runtime_dir &&
         stat((std::string(runtime_dir) + "/bus").c_str(), &bus) == 0 &&
         S_ISSOCK(bus.st_mode);
}

// Without a session bus, every D-Bus client in the process (the menu bar's
// global-menu probe, the accessibility bridge, Chromium's own) would have
// D-Bus launch one: a fork of this large process and a wait for it, each
// time, on the UI thread, only to find no desktop service there (a bus
// started that way has none). As browsers do where there is no bus, D-Bus
// is told so. With a session bus nothing changes.
void DisableSessionBusAutolaunch() {
  if (!SessionBusReachable())
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

void EnsureApplication(const CommandLineImpl& command_line) {
  if (QCoreApplication::instance())
    return;
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Only the program name: the product's switches are not Qt's business.
  static std::string program = command_line.argv()[0].empty()
                                   ? std::string("cefqt")
                                   : command_line.argv()[0];
  g_qt_argc = 1;
  g_qt_argv[0] = program.data();
  State().created_app = new EngineApplication(g_qt_argc, g_qt_argv);
}

std::string SingleInstanceKey(const CefSettings& settings) {
  if (!settings.root_cache_path.empty())
    return settings.root_cache_path.ToString();
  if (!settings.cache_path.empty())
    return settings.cache_path.ToString();
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

std::string CurrentFolder() {
  return QDir::currentPath().toStdString();
}

}  // namespace
}  // namespace cefqt

int CefExecuteProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> application,
                      void* windows_sandbox_info) {
  // This executable is only ever the browser process.
  return -1;
}

bool CefInitialize(const CefMainArgs& args,
                   const CefSettings& settings,
                   CefRefPtr<CefApp> application,
                   void* windows_sandbox_info) {
  using namespace cefqt;
  EngineState& state = State();
  if (state.initialized) {
    LOG(ERROR) << "CefInitialize called twice.";
    return false;
  }
  state.exit_code = CEF_RESULT_CODE_NORMAL_EXIT;
  ApplyLogSeverity(settings.log_severity);
  QuietWebEngineStartupReport(settings.log_severity);

  // The application may change the command line before anything reads it.
  CefRefPtr<CommandLineImpl> command_line = BuildCommandLine(args, settings);
  if (command_line->HasSwitch("startup-timeline"))
    EnableStartupTrace();
  StartupTrace("engine initialisation begins");
  if (application)
    application->OnBeforeCommandLineProcessing(CefString(), command_line.get());
  AppendSettingsSwitches(settings, command_line.get());
  CefRefPtr<CefCommandLine> global = command_line->Copy();
  static_cast<CommandLineImpl*>(global.get())->SetReadOnly();
  SetGlobalCommandLine(static_cast<CommandLineImpl*>(global.get()));

  // Custom schemes must be known before the first web engine object.
  BrowserLayerRegisterSchemes(application);
  ChooseSceneGraph(command_line->HasSwitch("disable-gpu"));
  DisableSessionBusAutolaunch();
  EnsureApplication(*command_line);
  StartupTrace("application object made");
  QGuiApplication::setQuitOnLastWindowClosed(false);
  // Read by Qt WebEngine when it starts (the first profile or page), which
  // is later; the other layers' switches may need the application object.
  ExportChromiumFlags(*command_line, DecideSandboxOff(settings));

  const std::string socket_name =
      SingleInstanceSocketName(SingleInstanceKey(settings));
  if (NotifyRunningInstance(socket_name, command_line->argv(),
                            CurrentFolder())) {
    LOG(INFO) << "Another instance is running; it was handed this launch.";
    state.exit_code = CEF_RESULT_CODE_NORMAL_EXIT_PROCESS_NOTIFIED;
    return false;
  }
  state.instance_server =
      std::make_unique<SingleInstanceServer>(application, socket_name);

  state.app = application;
  CefRefPtr<CefBrowserProcessHandler> handler =
      application ? application->GetBrowserProcessHandler() : nullptr;
  SetExternalMessagePump(settings.external_message_pump ? handler : nullptr);
  StartEngineThreads();
  // What killed or crashed processes left; off the UI thread.
  CefPostTask(TID_FILE_BACKGROUND,
              base::BindOnce(&RemoveStaleDownloadStagingFolders));

  // The platform's window messages wait, as the engine's own dialogs do, for
  // the user to be in their window and for the window to ask nothing else.
  platform::SetWindowMessageShower([](cef_window_handle_t message) {
    ShowNoticeWhenItsWindowIsFree(
        static_cast<QDialog*>(static_cast<QWidget*>(message)));
  });
  BrowserLayerInitialize(application, settings);
  state.initialized = true;
  StartupTrace("engine initialised");

  // The context exists now; as CEF does, tell the application before
  // CefInitialize returns.
  if (handler)
    handler->OnContextInitialized();
  return true;
}

int CefGetExitCode() {
  return cefqt::State().exit_code;
}

void CefShutdown() {
  using namespace cefqt;
  EngineState& state = State();
  if (!state.initialized) {
    LOG(WARNING) << "CefShutdown without a successful CefInitialize.";
    return;
  }
  CHECK(CefCurrentlyOn(TID_UI)) << "CefShutdown must run on the UI thread";
  StartupTrace("engine shutdown begins");
  BrowserLayerShutdown();
  StartupTrace("engine shutdown: browser layer down");
  PeripheryShutdown();
  platform::SetWindowMessageShower({});
  state.instance_server.reset();
  StopEngineThreads();
  StartupTrace("engine shutdown: engine threads stopped");
  SetExternalMessagePump(nullptr);
  ClearUiTasks();
  // Let closed windows and pages go before the application does.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  StartupTrace("engine shutdown: closed pages deleted");
  state.app = nullptr;
  state.initialized = false;
  state.quit_requested = false;
  if (state.created_app) {
    delete state.created_app.data();
    state.created_app = nullptr;
  }
  StartupTrace("engine shutdown ends");
}

void CefDoMessageLoopWork() {
  using namespace cefqt;
  EngineState& state = State();
  if (!CefCurrentlyOn(TID_UI)) {
    LOG(ERROR) << "CefDoMessageLoopWork must run on the UI thread.";
    return;
  }
  if (state.in_message_loop_work)
    return;
  state.in_message_loop_work = true;
  const int64_t next_delay_ms = RunUiTasks();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // What was let go at this level with deleteLater() goes now, as CEF's
  // own deferred deletions go in the loop's work. Qt would keep it for an
  // outer event loop, which a loop driven by this call never runs: closed
  // pages' views would stay, and with them their renderer processes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  state.in_message_loop_work = false;
  // Delayed work must not be forgotten by the application's pump.
  if (next_delay_ms >= 0) {
    CefRefPtr<CefBrowserProcessHandler> pump = GetExternalMessagePump();
    if (pump)
      pump->OnScheduleMessagePumpWork(next_delay_ms);
  }
}

void CefRunMessageLoop() {
  using namespace cefqt;
  EngineState& state = State();
  CHECK(CefCurrentlyOn(TID_UI))
      << "CefRunMessageLoop must run on the UI thread";
  if (state.quit_requested) {
    state.quit_requested = false;
    return;
  }
  QEventLoop loop;
  QEventLoop* outer = state.run_loop;
  state.run_loop = &loop;
  loop.exec();
  state.run_loop = outer;
  StartupTrace("message loop ended");
}

void CefQuitMessageLoop() {
  using namespace cefqt;
  if (!CefCurrentlyOn(TID_UI)) {
    // The loop belongs to the UI thread: quit it there.
    CefPostTask(TID_UI, base::BindOnce(&CefQuitMessageLoop));
    return;
  }
  EngineState& state = State();
  StartupTrace("message loop quit asked");
  if (state.run_loop)
    state.run_loop->quit();
  else
    state.quit_requested = true;
}

void CefSetOSModalLoop(bool osModalLoop) {}

void CefEnableHighDPISupport() {}
