// Copyright (c) The Pennyloom authors. All rights reserved.

#include "include/wrapper/cef_resource_manager.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>
#include <utility>

#include "include/cef_stream.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "include/wrapper/cef_stream_resource_handler.h"

namespace {

// Cuts at whichever of '?' or '#' comes first, so "/a.js?v=2#top" becomes "/a.js". A URL with
// neither comes back unchanged.
std::string StripQueryAndFragment(const std::string& url) {
  const size_t end = url.find_first_of("?#");
  return end == std::string::npos ? url : url.substr(0, end);
}

// DirectoryProvider matches by prefix, and the slash makes that prefix end at a folder boundary:
// "/app/" does not match "/app2/x.js", while "/app" would. Empty text becomes "/".
std::string WithTrailingSlash(const std::string& text) {
  return (!text.empty() && text.back() == '/') ? text : text + "/";
}

// The resolver used until SetMimeTypeResolver installs another one. It goes by the extension alone
// and never looks at the content: "/img/Logo.PNG?x=1" gives "png" and so image/png.
std::string DefaultMimeType(const std::string& url) {
  const std::string path = StripQueryAndFragment(url);
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder or host, not to the file name: "/v1.2/docs"
  // has no extension and is taken for a page.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return "text/html";
  }
  std::string extension = path.substr(dot + 1);
  // The lambda takes an unsigned char because std::tolower is undefined for the negative values a
  // plain char can hold.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  static const std::pair<const char*, const char*> kCommon[] = {
      {"html", "text/html"},        {"htm", "text/html"},
      {"js", "text/javascript"},    {"mjs", "text/javascript"},
      {"css", "text/css"},          {"json", "application/json"},
      {"png", "image/png"},         {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},       {"gif", "image/gif"},
      {"svg", "image/svg+xml"},     {"ico", "image/x-icon"},
      {"webp", "image/webp"},       {"txt", "text/plain"},
      {"xml", "text/xml"},          {"pdf", "application/pdf"},
      {"wasm", "application/wasm"}, {"woff", "font/woff"},
      {"woff2", "font/woff2"},      {"mp4", "video/mp4"},
      {"webm", "video/webm"},       {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
  };
  // The table wins over Qt's MIME database, so these extensions get the same type whatever the
  // database says.
  for (const auto& [known, type] : kCommon) {
    if (extension == known)
      return type;
  }
  // Only the made-up name "file.<extension>" is matched, so no such file has to exist and none is
  // read.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(
      QString::fromStdString("file." + extension),
      QMimeDatabase::MatchExtension);
  return type.isDefault() ? "application/octet-stream"
                          : type.name().toStdString();
}

// A relative URL path that stays inside the served folder: no "..", no
// backslashes, no empty file name.
bool IsSafeRelativePath(const std::string& path) {
  // A trailing slash names a folder, which is refused here; no index page is looked up for it.
  if (path.empty() || path.back() == '/' ||
      path.find('\\') != std::string::npos ||
      path.find('\0') != std::string::npos) {
    return false;
  }
  size_t start = 0;
  // Whole segments are compared, so "a/../b" fails at its second segment while "a..b/c" passes.
  // When no slash is left, end becomes path.size() and start then moves one past it, which ends
  // the loop.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment == ".." || segment == ".")
      return false;
    start = end + 1;
  }
  return true;
}

// Answers one exact URL from memory. OnRequest compares with the filtered URL that has already
// lost its query and fragment, so url_ must be given without them in order to match.
class ContentProvider : public CefResourceManager::Provider {
 public:
  ContentProvider(const std::string& url,
                  const std::string& content,
                  const std::string& mime_type)
      : url_(url), content_(content), mime_type_(mime_type) {
    DCHECK(!url.empty());
    DCHECK(!content.empty());
  }

  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override {
    CEF_REQUIRE_IO_THREAD();
    if (request->url() != url_)
      return false;
    // A new reader is made for each request because a reader keeps its own read position. The cast
    // is there because CreateForData takes a non-const pointer.
    CefRefPtr<CefStreamReader> stream = CefStreamReader::CreateForData(
        const_cast<char*>(content_.data()), content_.size());
    // A type given at registration wins; without one, the resolver captured when this request
    // started decides.
    const std::string mime_type = mime_type_.empty()
                                      ? request->mime_type_resolver().Run(url_)
                                      : mime_type_;
    // On the IO thread this finishes the search at once, inside OnRequest. Returning true
    // afterwards makes SendRequest stop without touching the state, which is already gone.
    request->Continue(new CefStreamResourceHandler(mime_type, stream));
    return true;
  }

