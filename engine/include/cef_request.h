/*
 * Models a web request and its body in three levels: a CefRequest holds a CefPostData, which holds
 * a list of CefPostDataElement objects. A caller creates each piece with its static Create method,
 * fills the elements, adds them to the body and attaches that with SetPostData or Set. Each level
 * reports through IsReadOnly whether it can be changed, so ask before calling setters on an object
 * that came from elsewhere.
 */
#ifndef CEF_INCLUDE_CEF_REQUEST_H_
#define CEF_INCLUDE_CEF_REQUEST_H_

#include <map>
#include <vector>

#include "include/cef_base.h"
#include "include/internal/cef_types_browser.h"

// Declared ahead because CefRequest and CefPostData name these types in CefRefPtr parameters
// before their definitions.
class CefPostData;
class CefPostDataElement;

// A web request: URL, method, referrer, headers and body. Requests handed to
// handlers by the engine may be read-only.
class CefRequest : public virtual CefBaseRefCounted {
 public:
  // A multimap keeps several values under one header name, so a lookup with find may yield just
  // one of them; use equal_range to see them all.
  typedef std::multimap<CefString, CefString> HeaderMap;
  typedef cef_referrer_policy_t ReferrerPolicy;
  typedef cef_resource_type_t ResourceType;
  typedef cef_transition_type_t TransitionType;

  static CefRefPtr<CefRequest> Create();

  virtual bool IsReadOnly() = 0;
  virtual CefString GetURL() = 0;
  virtual void SetURL(const CefString& url) = 0;
  virtual CefString GetMethod() = 0;
  virtual void SetMethod(const CefString& method) = 0;
  virtual void SetReferrer(const CefString& referrer_url,
                           ReferrerPolicy policy) = 0;
  virtual CefString GetReferrerURL() = 0;
  virtual ReferrerPolicy GetReferrerPolicy() = 0;
  virtual CefRefPtr<CefPostData> GetPostData() = 0;
  virtual void SetPostData(CefRefPtr<CefPostData> postData) = 0;
  // Fills the caller's own map, so edits to it reach the request only when passed back through
  // SetHeaderMap.
  virtual void GetHeaderMap(HeaderMap& headerMap) = 0;
  virtual void SetHeaderMap(const HeaderMap& headerMap) = 0;
  virtual CefString GetHeaderByName(const CefString& name) = 0;
  // |overwrite| decides whether a value already stored under |name| gives way to the new one.
  virtual void SetHeaderByName(const CefString& name,
                               const CefString& value,
                               bool overwrite) = 0;
  // Covers URL, method, body and headers in one call; referrer, flags and first-party URL have
  // their own setters.
  virtual void Set(const CefString& url,
                   const CefString& method,
                   CefRefPtr<CefPostData> postData,
                   const HeaderMap& headerMap) = 0;
  virtual int GetFlags() = 0;
  virtual void SetFlags(int flags) = 0;
  virtual CefString GetFirstPartyForCookies() = 0;
  virtual void SetFirstPartyForCookies(const CefString& url) = 0;
  virtual ResourceType GetResourceType() = 0;
  virtual TransitionType GetTransitionType() = 0;
  virtual uint64_t GetIdentifier() = 0;
};

// The body of a request. The web engine does not hand request bodies of
// custom-scheme requests to the application, so engine-made requests carry
// none.
class CefPostData : public virtual CefBaseRefCounted {
 public:
  typedef std::vector<CefRefPtr<CefPostDataElement>> ElementVector;

  static CefRefPtr<CefPostData> Create();

  virtual bool IsReadOnly() = 0;
  virtual bool HasExcludedElements() = 0;
  virtual size_t GetElementCount() = 0;
  virtual void GetElements(ElementVector& elements) = 0;
  virtual bool RemoveElement(CefRefPtr<CefPostDataElement> element) = 0;
  virtual bool AddElement(CefRefPtr<CefPostDataElement> element) = 0;
  virtual void RemoveElements() = 0;
};

// One element of a request body: bytes or a file name.
class CefPostDataElement : public virtual CefBaseRefCounted {
 public:
  typedef cef_postdataelement_type_t Type;

  static CefRefPtr<CefPostDataElement> Create();

  virtual bool IsReadOnly() = 0;
  virtual void SetToEmpty() = 0;
  virtual void SetToFile(const CefString& fileName) = 0;
  virtual void SetToBytes(size_t size, const void* bytes) = 0;
  // Tells whether GetFile or the byte getters apply to this element.
  virtual Type GetType() = 0;
  virtual CefString GetFile() = 0;
  virtual size_t GetBytesCount() = 0;
  // |size| is the capacity of |bytes| and the result is the number of bytes copied. Allocate
  // GetBytesCount() bytes first: for a 10-byte element, pass 10 and a buffer of at least 10.
  virtual size_t GetBytes(size_t size, void* bytes) = 0;
};

#endif  // CEF_INCLUDE_CEF_REQUEST_H_
