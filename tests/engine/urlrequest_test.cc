// Browser-process URL requests: a local server's answers and statuses,
// network errors with their codes, custom schemes and cancellation, and the
// profile's user agent, languages and cookies.
#include <gtest/gtest.h>

#include <QTcpServer>

#include "engine_test_util.h"
#include "include/cef_request_context.h"
#include "include/cef_urlrequest.h"
#include "support/local_http_server.h"

namespace engine_test {
namespace {

// Remembers what one request delivered. The outcome fields hold the values of the latest
// completion, while completions and body accumulate, so a test can tell a second completion from a
// first and read a body that came in pieces.
class RecordingClient : public CefURLRequestClient {
 public:
  // Everything a test checks is copied out of the request here, because Fetch keeps no reference
  // to the request itself.
  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override {
    ++completions;
    status = request->GetRequestStatus();
    error = request->GetRequestError();
    response = request->GetResponse();
  }
  void OnUploadProgress(CefRefPtr<CefURLRequest>, int64_t, int64_t) override {}
  void OnDownloadProgress(CefRefPtr<CefURLRequest>, int64_t, int64_t) override {
  }
  void OnDownloadData(CefRefPtr<CefURLRequest>,
                      const void* data,
                      size_t size) override {
    // Data can arrive in several chunks, so each is appended. The explicit size matters: the bytes
    // have no terminating zero and may contain zeros.
    body.append(static_cast<const char*>(data), size);
  }
  bool GetAuthCredentials(bool,
                          const CefString&,
                          int,
                          const CefString&,
                          const CefString&,
                          CefRefPtr<CefAuthCallback>) override {
    // False declines to supply credentials, so the callback can be left unused.
    return false;
  }

  // Fetch waits for this to leave zero, and the tests compare it with 1 to catch a request that
  // ends twice.
  int completions = 0;
  // Starts at a value no test expects, so a client that was never completed can't pass a status
  // check. The error below starts at ERR_NONE, which is also the value for success, so read it
  // together with the status.
  cef_urlrequest_status_t status = UR_UNKNOWN;
  cef_errorcode_t error = ERR_NONE;
  CefRefPtr<CefResponse> response;
  std::string body;

 private:
  IMPLEMENT_REFCOUNTING(RecordingClient);
};

// Sends one request and runs the loop until it completes, so the caller gets a finished client.
// The checks inside are EXPECTs: after a timeout the client is still returned, with zero
// completions and UR_UNKNOWN as its status.
CefRefPtr<RecordingClient> Fetch(const std::string& url,
                                 const std::string& method = "GET",
                                 const std::string& body = "",
                                 CefRefPtr<CefRequestContext> context = nullptr,
                                 int flags = UR_FLAG_NONE) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(url);
  request->SetMethod(method);
  // Sent with each request made here; the first test looks it up at the server as "x-test".
  request->SetHeaderByName("X-Test", "yes", true);
  // An empty body attaches no post data at all, so a plain GET stays without one. "a=1&b=2"
  // becomes a single element of 7 bytes.
  if (!body.empty()) {
    CefRefPtr<CefPostData> data = CefPostData::Create();
    CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
    element->SetToBytes(body.size(), body.data());
    data->AddElement(element);
    request->SetPostData(data);
  }
  request->SetFlags(flags);
  CefRefPtr<RecordingClient> client = new RecordingClient();
  // The returned reference is dropped when this statement ends, so the request has to run to its
  // completion without the caller holding it.
  EXPECT_TRUE(CefURLRequest::Create(request, client, context));
  EXPECT_EQ(0, client->completions);  // Never from inside Create.
  EXPECT_TRUE(RunLoopUntil([&]() { return client->completions > 0; }));
  return client;
}

TEST(URLRequestTest, LocalServerAnswersWithBodyStatusAndHeaders) {
  test_support::LocalHttpServer server;
  server.Put("/data", "hello", "text/plain; charset=utf-8");
  // A POST with a body and an extra header checks both directions in one exchange: what the server
  // received and what the client got back.
  CefRefPtr<RecordingClient> ok = Fetch(server.Url("/data"), "POST", "a=1&b=2");
  EXPECT_EQ(UR_SUCCESS, ok->status);
  EXPECT_EQ(ERR_NONE, ok->error);
  EXPECT_EQ("hello", ok->body);
  ASSERT_TRUE(ok->response);
  EXPECT_EQ(200, ok->response->GetStatus());
  // The MIME type comes without its parameter: "text/plain; charset=utf-8" is reported as
  // "text/plain".
  EXPECT_EQ("text/plain", ok->response->GetMimeType().ToString());
  // An ASSERT, because the lines below index the first entry. A count of one also shows that the
  // POST was not sent twice.
  ASSERT_EQ(1u, server.requests().size());
  EXPECT_EQ("POST", server.requests()[0].method);
  EXPECT_EQ("a=1&b=2", server.requests()[0].body);
  EXPECT_EQ("yes", server.requests()[0].headers.at("x-test"));

  // An HTTP error status is still a completed request.
  CefRefPtr<RecordingClient> missing = Fetch(server.Url("/nothing"));
  EXPECT_EQ(UR_SUCCESS, missing->status);
  EXPECT_EQ(ERR_NONE, missing->error);
  ASSERT_TRUE(missing->response);
  EXPECT_EQ(404, missing->response->GetStatus());
}

TEST(URLRequestTest, NetworkFailuresCarryTheirErrorCodes) {
  int closed_port = 0;
  {
    // Port 0 lets the system pick a free port. The probe stops listening when this block ends,
    // which leaves a port number where a connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closed_port = probe.serverPort();
  }
  // The URLs are owned strings because the first is put together at run time. The "invalid"
  // top-level domain is reserved and never resolves.
  const struct {
    std::string url;
    cef_errorcode_t error;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(closed_port) + "/",
       ERR_CONNECTION_REFUSED},
      {"http://no-such-host.invalid/", ERR_NAME_NOT_RESOLVED},
      {"ftp2://example/", ERR_UNKNOWN_URL_SCHEME},
      {"not a url", ERR_INVALID_URL},
  };
  // Fetch also expects Create to return a request for each of these, so even a malformed URL is
  // reported through the completion and not by a null result.
  for (const auto& c : cases) {
    CefRefPtr<RecordingClient> client = Fetch(c.url);
    EXPECT_EQ(UR_FAILED, client->status) << c.url;
    EXPECT_EQ(c.error, client->error) << c.url;
    EXPECT_EQ(1, client->completions) << c.url;
  }
}

