/*
 * Holds requests, responses, post data and process messages as plain in-memory objects behind the
 * CEF interfaces, with the Create functions at the end as the way in. Requests, responses and post
 * data each guard their fields with their own mutex, so a single call is atomic but a series of
 * calls is not. Requests and responses also carry a read-only flag, and while it is set the public
 * setters drop the write without reporting it. Both keep headers under the spelling they were
 * given and share the same case-blind helpers to look them up and replace them. A process message
 * carries either an argument list or a memory region, depending on whether it came from Create or
 * from the builder.
 */
#include "browser/request_impl.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace cefqt {

namespace {

// Atomic because requests may be made on several threads at once. Counting starts at 1, so the
// first identifier handed out is 1, not 0.
std::atomic<uint64_t> g_next_request_id{1};

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string Lower(const std::string& s) {
  std::string out = s;
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Header names compare without regard to case.
template <typename Map>
typename Map::iterator FindHeader(Map& map, const CefString& name) {
  // The map orders its keys by its own comparison, so its find() could miss a name in another
  // case. This scans every entry instead and returns the first match in map order, or end().
  const std::string wanted = Lower(name.ToString());
  return std::find_if(map.begin(), map.end(), [&](const auto& entry) {
    return Lower(entry.first.ToString()) == wanted;
  });
}

// Callers hold the lock of the object that owns the map. Without overwrite, a header that is
// already present under any spelling keeps its value and the new one is discarded; a missing
// header is added either way.
template <typename Map>
void SetHeader(Map& map,
               const CefString& name,
               const CefString& value,
               bool overwrite) {
  auto it = FindHeader(map, name);
  if (it != map.end()) {
    if (!overwrite)
      return;
    // Drop every earlier value of the header before adding the new one.
    const std::string wanted = Lower(name.ToString());
    // Entries that differ only in case need not sit next to each other, so the whole map is
    // walked. With "Accept: a" and "accept: b" stored, setting "ACCEPT" to c removes both and
    // leaves the single entry "ACCEPT: c". erase() returns the next valid iterator, hence no
    // increment in that branch.
    for (auto i = map.begin(); i != map.end();) {
      if (Lower(i->first.ToString()) == wanted)
        i = map.erase(i);
      else
        ++i;
    }
  }
  map.insert(std::make_pair(name, value));
}

// One piece of a request body: empty, a file name or a block of bytes. Each setter changes type_,
// bytes_ and file_ together under the lock, so the payload of the earlier kind never outlives a
// change of type.
class PostDataElementImpl : public CefPostDataElement {
 public:
  bool IsReadOnly() override { return false; }
  void SetToEmpty() override {
    std::lock_guard<std::mutex> guard(lock_);
    type_ = PDE_TYPE_EMPTY;
    bytes_.clear();
    file_ = CefString();
  }
  void SetToFile(const CefString& fileName) override {
    std::lock_guard<std::mutex> guard(lock_);
    type_ = PDE_TYPE_FILE;
    bytes_.clear();
    file_ = fileName;
  }
  // Copies the bytes, so the caller may free its buffer afterwards. A null pointer counts as
  // length 0 whatever size says: the range is then empty, and the element has type PDE_TYPE_BYTES
  // with no content.
  void SetToBytes(size_t size, const void* bytes) override {
    std::lock_guard<std::mutex> guard(lock_);
    type_ = PDE_TYPE_BYTES;
    const char* data = static_cast<const char*>(bytes);
    bytes_.assign(data, data + (data ? size : 0));
    file_ = CefString();
  }
  Type GetType() override {
    std::lock_guard<std::mutex> guard(lock_);
    return type_;
  }
  CefString GetFile() override {
    std::lock_guard<std::mutex> guard(lock_);
    return file_;
  }
  // Counts stored bytes only. A file element gives 0, since SetToFile clears bytes_ and the file
  // itself is not opened.
  size_t GetBytesCount() override {
    std::lock_guard<std::mutex> guard(lock_);
    return bytes_.size();
  }
  size_t GetBytes(size_t size, void* bytes) override {
    std::lock_guard<std::mutex> guard(lock_);
    // Copies no more than both sides can hold. With 10 bytes stored, a size of 4 copies and
    // returns 4, while a size of 20 copies and returns 10. Reading starts at the first byte on
    // every call; no position is kept.
    size_t n = std::min(size, bytes_.size());
    if (n && bytes)
      std::memcpy(bytes, bytes_.data(), n);
    return n;
  }

 private:
  std::mutex lock_;
  Type type_ = PDE_TYPE_EMPTY;
  std::vector<char> bytes_;
  CefString file_;
  IMPLEMENT_REFCOUNTING(PostDataElementImpl);
};

// An ordered list of body elements, compared by object identity rather than content: two elements
// with equal bytes can both be added, the same object only once.
class PostDataImpl : public CefPostData {
 public:
  bool IsReadOnly() override { return false; }
  bool HasExcludedElements() override { return false; }
  size_t GetElementCount() override {
    std::lock_guard<std::mutex> guard(lock_);
    return elements_.size();
  }
  // Replaces whatever the caller's vector held with a snapshot of the list. The elements
  // themselves are shared, so a change to one shows here too, while adding to or erasing from the
  // vector does not.
  void GetElements(ElementVector& elements) override {
    std::lock_guard<std::mutex> guard(lock_);
    elements = elements_;
  }
  bool RemoveElement(CefRefPtr<CefPostDataElement> element) override {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = elements_.begin(); it != elements_.end(); ++it) {
      if (it->get() == element.get()) {
        // AddElement refuses duplicates, so there is at most one match. Returning at once also
        // matters because erase() invalidates the iterator the loop would go on to use.
        elements_.erase(it);
        return true;
      }
    }
    return false;
  }
  bool AddElement(CefRefPtr<CefPostDataElement> element) override {
    if (!element)
      return false;
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& e : elements_) {
      if (e.get() == element.get())
        return false;
    }
    elements_.push_back(element);
    return true;
  }
  void RemoveElements() override {
    std::lock_guard<std::mutex> guard(lock_);
    elements_.clear();
  }

