// CefString conversions between UTF-8, UTF-16 and wide strings.

#include <QString>

#include "include/internal/cef_string.h"

// Each conversion goes through a QString: the stored bytes are read as UTF-8 on the way out and
// written as UTF-8 on the way in, and both setters return true for every input.
std::wstring CefString::ToWString() const {
  return QString::fromUtf8(get().data(), static_cast<qsizetype>(get().size()))
      .toStdWString();
}

std::u16string CefString::ToString16() const {
  return QString::fromUtf8(get().data(), static_cast<qsizetype>(get().size()))
      .toStdU16String();
}

bool CefString::FromWString(const std::wstring& str) {
  get() = QString::fromStdWString(str).toStdString();
  return true;
}

bool CefString::FromString16(const std::u16string& str) {
  get() = QString::fromStdU16String(str).toStdString();
  return true;
}
