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

class TestOriginServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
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

// How often the server's thread has gone to sleep so far.
int64_t ServerThreadSleeps() {
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    // The kernel keeps 15 characters of a thread's name.
    if (name != "TestOriginServe")
      continue;
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("voluntary_ctxt_switches:"))
        return std::stoll(line.substr(24));
    }
  }
  return -1;
}

// With no connection open, nothing wakes the server's thread: at rest the
// browser pays nothing for it, before its first connection and after its
// last one closed.
TEST_F(TestOriginServerTest, WithoutConnectionsTheServerSleeps) {
  auto sleeps_over_two_seconds = [] {
    const int64_t before = ServerThreadSleeps();
    // Long enough for a sweep every half second to show several times.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return ServerThreadSleeps() - before;
  };
  ASSERT_GE(ServerThreadSleeps(), 0) << "no server thread";
  EXPECT_LE(sleeps_over_two_seconds(), 1);

  std::unique_ptr<QSslSocket> idle = Connect();
  ASSERT_TRUE(idle);
  ASSERT_TRUE(idle->waitForDisconnected(kWaitMs));
  idle.reset();
  EXPECT_LE(sleeps_over_two_seconds(), 1);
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
