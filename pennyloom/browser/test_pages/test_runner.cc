/*
 * Runs the Tests commands and supplies the test origin with its pages and query checks. RunTest
 * turns a command id into an engine call or a helper; the frame rate and scale factor helpers only
 * ask a question, whose answer returns later as a query that PromptHandler applies. Get Source and
 * Get Text store a page in memory and then load it through the providers that SetupResourceManager
 * installs. IsTestURL, ParseJSONRequest and RequireKey let message handlers check where a query
 * comes from and what it holds. Work is split between the UI, main and IO threads, so several
 * functions repost themselves.
 */
#include "pennyloom/browser/test_pages/test_runner.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "include/base/cef_dump_without_crashing.h"
#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/views/cef_browser_view.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "pennyloom/browser/client/base_client_handler.h"
#include "pennyloom/browser/client/browser_message.h"
#include "pennyloom/browser/client/main_context.h"
#include "pennyloom/browser/commands/command_table.h"
#include "pennyloom/browser/test_pages/binary_transfer_test.h"
#include "pennyloom/browser/test_pages/binding_test.h"
#include "pennyloom/browser/test_pages/config_test.h"
#include "pennyloom/browser/test_pages/dialog_test.h"
#include "pennyloom/browser/test_pages/hang_test.h"
#include "pennyloom/browser/test_pages/media_router_test.h"
#include "pennyloom/browser/test_pages/preferences_test.h"
#include "pennyloom/browser/test_pages/response_filter_test.h"
#include "pennyloom/browser/test_pages/server_test.h"
#include "pennyloom/browser/test_pages/task_manager_test.h"
#include "pennyloom/browser/test_pages/urlrequest_test.h"
#include "pennyloom/browser/test_pages/window_test.h"
#include "pennyloom/browser/window/root_window_manager.h"
#include "shared/browser/main_message_loop.h"
#include "shared/common/string_util.h"
// periphery: includes
#include "include/cef_stream.h"
#include "include/wrapper/cef_resource_manager.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "shared/browser/resource_util.h"

namespace client::test_runner {

namespace {

// The page the Popup Window command opens, and the popup's name.
const char kPopupPageUrl[] = "https://example.com/";
// This name and the URL above are pasted into a single-quoted script string by RunPopupWindowTest,
// so neither may contain a quote or a backslash.
const char kPopupWindowName[] = "PennyloomPopup";

// Scale factors outside this range are refused: they would make a window
// unusable or absurdly large.
constexpr double kMinDeviceScaleFactor = 0.5;
constexpr double kMaxDeviceScaleFactor = 4.0;
// The engine draws at most this many windowless frames per second.
constexpr long kMaxWindowlessFrameRate = 60;

// Shows |html| as the string page |page_name| of the browser's handler.
void LoadStringResourcePage(CefRefPtr<CefBrowser> browser,
                            const std::string& page_name,
                            const std::string& html) {
  CefRefPtr<BaseClientHandler> handler =
      BaseClientHandler::GetForBrowser(browser);
  if (!handler) {
    return;
  }
  // The page is stored before the load starts: StringResourceProvider answers the request from the
  // string map and would show kNoDataPage if it found no entry.
  handler->SetStringResource(page_name, html);
  browser->GetMainFrame()->LoadURL(std::string(kTestOrigin) + page_name);
}

// Shows the page source or text of a frame as a string page.
class PageVisitor : public CefStringVisitor {
 public:
  // page_name must be one of kStringPages, or StringResourceProvider will not serve the page that
  // Visit stores. The browser reference is held because the engine delivers the text some time
  // after the command has returned.
  PageVisitor(CefRefPtr<CefBrowser> browser,
              const std::string& label,
              const std::string& page_name)
      : browser_(browser), label_(label), page_name_(page_name) {}

  void Visit(const CefString& string) override {
    // Escaping the angle brackets keeps the visited page's tags visible as text instead of being
    // rendered. The first replacement adds no closing bracket, so the second one cannot damage its
    // output.
    std::string text = AsciiStrReplace(string.ToString(), "<", "&lt;");
    text = AsciiStrReplace(text, ">", "&gt;");
    std::stringstream ss;
    // The text is UTF-8; without a charset the page shows it as Latin-1.
    ss << "<html><head><meta charset=\"utf-8\"></head><body "
          "bgcolor=\"white\">"
       << label_ << ":<pre>" << text << "</pre></body></html>";
    LoadStringResourcePage(browser_, page_name_, ss.str());
  }

