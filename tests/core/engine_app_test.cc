// The engine's main loop, external message pump, second-launch hand-over and
// the switches handed to Chromium.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "include/base/cef_bind.h"
#include "include/cef_app.h"
#include "include/wrapper/cef_closure_task.h"
#include "qt/core/chromium_flags.h"
#include "qt/core/engine_threads.h"
#include "qt/core/single_instance.h"
#include "tests/core/engine_test_util.h"

namespace {

using engine_test::RunLoop;

// These tests drive the engine's UI task queue, the socket hand-over from a second launch to the
// running instance, and the filters that decide which switches Chromium gets. PumpRecorder stands
// in as the application: it records the delays the pump is asked for and what a relaunch delivers.
// The socket server is served by the test thread's own loop, so real launches are sent from a
// second thread while a RunLoop runs here. Tests that depend on environment variables set them
// through ScopedEnv, which restores them in reverse order.
TEST(EngineAppTest, RunMessageLoopUntilQuit) {
  bool ran = false;
  CefPostTask(TID_UI, base::BindOnce([&] {
                ran = true;
                CefQuitMessageLoop();
              }));
  CefRunMessageLoop();
  EXPECT_TRUE(ran);
  // A quit that comes before the loop runs ends the next run at once.
  CefQuitMessageLoop();
  // No task is posted for this run, so it returns only because the earlier quit was remembered; if
  // that quit were lost, the test would hang here.
  CefRunMessageLoop();
}

class PumpRecorder : public CefApp, public CefBrowserProcessHandler {
 public:
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }
  // The pump test also posts from a second thread, so the list is written and copied out under
  // lock_.
  void OnScheduleMessagePumpWork(int64_t delay_ms) override {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(delay_ms);
  }
  // Stores the url switch and the folder before Quit, so both are ready once the waiting RunLoop
  // returns. Returning true reports the relaunch as handled.
  bool OnAlreadyRunningAppRelaunch(
      CefRefPtr<CefCommandLine> command_line,
      const CefString& current_directory) override {
    relaunch_url_ = command_line->GetSwitchValue("url");
    relaunch_folder_ = current_directory;
    if (relaunched_)
      relaunched_->Quit();
    return true;
  }

  std::vector<int64_t> requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
  }

  // Not owned. It is set before the second launch starts and points at a loop on the test's stack;
  // while it is null, a relaunch is recorded without ending any loop.
  RunLoop* relaunched_ = nullptr;
  std::string relaunch_url_;
  std::string relaunch_folder_;

 private:
  std::mutex lock_;
  std::vector<int64_t> requests_;
  IMPLEMENT_REFCOUNTING(PumpRecorder);
};

// Hands the UI task queue to |pump| for the scope, then back to Qt's loop.
class ScopedExternalPump {
 public:
  explicit ScopedExternalPump(CefRefPtr<CefBrowserProcessHandler> pump) {
    cefqt::SetExternalMessagePump(pump);
  }
  // Detaches the pump first, then empties the queue, so that tasks still waiting, such as the pump
  // test's 250 ms one, don't carry over into later tests.
  ~ScopedExternalPump() {
    cefqt::SetExternalMessagePump(nullptr);
    cefqt::ClearUiTasks();
  }
};

TEST(EngineAppTest, ExternalPumpIsAskedForWorkAndRunsTheTasks) {
  CefRefPtr<PumpRecorder> app = new PumpRecorder();
  // Declared after app, so it is destroyed first and the pump is detached while the recorder still
  // has its reference.
  ScopedExternalPump external_pump(app.get());
  bool ran = false;
  CefPostTask(TID_UI, base::BindOnce([&] { ran = true; }));
  CefPostDelayedTask(TID_UI, base::BindOnce([] {}), 250);
  std::thread poster([] { CefPostTask(TID_UI, base::BindOnce([] {})); });
  // Joining before the check fixes the order of the requests: the thread's post is always the
  // third.
  poster.join();
  // Each post makes one request with its own delay: 0 for the immediate task, 250 for the delayed
  // one, 0 for the one from the other thread.
  EXPECT_EQ((std::vector<int64_t>{0, 250, 0}), app->requests());

  // Nothing runs until the application's pump does the work.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
  CefDoMessageLoopWork();
  EXPECT_TRUE(ran);
  // The delayed task is still waiting: the pump is told when it is due.
  const std::vector<int64_t> requests = app->requests();
  // The work call adds a fourth request, holding the time left and not the full delay: if 10 ms
  // have passed, it is about 240.
  ASSERT_EQ(4u, requests.size());
  EXPECT_GT(requests.back(), 0);
  EXPECT_LE(requests.back(), 250);
}