 private:
  std::mutex lock_;
  ElementVector elements_;
  IMPLEMENT_REFCOUNTING(PostDataImpl);
};

// Owns its bytes in an ordinary vector in this process. The vector is never resized after
// construction, so the pointer from Memory() holds for as long as the region lives.
class SharedMemoryRegionImpl : public CefSharedMemoryRegion {
 public:
  explicit SharedMemoryRegionImpl(std::vector<char> data)
      : data_(std::move(data)) {}
  bool IsValid() override { return true; }
  size_t Size() override { return data_.size(); }
  void* Memory() override { return data_.data(); }

 private:
  std::vector<char> data_;
  IMPLEMENT_REFCOUNTING(SharedMemoryRegionImpl);
};

// The name and both references are fixed at construction, but the getters hand out the held list
// and region themselves, so changes made through them are seen by every holder of the message.
// Either reference can be null.
class ProcessMessageImpl : public CefProcessMessage {
 public:
  ProcessMessageImpl(const CefString& name,
                     CefRefPtr<CefListValue> args,
                     CefRefPtr<CefSharedMemoryRegion> region)
      : name_(name), args_(args), region_(region) {}

  bool IsValid() override { return true; }
  bool IsReadOnly() override { return false; }
  // A deep copy: the argument list is cloned and the region's bytes go into a new region, so
  // neither message sees later writes to the other. A part that is null stays null in the copy.
  CefRefPtr<CefProcessMessage> Copy() override {
    CefRefPtr<CefListValue> args = args_ ? args_->Copy() : nullptr;
    CefRefPtr<CefSharedMemoryRegion> region;
    if (region_) {
      const char* data = static_cast<const char*>(region_->Memory());
      region = new SharedMemoryRegionImpl(
          std::vector<char>(data, data + region_->Size()));
    }
    return new ProcessMessageImpl(name_, args, region);
  }
  CefString GetName() override { return name_; }
  CefRefPtr<CefListValue> GetArgumentList() override { return args_; }
  CefRefPtr<CefSharedMemoryRegion> GetSharedMemoryRegion() override {
    return region_;
  }

 private:
  const CefString name_;
  CefRefPtr<CefListValue> args_;
  CefRefPtr<CefSharedMemoryRegion> region_;
  IMPLEMENT_REFCOUNTING(ProcessMessageImpl);
};

// Lets the caller fill a zeroed buffer through Memory() and then turns it into a message exactly
// once. After Build() the builder is invalid, with size 0 and null memory.
class SharedProcessMessageBuilderImpl : public CefSharedProcessMessageBuilder {
 public:
  SharedProcessMessageBuilderImpl(const CefString& name, size_t size)
      : name_(name), data_(size, 0) {}
  bool IsValid() override { return !built_; }
  size_t Size() override { return built_ ? 0 : data_.size(); }
  void* Memory() override { return built_ ? nullptr : data_.data(); }
  CefRefPtr<CefProcessMessage> Build() override {
    if (built_)
      return nullptr;
    // Set before the buffer is moved out, so that from here on Size() and Memory() no longer
    // report the emptied vector. The move hands the storage over without copying, and a second
    // Build() returns null.
    built_ = true;
    return new ProcessMessageImpl(name_, nullptr,
                                  new SharedMemoryRegionImpl(std::move(data_)));
  }

