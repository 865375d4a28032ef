// Copyright (c) The Pennyloom authors. All rights reserved.

#include "test_origin/test_origin_server.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <tuple>

#include "test_origin/test_origin_certificate.h"

namespace cefqt {

namespace {

// Runs a small HTTPS server on a loopback port, on a thread of its own. Start() creates a Worker
// there, which accepts sockets, feeds decrypted bytes to a parser for each connection, asks the
// admit callback about each head and passes complete requests to the sink. The responder given to
// the sink posts the answer back to the server thread, where Respond() writes it and parses any
// bytes that came in meanwhile. The connection table is touched only on that thread; the outer
// object's descriptor, thread and certificate change under lock_, and the Lifeline links
// responders to the Worker until Stop().
constexpr char kTestHost[] = "tests";

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast matters because std::tolower() is undefined for negative char values.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Accepts the characters HTTP allows in a method or header name. Spaces and an empty name fail, so
// "Host : x" and an indented continuation line are rejected by ParseHead().
bool IsToken(const std::string& text) {
  if (text.empty())
    return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string("!#$%&'*+-.^_`|~").find(c) != std::string::npos;
  });
}

// Digits only, so "+5" and "-1" fail. The limit of 19 digits keeps std::stoull() from throwing:
// 9999999999999999999 still fits in 64 unsigned bits, while some 20-digit numbers do not.
bool ParseLength(const std::string& text, size_t* length) {
  if (text.empty() || text.size() > 19 ||
      !std::all_of(text.begin(), text.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  *length = static_cast<size_t>(std::stoull(text));
  return true;
}

// The "Connection: close" header makes Respond() shut the connection down. After a refused request
// the parser still holds its bytes, so the stream cannot be carried on to a next request.
HttpResponseData ErrorResponse(int status, const char* text) {
  HttpResponseData response;
  response.status = status;
  response.status_text = text;
  response.headers.emplace_back("Content-Type", "text/plain");
  response.headers.emplace_back("Connection", "close");
  response.body = text;
  return response;
}

}  // namespace

std::string HttpRequestData::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoreCase(key, name))
      return value;
  }
  return std::string();
}

// Works on everything buffered so far, so a request may arrive split at any byte. Calling it with
// no new bytes evaluates the buffer again, which Respond() relies on for requests that arrived
// early. A head that fails stays in the buffer and fails again in the same way.
HttpRequestParser::State HttpRequestParser::Feed(const char* data,
                                                 size_t size) {
  buffer_.append(data, size);
  if (!have_head_) {
    const size_t head_end = buffer_.find("\r\n\r\n");
    if (head_end == std::string::npos) {
      return buffer_.size() > kMaxHeaderBytes ? State::kTooLarge
                                              : State::kNeedMore;
    }
    if (head_end > kMaxHeaderBytes)
      return State::kTooLarge;
    // kNeedMore from ParseHead() means the head is valid; any other state is a refusal.
    const State state = ParseHead(head_end);
    if (state != State::kNeedMore)
      return state;
    buffer_.erase(0, head_end + 4);
    have_head_ = true;
  }
  // Without a Content-Length the needed length is 0 and the request is complete at once. Bytes
  // beyond the body belong to the next request.
  return buffer_.size() >= body_length_ ? State::kComplete : State::kNeedMore;
}

HttpRequestParser::State HttpRequestParser::ParseHead(size_t head_end) {
  request_ = HttpRequestData();
  const std::string head = buffer_.substr(0, head_end);
  size_t line_end = head.find("\r\n");
  // With no header lines line_end is npos, so this takes the whole head and the loop below does
  // not run.
  const std::string request_line = head.substr(0, line_end);

  const size_t first_space = request_line.find(' ');
  const size_t last_space = request_line.rfind(' ');
  if (first_space == std::string::npos || first_space == last_space)
    return State::kBadRequest;
  request_.method = request_line.substr(0, first_space);
  // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, so the target is the 4 characters from
  // index 4, "/a?b".
  request_.target =
      request_line.substr(first_space + 1, last_space - first_space - 1);
  const std::string version = request_line.substr(last_space + 1);
  if (!IsToken(request_.method) || request_.target.empty() ||
      request_.target[0] != '/' ||
      (version != "HTTP/1.1" && version != "HTTP/1.0")) {
    return State::kBadRequest;
  }

  body_length_ = 0;
  // At the top of each round line_end is the CRLF before the next header line. The head was cut
  // before its final blank line, so the last header has no CRLF and runs to the end.
  while (line_end != std::string::npos) {
    const size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string line =
        head.substr(start, line_end == std::string::npos ? std::string::npos
                                                         : line_end - start);
    const size_t colon = line.find(':');
    if (colon == std::string::npos || !IsToken(line.substr(0, colon)))
      return State::kBadRequest;
    std::string name = line.substr(0, colon);
    std::string value = Trim(line.substr(colon + 1));
    if (EqualsIgnoreCase(name, "Transfer-Encoding"))
      return State::kUnsupported;
    if (EqualsIgnoreCase(name, "Content-Length")) {
      if (!ParseLength(value, &body_length_))
        return State::kBadRequest;
      // Checked as soon as the length is known, so an oversized upload is refused from its head
      // rather than after buffering it.
      if (body_length_ > kMaxBodyBytes)
        return State::kTooLarge;
    }
    request_.headers.emplace_back(std::move(name), std::move(value));
  }
  return State::kNeedMore;
}

