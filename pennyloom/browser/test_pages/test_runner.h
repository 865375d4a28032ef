#ifndef PENNYLOOM_BROWSER_TEST_PAGES_TEST_RUNNER_H_
#define PENNYLOOM_BROWSER_TEST_PAGES_TEST_RUNNER_H_

#include <map>
#include <optional>
#include <set>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_request.h"
#include "include/cef_response_filter.h"
#include "include/cef_stream.h"
#include "include/cef_values.h"
#include "include/wrapper/cef_message_router.h"
#include "include/wrapper/cef_resource_manager.h"
#include "pennyloom/browser/client/client_strings.h"
#include "pennyloom/browser/client/message_handler_set.h"

namespace client::test_runner {

inline constexpr char kTestHost[] = "tests";
inline constexpr char kLocalHost[] = "localhost";
inline constexpr char kTestGetSourcePage[] = "get_source.html";
inline constexpr char kTestGetTextPage[] = "get_text.html";

// Requests that carry the answer of a prompt: "Prompt." + key + ":" + value.
inline constexpr char kPrompt[] = "Prompt.";
inline constexpr char kPromptFPS[] = "FPS";
inline constexpr char kPromptDSF[] = "DSF";

using ::client::GetDataURI;
using ::client::GetErrorString;
using ::client::kTestOrigin;
using ::client::MessageHandlerSet;
using ::client::StringResourceMap;

// Adds the prompt handler and the test pages' handlers of one message
// router to |handlers| (the product's start-up adds the rest). UI thread.
void CreateMessageHandlers(MessageHandlerSet& handlers);

// Runs Tests command |id| on |browser|; main thread. A null browser or an id
// outside the Tests range does nothing.
void RunTest(CefRefPtr<CefBrowser> browser, int id);

// Fills a new resource manager with the test origin's providers; the work is
// done on the IO thread.
void SetupResourceManager(scoped_refptr<CefResourceManager> resource_manager,
                          StringResourceMap* string_resource_map);

// The URL that the resource manager's providers match: test pages without
// an extension get ".html".
std::string RequestUrlFilter(const std::string& url);

// A text dump of |request|.
std::string DumpRequestContents(CefRefPtr<CefRequest> request);

// The HTML page that shows the dump of |request|; adds the cross-origin
// headers for the test origins to |response_headers|.
CefRefPtr<CefStreamReader> GetDumpResponse(
    CefRefPtr<CefRequest> request,
    CefResponse::HeaderMap& response_headers);

// The response filter of the test pages, or null. IO thread.
CefRefPtr<CefResponseFilter> GetResourceResponseFilter(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefResponse> response);

// kTestOrigin + |path|.
std::string GetTestURL(const std::string& path);

// Whether |url| is one of the product's test pages with |path|: a page of
// exactly the test origin "https://tests" (served only in-process) whose
// path is |path| or continues it after a segment boundary ("/" or the "."
// of an extension).
bool IsTestURL(const std::string& url, const std::string& path);

// Whether |path| is |prefix| or continues it after a segment boundary.
bool PathMatches(const std::string& path, const std::string& prefix);

// What a test page's message |request| carries after its |name| and one
// separator byte: empty when it carries nothing, none when |request| is not
// a |name| message.
std::optional<std::string> MessageArgument(const std::string& request,
                                           const std::string& name);

// The JSON object of a test page's request, with the text member |key| that
// names what it asks; otherwise answers Failure(1, "Incorrect message
// format") or the missing-key failure and returns null.
CefRefPtr<CefDictionaryValue> ParseJSONRequest(
    const CefString& request,
    const std::string& key,
    CefRefPtr<CefMessageRouterBrowserSide::Callback> callback);

// Whether |dict| has |key| of |type|; otherwise answers
// Failure(1, "Missing or incorrectly formatted message key: " + key).
bool RequireKey(CefRefPtr<CefDictionaryValue> dict,
                const std::string& key,
                cef_value_type_t type,
                CefRefPtr<CefMessageRouterBrowserSide::Callback> callback);

// Compact JSON of |dict|.
std::string WriteJSON(CefRefPtr<CefDictionaryValue> dict);

}  // namespace client::test_runner

#endif  // PENNYLOOM_BROWSER_TEST_PAGES_TEST_RUNNER_H_
