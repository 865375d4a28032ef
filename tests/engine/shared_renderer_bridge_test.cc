// The message router over many pages of one site (the browser gives each
// page a renderer of its own: in a renderer shared per site a Qt 6.4 page
// dialog, a hang or a crash would reach every page of the site, and a drag
// from a windowless page crashes the web engine): many pages send queries
// at once, some persistent with several answers,
// answered at once, later on the UI thread or from the IO thread, while
// other pages of the site are opened and closed. Every page gets every one
// of its answers and nothing of another page's, and the handlers hear each
// query from the browser that sent it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace engine_test {
namespace {

// Queries each page keeps going at once; with its persistent query they stay
// under the number of waiting queries a page may have.
constexpr int kInFlight = 24;
constexpr int kTicks = 4;

// "echo <tag> <n>" is answered with its own text: at once, later on the UI
// thread or from the IO thread, by n. "watch <tag>" is persistent and
// answered kTicks times, "tick <tag> <k>", a task apart. Each query must come
// from the browser that opened the page |tag|.
class EchoHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    std::istringstream words(request.ToString());
    std::string kind, tag;
    int n = 0;
    words >> kind >> tag >> n;
    auto owner = owners.find(tag);
    if (owner == owners.end() || owner->second != browser->GetIdentifier())
      ++wrong_sender;
    if (kind == "watch" && persistent) {
      Tick(callback, tag, 0);
      return true;
    }
    if (kind != "echo")
      return false;
    const std::string answer = request.ToString();
    if (n % 3 == 0) {
      callback->Success(answer);
    } else {
      CefPostTask(
          n % 3 == 1 ? TID_UI : TID_IO,
          base::BindOnce([](CefRefPtr<Callback> callback,
                            std::string answer) { callback->Success(answer); },
                         callback, answer));
    }
    return true;
  }

  // Page tag -> identifier of the browser that shows it (UI thread).
  std::map<std::string, int> owners;
  int wrong_sender = 0;

 private:
  static void Tick(CefRefPtr<Callback> callback, std::string tag, int k) {
    if (k == kTicks)
      return;  // The page cancels it.
    callback->Success("tick " + tag + " " + std::to_string(k));
    CefPostTask(TID_UI,
                base::BindOnce(&EchoHandler::Tick, callback, tag, k + 1));
  }
};

// The page: keeps kInFlight echo queries going until |calls| were answered,
// holds a persistent query for kTicks answers, then cancels it; its title
// says what it got. An answer that is not its own counts as foreign.
std::string SharingPage() {
  return "<script>"
         "var tag = location.search.slice(1);"
         "var calls = Number(location.hash.slice(1)) || 120;"
         "var sent = 0, answered = 0, foreign = 0, ticks = 0, failed = '';"
         "function report() {"
         "  if (answered === calls && ticks === " +
         std::to_string(kTicks) +
         ")"
         "    document.title = 'done ' + tag + ' foreign=' + foreign +"
         "        ' failed=' + failed;"
         "}"
         "function send() {"
         "  if (sent === calls) return;"
         "  var text = 'echo ' + tag + ' ' + (sent++);"
         "  window.cefQuery({request: text, onSuccess: function(r) {"
         "    if (r !== text) foreign++;"
         "    answered++; send(); report();"
         "  }, onFailure: function(c, m) { failed += m + ';'; }});"
         "}"
         "var watch = window.cefQuery({request: 'watch ' + tag,"
         "  persistent: true, onSuccess: function(r) {"
         "    if (r !== 'tick ' + tag + ' ' + ticks) foreign++;"
         "    if (++ticks === " +
         std::to_string(kTicks) +
         ") window.cefQueryCancel(watch);"
         "    report();"
         "  }, onFailure: function(c, m) { failed += m + ';'; }});"
         "for (var i = 0; i < " +
         std::to_string(kInFlight) +
         "; i++) send();"
         "</script>";
}

class SharedRendererBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override { Pages()->Put("shared/page.html", SharingPage()); }
  void TearDown() override {
    for (auto& client : clients_) {
      client->router()->RemoveHandler(&handler_);
      client->CloseAndWait();
    }
  }

  // Opens |url|, whose queries speak for |tag|.
  CefRefPtr<ConsoleClient> Open(const std::string& tag,
                                const std::string& url) {
    CefRefPtr<ConsoleClient> client = new ConsoleClient();
    client->router()->AddHandler(&handler_, false);
    CefWindowInfo info;
    info.bounds = CefRect(0, 0, 320, 240);
    CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(
        info, client.get(), url, CefBrowserSettings(), nullptr, nullptr);
    if (!browser)
      return nullptr;
    handler_.owners[tag] = browser->GetIdentifier();
    clients_.push_back(client);
    return client;
  }

  // Opens the sharing page as |tag|, asking |calls| echoes.
  CefRefPtr<ConsoleClient> OpenSharing(const std::string& tag, int calls) {
    return Open(tag, "enginetest://shared/page.html?" + tag + "#" +
                         std::to_string(calls));
  }

  EchoHandler handler_;
  std::vector<CefRefPtr<ConsoleClient>> clients_;
};

