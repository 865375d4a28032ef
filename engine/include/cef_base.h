// Base classes of the engine API's objects: CefBaseRefCounted (reference
// counted, used through CefRefPtr) and CefBaseScoped (single owner).

#ifndef CEF_INCLUDE_CEF_BASE_H_
#define CEF_INCLUDE_CEF_BASE_H_

#include "include/base/cef_atomic_ref_count.h"
#include "include/base/cef_build.h"
#include "include/base/cef_logging.h"
#include "include/base/cef_macros.h"
#include "include/internal/cef_linux.h"
#include "include/internal/cef_ptr.h"
#include "include/internal/cef_string.h"
#include "include/internal/cef_types.h"
#include "include/internal/cef_types_wrappers.h"

class CefBaseRefCounted {
 public:
  virtual void AddRef() const = 0;
  // Returns true when this was the last reference and the object is deleted.
  virtual bool Release() const = 0;
  virtual bool HasOneRef() const = 0;
  virtual bool HasAtLeastOneRef() const = 0;

 protected:
  // Protected, so that code holding only a base pointer cannot delete the object and has to drop
  // its reference through Release().
  virtual ~CefBaseRefCounted() {}
};

class CefBaseScoped {
 public:
  // Public, unlike the destructor above: the single owner deletes the object directly, and being
  // virtual it also works through a base pointer.
  virtual ~CefBaseScoped() {}
};

// The thread-safe count behind IMPLEMENT_REFCOUNTING.
class CefRefCount {
 public:
  // A new object has no references until the first AddRef(). After two AddRef() calls, the first
  // Release() leaves 1 and returns false, the second leaves 0 and returns true.
  CefRefCount() : ref_count_(0) {}
  CefRefCount(const CefRefCount&) = delete;
  CefRefCount& operator=(const CefRefCount&) = delete;

  void AddRef() const { ref_count_.Increment(); }
  // Decrement() returns true while references remain, hence the negation.
  bool Release() const { return !ref_count_.Decrement(); }
  bool HasOneRef() const { return ref_count_.IsOne(); }
  bool HasAtLeastOneRef() const { return !ref_count_.IsZero(); }

 private:
  // Mutable because the const AddRef() and Release() must change it.
  mutable base::AtomicRefCount ref_count_;
};

// Put this last in the class body: it leaves the access level at private and needs the user's
// semicolon after ref_count_. Release() deletes from inside a member, so ClassName's destructor
// may be private, and it touches no member after the delete.
#define IMPLEMENT_REFCOUNTING(ClassName)          \
 public:                                          \
  void AddRef() const override {                  \
    ref_count_.AddRef();                          \
  }                                               \
  bool Release() const override {                 \
    if (ref_count_.Release()) {                   \
      delete static_cast<const ClassName*>(this); \
      return true;                                \
    }                                             \
    return false;                                 \
  }                                               \
  bool HasOneRef() const override {               \
    return ref_count_.HasOneRef();                \
  }                                               \
  bool HasAtLeastOneRef() const override {        \
    return ref_count_.HasAtLeastOneRef();         \
  }                                               \
                                                  \
 private:                                         \
  CefRefCount ref_count_

#endif  // CEF_INCLUDE_CEF_BASE_H_
