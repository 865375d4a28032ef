// Copyright (c) 2026 The Pennyloom Authors. All rights reserved.

// A page served over HTTP on 127.0.0.1 for the timed benchmarks: a page of a
// site, as the browser treats it (a local file is not one).
#ifndef PENNYLOOM_BENCH_TIMED_PAGE_SERVER_H_
#define PENNYLOOM_BENCH_TIMED_PAGE_SERVER_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bench {

// Serves the page on 127.0.0.1 and keeps the latest "page-loaded" report
// that a page sent with a request, and every other report
// ("<report path>?<name>=<value>") in the order it came.
class PageServer {
 public:
  static constexpr char kPagePath[] = "/page.html";
  static constexpr char kReportPath[] = "/report";

  struct File {
    std::string content_type;
    std::string body;
  };

  // Serves |page| at |path|.
  explicit PageServer(const std::string& page,
                      const std::string& path = kPagePath)
      : PageServer({{path, {"text/html; charset=utf-8", page}}}, path) {}

  // Serves each of |files| at its path; PageUrl() is |page_path|'s.
  PageServer(std::map<std::string, File> files, const std::string& page_path)
      : files_(std::move(files)), path_(page_path) {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listen_fd_ < 0 ||
        bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listen_fd_, 16) != 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address),
                    &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }

  ~PageServer() {
    running_ = false;
    if (thread_.joinable())
      thread_.join();
    if (listen_fd_ >= 0)
      close(listen_fd_);
  }

  bool ok() const { return port_ != 0; }
  std::string PageUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + path_;
  }

  void ForgetReports() {
    std::lock_guard<std::mutex> guard(lock_);
    loaded_epoch_ms_ = 0;
    reports_.clear();
  }
  // The values of the reports named |name|, in the order they came.
  std::vector<std::string> Reports(const std::string& name) const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> values;
    for (const auto& [report, value] : reports_) {
      if (report == name)
        values.push_back(value);
    }
    return values;
  }
  double loaded_epoch_ms() const {
    std::lock_guard<std::mutex> guard(lock_);
    return loaded_epoch_ms_;
  }

 private:
  void Serve() {
    while (running_) {
      pollfd waiting{listen_fd_, POLLIN, 0};
      if (poll(&waiting, 1, 50) <= 0)
        continue;
      const int connection =
          accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0) {
        Answer(connection);
        close(connection);
      }
    }
  }

  // Reads the request head; answers the page, a report or "not found".
  void Answer(int connection) {
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos &&
           request.size() < 16384) {
      pollfd readable{connection, POLLIN, 0};
      if (poll(&readable, 1, 2000) <= 0)
        return;
      const ssize_t read_now = read(connection, buffer, sizeof(buffer));
      if (read_now <= 0)
        return;
      request.append(buffer, static_cast<size_t>(read_now));
    }
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method, target;
    line >> method >> target;
    std::string head, body;
    if (const auto file = files_.find(target); file != files_.end()) {
      body = file->second.body;
      head = "HTTP/1.1 200 OK\r\nContent-Type: " + file->second.content_type +
             "\r\nCache-Control: no-store\r\n";
    } else if (target.rfind(std::string(kReportPath) + "?page-loaded=", 0) ==
               0) {
      const double loaded =
          std::atof(target.substr(target.find('=') + 1).c_str());
      {
        std::lock_guard<std::mutex> guard(lock_);
        loaded_epoch_ms_ = loaded;
      }
      head = "HTTP/1.1 204 No Content\r\n";
    } else if (target.rfind(std::string(kReportPath) + "?", 0) == 0 &&
               target.find('=') != std::string::npos) {
      const size_t name = std::string(kReportPath).size() + 1;
      const size_t equals = target.find('=');
      {
        std::lock_guard<std::mutex> guard(lock_);
        reports_.emplace_back(target.substr(name, equals - name),
                              target.substr(equals + 1));
      }
      head = "HTTP/1.1 204 No Content\r\n";
    } else {
      head = "HTTP/1.1 404 Not Found\r\n";
    }
    const std::string answer =
        head + "Content-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    size_t sent = 0;
    while (sent < answer.size()) {
      const ssize_t written = send(connection, answer.data() + sent,
                                   answer.size() - sent, MSG_NOSIGNAL);
      if (written <= 0)
        return;
      sent += static_cast<size_t>(written);
    }
  }

  const std::map<std::string, File> files_;
  const std::string path_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> running_{true};
  std::thread thread_;
  mutable std::mutex lock_;
  double loaded_epoch_ms_ = 0;
  std::vector<std::pair<std::string, std::string>> reports_;
};

}  // namespace bench

#endif  // PENNYLOOM_BENCH_TIMED_PAGE_SERVER_H_
