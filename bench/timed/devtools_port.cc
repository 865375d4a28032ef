// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

#include "timed/devtools_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace bench {

namespace {

// Speaks just enough HTTP and WebSocket over blocking sockets to put three DevTools requests to a
// page. CollectGarbageInEveryPage reads the page list over one connection, PageSockets cuts it
// into paths, and CollectGarbageInPage opens a further connection for each page. JSON is searched
// as text, not parsed, so the spelling and spacing of keys matter. The ids 1, 2 and 3 written in
// the requests must match the numbers passed to AnswerTo. Failures travel up as -1, false or
// nullopt, and whoever holds a descriptor closes it or hands it on.
constexpr char kCollectGarbage[] =
    "{\"id\":1,\"method\":\"HeapProfiler.collectGarbage\"}";
constexpr char kHeapUsage[] = "{\"id\":2,\"method\":\"Runtime.getHeapUsage\"}";
constexpr char kDomCounters[] =
    "{\"id\":3,\"method\":\"Memory.getDOMCounters\"}";
// A full collection of a busy renderer on a loaded machine.
constexpr int kAnswerTimeoutSeconds = 60;

// A socket connected to 127.0.0.1:|port|, or -1.
int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  // The limit holds for a single recv, not for a whole answer: after 60 silent seconds recv
  // returns -1, which the readers below take as the end.
  timeval timeout{kAnswerTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) !=
      0) {
    close(fd);
    return -1;
  }
  return fd;
}

// send may accept only part of the bytes, so the loop goes on from the count already sent.
bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a closed peer an error return; otherwise SIGPIPE would by default end the
    // benchmark.
    const ssize_t n =
        send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// |out| is sized before reading, so after a failure it still has |count| bytes, the unread ones
// zero. A |count| of 0 succeeds without touching the socket.
bool ReadExactly(int fd, size_t count, std::string* out) {
  out->resize(count);
  size_t read_so_far = 0;
  while (read_so_far < count) {
    const ssize_t n =
        recv(fd, out->data() + read_so_far, count - read_so_far, 0);
    if (n <= 0)
      return false;
    read_so_far += static_cast<size_t>(n);
  }
  return true;
}

// The page list ("/json/list"): the body of the answer.
std::optional<std::string> ReadPageList(int port) {
  const int fd = Connect(port);
  if (fd < 0)
    return std::nullopt;
  std::string head;
  std::string body;
  bool read = false;
  if (SendAll(fd, "GET /json/list HTTP/1.1\r\nHost: 127.0.0.1:" +
                      std::to_string(port) + "\r\n\r\n")) {
    // One byte at a time, so that reading stops right at the empty line and the body stays in the
    // socket for ReadExactly.
    char byte;
    while (head.size() < 8192 && head.find("\r\n\r\n") == std::string::npos &&
           recv(fd, &byte, 1, 0) == 1) {
      head += byte;
    }
    // The server keeps the connection: the body is as long as it says.
    const std::string length_key = "Content-Length:";
    const size_t at = head.find(length_key);
    if (head.rfind("HTTP/1.1 200", 0) == 0 && at != std::string::npos) {
      const size_t length = std::stoul(head.substr(at + length_key.size()));
      read = ReadExactly(fd, length, &body);
    }
  }
  close(fd);
  if (!read)
    return std::nullopt;
  return body;
}

// The number after "|key|": in |json|, or -1.
double NumberAfter(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos)
    return -1;
  // The 3 is the two quotes and the colon: for "nodes" the match is 5 + 3 = 8 characters long.
  // strtod skips leading spaces and stops at the comma or brace.
  return std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

// The text of the string "|key|": in |json| from |from| on.
std::string StringAfter(const std::string& json,
                        const std::string& key,
                        size_t from) {
  // Unlike NumberAfter, this needs exactly one space after the colon.
  const std::string start = "\"" + key + "\": \"";
  const size_t at = json.find(start, from);
  if (at == std::string::npos)
    return std::string();
  const size_t end = json.find('"', at + start.size());
  return json.substr(at + start.size(), end - at - start.size());
}

struct PageSocket {
  std::string url;
  std::string path;  // "/devtools/page/<id>"
};

// The pages of the list, each with the path of its WebSocket address.
std::vector<PageSocket> PageSockets(const std::string& list, int port) {
  const std::string prefix = "ws://127.0.0.1:" + std::to_string(port);
  std::vector<PageSocket> pages;
  // One object a page, each opened by "description".
  for (size_t at = list.find("\"description\""); at != std::string::npos;
       at = list.find("\"description\"", at + 1)) {
    const std::string socket = StringAfter(list, "webSocketDebuggerUrl", at);
    if (socket.rfind(prefix, 0) == 0)
      pages.push_back(
          {StringAfter(list, "url", at), socket.substr(prefix.size())});
  }
  return pages;
}