// Valid only after kComplete. With a body length of 5 and 25 bytes buffered, 5 become the body and
// 20 stay as the start of the next request. Clearing have_head_ makes the next Feed() look for a
// new head.
HttpRequestData HttpRequestParser::TakeRequest() {
  request_.body = buffer_.substr(0, body_length_);
  buffer_.erase(0, body_length_);
  have_head_ = false;
  body_length_ = 0;
  HttpRequestData request = std::move(request_);
  request_ = HttpRequestData();
  return request;
}

std::string SerializeHttpResponse(const HttpResponseData& response,
                                  bool head_only) {
  std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " +
                     response.status_text + "\r\n";
  bool close = false;
  for (const auto& [name, value] : response.headers) {
    // Framing is ours to decide: a handler's own length would desynchronise
    // the connection.
    if (EqualsIgnoreCase(name, "Content-Length") ||
        EqualsIgnoreCase(name, "Transfer-Encoding")) {
      continue;
    }
    // The handler's Connection header is read but not copied, so the answer carries exactly one,
    // written below.
    if (EqualsIgnoreCase(name, "Connection")) {
      close = EqualsIgnoreCase(value, "close");
      continue;
    }
    text += name + ": " + value + "\r\n";
  }
  // Counts the body even when head_only leaves it out, since a HEAD answer reports the length a
  // GET would have.
  text += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  text += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
  text += "\r\n";
  if (!head_only)
    text += response.body;
  return text;
}

// Keeps the worker reachable for responders that finish on other threads
// after the server stopped.
struct TestOriginServer::Lifeline {
  std::mutex lock;
  // Read and written under lock. Null until Start() has set the worker up and again from Stop()
  // on; a responder that finds null drops its answer.
  Worker* worker = nullptr;
};

// Hands each accepted descriptor to the worker instead of queueing it.
class DescriptorListener : public QTcpServer {
 public:
  DescriptorListener(std::function<void(qintptr)> on_connection,
                     QObject* parent)
      : QTcpServer(parent), on_connection_(std::move(on_connection)) {}

 protected:
  // Does not call the base class, so no QTcpSocket is made and the callback becomes responsible
  // for the descriptor.
  void incomingConnection(qintptr descriptor) override {
    on_connection_(descriptor);
  }

 private:
  std::function<void(qintptr)> on_connection_;
};

// Lives on the server thread: owns the listening socket and the connections.
class TestOriginServer::Worker : public QObject {
 public:
  Worker(HttpHeadCheck admit,
         HttpRequestSink sink,
         TestOriginServerLimits limits,
         std::shared_ptr<Lifeline> lifeline)
      : admit_(std::move(admit)),
        sink_(std::move(sink)),
        limits_(limits),
        lifeline_(std::move(lifeline)) {}

  // Must run on the server thread, so that the listener and the timer are created where their
  // events are handled. The listener takes over fd and closes it when it is destroyed with this
  // worker.
  bool Listen(int fd, const SelfSignedIdentity& identity) {
    config_ = QSslConfiguration::defaultConfiguration();
    config_.setLocalCertificate(identity.certificate);
    config_.setPrivateKey(identity.private_key);
    config_.setPeerVerifyMode(QSslSocket::VerifyNone);
    listener_ = new DescriptorListener(
        [this](qintptr descriptor) { Accept(descriptor); }, this);
    sweep_ = new QTimer(this);
    sweep_->setSingleShot(true);
    QObject::connect(sweep_, &QTimer::timeout, this, [this] { CloseStale(); });
    return listener_->setSocketDescriptor(fd);
  }

