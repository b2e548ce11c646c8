// Kernel stand-ins: last error, error texts, ticks, thread ids and file-time
// conversions over the host's POSIX services.
#include "platform/win32/kernel.h"

#include <errno.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/win32/unicode_units.h"

namespace {

// The last error of the thread, and the errno it came from (0 when the code
// was set directly).
struct LastError {
  // An errnoValue other than 0 means that code was derived from it, so the pair is replaced as a
  // whole and never one field alone.
  DWORD code = 0;
  int errnoValue = 0;
};
thread_local LastError t_lastError;

struct ErrnoCode {
  int errnoValue;
  DWORD code;
};

// Several errnos may share one code: EMFILE and ENFILE both become ERROR_TOO_MANY_OPEN_FILES, so
// the errno cannot be recovered from the code. An errno missing here is kept under
// APPLICATION_ERROR_BIT by ErrorCodeFromErrno.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ELOOP, ERROR_BAD_PATHNAME},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {ENODEV, ERROR_DEV_NOT_EXIST},
    {ENXIO, ERROR_DEV_NOT_EXIST},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_WRITE_PROTECT},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EBUSY, ERROR_CURRENT_DIRECTORY},
    {ESPIPE, ERROR_SEEK_ON_DEVICE},
    {EIO, ERROR_NOT_READY},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EAGAIN, ERROR_LOCK_VIOLATION},
    {ENOLCK, ERROR_LOCK_VIOLATION},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_FILE_TOO_LARGE},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOSYS, ERROR_NOT_SUPPORTED},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {ECANCELED, ERROR_OPERATION_ABORTED},
};

// A code with no entry here has an empty message, unless the calling thread's recorded errno
// supplies the text.
struct CodeText {
  DWORD code;
  const char* text;
};

// Texts of the codes the stand-ins set themselves.
constexpr CodeText kCodeTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_CURRENT_DIRECTORY, "The directory cannot be removed."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_NEGATIVE_SEEK,
     "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_SEEK_ON_DEVICE, "The file pointer cannot be set on the specified device or file."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_ARGUMENTS, "One or more arguments are not correct."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_BADKEY, "The configuration registry key is invalid."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
    {ERROR_CANTREAD, "The configuration registry key could not be read."},
    {ERROR_CANTWRITE, "The configuration registry key could not be written."},
    {ERROR_REGISTRY_CORRUPT,
     "The registry is corrupted. The structure of one of the files containing registry data is "
     "corrupted, or the system's memory image of the file is corrupted, or the file could not be "
     "recovered because the alternate copy or log was absent or corrupted."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_OPERATION_ABORTED, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_MESSAGE_SYNC_ONLY, "The message can be used only with synchronous operations."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_INVALID_MENU_HANDLE, "Invalid menu handle."},
    {ERROR_INVALID_CURSOR_HANDLE, "Invalid cursor handle."},
    {ERROR_INVALID_HOOK_HANDLE, "Invalid hook handle."},
    {ERROR_TLW_WITH_WSCHILD, "Cannot create a top-level child window."},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class."},
    {ERROR_WINDOW_OF_OTHER_THREAD, "Invalid window; it belongs to other thread."},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
    {ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist."},
    {ERROR_CLASS_HAS_WINDOWS, "Class still has open windows."},
    {ERROR_INVALID_INDEX, "Invalid index."},
    {ERROR_CONTROL_ID_NOT_FOUND, "Control ID not found."},
    {ERROR_INVALID_HOOK_FILTER, "Invalid hook procedure type."},
    {ERROR_NOT_CHILD_WINDOW, "The window is not a child window."},
    {ERROR_INVALID_THREAD_ID, "Invalid thread identifier."},
    {ERROR_POPUP_ALREADY_ACTIVE, "Popup menu already active."},
    {ERROR_INVALID_GW_COMMAND, "Invalid GW_* command."},
};

// The result is a copy, so it outlives the local buffer that text may point into. The full stop
// and line end give the host's text the same shape as the entries of kCodeTexts.
std::string ErrnoText(int errnoValue) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not be in the buffer.
  const char* text = strerror_r(errnoValue, buffer, sizeof buffer);
  return std::string(text != nullptr ? text : "") + ".\r\n";
}

// 100-nanosecond intervals per second, and from 1601-01-01 to 1970-01-01.
constexpr int64_t kTicksPerSecond = 10000000;
// 369 years of 365 days plus 89 leap days make 134774 days, times 86400 seconds.
constexpr int64_t kEpochDifference = 11644473600LL;
// The last instant a SYSTEMTIME can hold (year 30827).
constexpr uint64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFULL;