 private:
  CefRefPtr<CefBrowser> browser_;
  const std::string label_;
  const std::string page_name_;

  IMPLEMENT_REFCOUNTING(PageVisitor);
};

void RunGetSourceTest(CefRefPtr<CefBrowser> browser) {
  // GetSource returns at once and calls the visitor later; the reference the engine takes is what
  // keeps the visitor alive until then.
  browser->GetMainFrame()->GetSource(
      new PageVisitor(browser, "Source", kTestGetSourcePage));
}

void RunGetTextTest(CefRefPtr<CefBrowser> browser) {
  browser->GetMainFrame()->GetText(
      new PageVisitor(browser, "Text", kTestGetTextPage));
}

void RunNewWindowTest(CefRefPtr<CefBrowser> browser) {
  auto config = std::make_unique<RootWindowConfig>();
  config->with_controls = true;
  // The new window copies the rendering mode of the current browser, so a command given in a
  // windowless browser opens another windowless one.
  config->with_osr = browser->GetHost()->IsWindowRenderingDisabled();
  MainContext::Get()->GetRootWindowManager()->CreateRootWindow(
      std::move(config));
}

void RunPopupWindowTest(CefRefPtr<CefBrowser> browser) {
  std::stringstream ss;
  ss << "window.open('" << kPopupPageUrl << "', '" << kPopupWindowName
     << "', 'left=100,top=100,width=600,height=400');";
  // The popup is opened by script in the page itself, so it goes through the engine's popup
  // handling and has this page as its opener, unlike the window RunNewWindowTest creates directly.
  browser->GetMainFrame()->ExecuteJavaScript(ss.str(), "about:blank", 0);
}

void RunDialogWindowTest(CefRefPtr<CefBrowser> browser) {
  // A browser that is not hosted in a Views window has no browser view, and then there is no
  // CefWindow to act as the dialog's parent.
  CefRefPtr<CefBrowserView> browser_view =
      CefBrowserView::GetForBrowser(browser);
  if (!browser_view) {
    LOG(ERROR) << "Dialog windows require Views";
    return;
  }
  auto config = std::make_unique<RootWindowConfig>();
  config->window_type = WindowType::DIALOG;
  config->parent_window = browser_view->GetWindow();
  MainContext::Get()->GetRootWindowManager()->CreateRootWindow(
      std::move(config));
}

void RunRequestTest(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  // The frame must already show a page of the test origin, because the engine does not accept
  // LoadRequest to an origin the frame has not navigated to. Comparing with 0 demands the origin
  // at the very start; a URL that merely contains it, or an empty one, gets the message.
  if (frame->GetURL().ToString().find(kTestOrigin) != 0) {
    ShowBrowserMessage(browser, std::string("Please first navigate to a ") +
                                    kTestOrigin +
                                    " URL. For example, first load Tests > "
                                    "Other Tests.");
    return;
  }

  CefRefPtr<CefRequest> request = CefRequest::Create();
  // This URL has no extension: RequestUrlFilter turns "request" into "request.html", the address
  // at which RequestDumpResourceProvider answers with a dump of what is sent here.
  request->SetURL(GetTestURL("request"));

  CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
  const std::string data = "arg1=val1&arg2=val2";
  // The length is passed explicitly, 19 bytes for this text, so the terminating null is not part
  // of the body.
  element->SetToBytes(data.size(), data.data());
  CefRefPtr<CefPostData> post_data = CefPostData::Create();
  post_data->AddElement(element);
  request->SetPostData(post_data);

  CefRequest::HeaderMap headers;
  headers.insert(std::make_pair("X-My-Header", "My Header Value"));
  request->SetHeaderMap(headers);

  frame->LoadRequest(request);
}

// Asks where to save, prints the page to PDF there and reports the result.
class PdfClient : public CefPdfPrintCallback, public CefRunFileDialogCallback {
 public:
  static constexpr char kDefaultFileName[] = "output.pdf";

  explicit PdfClient(CefRefPtr<CefBrowser> browser) : browser_(browser) {}

  // Start opens the save dialog, OnFileDialogDismissed begins printing, and OnPdfPrintFinished
  // shows the outcome. Each step passes this object as the callback of the next, and that
  // reference keeps it alive while nothing else holds it.
  void Start() {
    std::string path = MainContext::Get()->GetDownloadPath(kDefaultFileName);
    // Without a download folder the bare file name still gives the dialog a suggestion.
    if (path.empty()) {
      path = kDefaultFileName;
    }
    std::vector<CefString> accept_filters;
    accept_filters.push_back(".pdf");
    browser_->GetHost()->RunFileDialog(FILE_DIALOG_SAVE, CefString(), path,
                                       accept_filters, this);
  }

