// Conversions of the API's time types.

#include <sys/time.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include "include/internal/cef_time.h"

namespace {

// Microseconds between the Windows epoch (1601) and the Unix epoch (1970).
constexpr int64_t kWindowsEpochDeltaMicroseconds = 11644473600LL * 1000000LL;

// Splits the count into whole seconds and a remainder, and breaks the seconds down in UTC. What is
// left below a millisecond is dropped.
void FromMicrosecondsSinceUnixEpoch(int64_t us, cef_time_t* out) {
  time_t seconds = static_cast<time_t>(us / 1000000);
  int64_t rest = us % 1000000;
  // Division truncates toward zero, so a time before 1970 can leave a negative remainder. For
  // -1500000 the split is -1 s and -500000, which becomes -2 s and 500000: 23:59:58.500 on 31
  // December 1969.
  if (rest < 0) {
    rest += 1000000;
    --seconds;
  }
  struct tm tm_value;
  gmtime_r(&seconds, &tm_value);
  out->year = tm_value.tm_year + 1900;
  out->month = tm_value.tm_mon + 1;
  out->day_of_week = tm_value.tm_wday;
  out->day_of_month = tm_value.tm_mday;
  out->hour = tm_value.tm_hour;
  out->minute = tm_value.tm_min;
  out->second = tm_value.tm_sec;
  out->millisecond = static_cast<int>(rest / 1000);
}

// Reads the fields as UTC. Null and a month or day outside its range fail; the day is not checked
// against the month, and timegm carries it over, so 31 April counts as 1 May. The day of the week
// is ignored.
bool ToMicrosecondsSinceUnixEpoch(const cef_time_t* in, int64_t* us) {
  if (!in || in->month < 1 || in->month > 12 || in->day_of_month < 1 ||
      in->day_of_month > 31) {
    return false;
  }
  struct tm tm_value = {};
  tm_value.tm_year = in->year - 1900;
  tm_value.tm_mon = in->month - 1;
  tm_value.tm_mday = in->day_of_month;
  tm_value.tm_hour = in->hour;
  tm_value.tm_min = in->minute;
  tm_value.tm_sec = in->second;
  const time_t seconds = timegm(&tm_value);
  *us = static_cast<int64_t>(seconds) * 1000000 +
        static_cast<int64_t>(in->millisecond) * 1000;
  return true;
}

int64_t NowMicrosecondsSinceUnixEpoch() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int cef_time_to_timet(const cef_time_t* cef_time, time_t* time) {
  int64_t us = 0;
  if (!time || !ToMicrosecondsSinceUnixEpoch(cef_time, &us))
    return 0;
  *time = static_cast<time_t>(us / 1000000);
  return 1;
}

int cef_time_from_timet(time_t time, cef_time_t* cef_time) {
  if (!cef_time)
    return 0;
  FromMicrosecondsSinceUnixEpoch(static_cast<int64_t>(time) * 1000000,
                                 cef_time);
  return 1;
}

// The milliseconds become the fraction: one second and 250 ms after the epoch gives 1.25.
int cef_time_to_doublet(const cef_time_t* cef_time, double* time) {
  int64_t us = 0;
  if (!time || !ToMicrosecondsSinceUnixEpoch(cef_time, &us))
    return 0;
  *time = static_cast<double>(us) / 1000000.0;
  return 1;
}

int cef_time_from_doublet(double time, cef_time_t* cef_time) {
  // A NaN or an infinity has no integer value to convert to, so it is refused.
  if (!cef_time || !std::isfinite(time))
    return 0;
  FromMicrosecondsSinceUnixEpoch(static_cast<int64_t>(time * 1000000.0),
                                 cef_time);
  return 1;
}

int cef_time_now(cef_time_t* cef_time) {
  if (!cef_time)
    return 0;
  FromMicrosecondsSinceUnixEpoch(NowMicrosecondsSinceUnixEpoch(), cef_time);
  return 1;
}

cef_basetime_t cef_basetime_now() {
  return cef_basetime_t{NowMicrosecondsSinceUnixEpoch() +
                        kWindowsEpochDeltaMicroseconds};
}

// The second time minus the first, in milliseconds: 12:00:01.500 and 12:00:03.000 give 1500, and
// the reverse order gives -1500.
int cef_time_delta(const cef_time_t* cef_time1,
                   const cef_time_t* cef_time2,
                   long long* delta) {
  int64_t us1 = 0;
  int64_t us2 = 0;
  if (!delta || !ToMicrosecondsSinceUnixEpoch(cef_time1, &us1) ||
      !ToMicrosecondsSinceUnixEpoch(cef_time2, &us2)) {
    return 0;
  }
  *delta = (us2 - us1) / 1000;
  return 1;
}

// On failure |to| keeps its old value.
int cef_time_to_basetime(const cef_time_t* from, cef_basetime_t* to) {
  int64_t us = 0;
  if (!to || !ToMicrosecondsSinceUnixEpoch(from, &us))
    return 0;
  to->val = us + kWindowsEpochDeltaMicroseconds;
  return 1;
}

// The result holds whole milliseconds, so a trip through cef_time_t and back loses the rest:
// 1234567 microseconds after the Unix epoch come back as 1234000.
int cef_time_from_basetime(const cef_basetime_t from, cef_time_t* to) {
  if (!to)
    return 0;
  FromMicrosecondsSinceUnixEpoch(from.val - kWindowsEpochDeltaMicroseconds, to);
  return 1;
}
