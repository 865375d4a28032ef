// A plain HTTP/1.1 server on 127.0.0.1 for tests that need a remote peer: it
// answers every request with a page chosen by path and remembers the
// requests' headers. Runs on the Qt main thread's event loop, which the
// engine's UI loop pumps.
#ifndef PENNYLOOM_TESTS_SUPPORT_LOCAL_HTTP_SERVER_H_
#define PENNYLOOM_TESTS_SUPPORT_LOCAL_HTTP_SERVER_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;

namespace test_support {

class LocalHttpServer {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // Names lower-cased.
    std::string body;
  };

  LocalHttpServer();
  ~LocalHttpServer();

  // Serves |body| for |path| with status 200; unknown paths get 404.
  void Put(const std::string& path,
           const std::string& body,
           const std::string& mime_type = "text/html");

  // Serves |body| for |path| with a status line ("302 Found") and extra
  // header lines ("Location: /next\r\n").
  void PutResponse(const std::string& path,
                   const std::string& status,
                   const std::string& extra_headers,
                   const std::string& body,
                   const std::string& mime_type = "text/html");

  // Requests for |path| get no answer until the connection is dropped.
  void Hold(const std::string& path) { held_.push_back(path); }
  // Requests for |path| get the head of a page and |first_part| of its body,
  // and the rest never comes while the server lives: a page that commits
  // and then goes on loading, as from a slow server.
  void PutUnfinished(const std::string& path, const std::string& first_part) {
    unfinished_[path] = first_part;
  }

  int port() const;
  std::string Url(const std::string& path) const;
  const std::vector<Request>& requests() const { return requests_; }

 private:
  struct Page {
    std::string body;
    std::string mime_type;
    std::string status = "200 OK";
    std::string extra_headers;
  };
  std::unique_ptr<QTcpServer> server_;
  std::map<std::string, Page> pages_;
  std::vector<Request> requests_;
  std::vector<std::string> held_;
  std::map<std::string, std::string> unfinished_;
};

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_LOCAL_HTTP_SERVER_H_