  void OnFileDialogDismissed(
      const std::vector<CefString>& file_paths) override {
    // An empty list means the dialog was cancelled; the sequence ends here without a message.
    if (file_paths.empty()) {
      return;
    }
    CefPdfPrintSettings settings;
    settings.display_header_footer = true;
    // The engine fills in elements by their class name, here title, and date, pageNumber and
    // totalPages in the footer, so these names must stay as they are. The templates set their own
    // font size because they do not take the page's styles.
    settings.header_template =
        "<div style=\"width: 100%; font-size: 9px; position: relative;\">"
        "<div style=\"position: absolute; left: 5px;\">"
        "<span class=\"title\"></span></div></div>";
    settings.footer_template =
        "<div style=\"width: 100%; font-size: 9px; position: relative;\">"
        "<div style=\"position: absolute; left: 5px;\">"
        "<span class=\"date\"></span></div>"
        "<div style=\"position: absolute; right: 5px;\">"
        "<span class=\"pageNumber\"></span>/"
        "<span class=\"totalPages\"></span></div></div>";
    browser_->GetHost()->PrintToPDF(file_paths.front(), settings, this);
  }

  void OnPdfPrintFinished(const CefString& path, bool ok) override {
    ShowBrowserMessage(browser_,
                       "File \"" + path.ToString() + "\" " +
                           (ok ? "saved successfully." : "failed to save."));
  }

 private:
  CefRefPtr<CefBrowser> browser_;

  IMPLEMENT_REFCOUNTING(PdfClient);
};

void RunPrintToPDFTest(CefRefPtr<CefBrowser> browser) {
  // The dialog and print calls are made on the UI thread. A call from another thread posts the
  // same function there and returns, and the second run takes the path below.
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&RunPrintToPDFTest, browser));
    return;
  }
  // Lives until the engine drops its last reference.
  CefRefPtr<PdfClient> client = new PdfClient(browser);
  client->Start();
}

// Runs a prompt in the main frame; its answer comes back as the query
// kPrompt + key + ":" + answer.
void Prompt(CefRefPtr<CefBrowser> browser,
            const std::string& key,
            const std::string& label,
            const std::string& default_value) {
  std::stringstream ss;
  // With key K and default 30 the script sends the prefix, then "K:", then whatever prompt
  // returns. Cancelling makes prompt return null, which the concatenation turns into the text
  // "null" that PromptHandler looks for. The label and default are inserted unescaped, so callers
  // must pass text without quotes or backslashes; the callers here pass fixed labels and formatted
  // numbers.
  ss << "window.cefQuery({'request': '" << kPrompt << key << ":' + prompt('"
     << label << "', '" << default_value << "')});";
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  frame->ExecuteJavaScript(ss.str(), frame->GetURL(), 0);
}

void PromptFPS(CefRefPtr<CefBrowser> browser) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&PromptFPS, browser));
    return;
  }
  // The current rate is read on the UI thread, hence the repost above, and offered as the default,
  // so confirming the prompt unchanged keeps it.
  const int fps = browser->GetHost()->GetWindowlessFrameRate();
  Prompt(browser, kPromptFPS, "Enter FPS", std::to_string(fps));
}

void PromptDSF(CefRefPtr<CefBrowser> browser) {
  // Root windows belong to the main thread, which need not be the UI thread, so this checks for a
  // different thread than PromptFPS does.
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::BindOnce(&PromptDSF, browser));
    return;
  }
  scoped_refptr<RootWindow> root_window =
      RootWindow::GetForBrowser(browser->GetIdentifier());
  // Only native windows apply a scale factor of their own.
  if (!root_window || root_window->IsViewsHosted()) {
    return;
  }
  std::stringstream ss;
  // A window with no scale factor set is offered 1 as the default.
  ss << root_window->GetDeviceScaleFactor().value_or(1.0f);
  Prompt(browser, kPromptDSF, "Enter Device Scale Factor", ss.str());
}