// One masked text frame, as a client sends it.
std::string TextFrame(const std::string& payload) {
  std::string frame;
  frame += static_cast<char>(0x81);  // the last fragment, text
  const size_t length = payload.size();
  // The top bit marks the frame as masked. 47 bytes give 0xaf; 300 bytes give 0xfe, then 0x01
  // 0x2c. The two-byte form holds lengths up to 65535.
  if (length < 126) {
    frame += static_cast<char>(0x80 | length);
  } else {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>((length >> 8) & 0xff);
    frame += static_cast<char>(length & 0xff);
  }
  // WebSocket requires a client to mask its frames. The key travels ahead of the payload, and the
  // server applies the same XOR to undo it.
  const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
  frame.append(reinterpret_cast<const char*>(mask), 4);
  for (size_t i = 0; i < length; ++i)
    frame += static_cast<char>(payload[i] ^ mask[i % 4]);
  return frame;
}

// The payload of the next frame from the server, or nothing.
std::optional<std::string> ReadFrame(int fd) {
  std::string header;
  if (!ReadExactly(fd, 2, &header))
    return std::nullopt;
  // 126 and 127 are not lengths but say that 2 or 8 length bytes follow, highest first. The
  // frame's type in header[0] is not looked at.
  uint64_t length = static_cast<unsigned char>(header[1]) & 0x7f;
  const size_t extra = length == 126 ? 2 : length == 127 ? 8 : 0;
  if (extra) {
    std::string bytes;
    if (!ReadExactly(fd, extra, &bytes))
      return std::nullopt;
    length = 0;
    for (char byte : bytes)
      length = (length << 8) | static_cast<unsigned char>(byte);
  }
  std::string payload;
  if (!ReadExactly(fd, static_cast<size_t>(length), &payload))
    return std::nullopt;
  return payload;
}

// The answer to the request |id| on the socket |fd|, past any events.
std::optional<std::string> AnswerTo(int fd, int id) {
  const std::string mark = "\"id\":" + std::to_string(id);
  while (std::optional<std::string> payload = ReadFrame(fd)) {
    const size_t at = payload->find(mark);
    // The character after the number must end it, or id 1 would also match "id":12.
    if (at != std::string::npos &&
        (payload->compare(at + mark.size(), 1, ",") == 0 ||
         payload->compare(at + mark.size(), 1, "}") == 0)) {
      if (payload->find("\"error\"") != std::string::npos)
        return std::nullopt;
      return payload;
    }
  }
  return std::nullopt;
}

// Opens the page's socket (WebSocket handshake) or returns -1.
int OpenPageSocket(int port, const std::string& path) {
  const int fd = Connect(port);
  if (fd < 0)
    return -1;
  std::string handshake;
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
      "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: cGVubnlsb29tLWJlbmNo\r\n"
      "Sec-WebSocket-Version: 13\r\n\r\n";
  if (SendAll(fd, request)) {
    // The handshake's answer ends with an empty line.
    char byte;
    // Stops at the empty line, since the server's first frame may follow directly and belongs to
    // ReadFrame.
    while (handshake.size() < 4096 &&
           handshake.find("\r\n\r\n") == std::string::npos &&
           recv(fd, &byte, 1, 0) == 1) {
      handshake += byte;
    }
  }
  // Also catches a failed send or a silent server, as |handshake| is then empty.
  if (handshake.find(" 101 ") == std::string::npos) {
    close(fd);
    return -1;
  }
  return fd;
}

// Asks the page for a collection, then for its heap and DOM counters.
std::optional<PageHeap> CollectGarbageInPage(int port, const PageSocket& page) {
  const int fd = OpenPageSocket(port, page.path);
  if (fd < 0)
    return std::nullopt;
  std::optional<PageHeap> heap;
  std::optional<std::string> usage, counters;
  // Each answer is awaited before the next request goes out, so the counters describe the page
  // after its collection. The first failure skips the rest and leaves |heap| empty.
  if (SendAll(fd, TextFrame(kCollectGarbage)) && AnswerTo(fd, 1) &&
      SendAll(fd, TextFrame(kHeapUsage)) && (usage = AnswerTo(fd, 2)) &&
      SendAll(fd, TextFrame(kDomCounters)) && (counters = AnswerTo(fd, 3))) {
    // usedSize comes in bytes, hence the division.
    heap = PageHeap{page.url, NumberAfter(*usage, "usedSize") / 1024,
                    static_cast<int>(NumberAfter(*counters, "nodes"))};
  }
  close(fd);
  return heap;
}

}  // namespace

// The address keeps port 0, which lets the kernel pick a free one, and getsockname tells which.
// Closing releases it, so another program may take it before the caller's does.
int FreeLocalPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

std::string DevToolsPortEnvironment(int port) {
  return "QTWEBENGINE_REMOTE_DEBUGGING=127.0.0.1:" + std::to_string(port);
}

// Pages are handled one after another, and one that fails is dropped without stopping the rest. An
// empty vector therefore means the list was read but no page answered.
std::optional<std::vector<PageHeap>> CollectGarbageInEveryPage(int port) {
  const std::optional<std::string> list = ReadPageList(port);
  if (!list)
    return std::nullopt;
  std::vector<PageHeap> heaps;
  for (const PageSocket& page : PageSockets(*list, port)) {
    if (std::optional<PageHeap> heap = CollectGarbageInPage(port, page))
      heaps.push_back(std::move(*heap));
  }
  return heaps;
}

}  // namespace bench
