// Runs the engine tests inside one engine: a small application registers the
// test schemes and a global preference, the pages are served from memory.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "include/cef_app.h"
#include "include/cef_browser_process_handler.h"
#include "include/cef_preference.h"
#include "include/cef_scheme.h"
#include "preference_child.h"

namespace {

// Held by app in main until after shutdown. It is its own browser process handler, so both roles
// share one reference count.
class TestApp : public CefApp, public CefBrowserProcessHandler {
 public:
  void OnRegisterCustomSchemes(
      CefRawPtr<CefSchemeRegistrar> registrar) override {
    const int options = CEF_SCHEME_OPTION_STANDARD | CEF_SCHEME_OPTION_SECURE |
                        CEF_SCHEME_OPTION_CORS_ENABLED;
    registrar->AddCustomScheme(engine_test::kScheme, options);
    registrar->AddCustomScheme(engine_test::kOtherScheme, options);
  }
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }
  void OnRegisterCustomPreferences(
      cef_preferences_type_t type,
      CefRawPtr<CefPreferenceRegistrar> registrar) override {
    // The request context preference defaults to the integer 1; any other type falls through to
    // the string "unset".
    if (type == CEF_PREFERENCES_TYPE_REQUEST_CONTEXT) {
      CefRefPtr<CefValue> value = CefValue::Create();
      value->SetInt(1);
      registrar->AddPreference(engine_test::kContextPreference, value);
      return;
    }
    CefRefPtr<CefValue> value = CefValue::Create();
    value->SetString("unset");
    registrar->AddPreference(engine_test::kTestPreference, value);
  }

 private:
  IMPLEMENT_REFCOUNTING(TestApp);
};

}  // namespace

int main(int argc, char** argv) {
  // A child run for the preference test: set or read, then exit.
  std::string child_mode, child_folder, child_value;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    // Each offset is the length of its prefix: "--pref-child=" has 13 characters, so
    // "--pref-child=set" leaves "set". Matched arguments stay out of args and reach neither gtest
    // nor the engine.
    if (arg.rfind("--pref-child=", 0) == 0)
      child_mode = arg.substr(13);
    else if (arg.rfind("--pref-folder=", 0) == 0)
      child_folder = arg.substr(14);
    else if (arg.rfind("--pref-value=", 0) == 0)
      child_value = arg.substr(13);
    else
      args.push_back(argv[i]);
  }
  static char disable_gpu[] = "--disable-gpu";
  args.push_back(disable_gpu);
  // Counted before the null terminator is added, so args[engine_argc] is null as for a real argv.
  // InitGoogleTest then lowers the count by the flags it takes.
  int engine_argc = static_cast<int>(args.size());
  args.push_back(nullptr);

  if (child_mode.empty())
    ::testing::InitGoogleTest(&engine_argc, args.data());

  // Declared before the engine starts, so the folder is removed only when main returns, after
  // CefShutdown.
  QTemporaryDir scratch;
  CefSettings settings;
  settings.no_sandbox = true;
  const std::string root =
      child_folder.empty() ? scratch.path().toStdString() : child_folder;
  CefString(&settings.root_cache_path) = root;
  CefMainArgs main_args(engine_argc, args.data());
  CefRefPtr<TestApp> app = new TestApp();
  if (!CefInitialize(main_args, settings, app.get(), nullptr))
    return 2;
  // Both schemes read the same Pages() store, so a page put as "framed/f.html" can be loaded
  // through enginetestalt.
  CefRegisterSchemeHandlerFactory(engine_test::kScheme, "",
                                  engine_test::Pages().get());
  CefRegisterSchemeHandlerFactory(engine_test::kOtherScheme, "",
                                  engine_test::Pages().get());

  int result = 0;
  if (!child_mode.empty())
    result = engine_test::RunPreferenceChild(child_mode, child_value);
  else
    result = RUN_ALL_TESTS();
  CefShutdown();
  return result;
}
