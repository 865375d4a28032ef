// The credentials a window's own browser answers authentication challenges
// with, and the one test host they apply to besides proxies.

#ifndef PENNYLOOM_BROWSER_CLIENT_AUTH_SETTINGS_H_
#define PENNYLOOM_BROWSER_CLIENT_AUTH_SETTINGS_H_

#include <string>

namespace client {

// They come from the environment, never from switches (which any user can
// read from the process list), have no built-in value and are never logged.
struct AuthSettings {
  std::string user;
  std::string password;
  bool has_password = false;
  std::string test_host;

  // Read once from PENNYLOOM_AUTH_USER, PENNYLOOM_AUTH_PASSWORD and
  // PENNYLOOM_AUTH_TEST_HOST, and kept for the life of the process.
  static const AuthSettings& FromEnvironment();

  // Whether a challenge from a proxy (|is_proxy|) or from |host| is answered.
  bool Answers(bool is_proxy, const std::string& host) const;
};

}  // namespace client

#endif  // PENNYLOOM_BROWSER_CLIENT_AUTH_SETTINGS_H_