TEST_F(SharedRendererBridgeTest, EachPageGetsAllItsAnswersAndNoOtherPages) {
  constexpr int kPages = 6;
  constexpr int kCalls = 150;
  std::vector<CefRefPtr<ConsoleClient>> pages;
  for (int i = 0; i < kPages; ++i) {
    CefRefPtr<ConsoleClient> page =
        OpenSharing("p" + std::to_string(i), kCalls);
    ASSERT_TRUE(page);
    pages.push_back(page);
  }
  // Pages come and go meanwhile, each asking a little itself.
  for (int round = 0; round < 6; ++round) {
    CefRefPtr<ConsoleClient> passing =
        OpenSharing("c" + std::to_string(round), 10 + round);
    ASSERT_TRUE(passing);
    ASSERT_TRUE(RunLoopUntil(
        [&]() { return passing->last_title().rfind("done", 0) == 0; }, 60000))
        << passing->last_title();
    EXPECT_EQ("done c" + std::to_string(round) + " foreign=0 failed=",
              passing->last_title());
    passing->router()->RemoveHandler(&handler_);
    passing->CloseAndWait();
    clients_.erase(std::find(clients_.begin(), clients_.end(), passing));
  }
  for (int i = 0; i < kPages; ++i) {
    const std::string done =
        "done p" + std::to_string(i) + " foreign=0 failed=";
    EXPECT_TRUE(RunLoopUntil(
        [&]() { return pages[i]->last_title().rfind("done", 0) == 0; }, 60000))
        << "page p" << i << ": " << pages[i]->last_title();
    EXPECT_EQ(done, pages[i]->last_title());
    for (const std::string& line : pages[i]->console())
      ADD_FAILURE() << "page p" << i << " console: " << line;
  }
  EXPECT_EQ(0, handler_.wrong_sender);
}

// A page that keeps five queries and a persistent one going, while the
// browser takes it to other documents of the site and back: what was
// answered to a document after it left never reaches the next one, and the
// next one's bridge comes up and gets all of its own answers.
TEST_F(SharedRendererBridgeTest, AnswersToALeftDocumentNeverReachTheNext) {
  Pages()->Put("shared/walk.html",
               "<script>"
               "var step = location.search.slice(1), n = 0, answered = 0,"
               "    ticks = 0, foreign = 0;"
               "function show() {"
               "  if (answered >= 30 && ticks === " +
                   std::to_string(kTicks) +
                   ")"
                   "    document.title = 'ok ' + step + ' foreign=' + foreign;"
                   "}"
                   "function ask() {"
                   "  var text = 'echo w ' + (n++);"
                   "  window.cefQuery({request: text, onSuccess: function(r) {"
                   "    if (r !== text) foreign++;"
                   "    answered++; show(); ask();"
                   "  }});"
                   "}"
                   "window.cefQuery({request: 'watch w', persistent: true,"
                   "  onSuccess: function(r) {"
                   "    if (r !== 'tick w ' + ticks) foreign++;"
                   "    ticks++; show();"
                   "  }});"
                   "for (var i = 0; i < 5; i++) ask();"
                   "</script>");
  CefRefPtr<ConsoleClient> walker =
      Open("w", "enginetest://shared/walk.html?0");
  ASSERT_TRUE(walker);
  CefRefPtr<CefBrowser> browser;
  ASSERT_TRUE(RunLoopUntil([&]() { return !!(browser = walker->browser()); }));
  const auto reached = [&](int step) {
    const std::string expected = "ok " + std::to_string(step) + " foreign=0";
    const bool ok =
        RunLoopUntil([&]() { return walker->last_title() == expected; });
    EXPECT_TRUE(ok) << "step " << step << ": " << walker->last_title();
    return ok;
  };
  ASSERT_TRUE(reached(0));
  for (int step = 1; step <= 6; ++step) {
    browser->GetMainFrame()->LoadURL("enginetest://shared/walk.html?" +
                                     std::to_string(step));
    ASSERT_TRUE(reached(step));
  }
  for (int step = 5; step >= 3; --step) {
    browser->GoBack();
    ASSERT_TRUE(reached(step));
  }
  browser->GoForward();
  ASSERT_TRUE(reached(4));
  for (const std::string& line : walker->console())
    ADD_FAILURE() << "console: " << line;
  EXPECT_EQ(0, handler_.wrong_sender);
}

// A document that held a frame of another site (in a renderer of its own)
// leaves: the documents that follow in the page's renderer still get the
// bridge, in the top frame and in their own frames of another site.
TEST_F(SharedRendererBridgeTest,
       DocumentsAfterOneWithAnotherSitesFrameKeepTheBridge) {
  const std::string asking_top =
      "<script>addEventListener('message', function(e) {"
      "  if (typeof e.data === 'string') document.title += e.data; });"
      "window.cefQuery({request: 'echo f ' + location.search.slice(1),"
      "  onSuccess: function(r) { document.title += '[top ' + r + ']'; }});"
      "</script>";
  Pages()->Put("framing/top.html",
               asking_top +
                   "<iframe src='enginetestalt://framed/f.html'>"
                   "</iframe>");
  Pages()->Put("framed/f.html",
               "<script>window.cefQuery({request: 'echo f 9', onSuccess:"
               "  function(r) { parent.postMessage('[frame ' + r + ']', '*');"
               "}});</script>");
  handler_.owners["f"] = 0;
  CefRefPtr<ConsoleClient> page = Open("f", "enginetest://framing/top.html?1");
  ASSERT_TRUE(page);
  CefRefPtr<CefBrowser> browser;
  ASSERT_TRUE(RunLoopUntil([&]() { return !!(browser = page->browser()); }));
  handler_.owners["f"] = browser->GetIdentifier();
  for (int step = 1; step <= 3; ++step) {
    if (step > 1) {
      browser->GetMainFrame()->LoadURL("enginetest://framing/top.html?" +
                                       std::to_string(step));
    }
    const std::string top = "[top echo f " + std::to_string(step) + "]";
    const std::string frame = "[frame echo f 9]";
    EXPECT_TRUE(RunLoopUntil([&]() {
      const std::string title = page->last_title();
      return title.find(top) != std::string::npos &&
             title.find(frame) != std::string::npos;
    })) << "document "
        << step << ": " << page->last_title();
  }
}

}  // namespace
}  // namespace engine_test