 private:
  const CefString name_;
  std::vector<char> data_;
  bool built_ = false;
  IMPLEMENT_REFCOUNTING(SharedProcessMessageBuilderImpl);
};

}  // namespace

// fetch_add returns the value before the increment, so concurrent callers each get a different
// number.
uint64_t NextRequestIdentifier() {
  return g_next_request_id.fetch_add(1);
}

// ---- RequestImpl ----

RequestImpl::RequestImpl() : identifier_(NextRequestIdentifier()) {}

// Does not test the flag it sets, so a read-only request can be made writable again.
void RequestImpl::SetReadOnly(bool read_only) {
  std::lock_guard<std::mutex> guard(lock_);
  read_only_ = read_only;
}
// This setter and the next two ignore read_only_, so these values can still be filled in on a
// request whose public setters are blocked.
void RequestImpl::SetResourceType(ResourceType type) {
  std::lock_guard<std::mutex> guard(lock_);
  resource_type_ = type;
}
void RequestImpl::SetTransitionType(TransitionType type) {
  std::lock_guard<std::mutex> guard(lock_);
  transition_type_ = type;
}
// Replaces the number the constructor drew from the counter. The counter itself does not move, so
// keeping ids unique is up to the caller.
void RequestImpl::SetIdentifier(uint64_t id) {
  std::lock_guard<std::mutex> guard(lock_);
  identifier_ = id;
}
// Call only with lock_ held. It reads the flag directly instead of going through IsReadOnly(),
// which would take the same non-recursive mutex a second time and deadlock.
bool RequestImpl::Writable() {
  return !read_only_;
}
bool RequestImpl::IsReadOnly() {
  std::lock_guard<std::mutex> guard(lock_);
  return read_only_;
}
CefString RequestImpl::GetURL() {
  std::lock_guard<std::mutex> guard(lock_);
  return url_;
}
void RequestImpl::SetURL(const CefString& url) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Writable())
    url_ = url;
}
CefString RequestImpl::GetMethod() {
  std::lock_guard<std::mutex> guard(lock_);
  return method_;
}
void RequestImpl::SetMethod(const CefString& method) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Writable())
    method_ = method;
}
// The URL and its policy change under one lock, so the pair is either replaced as a whole or, on a
// read-only request, left alone.
void RequestImpl::SetReferrer(const CefString& referrer_url,
                              ReferrerPolicy policy) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!Writable())
    return;
  referrer_ = referrer_url;
  referrer_policy_ = policy;
}
CefString RequestImpl::GetReferrerURL() {
  std::lock_guard<std::mutex> guard(lock_);
  return referrer_;
}
CefRequest::ReferrerPolicy RequestImpl::GetReferrerPolicy() {
  std::lock_guard<std::mutex> guard(lock_);
  return referrer_policy_;
}
// Returns the held object, not a copy: elements added through it become part of this request. Null
// if no body was set.
CefRefPtr<CefPostData> RequestImpl::GetPostData() {
  std::lock_guard<std::mutex> guard(lock_);
  return post_data_;
}
void RequestImpl::SetPostData(CefRefPtr<CefPostData> postData) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Writable())
    post_data_ = postData;
}
void RequestImpl::GetHeaderMap(HeaderMap& headerMap) {
  std::lock_guard<std::mutex> guard(lock_);
  headerMap = headers_;
}
// Replaces all headers as given, without merging names that differ in case.
void RequestImpl::SetHeaderMap(const HeaderMap& headerMap) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Writable())
    headers_ = headerMap;
}
// Gives the first match in map order when a header has several values, and an empty string when it
// has none. GetHeaderMap is the way to see them all.
CefString RequestImpl::GetHeaderByName(const CefString& name) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = FindHeader(headers_, name);
  return it == headers_.end() ? CefString() : it->second;
}
void RequestImpl::SetHeaderByName(const CefString& name,
                                  const CefString& value,
                                  bool overwrite) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Writable())
    SetHeader(headers_, name, value, overwrite);
}
// Replaces URL, method, body and headers in one locked step, so no reader sees a mix of old and
// new. Flags, referrer and first-party URL keep their values, and a null postData removes the
// body.
void RequestImpl::Set(const CefString& url,
                      const CefString& method,
                      CefRefPtr<CefPostData> postData,
                      const HeaderMap& headerMap) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!Writable())
    return;
  url_ = url;
  method_ = method;
  post_data_ = postData;
  headers_ = headerMap;
}
int RequestImpl::GetFlags() {
  std::lock_guard<std::mutex> guard(lock_);
  return flags_;
}
void RequestImpl::SetFlags(int flags) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Writable())
    flags_ = flags;
}
CefString RequestImpl::GetFirstPartyForCookies() {
  std::lock_guard<std::mutex> guard(lock_);
  return first_party_;
}
void RequestImpl::SetFirstPartyForCookies(const CefString& url) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Writable())
    first_party_ = url;
}
CefRequest::ResourceType RequestImpl::GetResourceType() {
  std::lock_guard<std::mutex> guard(lock_);
  return resource_type_;
}
CefRequest::TransitionType RequestImpl::GetTransitionType() {
  std::lock_guard<std::mutex> guard(lock_);
  return transition_type_;
}
uint64_t RequestImpl::GetIdentifier() {
  std::lock_guard<std::mutex> guard(lock_);
  return identifier_;
}

