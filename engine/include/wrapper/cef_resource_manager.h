// Answers resource requests from an ordered list of providers. Providers are
// asked in ascending order and, within one order, in the order they were
// added; the first that accepts a request answers it, and a request that none
// accepts continues as if the manager were not there.
//
// The manager may be created on any thread; everything else runs on the IO
// thread (setters called elsewhere post themselves there), and it is
// destroyed there, with its providers.

#ifndef CEF_INCLUDE_WRAPPER_CEF_RESOURCE_MANAGER_H_
#define CEF_INCLUDE_WRAPPER_CEF_RESOURCE_MANAGER_H_

#include <list>
#include <map>
#include <memory>
#include <string>

#include "include/base/cef_callback.h"
#include "include/base/cef_ref_counted.h"
#include "include/cef_request_handler.h"
#include "include/cef_resource_handler.h"

class CefResourceManager;

// Destroys the manager on the IO thread, where its providers live.
struct CefResourceManagerDeleteOnIOThread {
  static void Destruct(const CefResourceManager* manager);
};

class CefResourceManager
    : public base::RefCountedThreadSafe<CefResourceManager,
                                        CefResourceManagerDeleteOnIOThread> {
 public:
  // Gives the URL to match providers against, from a request's URL.
  using UrlFilter = base::RepeatingCallback<std::string(const std::string&)>;
  // Gives the MIME type of a URL.
  using MimeTypeResolver =
      base::RepeatingCallback<std::string(const std::string&)>;

 private:
  struct RequestParams {
    std::string url_;
    CefRefPtr<CefBrowser> browser_;
    CefRefPtr<CefFrame> frame_;
    CefRefPtr<CefRequest> request_;
    UrlFilter url_filter_;
    MimeTypeResolver mime_type_resolver_;
  };
  struct ProviderEntry;
  struct RequestState;

 public:
  // One request as a provider sees it. A provider that accepted it (its
  // OnRequest answered true) must call Continue or Stop exactly once, on any
  // thread.
  class Request : public base::RefCountedThreadSafe<Request> {
   public:
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // The request URL after the URL filter, without query or fragment.
    std::string url() const { return params_.url_; }
    CefRefPtr<CefBrowser> browser() const { return params_.browser_; }
    CefRefPtr<CefFrame> frame() const { return params_.frame_; }
    CefRefPtr<CefRequest> request() const { return params_.request_; }
    UrlFilter url_filter() const { return params_.url_filter_; }
    MimeTypeResolver mime_type_resolver() const {
      return params_.mime_type_resolver_;
    }

    // Answers with |handler|, or passes to the next provider when it is null.
    void Continue(CefRefPtr<CefResourceHandler> handler);
    // Ends the search: the request continues without any provider.
    void Stop();

   private:
    friend class CefResourceManager;
    friend class base::RefCountedThreadSafe<Request>;

    explicit Request(std::unique_ptr<RequestState> state);
    ~Request();

    // Takes the state back; null when it was taken already.
    std::unique_ptr<RequestState> TakeState();

    std::unique_ptr<RequestState> state_;
    RequestParams params_;
  };

  // Answers requests. Created and used on the IO thread, owned by the
  // manager.
  class Provider {
   public:
    virtual ~Provider() = default;
    // Return true to handle |request| (then call Continue or Stop), false to
    // pass it on at once.
    virtual bool OnRequest(scoped_refptr<Request> request) = 0;
    // A request this provider accepted was cancelled, or the provider is
    // being removed while it holds one; do not call Continue or Stop after.
    virtual void OnRequestCanceled(scoped_refptr<Request> request) {}
  };

  CefResourceManager();
  CefResourceManager(const CefResourceManager&) = delete;
  CefResourceManager& operator=(const CefResourceManager&) = delete;

  // Serves |content| with |mime_type| for the exact |url|.
  void AddContentProvider(const std::string& url,
                          const std::string& content,
                          const std::string& mime_type,
                          int order,
                          const std::string& identifier);
  // Serves the files of |directory_path| for URLs below |url_path|.
  void AddDirectoryProvider(const std::string& url_path,
                            const std::string& directory_path,
                            int order,
                            const std::string& identifier);
  // Takes ownership of |provider|.
  void AddProvider(Provider* provider,
                   int order,
                   const std::string& identifier);
  // Removes the providers added with |identifier| (an empty one included).
  void RemoveProviders(const std::string& identifier);
  void RemoveAllProviders();

  // Null restores the default (the URL unchanged; the MIME type from the
  // extension).
  void SetMimeTypeResolver(const MimeTypeResolver& resolver);
  void SetUrlFilter(const UrlFilter& filter);

  // Call from CefResourceRequestHandler::OnBeforeResourceLoad (IO thread).
  cef_return_value_t OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser,
                                          CefRefPtr<CefFrame> frame,
                                          CefRefPtr<CefRequest> request,
                                          CefRefPtr<CefCallback> callback);
  // Call from CefResourceRequestHandler::GetResourceHandler (IO thread).
  CefRefPtr<CefResourceHandler> GetResourceHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request);

 private:
  friend class base::RefCountedThreadSafe<CefResourceManager,
                                          CefResourceManagerDeleteOnIOThread>;
  friend struct CefResourceManagerDeleteOnIOThread;

  ~CefResourceManager();

  using ProviderEntryList = std::list<std::unique_ptr<ProviderEntry>>;

  void AddProviderOnIOThread(std::unique_ptr<ProviderEntry> entry);
  void RemoveProvidersOnIOThread(const std::string& identifier, bool all);
  // Offers the request to the providers from its current one on.
  void SendRequest(std::unique_ptr<RequestState> state);
  void ContinueRequest(std::unique_ptr<RequestState> state,
                       CefRefPtr<CefResourceHandler> handler);
  void FinishRequest(std::unique_ptr<RequestState> state);
  static void ContinueOnIOThread(scoped_refptr<Request> request,
                                 CefRefPtr<CefResourceHandler> handler,
                                 bool stop);

  ProviderEntryList providers_;
  // Handlers chosen in OnBeforeResourceLoad, until GetResourceHandler.
  std::map<uint64_t, CefRefPtr<CefResourceHandler>> pending_handlers_;
  UrlFilter url_filter_;
  MimeTypeResolver mime_type_resolver_;
};

#endif  // CEF_INCLUDE_WRAPPER_CEF_RESOURCE_MANAGER_H_