 private:
  const std::string url_;
  const std::string content_;
  const std::string mime_type_;
};

// Maps URLs under url_path_ to files under directory_path_. A URL outside the prefix or a refused
// path is declined at once; a file that cannot be opened is found out later, on the file thread,
// and passed on with Continue(nullptr).
class DirectoryProvider : public CefResourceManager::Provider {
 public:
  DirectoryProvider(const std::string& url_path,
                    const std::string& directory_path)
      : url_path_(WithTrailingSlash(url_path)),
        directory_path_(WithTrailingSlash(directory_path)) {
    DCHECK(!url_path.empty());
    DCHECK(!directory_path.empty());
  }

  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override {
    CEF_REQUIRE_IO_THREAD();
    const std::string url = request->url();
    // A URL shorter than the prefix simply compares unequal, so the substr below always starts
    // within the string.
    if (url.compare(0, url_path_.size(), url_path_) != 0)
      return false;
    const std::string relative = url.substr(url_path_.size());
    if (!IsSafeRelativePath(relative))
      return false;
    const std::string file_path = directory_path_ + relative;
    // Opening a file may block: do it on the file thread.
    CefPostTask(TID_FILE_USER_BLOCKING,
                base::BindOnce(&DirectoryProvider::OpenOnFileThread,
                               directory_path_, file_path, request));
    // Claims the request before it is known whether the file exists. The task carries copies of
    // the paths and a reference to the request, not this provider, so the provider may be removed
    // while the task is waiting.
    return true;
  }

 private:
  // Whether |info| resolves (links followed) to a file inside |directory|:
  // a link in the folder must not reach anything outside it.
  static bool IsInside(const std::string& directory, const QFileInfo& info) {
    // canonicalFilePath() returns an empty string for a path that does not exist, hence the two
    // emptiness checks below.
    const QString canonical_directory =
        QFileInfo(QString::fromStdString(directory)).canonicalFilePath();
    const QString canonical_file = info.canonicalFilePath();
    // The added slash keeps sibling folders out: with the folder "/srv/app", the file
    // "/srv/app-old/x" does not match.
    return !canonical_directory.isEmpty() && !canonical_file.isEmpty() &&
           canonical_file.startsWith(canonical_directory + QLatin1Char('/'));
  }

  static void OpenOnFileThread(
      const std::string& directory_path,
      const std::string& file_path,
      scoped_refptr<CefResourceManager::Request> request) {
    const QFileInfo info(QString::fromStdString(file_path));
    CefRefPtr<CefStreamReader> stream;
    if (info.isFile() && info.isReadable() && IsInside(directory_path, info)) {
      // Opens the resolved path, the same form that IsInside compared, instead of the one that may
      // contain links.
      stream = CefStreamReader::CreateForFile(
          info.canonicalFilePath().toStdString());
    }
    if (!stream) {
      // A null handler means "not mine": the search goes on with the next provider instead of
      // failing the request.
      request->Continue(nullptr);
      return;
    }
    // This runs the resolver on the file thread, while ContentProvider runs it on the IO thread,
    // so a custom resolver must work on both. It sees the request's URL, not the target of a link.
    const std::string mime_type =
        request->mime_type_resolver().Run(request->url());
    request->Continue(new CefStreamResourceHandler(mime_type, stream));
  }

  const std::string url_path_;
  const std::string directory_path_;
};

}  // namespace

// Runs when the last reference is dropped, on whatever thread that happens. The destructor must
// run on the IO thread, where the provider list is used.
void CefResourceManagerDeleteOnIOThread::Destruct(
    const CefResourceManager* manager) {
  if (CefCurrentlyOn(TID_IO)) {
    delete manager;
    return;
  }
  // The task gets a raw pointer because the reference count has already run out; a new reference
  // here would delete the manager a second time.
  CefPostTask(
      TID_IO,
      base::BindOnce([](const CefResourceManager* doomed) { delete doomed; },
                     manager));
}

