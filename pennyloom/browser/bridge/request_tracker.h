#ifndef PENNYLOOM_BROWSER_BRIDGE_REQUEST_TRACKER_H_
#define PENNYLOOM_BROWSER_BRIDGE_REQUEST_TRACKER_H_

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pennyloom/browser/bridge/request_client.h"

namespace client::pennyloom_http {

// The running page fetches of each expedition (a price search that fetches
// many shop pages), so that the web application can cancel them together.
// A fetch is listed from the moment it is asked for until it is answered or
// cancelled. UI thread.
class RequestTracker {
 public:
  struct RequestEntry {
    // The fetch's client; it knows the URL request running for it.
    CefRefPtr<RequestClient> client;
  };

  static RequestTracker* GetInstance();

  void AddRequest(const std::string& expedition_id,
                  CefRefPtr<RequestClient> client);
  // An answered fetch leaves the list.
  void RemoveRequest(const std::string& expedition_id,
                     CefRefPtr<RequestClient> client);
  // Answers every listed fetch of |expedition_id| as cancelled, in the order
  // they were added, and ends their requests.
  void CancelExpedition(const std::string& expedition_id);

 private:
  RequestTracker() = default;

  std::mutex lock_;
  std::map<std::string, std::vector<RequestEntry>> requests_;
};

}  // namespace client::pennyloom_http

#endif  // PENNYLOOM_BROWSER_BRIDGE_REQUEST_TRACKER_H_