  // Answers the request in progress on a connection. The id may be stale because the browser can
  // disconnect before the handler finishes; the answer is then dropped.
  void Respond(quint64 id, const HttpResponseData& response) {
    auto it = connections_.find(id);
    if (it == connections_.end())
      return;
    Connection& connection = it->second;
    connection.busy = false;
    connection.last_activity.start();
    connection.socket->write(QByteArray::fromStdString(
        SerializeHttpResponse(response, connection.head_only)));
    const bool close = std::any_of(
        response.headers.begin(), response.headers.end(), [](const auto& h) {
          return EqualsIgnoreCase(h.first, "Connection") &&
                 EqualsIgnoreCase(h.second, "close");
        });
    if (close) {
      connection.closing = true;
      // May emit disconnected at once and so run Drop(), which erases the entry. The connection
      // reference must not be used after this call.
      connection.socket->disconnectFromHost();
    }
    ArmSweep();
    // Requests that arrived while this one was busy sit in the parser, and no further readyRead
    // may come for them, so they are parsed now.
    if (!close)
      Parse(id, nullptr, 0);
  }

 private:
  // Time a closing connection gets to send its last answer.
  static constexpr int kClosingGraceMs = 2000;
  // What the socket may hold unread; the parser takes the rest as it comes.
  static constexpr qint64 kReadBufferBytes = 256 * 1024;

  struct Connection {
    QSslSocket* socket = nullptr;
    HttpRequestParser parser;
    QElapsedTimer last_activity;
    bool encrypted = false;
    bool served = false;  // Carried an admitted request.
    bool head_checked = false;
    // Set from handing a request to the sink until Respond(). It keeps answers in request order by
    // allowing one request at a time, and exempts the connection from idle closing.
    bool busy = false;
    bool head_only = false;
    bool closing = false;
  };

  void Accept(qintptr descriptor) {
    // At the limit one connection is dropped to make room, so with 64 open the newcomer becomes
    // the 64th again.
    if (connections_.size() >= limits_.max_connections &&
        !DropOneIdleConnection()) {
      ::close(static_cast<int>(descriptor));  // Every connection is busy.
      return;
    }
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      ::close(static_cast<int>(descriptor));
      delete socket;
      return;
    }
    socket->setSslConfiguration(config_);
    socket->setReadBufferSize(kReadBufferBytes);
    // Ids are not reused, so a late signal or responder holding an old id finds nothing instead of
    // another connection. The callbacks below capture the id, not a reference, for the same
    // reason.
    const quint64 id = ++last_id_;
    Connection& connection = connections_[id];
    connection.socket = socket;
    connection.last_activity.start();
    QObject::connect(socket, &QSslSocket::encrypted, this, [this, id] {
      auto it = connections_.find(id);
      if (it != connections_.end()) {
        it->second.encrypted = true;
        it->second.last_activity.start();
      }
    });
    QObject::connect(socket, &QIODevice::readyRead, this, [this, id] {
      auto it = connections_.find(id);
      if (it == connections_.end() || it->second.closing)
        return;
      it->second.last_activity.start();
      const QByteArray data = it->second.socket->readAll();
      Parse(id, data.constData(), static_cast<size_t>(data.size()));
    });
    QObject::connect(socket, &QAbstractSocket::disconnected, this,
                     [this, id] { Drop(id); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, this,
                     [this, id](QAbstractSocket::SocketError) { Drop(id); });
    socket->startServerEncryption();
    ArmSweep();
  }

