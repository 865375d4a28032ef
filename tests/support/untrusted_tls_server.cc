/*
 * Runs an openssl server in a child process for as long as the object lives. The constructor makes
 * a temporary folder, has openssl write a key and certificate into it, forks the server and reads
 * the port from its log. A failed step returns early with the port still 0, and the destructor
 * undoes only what was reached.
 */
#include "support/untrusted_tls_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace test_support {

UntrustedTlsServer::UntrustedTlsServer() {
  char folder[] = "/tmp/untrusted-tls-XXXXXX";
  if (!mkdtemp(folder)) {
    return;
  }
  folder_ = folder;
  const std::string make_certificate =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
      " -keyout " +
      folder_ + "/key.pem -out " + folder_ + "/cert.pem >/dev/null 2>&1";
  if (std::system(make_certificate.c_str()) != 0) {
    return;
  }
  const std::string cert = folder_ + "/cert.pem";
  const std::string key = folder_ + "/key.pem";
  const std::string log = folder_ + "/server.log";
  pid_ = fork();
  if (pid_ == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    // Ends with the test process, should it die before the destructor.
    execlp("timeout", "timeout", "120", "openssl", "s_server", "-accept",
           "127.0.0.1:0", "-www", "-cert", cert.c_str(), "-key", key.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid_ < 0) {
    return;
  }
  // The server names its port once it listens.
  for (int tries = 0; tries < 200 && port_ == 0; ++tries) {
    // Opened afresh on each try, so the whole log is read again; 200 tries 50 ms apart give the
    // server about 10 s.
    std::ifstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.starts_with("ACCEPT ")) {
        port_ = std::atoi(line.substr(line.rfind(':') + 1).c_str());
      }
    }
    if (port_ == 0) {
      usleep(50 * 1000);
    }
  }
}

UntrustedTlsServer::~UntrustedTlsServer() {
  if (pid_ > 0) {
    // timeout passes the signal on to openssl; the wait reaps the child before its folder goes.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

}  // namespace test_support
