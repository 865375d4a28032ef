// Runs the client's resource request callbacks for every request of a page,
// and the request contexts' for requests of no page (workers):
// GetResourceRequestHandler and OnBeforeResourceLoad on the IO thread, with
// the request waiting for the answer.
#ifndef CEFQT_BROWSER_REQUEST_INTERCEPTOR_H_
#define CEFQT_BROWSER_REQUEST_INTERCEPTOR_H_

#include <QUrl>
#include <memory>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_request.h"

class QWebEnginePage;
class QWebEngineProfile;

namespace cefqt {

class BrowserImpl;
class ProfileState;

// Installs the browser's interceptor on |page|; UI thread. A page that takes
// over contents the web engine made (a popup's) drops its interceptor with
// its old contents, so the browser installs it again right after.
void InstallRequestInterceptor(BrowserImpl* browser, QWebEnginePage* page);

// What the interceptor saw of a request, for the scheme handler that serves
// it next (the scheme handler is not told which page asked).
struct RequestHint {
  int browser_id = 0;
  cef_resource_type_t resource_type = RT_SUB_RESOURCE;
  cef_transition_type_t transition_type = TT_LINK;
  uint64_t request_id = 0;  // Same identifier for both halves.
};
// UI thread. Takes the newest hint for `url`, if any.
// Installs the profile-wide interceptor, owned by |profile|; UI thread. It
// judges the requests that belong to no page (service and shared workers)
// with the resource request handlers of the contexts over |state|, with no
// browser and no frame, as CEF does.
void InstallProfileRequestInterceptor(std::shared_ptr<ProfileState> state,
                                      QWebEngineProfile* profile);

bool TakeRequestHint(const QUrl& url, RequestHint* hint);

}  // namespace cefqt

#endif  // CEFQT_BROWSER_REQUEST_INTERCEPTOR_H_
