// The preferences and config test pages on real pages: requests and their
// error answers, preference changes that change the engine (the
// Accept-Language a server sees), and live change reports.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser_test_util.h"
#include "include/cef_request_context.h"
#include "support/local_http_server.h"
#include "test_page_client.h"

namespace {

using browser_test::TestPageClient;

// Requests are sent from inside the opened page and come back as one string, "ok:" with the answer
// or "fail:" with a code and message. Changes to preferences are then confirmed in three ways: by
// reading them back, by the header a local server receives, and by the reports listed on the
// config page. A page must be open before anything is asked of it. The changes land in the global
// request context, which outlives a test, so they carry over between requests and have to be
// undone afterwards.
const char kNotHandled[] = "fail:-1:The query has been canceled";

// A fresh client is made for each test, but no page is opened; every test opens the one it needs.
// The cleanup also runs when an assertion has ended the test early.
class PreferencesPageTest : public testing::Test {
 protected:
  void SetUp() override { client_ = new TestPageClient(); }
  void TearDown() override {
    // The global context is shared by the other tests: back to defaults.
    CefRefPtr<CefRequestContext> context =
        CefRequestContext::GetGlobalContext();
    CefString error;
    // A preference changed by a new test here has to be added to this list, or its value stays in
    // the shared context.
    for (const char* name :
         {"intl.accept_languages",
          "webkit.webprefs.allow_running_insecure_content"}) {
      // A null value restores the default.
      context->SetPreference(name, nullptr, error);
    }
    client_->Close();
  }
  CefRefPtr<TestPageClient> client_;
};

TEST_F(PreferencesPageTest, RequestsAndTheirAnswers) {
  ASSERT_TRUE(client_->Open("https://tests/preferences"));
  // The rows build on each other. Setting accept_languages through nested objects changes one
  // preference; the next row gives the same value under the dotted name, and nothing changes. A
  // boolean preference accepts the string '1' but refuses 'maybe'. The text '[1]' is valid JSON,
  // yet it is refused because a request must be an object.
  const struct {
    const char* request_js;
    std::string expected;
  } cases[] = {
      {"'not json'", "fail:1:Incorrect message format"},
      {"'[1]'", "fail:1:Incorrect message format"},
      {"{name: 1}",
       "fail:1:Missing or incorrectly formatted message key: name"},
      {"{name: 'preferences_get', global_prefs: false, include_defaults: 1}",
       "fail:1:Missing or incorrectly formatted message key: "
       "include_defaults"},
      {"{name: 'preferences_set', global_prefs: false}",
       "fail:1:Missing or incorrectly formatted message key: preferences"},
      {"{name: 'preferences_set', global_prefs: false, preferences: {}}",
       "ok:No preferences changed."},
      {"{name: 'preferences_set', global_prefs: false, preferences: "
       "{intl: {accept_languages: 'fr-FR,fr'}}}",
       "ok:Successfully changed 1 preferences; intl.accept_languages"},
      {"{name: 'preferences_set', global_prefs: false, preferences: "
       "{'intl.accept_languages': 'fr-FR,fr'}}",
       "ok:No preferences changed."},
      {"{name: 'preferences_set', global_prefs: false, preferences: "
       "{webkit: {webprefs: {allow_running_insecure_content: '1'}}}}",
       "ok:Successfully changed 1 preferences; "
       "webkit.webprefs.allow_running_insecure_content"},
      {"{name: 'preferences_set', global_prefs: false, preferences: "
       "{browser: {enable_spellchecking: 'maybe'}}}",
       "fail:1:Trying to set a preference of type boolean to value of type "
       "string: browser.enable_spellchecking No preferences changed."},
      {"{name: 'preferences_set', global_prefs: false, preferences: "
       "{no: {such: 1}}}",
       "fail:1:Trying to create an unregistered preference: no.such "
       "No preferences changed."},
      {"{name: 'preferences_state'}",
       "ok:{\"allow_running_insecure_content\":false,\"proxy_configured\":"
       "false,\"spellcheck_disabled\":false}"},
      {"{name: 'preferences_other'}", kNotHandled},
  };
  // The report's line break reads as a blank in the page title.
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, client_->Query(c.request_js)) << c.request_js;
  }
  // Read after the whole table, so this also shows that the later refused changes left the
  // languages as they were.
  const std::string all = client_->Query(
      "{name: 'preferences_get', global_prefs: false, include_defaults: true}");
  // The full answer holds many other preferences, so only this fragment is looked for.
  EXPECT_NE(std::string::npos,
            all.find("\"intl\":{\"accept_languages\":\"fr-FR,fr\"}"))
      << all;
}