// ---- ResponseImpl ----

void ResponseImpl::SetReadOnly(bool read_only) {
  std::lock_guard<std::mutex> guard(lock_);
  read_only_ = read_only;
}
bool ResponseImpl::IsReadOnly() {
  std::lock_guard<std::mutex> guard(lock_);
  return read_only_;
}
cef_errorcode_t ResponseImpl::GetError() {
  std::lock_guard<std::mutex> guard(lock_);
  return error_;
}
// Like the other response setters below, it tests read_only_ after taking the lock, so a write
// cannot slip in once SetReadOnly(true) has returned.
void ResponseImpl::SetError(cef_errorcode_t error) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    error_ = error;
}
int ResponseImpl::GetStatus() {
  std::lock_guard<std::mutex> guard(lock_);
  return status_;
}
void ResponseImpl::SetStatus(int status) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    status_ = status;
}
CefString ResponseImpl::GetStatusText() {
  std::lock_guard<std::mutex> guard(lock_);
  return status_text_;
}
void ResponseImpl::SetStatusText(const CefString& statusText) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    status_text_ = statusText;
}
CefString ResponseImpl::GetMimeType() {
  std::lock_guard<std::mutex> guard(lock_);
  return mime_type_;
}
void ResponseImpl::SetMimeType(const CefString& mimeType) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    mime_type_ = mimeType;
}
CefString ResponseImpl::GetCharset() {
  std::lock_guard<std::mutex> guard(lock_);
  return charset_;
}
void ResponseImpl::SetCharset(const CefString& charset) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    charset_ = charset;
}
CefString ResponseImpl::GetHeaderByName(const CefString& name) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = FindHeader(headers_, name);
  return it == headers_.end() ? CefString() : it->second;
}
// Follows the same rules as the request version: with "Content-Type" stored, setting
// "content-type" without overwrite changes nothing, and with overwrite the new spelling replaces
// the old.
void ResponseImpl::SetHeaderByName(const CefString& name,
                                   const CefString& value,
                                   bool overwrite) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    SetHeader(headers_, name, value, overwrite);
}
void ResponseImpl::GetHeaderMap(HeaderMap& headerMap) {
  std::lock_guard<std::mutex> guard(lock_);
  headerMap = headers_;
}
void ResponseImpl::SetHeaderMap(const HeaderMap& headerMap) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    headers_ = headerMap;
}
CefString ResponseImpl::GetURL() {
  std::lock_guard<std::mutex> guard(lock_);
  return url_;
}
void ResponseImpl::SetURL(const CefString& url) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    url_ = url;
}

}  // namespace cefqt

// ---- Public factories ----

CefRefPtr<CefRequest> CefRequest::Create() {
  return new cefqt::RequestImpl();
}
CefRefPtr<CefPostData> CefPostData::Create() {
  return new cefqt::PostDataImpl();
}
CefRefPtr<CefPostDataElement> CefPostDataElement::Create() {
  return new cefqt::PostDataElementImpl();
}
CefRefPtr<CefResponse> CefResponse::Create() {
  return new cefqt::ResponseImpl();
}
// Starts with an empty argument list for the caller to fill and no memory region; a message from
// the shared builder has a region and a null list instead.
CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return new cefqt::ProcessMessageImpl(name, CefListValue::Create(), nullptr);
}
CefRefPtr<CefSharedProcessMessageBuilder>
CefSharedProcessMessageBuilder::Create(const CefString& name,
                                       size_t byte_size) {
  return new cefqt::SharedProcessMessageBuilderImpl(name, byte_size);
}
