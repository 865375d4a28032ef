// The program's entry point, its application object and the application
// delegate that builds the menu bar and the first window.

#include <memory>
#include <string>

#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "include/wrapper/cef_library_loader.h"
#include "pennyloom/browser/app/client_app_delegates_browser.h"
#include "pennyloom/browser/app/main_context_impl.h"
#include "pennyloom/browser/app/product_startup.h"
#include "pennyloom/browser/commands/menu_bar_commands.h"
#include "pennyloom/browser/menus/browser_menus.h"
#include "pennyloom/browser/menus/client_app_menu_delegate.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "platform/application.h"
#include "platform/menu.h"
#include "shared/browser/client_app_browser.h"
#include "shared/browser/main_message_loop_external_pump.h"
#include "shared/browser/main_message_loop_std.h"
#include "shared/browser/resource_util.h"
#include "shared/common/client_app.h"

namespace {

const char kMainMenuName[] = "MainMenu";

std::string MenuActionOf(client::commands::CommandId id) {
  const client::commands::Command* command = client::commands::FindCommand(id);
  return command ? std::string(command->menu_action) : std::string();
}

// Removes the item of the command |id| from |menu|.
void RemoveMenuItem(platform::Menu* menu, client::commands::CommandId id) {
  platform::RemoveMenuItem(menu, MenuActionOf(id));
}

class ClientApplication;

// Starts the application inside the main loop, answers quit, reopen and
// accessibility requests; its menu part is the target of the menu bar.
class ClientAppDelegate : public client::ClientAppMenuDelegate {
 public:
  explicit ClientAppDelegate(bool with_osr) : with_osr_(with_osr) {}

  // Builds the menu bar and the first window; once, on the main thread,
  // when the loop runs.
  void CreateApplication();

  // Closes every window without force; the application ends when the last
  // one has gone.
  void TryToTerminateApplication(ClientApplication* app) {
    client::MainContext::Get()->GetRootWindowManager()->CloseAllWindows(false);
  }

  // Assistive technology turned on or off.
  void EnableAccessibility(bool enable) {
    CefRefPtr<CefBrowser> browser = GetActiveBrowser();
    if (browser) {
      browser->GetHost()->SetAccessibilityState(enable ? STATE_ENABLED
                                                       : STATE_DISABLED);
    }
  }

  // platform::ApplicationDelegate:
  bool ApplicationShouldTerminate() override { return true; }

  // A logout, a shutdown or a kill asks no page: every window closes at
  // once, and the application ends as after the last window closed, keeping
  // the writes that still wait.
  bool CloseAllWithoutAsking() override {
    client::RootWindowManager* windows =
        client::MainContext::Get()->GetRootWindowManager();
    if (windows->GetRootWindows().empty()) {
      return false;
    }
    windows->CloseAllWindows(true);
    return true;
  }

  bool ApplicationShouldHandleReopen(bool has_visible_windows) override {
    if (auto root_window = GetActiveRootWindow()) {
      root_window->Show(client::RootWindow::ShowNormal);
    }
    return false;
  }

  bool ApplicationSupportsSecureRestorableState() override { return true; }

 private:
  void AdjustViewMenu();
  void AdjustTestsMenu();

