/*
 * Collects each connection's bytes until a whole request is there, records it, and answers from
 * tables the test filled beforehand. Everything happens in socket signal handlers, so nothing is
 * accepted or answered unless the Qt event loop runs. A path is looked up among the held ones
 * first, then the unfinished ones, then the ordinary pages, and the first match decides. Only
 * ordinary pages and the 404 close the connection after the answer.
 */
#include "support/local_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace test_support {

LocalHttpServer::LocalHttpServer() : server_(std::make_unique<QTcpServer>()) {
  // Port 0 lets the system pick a free port, which port() and Url() report afterwards.
  server_->listen(QHostAddress::LocalHost, 0);
  QObject::connect(server_.get(), &QTcpServer::newConnection, [this]() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      // One buffer per connection, kept alive by the handler that captures it, since a request may
      // arrive over several readyRead signals.
      auto buffer = std::make_shared<std::string>();
      QObject::connect(socket, &QTcpSocket::disconnected, socket,
                       &QObject::deleteLater);
      QObject::connect(
          socket, &QTcpSocket::readyRead, socket, [this, socket, buffer]() {
            buffer->append(socket->readAll().toStdString());
            const size_t head_end = buffer->find("\r\n\r\n");
            if (head_end == std::string::npos)
              return;
            Request request;
            const std::string head = buffer->substr(0, head_end);
            size_t line_end = head.find("\r\n");
            const std::string first = head.substr(0, line_end);
            const size_t space = first.find(' ');
            request.method = first.substr(0, space);
            // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so six characters from 4 are
            // taken: "/a?b=1".
            request.path =
                first.substr(space + 1, first.find(' ', space + 1) - space - 1);
            size_t pos =
                line_end == std::string::npos ? head.size() : line_end + 2;
            while (pos < head.size()) {
              size_t end = head.find("\r\n", pos);
              if (end == std::string::npos)
                end = head.size();
              const std::string line = head.substr(pos, end - pos);
              const size_t colon = line.find(':');
              if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                // Lower-cased so that the content-length lookup below works however the client
                // spells the name.
                for (char& c : name)
                  c = static_cast<char>(std::tolower(c));
                size_t value = colon + 1;
                while (value < line.size() && line[value] == ' ')
                  ++value;
                request.headers[name] = line.substr(value);
              }
              pos = end + 2;
            }
            const size_t length =
                request.headers.count("content-length")
                    ? std::stoul(request.headers["content-length"])
                    : 0;
            // Nothing has been recorded or removed yet, so the next readyRead parses the same head
            // again with more of the body present.
            if (buffer->size() < head_end + 4 + length)
              return;
            request.body = buffer->substr(head_end + 4, length);
            buffer->erase(0, head_end + 4 + length);
            // Lookup ignores the query, while the recorded request keeps it.
            std::string path = request.path.substr(0, request.path.find('?'));
            // Recorded before the answer is chosen, so tests can also see requests that are held
            // or get a 404.
            requests_.push_back(request);
            if (std::find(held_.begin(), held_.end(), path) != held_.end())
              return;
            auto unfinished = unfinished_.find(path);
            if (unfinished != unfinished_.end()) {
              // With no Content-Length and the socket left open, the client can't tell that the
              // body has ended and keeps waiting.
              const std::string head =
                  "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                  "Connection: close\r\n\r\n" +
                  unfinished->second;
              socket->write(head.data(), static_cast<qint64>(head.size()));
              return;
            }
            auto page = pages_.find(path);
            std::string status = "200 OK", body, type = "text/html", extra;
            if (page == pages_.end()) {
              status = "404 Not Found";
              body = "not found";
            } else {
              body = page->second.body;
              type = page->second.mime_type;
              status = page->second.status;
              extra = page->second.extra_headers;
            }
            // The extra headers run straight into Content-Type, so each extra line must bring its
            // own line end.
            const std::string response =
                "HTTP/1.1 " + status + "\r\n" + extra +
                "Content-Type: " + type +
                "\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body;
            socket->write(response.data(),
                          static_cast<qint64>(response.size()));
            // Qt closes the socket only after the pending bytes are written.
            socket->disconnectFromHost();
          });
    }
  });
}

LocalHttpServer::~LocalHttpServer() = default;

void LocalHttpServer::Put(const std::string& path,
                          const std::string& body,
                          const std::string& mime_type) {
  // Leaves the status at its default, "200 OK", and replaces whatever either put method stored for
  // this path.
  pages_[path] = {body, mime_type};
}

void LocalHttpServer::PutResponse(const std::string& path,
                                  const std::string& status,
                                  const std::string& extra_headers,
                                  const std::string& body,
                                  const std::string& mime_type) {
  pages_[path] = {body, mime_type, status, extra_headers};
}

int LocalHttpServer::port() const {
  return server_->serverPort();
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port()) + path;
}

}  // namespace test_support
