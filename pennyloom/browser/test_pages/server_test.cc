/*
 * Runs a local HTTP and WebSocket server at the request of a test page and answers the page's
 * start, stop and query messages. The message handler lives on the UI thread and owns at most one
 * server handler, whose server callbacks come on the server's own thread and post their outcome
 * back to the UI thread. A start must complete before the server can be shut down, so a stop that
 * comes earlier is stored and carried out afterwards. Request paths are normalized before they are
 * looked up among the resources.
 */
#include "pennyloom/browser/test_pages/server_test.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <sstream>
#include <vector>

#include "include/base/cef_callback.h"
#include "include/base/cef_weak_ptr.h"
#include "include/cef_parser.h"
#include "include/cef_server.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "shared/browser/resource_util.h"

namespace client::server_test {

namespace {

const char kTestUrlPath[] = "/server";
const char kServerAddress[] = "127.0.0.1";
// Also the port reported to the page while no server exists.
constexpr int kDefaultServerPort = 8099;
constexpr int kMinPort = 8000;
constexpr int kMaxPort = 65535;
constexpr int kServerBacklog = 10;
constexpr size_t kReadChunk = 8192;
const char kDefaultPath[] = "websocket.html";

using Callback = CefMessageRouterBrowserSide::Callback;
using CompleteCallback = base::OnceCallback<void(bool /* success */)>;

// Serves the resource folder, the request dump and a byte-reversing
// WebSocket echo on the server's own thread.
class ServerHandler : public CefServerHandler {
 public:
  ServerHandler() = default;

  void StartServer(int port, CompleteCallback complete_callback) {
    CEF_REQUIRE_UI_THREAD();
    CHECK(!server_);
    // Wider than the range the page may ask for, but enough to make the cast to uint16_t below
    // lossless.
    CHECK(port >= 1025 && port <= 65535);
    port_ = port;
    complete_callback_ = std::move(complete_callback);
    CefServer::CreateServer(kServerAddress, static_cast<uint16_t>(port),
                            kServerBacklog, this);
  }

  // Needs server_, which is set only in OnServerCreated, so callers must wait for the start to
  // complete. The callback may be null when nobody wants the outcome.
  void StopServer(CompleteCallback complete_callback) {
    CEF_REQUIRE_UI_THREAD();
    CHECK(server_);
    complete_callback_ = std::move(complete_callback);
    server_->Shutdown();
  }

  int port() const { return port_; }

  // For a server still starting when its page's handler goes away.
  void StopWhenCreated() {
    CEF_REQUIRE_UI_THREAD();
    complete_callback_.Reset();
    stop_when_created_ = true;
  }

  void OnServerCreated(CefRefPtr<CefServer> server) override {
    server_ = server;
    if (stop_when_created_) {
      server->Shutdown();
      return;
    }
    RunCompleteCallback(server->IsRunning());
  }
  void OnServerDestroyed(CefRefPtr<CefServer> server) override {
    // Server and handler refer to each other; dropping this reference ends the cycle.
    server_ = nullptr;
    RunCompleteCallback(true);
  }
  void OnClientConnected(CefRefPtr<CefServer> server,
                         int connection_id) override {}
  void OnClientDisconnected(CefRefPtr<CefServer> server,
                            int connection_id) override {}
  void OnHttpRequest(CefRefPtr<CefServer> server,
                     int connection_id,
                     const CefString& client_address,
                     CefRefPtr<CefRequest> request) override {
    CefURLParts parts;
    CefParseURL(request->GetURL(), parts);
    // Only the path decides what is served; a query string has no influence on the lookup.
    std::string path = CefString(&parts.path).ToString();
    if (!path.empty() && path[0] == '/') {
      path = path.substr(1);
    }
    if (path.empty()) {
      path = kDefaultPath;
    }
    std::string mime_type;
    // "request" has no dot, becomes "request.html" and is sent as text/html. "logo.png" keeps its
    // name and has its type looked up from "png"; an unknown extension falls back to text/html.
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) {
      path += ".html";
    } else {
      mime_type = CefGetMimeType(path.substr(dot + 1));
    }
    if (mime_type.empty()) {
      mime_type = "text/html";
    }

    CefResponse::HeaderMap extra_headers;
    CefRefPtr<CefStreamReader> stream;
    // This name is answered with a dump of the request itself, not from the resources.
    if (path == "request.html") {
      stream = test_runner::GetDumpResponse(request, extra_headers);
    } else {
      // An empty result means the path was refused. The stream then stays null and the client gets
      // the 404 below, as for a resource that does not exist.
      const std::string file = ResourcePathForRequest("/" + path);
      if (!file.empty()) {
        stream = GetBinaryResourceReader(file.c_str());
      }
    }
    if (!stream) {
      server->SendHttp404Response(connection_id);
      return;
    }
    SendHttpResponseStream(server, connection_id, mime_type, stream,
                           extra_headers);
  }
  void OnWebSocketRequest(CefRefPtr<CefServer> server,
                          int connection_id,
                          const CefString& client_address,
                          CefRefPtr<CefRequest> request,
                          CefRefPtr<CefCallback> callback) override {
    callback->Continue();
  }
  void OnWebSocketConnected(CefRefPtr<CefServer> server,
                            int connection_id) override {}
  void OnWebSocketMessage(CefRefPtr<CefServer> server,
                          int connection_id,
                          const void* data,
                          size_t data_size) override {
    // The received data is read-only, so a copy is reversed: "abc" goes back as "cba".
    std::string message(static_cast<const char*>(data), data_size);
    std::reverse(message.begin(), message.end());
    server->SendWebSocketMessage(connection_id, message.data(), message.size());
  }