// Reads a frame rate; nothing usable (or 0 or less) means the default.
int ParseFrameRate(const std::string& text) {
  // strtol signals overflow only through errno, which therefore has to be cleared before the call.
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // Text without digits, an overflowing number and values of 0 or less all take the configured
  // default rate. Since end is compared only with the start, trailing text is tolerated: "30 fps"
  // gives 30.
  if (end == text.c_str() || errno == ERANGE || value <= 0) {
    CefBrowserSettings settings;
    MainContext::Get()->PopulateBrowserSettings(&settings);
    return settings.windowless_frame_rate;
  }
  // The limit is applied while the value is still a long, so the cast to int cannot overflow:
  // "120" gives 60, and so does 5000000000 where long has 64 bits.
  return static_cast<int>(std::min(value, kMaxWindowlessFrameRate));
}

void SetFPS(CefRefPtr<CefBrowser> browser, const std::string& value) {
  browser->GetHost()->SetWindowlessFrameRate(ParseFrameRate(value));
}

// Applies a scale factor to the native root window that hosts |browser|.
// Views windows and browsers no root window hosts are left alone.
void ApplyScaleFactor(int browser_id, float scale_factor) {
  // The browser is passed by id and looked up here, on the main thread, because its window may
  // have closed between the posting in SetDSF and this run; a lookup that finds nothing ends
  // quietly.
  CHECK(CURRENTLY_ON_MAIN_THREAD());
  scoped_refptr<RootWindow> root_window = RootWindow::GetForBrowser(browser_id);
  if (!root_window) {
    return;
  }
  if (root_window->IsViewsHosted()) {
    LOG(WARNING) << "Device scale factor requests are ignored for Views "
                    "windows.";
    return;
  }
  root_window->SetDeviceScaleFactor(scale_factor);
}

void SetDSF(CefRefPtr<CefBrowser> browser, const std::string& value) {
  errno = 0;
  char* end = nullptr;
  const double scale_factor = std::strtod(value.c_str(), &end);
  // Unlike the frame rate, the whole text must be a number: "1.5" passes, "1.5x" and the empty
  // string do not. The isfinite test is needed for NaN, which compares false with both limits and
  // would otherwise slip through. The limits themselves are accepted, so 0.5 and 4 are valid and 5
  // is refused.
  if (end == value.c_str() || *end != '\0' || !std::isfinite(scale_factor) ||
      scale_factor < kMinDeviceScaleFactor ||
      scale_factor > kMaxDeviceScaleFactor) {
    LOG(WARNING) << "Ignoring device scale factor \"" << value << "\"";
    return;
  }
  // Queries arrive on the UI thread, while ApplyScaleFactor insists on the main thread, so the
  // checked value is posted there.
  MAIN_POST_CLOSURE(base::BindOnce(&ApplyScaleFactor, browser->GetIdentifier(),
                                   static_cast<float>(scale_factor)));
}

// Whether |text| begins with the ASCII |prefix|; reads no further.
bool StartsWithASCII(const CefString& text, std::string_view prefix) {
  // The length test comes first so that the loop never reads past the end of a short text.
  if (text.length() < prefix.size()) {
    return false;
  }
  const auto* chars = text.c_str();
  for (size_t i = 0; i < prefix.size(); ++i) {
    // The comparison is made on the string's own code units, so a long request meant for another
    // handler is turned down without converting it to UTF-8.
    if (chars[i] != static_cast<unsigned char>(prefix[i])) {
      return false;
    }
  }
  return true;
}

// Answers the prompts of the Tests commands: "Prompt.<key>:<answer>".
class PromptHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  PromptHandler() = default;

  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    // sizeof counts the terminating null of the array, hence the minus one. This works only while
    // kPrompt is declared as an array and not as a pointer.
    const size_t prefix_size = sizeof(kPrompt) - 1;
    if (!StartsWithASCII(request, kPrompt)) {
      return false;
    }
    const std::string message = request.ToString();
    const std::string rest = message.substr(prefix_size);
    // Only the first colon separates key and answer, so an answer may contain further colons:
    // "K:a:b" gives key "K" and answer "a:b". With no colon at all the query is left to other
    // handlers.
    const size_t colon = rest.find(':');
    if (colon == std::string::npos) {
      return false;
    }
    const std::string key = rest.substr(0, colon);
    const std::string value = rest.substr(colon + 1);
    // "null" is what a cancelled prompt sends, so the current setting stays as it is. An answer
    // typed as null is treated the same way.
    if (value != "null") {
      if (key == kPromptFPS) {
        SetFPS(browser, value);
      } else if (key == kPromptDSF) {
        SetDSF(browser, value);
      }
    }
    // The query is answered in every case that reaches this point, including a cancelled prompt or
    // an unknown key, so the page's request does not stay open.
    callback->Success("");
    return true;
  }
};