// The high half is widened before the shift; a 32-bit value cannot be shifted by 32. High 1 and
// low 2 give 4294967298.
uint64_t ToTicks(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Inverse of ToTicks. Callers rule out negative values first, because a negative count cast to
// unsigned would come out as a huge file time.
void FromTicks(uint64_t ticks, FILETIME* ft) {
  ft->dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  ft->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

// Offset of local time from UTC, in seconds, at the given instant.
bool LocalOffsetAt(int64_t unixSeconds, int64_t* offset) {
  const time_t t = static_cast<time_t>(unixSeconds);
  struct tm local;
  // localtime_r gives null when the year does not fit its int field; offset is then left unwritten
  // and the callers report an invalid parameter.
  if (localtime_r(&t, &local) == nullptr) return false;
  *offset = local.tm_gmtoff;
  return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end of a year.
  y -= m <= 2;
  // Division truncates towards zero; the shift by 399 makes it round down for negative years, so
  // year -1 lands in era -1 and yoe stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0 for
  // March, 31 for April, 61 for May.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  // For 2000-03-01, era is 5 and doe is 0, giving 730485 - 719468 = 11017.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Undoes DaysFromCivil step by step: era, day of era, year of era, day of the March-based year,
// then month and day.
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last day of a leap cycle must not spill
  // into the next year: day 1460 gives (1460 - 1) / 365 = 3, and day 146096 gives 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverse of the month formula: day 31 of the March-based year gives 157 / 153 = 1, which is
  // April, and the next line makes it the 1st.
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

// Sets the error and yields FALSE, so the conversions can fail in a single return statement. They
// call it before writing their output, which therefore keeps its old contents on failure.
BOOL InvalidParameter() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must already be within 1 to 12, as it indexes the table without a check.
unsigned DaysInMonth(unsigned year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

DWORD GetLastError() { return t_lastError.code; }

// Clears the errno as well; otherwise SystemErrorMessage could describe a directly set code with
// the text of an earlier failure.
void SetLastError(DWORD code) { t_lastError = {code, 0}; }

DWORD ErrorCodeFromErrno(int errnoValue) {
  if (errnoValue == 0) return ERROR_SUCCESS;
  for (const ErrnoCode& entry : kErrnoCodes)
    if (entry.errnoValue == errnoValue) return entry.code;
  // An unlisted errno travels in the low 16 bits, where SystemErrorMessage finds it again: 111
  // becomes 0x2000006F.
  return APPLICATION_ERROR_BIT | static_cast<DWORD>(errnoValue & 0xFFFF);
}

// Takes the errno as an argument, so a caller must save it before any cleanup call that may change
// errno. A value of 0 records ERROR_SUCCESS.
void SetLastErrorFromErrno(int errnoValue) {
  t_lastError = {ErrorCodeFromErrno(errnoValue), errnoValue};
}

std::string SystemErrorMessage(DWORD code) {
  // The host's text is more exact than the table's, but holds only for the code it was recorded
  // with. After EPERM, ERROR_ACCESS_DENIED yields the text of EPERM; after
  // SetLastError(ERROR_ACCESS_DENIED) it yields "Access is denied."
  if (t_lastError.errnoValue != 0 && t_lastError.code == code) return ErrnoText(t_lastError.errnoValue);
  // Reached for application codes that are no longer this thread's last error, or that another
  // thread recorded; the errno is read back out of the code itself.
  if ((code & APPLICATION_ERROR_BIT) != 0) return ErrnoText(static_cast<int>(code & 0xFFFF));
  for (const CodeText& entry : kCodeTexts)
    if (entry.code == code) return std::string(entry.text) + "\r\n";
  return std::string();
}

// Builds the whole expansion in memory first, since the required size must be returned even when
// destination is too small. A null destination with size 0 therefore serves to ask for the size.
DWORD ExpandEnvironmentStrings(const wchar_t* source, wchar_t* destination, DWORD size) {
  if (source == nullptr || (destination == nullptr && size > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring out;
  const size_t length = wcslen(source);
  for (size_t i = 0; i < length; ++i) {
    const wchar_t* close = source[i] == L'%' ? wcschr(source + i + 1, L'%') : nullptr;
    // An empty name is not a variable. In "%%A%" the first '%' is copied and the second one opens
    // the name A.
    if (close == nullptr || close == source + i + 1) {
      out.push_back(source[i]);
      continue;
    }
    const size_t nameLength = static_cast<size_t>(close - (source + i + 1));
    const std::string name = win32_text::ToUtf8(source + i + 1, nameLength);
    // Names containing '=' are refused because getenv could match one against an entry whose value
    // starts with the rest: "A=B" would match the entry "A=B=C".
    const char* value = name.find('=') == std::string::npos ? std::getenv(name.c_str()) : nullptr;
    std::wstring wide;
    if (value == nullptr || !win32_text::FromUtf8(value, std::strlen(value), wide)) {
      // Left as it stands; its closing '%' may open the next name.
      out.push_back(source[i]);
      continue;
    }
    out += wide;
    // Moves to the closing '%', which the loop's own increment then passes. For "%HOME%/x", i goes
    // from 0 to 5 and the next character read is the '/' at 6.
    i += nameLength + 1;
  }
  const size_t needed = out.size() + 1;
  // The count is returned as a DWORD, so a larger one would be cut off and look like a small size.
  if (needed > 0xFFFFFFFFu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // needed includes the terminator, so the copy is complete or does not happen at all; there is no
  // truncated result.
  if (needed <= size) wmemcpy(destination, out.c_str(), needed);
  return static_cast<DWORD>(needed);
}

ULONGLONG GetTickCount64() {
  struct timespec now;
  // The boot-time clock keeps counting while the system sleeps, as the
  // Windows tick count does.
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
  // Whole milliseconds, rounded down: 12 s and 345678900 ns give 12345.
  return static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec) / 1000000u;
}

// In the main thread this equals the process id, as Linux numbers threads and processes from one
// space.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime) {
  if (fileTime == nullptr || localFileTime == nullptr) {
    return InvalidParameter();
  }
  const uint64_t ticks = ToTicks(*fileTime);
  int64_t offset = 0;
  // The range check comes first so that the signed casts below cannot turn negative. The seconds
  // are cast before the epoch is subtracted, which lets instants before 1970 become negative
  // instead of wrapping.
  if (ticks > kMaxFileTime ||
      !LocalOffsetAt(static_cast<int64_t>(ticks / kTicksPerSecond) - kEpochDifference, &offset)) {
    return InvalidParameter();
  }
  // The offset is added to the ticks, not to the seconds, so the fraction of a second survives.
  // One hour is 36000000000 ticks.
  const int64_t local = static_cast<int64_t>(ticks) + offset * kTicksPerSecond;
  // Within the first hours of 1601, a zone west of UTC would give a time before the file-time
  // epoch.
  if (local < 0) {
    return InvalidParameter();
  }
  FromTicks(static_cast<uint64_t>(local), localFileTime);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime) {
  if (localFileTime == nullptr || fileTime == nullptr) {
    return InvalidParameter();
  }
  const uint64_t ticks = ToTicks(*localFileTime);
  if (ticks > kMaxFileTime) {
    return InvalidParameter();
  }
  // The offset is that of the instant the local time names: take the offset
  // at the local value read as UTC, and correct it once when the instant
  // found that way lies on the other side of a change of offset.
  const int64_t localSeconds = static_cast<int64_t>(ticks / kTicksPerSecond) - kEpochDifference;
  int64_t offset = 0;
  int64_t second = 0;
  if (!LocalOffsetAt(localSeconds, &offset) || !LocalOffsetAt(localSeconds - offset, &second)) {
    return InvalidParameter();
  }
  // In a zone going from UTC+1 to UTC+2 at 01:00 UTC, local 01:30 that day read as UTC gives 7200.
  // The instant found with it, 23:30 UTC the day before, gives 3600, so the result is 00:30 UTC.
  if (second != offset) offset = second;
  const int64_t utc = static_cast<int64_t>(ticks) - offset * kTicksPerSecond;
  if (utc < 0) {
    return InvalidParameter();
  }
  FromTicks(static_cast<uint64_t>(utc), fileTime);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
  if (fileTime == nullptr || systemTime == nullptr || ToTicks(*fileTime) > kMaxFileTime)
    return InvalidParameter();
  const uint64_t ticks = ToTicks(*fileTime);
  const int64_t seconds = static_cast<int64_t>(ticks / kTicksPerSecond) - kEpochDifference;
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Makes the remainder count forward from midnight for instants before 1970: -1 second gives days
  // 0 and rest -1, corrected to day -1 and 86399, which is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days, &year, &month, &day);
  systemTime->wYear = static_cast<WORD>(year);
  systemTime->wMonth = static_cast<WORD>(month);
  // 1970-01-01 was a Thursday (4).
  systemTime->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);
  systemTime->wDay = static_cast<WORD>(day);
  systemTime->wHour = static_cast<WORD>(rest / 3600);
  systemTime->wMinute = static_cast<WORD>(rest / 60 % 60);
  systemTime->wSecond = static_cast<WORD>(rest % 60);
  // Ticks below a millisecond are dropped, so a file time converted to calendar fields and back
  // may come out up to 9999 ticks earlier.
  systemTime->wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / 10000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime) {
  if (systemTime == nullptr || fileTime == nullptr) {
    return InvalidParameter();
  }
  const SYSTEMTIME& st = *systemTime;
  // The month is tested before the day because DaysInMonth needs a valid one. The year limits keep
  // the tick count from going below 0 or past the signed 64-bit range. wDayOfWeek is not looked
  // at.
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 ||
      st.wSecond > 59 || st.wMilliseconds > 999) {
    return InvalidParameter();
  }
  const int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
  const int64_t seconds = days * 86400 + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
  // Midnight of 1601-01-01 gives 0 and midnight of 1970-01-01 gives 116444736000000000.
  const int64_t ticks =
      (seconds + kEpochDifference) * kTicksPerSecond + static_cast<int64_t>(st.wMilliseconds) * 10000;
  FromTicks(static_cast<uint64_t>(ticks), fileTime);
  return TRUE;
}