 private:
  // Called on the server's thread, it posts itself to the UI thread, with the bound reference
  // keeping this object alive until then. The callback thus runs only there, where it was also
  // stored.
  void RunCompleteCallback(bool success) {
    if (!CefCurrentlyOn(TID_UI)) {
      CefPostTask(TID_UI, base::BindOnce(&ServerHandler::RunCompleteCallback,
                                         this, success));
      return;
    }
    if (!complete_callback_.is_null()) {
      // Running moves the callback out first, so it runs once, and a stop begun from inside it can
      // store its own callback in the same member.
      std::move(complete_callback_).Run(success);
    }
  }

  static void SendHttpResponseStream(CefRefPtr<CefServer> server,
                                     int connection_id,
                                     const std::string& mime_type,
                                     CefRefPtr<CefStreamReader> stream,
                                     CefResponse::HeaderMap extra_headers) {
    // The length has to be known for the headers, which go out before the body. Without the seek
    // back to the start, the reads below would find nothing.
    stream->Seek(0, SEEK_END);
    const int64_t content_length = stream->Tell();
    stream->Seek(0, SEEK_SET);
    server->SendHttpResponse(connection_id, 200, mime_type, content_length,
                             extra_headers);
    std::vector<char> buffer(kReadChunk);
    while (true) {
      // A body of 20000 bytes goes out as 8192, 8192 and 3616 bytes. An empty one ends at the
      // first read, with only the headers sent.
      const size_t read = stream->Read(buffer.data(), 1, buffer.size());
      if (read == 0) {
        break;
      }
      server->SendRawData(connection_id, buffer.data(), read);
      if (stream->Eof()) {
        break;
      }
    }
    server->CloseConnection(connection_id);
  }

  CefRefPtr<CefServer> server_;
  int port_ = kDefaultServerPort;
  // One slot serves both the start and the later stop.
  CompleteCallback complete_callback_;
  std::atomic<bool> stop_when_created_{false};

  IMPLEMENT_REFCOUNTING(ServerHandler);
};

// Starts, stops and reports the page's server.
class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  Handler() : weak_ptr_factory_(this) {}

