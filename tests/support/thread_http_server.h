// A plain HTTP/1.1 server on 127.0.0.1 for end-to-end tests, where the test
// process runs no event loop: it serves from a thread of its own. Each
// answer closes its connection.
#ifndef PENNYLOOM_TESTS_SUPPORT_THREAD_HTTP_SERVER_H_
#define PENNYLOOM_TESTS_SUPPORT_THREAD_HTTP_SERVER_H_

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class ThreadHttpServer {
 public:
  ThreadHttpServer();
  ~ThreadHttpServer();
  ThreadHttpServer(const ThreadHttpServer&) = delete;
  ThreadHttpServer& operator=(const ThreadHttpServer&) = delete;

  // Serves |body| for |path| (the query is part of it) with status 200 and
  // |extra_headers| ("Name: value\r\n" lines). Unknown paths get 404.
  void Put(const std::string& path,
           const std::string& body,
           const std::string& mime_type = "text/html",
           const std::string& extra_headers = "");

  // Answers |path| (for a proxy, the whole address asked for) with the
  // status line |status| ("401 Unauthorized") and the header line
  // |challenge| ("WWW-Authenticate: Basic realm=\"shop\"\r\n") unless the
  // request's header |credentials_header| ("authorization", lower case) is
  // |accepted|; then with the page put for it. |refusal| is the refusal's
  // body, an HTML page.
  void Guard(const std::string& path,
             const std::string& status,
             const std::string& challenge,
             const std::string& credentials_header,
             const std::string& accepted,
             const std::string& refusal);

  // Answers for |path| come after |delay|, as from a slow server; the
  // server answers nothing else meanwhile.
  void Delay(const std::string& path, std::chrono::milliseconds delay);

  // Answers for |path| wait until Release(|path|), as from a server that
  // takes its time; the server answers nothing else meanwhile and notes
  // whether the client gave up waiting (closed the connection).
  void Hold(const std::string& path);
  void Release(const std::string& path);
  // Whether a client closed its connection while |path|'s answer was held.
  bool Abandoned(const std::string& path);

  // False when the server could not start.
  bool listening() const { return listen_fd_ >= 0; }
  std::string Url(const std::string& path) const;
  // The paths asked for so far, in order.
  std::vector<std::string> requested();
  // How often |path| was asked for with |method| ("GET", "POST").
  int Count(const std::string& method, const std::string& path);

  struct Request {
    std::string path;
    // Names lower-cased; a name sent twice keeps its last value.
    std::map<std::string, std::string> headers;
  };
  // Every request so far, in order.
  std::vector<Request> requests();

 private:
  struct Page {
    std::string body;
    std::string mime_type;
    std::string extra_headers;
  };
  void Serve();
  void Answer(int fd);
  // Waits while |path| is held; false when the client or the server went
  // away meanwhile.
  bool WaitWhileHeld(int fd, const std::string& path);

  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = 0;
  std::mutex lock_;
  struct Guarded {
    std::string status;
    std::string challenge;
    std::string credentials_header;
    std::string accepted;
    std::string refusal;
  };
  std::map<std::string, Page> pages_;
  std::map<std::string, Guarded> guarded_;
  std::vector<std::string> requested_;
  std::vector<Request> requests_;
  // "METHOD path" of each request, in order.
  std::vector<std::string> request_lines_;
  std::map<std::string, std::chrono::milliseconds> delays_;
  std::set<std::string> held_;
  std::set<std::string> abandoned_;
  std::thread thread_;
};

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_THREAD_HTTP_SERVER_H_
