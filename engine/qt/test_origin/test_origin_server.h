// Copyright (c) The Pennyloom authors. All rights reserved.
//
// The loopback HTTPS server behind the in-process test origin. Chromium maps
// the test host to this server (a host-resolver rule set at start-up), so the
// test pages keep their own "https://tests/..." URLs. The server knows nothing
// about the embedding API: it parses each HTTP/1.1 request, lets a check see
// the head before any body is read, and hands admitted requests to a sink,
// which answers through a responder from any thread. Any local process can
// connect, so connections are capped and idle ones closed.

#ifndef CEFQT_TEST_ORIGIN_TEST_ORIGIN_SERVER_H_
#define CEFQT_TEST_ORIGIN_TEST_ORIGIN_SERVER_H_

#include <QSslCertificate>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class QThread;

namespace cefqt {

using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequestData {
  std::string method;
  std::string target;  // Origin-form: "/path?query".
  HttpHeaderList headers;
  std::string body;

  // Value of the first header named |name| (ASCII case-insensitive).
  std::string Header(const std::string& name) const;
};

struct HttpResponseData {
  int status = 200;
  std::string status_text = "OK";
  HttpHeaderList headers;
  std::string body;
};

// Incremental parser of HTTP/1.1 requests as a browser sends them. Bodies
// come with Content-Length; chunked uploads are refused.
class HttpRequestParser {
 public:
  enum class State {
    kNeedMore,
    kComplete,
    kBadRequest,
    kTooLarge,
    kUnsupported
  };

  static constexpr size_t kMaxHeaderBytes = 64 * 1024;
  static constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;

  // Appends |data| and tries to complete the next request.
  State Feed(const char* data, size_t size);
  // Whether the head of the next request is parsed (its body may still be
  // coming), and that head, without the body.
  bool has_head() const { return have_head_; }
  const HttpRequestData& head() const { return request_; }
  // After kComplete: takes the request and keeps any bytes that follow it.
  HttpRequestData TakeRequest();

 private:
  State ParseHead(size_t head_end);

  std::string buffer_;
  bool have_head_ = false;
  size_t body_length_ = 0;
  HttpRequestData request_;
};

// Serialises a response; |head_only| leaves the body out (HEAD requests).
std::string SerializeHttpResponse(const HttpResponseData& response,
                                  bool head_only);

using HttpResponder = std::function<void(HttpResponseData)>;
using HttpRequestSink = std::function<void(HttpRequestData, HttpResponder)>;
// Decides from a request's head alone whether it may be served; refused
// requests get 403 and their connection is closed before the body is read.
using HttpHeadCheck = std::function<bool(const HttpRequestData& head)>;

struct TestOriginServerLimits {
  size_t max_connections = 64;
  int handshake_timeout_ms = 10000;
  int idle_timeout_ms = 20000;
};

class TestOriginServer {
 public:
  // The process's server, the one Chromium's host rule points at.
  static TestOriginServer* Get();

  TestOriginServer() = default;
  ~TestOriginServer();
  TestOriginServer(const TestOriginServer&) = delete;
  TestOriginServer& operator=(const TestOriginServer&) = delete;

  // Binds a loopback socket once and returns its port (0 on failure). It
  // listens only from Start(). Works before the Qt application object
  // exists, so the port can go into Chromium's switches before the web
  // engine starts.
  int ReservePort();

  // Makes the certificate, listens and serves on a thread of its own. Needs
  // the Qt application object. |admit| and |sink| run on the server thread;
  // each responder may be called once, from any thread.
  bool Start(HttpHeadCheck admit,
             HttpRequestSink sink,
             TestOriginServerLimits limits = TestOriginServerLimits());
  void Stop();

  bool IsRunning() const;
  int port() const { return port_; }
  QSslCertificate certificate() const;
  bool IsOwnCertificate(const QSslCertificate& certificate) const;

 private:
  class Worker;
  struct Lifeline;

  mutable std::mutex lock_;
  int listen_fd_ = -1;
  int port_ = 0;
  QSslCertificate certificate_;
  QThread* thread_ = nullptr;
  std::shared_ptr<Lifeline> lifeline_;
};

}  // namespace cefqt

#endif  // CEFQT_TEST_ORIGIN_TEST_ORIGIN_SERVER_H_