  // Closes the connection that matters least: one that never carried an
  // admitted request before one that did, the longest idle first.
  bool DropOneIdleConnection() {
    auto victim = connections_.end();
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
      const Connection& c = it->second;
      if (c.busy)
        continue;
      // The smallest tuple loses. An unserved connection idle for 1 s gives (false, -1000) and
      // goes before a served one idle for 15 s, (true, -15000). Among equals the longer idle time
      // is the more negative number.
      if (victim == connections_.end() ||
          std::make_tuple(c.served, -c.last_activity.elapsed()) <
              std::make_tuple(victim->second.served,
                              -victim->second.last_activity.elapsed())) {
        victim = it;
      }
    }
    if (victim == connections_.end())
      return false;
    Drop(victim->first);
    return true;
  }

  // How long |c| may stay quiet before it is closed; none while it waits
  // for its answer.
  std::optional<qint64> QuietAllowedMs(const Connection& c) const {
    if (c.closing)
      return kClosingGraceMs;
    if (c.busy)
      return std::nullopt;
    // With the default limits, 10 s to finish the TLS handshake, then 20 s between bursts of
    // activity.
    return c.encrypted ? limits_.idle_timeout_ms : limits_.handshake_timeout_ms;
  }

  // The sweep wakes the thread only when the first connection may have gone
  // stale: never while none is open or every one waits for its answer.
  void ArmSweep() {
    // Finds the shortest time left. An encrypted connection quiet for 5 s of 20 has 15000 ms left
    // and a handshake quiet for 9 s of 10 has 1000, so the timer starts with 1001. The extra
    // millisecond matters because CloseStale() closes only what has passed its limit. Incoming
    // data does not rearm the timer; it then fires early, finds nothing stale and is armed again.
    std::optional<qint64> next;
    for (const auto& [id, c] : connections_) {
      if (const std::optional<qint64> allowed = QuietAllowedMs(c)) {
        const qint64 left = *allowed - c.last_activity.elapsed();
        next = std::min(next.value_or(left), left);
      }
    }
    if (next)
      sweep_->start(static_cast<int>(std::max<qint64>(0, *next) + 1));
    else
      sweep_->stop();
  }

  void CloseStale() {
    // Ids are collected first because Drop() erases from the map being walked.
    std::vector<quint64> stale;
    for (const auto& [id, c] : connections_) {
      const std::optional<qint64> allowed = QuietAllowedMs(c);
      if (allowed && c.last_activity.elapsed() > *allowed)
        stale.push_back(id);
    }
    for (quint64 id : stale)
      Drop(id);
    ArmSweep();
  }

  void Drop(quint64 id) {
    auto it = connections_.find(id);
    if (it == connections_.end())
      return;
    QSslSocket* socket = it->second.socket;
    connections_.erase(it);
    // Disconnecting first keeps the signals from abort() from entering Drop() again. Deletion is
    // deferred because this may be running inside one of the socket's own signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (connections_.empty())
      sweep_->stop();
  }

  // Takes one step for a connection: store bytes, refuse, check the head, or hand one request
  // over. Respond() calls it with null data to go on with what is already buffered.
  void Parse(quint64 id, const char* data, size_t size) {
    auto it = connections_.find(id);
    if (it == connections_.end())
      return;
    Connection& connection = it->second;
    using State = HttpRequestParser::State;
    const State state = connection.parser.Feed(data ? data : "", size);
    // The bytes are already stored by Feed(), and its verdict is worked out again once the current
    // answer has been written.
    if (connection.busy || connection.closing)
      return;
    if (state != State::kComplete && state != State::kNeedMore) {
      const HttpResponseData error =
          state == State::kTooLarge ? ErrorResponse(413, "Payload Too Large")
          : state == State::kUnsupported ? ErrorResponse(501, "Not Implemented")
                                         : ErrorResponse(400, "Bad Request");
      Respond(id, error);
      return;
    }
    if (connection.parser.has_head() && !connection.head_checked) {
      // Makes admit_ run once per request, even when the body arrives in many reads; it is cleared
      // when the request is taken.
      connection.head_checked = true;
      if (!admit_(connection.parser.head())) {
        Respond(id, ErrorResponse(403, "Forbidden"));
        return;
      }
    }
    if (state == State::kNeedMore)
      return;
    HttpRequestData request = connection.parser.TakeRequest();
    connection.head_checked = false;
    connection.served = true;
    connection.busy = true;
    connection.head_only = request.method == "HEAD";
    std::weak_ptr<Lifeline> weak_lifeline = lifeline_;
    // Callable from any thread, so it touches no connection state. Holding the lock while posting
    // keeps the worker alive, since Stop() must take the same lock to clear the pointer before it
    // ends the thread.
    HttpResponder responder = [weak_lifeline, id](HttpResponseData response) {
      std::shared_ptr<Lifeline> lifeline = weak_lifeline.lock();
      if (!lifeline)
        return;
      std::lock_guard<std::mutex> guard(lifeline->lock);
      Worker* worker = lifeline->worker;
      if (!worker)
        return;
      QMetaObject::invokeMethod(
          worker,
          [worker, id, response = std::move(response)] {
            worker->Respond(id, response);
          },
          Qt::QueuedConnection);
    };
    sink_(std::move(request), std::move(responder));
  }

  HttpHeadCheck admit_;
  HttpRequestSink sink_;
  const TestOriginServerLimits limits_;
  std::shared_ptr<Lifeline> lifeline_;
  QSslConfiguration config_;
  DescriptorListener* listener_ = nullptr;
  QTimer* sweep_ = nullptr;
  quint64 last_id_ = 0;
  std::map<quint64, Connection> connections_;
};

