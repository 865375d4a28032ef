// Pages served from memory through a custom scheme, for tests on real pages.
#ifndef PENNYLOOM_TESTS_SUPPORT_MEMORY_PAGE_SERVER_H_
#define PENNYLOOM_TESTS_SUPPORT_MEMORY_PAGE_SERVER_H_

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "include/cef_scheme.h"

namespace test_support {

// Serves what was put in it by "host/path" (query and fragment ignored), from
// any thread, and remembers what was asked for. Unknown paths get a 404.
class MemoryPageServer : public CefSchemeHandlerFactory {
 public:
  void Put(const std::string& host_and_path,
           const std::string& body,
           const std::string& mime_type = "text/html");
  // "host/path" of every request so far, in order.
  std::vector<std::string> requested();

  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefFrame> frame,
                                       const CefString& scheme_name,
                                       CefRefPtr<CefRequest> request) override;

 private:
  struct Page {
    std::string body;
    std::string mime_type;
  };

  std::mutex lock_;
  std::map<std::string, Page> pages_;
  std::vector<std::string> requested_;
  IMPLEMENT_REFCOUNTING(MemoryPageServer);
};

// The test executable's one page server; its main registers it for the
// test schemes.
CefRefPtr<MemoryPageServer> Pages();

}  // namespace test_support

#endif  // PENNYLOOM_TESTS_SUPPORT_MEMORY_PAGE_SERVER_H_
