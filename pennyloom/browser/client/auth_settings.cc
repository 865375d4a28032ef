/*
 * Reads the credentials for authentication challenges from the environment and decides which
 * challenges they answer.
 */
#include "pennyloom/browser/client/auth_settings.h"

#include <cstdlib>

namespace client {

// static
const AuthSettings& AuthSettings::FromEnvironment() {
  static const AuthSettings settings = [] {
    AuthSettings s;
    if (const char* user = std::getenv("PENNYLOOM_AUTH_USER")) {
      s.user = user;
    }
    if (const char* password = std::getenv("PENNYLOOM_AUTH_PASSWORD")) {
      s.password = password;
      // Set even for a variable that is present but empty, so Answers can tell an empty password
      // from none.
      s.has_password = true;
    }
    if (const char* host = std::getenv("PENNYLOOM_AUTH_TEST_HOST")) {
      s.test_host = host;
    }
    return s;
  }();
  return settings;
}

bool AuthSettings::Answers(bool is_proxy, const std::string& host) const {
  if (user.empty() || !has_password) {
    return false;
  }
  // An unset test host matches nothing, not even an empty |host|.
  const bool is_test_host = !test_host.empty() && host == test_host;
  return is_proxy || is_test_host;
}

}  // namespace client