  const bool with_osr_;
};

// The application object: keeps the sending-event flag, turns quit
// requests into a close of every window, and passes assistive technology's
// requests to the delegate.
class ClientApplication : public platform::Application,
                          public platform::AppProtocol {
 public:
  // The process's application object, created on first use.
  static platform::Application* SharedApplication() {
    return platform::Application::InstallShared(
        std::make_unique<ClientApplication>());
  }

  // platform::AppProtocol:
  bool IsHandlingSendEvent() const override { return handling_send_event_; }
  void SetHandlingSendEvent(bool handling_send_event) override {
    handling_send_event_ = handling_send_event;
  }

  // platform::Application:
  void SendEvent(const std::function<void()>& dispatch) override {
    platform::ScopedSendingEvent sending_event_scoper;
    platform::Application::SendEvent(dispatch);
  }

  // The application never ends here: it ends when the last window has
  // closed and the main loop returns.
  void Terminate(void* sender) override {
    if (auto* delegate = dynamic_cast<ClientAppDelegate*>(this->delegate())) {
      delegate->TryToTerminateApplication(this);
    }
  }

  void AccessibilitySetValue(const std::string& attribute, int value) override {
    if (attribute == platform::kEnhancedUserInterfaceAttribute) {
      if (auto* delegate = dynamic_cast<ClientAppDelegate*>(this->delegate())) {
        delegate->EnableAccessibility(value == 1);
      }
    }
    platform::Application::AccessibilitySetValue(attribute, value);
  }

 private:
  bool handling_send_event_ = false;
};

void ClientAppDelegate::CreateApplication() {
  std::string resource_dir;
  if (!client::GetResourceDir(resource_dir) ||
      !platform::LoadMenuDefinitionNamed(kMainMenuName, resource_dir,
                                         client::commands::LookUpMenuCommand)) {
    LOG(WARNING) << "The menu bar could not be built.";
  }

  client::menus::AddBrowserMenus();

  if (platform::Menu* main_menu =
          platform::Application::Shared()->main_menu()) {
    if (platform::MenuItem* item =
            main_menu->ItemWithTag(client::commands::kMenuTagRemoved)) {
      main_menu->RemoveItem(item);
    }
  }

  AdjustViewMenu();

  platform::Application::Shared()->set_delegate(this);

  AdjustTestsMenu();

  auto config = std::make_unique<client::RootWindowConfig>();
  config->with_osr = with_osr_;
  client::MainContext::Get()->GetRootWindowManager()->CreateRootWindow(
      std::move(config));
}

void ClientAppDelegate::AdjustViewMenu() {
  platform::MenuItem* item =
      platform::GetMenuBarMenuWithTag(client::commands::kMenuTagView);
  if (!item || !item->submenu()) {
    return;
  }
  platform::Menu* view_menu = item->submenu();
  view_menu->set_delegate(this);
  view_menu->AddSeparator();
  platform::MenuItem* toggle_sidebar = client::commands::AddMenuBarItem(
      view_menu, client::commands::kToggleSidebar);
  toggle_sidebar->set_target(this);
}

void ClientAppDelegate::AdjustTestsMenu() {
  platform::MenuItem* item =
      platform::GetMenuBarMenuWithTag(client::commands::kMenuTagTests);
  if (!item) {
    return;
  }
  platform::Menu* tests_menu = item->submenu();
  if (!with_osr_) {
    RemoveMenuItem(tests_menu, client::commands::kTestSetFrameRate);
    RemoveMenuItem(tests_menu, client::commands::kTestSetScaleFactor);
  }
  if (!client::MainContext::Get()->UseViewsGlobal()) {
    RemoveMenuItem(tests_menu, client::commands::kTestDialogWindow);
  }
}

int RunMain(int argc, char* argv[]) {
  CefScopedLibraryLoader library_loader;
  if (!library_loader.LoadInMain()) {
    return 1;
  }

  CefMainArgs main_args(argc, argv);

  platform::Application* application = ClientApplication::SharedApplication();
  CHECK(dynamic_cast<ClientApplication*>(application));

  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(argc, argv);

  // Only the browser process gets an application object.
  CefRefPtr<CefApp> app;
  if (client::ClientApp::GetProcessType(command_line) ==
      client::ClientApp::BrowserProcess) {
    app = client::CreateClientAppBrowser();
  }

  auto context = std::make_unique<client::MainContextImpl>(
      command_line, /*terminate_when_all_windows_closed=*/true);

  CefSettings settings;
  // The renderer sandbox stays on; the engine turns it off only where it
  // cannot work (running as root), with a warning.
  settings.no_sandbox = false;
  context->PopulateSettings(&settings);

  std::unique_ptr<client::MainMessageLoop> message_loop;
  if (settings.external_message_pump) {
    message_loop = client::MainMessageLoopExternalPump::Create();
  } else {
    message_loop = std::make_unique<client::MainMessageLoopStd>();
  }

  if (!context->Initialize(main_args, settings, app, nullptr)) {
    message_loop.reset();
    context.reset();
    app = nullptr;
    command_line = nullptr;
    platform::Application::ReleaseShared();
    return CefGetExitCode();
  }

  client::product_startup::RegisterSchemeHandlers();

  auto delegate = std::make_unique<ClientAppDelegate>(
      settings.windowless_rendering_enabled != 0);
  application->AttachToToolkit();
  application->set_delegate(delegate.get());
  ClientAppDelegate* raw_delegate = delegate.get();
  application->PerformOnMainThread(
      [raw_delegate] { raw_delegate->CreateApplication(); });

  const int result = message_loop->Run();

  // The menu bar's Qt objects go before the engine takes the toolkit down.
  application->SetMainMenu(nullptr);
  context->Shutdown();

  application->set_delegate(nullptr);
  delegate.reset();
  message_loop.reset();
  context.reset();
  app = nullptr;
  command_line = nullptr;
  platform::Application::ReleaseShared();

  return result;
}

}  // namespace

int main(int argc, char* argv[]) {
  return RunMain(argc, argv);
}
