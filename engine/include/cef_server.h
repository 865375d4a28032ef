#ifndef CEF_INCLUDE_CEF_SERVER_H_
#define CEF_INCLUDE_CEF_SERVER_H_

#include <cstdint>
#include <map>

#include "include/cef_base.h"
#include "include/cef_callback.h"
#include "include/cef_request.h"
#include "include/cef_task.h"

class CefServerHandler;

// A small HTTP and WebSocket server on a thread of its own, for local use.
// Every handler callback runs on the server's thread; the methods below may
// be called from any thread.
class CefServer : public virtual CefBaseRefCounted {
 public:
  typedef std::multimap<CefString, CefString> HeaderMap;

  // Starts listening on |address|:|port| (port 1025 and above). The handler
  // hears OnServerCreated whether or not that worked (see IsRunning), and
  // OnServerDestroyed once the server is gone.
  static void CreateServer(const CefString& address,
                           uint16_t port,
                           int backlog,
                           CefRefPtr<CefServerHandler> handler);

  // The server thread's runner; null once the server is gone.
  virtual CefRefPtr<CefTaskRunner> GetTaskRunner() = 0;
  virtual void Shutdown() = 0;
  virtual bool IsRunning() = 0;
  virtual CefString GetAddress() = 0;
  virtual bool HasConnection() = 0;
  virtual bool IsValidConnection(int connection_id) = 0;
  virtual void SendHttp200Response(int connection_id,
                                   const CefString& content_type,
                                   const void* data,
                                   size_t data_size) = 0;
  virtual void SendHttp404Response(int connection_id) = 0;
  virtual void SendHttp500Response(int connection_id,
                                   const CefString& error_message) = 0;
  // Sends the head only; a negative length leaves Content-Length out and
  // the body (SendRawData) ends when the connection is closed.
  virtual void SendHttpResponse(int connection_id,
                                int response_code,
                                const CefString& content_type,
                                int64_t content_length,
                                const HeaderMap& extra_headers) = 0;
  virtual void SendRawData(int connection_id,
                           const void* data,
                           size_t data_size) = 0;
  virtual void CloseConnection(int connection_id) = 0;
  virtual void SendWebSocketMessage(int connection_id,
                                    const void* data,
                                    size_t data_size) = 0;
};

class CefServerHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnServerCreated(CefRefPtr<CefServer> server) = 0;
  virtual void OnServerDestroyed(CefRefPtr<CefServer> server) = 0;
  virtual void OnClientConnected(CefRefPtr<CefServer> server,
                                 int connection_id) = 0;
  virtual void OnClientDisconnected(CefRefPtr<CefServer> server,
                                    int connection_id) = 0;
  virtual void OnHttpRequest(CefRefPtr<CefServer> server,
                             int connection_id,
                             const CefString& client_address,
                             CefRefPtr<CefRequest> request) = 0;
  // Continue() accepts the upgrade, Cancel() refuses it.
  virtual void OnWebSocketRequest(CefRefPtr<CefServer> server,
                                  int connection_id,
                                  const CefString& client_address,
                                  CefRefPtr<CefRequest> request,
                                  CefRefPtr<CefCallback> callback) = 0;
  virtual void OnWebSocketConnected(CefRefPtr<CefServer> server,
                                    int connection_id) = 0;
  virtual void OnWebSocketMessage(CefRefPtr<CefServer> server,
                                  int connection_id,
                                  const void* data,
                                  size_t data_size) = 0;
};

#endif  // CEF_INCLUDE_CEF_SERVER_H_
