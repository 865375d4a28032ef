// CefTime and CefBaseTime.

#ifndef CEF_INCLUDE_INTERNAL_CEF_TIME_WRAPPERS_H_
#define CEF_INCLUDE_INTERNAL_CEF_TIME_WRAPPERS_H_

#include "include/internal/cef_time.h"

// Adds no data to the C structure, so it can be passed wherever a cef_basetime_t is expected.
class CefBaseTime : public cef_basetime_t {
 public:
  // Zero is the start of 1601, not of 1970.
  CefBaseTime() : cef_basetime_t{0} {}
  CefBaseTime(const cef_basetime_t& value) : cef_basetime_t(value) {}  // NOLINT

  static CefBaseTime Now() { return cef_basetime_now(); }

  bool operator==(const CefBaseTime& other) const { return val == other.val; }
  bool operator<(const CefBaseTime& other) const { return val < other.val; }
};

class CefTime : public cef_time_t {
 public:
  // All fields are zero, including month and day_of_month, which count from 1; fill them before
  // converting.
  CefTime() : cef_time_t{} {}
  CefTime(const cef_time_t& r) : cef_time_t(r) {}  // NOLINT
  explicit CefTime(time_t r) : cef_time_t{} { SetTimeT(r); }
  explicit CefTime(double r) : cef_time_t{} { SetDoubleT(r); }

  void SetTimeT(time_t r) { cef_time_from_timet(r, this); }
  // The status of the conversion is dropped. If it writes nothing the result is 0, which cannot be
  // told from the Unix epoch itself.
  time_t GetTimeT() const {
    time_t time = 0;
    cef_time_to_timet(this, &time);
    return time;
  }
  // Seconds since the Unix epoch, with fractions.
  void SetDoubleT(double r) { cef_time_from_doublet(r, this); }
  double GetDoubleT() const {
    double time = 0;
    cef_time_to_doublet(this, &time);
    return time;
  }
  // Overwrites this object, unlike the static CefBaseTime::Now(), which returns a new value.
  void Now() { cef_time_now(this); }
  // Milliseconds from this time to |other|.
  long long Delta(const CefTime& other) {
    long long delta = 0;
    cef_time_delta(this, &other, &delta);
    return delta;
  }
};

#endif  // CEF_INCLUDE_INTERNAL_CEF_TIME_WRAPPERS_H_
