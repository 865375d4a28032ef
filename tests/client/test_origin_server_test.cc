// The test origin's loopback server against other local processes: requests
// without the tag are refused on their head, before any body; idle
// connections are closed; thousands of idle connections from another process
// neither exhaust the browser's descriptors nor keep the browser from being
// served.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSslSocket>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "test_origin/test_origin_server.h"

namespace {

using cefqt::HttpRequestData;
using cefqt::HttpResponder;
using cefqt::HttpResponseData;
using cefqt::TestOriginServer;
using cefqt::TestOriginServerLimits;

constexpr int kWaitMs = 5000;

size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// The threads of the process named as a test origin server's (the kernel
// keeps 15 characters of a thread's name), by id.
std::set<std::string> ServerThreads() {
  std::set<std::string> ids;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "TestOriginServe")
      ids.insert(task.path().filename().string());
  }
  return ids;
}

// How often the thread |id| has gone to sleep so far; -1 when it is gone.
int64_t ThreadSleeps(const std::string& id) {
  std::ifstream status("/proc/self/task/" + id + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("voluntary_ctxt_switches:"))
      return std::stoll(line.substr(24));
  }
  return -1;
}

class TestOriginServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This server's thread is the one that comes with it: the process's
    // own server may run too, serving the browser's pages.
    const std::set<std::string> others = ServerThreads();
    TestOriginServerLimits limits;
    limits.max_connections = 32;
    limits.handshake_timeout_ms = 1000;
    limits.idle_timeout_ms = 1000;
    ASSERT_TRUE(server_.Start(
        [](const HttpRequestData& head) {
          return head.Header("X-Tag") == "ours";
        },
        [](HttpRequestData request, HttpResponder respond) {
          HttpResponseData response;
          response.body = "served " + std::to_string(request.body.size());
          respond(response);
        },
        limits));
    for (const std::string& id : ServerThreads()) {
      if (!others.count(id))
        server_thread_ = id;
    }
  }

  // A TLS connection to the server, handshake done.
  std::unique_ptr<QSslSocket> Connect() {
    auto socket = std::make_unique<QSslSocket>();
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"),
                                   static_cast<quint16>(server_.port()));
    if (!socket->waitForEncrypted(kWaitMs))
      return nullptr;
    return socket;
  }

  // Writes |text| and reads the answer: until it was served, or the server
  // closed the connection.
  static std::string Exchange(QSslSocket* socket, const std::string& text) {
    socket->write(text.data(), static_cast<qint64>(text.size()));
    socket->flush();
    std::string answer;
    while (socket->waitForReadyRead(kWaitMs)) {
      answer += socket->readAll().toStdString();
      if (answer.find("\r\n\r\n") != std::string::npos &&
          answer.find("served") != std::string::npos)
        break;
    }
    answer += socket->readAll().toStdString();
    return answer;
  }

  TestOriginServer server_;
  std::string server_thread_;
};

TEST_F(TestOriginServerTest, UntaggedRequestIsRefusedBeforeItsBody) {
  std::unique_ptr<QSslSocket> socket = Connect();
  ASSERT_TRUE(socket);
  // Announces 60 MB and sends none of it: the refusal can't wait for it.
  const std::string answer = Exchange(socket.get(),
                                      "POST /upload HTTP/1.1\r\nHost: tests\r\n"
                                      "Content-Length: 60000000\r\n\r\n");
  EXPECT_EQ(0u, answer.rfind("HTTP/1.1 403", 0)) << answer;
  EXPECT_TRUE(socket->state() == QAbstractSocket::UnconnectedState ||
              socket->waitForDisconnected(kWaitMs));
}

TEST_F(TestOriginServerTest, TaggedRequestIsServedWithItsBody) {
  std::unique_ptr<QSslSocket> socket = Connect();
  ASSERT_TRUE(socket);
  const std::string answer =
      Exchange(socket.get(),
               "POST /upload HTTP/1.1\r\nHost: tests\r\nX-Tag: ours\r\n"
               "Content-Length: 5\r\n\r\nhello");
  EXPECT_EQ(0u, answer.rfind("HTTP/1.1 200", 0)) << answer;
  EXPECT_NE(std::string::npos, answer.find("served 5")) << answer;
}

