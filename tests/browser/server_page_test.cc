// The server test page: its requests and answers, the server's HTTP pages
// (resources confined to the resource folder, the request dump), the
// WebSocket echo, a port in use and stopping.

#include <QTcpServer>
#include <QTcpSocket>

#include <string>

#include <gtest/gtest.h>

#include "browser_test_util.h"
#include "pennyloom/browser/test_pages/server_test.h"
#include "support/local_http_server.h"
#include "test_page_client.h"

namespace {

using browser_test::TestPageClient;

// Runs the server test page through one long conversation: queries from the page start, inspect
// and stop a server, while raw sockets and page loads look at what it serves in between. Answers
// arrive as text, "ok:" with JSON or "fail:" with a code and a message; the constant here is the
// answer when no handler takes the query. The steps depend on each other, since the server keeps
// running from the start request until the stop request.
const char kNotHandled[] = "fail:-1:The query has been canceled";

// Port 0 lets the system choose a free port. The probe stops listening when it is destroyed on
// return, which frees the number for the server under test.
int FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// A raw HTTP exchange with the server (which runs on its own thread).
std::string RawGet(int port, const std::string& target) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  if (!socket.waitForConnected(5000))
    return "<no connection>";
  // The target goes out exactly as given. A browser would fold "/../" before sending, and the
  // server's own check would never see it.
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
  socket.write(request.data(), static_cast<qint64>(request.size()));
  std::string answer;
  // The request does not ask for the connection to be closed, so reading ends when the server
  // closes it or sends nothing for five seconds.
  while (socket.waitForReadyRead(5000))
    answer += socket.readAll().toStdString();
  return answer;
}

TEST(ServerPageTest, ConfinedPaths) {
  using client::server_test::ResourcePathForRequest;
  EXPECT_EQ("binding.html", ResourcePathForRequest("/binding.html"));
  // "." is dropped and ".." removes the x before it, leaving a/b.html.
  EXPECT_EQ("a/b.html", ResourcePathForRequest("/a/./x/../b.html"));
  EXPECT_EQ("", ResourcePathForRequest("/../etc/passwd"));
  // The first ".." uses up a and the second would rise above the root, so the whole path is
  // refused with "".
  EXPECT_EQ("", ResourcePathForRequest("/a/../../etc/passwd"));
  EXPECT_EQ("", ResourcePathForRequest("/a\\..\\b"));
}

TEST(ServerPageTest, StartServeEchoAndStop) {
  CefRefPtr<TestPageClient> client = new TestPageClient();
  ASSERT_TRUE(client->Open("https://tests/server"));
  const int port = FreePort();
  const std::string port_text = std::to_string(port);
  // Order matters: stop fails because nothing has started yet, the valid start then succeeds, and
  // a second start fails because the server runs. Ports 7999 and 65536 lie just outside what is
  // accepted.
  const struct {
    std::string request_js;
    std::string expected;
  } before_start[] = {
      {"{action: 'query'}",
       "ok:{\"port\":8099,\"result\":\"success\",\"status\":\"stopped\"}"},
      {"'bad'", "fail:1:Incorrect message format"},
      {"{action: 3}",
       "fail:1:Missing or incorrectly formatted message key: action"},
      {"{action: 'dance'}", "fail:1:Unrecognized action: dance"},
      {"{action: 'start'}",
       "fail:1:Missing or incorrectly formatted message key: port"},
      {"{action: 'start', port: 7999}", "fail:1:Invalid port number specified"},
      {"{action: 'start', port: 65536}",
       "fail:1:Invalid port number specified"},
      {"{action: 'stop'}", "fail:1:Server is not currently running"},
      {"{action: 'start', port: " + port_text + "}",
       "ok:{\"result\":\"success\"}"},
      {"{action: 'query'}", "ok:{\"port\":" + port_text +
                                ",\"result\":\"success\",\"status\":"
                                "\"running\"}"},
      {"{action: 'start', port: " + port_text + "}",
       "fail:1:Server is currently running"},
  };
  for (const auto& c : before_start) {
    EXPECT_EQ(c.expected, client->Query(c.request_js)) << c.request_js;
  }

  // HTTP: the resource folder, the default page, the dump, nothing else.
  EXPECT_NE(std::string::npos,
            RawGet(port, "/binding").find("<title>Binding Test</title>"));
  EXPECT_NE(std::string::npos,
            RawGet(port, "/").find("<title>WebSocket Test</title>"));
  EXPECT_NE(std::string::npos,
            RawGet(port, "/request.html?x=1").find("Method: GET"));
  // Searching backwards from position 0 can match only at the start, so 0 means that the answer
  // begins with this status.
  EXPECT_EQ(0u, RawGet(port, "/missing.txt").rfind("HTTP/1.1 404", 0));
  EXPECT_EQ(0u, RawGet(port, "/../../../etc/passwd").rfind("HTTP/1.1 404", 0));

  // The server's own page may drive the server (of the same handler); a
  // look-alike elsewhere not.
  CefRefPtr<TestPageClient> own = client;
  // The same client under a second name: this load replaces the test page, which has to be loaded
  // again further down.
  ASSERT_TRUE(own->Load("http://localhost:" + port_text + "/server.html"));
  EXPECT_EQ(0u, own->Query("{action: 'query'}").rfind("ok:", 0));
  // WebSocket echo from the server's page.
  ASSERT_TRUE(own->Load("http://localhost:" + port_text + "/websocket.html"));
  // The socket belongs to the page and may or may not be open yet, so the script sends at once in
  // state 1 and otherwise waits for onopen. The echo comes back reversed, abc as cba, and the
  // "ws|" prefix is stripped from the result.
  EXPECT_EQ("Received: cba",
            own->RunAndWaitForTitle(
                "socket.onmessage = function(e) { document.title ="
                " 'ws|Received: ' + e.data; };"
                "if (socket.readyState === 1) socket.send('abc');"
                " else socket.onopen = function() { socket.send('abc'); };",
                "ws|"));
  ASSERT_TRUE(client->Load("https://tests/server"));
  test_support::LocalHttpServer other;
  // Same host and path ending as a page that is allowed, but served from another port.
  other.Put("/server", "<html><body>look-alike</body></html>");
  CefRefPtr<TestPageClient> stranger = new TestPageClient();
  ASSERT_TRUE(stranger->Open(
      "http://localhost:" + std::to_string(other.port()) + "/server"));
  EXPECT_EQ(kNotHandled, stranger->Query("{action: 'query'}"));
  stranger->Close();

  EXPECT_EQ("ok:{\"result\":\"success\"}", client->Query("{action: 'stop'}"));
  // The reported port falls back to 8099 once stopped, whatever port was in use.
  EXPECT_EQ("ok:{\"port\":8099,\"result\":\"success\",\"status\":\"stopped\"}",
            client->Query("{action: 'query'}"));
  EXPECT_EQ("<no connection>", RawGet(port, "/"));

  // A port another program holds.
  EXPECT_EQ(
      "ok:{\"message\":\"Server failed to start.\",\"result\":"
      "\"failure\"}",
      client->Query("{action: 'start', port: " + std::to_string(other.port()) +
                    "}"));
  // The failed start was answered with "ok:" and a result of failure, so the state is queried as
  // well: still stopped, and the refused port is not kept.
  EXPECT_EQ("ok:{\"port\":8099,\"result\":\"success\",\"status\":\"stopped\"}",
            client->Query("{action: 'query'}"));
  client->Close();
}

}  // namespace
