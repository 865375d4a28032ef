// One running instance per profile: a second launch hands its command line
// and working folder to the running instance and ends.

#ifndef CEFQT_CORE_SINGLE_INSTANCE_H_
#define CEFQT_CORE_SINGLE_INSTANCE_H_

#include <memory>
#include <string>
#include <vector>

#include "include/cef_app.h"

class QLocalServer;

namespace cefqt {

// The socket name for |key| (the cache folder or HOME): the executable and
// the key decide it, so instances with different profiles never meet.
std::string SingleInstanceSocketName(const std::string& key);

// If an instance owned by this user listens on |name|, hands it |argv| and
// |cwd| and returns true. Needs a QCoreApplication.
bool NotifyRunningInstance(const std::string& name,
                           const std::vector<std::string>& argv,
                           const std::string& cwd);

// Listens on |name| in the UI thread. Each launch that arrives reaches
// |app|'s browser process handler as OnAlreadyRunningAppRelaunch, posted to
// the UI thread. Few connections may be open at once, and one that has not
// delivered its launch within a few seconds is dropped.
class SingleInstanceServer {
 public:
  SingleInstanceServer(CefRefPtr<CefApp> app, const std::string& name);
  ~SingleInstanceServer();
  SingleInstanceServer(const SingleInstanceServer&) = delete;
  SingleInstanceServer& operator=(const SingleInstanceServer&) = delete;

  bool listening() const;

 private:
  void OnNewConnection();

  CefRefPtr<CefApp> app_;
  std::unique_ptr<QLocalServer> server_;
  // Accepted connections not yet closed.
  int open_connections_ = 0;
};

// Decodes a launch message; false when it is malformed.
bool DecodeLaunchMessage(const std::string& message,
                         std::vector<std::string>* argv,
                         std::string* cwd);
std::string EncodeLaunchMessage(const std::vector<std::string>& argv,
                                const std::string& cwd);

}  // namespace cefqt

#endif  // CEFQT_CORE_SINGLE_INSTANCE_H_
