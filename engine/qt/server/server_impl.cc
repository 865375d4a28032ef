// CefServer over plain sockets: one thread per server polls the listening
// socket and its connections, parses HTTP/1.1 requests and WebSocket frames
// and calls the handler there. Calls from other threads are queued for the
// server thread, which a pipe wakes.

#include <QByteArray>
#include <QCryptographicHash>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_server.h"

namespace cefqt {

namespace {

// The body limit is checked against the declared length. The frame limit holds for a single frame
// and again for a message joined from fragments.
constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;
constexpr size_t kMaxFrameBytes = 16 * 1024 * 1024;
// The fixed string of the WebSocket protocol that is appended to the client's key before hashing.
constexpr char kWebSocketGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string Lower(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string StatusText(int code) {
  switch (code) {
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      // Stands in for codes not listed, so 302 gives "HTTP/1.1 302 Status".
      return "Status";
  }
}

class ServerImpl;

// Answers one WebSocket upgrade, once, on the server thread.
class UpgradeCallback : public CefCallback {
 public:
  UpgradeCallback(CefRefPtr<ServerImpl> server, int connection_id)
      : server_(server), connection_id_(connection_id) {}
  void Continue() override { Answer(true); }
  void Cancel() override { Answer(false); }

 private:
  void Answer(bool accept);
  // Atomic because the handler may answer from any thread.
  std::atomic<bool> used_{false};
  // Keeps the server alive until the answer. Answer then lets go of it, so a handler that holds on
  // to the callback does not hold the server too.
  CefRefPtr<ServerImpl> server_;
  const int connection_id_;
  IMPLEMENT_REFCOUNTING(UpgradeCallback);
};

// The connections belong to the server thread alone. Public calls that touch them go through Post,
// while the plain queries read atomics or the locked id map.
class ServerImpl : public CefServer {
 public:
  ServerImpl(const std::string& address,
             uint16_t port,
             CefRefPtr<CefServerHandler> handler)
      : address_(address), port_(port), handler_(handler) {}

  void Start(int backlog) {
    // The thread is detached and nobody joins it, so its lambda holds the reference that keeps the
    // server alive until Run returns.
    CefRefPtr<ServerImpl> self(this);
    std::thread([self, backlog]() { self->Run(backlog); }).detach();
  }

  // CefServer:
  CefRefPtr<CefTaskRunner> GetTaskRunner() override { return nullptr; }
  void Shutdown() override {
    // Called from another thread this returns before the server has stopped; OnServerDestroyed
    // marks the end.
    Post([this]() { stopping_ = true; });
  }
  bool IsRunning() override { return running_; }
  CefString GetAddress() override {
    return address_ + ":" + std::to_string(port_);
  }
  bool HasConnection() override { return connection_count_ > 0; }
  bool IsValidConnection(int connection_id) override {
    // Reads a copy of the ids, since connections_ may not be touched from other threads.
    std::lock_guard<std::mutex> guard(ids_lock_);
    return live_ids_.count(connection_id) > 0;
  }
  void SendHttp200Response(int connection_id,
                           const CefString& content_type,
                           const void* data,
                           size_t data_size) override {
    // The three steps are queued in this order, and the close waits until the head and body have
    // been sent.
    SendHttpResponse(connection_id, 200, content_type,
                     static_cast<int64_t>(data_size), HeaderMap());
    SendRawData(connection_id, data, data_size);
    CloseConnection(connection_id);
  }
  void SendHttp404Response(int connection_id) override {
    const std::string body = "Not Found";
    SendHttpResponse(connection_id, 404, "text/plain",
                     static_cast<int64_t>(body.size()), HeaderMap());
    SendRawData(connection_id, body.data(), body.size());
    CloseConnection(connection_id);
  }
  void SendHttp500Response(int connection_id,
                           const CefString& error_message) override {
    const std::string body = error_message.ToString();
    SendHttpResponse(connection_id, 500, "text/plain",
                     static_cast<int64_t>(body.size()), HeaderMap());
    SendRawData(connection_id, body.data(), body.size());
    CloseConnection(connection_id);
  }
  void SendHttpResponse(int connection_id,
                        int response_code,
                        const CefString& content_type,
                        int64_t content_length,
                        const HeaderMap& extra_headers) override {
    // Writes the head only. The caller sends the body with SendRawData and ends with
    // CloseConnection.
    std::string head = "HTTP/1.1 " + std::to_string(response_code) + " " +
                       StatusText(response_code) + "\r\n";
    if (!content_type.empty())
      head += "Content-Type: " + content_type.ToString() + "\r\n";
    // A negative length leaves the header out, and the client then takes the end of the connection
    // as the end of the body.
    if (content_length >= 0)
      head += "Content-Length: " + std::to_string(content_length) + "\r\n";
    for (const auto& [name, value] : extra_headers) {
      const std::string n = name.ToString(), v = value.ToString();
      // Header injection through names or values is refused.
      if (n.find_first_of("\r\n:") != std::string::npos ||
          v.find_first_of("\r\n") != std::string::npos) {
        // Drops this one header; the rest of the response still goes out.
        continue;
      }
      head += n + ": " + v + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    Write(connection_id, std::move(head));
  }
  void SendRawData(int connection_id,
                   const void* data,
                   size_t data_size) override {
    // Copies the bytes, so the caller's buffer may go as soon as this returns.
    Write(connection_id,
          std::string(static_cast<const char*>(data), data_size));
  }
  void CloseConnection(int connection_id) override {
    Post([this, connection_id]() {
      auto it = connections_.find(connection_id);
      if (it != connections_.end())
        it->second.close_when_written = true;
    });
  }
  void SendWebSocketMessage(int connection_id,
                            const void* data,
                            size_t data_size) override {
    // Sent as one final text frame whatever the size.
    Write(connection_id,
          Frame(0x1, std::string(static_cast<const char*>(data), data_size)));
  }

  // Server thread.
  void AnswerUpgrade(int connection_id, bool accept) {
    // The client may have left while the handler was deciding, so the connection is looked up
    // again.
    auto it = connections_.find(connection_id);
    if (it == connections_.end() || !it->second.upgrade_pending)
      return;
    Connection& connection = it->second;
    connection.upgrade_pending = false;
    if (!accept) {
      connection.out += "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
      connection.close_when_written = true;
      return;
    }
    // Proves to the client that its key was read: SHA-1 over key and fixed string, 20 bytes, which
    // become 28 characters of Base64.
    const QByteArray accept_key =
        QCryptographicHash::hash(QByteArray::fromStdString(
                                     connection.websocket_key + kWebSocketGuid),
                                 QCryptographicHash::Sha1)
            .toBase64();
    connection.out +=
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
        accept_key.toStdString() + "\r\n\r\n";
    // Set before the input is processed, so that what follows the upgrade request is read as
    // frames. The 101 answer is already in the output, so messages sent from OnWebSocketConnected
    // come after it.
    connection.websocket = true;
    handler_->OnWebSocketConnected(this, connection_id);
    // Frames may have arrived while the answer was pending. Without this call they would lie in
    // the buffer until the client sent more.
    ProcessInput(connection_id);
  }

  void Post(std::function<void()> task) {
    // Calls made from handler callbacks take effect at once and in order, without the queue.
    if (std::this_thread::get_id() == thread_id_) {
      task();
      return;
    }
    {
      std::lock_guard<std::mutex> guard(tasks_lock_);
      // Once Run has ended its loop nobody would run the task, so it is dropped.
      if (finished_)
        return;
      tasks_.push_back(std::move(task));
    }
    // Ends the server thread's poll, which could otherwise sleep for up to a second. The byte's
    // value carries no meaning, and if the pipe is full the thread is due to wake anyway.
    const char byte = 1;
    if (wake_write_ >= 0)
      (void)!write(wake_write_, &byte, 1);
  }

 private:
  struct Connection {
    int fd = -1;
    // Bytes received but not parsed yet; a request or frame is erased from it as soon as it is
    // complete.
    std::string in;
    std::string out;
    std::string client_address;
    bool websocket = false;
    // While set, ProcessInput leaves the input alone, since it cannot know yet whether frames will
    // follow.
    bool upgrade_pending = false;
    std::string websocket_key;
    std::string message;  // Fragments of a WebSocket message.
    bool close_when_written = false;
  };

  void Write(int connection_id, std::string data) {
    Post([this, connection_id, data = std::move(data)]() {
      // Checked when the task runs rather than when it is queued, as the connection may go in
      // between.
      auto it = connections_.find(connection_id);
      if (it != connections_.end() && !it->second.close_when_written)
        it->second.out += data;
    });
  }

  static std::string Frame(int opcode, const std::string& payload) {
    std::string frame;
    // The high bit marks the final frame. Server frames carry no mask, so the payload is added as
    // it is.
    frame += static_cast<char>(0x80 | opcode);
    const uint64_t size = payload.size();
    // The length has three forms. 5 bytes are written as 5; 300 as 126, 0x01, 0x2C; 70000 as 127
    // and eight bytes ending in 0x01, 0x11, 0x70.
    if (size < 126) {
      frame += static_cast<char>(size);
    } else if (size <= 0xFFFF) {
      frame += static_cast<char>(126);
      frame += static_cast<char>((size >> 8) & 0xFF);
      frame += static_cast<char>(size & 0xFF);
    } else {
      frame += static_cast<char>(127);
      for (int shift = 56; shift >= 0; shift -= 8)
        frame += static_cast<char>((size >> shift) & 0xFF);
    }
    return frame + payload;
  }

  bool Listen(int backlog) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0)
      return false;
    int reuse = 1;
    // Lets a restarted server bind while connections of the previous one linger in the system.
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port_);
    // Takes a numeric IPv4 address only; a name such as "localhost" fails here.
    if (inet_pton(AF_INET, address_.c_str(), &addr.sin_addr) != 1 ||
        bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) !=
            0 ||
        listen(listen_fd_, backlog) != 0) {
      close(listen_fd_);
      listen_fd_ = -1;
      return false;
    }
    // Accept loops until there is nothing left to take, and on a blocking socket that last call
    // would hang the server thread.
    fcntl(listen_fd_, F_SETFL, O_NONBLOCK);
    return true;
  }