TEST_F(TestOriginServerTest, IdleConnectionsAreClosed) {
  std::unique_ptr<QSslSocket> idle = Connect();
  ASSERT_TRUE(idle);
  EXPECT_TRUE(idle->waitForDisconnected(kWaitMs));
}

// A connection that was served and then kept open by its client is closed
// once it has been idle as long as the limit allows.
TEST_F(TestOriginServerTest, AServedConnectionIsClosedOnceIdle) {
  std::unique_ptr<QSslSocket> socket = Connect();
  ASSERT_TRUE(socket);
  const std::string answer = Exchange(
      socket.get(), "GET / HTTP/1.1\r\nHost: tests\r\nX-Tag: ours\r\n\r\n");
  ASSERT_NE(std::string::npos, answer.find("served 0")) << answer;
  EXPECT_TRUE(socket->state() == QAbstractSocket::UnconnectedState ||
              socket->waitForDisconnected(kWaitMs));
}

// With no connection open, nothing wakes the server's thread: at rest the
// browser pays nothing for it, before its first connection and after its
// last one closed.
TEST_F(TestOriginServerTest, WithoutConnectionsTheServerSleeps) {
  ASSERT_GE(ThreadSleeps(server_thread_), 0) << "no server thread";
  auto sleeps_meanwhile = [this] {
    const int64_t before = ThreadSleeps(server_thread_);
    // Long enough for a sweep at a quarter of a browser's shortest limit
    // (every 2.5 s) to show twice.
    std::this_thread::sleep_for(std::chrono::milliseconds(5500));
    return ThreadSleeps(server_thread_) - before;
  };
  EXPECT_LE(sleeps_meanwhile(), 1);

  std::unique_ptr<QSslSocket> idle = Connect();
  ASSERT_TRUE(idle);
  ASSERT_TRUE(idle->waitForDisconnected(kWaitMs));
  idle.reset();
  EXPECT_LE(sleeps_meanwhile(), 1);
}

// Another process opens thousands of connections and holds them without a
// word; the browser's own request still gets through, and the server holds
// no more descriptors than its cap.
TEST_F(TestOriginServerTest, ThousandsOfIdleConnectionsAreSurvived) {
  constexpr int kConnections = 4000;
  const size_t descriptors_before = OpenDescriptors();
  int ready[2];    // Child to parent: all connections are open.
  int release[2];  // Parent to child: closed when the child may go.
  ASSERT_EQ(0, pipe(ready));
  ASSERT_EQ(0, pipe(release));
  const int port = server_.port();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only async-signal-safe calls from here: the parent has threads.
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
      limit.rlim_cur = limit.rlim_max;
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    close(release[1]);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kConnections; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (fd < 0)
        break;
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    const char done = 1;
    (void)!write(ready[1], &done, 1);
    // Holds them until the parent is done, a minute at most.
    pollfd parent_done{release[0], POLLIN, 0};
    poll(&parent_done, 1, 60000);
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char done = 0;
  EXPECT_EQ(1, read(ready[0], &done, 1));
  close(ready[0]);
  // The server works through the queue of connections meanwhile, closing
  // idle ones; a connection over the cap is turned away, so the browser asks
  // again until it is served (as a page's loader would), for as long as the
  // other process's connections take to be worked through on a busy machine,
  // while that process still holds them.
  std::string answer;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(45);
  while (answer.find("served 0") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::unique_ptr<QSslSocket> socket = Connect();
    if (socket) {
      answer = Exchange(socket.get(),
                        "GET / HTTP/1.1\r\nHost: tests\r\nX-Tag: ours\r\n\r\n");
    }
  }
  EXPECT_NE(std::string::npos, answer.find("served 0")) << answer;
  EXPECT_LT(OpenDescriptors(), descriptors_before + 32 + 16);

  close(release[1]);
  int exit_code = -1;
  EXPECT_TRUE(
      test_support::WaitForExit(child, std::chrono::seconds(60), &exit_code));
}

}  // namespace
