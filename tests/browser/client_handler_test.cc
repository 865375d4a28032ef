// A class's GetForClient never passes a subclass for its base.

#include <gtest/gtest.h>

#include "pennyloom/browser/client/client_handler_std.h"
#include "pennyloom/browser/client/default_client_handler.h"

namespace {

// A handler derived from the default one, as the tab and sidebar handlers
// are: a key of its own.
class DerivedClientHandler : public client::DefaultClientHandler {
 public:
  DerivedClientHandler() : DefaultClientHandler(true) {}
  const void* GetTypeKey() const override { return &kTypeKey; }

 private:
  static constexpr int kTypeKey = 0;
  IMPLEMENT_REFCOUNTING(DerivedClientHandler);
};

TEST(ClientHandlerTypeTest, GetForClientMatchesTheExactClass) {
  CefRefPtr<CefClient> plain = new client::DefaultClientHandler(false);
  CefRefPtr<CefClient> derived = new DerivedClientHandler();
  CefRefPtr<CefClient> standard =
      new client::ClientHandlerStd(nullptr, true, "about:blank");

  EXPECT_EQ(plain.get(),
            client::DefaultClientHandler::GetForClient(plain).get());
  EXPECT_EQ(nullptr, client::DefaultClientHandler::GetForClient(derived));
  EXPECT_EQ(nullptr, client::DefaultClientHandler::GetForClient(standard));
  EXPECT_EQ(nullptr, client::DefaultClientHandler::GetForClient(nullptr));

  EXPECT_EQ(standard.get(),
            client::ClientHandlerStd::GetForClient(standard).get());
  EXPECT_EQ(nullptr, client::ClientHandlerStd::GetForClient(plain));

  // The base look-up takes every client of the program.
  EXPECT_EQ(static_cast<client::BaseClientHandler*>(
                static_cast<DerivedClientHandler*>(derived.get())),
            client::BaseClientHandler::GetForClient(derived).get());
}

}  // namespace
