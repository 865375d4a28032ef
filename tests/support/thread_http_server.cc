/*
 * Serves canned answers to HTTP requests from one background thread, which takes connections one
 * after another. The test's thread fills the tables of pages, guards, delays and holds, and reads
 * back the recorded requests; lock_ guards all of these. Serve() accepts a connection and Answer()
 * reads it, records it, looks up its path, waits out any delay and hold, and then writes the
 * refusal, the page or a 404. A pipe wakes the thread when the server is destroyed.
 */
#include "support/thread_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace test_support {

namespace {

constexpr size_t kMaxRequestBytes = 64 * 1024;
// Applies to each wait for more bytes, not to the request as a whole.
constexpr int kReadTimeoutMs = 10000;

// send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a vanished client into
// an error return; without it SIGPIPE could end the test process.
void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written =
        send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (written <= 0)
      return;
    done += static_cast<size_t>(written);
  }
}

// The request's head (up to the blank line), or what came before the peer
// stopped sending.
std::string ReadHead(int fd) {
  std::string head;
  char buffer[4096];
  // The whole head is searched each time, so a blank line split between two reads is still found.
  // The last read may also bring in the start of the body.
  while (head.find("\r\n\r\n") == std::string::npos &&
         head.size() < kMaxRequestBytes) {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, kReadTimeoutMs) <= 0)
      break;
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    if (got <= 0)
      break;
    head.append(buffer, static_cast<size_t>(got));
  }
  return head;
}

// Reads the rest of a body whose head announced a length, so that the
// connection closes cleanly instead of being reset under the answer.
void DrainBody(int fd, const std::string& head) {
  const size_t head_end = head.find("\r\n\r\n");
  const size_t field = head.find("\r\nContent-Length:");
  // A match beyond the blank line belongs to the body and announces nothing.
  if (head_end == std::string::npos || field == std::string::npos ||
      field > head_end) {
    return;
  }
  const size_t length = std::strtoul(
      head.c_str() + field + strlen("\r\nContent-Length:"), nullptr, 10);
  // Part of the body may already have come with the head. With 120 bytes read and the blank line
  // at 96, 120 - 96 - 4 = 20 body bytes are here, so a length of 50 leaves 30 to read.
  size_t have = head.size() - head_end - 4;
  char buffer[4096];
  while (have < length && have < kMaxRequestBytes) {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, kReadTimeoutMs) <= 0)
      return;
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    if (got <= 0)
      return;
    have += static_cast<size_t>(got);
  }
}

// The header lines of a request's head, names lower-cased.
std::map<std::string, std::string> HeadersOf(const std::string& head) {
  std::map<std::string, std::string> headers;
  // Starting at the first line break skips the request line. From then on line is the break before
  // the next field, and two breaks in a row end the headers.
  size_t line = head.find("\r\n");
  while (line != std::string::npos) {
    const size_t start = line + 2;
    const size_t end = head.find("\r\n", start);
    if (end == std::string::npos || end == start)
      break;
    const std::string field = head.substr(start, end - start);
    const size_t colon = field.find(':');
    if (colon != std::string::npos) {
      std::string name = field.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return std::tolower(c); });
      // For "Host: a" the colon is at 4 and the value starts at 6. A field with nothing but spaces
      // after the colon gets an empty value.
      const size_t value = field.find_first_not_of(' ', colon + 1);
      headers[name] =
          value == std::string::npos ? std::string() : field.substr(value);
    }
    line = end;
  }
  return headers;
}

}  // namespace

ThreadHttpServer::ThreadHttpServer() {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, which lets the system pick a free one; getsockname reads it back for
  // Url().
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (listen_fd_ < 0 ||
      bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listen_fd_, 16) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) !=
          0 ||
      pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    if (listen_fd_ >= 0)
      close(listen_fd_);
    // Makes listening() false. No thread was started, so the destructor has none to join.
    listen_fd_ = -1;
    return;
  }
  port_ = ntohs(address.sin_port);
  // Started last, because Serve() uses the socket and the pipe right away.
  thread_ = std::thread([this] { Serve(); });
}

// The stop byte is never read, so the pipe stays readable: it first ends a wait in WaitWhileHeld()
// and then the loop in Serve(). A sleep for Delay() is not cut short; join waits for it. The
// descriptors are closed only after the thread that polls them is gone.
ThreadHttpServer::~ThreadHttpServer() {
  if (thread_.joinable()) {
    const char stop = 's';
    (void)!write(stop_pipe_[1], &stop, 1);
    thread_.join();
  }
  for (int fd : {listen_fd_, stop_pipe_[0], stop_pipe_[1]}) {
    if (fd >= 0)
      close(fd);
  }
}

void ThreadHttpServer::Put(const std::string& path,
                           const std::string& body,
                           const std::string& mime_type,
                           const std::string& extra_headers) {
  std::lock_guard<std::mutex> guard(lock_);
  pages_[path] = Page{body, mime_type, extra_headers};
}

void ThreadHttpServer::Guard(const std::string& path,
                             const std::string& status,
                             const std::string& challenge,
                             const std::string& credentials_header,
                             const std::string& accepted,
                             const std::string& refusal) {
  std::lock_guard<std::mutex> guard(lock_);
  guarded_[path] =
      Guarded{status, challenge, credentials_header, accepted, refusal};
}

