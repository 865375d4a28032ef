/*
 * Groups clients by expedition id in one mutex-guarded map, in the order added, so that a whole
 * group can be detached at once.
 */
#include "pennyloom/browser/bridge/request_tracker.h"

#include <algorithm>

namespace client::pennyloom_http {

RequestTracker* RequestTracker::GetInstance() {
  // Never deleted, so the pointer stays valid until the process ends.
  static RequestTracker* instance = new RequestTracker();
  return instance;
}

void RequestTracker::AddRequest(const std::string& expedition_id,
                                CefRefPtr<RequestClient> client) {
  std::lock_guard<std::mutex> guard(lock_);
  requests_[expedition_id].push_back({client});
}

void RequestTracker::RemoveRequest(const std::string& expedition_id,
                                   CefRefPtr<RequestClient> client) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = requests_.find(expedition_id);
  // Also the path after CancelExpedition, which has already taken out the whole id.
  if (it == requests_.end()) {
    return;
  }
  // Matches by client pointer, so a client added twice under this id loses both entries.
  std::erase_if(it->second, [&](const RequestEntry& entry) {
    return entry.client.get() == client.get();
  });
  if (it->second.empty()) {
    requests_.erase(it);
  }
}

void RequestTracker::CancelExpedition(const std::string& expedition_id) {
  std::vector<RequestEntry> entries;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = requests_.find(expedition_id);
    if (it == requests_.end()) {
      return;
    }
    // The moved entries keep their references to the clients through the loop below. lock_ is not
    // recursive: a RemoveRequest called back from Detach on this thread would deadlock if it were
    // still held.
    entries = std::move(it->second);
    requests_.erase(it);
  }
  // Outside the lock: each answer removes its own entry again.
  for (const RequestEntry& entry : entries) {
    entry.client->Detach();
  }
}

}  // namespace client::pennyloom_http