// periphery: helpers
// Pages the string-page provider may serve from memory.
const char* const kStringPages[] = {kTestGetSourcePage, kTestGetTextPage};

// The text shown when a string page was asked for before any was stored.
constexpr char kNoDataPage[] = "<html><body>No data available</body></html>";

CefRefPtr<CefStreamReader> StreamForText(const std::string& text) {
  // The reader keeps its own copy of the bytes.
  return CefStreamReader::CreateForData(const_cast<char*>(text.data()),
                                        text.size());
}

// Serves the request dump at one URL.
class RequestDumpResourceProvider : public CefResourceManager::Provider {
 public:
  explicit RequestDumpResourceProvider(const std::string& url) : url_(url) {
    CHECK(!url.empty());
  }
  RequestDumpResourceProvider(const RequestDumpResourceProvider&) = delete;
  RequestDumpResourceProvider& operator=(const RequestDumpResourceProvider&) =
      delete;

  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override {
    CHECK(CefCurrentlyOn(TID_IO));
    // The manager's url() has already been through RequestUrlFilter and carries no query or
    // fragment, so "request?x=1" matches the "request.html" address given to this provider.
    // Returning false passes the request to the next provider.
    if (request->url() != url_) {
      return false;
    }
    CefResponse::HeaderMap response_headers;
    // GetDumpResponse fills response_headers as well as returning the body, so it has to run
    // before the handler is built from both.
    CefRefPtr<CefStreamReader> response =
        GetDumpResponse(request->request(), response_headers);
    request->Continue(new CefStreamResourceHandler(200, "OK", "text/html",
                                                   response_headers, response));
    return true;
  }

 private:
  const std::string url_;
};

// Serves pages built in memory (Get Source, Get Text) from the client
// handler's string resource map.
class StringResourceProvider : public CefResourceManager::Provider {
 public:
  StringResourceProvider(const std::set<std::string>& pages,
                         StringResourceMap* string_resource_map)
      : pages_(pages), string_resource_map_(string_resource_map) {
    CHECK(!pages.empty());
  }
  StringResourceProvider(const StringResourceProvider&) = delete;
  StringResourceProvider& operator=(const StringResourceProvider&) = delete;

  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override {
    CHECK(CefCurrentlyOn(TID_IO));
    // The whole URL counts, query and fragment included.
    const std::string url = request->request()->GetURL().ToString();
    const std::string origin = kTestOrigin;
    if (url.compare(0, origin.size(), origin) != 0) {
      return false;
    }
    // What follows the origin must equal a listed page exactly. A listed name with "?x=1" added is
    // therefore not served here and moves on to the next provider.
    const std::string page = url.substr(origin.size());
    if (pages_.find(page) == pages_.end()) {
      return false;
    }
    std::string text;
    auto it = string_resource_map_->find(page);
    // A listed page with nothing stored still gets a 200 answer with the placeholder text, so it
    // does not fall through to the directory provider.
    text = it != string_resource_map_->end() ? it->second : kNoDataPage;
    request->Continue(new CefStreamResourceHandler(
        200, "OK", "text/html", CefResponse::HeaderMap(), StreamForText(text)));
    return true;
  }

 private:
  const std::set<std::string> pages_;
  // Not owned; outlives the resource manager.
  StringResourceMap* string_resource_map_;
};

}  // namespace

// A test page that brings its own message handlers needs a line here to have them added to the
// set.
void CreateMessageHandlers(MessageHandlerSet& handlers) {
  handlers.insert(new PromptHandler());
  binary_transfer_test::CreateMessageHandlers(handlers);
  binding_test::CreateMessageHandlers(handlers);
  config_test::CreateMessageHandlers(handlers);
  dialog_test::CreateMessageHandlers(handlers);
  hang_test::CreateMessageHandlers(handlers);
  media_router_test::CreateMessageHandlers(handlers);
  preferences_test::CreateMessageHandlers(handlers);
  server_test::CreateMessageHandlers(handlers);
  task_manager_test::CreateMessageHandlers(handlers);
  urlrequest_test::CreateMessageHandlers(handlers);
  window_test::CreateMessageHandlers(handlers);
}

