// Time types of the engine API.

#ifndef CEF_INCLUDE_INTERNAL_CEF_TIME_H_
#define CEF_INCLUDE_INTERNAL_CEF_TIME_H_

#include <cstdint>
#include <ctime>

// Microseconds since 1601-01-01 00:00:00 UTC (Windows epoch), as Chromium.
typedef struct _cef_basetime_t {
  int64_t val;
} cef_basetime_t;

// A broken-down UTC time.
typedef struct _cef_time_t {
  int year;          // four digits
  int month;         // 1 to 12
  int day_of_week;   // 0 (Sunday) to 6
  int day_of_month;  // 1 to 31
  int hour;          // 0 to 23
  int minute;        // 0 to 59
  int second;        // 0 to 59 (60 for a leap second)
  int millisecond;   // 0 to 999
} cef_time_t;

int cef_time_to_timet(const cef_time_t* cef_time, time_t* time);
int cef_time_from_timet(time_t time, cef_time_t* cef_time);
int cef_time_to_doublet(const cef_time_t* cef_time, double* time);
int cef_time_from_doublet(double time, cef_time_t* cef_time);
int cef_time_now(cef_time_t* cef_time);
cef_basetime_t cef_basetime_now();
int cef_time_delta(const cef_time_t* cef_time1,
                   const cef_time_t* cef_time2,
                   long long* delta);
int cef_time_to_basetime(const cef_time_t* from, cef_basetime_t* to);
int cef_time_from_basetime(const cef_basetime_t from, cef_time_t* to);

#endif  // CEF_INCLUDE_INTERNAL_CEF_TIME_H_