TEST(URLRequestTest, CustomSchemeIsServedByItsFactory) {
  // The key is the URL without its scheme: host "urlreq" followed by the path.
  Pages()->Put("urlreq/page.txt", "from the factory", "text/plain");
  CefRefPtr<RecordingClient> client =
      Fetch(std::string(kScheme) + "://urlreq/page.txt");
  EXPECT_EQ(UR_SUCCESS, client->status);
  EXPECT_EQ("from the factory", client->body);
}

TEST(URLRequestTest, CancelEndsTheRequestOnceAsAborted) {
  test_support::LocalHttpServer server;
  server.Put("/slow", "x");
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(server.Url("/slow"));
  // Built by hand, since Fetch would wait for the end and gives no handle to cancel with.
  CefRefPtr<RecordingClient> client = new RecordingClient();
  CefRefPtr<CefURLRequest> url_request =
      CefURLRequest::Create(request, client, nullptr);
  ASSERT_TRUE(url_request);
  // Once sent, the request can be read through the handle but no longer changed.
  EXPECT_TRUE(url_request->GetRequest()->IsReadOnly());
  // Both calls come before the test runs the loop again. The second must add nothing: a single
  // completion is expected below.
  url_request->Cancel();
  url_request->Cancel();
  ASSERT_TRUE(RunLoopUntil([&]() { return client->completions > 0; }));
  // The condition is never true, so this simply runs the loop for 200 ms, time for a second
  // completion to show up. Its result is false by design and ignored.
  RunLoopUntil([]() { return false; }, 200);
  EXPECT_EQ(1, client->completions);
  EXPECT_EQ(UR_CANCELED, client->status);
  EXPECT_EQ(ERR_ABORTED, client->error);
}

// The last request the server had for |path| (query included); null if none.
const test_support::LocalHttpServer::Request* LastRequestFor(
    const test_support::LocalHttpServer& server,
    const std::string& path) {
  // The walk goes from newest to oldest, so a path asked for twice gives the later request.
  const auto& requests = server.requests();
  for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
    if (it->path == path)
      return &*it;
  }
  return nullptr;
}

// Names are looked up in lower case. "(none)" keeps a missing header apart from one that is
// present but empty.
std::string HeaderOf(const test_support::LocalHttpServer::Request& request,
                     const std::string& name) {
  auto it = request.headers.find(name);
  return it == request.headers.end() ? "(none)" : it->second;
}

