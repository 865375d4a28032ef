// Request contexts: shared and separate storage, context preferences, and
// scheme handler factories registered on one context only.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include "engine_test_util.h"
#include "include/cef_request_context.h"
#include "preference_child.h"

namespace engine_test {
namespace {

// Builds request contexts through ContextAt and checks what they share. A folder path gives
// storage that contexts on the same folder have in common, while an empty path gives each context
// storage in memory of its own. The tests then go from storage to preferences to scheme factories,
// the last by opening the same address once inside the context and once outside it.
CefRefPtr<CefRequestContext> ContextAt(const std::string& path) {
  CefRequestContextSettings settings;
  CefString(&settings.cache_path) = path;
  return CefRequestContext::CreateContext(settings, nullptr);
}

TEST(RequestContextTest, StorageIsSharedByFolderAndByDerivation) {
  QTemporaryDir folder;
  CefRefPtr<CefRequestContext> first = ContextAt(folder.path().toStdString());
  CefRefPtr<CefRequestContext> second = ContextAt(folder.path().toStdString());
  CefRefPtr<CefRequestContext> memory_a = ContextAt("");
  CefRefPtr<CefRequestContext> memory_b = ContextAt("");
  CefRefPtr<CefRequestContext> derived =
      CefRequestContext::CreateContext(memory_a, nullptr);

  // Two contexts on one folder stay separate objects, so IsSame is false while IsSharingWith is
  // true.
  EXPECT_FALSE(first->IsSame(second));
  EXPECT_TRUE(first->IsSharingWith(second));
  EXPECT_FALSE(memory_a->IsSharingWith(memory_b));
  EXPECT_TRUE(derived->IsSharingWith(memory_a));
  EXPECT_FALSE(derived->IsGlobal());
  EXPECT_TRUE(CefRequestContext::GetGlobalContext()->IsGlobal());
  EXPECT_EQ(folder.path().toStdString(), first->GetCachePath().ToString());
  EXPECT_TRUE(memory_a->GetCachePath().empty());
}

TEST(RequestContextTest, ContextPreferencesKeepTheirType) {
  CefRefPtr<CefRequestContext> context = ContextAt("");
  ASSERT_TRUE(context->HasPreference(kContextPreference));
  EXPECT_EQ(1, context->GetPreference(kContextPreference)->GetInt());
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetInt(5);
  CefString error;
  EXPECT_TRUE(context->SetPreference(kContextPreference, value, error));
  EXPECT_EQ(5, context->GetPreference(kContextPreference)->GetInt());
  // The same value object is reused and turns from an integer into text, so only the type differs
  // from the call that succeeded.
  value->SetString("five");
  EXPECT_FALSE(context->SetPreference(kContextPreference, value, error));
  // Another storage keeps its own value.
  EXPECT_EQ(1, ContextAt("")->GetPreference(kContextPreference)->GetInt());
}

TEST(RequestContextTest, ContextFactoryServesOnlyItsOwnBrowsers) {
  // The global factory does not know this host's page; the context's does.
  CefRefPtr<test_support::MemoryPageServer> own =
      new test_support::MemoryPageServer();
  own->Put("ctx/page.html", "<title>from context</title>");
  CefRefPtr<CefRequestContext> context = ContextAt("");
  ASSERT_TRUE(context->RegisterSchemeHandlerFactory(kScheme, "ctx", own.get()));
  EXPECT_FALSE(context->RegisterSchemeHandlerFactory("https", "", own.get()));

  CefRefPtr<TestClient> client = new TestClient();
  CefWindowInfo info;
  // The browser is created directly here because the context has to be passed along with it.
  ASSERT_TRUE(CefBrowserHost::CreateBrowserSync(
      info, client.get(), "enginetest://ctx/page.html", CefBrowserSettings(),
      nullptr, context));
  EXPECT_TRUE(
      RunLoopUntil([&]() { return client->last_title() == "from context"; }));
  EXPECT_TRUE(
      client->browser()->GetHost()->GetRequestContext()->IsSame(context));
  client->CloseAndWait();

  CefRefPtr<TestClient> other = new TestClient();
  ASSERT_TRUE(OpenBrowser(other, "enginetest://ctx/page.html"));
  // The events are read without another wait, so this relies on the failed load having been
  // reported by the time OpenBrowser returns.
  const auto events = other->events();
  EXPECT_NE(std::find(events.begin(), events.end(),
                      "load-error:enginetest://ctx/page.html"),
            events.end());
  EXPECT_NE("from context", other->last_title());
  other->CloseAndWait();
}

}  // namespace
}  // namespace engine_test