void RunTest(CefRefPtr<CefBrowser> browser, int id) {
  // The range is checked before the cast, so ids of other commands never reach the switch. An id
  // inside the range without a case of its own ends in the default branch and does nothing.
  if (!browser || id < commands::kFirstTestCommand ||
      id > commands::kLastTestCommand) {
    return;
  }
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  switch (static_cast<commands::CommandId>(id)) {
    case commands::kTestGetSource:
      RunGetSourceTest(browser);
      break;
    case commands::kTestGetText:
      RunGetTextTest(browser);
      break;
    case commands::kTestOtherTests:
      browser->GetMainFrame()->LoadURL(GetTestURL("other_tests"));
      break;
    case commands::kTestNewWindow:
      RunNewWindowTest(browser);
      break;
    case commands::kTestPopupWindow:
      RunPopupWindowTest(browser);
      break;
    case commands::kTestDialogWindow:
      RunDialogWindowTest(browser);
      break;
    case commands::kTestPrint:
      host->Print();
      break;
    case commands::kTestRequest:
      RunRequestTest(browser);
      break;
    case commands::kTestBeginTracing:
    case commands::kTestEndTracing:
      // Tracing is not available on this platform.
      LOG(WARNING) << "Tracing is not supported by this engine.";
      break;
    case commands::kTestZoomIn:
      host->Zoom(CEF_ZOOM_COMMAND_IN);
      break;
    case commands::kTestZoomOut:
      host->Zoom(CEF_ZOOM_COMMAND_OUT);
      break;
    case commands::kTestZoomReset:
      host->Zoom(CEF_ZOOM_COMMAND_RESET);
      break;
    case commands::kTestSetFrameRate:
      PromptFPS(browser);
      break;
    case commands::kTestSetScaleFactor:
      PromptDSF(browser);
      break;
    case commands::kTestPrintToPdf:
      RunPrintToPDFTest(browser);
      break;
    case commands::kTestMuteAudio:
      host->SetAudioMuted(true);
      break;
    case commands::kTestUnmuteAudio:
      host->SetAudioMuted(false);
      break;
    case commands::kTestDumpWithoutCrashing:
      // The first argument is the least time between two dumps from this place, so repeating the
      // command within a day adds no further dump.
      CefDumpWithoutCrashing(kOneDayInMilliseconds, "RunTest", __FILE__,
                             __LINE__);
      break;
    default:
      break;
  }
}

// Providers with a lower order are asked first: the dump and string providers at 0 come before the
// directory provider at 100, so a bundled file with the same name cannot hide them. The map
// pointer is kept by the string provider and not copied, and it may be null, in which case no
// string pages are served.
void SetupResourceManager(scoped_refptr<CefResourceManager> resource_manager,
                          StringResourceMap* string_resource_map) {
  if (!CefCurrentlyOn(TID_IO)) {
    // Execute on the browser IO thread.
    CefPostTask(TID_IO, base::BindOnce(&SetupResourceManager, resource_manager,
                                       string_resource_map));
    return;
  }

  const std::string test_origin = kTestOrigin;

  // Add the URL filter.
  resource_manager->SetUrlFilter(base::BindRepeating(RequestUrlFilter));

  // Add provider for resource dumps.
  resource_manager->AddProvider(
      new RequestDumpResourceProvider(test_origin + "request.html"), 0,
      std::string());

  // Add provider for string resources.
  if (string_resource_map) {
    const std::set<std::string> pages(std::begin(kStringPages),
                                      std::end(kStringPages));
    resource_manager->AddProvider(
        new StringResourceProvider(pages, string_resource_map), 0,
        std::string());
  }

  // Add provider for bundled resource files.
  std::string resource_dir;
  // If no resource folder is found, bundled files are not served, but the request dump and the
  // string pages still work.
  if (GetResourceDir(resource_dir)) {
    resource_manager->AddDirectoryProvider(test_origin, resource_dir, 100,
                                           std::string());
  }
}

std::string RequestUrlFilter(const std::string& url) {
  const std::string test_origin = kTestOrigin;
  // A result other than 0 covers both a URL without the origin and one that has it further along,
  // such as inside a query.
  if (url.find(test_origin) != 0U) {
    // Don't filter anything outside of the test origin.
    return url;
  }

  // Identify where the query or fragment component, if any, begins.
  size_t suffix_pos = url.find('?');
  // The fragment is searched for only when there is no query, so with "page?a=1#top" the suffix is
  // "?a=1#top" and both parts are kept together.
  if (suffix_pos == std::string::npos) {
    suffix_pos = url.find('#');
  }

  std::string url_base, url_suffix;
  if (suffix_pos == std::string::npos) {
    url_base = url;
  } else {
    // Splitting off the suffix first keeps dots and slashes inside a query from being taken for an
    // extension or a path separator.
    url_base = url.substr(0, suffix_pos);
    url_suffix = url.substr(suffix_pos);
  }

  // Identify the last path component.
  const size_t path_pos = url_base.rfind('/');
  if (path_pos == std::string::npos) {
    return url;
  }

  const std::string& path_component = url_base.substr(path_pos);

  // Identify if a file extension is currently specified.
  const size_t ext_pos = path_component.rfind('.');
  // Only the last path component counts: "v1.2/page?x=1" becomes "v1.2/page.html?x=1", while
  // "style.css" is returned unchanged.
  if (ext_pos != std::string::npos) {
    return url;
  }

  // Rebuild the URL with a file extension.
  return url_base + ".html" + url_suffix;
}