TestOriginServer* TestOriginServer::Get() {
  // Created on first use and not deleted, so its destructor does not run at process exit.
  static TestOriginServer* server = new TestOriginServer();
  return server;
}

TestOriginServer::~TestOriginServer() {
  Stop();
  // After a running server was stopped listen_fd_ is -1. Only a port that was reserved but not
  // started is closed here.
  if (listen_fd_ >= 0)
    ::close(listen_fd_);
}

// The port in the zeroed address stays 0, which lets the kernel pick a free one; getsockname()
// then reads it back. Later calls return the same port until Stop().
int TestOriginServer::ReservePort() {
  std::lock_guard<std::mutex> guard(lock_);
  if (listen_fd_ >= 0)
    return port_;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return 0;
  }
  listen_fd_ = fd;
  port_ = ntohs(address.sin_port);
  return port_;
}

bool TestOriginServer::Start(HttpHeadCheck admit,
                             HttpRequestSink sink,
                             TestOriginServerLimits limits) {
  // Called before lock_ is taken, because ReservePort() locks the same non-recursive mutex.
  if (ReservePort() == 0)
    return false;
  std::lock_guard<std::mutex> guard(lock_);
  if (thread_)
    return true;
  // The descriptor has to be listening before QTcpServer adopts it. Connections that arrive before
  // the worker accepts them wait in the kernel's queue.
  if (::listen(listen_fd_, 64) != 0)
    return false;
  const SelfSignedIdentity identity =
      GenerateSelfSignedIdentity(QString::fromLatin1(kTestHost));
  if (!identity.IsValid())
    return false;

  lifeline_ = std::make_shared<Lifeline>();
  auto* worker =
      new Worker(std::move(admit), std::move(sink), limits, lifeline_);
  thread_ = new QThread();
  thread_->setObjectName(QStringLiteral("TestOriginServer"));
  // The worker has no parent, which moveToThread() requires. It is deleted on its own thread when
  // that finishes, along with the sockets and listener it owns.
  worker->moveToThread(thread_);
  QObject::connect(thread_, &QThread::finished, worker, &QObject::deleteLater);
  thread_->start();

  bool listening = false;
  const int fd = listen_fd_;
  // Blocks until Listen() has returned, which is what makes capturing locals by reference valid.
  // Start() must therefore not be called from the server thread.
  QMetaObject::invokeMethod(
      worker, [&] { listening = worker->Listen(fd, identity); },
      Qt::BlockingQueuedConnection);
  {
    std::lock_guard<std::mutex> lifeline_guard(lifeline_->lock);
    lifeline_->worker = worker;
  }
  certificate_ = identity.certificate;
  return listening;
}

// Cuts responders off first, then ends the thread. lock_ is held until the thread has finished, so
// code on the server thread must not call methods that take it. A later ReservePort() binds anew
// and may return a different port.
void TestOriginServer::Stop() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!thread_)
    return;
  {
    std::lock_guard<std::mutex> lifeline_guard(lifeline_->lock);
    lifeline_->worker = nullptr;
  }
  thread_->quit();
  thread_->wait();
  delete thread_;
  thread_ = nullptr;
  lifeline_.reset();
  // The listening socket belonged to the listener, which closed it.
  listen_fd_ = -1;
  port_ = 0;
  certificate_.clear();
}

bool TestOriginServer::IsRunning() const {
  std::lock_guard<std::mutex> guard(lock_);
  return thread_ != nullptr;
}

QSslCertificate TestOriginServer::certificate() const {
  std::lock_guard<std::mutex> guard(lock_);
  return certificate_;
}

bool TestOriginServer::IsOwnCertificate(
    const QSslCertificate& certificate) const {
  std::lock_guard<std::mutex> guard(lock_);
  // The null check keeps a null certificate from matching while the server has none, before
  // Start() or after Stop().
  return !certificate_.isNull() && certificate == certificate_;
}

}  // namespace cefqt