// A URL request looks like a request of the profile's own pages: the same
// user agent and languages, and with stored credentials allowed, the
// profile's cookies both ways, never another profile's.
TEST(URLRequestTest, RequestsCarryTheProfilesUserAgentLanguagesAndCookies) {
  test_support::LocalHttpServer server;
  server.PutResponse("/page", "200 OK", "Set-Cookie: visit=page\r\n",
                     "<title>page</title>");
  server.PutResponse("/set", "200 OK", "Set-Cookie: fetched=yes\r\n", "set");
  server.Put("/data", "data", "text/plain");
  CefRequestContextSettings settings;
  // Set for this profile alone; the other one below keeps the default settings.
  CefString(&settings.accept_language_list) = "de-DE,fr,en";
  CefRefPtr<CefRequestContext> profile =
      CefRequestContext::CreateContext(settings, nullptr);
  CefRefPtr<CefRequestContext> other =
      CefRequestContext::CreateContext(CefRequestContextSettings(), nullptr);

  CefRefPtr<TestClient> page_client = new TestClient();
  CefWindowInfo info;
  info.bounds = CefRect(0, 0, 320, 240);
  CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(
      info, page_client.get(), server.Url("/page"), CefBrowserSettings(),
      nullptr, profile);
  ASSERT_TRUE(browser);
  // The title comes from the page's own markup, so by now the response has arrived, and with it
  // the "visit" cookie the cases below depend on.
  ASSERT_TRUE(
      RunLoopUntil([&]() { return page_client->last_title() == "page"; }));
  ASSERT_TRUE(LastRequestFor(server, "/page"));
  // A copy, since the server records more requests further down.
  const auto page_request = *LastRequestFor(server, "/page");

  // The first two cases differ only in the flag and the first and third only in the profile, so
  // each condition for sending the cookie is tested alone. The cookie field is the whole expected
  // header.
  struct Case {
    const char* name;
    CefRefPtr<CefRequestContext> context;
    int flags;
    std::string cookie;
  } cases[] = {
      {"credentials", profile, UR_FLAG_ALLOW_STORED_CREDENTIALS, "visit=page"},
      {"no credentials", profile, UR_FLAG_NONE, "(none)"},
      {"another profile", other, UR_FLAG_ALLOW_STORED_CREDENTIALS, "(none)"},
  };
  for (const Case& c : cases) {
    // Gives each case a path of its own to find in the server's list. Two cases share the same
    // flags, so the last letter is needed to tell the profiles apart.
    const std::string path = std::string("/data?") + std::to_string(c.flags) +
                             (c.context == profile ? "p" : "o");
    CefRefPtr<RecordingClient> client =
        Fetch(server.Url(path), "GET", "", c.context, c.flags);
    EXPECT_EQ(UR_SUCCESS, client->status) << c.name;
    ASSERT_TRUE(LastRequestFor(server, path)) << c.name;
    const auto request = *LastRequestFor(server, path);
    EXPECT_EQ(c.cookie, HeaderOf(request, "cookie")) << c.name;
    if (c.context == profile) {
      EXPECT_EQ(HeaderOf(page_request, "user-agent"),
                HeaderOf(request, "user-agent"))
          << c.name;
      EXPECT_EQ(HeaderOf(page_request, "accept-language"),
                HeaderOf(request, "accept-language"))
          << c.name;
    }
  }
  // The comparisons above would also hold if page and request both ignored the setting; this ties
  // them to the list given to the profile.
  EXPECT_NE(std::string::npos,
            HeaderOf(page_request, "accept-language").find("de-DE"));
  EXPECT_NE("Mozilla/5.0", HeaderOf(page_request, "user-agent"));

  // A cookie a URL request receives is the profile's: its page sends it.
  Fetch(server.Url("/set"), "GET", "", profile,
        UR_FLAG_ALLOW_STORED_CREDENTIALS);
  // The query makes this load distinct from the first one in the server's list.
  browser->GetMainFrame()->LoadURL(server.Url("/page?again"));
  ASSERT_TRUE(
      RunLoopUntil([&]() { return LastRequestFor(server, "/page?again"); }));
  const std::string cookies =
      HeaderOf(*LastRequestFor(server, "/page?again"), "cookie");
  // The header carries both cookies, so each is searched for and their order doesn't matter.
  EXPECT_NE(std::string::npos, cookies.find("fetched=yes")) << cookies;
  EXPECT_NE(std::string::npos, cookies.find("visit=page")) << cookies;

  browser->GetHost()->CloseBrowser(true);
  // Runs the loop until the client has noted the close, so the browser is gone before the server
  // and the profiles are. The comparison is by prefix, as the entry may hold more text.
  RunLoopUntil([&]() {
    for (const auto& e : page_client->events()) {
      if (e.rfind("before-close", 0) == 0)
        return true;
    }
    return false;
  });
}

}  // namespace
}  // namespace engine_test