// The result is plain text holding the sender's data unescaped; a caller that puts it into a page
// has to escape it, as GetDumpResponse does.
std::string DumpRequestContents(CefRefPtr<CefRequest> request) {
  std::stringstream ss;

  ss << "URL: " << request->GetURL().ToString();
  ss << "\nMethod: " << request->GetMethod().ToString();

  CefRequest::HeaderMap header_map;
  request->GetHeaderMap(header_map);
  if (!header_map.empty()) {
    ss << "\nHeaders:";
    // The header map is a multimap, so a header sent several times is listed once for each value.
    for (const auto& [name, value] : header_map) {
      ss << "\n\t" << name.ToString() << ": " << value.ToString();
    }
  }

  CefRefPtr<CefPostData> post_data = request->GetPostData();
  if (post_data && post_data->GetElementCount() > 0) {
    ss << "\nPost Data:";
    CefPostData::ElementVector elements;
    post_data->GetElements(elements);
    for (const CefRefPtr<CefPostDataElement>& element : elements) {
      if (element->GetType() == PDE_TYPE_BYTES) {
        ss << "\n\tBytes: ";
        const size_t size = element->GetBytesCount();
        // An element without bytes is marked, so it can be told apart from one whose bytes are
        // merely invisible.
        if (size == 0) {
          ss << "(empty)";
        } else {
          std::string bytes(size, '\0');
          // The string is sized beforehand because GetBytes copies into memory the caller
          // provides. Its length is kept separately, so null bytes in the body do not cut the dump
          // short.
          element->GetBytes(size, bytes.data());
          ss << bytes;
        }
      } else if (element->GetType() == PDE_TYPE_FILE) {
        // A file element is shown by its path only; the file is not opened.
        ss << "\n\tFile: " << element->GetFile().ToString();
      }
    }
  }

  return ss.str();
}

CefRefPtr<CefStreamReader> GetDumpResponse(
    CefRefPtr<CefRequest> request,
    CefResponse::HeaderMap& response_headers) {
  std::string origin;

  // Extract the origin request header, if any. It will be specified for
  // cross-origin requests.
  CefRequest::HeaderMap request_headers;
  request->GetHeaderMap(request_headers);
  for (const auto& [name, value] : request_headers) {
    // HTTP header names are case-insensitive, so the name is lowered before comparing. The first
    // match ends the loop, and without one origin stays empty and no access headers are added.
    if (AsciiStrToLower(name.ToString()) == "origin") {
      origin = value.ToString();
      break;
    }
  }

  if (!origin.empty() &&
      (origin.find(std::string("https://") + kTestHost) == 0 ||
       origin.find(std::string("http://") + kLocalHost) == 0)) {
    // Allow cross-origin XMLHttpRequests from the test pages.
    response_headers.insert(
        std::make_pair("Access-Control-Allow-Origin", origin));
    // A cross-origin request carrying a custom header is preceded by a preflight, and the browser
    // sends the real request only if the reply names that header here.
    response_headers.insert(
        std::make_pair("Access-Control-Allow-Headers", "My-Custom-Header"));
  }

  // The request's URL, headers and body come from whoever sent it: shown as
  // text, never as markup.
  const std::string page = "<html><body bgcolor=\"white\"><pre>" +
                           EscapeForHtml(DumpRequestContents(request)) +
                           "</pre></body></html>";
  CefRefPtr<CefStreamReader> stream = StreamForText(page);
  CHECK(stream);
  return stream;
}

CefRefPtr<CefResponseFilter> GetResourceResponseFilter(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefResponse> response) {
  return response_filter_test::GetResourceResponseFilter(browser, frame,
                                                         request, response);
}

// The path is appended directly to the origin with no separator added, so callers pass "request"
// and not "/request".
std::string GetTestURL(const std::string& path) {
  return kTestOrigin + path;
}

