// Password challenges as a site or a proxy puts them to the real browser:
// credentials go only where the settings name them (the configured test
// host, a proxy), once; any other challenge ends at once in the site's own
// page, and no request of the browser carries credentials nobody gave.
// A local server (and, as a proxy, the same kind of server) tells what it
// was asked and with which headers.

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "desktop_test.h"
#include "gtest/gtest.h"
#include "support/browser_process.h"
#include "support/file_util.h"
#include "support/thread_http_server.h"

namespace {

constexpr char kUser[] = "shopper";
constexpr char kPassword[] = "s3cret";
// "Basic " and the Base64 of "shopper:s3cret".
constexpr char kGivenCredentials[] = "Basic c2hvcHBlcjpzM2NyZXQ=";

constexpr char kRefusal[] =
    "<html><head><title>Sign-in needed</title></head><body>no</body></html>";
constexpr char kAccount[] =
    "<html><head><title>Account page</title></head><body>yes</body></html>";
// A name the proxy answers for; the browser asks no resolver for it.
constexpr char kProxiedSite[] = "http://shop.example/account";

struct Challenge {
  const char* name;
  // The settings the browser starts with.
  bool configured;
  // The configured test host: the server's own (127.0.0.1) or another.
  const char* test_host;
  bool through_proxy;
  // What the window then shows, and the requests the guarded page got,
  // with their credentials ("" for none).
  const char* title;
  std::vector<std::string> credentials_seen;
};

void PrintTo(const Challenge& challenge, std::ostream* out) {
  *out << challenge.name;
}

class SiteCredentialsEndToEndTest
    : public test_support::DesktopTest,
      public testing::WithParamInterface<Challenge> {
 protected:
  SiteCredentialsEndToEndTest()
      : DesktopTest("site-credentials", std::chrono::seconds(30)) {}

  void TearDown() override {
    DesktopTest::TearDown();
    UnsetSettings();
  }

  static void UnsetSettings() {
    for (const char* name : {"PENNYLOOM_AUTH_USER", "PENNYLOOM_AUTH_PASSWORD",
                             "PENNYLOOM_AUTH_TEST_HOST"}) {
      unsetenv(name);
    }
  }

  std::string Log() { return test_support::ReadFile(home_ / "browser.log"); }
};

TEST_P(SiteCredentialsEndToEndTest, CredentialsGoOnlyWhereTheSettingsSay) {
  const Challenge& challenge = GetParam();
  test_support::ThreadHttpServer server;
  ASSERT_TRUE(server.listening());
  std::string guarded;
  std::vector<std::string> args = {"--disable-gpu", "--disable-tabs"};
  if (challenge.through_proxy) {
    // The proxy is asked for the site's whole address.
    guarded = kProxiedSite;
    server.Guard(guarded, "407 Proxy Authentication Required",
                 "Proxy-Authenticate: Basic realm=\"proxy\"\r\n",
                 "proxy-authorization", kGivenCredentials, kRefusal);
    args.push_back("--proxy-server=" + server.Url(""));
    args.push_back("--url=" + guarded);
  } else {
    guarded = "/account";
    server.Guard(guarded, "401 Unauthorized",
                 "WWW-Authenticate: Basic realm=\"shop\"\r\n", "authorization",
                 kGivenCredentials, kRefusal);
    args.push_back("--url=" + server.Url(guarded));
  }
  server.Put(guarded, kAccount);
  if (challenge.configured) {
    setenv("PENNYLOOM_AUTH_USER", kUser, 1);
    setenv("PENNYLOOM_AUTH_PASSWORD", kPassword, 1);
    setenv("PENNYLOOM_AUTH_TEST_HOST", challenge.test_host, 1);
  } else {
    UnsetSettings();
  }
  pid_ = test_support::LaunchBrowser(PENNYLOOM_BINARY_PATH, display_.name(),
                                     home_, args, home_ / "browser.log");
  ASSERT_GT(pid_, 0);
  // A browser that goes on asking ends on an error page instead.
  ASSERT_TRUE(WindowTitled(challenge.title, std::chrono::seconds(40))) << Log();

  std::vector<std::string> seen;
  for (const auto& request : server.requests()) {
    const auto site = request.headers.find("authorization");
    const auto proxy = request.headers.find("proxy-authorization");
    if (request.path == guarded) {
      const auto& given = challenge.through_proxy ? proxy : site;
      seen.push_back(given == request.headers.end() ? "" : given->second);
    }
    // Nothing the settings didn't give, to anyone: not the site's
    // credentials to a proxy, nor any to a site without them.
    if (site != request.headers.end()) {
      EXPECT_FALSE(challenge.through_proxy) << request.path;
      EXPECT_EQ(kGivenCredentials, site->second) << request.path;
    }
    if (proxy != request.headers.end()) {
      EXPECT_TRUE(challenge.through_proxy) << request.path;
      EXPECT_EQ(kGivenCredentials, proxy->second) << request.path;
    }
  }
  EXPECT_EQ(challenge.credentials_seen, seen);
}

INSTANTIATE_TEST_SUITE_P(
    Challenges,
    SiteCredentialsEndToEndTest,
    testing::Values(
        // Nobody gave any: the site's own refusal after one request.
        Challenge{"NoCredentials", false, "", false, "Sign-in needed", {""}},
        // Given for another host only: the same.
        Challenge{"CredentialsForAnotherHost",
                  true,
                  "shop.example",
                  false,
                  "Sign-in needed",
                  {""}},
        // The configured test host gets them, once asked.
        Challenge{"ConfiguredTestHost",
                  true,
                  "127.0.0.1",
                  false,
                  "Account page",
                  {"", kGivenCredentials}},
        // A proxy gets them; the site behind it gets none.
        Challenge{"Proxy",
                  true,
                  "",
                  true,
                  "Account page",
                  {"", kGivenCredentials}},
        // A proxy without configured credentials: its refusal.
        Challenge{"ProxyWithoutCredentials",
                  false,
                  "",
                  true,
                  "Sign-in needed",
                  {""}}),
    [](const testing::TestParamInfo<Challenge>& info) {
      return std::string(info.param.name);
    });

}  // namespace