  ~Handler() override {
    // The weak pointer bound to the start keeps OnStartComplete from running once this object is
    // gone, so a stored stop has to be answered here.
    if (pending_stop_callback_) {
      pending_stop_callback_->Failure(1, "Server is not currently running");
    }
    if (handler_ && starting_) {
      handler_->StopWhenCreated();
    } else if (handler_) {
      // An empty callback, as no one is left to take the outcome.
      handler_->StopServer(CompleteCallback());
    }
    handler_ = nullptr;
  }

  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    CEF_REQUIRE_UI_THREAD();
    if (!IsServerPageURL(frame->GetURL())) {
      return false;
    }
    CefRefPtr<CefDictionaryValue> message =
        test_runner::ParseJSONRequest(request, "action", callback);
    if (!message) {
      return true;
    }
    const std::string action = message->GetString("action");
    if (action == "query") {
      CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
      answer->SetString("result", "success");
      // Port and status depend on handler_ alone: the answer is "running" from the moment a start
      // is accepted and "stopped" as soon as a stop is passed on.
      answer->SetInt("port", handler_ ? handler_->port() : kDefaultServerPort);
      answer->SetString("status", handler_ ? "running" : "stopped");
      callback->Success(test_runner::WriteJSON(answer));
    } else if (action == "start") {
      HandleStartAction(message, callback);
    } else if (action == "stop") {
      HandleStopAction(callback);
    } else {
      callback->Failure(1, "Unrecognized action: " + action);
    }
    return true;
  }

 private:
  // The test page on the in-process origin, or a page of the running
  // server itself.
  bool IsServerPageURL(const std::string& url) const {
    if (test_runner::IsTestURL(url, kTestUrlPath)) {
      return true;
    }
    // handler_ exists before its server accepts requests, so server_running_ is needed as well.
    if (!handler_ || !server_running_) {
      return false;
    }
    CefURLParts parts;
    if (!CefParseURL(url, parts)) {
      return false;
    }
    const std::string host = CefString(&parts.host).ToString();
    // Scheme, host, port and path must all fit. With the server on port 8099, a page on port 8100
    // of the same host is not accepted.
    return CefString(&parts.scheme).ToString() == "http" &&
           (host == "localhost" || host == kServerAddress) &&
           CefString(&parts.port).ToString() ==
               std::to_string(handler_->port()) &&
           test_runner::PathMatches(CefString(&parts.path).ToString(),
                                    kTestUrlPath);
  }

  void HandleStartAction(CefRefPtr<CefDictionaryValue> message,
                         CefRefPtr<Callback> callback) {
    // Also refuses a second start while the first is still under way.
    if (handler_) {
      callback->Failure(1, "Server is currently running");
      return;
    }
    if (!test_runner::RequireKey(message, "port", VTYPE_INT, callback)) {
      return;
    }
    const int port = message->GetInt("port");
    if (port < kMinPort || port > kMaxPort) {
      callback->Failure(1, "Invalid port number specified");
      return;
    }
    handler_ = new ServerHandler();
    // Set before the start is requested, so that a stop arriving before OnStartComplete is stored
    // and not carried out at once.
    starting_ = true;
    handler_->StartServer(
        port, base::BindOnce(&Handler::OnStartComplete,
                             weak_ptr_factory_.GetWeakPtr(), callback));
  }

  void OnStartComplete(CefRefPtr<Callback> callback, bool success) {
    CEF_REQUIRE_UI_THREAD();
    // Has to be cleared before the stored stop is handled below, or HandleStopAction would take
    // the server for still starting.
    starting_ = false;
    server_running_ = success;
    CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
    if (!success) {
      // Dropping the handler lets the page try another start.
      handler_ = nullptr;
      answer->SetString("message", "Server failed to start.");
    }
    answer->SetString("result", success ? "success" : "failure");
    // A failed start also goes through Success; the page tells the outcomes apart by "result".
    callback->Success(test_runner::WriteJSON(answer));
    if (success && stop_after_start_) {
      // A stop that came while the server was starting.
      stop_after_start_ = false;
      HandleStopAction(pending_stop_callback_);
      pending_stop_callback_ = nullptr;
    } else if (!success && pending_stop_callback_) {
      // No server came up, so the stored stop gets the same answer as a stop without a server.
      pending_stop_callback_->Failure(1, "Server is not currently running");
      pending_stop_callback_ = nullptr;
      stop_after_start_ = false;
    }
  }

  void HandleStopAction(CefRefPtr<Callback> callback) {
    if (!handler_) {
      callback->Failure(1, "Server is not currently running");
      return;
    }
    if (starting_) {
      // Only one stop can wait for the start; a further one is refused and leaves the first in
      // place.
      if (stop_after_start_) {
        callback->Failure(1, "Server is already stopping");
        return;
      }
      stop_after_start_ = true;
      pending_stop_callback_ = callback;
      return;
    }
    handler_->StopServer(base::BindOnce(
        &Handler::OnStopComplete, weak_ptr_factory_.GetWeakPtr(), callback));
    // Cleared without waiting for the shutdown, so a new start is accepted from here on. The
    // server holds its own reference to the old handler, which still reports the end to
    // OnStopComplete.
    handler_ = nullptr;
    server_running_ = false;
  }

  void OnStopComplete(CefRefPtr<Callback> callback, bool success) {
    CEF_REQUIRE_UI_THREAD();
    CefRefPtr<CefDictionaryValue> answer = CefDictionaryValue::Create();
    if (!success) {
      answer->SetString("message", "Server failed to stop.");
    }
    answer->SetString("result", success ? "success" : "failure");
    callback->Success(test_runner::WriteJSON(answer));
  }

  // Null while stopped. Otherwise starting_ is true until the start completes, and server_running_
  // is true from then until a stop is passed on.
  CefRefPtr<ServerHandler> handler_;
  bool starting_ = false;
  bool server_running_ = false;
  bool stop_after_start_ = false;
  CefRefPtr<Callback> pending_stop_callback_;
  base::WeakPtrFactory<Handler> weak_ptr_factory_;
};

}  // namespace

// Resolves the path by segments, without touching the file system: "/a/./b/../c.html" becomes
// "a/c.html", while "/../c.html" gives an empty string. A path without a named segment, such as
// "/", is empty too.
std::string ResourcePathForRequest(const std::string& url_path) {
  std::vector<std::string> segments;
  std::stringstream stream(url_path);
  std::string segment;
  while (std::getline(stream, segment, '/')) {
    // Empty segments come from the leading slash and from doubled ones.
    if (segment.empty() || segment == ".") {
      continue;
    }
    if (segment == "..") {
      if (segments.empty()) {
        return std::string();  // Above the resource folder.
      }
      segments.pop_back();
      continue;
    }
    // A backslash separates folders on Windows but is not split on here, and a null character
    // would cut the name short when the caller passes it on as a C string.
    if (segment.find('\\') != std::string::npos ||
        segment.find('\0') != std::string::npos) {
      return std::string();
    }
    segments.push_back(segment);
  }
  std::string path;
  for (const std::string& part : segments) {
    path += (path.empty() ? "" : "/") + part;
  }
  return path;
}

void CreateMessageHandlers(test_runner::MessageHandlerSet& handlers) {
  handlers.insert(new Handler());
}

}  // namespace client::server_test