TEST(EngineAppTest, SecondLaunchReachesTheRunningInstance) {
  QTemporaryDir key;
  // The temporary folder's path serves as a key of this test's own, so the socket name doesn't
  // meet that of another instance.
  const std::string name =
      cefqt::SingleInstanceSocketName(key.path().toStdString());
  CefRefPtr<PumpRecorder> app = new PumpRecorder();
  RunLoop relaunched;
  app->relaunched_ = &relaunched;
  cefqt::SingleInstanceServer server(app.get(), name);
  ASSERT_TRUE(server.listening());

  std::atomic<bool> notified{false};
  // The launch needs a thread of its own because this one has to run the loop that answers it.
  std::thread second_launch([&] {
    notified = cefqt::NotifyRunningInstance(
        name, {"prog", "--url=https://example.com/", "--use-views"},
        "/work/dir");
  });
  ASSERT_TRUE(relaunched.Run());
  // The result is written when the notify call returns, which can be after the loop has quit, so
  // the thread is joined before it is read.
  second_launch.join();
  EXPECT_TRUE(notified);
  EXPECT_EQ("https://example.com/", app->relaunch_url_);
  EXPECT_EQ("/work/dir", app->relaunch_folder_);

  // Without a running instance there is nobody to notify.
  const std::string other = cefqt::SingleInstanceSocketName("unused key");
  EXPECT_FALSE(cefqt::NotifyRunningInstance(other, {"prog"}, "/"));
}

// A connection to |name| that says nothing; -1 when it can't connect.
int ConnectSilently(const std::string& name) {
  // The zeroed address supplies the NUL that ends the path, which requires name to be shorter than
  // sun_path. On failure the descriptor is closed here; on success the caller owns it.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, name.c_str(), name.size());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) !=
      0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether the other end closed |fd|.
bool ClosedByPeer(int fd) {
  char byte;
  // A return of 0 means the peer closed in order. An open but silent connection gives -1 at once
  // because of MSG_DONTWAIT, and so counts as not closed.
  return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST(EngineAppTest, SilentConnectionsAreCappedAndDropped) {
  QTemporaryDir key;
  const std::string name =
      cefqt::SingleInstanceSocketName(key.path().toStdString());
  CefRefPtr<PumpRecorder> app = new PumpRecorder();
  cefqt::SingleInstanceServer server(app.get(), name);
  ASSERT_TRUE(server.listening());

  // Far more than a launch needs (within the listen backlog, so that no
  // connect blocks this thread, which serves them), none saying anything.
  std::vector<int> silent;
  for (int i = 0; i < 20; ++i) {
    const int fd = ConnectSilently(name);
    ASSERT_GE(fd, 0);
    silent.push_back(fd);
  }
  RunLoop all_dropped;
  QTimer poll;
  // The timer fires in the same loop that serves the socket, so the server gets its turns between
  // checks. One connection still open out of the 20 postpones the quit to a later tick.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (int fd : silent) {
      if (!ClosedByPeer(fd))
        return;
    }
    all_dropped.Quit();
  });
  poll.start(50);
  EXPECT_TRUE(all_dropped.Run());
  // The timer must stop before the descriptors are closed, or a tick in the later loop would probe
  // numbers that are closed or already reused.
  poll.stop();
  for (int fd : silent)
    close(fd);

  // The socket still takes a real launch afterwards.
  RunLoop relaunched;
  app->relaunched_ = &relaunched;
  std::atomic<bool> notified{false};
  std::thread second_launch([&] {
    notified = cefqt::NotifyRunningInstance(
        name, {"prog", "--url=https://example.com/after"}, "/");
  });
  EXPECT_TRUE(relaunched.Run());
  second_launch.join();
  EXPECT_TRUE(notified);
  EXPECT_EQ("https://example.com/after", app->relaunch_url_);
}