struct CefResourceManager::ProviderEntry {
  std::unique_ptr<Provider> provider;
  int order = 0;
  std::string identifier;
  // Requests this provider accepted and has not answered yet.
  std::list<Request*> pending;
};

// One search through the providers for one resource request. It has a single owner at a time: it
// moves into a Request while a provider is being asked and back to the manager through TakeState,
// so whoever holds it is the one entitled to finish the search.
struct CefResourceManager::RequestState {
  // Keeps the manager alive for as long as a search is open.
  scoped_refptr<CefResourceManager> manager;
  RequestParams params;
  CefRefPtr<CefCallback> callback;
  // Kept while a provider works on its answer, so the list's iterators must survive the insertion
  // and removal of other entries. RemoveProvidersOnIOThread repairs it when its own entry goes.
  ProviderEntryList::iterator current;
  uint64_t key = 0;
  // While OnBeforeResourceLoad still runs, an answer found is returned as
  // RV_CONTINUE instead of running the callback.
  struct SyncGate {
    bool in_call = true;
    bool finished = false;
  };
  // Shared with OnBeforeResourceLoad, which still reads it after the state may have been
  // destroyed.
  std::shared_ptr<SyncGate> gate;
};

// params_ is a copy, so it stays usable after TakeState has moved state_ away. It is read from
// state_, so state_ must be declared before it in the class.
CefResourceManager::Request::Request(std::unique_ptr<RequestState> state)
    : state_(std::move(state)), params_(state_->params) {}

CefResourceManager::Request::~Request() = default;

// Works once: the first caller gets the state and takes the request off its provider's pending
// list, and later callers get null. Duplicate and late answers are dropped this way.
std::unique_ptr<CefResourceManager::RequestState>
CefResourceManager::Request::TakeState() {
  CEF_REQUIRE_IO_THREAD();
  if (!state_)
    return nullptr;
  (*state_->current)->pending.remove(this);
  return std::move(state_);
}

// May be called on any thread. A handler ends the search with that answer; null hands the request
// to the next provider.
void CefResourceManager::Request::Continue(
    CefRefPtr<CefResourceHandler> handler) {
  ContinueOnIOThread(this, handler, /*stop=*/false);
}

// Ends the search without a handler: no further provider is asked and the load goes on without one
// from this manager.
void CefResourceManager::Request::Stop() {
  ContinueOnIOThread(this, nullptr, /*stop=*/true);
}

// static
void CefResourceManager::ContinueOnIOThread(
    scoped_refptr<Request> request,
    CefRefPtr<CefResourceHandler> handler,
    bool stop) {
  if (!CefCurrentlyOn(TID_IO)) {
    CefPostTask(TID_IO, base::BindOnce(&CefResourceManager::ContinueOnIOThread,
                                       request, handler, stop));
    return;
  }
  std::unique_ptr<RequestState> state = request->TakeState();
  if (!state)
    return;  // Cancelled, or answered twice.
  // The state is moved into the call below and destroyed there, along with its reference; this one
  // keeps the manager alive until the call returns.
  scoped_refptr<CefResourceManager> manager = state->manager;
  if (stop)
    manager->FinishRequest(std::move(state));
  else
    manager->ContinueRequest(std::move(state), handler);
}

CefResourceManager::CefResourceManager()
    : url_filter_(
          base::BindRepeating([](const std::string& url) { return url; })),
      mime_type_resolver_(base::BindRepeating(&DefaultMimeType)) {}

CefResourceManager::~CefResourceManager() {
  CEF_REQUIRE_IO_THREAD();
  RemoveProvidersOnIOThread(std::string(), /*all=*/true);
}

void CefResourceManager::AddContentProvider(const std::string& url,
                                            const std::string& content,
                                            const std::string& mime_type,
                                            int order,
                                            const std::string& identifier) {
  AddProvider(new ContentProvider(url, content, mime_type), order, identifier);
}

void CefResourceManager::AddDirectoryProvider(const std::string& url_path,
                                              const std::string& directory_path,
                                              int order,
                                              const std::string& identifier) {
  AddProvider(new DirectoryProvider(url_path, directory_path), order,
              identifier);
}