  void Run(int backlog) {
    // Has to come before the first handler call, or Post would queue what the handler asks for
    // instead of running it.
    thread_id_ = std::this_thread::get_id();
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      wake_read_ = pipe_fds[0];
      wake_write_ = pipe_fds[1];
    }
    running_ = wake_read_ >= 0 && Listen(backlog);
    // Called after a failure too; the handler can tell by IsRunning. The loop is then skipped and
    // OnServerDestroyed follows.
    handler_->OnServerCreated(this);
    while (running_ && !stopping_) {
      PollOnce();
      RunTasks();
    }
    for (auto& [id, connection] : connections_)
      close(connection.fd);
    // The ids are kept aside so that the handler hears of the disconnects after the state is
    // cleared, and IsValidConnection already answers false inside the callback.
    std::vector<int> ids;
    for (auto& [id, connection] : connections_)
      ids.push_back(id);
    connections_.clear();
    {
      std::lock_guard<std::mutex> guard(ids_lock_);
      live_ids_.clear();
    }
    connection_count_ = 0;
    for (int id : ids)
      handler_->OnClientDisconnected(this, id);
    if (listen_fd_ >= 0)
      close(listen_fd_);
    running_ = false;
    {
      // The same lock as in Post, so a task is either cleared here or refused there. Clearing also
      // frees the server references that queued upgrade answers hold.
      std::lock_guard<std::mutex> guard(tasks_lock_);
      finished_ = true;
      tasks_.clear();
    }
    handler_->OnServerDestroyed(this);
    if (wake_read_ >= 0) {
      close(wake_read_);
      close(wake_write_);
      wake_write_ = -1;
    }
    // A handler usually keeps the server it was given; dropping it here breaks that circle of
    // references.
    handler_ = nullptr;
  }

  void RunTasks() {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard<std::mutex> guard(tasks_lock_);
      // The tasks run without the lock, so other threads can go on posting. What they add
      // meanwhile waits for the next round.
      tasks.swap(tasks_);
    }
    for (auto& task : tasks)
      task();
  }

  void PollOnce() {
    std::vector<pollfd> fds;
    // The order is relied on below: 0 is the listening socket, 1 the wake pipe, and the connection
    // ids[i] sits at i + 2.
    fds.push_back({listen_fd_, POLLIN, 0});
    fds.push_back({wake_read_, POLLIN, 0});
    std::vector<int> ids;
    for (auto& [id, connection] : connections_) {
      short events = POLLIN;
      // An idle socket is nearly always writable, so asking without output would make poll return
      // at once, over and over.
      if (!connection.out.empty())
        events |= POLLOUT;
      fds.push_back({connection.fd, events, 0});
      ids.push_back(id);
    }
    if (poll(fds.data(), fds.size(), 1000) <= 0)
      return;
    if (fds[1].revents & POLLIN) {
      char buffer[256];
      // Empties the pipe, which is non-blocking. Several wake-ups may merge into one, since
      // RunTasks takes the whole queue.
      while (read(wake_read_, buffer, sizeof(buffer)) > 0) {
      }
    }
    if (fds[0].revents & POLLIN)
      Accept();
    for (size_t i = 0; i < ids.size(); ++i) {
      const short revents = fds[i + 2].revents;
      if (!revents)
        continue;
      // Hang-ups and errors go to ReadFrom as well, where read reports them and the connection is
      // dropped.
      if (revents & (POLLIN | POLLHUP | POLLERR))
        ReadFrom(ids[i]);
      if (revents & POLLOUT)
        WriteTo(ids[i]);
    }
    // Connections whose answer is out are closed.
    std::vector<int> done;
    for (auto& [id, connection] : connections_) {
      if (connection.close_when_written && connection.out.empty())
        done.push_back(id);
    }
    for (int id : done)
      Drop(id);
  }

  void Accept() {
    while (true) {
      sockaddr_in peer = {};
      socklen_t size = sizeof(peer);
      const int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&peer),
                             &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0)
        return;
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &peer.sin_addr, text, sizeof(text));
      // Ids count up from 1 and are not reused, unlike descriptors, so a late call for a closed
      // connection cannot reach a newer one.
      const int id = ++next_id_;
      Connection& connection = connections_[id];
      connection.fd = fd;
      connection.client_address =
          std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
      {
        // Entered before OnClientConnected, so that the handler finds the id valid inside the
        // callback.
        std::lock_guard<std::mutex> guard(ids_lock_);
        live_ids_.insert({id, true});
      }
      ++connection_count_;
      handler_->OnClientConnected(this, id);
    }
  }

  void ReadFrom(int id) {
    auto it = connections_.find(id);
    if (it == connections_.end())
      return;
    char buffer[16384];
    while (true) {
      const ssize_t got = read(it->second.fd, buffer, sizeof(buffer));
      if (got > 0) {
        it->second.in.append(buffer, static_cast<size_t>(got));
        continue;
      }
      // Zero means that the peer closed its side. The two excluded errors only mean that nothing
      // more is there for now.
      if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        Drop(id);
        return;
      }
      break;
    }
    ProcessInput(id);
  }

  void WriteTo(int id) {
    auto it = connections_.find(id);
    if (it == connections_.end())
      return;
    std::string& out = it->second.out;
    // Sends what the socket takes. Of 100000 bytes with 65536 taken, 34464 stay, and poll reports
    // when to go on. MSG_NOSIGNAL turns a write to a closed peer into an error instead of a
    // SIGPIPE, which would end the process.
    const ssize_t sent =
        send(it->second.fd, out.data(), out.size(), MSG_NOSIGNAL);
    if (sent > 0)
      out.erase(0, static_cast<size_t>(sent));
    else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
      Drop(id);
  }

  void Drop(int id) {
    auto it = connections_.find(id);
    if (it == connections_.end())
      return;
    // The state is brought up to date before the handler is told, so its queries inside
    // OnClientDisconnected already see the connection gone.
    close(it->second.fd);
    connections_.erase(it);
    {
      std::lock_guard<std::mutex> guard(ids_lock_);
      live_ids_.erase(id);
    }
    --connection_count_;
    handler_->OnClientDisconnected(this, id);
  }

  void ProcessInput(int id) {
    while (true) {
      // Looked up afresh each turn, because a handler call in the last one may have begun an
      // upgrade, switched to frames or asked for the close.
      auto it = connections_.find(id);
      if (it == connections_.end() || it->second.upgrade_pending ||
          it->second.close_when_written) {
        return;
      }
      const bool progressed =
          it->second.websocket ? ProcessFrame(id) : ProcessHttp(id);
      if (!progressed)
        return;
    }
  }

  // One HTTP request from the buffer; false when it is not complete yet.
  bool ProcessHttp(int id) {
    // ProcessInput has just found the id; for an unknown one operator[] would create an empty
    // connection.
    Connection& connection = connections_[id];
    const size_t head_end = connection.in.find("\r\n\r\n");
    if (head_end == std::string::npos) {
      if (connection.in.size() > kMaxHeadBytes)
        Refuse(id, 400);
      return false;
    }
    const std::string head = connection.in.substr(0, head_end);
    const size_t line_end = head.find("\r\n");
    const std::string first = head.substr(0, line_end);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the method "GET" and the target
    // "/a".
    const size_t space1 = first.find(' ');
    const size_t space2 = first.find(' ', space1 + 1);
    if (space1 == std::string::npos || space2 == std::string::npos) {
      Refuse(id, 400);
      return false;
    }
    const std::string method = first.substr(0, space1);
    const std::string target = first.substr(space1 + 1, space2 - space1 - 1);
    CefRequest::HeaderMap headers;
    std::map<std::string, std::string> lower;
    // Without header lines |head| is the request line alone, and the loop is skipped.
    size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      size_t end = head.find("\r\n", pos);
      if (end == std::string::npos)
        end = head.size();
      const std::string line = head.substr(pos, end - pos);
      const size_t colon = line.find(':');
      if (colon != std::string::npos) {
        const std::string name = line.substr(0, colon);
        size_t value_start = colon + 1;
        while (value_start < line.size() && line[value_start] == ' ')
          ++value_start;
        const std::string value = line.substr(value_start);
        headers.insert(std::make_pair(name, value));
        // Header names are matched without regard to case. Of repeated headers the last one counts
        // here, while |headers| keeps each of them.
        lower[Lower(name)] = value;
      }
      pos = end + 2;
    }
    size_t body_size = 0;
    if (lower.count("content-length")) {
      body_size = std::strtoull(lower["content-length"].c_str(), nullptr, 10);
      // Judged by the declared length, before the body is waited for.
      if (body_size > kMaxBodyBytes) {
        Refuse(id, 400);
        return false;
      }
    }
    // The 4 is the blank line's "\r\n\r\n". With the head ending at 50 and a body of 10, 64 bytes
    // are needed. Until then nothing is erased, and the head is parsed again when more arrives.
    if (connection.in.size() < head_end + 4 + body_size)
      return false;
    const std::string body = connection.in.substr(head_end + 4, body_size);
    // Must happen before the handler is called: it may accept an upgrade on the spot, and
    // AnswerUpgrade then parses what is left in the buffer as frames.
    connection.in.erase(0, head_end + 4 + body_size);

    CefRefPtr<CefRequest> request = CefRequest::Create();
    CefRefPtr<CefPostData> post_data;
    if (!body.empty()) {
      post_data = CefPostData::Create();
      CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
      element->SetToBytes(body.size(), body.data());
      post_data->AddElement(element);
    }
    // Built from the server's own address rather than from the client's Host header.
    request->Set("http://" + address_ + ":" + std::to_string(port_) + target,
                 method, post_data, headers);
    const std::string client_address = connection.client_address;
    if (Lower(lower["upgrade"]) == "websocket" &&
        !lower["sec-websocket-key"].empty()) {
      // Set before the call, because AnswerUpgrade ignores an answer when no upgrade is pending
      // and the handler may answer from inside it.
      connection.upgrade_pending = true;
      connection.websocket_key = lower["sec-websocket-key"];
      handler_->OnWebSocketRequest(this, id, client_address, request,
                                   new UpgradeCallback(this, id));
      return true;
    }
    // The connection stays open until the handler closes it; further requests already in the
    // buffer are passed on too.
    handler_->OnHttpRequest(this, id, client_address, request);
    return true;
  }

  // One WebSocket frame from the buffer; false when it is not complete yet.
  bool ProcessFrame(int id) {
    Connection& connection = connections_[id];
    const std::string& in = connection.in;
    if (in.size() < 2)
      return false;
    const bool fin = in[0] & 0x80;
    const int opcode = in[0] & 0x0F;
    const bool masked = in[1] & 0x80;
    uint64_t size = in[1] & 0x7F;
    size_t offset = 2;
    if (size == 126) {
      if (in.size() < 4)
        return false;
      // The bytes 0x01 and 0x2C give 300. The casts keep bytes above 0x7F from turning negative.
      size = (static_cast<uint8_t>(in[2]) << 8) | static_cast<uint8_t>(in[3]);
      offset = 4;
    } else if (size == 127) {
      if (in.size() < 10)
        return false;
      size = 0;
      for (int i = 2; i < 10; ++i)
        size = (size << 8) | static_cast<uint8_t>(in[i]);
      offset = 10;
    }
    // Clients must mask their frames.
    if (!masked || size > kMaxFrameBytes) {
      // No HTTP status, as the client no longer reads HTTP on this connection.
      Refuse(id, 0);
      return false;
    }
    // |size| is within the frame limit by now, so the sum cannot overflow.
    if (in.size() < offset + 4 + size)
      return false;
    const std::string mask = in.substr(offset, 4);
    std::string payload = in.substr(offset + 4, size);
    // The four mask bytes repeat over the payload: 0x48 under the mask byte 0x12 gives 0x5A, and
    // the same step undoes it.
    for (size_t i = 0; i < payload.size(); ++i)
      payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
    connection.in.erase(0, offset + 4 + size);

    switch (opcode) {
      case 0x0:  // Continuation.
      case 0x1:  // Text.
      case 0x2:  // Binary.
        // Fragments add up until the final one: "Hel" without the final bit and then "lo" with it
        // reach the handler as "Hello".
        connection.message += payload;
        if (connection.message.size() > kMaxFrameBytes) {
          Refuse(id, 0);
          return false;
        }
        if (fin) {
          const std::string message = std::move(connection.message);
          connection.message.clear();
          handler_->OnWebSocketMessage(this, id, message.data(),
                                       message.size());
        }
        return true;
      case 0x8:  // Close.
        // Answers with an empty close frame; the connection is dropped once that is sent.
        connection.out += Frame(0x8, std::string());
        connection.close_when_written = true;
        return false;
      case 0x9:  // Ping.
        // A pong has to carry the ping's payload back unchanged.
        connection.out += Frame(0xA, payload);
        return true;
      default:  // Pong and reserved opcodes.
        return true;
    }
  }

  // Ends a connection that broke the protocol, with an HTTP status first
  // unless |status| is 0.
  void Refuse(int id, int status) {
    Connection& connection = connections_[id];
    connection.in.clear();
    if (status) {
      connection.out += "HTTP/1.1 " + std::to_string(status) + " " +
                        StatusText(status) +
                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    // Stops further parsing and lets the status go out first. Nothing is erased from connections_
    // here, so the callers' references stay valid.
    connection.close_when_written = true;
  }

  const std::string address_;
  const uint16_t port_;
  CefRefPtr<CefServerHandler> handler_;
  std::thread::id thread_id_;
  std::atomic<bool> running_{false};
  // Needs no atomic: the task from Shutdown sets it on the server thread, where Run reads it.
  bool stopping_ = false;
  int listen_fd_ = -1;
  int wake_read_ = -1;
  std::atomic<int> wake_write_{-1};
  std::mutex tasks_lock_;
  std::vector<std::function<void()>> tasks_;
  // Guarded by tasks_lock_, like the queue.
  bool finished_ = false;
  std::map<int, Connection> connections_;
  int next_id_ = 0;
  std::mutex ids_lock_;
  // Used as a set: the key counts and the bool means nothing.
  std::map<int, bool> live_ids_;
  std::atomic<int> connection_count_{0};

  IMPLEMENT_REFCOUNTING(ServerImpl);
};

void UpgradeCallback::Answer(bool accept) {
  // The first answer wins, even when two threads answer together.
  if (used_.exchange(true))
    return;
  // The local reference goes into the task and keeps the server alive until the answer has run or
  // is discarded.
  CefRefPtr<ServerImpl> server = server_;
  const int id = connection_id_;
  server->Post([server, id, accept]() { server->AnswerUpgrade(id, accept); });
  server_ = nullptr;
}

}  // namespace

}  // namespace cefqt

void CefServer::CreateServer(const CefString& address,
                             uint16_t port,
                             int backlog,
                             CefRefPtr<CefServerHandler> handler) {
  if (!handler) {
    LOG(ERROR) << "CefServer::CreateServer needs a handler";
    return;
  }
  CefRefPtr<cefqt::ServerImpl> server =
      new cefqt::ServerImpl(address.ToString(), port, handler);
  // Returns at once. Success or failure reaches the handler through OnServerCreated on the new
  // thread, which from here on holds the server.
  server->Start(backlog);
}