// Sets an environment variable (or unsets it, for null) for one scope.
class ScopedEnv {
 public:
  // The old value is copied because setenv may invalidate the pointer getenv returned. The name is
  // kept only as a pointer and must outlive the scope; the callers pass literals.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_)
      old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  // Tells a variable that was set to an empty string from one that was not set, since old_ is
  // empty in both cases.
  bool had_ = false;
  std::string old_;
};

// Keeps only the permission bits, so a folder's 040700 becomes 0700. If stat fails, the zeroed
// struct gives 0, which no caller expects.
mode_t FolderMode(const std::string& path) {
  struct stat info = {};
  stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(EngineAppTest, InstanceSocketLivesInAFolderOnlyTheUserEnters) {
  QTemporaryDir home;
  QTemporaryDir open_runtime;
  ASSERT_EQ(0, chmod(open_runtime.path().toUtf8().constData(), 0755));
  ScopedEnv home_env("HOME", home.path().toUtf8().constData());
  // With this unset, the cache folder is looked for under HOME, which points at the temporary
  // home.
  ScopedEnv cache_env("XDG_CACHE_HOME", nullptr);
  const std::string expected_folder =
      home.path().toStdString() + "/.cache/cefqt-instances";
  // No runtime folder, or one that others may enter: the user's cache.
  const std::string open_path = open_runtime.path().toStdString();
  for (const char* runtime :
       {static_cast<const char*>(nullptr), open_path.c_str()}) {
    ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime);
    const std::string name = cefqt::SingleInstanceSocketName("key");
    EXPECT_EQ(expected_folder,
              std::filesystem::path(name).parent_path().string());
    // The home folder starts out empty, so asking for the socket name must itself have created
    // this folder, with access for its owner alone.
    EXPECT_EQ(0700u, FolderMode(expected_folder));
  }
  // A private runtime folder is used as it is.
  QTemporaryDir runtime;
  ASSERT_EQ(0, chmod(runtime.path().toUtf8().constData(), 0700));
  ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData());
  EXPECT_EQ(runtime.path().toStdString(),
            std::filesystem::path(cefqt::SingleInstanceSocketName("key"))
                .parent_path()
                .string());
}

TEST(EngineAppTest, SocketsOfInstancesThatAreGoneAreRemoved) {
  QTemporaryDir runtime;
  ASSERT_EQ(0, chmod(runtime.path().toUtf8().constData(), 0700));
  ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData());
  const std::string folder = runtime.path().toStdString();
  // A socket whose instance died: bound, never listened to again.
  const std::string dead = folder + "/cefqt-dead";
  // Binding creates the socket file, and closing the descriptor doesn't remove it. That leaves
  // what a crashed instance leaves: a path where connections are refused.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, dead.c_str(), dead.size());
  ASSERT_EQ(0,
            bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
  close(fd);
  // The counterpart that must survive: a socket in the same folder that something still listens
  // on.
  QLocalServer live;
  ASSERT_TRUE(live.listen(QString::fromStdString(folder + "/cefqt-live")));

  CefRefPtr<PumpRecorder> app = new PumpRecorder();
  cefqt::SingleInstanceServer server(app.get(),
                                     cefqt::SingleInstanceSocketName("key"));
  ASSERT_TRUE(server.listening());
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_TRUE(std::filesystem::exists(folder + "/cefqt-live"));
}

TEST(EngineAppTest, LaunchMessagesAreChecked) {
  std::vector<std::string> argv;
  std::string cwd;
  // The second argument holds both quotes and a space, so the round trip shows that encoding
  // escapes them and keeps argument boundaries.
  const std::string message =
      cefqt::EncodeLaunchMessage({"prog", "--a=\"x y\""}, "/home/u");
  ASSERT_TRUE(cefqt::DecodeLaunchMessage(message, &argv, &cwd));
  EXPECT_EQ((std::vector<std::string>{"prog", "--a=\"x y\""}), argv);
  EXPECT_EQ("/home/u", cwd);
  // In order: no text, an array instead of an object, argv as a string, an empty argv, an argument
  // that isn't a string, and a missing cwd.
  const char* kBad[] = {"",
                        "[]",
                        "{\"argv\": \"x\", \"cwd\": \"/\"}",
                        "{\"argv\": [], \"cwd\": \"/\"}",
                        "{\"argv\": [1], \"cwd\": \"/\"}",
                        "{\"argv\": [\"p\"]}"};
  for (const char* bad : kBad) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(cefqt::DecodeLaunchMessage(bad, &argv, &cwd));
  }
}