void ThreadHttpServer::Delay(const std::string& path,
                             std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> guard(lock_);
  delays_[path] = delay;
}

void ThreadHttpServer::Hold(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  held_.insert(path);
}

void ThreadHttpServer::Release(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  held_.erase(path);
}

bool ThreadHttpServer::Abandoned(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  return abandoned_.count(path) > 0;
}

bool ThreadHttpServer::WaitWhileHeld(int fd, const std::string& path) {
  // Looks at the release every so often; a client that closes its
  // connection or a server that stops ends the wait at once.
  constexpr int kLookIntervalMs = 20;
  for (;;) {
    {
      // The lock is dropped before polling, otherwise Release() could not get in to end the wait.
      std::lock_guard<std::mutex> guard(lock_);
      if (!held_.count(path))
        return true;
    }
    pollfd ready[2] = {{fd, POLLIN | POLLRDHUP, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(ready, 2, kLookIntervalMs) < 0)
      continue;
    if (ready[1].revents)
      return false;
    if (ready[0].revents) {
      // Bytes after the request are not ours to answer: dropped.
      char buffer[512];
      const ssize_t got = recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
      // Zero bytes means the client closed its connection; that and any other error fall through
      // and mark the path as abandoned.
      if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EINTR)))
        continue;
      std::lock_guard<std::mutex> guard(lock_);
      abandoned_.insert(path);
      return false;
    }
  }
}

int ThreadHttpServer::Count(const std::string& method,
                            const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  // Compares the whole text, so "GET /a" does not count a request for "/a?x=1".
  return static_cast<int>(std::count(
      request_lines_.begin(), request_lines_.end(), method + " " + path));
}

std::string ThreadHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<ThreadHttpServer::Request> ThreadHttpServer::requests() {
  // The list is returned as a copy, so the caller can go through it while the server thread adds
  // to its own.
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

std::vector<std::string> ThreadHttpServer::requested() {
  std::lock_guard<std::mutex> guard(lock_);
  return requested_;
}

void ThreadHttpServer::Serve() {
  for (;;) {
    pollfd ready[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(ready, 2, -1) < 0)
      continue;
    // Checked before the listening socket, so a stop wins over connections still queued.
    if (ready[1].revents)
      return;
    if (!(ready[0].revents & POLLIN))
      continue;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
      continue;
    Answer(fd);
    close(fd);
  }
}

void ThreadHttpServer::Answer(int fd) {
  const std::string head = ReadHead(fd);
  const size_t first_space = head.find(' ');
  const size_t second_space = head.find(' ', first_space + 1);
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the path "/a". A connection that
  // sent no such line is closed unanswered and unrecorded.
  if (first_space == std::string::npos || second_space == std::string::npos)
    return;
  const std::string path =
      head.substr(first_space + 1, second_space - first_space - 1);
  DrainBody(fd, head);
  const std::map<std::string, std::string> headers = HeadersOf(head);
  Page page;
  bool found = false;
  std::optional<Guarded> refused;
  std::chrono::milliseconds delay(0);
  {
    // Recording comes before the delay and the hold, so a test can see that a request arrived
    // while its answer is still pending. Page and guard are copied out, which frees the lock for
    // the waits and fixes this answer against a later Put() or Guard().
    std::lock_guard<std::mutex> guard(lock_);
    requested_.push_back(path);
    request_lines_.push_back(head.substr(0, second_space));
    requests_.push_back(Request{path, headers});
    auto it = pages_.find(path);
    if (it != pages_.end()) {
      page = it->second;
      found = true;
    }
    auto guarded = guarded_.find(path);
    if (guarded != guarded_.end()) {
      auto given = headers.find(guarded->second.credentials_header);
      // The value must match exactly; a missing header is refused like a wrong one.
      if (given == headers.end() || given->second != guarded->second.accepted)
        refused = guarded->second;
    }
    auto slow = delays_.find(path);
    if (slow != delays_.end())
      delay = slow->second;
  }
  if (delay.count() > 0)
    std::this_thread::sleep_for(delay);
  if (!WaitWhileHeld(fd, path))
    return;
  // Takes precedence over the page. An accepted request for a guarded path with no page still gets
  // the 404 below.
  if (refused) {
    WriteAll(fd, "HTTP/1.1 " + refused->status +
                     "\r\nContent-Type: text/html\r\nContent-Length: " +
                     std::to_string(refused->refusal.size()) +
                     "\r\nConnection: close\r\n" + refused->challenge + "\r\n" +
                     refused->refusal);
    return;
  }
  if (!found)
    page = Page{"Not Found", "text/plain", ""};
  // extra_headers must bring its own line end, since the "\r\n" after it is the blank line that
  // starts the body; the same goes for challenge above.
  WriteAll(fd, std::string("HTTP/1.1 ") + (found ? "200 OK" : "404 Not Found") +
                   "\r\nContent-Type: " + page.mime_type +
                   "\r\nContent-Length: " + std::to_string(page.body.size()) +
                   "\r\nConnection: close\r\n" + page.extra_headers + "\r\n" +
                   page.body);
}

}  // namespace test_support