// Takes ownership of the provider. On another thread the entry is only queued, so the provider
// starts to see requests once the IO thread has run the task.
void CefResourceManager::AddProvider(Provider* provider,
                                     int order,
                                     const std::string& identifier) {
  DCHECK(provider);
  if (!provider)
    return;
  auto entry = std::make_unique<ProviderEntry>();
  entry->provider.reset(provider);
  entry->order = order;
  entry->identifier = identifier;
  if (!CefCurrentlyOn(TID_IO)) {
    // Ownership travels through the task as a raw pointer, and the lambda wraps it in a unique_ptr
    // again on the IO thread.
    ProviderEntry* raw = entry.release();
    CefPostTask(TID_IO, base::BindOnce(
                            [](scoped_refptr<CefResourceManager> manager,
                               ProviderEntry* raw_entry) {
                              manager->AddProviderOnIOThread(
                                  std::unique_ptr<ProviderEntry>(raw_entry));
                            },
                            scoped_refptr<CefResourceManager>(this), raw));
    return;
  }
  AddProviderOnIOThread(std::move(entry));
}

void CefResourceManager::AddProviderOnIOThread(
    std::unique_ptr<ProviderEntry> entry) {
  CEF_REQUIRE_IO_THREAD();
  // After every provider of the same or a lower order.
  auto position =
      std::find_if(providers_.begin(), providers_.end(),
                   [&](const std::unique_ptr<ProviderEntry>& existing) {
                     return existing->order > entry->order;
                   });
  providers_.insert(position, std::move(entry));
}

void CefResourceManager::RemoveProviders(const std::string& identifier) {
  if (!CefCurrentlyOn(TID_IO)) {
    CefPostTask(TID_IO, base::BindOnce(&CefResourceManager::RemoveProviders,
                                       scoped_refptr<CefResourceManager>(this),
                                       identifier));
    return;
  }
  RemoveProvidersOnIOThread(identifier, /*all=*/false);
}

void CefResourceManager::RemoveAllProviders() {
  if (!CefCurrentlyOn(TID_IO)) {
    CefPostTask(TID_IO,
                base::BindOnce(&CefResourceManager::RemoveAllProviders,
                               scoped_refptr<CefResourceManager>(this)));
    return;
  }
  RemoveProvidersOnIOThread(std::string(), /*all=*/true);
}

// With all set, identifier is ignored and held requests are finished without a handler. Otherwise
// only exact matches go and their requests are sent on; if the next provider matches too and
// accepts one, the following pass of the loop moves it on again.
void CefResourceManager::RemoveProvidersOnIOThread(
    const std::string& identifier,
    bool all) {
  CEF_REQUIRE_IO_THREAD();
  auto it = providers_.begin();
  while (it != providers_.end()) {
    if (!all && (*it)->identifier != identifier) {
      ++it;
      continue;
    }
    // Requests the provider still holds move on to the next provider.
    std::vector<scoped_refptr<Request>> held((*it)->pending.begin(),
                                             (*it)->pending.end());
    // The states are collected first and sent on only after the erase, when the iterator to the
    // next provider is known.
    std::vector<std::unique_ptr<RequestState>> moved;
    for (const scoped_refptr<Request>& request : held) {
      (*it)->provider->OnRequestCanceled(request);
      // Null when the provider answered from within OnRequestCanceled; that request needs nothing
      // more.
      std::unique_ptr<RequestState> state = request->TakeState();
      if (state)
        moved.push_back(std::move(state));
    }
    it = providers_.erase(it);
    for (std::unique_ptr<RequestState>& state : moved) {
      // The old position was the erased entry. erase() returned the one after it, so no further
      // step forward is needed.
      state->current = it;
      if (all)
        FinishRequest(std::move(state));
      else
        SendRequest(std::move(state));
    }
  }
}

// A null resolver restores the default. Requests already under way keep the resolver they captured
// at their start.
void CefResourceManager::SetMimeTypeResolver(const MimeTypeResolver& resolver) {
  if (!CefCurrentlyOn(TID_IO)) {
    CefPostTask(TID_IO, base::BindOnce(&CefResourceManager::SetMimeTypeResolver,
                                       scoped_refptr<CefResourceManager>(this),
                                       resolver));
    return;
  }
  mime_type_resolver_ =
      resolver.is_null() ? base::BindRepeating(&DefaultMimeType) : resolver;
}

