/*
 * Hands each kind of registration to the modules that own it and keeps no state itself. What it
 * settles is the order: the test pages' part runs before the product's own.
 */
#include "pennyloom/browser/app/product_startup.h"

#include "pennyloom/browser/bridge/pennyloom_http_handler.h"
#include "pennyloom/browser/client/pennyloom_colossix_scheme_handler.h"
#include "pennyloom/browser/test_pages/scheme_test.h"

namespace client::product_startup {

void RegisterSchemeHandlers() {
  scheme_test::RegisterSchemeHandlers();
  pennyloom_colossix::RegisterSchemeHandlers();
}

void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers) {
  test_runner::CreateMessageHandlers(handlers);
  pennyloom_http::CreateMessageHandlers(handlers);
}

// Only the test pages supply resources here; both arguments are passed on unchanged.
void SetupResourceManager(scoped_refptr<CefResourceManager> resource_manager,
                          test_runner::StringResourceMap* string_resource_map) {
  test_runner::SetupResourceManager(resource_manager, string_resource_map);
}

}  // namespace client::product_startup
