/*
 * Checks times, durations, the SYSTEMTIME and FILETIME conversions and the archive form against
 * fixed instants counted in seconds from 1970 UTC. Tests that rely on Paris time first create a
 * TimeZone guard, which changes the TZ variable of the whole process until the test ends.
 * FileTimeOf builds file times by plain arithmetic, so the expected values do not come from the
 * conversions being tested. Failures are expected in two forms: false, empty or out-of-band
 * results where an instant cannot be converted, and a thrown CXInvalidArgException pointer where
 * an argument cannot be used.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <ctime>
#include <string>
#include <vector>

#include "platform/win32/kernel.h"
#include "qorltools/runtime/xarchive.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xfile.h"
#include "qorltools/runtime/xtime.h"

namespace {

// Sets the time zone for the test and restores the one before.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    const char* old = getenv("TZ");
    m_had = old != nullptr;
    // Copied before setenv runs, because changing the variable may invalidate the string that
    // getenv returned.
    if (m_had) m_old = old;
    setenv("TZ", zone, 1);
    // The C library keeps its own parsed zone, so it has to read the changed variable again.
    tzset();
  }
  ~TimeZone() {
    if (m_had)
      setenv("TZ", m_old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Tells an unset TZ from one set to an empty string; the two can select different zones, so the
  // destructor unsets the variable instead of writing an empty one.
  bool m_had = false;
  std::string m_old;
};

// Keeps the low byte of each character, so it is meant for ASCII results only.
std::string N(const CXTString<wchar_t>& s) {
  std::string out;
  for (int i = 0; i < s.GetLength(); ++i) out += static_cast<char>(s[i]);
  return out;
}

// Moves the origin from 1970 to 1601, which is 11644473600 seconds earlier, and counts in units of
// 100 ns. Second 0 becomes 116444736000000000 ticks, split into two 32-bit halves. The argument
// must not lie before 1601, or the unsigned count wraps.
FILETIME FileTimeOf(long long unixSeconds) {
  const unsigned long long ticks = static_cast<unsigned long long>(unixSeconds + 11644473600LL) * 10000000ULL;
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// 2000-01-01 00:00:00 UTC
constexpr long long kY2K = 946684800;

}  // namespace

TEST(Time, LocalMidnightAndItsFields) {
  TimeZone paris("Europe/Paris");
  const CXTime t(2000, 1, 1, 0, 0, 0, -1);
  // Paris is one hour ahead of UTC in winter, so its midnight is 23:00 UTC on the day before, as
  // the UTC fields below confirm.
  EXPECT_EQ(t.GetTime(), kY2K - 3600);
  EXPECT_EQ(t.GetYear(), 2000);
  EXPECT_EQ(t.GetMonth(), 1);
  EXPECT_EQ(t.GetDay(), 1);
  // Days count from Sunday as 1, so this Saturday is 7.
  EXPECT_EQ(t.GetDayOfWeek(), 7);
  EXPECT_EQ(t.GetHour(), 0);
  EXPECT_EQ(t.GetMinute(), 0);
  EXPECT_EQ(t.GetSecond(), 0);
  struct tm utc = {};
  ASSERT_TRUE(t.GetUTCTm(&utc));
  EXPECT_EQ(utc.tm_year, 99);
  EXPECT_EQ(utc.tm_hour, 23);
  // 946684800 / 86400 is exactly 10957 days.
  EXPECT_EQ(CXTime(kY2K).GetElapsedDays(), 10957);
}

TEST(Time, FieldsNormaliseAndDaylightSavingFlag) {
  TimeZone paris("Europe/Paris");
  EXPECT_EQ(CXTime(2000, 13, 1, 0, 0, 0, -1), CXTime(2001, 1, 1, 0, 0, 0, -1));
  // January 32 is February 1, and hour 25 carries one more day, giving February 2 at 01:00.
  EXPECT_EQ(CXTime(2000, 1, 32, 25, 0, 0, -1), CXTime(2000, 2, 2, 1, 0, 0, -1));
  // 02:30 on the night clocks go back happens twice; the flag chooses.
  const CXTime summer(2021, 10, 31, 2, 30, 0, 1);
  const CXTime winter(2021, 10, 31, 2, 30, 0, 0);
  // The summer reading is 00:30 UTC and the winter one 01:30 UTC, so the same clock time lies an
  // hour apart.
  EXPECT_EQ((winter - summer).GetTotalSeconds(), 3600);
  EXPECT_EQ(summer.GetTime(), 1635640200);
}

TEST(Time, UnrepresentableFieldsThrow) {
  bool thrown = false;
  try {
    CXTime t(INT_MAX, INT_MAX, 1, 0, 0, 0, -1);
  } catch (CXInvalidArgException*) {
    thrown = true;
  }
  // The handler only notes the throw and leaves the pointer alone; this call stands after the try
  // block, so it runs whether or not anything was thrown.
  XDeleteThreadException();
  EXPECT_TRUE(thrown);
  // The second before 1970 is a time, not a failure.
  EXPECT_EQ(CXTime(1969, 12, 31, 23, 59, 59, 0).GetTime(), -1);
}

TEST(Time, FromTmStructure) {
  // The cast selects the constructor that takes a tm pointer; null gives time 0 and no exception.
  EXPECT_EQ(CXTime(static_cast<const struct tm*>(nullptr)).GetTime(), 0);
  struct tm fields = {};
  fields.tm_year = 100;
  // Days of the month start at 1, so a zeroed tm would name the last day of the month before;
  // tm_mon may stay 0, which is January.
  fields.tm_mday = 1;
  fields.tm_isdst = -1;
  EXPECT_EQ(CXTime(&fields).GetTime(), kY2K);
  // A literal 0 is also a null pointer constant, so this checks that the initialisation compiles
  // and gives time 0.
  CXTime zero = 0;
  EXPECT_EQ(zero.GetTime(), 0);
}

TEST(Time, BreakdownFailures) {
  // So many seconds lead to a year that does not fit the int in struct tm, so the breakdown has to
  // fail.
  const CXTime huge(LLONG_MAX);
  struct tm fields = {};
  // A marker: the failed calls below must leave the caller's structure as it was.
  fields.tm_year = 42;
  EXPECT_FALSE(huge.GetLocalTm(&fields));
  EXPECT_FALSE(huge.GetUTCTm(&fields));
  EXPECT_EQ(fields.tm_year, 42);
  EXPECT_EQ(huge.GetYear(), 0);
  EXPECT_EQ(huge.GetMonth(), 0);
  EXPECT_EQ(huge.GetDay(), 0);
  EXPECT_EQ(huge.GetDayOfWeek(), 0);
  // 0 is a real hour, minute and second, so these report failure as -1, while month, day and
  // weekday can use 0.
  EXPECT_EQ(huge.GetHour(), -1);
  EXPECT_EQ(huge.GetMinute(), -1);
  EXPECT_EQ(huge.GetSecond(), -1);
  // When the time cannot be broken down, the format text itself comes back unexpanded.
  EXPECT_EQ(N(huge.Format(L"%Y")), "%Y");

  bool thrown = false;
  try {
    CXTime(kY2K).GetLocalTm(nullptr);
  } catch (CXInvalidArgException*) {
    thrown = true;
  }
  XDeleteThreadException();
  EXPECT_TRUE(thrown);
}

TEST(Time, Format) {
  TimeZone paris("Europe/Paris");
  const CXTime t(kY2K);
  EXPECT_EQ(N(t.Format(L"%Y-%m-%d %H:%M")), "2000-01-01 01:00");
  EXPECT_EQ(N(t.FormatGmt(L"%Y-%m-%d %H:%M")), "2000-01-01 00:00");
  EXPECT_TRUE(t.Format(nullptr).IsEmpty());
  EXPECT_TRUE(t.Format(L"").IsEmpty());
  // 255 characters fit the buffer with its terminator, 256 do not.
  const std::wstring fits = std::wstring(251, L'x') + L"%Y";
  // %Y expands to four characters: 251 + 4 = 255, and one more x below makes 256.
  EXPECT_EQ(t.Format(fits.c_str()).GetLength(), 255);
  const std::wstring tooLong = std::wstring(252, L'x') + L"%Y";
  EXPECT_TRUE(t.Format(tooLong.c_str()).IsEmpty());
}

TEST(Time, Arithmetic) {
  const CXTime t(kY2K);
  EXPECT_EQ((t + CXDuration(1, 0, 0, 0)).GetTime(), kY2K + 86400);
  EXPECT_EQ((t - CXDuration(60)).GetTime(), kY2K - 60);
  EXPECT_EQ((CXTime(kY2K + 90) - t).GetTotalSeconds(), 90);
  EXPECT_TRUE(t < CXTime(kY2K + 1));
  EXPECT_TRUE(t <= CXTime(kY2K));
  EXPECT_TRUE(t != CXTime(0LL));
  EXPECT_TRUE(t >= CXTime(0LL));
  EXPECT_GT(CXTime::GetTickCount().GetTime(), kY2K);
}

TEST(Duration, Components) {
  const CXDuration d(1, 2, 3, 4);
  // 86400 + 2 * 3600 + 3 * 60 + 4 = 93784.
  EXPECT_EQ(d.GetTotalSeconds(), 93784);
  EXPECT_EQ(d.GetDuration(), 93784);
  EXPECT_EQ(d.GetDays(), 1);
  EXPECT_EQ(d.GetHours(), 2);
  EXPECT_EQ(d.GetMinutes(), 3);
  EXPECT_EQ(d.GetSeconds(), 4);
  // Totals drop the remainder: 93784 / 3600 gives 26 and 93784 / 60 gives 1563.
  EXPECT_EQ(d.GetTotalHours(), 26);
  EXPECT_EQ(d.GetTotalMinutes(), 1563);

  const CXDuration negative(-90);
  // Division truncates toward zero, so -90 seconds split into -1 minute and -30 seconds, both with
  // the same sign.
  EXPECT_EQ(negative.GetMinutes(), -1);
  EXPECT_EQ(negative.GetSeconds(), -30);
  // Components beyond their range, computed in 64 bits.
  EXPECT_EQ(CXDuration(INT_MAX, 0, 0, 0).GetTotalSeconds(), static_cast<long long>(INT_MAX) * 86400);
  EXPECT_EQ(CXDuration(0, 0, 90, -30).GetTotalSeconds(), 5370);

  CXDuration sum = d;
  sum += CXDuration(6);
  EXPECT_EQ(sum.GetTotalSeconds(), 93790);
  sum -= CXDuration(90);
  // Adding 6 and taking away 90 leaves sum 84 seconds below d, at 93700.
  EXPECT_EQ((sum - d).GetTotalSeconds(), -84);
  EXPECT_EQ((sum + d).GetTotalSeconds(), 93700 + 93784);
  EXPECT_TRUE(d > sum && sum < d && d >= d && d <= d && d == d && d != sum);
}

TEST(Time, SystemTimeConversions) {
  TimeZone paris("Europe/Paris");
  CXTime t(123LL);
  // The third SYSTEMTIME field is the day of the week, so this is 31 December 1899. A year before
  // 1900 gives 0 and still reports success.
  SYSTEMTIME old = {1899, 12, 0, 31, 23, 0, 0, 0};
  EXPECT_TRUE(xTimeFromSystemTime(t, old, -1));
  EXPECT_EQ(t.GetTime(), 0);

  const SYSTEMTIME local = {2021, 7, 0, 14, 16, 30, 15, 0};
  ASSERT_TRUE(xTimeFromSystemTime(t, local, -1));
  EXPECT_EQ(t.GetTime(), 1626273015);  // 14:30:15 UTC, summer time
  SYSTEMTIME back = {};
  ASSERT_TRUE(xTimeGetAsSystemTime(back, t));
  EXPECT_EQ(back.wYear, 2021);
  EXPECT_EQ(back.wMonth, 7);
  EXPECT_EQ(back.wDay, 14);
  // SYSTEMTIME counts from Sunday as 0, one less than GetDayOfWeek.
  EXPECT_EQ(back.wDayOfWeek, 3);  // a Wednesday
  EXPECT_EQ(back.wHour, 16);
  EXPECT_EQ(back.wMinute, 30);
  EXPECT_EQ(back.wSecond, 15);
  EXPECT_EQ(back.wMilliseconds, 0);

  SYSTEMTIME untouched = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(xTimeGetAsSystemTime(untouched, CXTime(LLONG_MAX)));
  EXPECT_EQ(untouched.wYear, 1);
}

TEST(Time, FileTimeConversions) {
  TimeZone paris("Europe/Paris");
  CXTime t;
  // Winter and summer instants come back exactly.
  for (const long long instant : {kY2K, 1625140800LL}) {
    ASSERT_TRUE(xTimeFromFileTime(t, FileTimeOf(instant), -1));
    EXPECT_EQ(t.GetTime(), instant);
  }
  // In the hour that clocks go back, the local fields name two instants and
  // the flag chooses: 1 the first (summer time), 0 the second.
  ASSERT_TRUE(xTimeFromFileTime(t, FileTimeOf(1635643800LL), 0));
  // The instant is 01:30 UTC, or 02:30 local after the change; flag 1 below picks the 02:30 one
  // hour earlier.
  EXPECT_EQ(t.GetTime(), 1635643800LL);
  ASSERT_TRUE(xTimeFromFileTime(t, FileTimeOf(1635643800LL), 1));
  EXPECT_EQ(t.GetTime(), 1635643800LL - 3600);
  // Milliseconds are dropped.
  FILETIME ft = FileTimeOf(kY2K);
  // 9990000 ticks are 999 ms, and the low half has room for them without a carry.
  ft.dwLowDateTime += 9990000;
  ASSERT_TRUE(xTimeFromFileTime(t, ft, -1));
  EXPECT_EQ(t.GetTime(), kY2K);
  // Before 1900 (the file-time epoch, 1601): 0, and still true.
  t = 5LL;
  EXPECT_TRUE(xTimeFromFileTime(t, FILETIME{0, 0}, -1));
  EXPECT_EQ(t.GetTime(), 0);
  // Out of range: 0 and false.
  t = 5LL;
  // The top bit of the 64-bit tick count is set, which is beyond what a system time can be made
  // from.
  EXPECT_FALSE(xTimeFromFileTime(t, FILETIME{0, 0x80000000u}, -1));
  EXPECT_EQ(t.GetTime(), 0);
}

TEST(Time, KernelFileTimes) {
  SYSTEMTIME st = {};
  const FILETIME y2k = FileTimeOf(kY2K);
  ASSERT_TRUE(FileTimeToSystemTime(&y2k, &st));
  EXPECT_EQ(st.wYear, 2000);
  EXPECT_EQ(st.wMonth, 1);
  EXPECT_EQ(st.wDay, 1);
  EXPECT_EQ(st.wDayOfWeek, 6);
  EXPECT_EQ(st.wHour, 0);
  FILETIME back = {};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
  EXPECT_EQ(back.dwLowDateTime, y2k.dwLowDateTime);
  EXPECT_EQ(back.dwHighDateTime, y2k.dwHighDateTime);
  const FILETIME origin = {0, 0};
  ASSERT_TRUE(FileTimeToSystemTime(&origin, &st));
  EXPECT_EQ(st.wYear, 1601);
  EXPECT_EQ(st.wDayOfWeek, 1);

  const SYSTEMTIME february30 = {2001, 2, 0, 30, 0, 0, 0, 0};
  // An impossible date is refused here, where the CXTime constructor would carry it over into
  // March.
  EXPECT_FALSE(SystemTimeToFileTime(&february30, &back));
  const SYSTEMTIME leap = {2000, 2, 0, 29, 23, 59, 59, 999};
  EXPECT_TRUE(SystemTimeToFileTime(&leap, &back));

  TimeZone paris("Europe/Paris");
  FILETIME local = {};
  ASSERT_TRUE(FileTimeToLocalFileTime(&y2k, &local));
  ASSERT_TRUE(FileTimeToSystemTime(&local, &st));
  // One hour is right only if the offset comes from the given instant; with the offset of the day
  // of the run, this would give 2 in summer.
  EXPECT_EQ(st.wHour, 1);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(back.dwLowDateTime, y2k.dwLowDateTime);
  // Across the spring change: local 03:30 on 2021-03-28 is 01:30 UTC.
  const FILETIME spring = FileTimeOf(1616895000);
  ASSERT_TRUE(FileTimeToLocalFileTime(&spring, &local));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(back.dwLowDateTime, spring.dwLowDateTime);
  EXPECT_EQ(back.dwHighDateTime, spring.dwHighDateTime);
}

TEST(Time, TickCount) {
  const long long first = timeGetTick();
  const long long second = timeGetTick();
  // Equality is allowed, since both calls can fall within the same tick.
  EXPECT_GT(first, 0);
  EXPECT_GE(second, first);
}

TEST(TimeArchive, EightLittleEndianBytes) {
  const struct {
    long long count;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {kY2K, {0x80, 0x43, 0x6D, 0x38, 0, 0, 0, 0}},
      {-1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {-2208988800LL, {0x80, 0x81, 0x55, 0x7C, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    CXMemFile file;
    {
      // The inner block ends the archive before the file is measured, so nothing is still waiting
      // in its buffer.
      CXArchive ar(&file, CXArchive::store);
      CXTime t(c.count);
      t.Serialize(ar);
      ar << CXTime(c.count);
    }
    // Serialize and the stream operator each write eight bytes, and both must give the same form.
    ASSERT_EQ(file.GetLength(), 16u);
    const std::vector<unsigned char> written(file.GetBuffer(), file.GetBuffer() + 16);
    std::vector<unsigned char> expected = c.bytes;
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(written, expected) << c.count;

    CXMemFile in(expected.data(), expected.size(), false);
    CXArchive ar(&in, CXArchive::load);
    // 7 is none of the stored counts, so a read that sets nothing is noticed.
    CXTime first(7LL), second(7LL);
    first.Serialize(ar);
    ar >> second;
    EXPECT_EQ(first.GetTime(), c.count);
    EXPECT_EQ(second.GetTime(), c.count);
  }
}
