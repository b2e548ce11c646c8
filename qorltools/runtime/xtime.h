// Points in time and durations.
//
// CXTime is a signed 64-bit count of seconds since 1970-01-01 00:00:00 UTC,
// built from calendar fields in local time and broken down again in local
// time or UTC through the C run time, so the time zone and daylight-saving
// rules are the run time's (TZ on this system). 0 stands for no time.
// CXDuration is a signed 64-bit count of seconds.
#pragma once

#include <ctime>
#include <type_traits>

#include "platform/win32/windows_types.h"
#include "qorltools/runtime/xstring.h"

class CXArchive;
class CXDuration;

class CXTime {
 public:
  CXTime() = default;
  CXTime(long long time) : m_time(time) {}
  // Local-time fields; month 1 to 12; dst > 0 daylight saving, 0 standard
  // time, < 0 the run time decides. Out-of-range fields are normalised.
  // Throws CXInvalidArgException when the run time cannot represent them.
  CXTime(int year, int month, int day, int hour, int minute, int second, int dst);
  // Null gives 0; otherwise as above from the structure. (A template, so
  // that a literal 0 still means the count.)
  template <class T, std::enable_if_t<std::is_same_v<T, struct tm>, int> = 0>
  explicit CXTime(const T* fields) : m_time(fields != nullptr ? FromFields(*fields) : 0) {}
  CXTime(const CXTime&) = default;
  CXTime& operator=(const CXTime&) = default;
  CXTime& operator=(long long time) {
    m_time = time;
    return *this;
  }
  virtual ~CXTime() = default;

  // The current time (not a tick count, whatever the name).
  static CXTime GetTickCount();

  long long GetTime() const { return m_time; }

  // All nine fields in local time / UTC; false when the run time cannot break
  // the count down (fields left as they were); null throws
  // CXInvalidArgException.
  bool GetLocalTm(struct tm* fields) const;
  bool GetUTCTm(struct tm* fields) const;

  // Local-time components; 0 (date parts) or -1 (time parts) when the count
  // cannot be broken down.
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetDayOfWeek() const;  // 1 Sunday to 7 Saturday
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetElapsedDays() const { return static_cast<int>(m_time / 86400); }

  // wcsftime into 256 characters: "" when the text does not fit, is empty or
  // the format is null; the format itself when the breakdown fails.
  CXTString<wchar_t> Format(const wchar_t* format) const;
  CXTString<wchar_t> FormatGmt(const wchar_t* format) const;

  // Eight bytes, the signed count, little-endian; nothing precedes them.
  virtual void Serialize(CXArchive& ar);

  bool operator==(CXTime other) const { return m_time == other.m_time; }
  bool operator!=(CXTime other) const { return m_time != other.m_time; }
  bool operator<(CXTime other) const { return m_time < other.m_time; }
  bool operator<=(CXTime other) const { return m_time <= other.m_time; }
  bool operator>(CXTime other) const { return m_time > other.m_time; }
  bool operator>=(CXTime other) const { return m_time >= other.m_time; }

 private:
  // _mktime64 of the fields; throws CXInvalidArgException when it fails.
  static long long FromFields(struct tm fields);
  CXTString<wchar_t> FormatFields(const wchar_t* format, bool broken, const struct tm& fields) const;

  long long m_time = 0;
};

class CXDuration {
 public:
  CXDuration() = default;
  CXDuration(long long seconds) : m_duration(seconds) {}
  // Components may be negative or exceed their usual range.
  CXDuration(int days, int hours, int minutes, int seconds)
      : m_duration(static_cast<long long>(days) * 86400 + static_cast<long long>(hours) * 3600 +
                   static_cast<long long>(minutes) * 60 + seconds) {}

  long long GetDuration() const { return m_duration; }
  long long GetTotalSeconds() const { return m_duration; }
  long long GetTotalMinutes() const { return m_duration / 60; }
  long long GetTotalHours() const { return m_duration / 3600; }
  long long GetDays() const { return m_duration / 86400; }
  long long GetHours() const { return m_duration / 3600 - (m_duration / 86400) * 24; }
  long long GetMinutes() const { return m_duration / 60 - (m_duration / 3600) * 60; }
  long long GetSeconds() const { return m_duration % 60; }

  CXDuration operator+(CXDuration other) const { return m_duration + other.m_duration; }
  CXDuration operator-(CXDuration other) const { return m_duration - other.m_duration; }
  CXDuration& operator+=(CXDuration other) {
    m_duration += other.m_duration;
    return *this;
  }
  CXDuration& operator-=(CXDuration other) {
    m_duration -= other.m_duration;
    return *this;
  }
  bool operator==(CXDuration other) const { return m_duration == other.m_duration; }
  bool operator!=(CXDuration other) const { return m_duration != other.m_duration; }
  bool operator<(CXDuration other) const { return m_duration < other.m_duration; }
  bool operator<=(CXDuration other) const { return m_duration <= other.m_duration; }
  bool operator>(CXDuration other) const { return m_duration > other.m_duration; }
  bool operator>=(CXDuration other) const { return m_duration >= other.m_duration; }

 private:
  long long m_duration = 0;
};

inline CXTime operator+(CXTime time, CXDuration span) { return time.GetTime() + span.GetDuration(); }
inline CXTime operator-(CXTime time, CXDuration span) { return time.GetTime() - span.GetDuration(); }
inline CXDuration operator-(CXTime left, CXTime right) { return left.GetTime() - right.GetTime(); }

CXArchive& operator<<(CXArchive& ar, const CXTime& time);
CXArchive& operator>>(CXArchive& ar, CXTime& time);

// A universal file time as a local CXTime (dst as for the field constructor;
// milliseconds dropped; years before 1900 give 0). False, with 0, when the
// system conversions fail; a failed _mktime64 throws CXInvalidArgException.
bool xTimeFromFileTime(CXTime& result, const FILETIME& fileTime, int dst);
// Local SYSTEMTIME fields as a CXTime; years before 1900 give 0; true.
bool xTimeFromSystemTime(CXTime& result, const SYSTEMTIME& systemTime, int dst);
// The local breakdown as a SYSTEMTIME (milliseconds 0); false, untouched,
// when the breakdown fails.
bool xTimeGetAsSystemTime(SYSTEMTIME& result, const CXTime& time);

// Milliseconds since the system started, for measuring elapsed time.
long long timeGetTick();