void CefResourceManager::SetUrlFilter(const UrlFilter& filter) {
  if (!CefCurrentlyOn(TID_IO)) {
    CefPostTask(TID_IO, base::BindOnce(&CefResourceManager::SetUrlFilter,
                                       scoped_refptr<CefResourceManager>(this),
                                       filter));
    return;
  }
  url_filter_ =
      filter.is_null()
          ? base::BindRepeating([](const std::string& url) { return url; })
          : filter;
}

// Starts the search and reports whether it ended during the call. RV_CONTINUE means it did, with
// or without a handler; RV_CONTINUE_ASYNC means a provider still holds the request and the
// callback will run later. A handler found either way is collected through GetResourceHandler.
cef_return_value_t CefResourceManager::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefCallback> callback) {
  CEF_REQUIRE_IO_THREAD();
  if (providers_.empty())
    return RV_CONTINUE;

  auto state = std::make_unique<RequestState>();
  state->manager = this;
  // The filter runs on the full URL and the query and fragment are cut from its result, so a
  // filter can still make use of them.
  state->params.url_ =
      StripQueryAndFragment(url_filter_.Run(request->GetURL().ToString()));
  state->params.browser_ = browser;
  state->params.frame_ = frame;
  state->params.request_ = request;
  state->params.url_filter_ = url_filter_;
  state->params.mime_type_resolver_ = mime_type_resolver_;
  state->callback = callback;
  state->current = providers_.begin();
  state->key = request->GetIdentifier();
  auto gate = std::make_shared<RequestState::SyncGate>();
  state->gate = gate;

  // Drop any answer left over from an earlier attempt of the same request.
  pending_handlers_.erase(state->key);
  SendRequest(std::move(state));
  // From here on FinishRequest has to run the callback, since the return value can no longer carry
  // the answer.
  gate->in_call = false;
  return gate->finished ? RV_CONTINUE : RV_CONTINUE_ASYNC;
}

// Asks the providers in order from state->current until one accepts. Reaching the end finishes the
// request without a handler.
void CefResourceManager::SendRequest(std::unique_ptr<RequestState> state) {
  CEF_REQUIRE_IO_THREAD();
  while (state->current != providers_.end()) {
    ProviderEntry* entry = state->current->get();
    scoped_refptr<Request> request = new Request(std::move(state));
    // Listed before OnRequest is called, because a provider may answer inside it and TakeState
    // then removes the entry.
    entry->pending.push_back(request.get());
    if (entry->provider->OnRequest(request))
      return;  // The provider answers through the request.
    // The provider declined, so the state is taken back from the Request; a declined Request that
    // is answered later has no effect.
    state = request->TakeState();
    if (!state)
      return;  // Answered although it declined: nothing left to do.
    ++state->current;
  }
  FinishRequest(std::move(state));
}

void CefResourceManager::ContinueRequest(
    std::unique_ptr<RequestState> state,
    CefRefPtr<CefResourceHandler> handler) {
  CEF_REQUIRE_IO_THREAD();
  if (handler) {
    // Stored before FinishRequest, since resuming the load leads to GetResourceHandler, which
    // looks the handler up by this key.
    pending_handlers_[state->key] = handler;
    FinishRequest(std::move(state));
    return;
  }
  ++state->current;
  SendRequest(std::move(state));
}

void CefResourceManager::FinishRequest(std::unique_ptr<RequestState> state) {
  CEF_REQUIRE_IO_THREAD();
  if (state->gate->in_call) {
    // Still inside OnBeforeResourceLoad, which answers RV_CONTINUE itself.
    state->gate->finished = true;
    return;
  }
  state->callback->Continue();
}

// Hands out the handler stored under the request's identifier, once: the entry is erased, so a
// second call for the same request returns null.
CefRefPtr<CefResourceHandler> CefResourceManager::GetResourceHandler(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request) {
  CEF_REQUIRE_IO_THREAD();
  auto it = pending_handlers_.find(request->GetIdentifier());
  if (it == pending_handlers_.end())
    return nullptr;
  CefRefPtr<CefResourceHandler> handler = it->second;
  pending_handlers_.erase(it);
  return handler;
}