TEST_F(PreferencesPageTest, AcceptLanguageReachesTheServer) {
  test_support::LocalHttpServer server;
  server.Put("/page", "<html><body>page</body></html>");
  ASSERT_TRUE(client_->Open("https://tests/preferences"));
  // The preference has to be in place before the page is loaded, since the header is sent with
  // that request.
  EXPECT_EQ("ok:Successfully changed 1 preferences; intl.accept_languages",
            client_->Query("{name: 'preferences_set', global_prefs: false, "
                           "preferences: {intl: {accept_languages: "
                           "'de-CH,de'}}}"));
  ASSERT_TRUE(client_->Load(server.Url("/page")));
  // Guards the calls to back() below, which are undefined on an empty list.
  ASSERT_FALSE(server.requests().empty());
  // Searching backwards from position 0 can only match at the very start, so this tests for a
  // prefix. The engine may add further entries and weights behind the language.
  EXPECT_EQ(
      0u,
      server.requests().back().headers.at("accept-language").rfind("de-CH", 0))
      << server.requests().back().headers.at("accept-language");
}

TEST_F(PreferencesPageTest, ConfigPageReportsChangesOnItsSubscription) {
  ASSERT_TRUE(client_->Open("https://tests/config"));
  EXPECT_EQ("ok:{\"strings\":null,\"switches\":null}",
            client_->Query("{name: 'global_config'}"));
  EXPECT_EQ("fail:1:Subscriptions must be persistent",
            client_->Query("{name: 'subscribe'}"));
  EXPECT_EQ("fail:1:Incorrect message format", client_->Query("'x'"));
  EXPECT_EQ(kNotHandled, client_->Query("{name: 'other'}"));

  // The page subscribed when it loaded; a second subscription is refused.
  EXPECT_EQ("fail:2:Browser is already subscribed",
            client_->RunAndWaitForTitle(
                "subscribe({name: 'subscribe'}, function() {},"
                " function(c, m) { document.title = 'sub|fail:' + c + ':' +"
                " m; });",
                "sub|"));

  // From here on the changes come from the browser side, not from the page, so the page can learn
  // of them only through its subscription.
  CefRefPtr<CefRequestContext> context = CefRequestContext::GetGlobalContext();
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetBool(true);
  CefString error;
  ASSERT_TRUE(context->SetPreference(
      "webkit.webprefs.allow_running_insecure_content", value, error));
  // Made after the preference change, so that both kinds of report are produced.
  context->SetContentSetting("https://tests/", "https://tests/",
                             CEF_CONTENT_SETTING_TYPE_POPUPS,
                             CEF_CONTENT_SETTING_VALUE_ALLOW);
  const std::string script =
      "document.title = 'changes|' + "
      "document.getElementById('changes').textContent;";
  // Reports reach the page asynchronously, so its list is read again and again until the content
  // setting shows up.
  ASSERT_TRUE(browser_test::RunUntil([&] {
    const std::string changes = client_->RunAndWaitForTitle(script, "changes|");
    return changes.find("\"type\":\"setting\"") != std::string::npos;
  }));
  // The text read inside the loop is local to it, so the list is fetched once more for the checks.
  const std::string changes = client_->RunAndWaitForTitle(script, "changes|");
  EXPECT_NE(std::string::npos,
            changes.find("{\"global\":false,\"name\":\"webkit.webprefs.allow_"
                         "running_insecure_content\",\"type\":\"preference\","
                         "\"value\":true,\"value_type\":2}"))
      << changes;
  EXPECT_NE(std::string::npos,
            changes.find("\"requesting_url\":\"https://tests/\""))
      << changes;
  // TearDown resets preferences only, so the content setting is put back here.
  context->SetContentSetting("https://tests/", "https://tests/",
                             CEF_CONTENT_SETTING_TYPE_POPUPS,
                             CEF_CONTENT_SETTING_VALUE_DEFAULT);
}

}  // namespace