TEST(EngineAppTest, SwitchesHandedToChromium) {
  // The flags are expected in name order, which is the map's own order and not the order written
  // in a case: off-screen-rendering-enabled is listed first below but comes out third.
  struct Case {
    std::map<std::string, std::string> switches;
    bool sandbox_off;
    std::string flags;
  };
  const Case kCases[] = {
      {{{"disable-gpu", ""}, {"enable-features", "OverlayScrollbar"}},
       false,
       "--disable-gpu --enable-features=OverlayScrollbar"},
      {{{"off-screen-rendering-enabled", ""},
        {"disable-gpu", ""},
        {"disable-gpu-compositing", ""},
        {"use-mock-keychain", ""}},
       false,
       "--disable-gpu --disable-gpu-compositing --off-screen-rendering-enabled "
       "--use-mock-keychain"},
      // The sandbox is the engine's decision, never a switch's.
      {{{"no-sandbox", ""}, {"lang", "de"}}, false, "--lang=de"},
      {{{"lang", "de"}}, true, "--lang=de --no-sandbox"},
      // Switches that weaken security or run commands are not passed.
      {{{"disable-web-security", ""}, {"renderer-cmd-prefix", "gdb"}},
       false,
       ""},
      // Values with spaces are quoted; quotes cannot be passed safely.
      {{{"host-resolver-rules", "MAP tests 127.0.0.1:1"}, {"bad", "a\"b"}},
       false,
       "--host-resolver-rules=\"MAP tests 127.0.0.1:1\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(c.flags,
              cefqt::JoinChromiumFlags(cefqt::ChromiumSwitchesFromCommandLine(
                  c.switches, c.sandbox_off)));
  }
}

// Rules given on the command line and the engine's own both stay: Chromium
// keeps only the last of a repeated switch.
TEST(EngineAppTest, HostResolverRulesAreJoinedIntoOneSwitch) {
  // The joined switch takes the place of the first one and separates the rules with a comma and a
  // space. The empty value adds no rule and no stray comma, and the other switches keep their
  // order.
  EXPECT_EQ((std::vector<std::string>{
                "--lang=de", "--host-resolver-rules=MAP a 127.0.0.1:1, MAP b c",
                "--disable-gpu"}),
            cefqt::MergeHostResolverRules(
                {"--lang=de", "--host-resolver-rules=MAP a 127.0.0.1:1",
                 "--disable-gpu",
                 "--host-resolver-rules=", "--host-resolver-rules=MAP b c"}));
  // Without any rules, no empty switch is added.
  EXPECT_EQ((std::vector<std::string>{"--lang=de"}),
            cefqt::MergeHostResolverRules({"--lang=de"}));
}

TEST(EngineAppTest, InheritedFlagsLoseSandboxSwitchesUnlessRoot) {
  struct Case {
    const char* inherited;
    bool root;
    const char* kept;
  };
  // For a user other than root, matching is on the whole switch name, with one dash or two and
  // with or without a value, and --single-process goes as well. What remains is joined with single
  // spaces, so the double space in the third case disappears.
  const Case kCases[] = {
      {"--no-sandbox", false, ""},
      {"--no-sandbox", true, "--no-sandbox"},
      {"--lang=de  --no-sandbox --disable-gpu", false,
       "--lang=de --disable-gpu"},
      {"--disable-setuid-sandbox -no-sandbox --disable-seccomp-filter-sandbox "
       "--disable-namespace-sandbox --disable-gpu-sandbox --single-process",
       false, ""},
      {"--no-sandbox=1 --lang=fr", false, "--lang=fr"},
      // Look-alikes are other switches.
      {"--no-sandboxes --sandbox-x", false, "--no-sandboxes --sandbox-x"},
      {"", false, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.inherited);
    EXPECT_EQ(c.kept, cefqt::FilterInheritedChromiumFlags(c.inherited, c.root));
  }
}

TEST(EngineAppTest, InitializeTwiceFails) {
  CefMainArgs args;
  CefSettings settings;
  // No test here starts the engine; the refusal relies on it already running in this process.
  EXPECT_FALSE(CefInitialize(args, settings, nullptr, nullptr));
}

}  // namespace