bool PathMatches(const std::string& path, const std::string& prefix) {
  // compare also reports a difference when path is shorter than prefix, so past this point path is
  // at least as long.
  if (path.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  // Equal lengths mean an exact match, an empty prefix matches every path, and a prefix ending in
  // a slash already stops at a boundary. Testing for an empty prefix before back() matters, since
  // back() on an empty string is undefined.
  if (path.size() == prefix.size() || prefix.empty() || prefix.back() == '/') {
    return true;
  }
  // Here path is longer than prefix, so the index is valid. With prefix "/task_manager", both
  // "/task_manager.html" and "/task_manager/x" match, but "/task_manager2" does not.
  const char next = path[prefix.size()];
  return next == '/' || next == '.';
}

std::optional<std::string> MessageArgument(const std::string& request,
                                           const std::string& name) {
  // rfind with position 0 looks only at the start of the request, so it works as a prefix test
  // without searching the rest.
  if (request.rfind(name, 0) != 0) {
    return std::nullopt;
  }
  // One character after the name is dropped as the separator. For the name "open", the request
  // "open:abc" has its argument at index 5 and gives "abc"; plain "open" has size 4 and gives an
  // empty string, which differs from the nullopt of a request that does not start with the name.
  const size_t argument_start = name.size() + 1;
  return request.size() > argument_start ? request.substr(argument_start)
                                         : std::string();
}

namespace {

// Whether |url| may name the test origin's host: it holds "tests" in any
// case, or escapes that could spell it.
bool MayNameTestHost(const std::string& url) {
  // An escaped character in the host is decoded by the URL parser, so a plain text search could
  // miss the name. This check may let too much through, but it must not refuse a URL that
  // IsTestURL would accept.
  if (url.find('%') != std::string::npos) {
    return true;
  }
  const std::string_view host = kTestHost;
  for (size_t i = 0; i + host.size() <= url.size(); ++i) {
    size_t k = 0;
    while (k < host.size() &&
           (url[i + k] | 0x20) == static_cast<unsigned char>(host[k])) {
      ++k;
    }
    if (k == host.size()) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsTestURL(const std::string& url, const std::string& path) {
  // Every query of every page passes here once per test page's handler:
  // most URLs are refused without parsing them.
  if (!MayNameTestHost(url)) {
    return false;
  }
  CefURLParts parts;
  if (!CefParseURL(url, parts)) {
    return false;
  }
  // Only the origin the product serves itself: no other scheme or port.
  if (CefString(&parts.scheme).ToString() != "https" ||
      CefString(&parts.host).ToString() != kTestHost ||
      !CefString(&parts.port).empty()) {
    return false;
  }
  // Only the path is compared, so a query or fragment on the page's URL makes no difference.
  return PathMatches(CefString(&parts.path).ToString(), path);
}

CefRefPtr<CefDictionaryValue> ParseJSONRequest(
    const CefString& request,
    const std::string& key,
    CefRefPtr<CefMessageRouterBrowserSide::Callback> callback) {
  // Parsing follows strict JSON, so a trailing comma makes the request invalid. A valid document
  // whose top level is an array or a number is refused as well.
  CefRefPtr<CefValue> value = CefParseJSON(request, JSON_PARSER_RFC);
  if (!value || value->GetType() != VTYPE_DICTIONARY) {
    callback->Failure(1, "Incorrect message format");
    return nullptr;
  }
  CefRefPtr<CefDictionaryValue> dict = value->GetDictionary();
  // A null result means the callback has already been given a failure, here or in RequireKey, so
  // the caller must return without answering again.
  return RequireKey(dict, key, VTYPE_STRING, callback) ? dict : nullptr;
}

bool RequireKey(CefRefPtr<CefDictionaryValue> dict,
                const std::string& key,
                cef_value_type_t type,
                CefRefPtr<CefMessageRouterBrowserSide::Callback> callback) {
  // The type has to be exactly the one asked for, with no conversion: the text "1" does not
  // satisfy VTYPE_INT. As in ParseJSONRequest, a false result means the failure has already been
  // sent.
  if (dict->HasKey(key) && dict->GetType(key) == type) {
    return true;
  }
  callback->Failure(1, "Missing or incorrectly formatted message key: " + key);
  return false;
}

std::string WriteJSON(CefRefPtr<CefDictionaryValue> dict) {
  // The JSON writer takes a CefValue, so the dictionary has to be wrapped in one before it can be
  // written.
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(dict);
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

}  // namespace client::test_runner
