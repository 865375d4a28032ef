// A TLS server on loopback whose certificate nobody trusts (made on the spot
// and signed by itself): "openssl s_server -www", which answers every
// request with a status page, until the object goes.
#ifndef PENNYLOOM_TESTS_SUPPORT_UNTRUSTED_TLS_SERVER_H_
#define PENNYLOOM_TESTS_SUPPORT_UNTRUSTED_TLS_SERVER_H_

#include <sys/types.h>

#include <string>

namespace test_support {

class UntrustedTlsServer {
 public:
  UntrustedTlsServer();
  ~UntrustedTlsServer();
  UntrustedTlsServer(const UntrustedTlsServer&) = delete;
  UntrustedTlsServer& operator=(const UntrustedTlsServer&) = delete;

  // 0 when the server could not start (no openssl command).
  int port() const { return port_; }

 private:
  std::string folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_UNTRUSTED_TLS_SERVER_H_
