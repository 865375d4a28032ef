// CefString: the engine API's string. It holds UTF-8 and converts to and from
// std::string, std::wstring and std::u16string.
//
// CefString(&settings.cache_path) = value;  // writes the struct's field
// A CefString constructed from a pointer to another CefString refers to it:
// reading and writing go to the referred string, as the API's structures are
// filled this way.

#ifndef CEF_INCLUDE_INTERNAL_CEF_STRING_H_
#define CEF_INCLUDE_INTERNAL_CEF_STRING_H_

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

// Text lives either in str_ or, for a referring string, in the string that ref_ points to. Members
// reach it through get(), so reads and writes behave alike in both modes. Reference mode is chosen
// only by the pointer constructor; no assignment turns it on, off or to another target.
class CefString {
 public:
  CefString() = default;
  // Takes the text but not the reference: a copy of a referring string is independent and outlives
  // the referred one.
  CefString(const CefString& str) : str_(str.get()) {}
  // A referring source is copied, not moved from, since moving would empty a string that belongs
  // to someone else.
  CefString(CefString&& str) noexcept {
    if (str.ref_)
      str_ = str.get();
    else
      str_ = std::move(str.str_);
  }
  CefString(const std::string& src) : str_(src) {}        // NOLINT
  CefString(std::string&& src) : str_(std::move(src)) {}  // NOLINT
  // Null becomes the empty string; std::string itself must not be built from a null pointer.
  CefString(const char* src) : str_(src ? src : "") {}    // NOLINT
  // Here length counts bytes and may span embedded NULs. A null src forces it to 0, so nothing is
  // read past the empty literal.
  CefString(const char* src, size_t length)
      : str_(src ? src : "", src ? length : 0) {}
  // The member initialisers run before the body, so the conversion starts from an empty string
  // that refers to nothing.
  CefString(const std::wstring& src) { FromWString(src); }           // NOLINT
  CefString(const wchar_t* src) { FromWString(src ? src : L""); }    // NOLINT
  CefString(const std::u16string& src) { FromString16(src); }        // NOLINT
  CefString(const char16_t* src) { FromString16(src ? src : u""); }  // NOLINT

  // Refers to |ref| without owning it; see the file comment.
  explicit CefString(const CefString* ref)
      : ref_(const_cast<CefString*>(ref)) {}

  ~CefString() = default;

  // Writes through get(): a referring target keeps its reference and changes the text of the
  // referred string.
  CefString& operator=(const CefString& str) {
    if (this != &str)
      get() = str.get();
    return *this;
  }
  CefString& operator=(CefString&& str) noexcept {
    if (this == &str)
      return *this;
    if (str.ref_)
      get() = str.get();
    else
      get() = std::move(str.str_);
    return *this;
  }
  CefString& operator=(const std::string& str) {
    get() = str;
    return *this;
  }
  // As in the constructor, null gives empty text.
  CefString& operator=(const char* str) {
    get() = str ? str : "";
    return *this;
  }
  CefString& operator=(const std::wstring& str) {
    FromWString(str);
    return *this;
  }
  CefString& operator=(const wchar_t* str) {
    FromWString(str ? str : L"");
    return *this;
  }
  CefString& operator=(const std::u16string& str) {
    FromString16(str);
    return *this;
  }
  CefString& operator=(const char16_t* str) {
    FromString16(str ? str : u"");
    return *this;
  }

  // Conversions.
  std::string ToString() const { return get(); }
  std::wstring ToWString() const;
  std::u16string ToString16() const;
  bool FromString(const std::string& str) {
    get() = str;
    return true;
  }
  // The flag is ignored and the bytes are copied, so the caller may free str afterwards.
  bool FromString(const char* str, size_t length, bool /*copy*/ = true) {
    get().assign(str ? str : "", str ? length : 0);
    return true;
  }
  bool FromWString(const std::wstring& str);
  bool FromString16(const std::u16string& str);
  // Stores the bytes as they are, without checking that they are ASCII.
  bool FromASCII(const char* str) {
    get() = str ? str : "";
    return true;
  }

  operator std::string() const { return get(); }            // NOLINT
  operator std::wstring() const { return ToWString(); }     // NOLINT
  operator std::u16string() const { return ToString16(); }  // NOLINT

  // Accessors.
  const char* c_str() const { return get().c_str(); }
  // Counts UTF-8 bytes, not characters: "é" gives 2.
  size_t length() const { return get().length(); }
  size_t size() const { return get().size(); }
  bool empty() const { return get().empty(); }
  void clear() { get().clear(); }
  void ClearAndFree() { get().clear(); }
  // Compares bytes as unsigned values, which for valid UTF-8 is code point order, not a locale's
  // alphabetical order.
  int compare(const CefString& str) const { return get().compare(str.get()); }

  // The UTF-8 text itself.
  const std::string& utf8() const { return get(); }

  friend bool operator==(const CefString& a, const CefString& b) {
    return a.get() == b.get();
  }
  friend bool operator<(const CefString& a, const CefString& b) {
    return a.get() < b.get();
  }
  friend bool operator>(const CefString& a, const CefString& b) {
    return a.get() > b.get();
  }
  friend bool operator<=(const CefString& a, const CefString& b) {
    return a.get() <= b.get();
  }
  friend bool operator>=(const CefString& a, const CefString& b) {
    return a.get() >= b.get();
  }

 private:
  // Follows a chain of references to its end: with b referring to a and c to b, writing to c
  // changes a. The chain must not form a loop, or the recursion never ends.
  std::string& get() { return ref_ ? ref_->get() : str_; }
  const std::string& get() const { return ref_ ? ref_->get() : str_; }

  std::string str_;
  // Not owned, so the referred string must outlive this one. Null means the text is in str_, which
  // is also what a null constructor argument leads to.
  CefString* ref_ = nullptr;
};

inline std::ostream& operator<<(std::ostream& out, const CefString& str) {
  return out << str.utf8();
}

// These overloads give a std::string without a temporary CefString. A char pointer goes straight
// to std::string here, so it must not be null.
inline std::string operator+(const CefString& a, const char* b) {
  return a.utf8() + b;
}
inline std::string operator+(const char* a, const CefString& b) {
  return a + b.utf8();
}
inline std::string operator+(const CefString& a, const std::string& b) {
  return a.utf8() + b;
}
inline std::string operator+(const std::string& a, const CefString& b) {
  return a + b.utf8();
}
inline std::string operator+(const CefString& a, const CefString& b) {
  return a.utf8() + b.utf8();
}

namespace std {
// Hashes the text alone, in line with operator==, so a referring string finds the same entry as an
// owning one.
template <>
struct hash<CefString> {
  size_t operator()(const CefString& s) const {
    return std::hash<std::string>()(s.utf8());
  }
};
}  // namespace std

// The three names are one UTF-8 type; choosing another name does not change the encoding.
typedef CefString CefStringUTF8;
typedef CefString CefStringUTF16;
typedef CefString CefStringWide;

// The C name of the string type, used in the API's structures.
typedef CefString cef_string_t;
typedef CefString cef_string_utf8_t;
typedef CefString cef_string_utf16_t;
typedef CefString* cef_string_userfree_t;

inline void cef_string_clear(cef_string_t* str) {
  if (str)
    str->clear();
}
// Returns 0 only for a null output. A null src stores empty text and still returns 1.
inline int cef_string_set(const char* src,
                          size_t src_len,
                          cef_string_t* output,
                          int /*copy*/) {
  if (!output)
    return 0;
  output->FromString(src, src_len);
  return 1;
}

#endif  // CEF_INCLUDE_INTERNAL_CEF_STRING_H_
