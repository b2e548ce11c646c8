#include "qorltools/runtime/xtime.h"

#include <cwchar>

#include "platform/win32/kernel.h"
#include "qorltools/runtime/xexception.h"

namespace {

bool BreakDown(long long time, bool local, struct tm* fields) {
  const time_t t = static_cast<time_t>(time);
  return (local ? localtime_r(&t, fields) : gmtime_r(&t, fields)) != nullptr;
}

// Size of the Format buffer, terminator included.
constexpr size_t kFormatBufferSize = 256;

}  // namespace

long long CXTime::FromFields(struct tm fields) {
  // mktime answers -1 both for a failure and for the second before 1970;
  // the day of the week, which only a success fills in, tells them apart.
  fields.tm_wday = -1;
  const time_t t = mktime(&fields);
  if (t == static_cast<time_t>(-1) && fields.tm_wday == -1) XThrowException<CXInvalidArgException>();
  return static_cast<long long>(t);
}

CXTime::CXTime(int year, int month, int day, int hour, int minute, int second, int dst) {
  struct tm fields = {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = dst;
  m_time = FromFields(fields);
}

CXTime CXTime::GetTickCount() { return static_cast<long long>(time(nullptr)); }

bool CXTime::GetLocalTm(struct tm* fields) const {
  if (fields == nullptr) XThrowException<CXInvalidArgException>();
  struct tm broken;
  if (!BreakDown(m_time, true, &broken)) return false;
  *fields = broken;
  return true;
}

bool CXTime::GetUTCTm(struct tm* fields) const {
  if (fields == nullptr) XThrowException<CXInvalidArgException>();
  struct tm broken;
  if (!BreakDown(m_time, false, &broken)) return false;
  *fields = broken;
  return true;
}

int CXTime::GetYear() const {
  struct tm f;
  return BreakDown(m_time, true, &f) ? f.tm_year + 1900 : 0;
}

int CXTime::GetMonth() const {
  struct tm f;
  return BreakDown(m_time, true, &f) ? f.tm_mon + 1 : 0;
}

int CXTime::GetDay() const {
  struct tm f;
  return BreakDown(m_time, true, &f) ? f.tm_mday : 0;
}

int CXTime::GetDayOfWeek() const {
  struct tm f;
  return BreakDown(m_time, true, &f) ? f.tm_wday + 1 : 0;
}

int CXTime::GetHour() const {
  struct tm f;
  return BreakDown(m_time, true, &f) ? f.tm_hour : -1;
}

int CXTime::GetMinute() const {
  struct tm f;
  return BreakDown(m_time, true, &f) ? f.tm_min : -1;
}

int CXTime::GetSecond() const {
  struct tm f;
  return BreakDown(m_time, true, &f) ? f.tm_sec : -1;
}

CXTString<wchar_t> CXTime::FormatFields(const wchar_t* format, bool broken,
                                        const struct tm& fields) const {
  if (format == nullptr) return CXTString<wchar_t>();
  if (!broken) return CXTString<wchar_t>(format);
  wchar_t buffer[kFormatBufferSize];
  // 0 means the text did not fit (or is empty): either way the result is "".
  const size_t n = wcsftime(buffer, kFormatBufferSize, format, &fields);
  return CXTString<wchar_t>(buffer, static_cast<int>(n));
}

CXTString<wchar_t> CXTime::Format(const wchar_t* format) const {
  struct tm fields = {};
  const bool broken = BreakDown(m_time, true, &fields);
  return FormatFields(format, broken, fields);
}

CXTString<wchar_t> CXTime::FormatGmt(const wchar_t* format) const {
  struct tm fields = {};
  const bool broken = BreakDown(m_time, false, &fields);
  return FormatFields(format, broken, fields);
}

bool xTimeFromSystemTime(CXTime& result, const SYSTEMTIME& st, int dst) {
  if (st.wYear < 1900) {
    result = 0LL;
    return true;
  }
  result = CXTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, dst);
  return true;
}

bool xTimeFromFileTime(CXTime& result, const FILETIME& fileTime, int dst) {
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&fileTime, &local) || !FileTimeToSystemTime(&local, &st)) {
    result = 0LL;
    return false;
  }
  return xTimeFromSystemTime(result, st, dst);
}

bool xTimeGetAsSystemTime(SYSTEMTIME& result, const CXTime& time) {
  struct tm f;
  if (!BreakDown(time.GetTime(), true, &f)) return false;
  // A year that a SYSTEMTIME cannot hold counts as a failed breakdown.
  const long long year = f.tm_year + 1900LL;
  if (year < 0 || year > 0xFFFF) return false;
  result.wYear = static_cast<WORD>(year);
  result.wMonth = static_cast<WORD>(f.tm_mon + 1);
  result.wDayOfWeek = static_cast<WORD>(f.tm_wday);
  result.wDay = static_cast<WORD>(f.tm_mday);
  result.wHour = static_cast<WORD>(f.tm_hour);
  result.wMinute = static_cast<WORD>(f.tm_min);
  result.wSecond = static_cast<WORD>(f.tm_sec);
  result.wMilliseconds = 0;
  return true;
}

long long timeGetTick() { return static_cast<long long>(GetTickCount64()); }
