/*
 * Catches fatal signals, std::terminate, pure virtual calls and failed allocations, writes an XML
 * description of the crash and asks the crash reporter for the thread stacks. CrashInstall makes
 * the process's CCrashHandler, which fills g_setup and m_renderedFiles while allocation is still
 * possible; the hooks then pass a _CR_EXCEPTION_INFO through EnterReport to ExceptionOccurs.
 * Signals and terminate end the process, and OfferLastReport offers their report at a later start,
 * while the other two raise an exception after reporting. CrashLock guards installation and the
 * thread registry; g_reportingThread admits one report at a time.
 */
#include "qorltools/services/crash_handler.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>

#include "platform/win32/display.h"
#include "qorltools/files/file_name_spec.h"
#include "qorltools/files/file_system.h"
#include "qorltools/files/replacing_file.h"
#include "qorltools/runtime/crash_dialog_hook.h"
#include "qorltools/runtime/version.h"
#include "qorltools/runtime/xplatform.h"
#include "qorltools/runtime/xexception.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/crash_reporter.h"
#include "qorltools/services/error_report.h"

namespace {

// --- crash lock and registries ----------------------------------------------------

std::recursive_mutex& CrashLock() {
  // Recursive because the calls nest on one thread: CrashInstall holds it while the CCrashHandler
  // constructor takes it, and the constructor holds it while SetThreadCPPExceptionHandlers takes
  // it again. A plain mutex would deadlock there.
  static std::recursive_mutex lock;
  return lock;
}

// The handler of the process and the process that made it: a forked child
// inherits the pointer but not the handler.
std::atomic<CCrashHandler*> g_handler{nullptr};
std::atomic<pid_t> g_handlerProcess{0};

// Null before installation and also in a forked child, whose process id differs from the stored
// one. A child's fatal signal therefore ends it without a report, and a CrashInstall in the child
// makes a handler of its own.
CCrashHandler* HandlerOfThisProcess() {
  CCrashHandler* handler = g_handler.load();
  return handler != nullptr && g_handlerProcess.load() == ::getpid() ? handler : nullptr;
}

constexpr int kThreadSignals[] = {SIGFPE, SIGILL, SIGSEGV, SIGBUS};
constexpr size_t kThreadSignalCount = sizeof(kThreadSignals) / sizeof(kThreadSignals[0]);
// Everything the signal handler puts on the stack must fit here, among it the 4096-byte buffer of
// SafeWriter and the 2048-byte chunk of Modules. The larger line buffers of Modules are static for
// that reason.
constexpr size_t kAltStackSize = 64 * 1024;

// What was in force on a thread before the handler covered it. Signal
// dispositions and the terminate handler are process-wide here, so they are
// put back when the last covered thread leaves.
struct ThreadHandlers {
  std::terminate_handler previousTerminate = nullptr;
  struct sigaction previousSignals[kThreadSignalCount] {};
  // Unlike the dispositions above, the alternate signal stack belongs to a single thread, so it is
  // put back each time a thread leaves and not just for the last one.
  stack_t previousStack {};
  // Owned by the registry entry: SetThreadCPPExceptionHandlers allocates it and
  // UnSetThreadCPPExceptionHandlers deletes it. Copies of the struct share the pointer, so copying
  // an entry gives no second owner.
  char* stack = nullptr;
};

// Keyed by kernel thread id. Both users hold CrashLock; the map allocates, so code running in a
// signal handler must not touch it.
std::map<pid_t, ThreadHandlers>& ThreadRegistry() {
  static std::map<pid_t, ThreadHandlers> registry;
  return registry;
}

pid_t CurrentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// --- async-signal-safe output ----------------------------------------------------

// Formats into a fixed buffer and writes it to a descriptor with write(2):
// no allocation, no locale, no stdio.
class SafeWriter {
 public:
  explicit SafeWriter(int fd) : m_fd(fd) {}
  // The last partly filled buffer is written here, so the object has to be destroyed before its
  // descriptor is closed. It does not close the descriptor itself.
  ~SafeWriter() { Flush(); }

  void Text(const char* text) {
    while (*text != '\0') Char(*text++);
  }
  void Char(char c) {
    if (m_used == sizeof(m_buffer)) Flush();
    m_buffer[m_used++] = c;
  }
  // Text of an attribute value, with the XML escapes.
  void Escaped(const char* text) {
    for (; *text != '\0'; ++text) EscapedChar(*text);
  }
  void EscapedWide(const wchar_t* text) {
    for (; *text != L'\0'; ++text) {
      const auto c = static_cast<uint32_t>(*text);
      // Only ASCII characters can need an XML escape. Bytes of a longer UTF-8 sequence are all
      // 0x80 or above and can go out unescaped through Char.
      if (c < 0x80) {
        EscapedChar(static_cast<char>(c));
        continue;
      }
      char bytes[4];
      const int n = xEncodeUtf8(c, bytes);
      for (int k = 0; k < n; ++k) Char(bytes[k]);
    }
  }
  void Decimal(unsigned long long value, int width = 0) {
    // A 64-bit value has at most 20 decimal digits, so 24 places are enough. The digits come out
    // lowest first and are written backwards; width only pads with zeros and never cuts, so
    // Decimal(7, 2) gives "07" and Decimal(1970, 2) gives "1970".
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i) Char('0');
    while (n > 0) Char(digits[--n]);
  }
  // "%#x": "0" for zero, else "0x" and the lower-case digits.
  void AltHex(unsigned long long value) {
    // Zero is a case of its own because the "%#x" form has no prefix for it; without this branch
    // the output would be "0x0".
    if (value == 0) {
      Char('0');
      return;
    }
    Text("0x");
    Hex(value, 0);
  }
  // "0x%0*x" with width digits at least.
  void PaddedHex(unsigned long long value, int width) {
    Text("0x");
    Hex(value, width);
  }

  void Flush() {
    size_t done = 0;
    while (done < m_used) {
      const ssize_t n = ::write(m_fd, m_buffer + done, m_used - done);
      // A failed write gives up and the rest of the buffer is dropped. Retrying could keep a
      // crashing process in this loop for good, for example on a full disk.
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    m_used = 0;
  }

 private:
  void Hex(unsigned long long value, int width) {
    // Sixteen digits hold any 64-bit value. With value 0x1f and width 8 the loop stores 'f' then
    // '1', six zeros are written first, and the result after the prefix is "0000001f".
    char digits[20];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value & 0xF];
      value >>= 4;
    } while (value != 0);
    for (int i = n; i < width; ++i) Char('0');
    while (n > 0) Char(digits[--n]);
  }
  void EscapedChar(char c) {
    switch (c) {
      case '&': Text("&amp;"); break;
      case '<': Text("&lt;"); break;
      case '>': Text("&gt;"); break;
      case '"': Text("&quot;"); break;
      default: Char(c);
    }
  }

  int m_fd;
  size_t m_used = 0;
  char m_buffer[4096];
};

// --- what is prepared at installation ---------------------------------------------

// Paths and texts the report needs, made while allocation is still allowed.
struct ReportSetup {
  // An empty report path makes WriteXmlReport return without writing. The paths are fixed arrays
  // so that the signal handler can read them without allocating or depending on a string object.
  char reportPath[4096] = {};
  char stackPath[4096] = {};
  char folder[4096] = {};
  char markerPath[4096] = {};
  char modulePath[4096] = {};
  // The folders of the program and of this library: their modules carry
  // the build's version.
  char programFolder[4096] = {};
  char libraryFolder[4096] = {};
  char version[48] = "0.0.0.0";
  // Indexes the names in ArchitectureText; 0xFFFF stays in place when the build is for none of the
  // processors that PrepareReport knows.
  unsigned architecture = 0xFFFF;
  unsigned level = 0;
  unsigned processors = 1;
  unsigned osMajor = 0, osMinor = 0, osBuild = 0;
};
ReportSetup g_setup;

// Cuts the text to fit and terminates it in every case, so size must be at least 1. With size 4,
// "abcdef" becomes "abc".
void CopyText(char* target, size_t size, const char* text) {
  const size_t n = std::min(size - 1, std::strlen(text));
  std::memcpy(target, text, n);
  target[n] = '\0';
}

std::string Utf8(const CXTString<wchar_t>& text) {
  const XCW2A converted(text, xEncodingUtf8);
  return static_cast<const char*>(converted) != nullptr ? std::string(converted) : std::string();
}

// The folder of a path, with its final '/'.
void CopyFolder(char* target, size_t size, const char* path) {
  const char* slash = std::strrchr(path, '/');
  // The final '/' is kept because StartsWith compares plain prefixes: "/opt/app/" matches
  // "/opt/app/x.so" but not "/opt/app2/x.so". A path without a slash gives an empty folder, which
  // matches nothing.
  const size_t n = slash != nullptr ? std::min(size - 1, size_t(slash - path + 1)) : 0;
  std::memcpy(target, path, n);
  target[n] = '\0';
}

// "13.0.0" as the four words of a version, "13.0.0.0".
void FourPartVersion(char* target, size_t size, const char* version) {
  unsigned parts[4] = {0, 0, 0, 0};
  const char* p = version;
  for (int i = 0; i < 4 && *p != '\0'; ++i) {
    while (*p >= '0' && *p <= '9') parts[i] = parts[i] * 10 + unsigned(*p++ - '0');
    if (*p++ != '.') break;
  }
  std::snprintf(target, size, "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
}

// Runs from the CCrashHandler constructor before any hook is set, as it allocates strings and
// calls functions such as realpath that a signal handler may not use. Its results are stored in
// g_setup, and a later report just reads them.
void PrepareReport() {
  CopyText(g_setup.reportPath, sizeof(g_setup.reportPath), Utf8(ErrorReportFilePath(L".xml")).c_str());
  CopyText(g_setup.stackPath, sizeof(g_setup.stackPath), Utf8(ErrorReportFilePath(kErrorReportStacks)).c_str());
  CopyText(g_setup.markerPath, sizeof(g_setup.markerPath), Utf8(ErrorReportFilePath(kErrorReportMarker)).c_str());
  CopyText(g_setup.folder, sizeof(g_setup.folder), Utf8(GetUserApplicationDataPath(nullptr)).c_str());
  // readlink does not terminate its result, hence the byte held back and the terminator set by
  // hand. On failure n is -1 and the path becomes empty.
  const ssize_t n = ::readlink("/proc/self/exe", g_setup.modulePath, sizeof(g_setup.modulePath) - 1);
  g_setup.modulePath[n > 0 ? n : 0] = '\0';
  CopyFolder(g_setup.programFolder, sizeof(g_setup.programFolder), g_setup.modulePath);
  Dl_info library {};
  if (::dladdr(reinterpret_cast<void*>(&CrashInstall), &library) != 0 && library.dli_fname != nullptr) {
    char resolved[PATH_MAX];
    // The memory map lists files by their resolved names, so a library loaded through a symbolic
    // link would not match its own folder without realpath. If resolving fails, the loader's name
    // is used as it is.
    CopyFolder(g_setup.libraryFolder, sizeof(g_setup.libraryFolder),
               ::realpath(library.dli_fname, resolved) != nullptr ? resolved : library.dli_fname);
  }
  FourPartVersion(g_setup.version, sizeof(g_setup.version), QorlToolsVersion());
#if defined(__x86_64__)
  g_setup.architecture = 9;
#elif defined(__i386__)
  g_setup.architecture = 0;
  // Level is set for this processor alone, because LevelText answers "Unknown" for every
  // architecture other than 0.
  g_setup.level = 6;
#elif defined(__aarch64__)
  g_setup.architecture = 12;
#elif defined(__arm__)
  g_setup.architecture = 5;
#endif
  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  g_setup.processors = processors > 0 ? static_cast<unsigned>(processors) : 1;
  struct utsname name {};
  if (::uname(&name) == 0) {
    // Takes the leading numbers of the kernel release and stops at the first other character:
    // "5.15.0-91-generic" gives major 5, minor 15 and build 0. If uname fails, the three fields
    // stay 0.
    unsigned parts[3] = {0, 0, 0};
    const char* p = name.release;
    for (int i = 0; i < 3 && *p != '\0'; ++i) {
      while (*p >= '0' && *p <= '9') parts[i] = parts[i] * 10 + static_cast<unsigned>(*p++ - '0');
      if (*p != '.') break;
      ++p;
    }
    g_setup.osMajor = parts[0];
    g_setup.osMinor = parts[1];
    g_setup.osBuild = parts[2];
  }
}

// --- the XML report ---------------------------------------------------------------

const char* ArchitectureText(unsigned architecture) {
  switch (architecture) {
    case 0: return "PROCESSOR_ARCHITECTURE_INTEL";
    case 1: return "PROCESSOR_ARCHITECTURE_MIPS";
    case 2: return "PROCESSOR_ARCHITECTURE_ALPHA";
    case 3: return "PROCESSOR_ARCHITECTURE_PPC";
    case 4: return "PROCESSOR_ARCHITECTURE_SHX";
    case 5: return "PROCESSOR_ARCHITECTURE_ARM";
    case 6: return "PROCESSOR_ARCHITECTURE_IA64";
    case 7: return "PROCESSOR_ARCHITECTURE_ALPHA64";
    case 9: return "PROCESSOR_ARCHITECTURE_AMD64";
    case 12: return "PROCESSOR_ARCHITECTURE_ARM64";
    case 0xFFFF: return "PROCESSOR_ARCHITECTURE_UNKNOWN";
    default: return "Unknown";
  }
}

const char* LevelText(unsigned architecture, unsigned level) {
  if (architecture != 0) return "Unknown";
  switch (level) {
    case 3: return "Intel 30386";
    case 4: return "Intel 80486";
    case 5: return "Intel Pentium";
    case 6: return "Intel Pentium Pro or Pentium II";
    default: return "Unknown";
  }
}

struct CodeName {
  uint32_t code;
  const char* name;
};
constexpr CodeName kExceptionNames[] = {
    {0x80000001u, "EXCEPTION_GUARD_PAGE"},
    {0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003u, "EXCEPTION_BREAKPOINT"},
    {0x80000004u, "EXCEPTION_SINGLE_STEP"},
    {0xC0000005u, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC0000006u, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC0000008u, "EXCEPTION_INVALID_HANDLE"},
    {0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000026u, "EXCEPTION_INVALID_DISPOSITION"},
    {0xC000008Cu, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008Du, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, "EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090u, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091u, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092u, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093u, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION"},
    {0xC00000FDu, "EXCEPTION_STACK_OVERFLOW"},
};

const char* ExceptionName(uint32_t code) {
  for (const CodeName& entry : kExceptionNames)
    if (entry.code == code) return entry.name;
  return "EXCEPTION_UNKNOWN";
}

// The exception code that a signal stands for.
uint32_t SignalExceptionCode(const siginfo_t& info) {
  // An integer division by zero, for example, arrives as SIGFPE with FPE_INTDIV and becomes
  // 0xC0000094, which ExceptionName shows as EXCEPTION_INT_DIVIDE_BY_ZERO. Signals and subcodes
  // without a counterpart give 0.
  switch (info.si_signo) {
    case SIGSEGV: return 0xC0000005u;
    case SIGBUS: return 0x80000002u;
    case SIGILL: return 0xC000001Du;
    case SIGFPE:
      switch (info.si_code) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTINV: return 0xC0000090u;
        case FPE_FLTSUB: return 0xC000008Cu;
        default: return 0;
      }
    default: return 0;
  }
}

void Attribute(SafeWriter& out, const char* name, const char* value) {
  out.Char(' ');
  out.Text(name);
  out.Text("=\"");
  out.Escaped(value);
  out.Char('"');
}

void NumberAttribute(SafeWriter& out, const char* name, unsigned long long value) {
  out.Char(' ');
  out.Text(name);
  out.Text("=\"");
  out.Decimal(value);
  out.Char('"');
}

// A width of 0 selects the short form, in which zero is a bare "0"; any other width gives the "0x"
// prefix and at least that many digits.
void HexAttribute(SafeWriter& out, const char* name, unsigned long long value, int width) {
  out.Char(' ');
  out.Text(name);
  out.Text("=\"");
  if (width == 0) {
    out.AltHex(value);
  } else {
    out.PaddedHex(value, width);
  }
  out.Char('"');
}

void WideAttribute(SafeWriter& out, const char* name, const wchar_t* value) {
  out.Char(' ');
  out.Text(name);
  out.Text("=\"");
  out.EscapedWide(value);
  out.Char('"');
}

void ExceptionRecord(SafeWriter& out, const _CR_EXCEPTION_INFO& info) {
  out.Text("<ExceptionRecord");
  Attribute(out, "ModuleName", g_setup.modulePath);
  Attribute(out, "ExceptionType", CrashExceptionTypeText(info.exceptionType));
  // Code, description and address are written for the structured type only. A signal type leaves
  // just the module and type attributes, apart from SIGFPE, which adds its subcode. A report asked
  // for without pointers has a built record with code 0, shown as "0" and EXCEPTION_UNKNOWN.
  const EXCEPTION_RECORD* record = info.pointers != nullptr ? info.pointers->ExceptionRecord : nullptr;
  if (info.exceptionType == kCrashStructured) {
    if (record != nullptr) {
      HexAttribute(out, "ExceptionCode", record->ExceptionCode, 0);
      Attribute(out, "ExceptionDescription", ExceptionName(record->ExceptionCode));
      HexAttribute(out, "ExceptionAddress", reinterpret_cast<uintptr_t>(record->ExceptionAddress), 0);
    }
  } else if (info.exceptionType == kCrashSigFpe) {
    HexAttribute(out, "ExceptionCode", info.fpeSubcode, 0);
  } else if (info.exceptionType == kCrashInvalidParameter) {
    if (info.expression != nullptr) WideAttribute(out, "Expression", info.expression);
    if (info.function != nullptr) WideAttribute(out, "Function", info.function);
    if (info.file != nullptr) WideAttribute(out, "File", info.file);
    NumberAttribute(out, "ExceptionLine", info.line);
  }
  out.Text("/>");
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long long days, unsigned& year, unsigned& month, unsigned& day) {
  // Counts from 0000-03-01, so that the leap day ends each year, in eras of 400 years or 146097
  // days. For day 0 the sum is 719468: era 4, day of era 135080, year of era 369, day of year 306,
  // and mp 10. That gives day 1, month 1 and year 369 + 1600 + 1 = 1970, the last 1 because
  // January and February belong to the year that began the March before.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<unsigned>(static_cast<long long>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

bool StartsWith(const char* text, const char* prefix) {
  // An empty prefix must not match: a folder that could not be found is stored as "", and every
  // module would otherwise be given the build's version.
  return prefix[0] != '\0' && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void Module(SafeWriter& out, const char* path, uintptr_t base, uintptr_t size) {
  out.Text("<Module");
  Attribute(out, "FullPath", path);
  HexAttribute(out, "BaseAddress", base, 16);
  HexAttribute(out, "Size", size, 8);
  // The last write time of the file, in UTC ("%02u/%02u/%04u %02u:%02u:%02u").
  struct stat status {};
  // A file that cannot be read by stat gets time 0, shown as 01/01/1970 00:00:00.
  const long long seconds = ::stat(path, &status) == 0 ? static_cast<long long>(status.st_mtime) : 0;
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  // Division truncates towards zero, so times before 1970 leave a negative rest. For -1 second,
  // days is 0 and rest is -1; the correction makes them -1 and 86399, which is 12/31/1969
  // 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  unsigned year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  out.Text(" TimeStamp=\"");
  out.Decimal(month, 2);
  out.Char('/');
  out.Decimal(day, 2);
  out.Char('/');
  out.Decimal(year, 4);
  out.Char(' ');
  out.Decimal(static_cast<unsigned long long>(rest / 3600), 2);
  out.Char(':');
  out.Decimal(static_cast<unsigned long long>(rest / 60 % 60), 2);
  out.Char(':');
  out.Decimal(static_cast<unsigned long long>(rest % 60), 2);
  out.Char('"');
  // Shared objects carry no version resource: the program's and the
  // system's own modules (beside the program or this library, plug-ins
  // below them) are of the build's version, others have none.
  const bool ours = StartsWith(path, g_setup.programFolder) || StartsWith(path, g_setup.libraryFolder);
  Attribute(out, "FileVersion", ours ? g_setup.version : "0.0.0.0");
  Attribute(out, "ProductVersion", ours ? g_setup.version : "0.0.0.0");
  out.Text("/>");
}

// Moves the caller's pointer to the first character that is no lower-case hexadecimal digit, which
// is how Modules finds the '-' between the two addresses. Without any digit it returns 0 and the
// pointer stays put.
unsigned long long ParseHex(const char*& p) {
  unsigned long long value = 0;
  for (;; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      value = value * 16 + static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = value * 16 + static_cast<unsigned>(c - 'a' + 10);
    } else {
      return value;
    }
  }
}

// The modules of the running process, from its memory map: one entry per
// mapped file, from its lowest to its highest mapped address.
void Modules(SafeWriter& out) {
  out.Text("<Modules>");
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    // Static to spare the small signal stack. Sharing them is sound because EnterReport lets just
    // one thread at a time make a report.
    static char line[8192];
    static char current[4096];
    size_t lineUsed = 0;
    uintptr_t base = 0, end = 0;
    current[0] = '\0';
    char chunk[2048];
    bool finished = false;
    while (!finished) {
      const ssize_t n = ::read(fd, chunk, sizeof(chunk));
      if (n <= 0) finished = true;
      // A line may be split between two reads, so characters gather in line until the newline, and
      // lineUsed survives from one chunk to the next. Characters that no longer fit are dropped,
      // but the rest of the line is still consumed.
      for (ssize_t i = 0; i < (n > 0 ? n : 0); ++i) {
        if (chunk[i] != '\n') {
          if (lineUsed < sizeof(line) - 1) line[lineUsed++] = chunk[i];
          continue;
        }
        line[lineUsed] = '\0';
        lineUsed = 0;
        // "start-end perms offset dev inode path"
        const char* p = line;
        const uintptr_t start = ParseHex(p);
        if (*p++ != '-') continue;
        const uintptr_t stop = ParseHex(p);
        // Skips the permissions, offset, device and inode, after which p stands at the path or at
        // the end of the line.
        for (int field = 0; field < 4 && *p != '\0'; ++field) {
          while (*p == ' ') ++p;
          while (*p != ' ' && *p != '\0') ++p;
        }
        while (*p == ' ') ++p;
        // Anonymous memory and entries such as "[heap]" have no file path. They are passed over
        // without ending the current module, so a gap of that kind between two parts of one file
        // does not split it.
        if (*p != '/') continue;
        // Mappings of one file are merged: 1000-2000 followed by 2000-5000 with the same path give
        // base 0x1000 and size 0x4000. A module is written only when the next path appears, which
        // is why the last one is written after the loop.
        if (std::strcmp(p, current) == 0) {
          if (stop > end) end = stop;
          continue;
        }
        if (current[0] != '\0') Module(out, current, base, end - base);
        CopyText(current, sizeof(current), p);
        base = start;
        end = stop;
      }
    }
    if (current[0] != '\0') Module(out, current, base, end - base);
    ::close(fd);
  }
  out.Text("</Modules>");
}

void WriteXmlReport(const _CR_EXCEPTION_INFO& info) {
  if (g_setup.reportPath[0] == '\0') return;
  const int fd = ::open(g_setup.reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  {
    // The inner block ends the writer's life, and so flushes it, before the descriptor is closed.
    SafeWriter out(fd);
    out.Text("<Exception>");
    ExceptionRecord(out, info);
    out.Text("<Processor");
    Attribute(out, "Architecture", ArchitectureText(g_setup.architecture));
    Attribute(out, "Level", LevelText(g_setup.architecture, g_setup.level));
    NumberAttribute(out, "NumberOfProcessors", g_setup.processors);
    out.Text("/><OperatingSystem");
    NumberAttribute(out, "MajorVersion", g_setup.osMajor);
    NumberAttribute(out, "MinorVersion", g_setup.osMinor);
    NumberAttribute(out, "BuildNumber", g_setup.osBuild);
    Attribute(out, "CSDVersion", "");
    out.Text("/>");
    Modules(out);
    out.Text("</Exception>");
  }
  ::close(fd);
}

// --- the handlers -----------------------------------------------------------------

// The thread making a report. Reports are made one at a time: a second
// thread waits until the first is over (which usually ends the process), a
// fault on the reporting thread itself ends the process at once. The crash
// lock cannot serve here, as signal handlers may not take it.
std::atomic<pid_t> g_reportingThread{0};

// False when the calling thread is already making a report.
bool EnterReport() {
  const pid_t self = CurrentThreadId();
  for (;;) {
    pid_t expected = 0;
    // On failure the exchange stores the current holder in expected, and that is how a fault on
    // the reporting thread itself is told from a report on another thread. Waiting in the first
    // case would never end.
    if (g_reportingThread.compare_exchange_strong(expected, self)) return true;
    if (expected == self) return false;
    // One millisecond between tries. Polling is used because a signal handler can neither lock a
    // mutex nor wait on a condition.
    const struct timespec pause = {0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
}

// To be called only after EnterReport returned true. ReportAndExit does not call it, so threads
// that fail meanwhile stay in EnterReport until the process is gone.
void LeaveReport() { g_reportingThread.store(0); }

void Report(_CR_EXCEPTION_INFO& info) {
  if (CCrashHandler* handler = HandlerOfThisProcess()) handler->ExceptionOccurs(&info, 0);
}

// The thread whose report ends the process: its report is bundled by the
// crash reporter and offered at the next start.
std::atomic<pid_t> g_fatalThread{0};

bool FatalReport() { return g_fatalThread.load() == CurrentThreadId(); }

[[noreturn]] void ReportAndExit(_CR_EXCEPTION_INFO& info) {
  if (EnterReport()) {
    // Set before the report, because ExceptionOccurs asks FatalReport whether to leave bundling to
    // the reporter or to show a dialog at once. It is never reset, as this path always ends in
    // _exit.
    g_fatalThread.store(CurrentThreadId());
    Report(info);
  }
  // A write cut short leaves no temporary file behind, as without the
  // handler.
  RemoveTemporaryFiles();
  ::_exit(1);
}

// A report after which the faulting code goes on (by an exception); false
// when the thread was already reporting and nothing was written.
bool ReportAndGoOn(_CR_EXCEPTION_INFO& info) {
  if (!EnterReport()) return false;
  Report(info);
  LeaveReport();
  return true;
}

_CR_EXCEPTION_INFO Request(int32_t type) {
  // Value-initialised, so pointers is null and the codes are 0 unless the caller fills them in.
  // ExceptionOccurs builds pointers of its own when it finds null.
  _CR_EXCEPTION_INFO info{};
  info.size = sizeof(info);
  info.exceptionType = type;
  return info;
}

int32_t SignalType(int signal) {
  switch (signal) {
    case SIGABRT: return kCrashSigAbrt;
    case SIGFPE: return kCrashSigFpe;
    case SIGILL: return kCrashSigIll;
    case SIGINT: return kCrashSigInt;
    case SIGTERM: return kCrashSigTerm;
    default: return kCrashSigSegv;  // SIGSEGV and SIGBUS: a bad memory access
  }
}

// The instruction that faulted, from the signal's context.
void* FaultAddress(const siginfo_t* signalInfo, const ucontext_t* context) {
#if defined(__x86_64__)
  // For a bad memory access si_addr is the address that was touched, not the code that touched it,
  // so the program counter is preferred. si_addr serves where the context is missing or the
  // processor has no branch here.
  if (context != nullptr) return reinterpret_cast<void*>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  if (context != nullptr) return reinterpret_cast<void*>(context->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  if (context != nullptr) return reinterpret_cast<void*>(context->uc_mcontext.pc);
#endif
  return signalInfo != nullptr ? signalInfo->si_addr : nullptr;
}

void OnSignal(int signal, siginfo_t* signalInfo, void* context) {
  _CR_EXCEPTION_INFO info = Request(SignalType(signal));
  // The memory and arithmetic faults carry the signal's record and context.
  EXCEPTION_RECORD record{};
  // The record and the pointers live on this stack frame. That is enough because ReportAndExit
  // does not return.
  EXCEPTION_POINTERS pointers{&record, static_cast<ucontext_t*>(context)};
  if (signalInfo != nullptr && (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE)) {
    record.ExceptionCode = SignalExceptionCode(*signalInfo);
    record.ExceptionAddress = FaultAddress(signalInfo, pointers.ContextRecord);
    record.SignalInfo = signalInfo;
    info.pointers = &pointers;
    // The subcode is kept apart from the exception code because the XML report writes it, and not
    // the record's code, for the SIGFPE type.
    if (signal == SIGFPE) info.fpeSubcode = static_cast<uint32_t>(signalInfo->si_code);
  }
  ReportAndExit(info);
}

// The exception that a handler raised after its report: a terminate that it
// causes (it left a destructor, say) ends the process without a second
// report in place of the first.
thread_local std::exception_ptr t_raisedAfterReport;

void OnTerminate() {
  // current_exception is compared with the kept pointer and not merely tested for one, so an
  // unrelated exception that ends the program later still gets its report.
  if (t_raisedAfterReport != nullptr && std::current_exception() == t_raisedAfterReport) ::_exit(1);
  _CR_EXCEPTION_INFO info = Request(kCrashTerminate);
  ReportAndExit(info);
}

template <class E>
[[noreturn]] void RaiseAfterReport(E e) {
  // The exception is first kept and then rethrown from the kept pointer, so that OnTerminate sees
  // the same exception object and can recognise it. A plain throw would make an object that the
  // comparison could not match.
  t_raisedAfterReport = std::make_exception_ptr(e);
  std::rethrow_exception(t_raisedAfterReport);
}

// A pure virtual call: the object is half built or half destroyed. After
// the report the class library's out-of-memory exception is raised.
void OnPureCall() {
  _CR_EXCEPTION_INFO info = Request(kCrashPureCall);
  // A pure virtual call made while this thread is already writing a report cannot be reported
  // again, and the code that made it cannot go on, so the process ends.
  if (!ReportAndGoOn(info)) ::_exit(1);
  auto* e = new CXMemoryException();
  XSetThreadException(e);
  RaiseAfterReport(e);
}

// An allocation that failed. After the report std::bad_alloc is raised, as
// a new handler must, so that callers who catch it go on as without the
// handler; an allocation failing during the report only raises.
void OnNewFailure() {
  // Per thread, since the report itself may allocate and come back here. The inner failure then
  // skips the report and throws bad_alloc, so the code that made the report can handle it instead
  // of recursing.
  thread_local bool reporting = false;
  if (!reporting) {
    reporting = true;
    _CR_EXCEPTION_INFO info = Request(kCrashNewOperator);
    const bool reported = ReportAndGoOn(info);
    // Cleared before the exception is raised, or this thread would never report a failed
    // allocation again.
    reporting = false;
    if (reported) RaiseAfterReport(std::bad_alloc());
  }
  // Throwing is required here: operator new calls its handler in a loop, so a handler that
  // returned without freeing memory would be called again without end.
  throw std::bad_alloc();
}

void SetSignal(int signal, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_sigaction = OnSignal;
  // SA_ONSTACK moves the handler to the alternate stack on threads that have set one; other
  // threads run it on their normal stack. SA_SIGINFO is what provides the siginfo_t and the
  // context.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, previous);
}

// The pure-call handler of the process: a pure virtual call goes to it, and
// when there is none (or it returns) the call ends the process as the C++
// run time does.
std::atomic<void (*)()> g_pureCallHandler{nullptr};

// Returns the handler that was in force, so that the caller can keep it and put it back, as
// std::set_new_handler does. Null means that none was set.
void (*SetPureCallHandler(void (*handler)()))() { return g_pureCallHandler.exchange(handler); }

// The storage of the pointers that GetExceptionPointers builds.
EXCEPTION_RECORD g_builtRecord;
// Static because the pointers are used after GetExceptionPointers has returned. There is one set
// for the process, kept consistent by the rule of one report at a time.
ucontext_t g_builtContext;
EXCEPTION_POINTERS g_builtPointers;

}  // namespace

// Every pure virtual call of the process arrives here.
extern "C" [[noreturn]] void __cxa_pure_virtual() {
  // OnPureCall leaves by an exception or ends the process, so the lines below are reached with no
  // handler set or with one that returns.
  if (void (*handler)() = g_pureCallHandler.load()) handler();
  static const char message[] = "pure virtual method called\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof(message) - 1);
  std::terminate();
}

const char* CrashExceptionTypeText(int32_t type) {
  switch (type) {
    case kCrashStructured: return "WIN32_STRUCTURED_EXCEPTION";
    case kCrashTerminate: return "CPP_TERMINATE_CALL";
    case kCrashUnexpected: return "CPP_UNEXPECTED_CALL";
    case kCrashPureCall: return "CPP_PURE_CALL";
    case kCrashNewOperator: return "CPP_NEW_OPERATOR_ERROR";
    case kCrashInvalidParameter: return "INVALID_PARAMETER";
    case kCrashSigAbrt: return "SIGABRT";
    case kCrashSigFpe: return "SIGFPE";
    case kCrashSigIll: return "SIGILL";
    case kCrashSigInt: return "SIGINT";
    case kCrashSigSegv: return "SIGSEGV";
    case kCrashSigTerm: return "SIGTERM";
    default: return "UNKNOWN";
  }
}

// --- CCrashHandler ----------------------------------------------------------------

CCrashHandler::CCrashHandler(Callback callback, const wchar_t* recipient, const wchar_t* subject, unsigned flags) {
  const std::lock_guard<std::recursive_mutex> lock(CrashLock());
  m_processId = static_cast<int32_t>(::getpid());
  // The order matters: the handler is published and its paths prepared before the hooks go in, so
  // that a hook that fires finds both. The previous-handler fields are cleared before
  // SetProcessCPPExceptionHandlers fills them, and RenderFileList needs the paths from
  // PrepareReport.
  g_handler.store(this);
  g_handlerProcess.store(::getpid());
  PrepareReport();
  InitPrevCPPExceptionHandlerPointers();
  SetProcessCPPExceptionHandlers();
  SetThreadCPPExceptionHandlers();
  m_callback = callback;
  SetText(recipient, subject);
  m_flags = flags;
  RenderFileList();
  // Last, so that a helper running means the process is covered.
  CrashReporterStart();
}

// m_processInstalled is left out of the list, as it tells the destructor to put the handlers back
// and that duty stays with the source. The rendered file list is not copied either.
CCrashHandler::CCrashHandler(const CCrashHandler& other)
    : m_previousPureCall(other.m_previousPureCall),
      m_previousNew(other.m_previousNew),
      m_previousAbort(other.m_previousAbort),
      m_previousInterrupt(other.m_previousInterrupt),
      m_previousTerminate(other.m_previousTerminate),
      m_callback(other.m_callback),
      m_processId(other.m_processId),
      m_fileList(other.m_fileList),
      m_fileMap(other.m_fileMap),
      m_recipient(other.m_recipient),
      m_subject(other.m_subject),
      m_flags(other.m_flags) {}

CCrashHandler::~CCrashHandler() {
  const std::lock_guard<std::recursive_mutex> lock(CrashLock());
  // A copy installed nothing and so puts nothing back.
  if (m_processInstalled) {
    UnSetProcessCPPExceptionHandlers();
    UnSetThreadCPPExceptionHandlers();
    CrashReporterStop();
  }
  // Destroying a copy must not withdraw the installed handler, hence the comparison with this.
  if (g_handler.load() == this) g_handler.store(nullptr);
}

void CCrashHandler::SetText(const wchar_t* recipient, const wchar_t* subject) {
  m_recipient = recipient != nullptr ? recipient : L"";
  m_subject = subject != nullptr ? subject : L"";
}

void CCrashHandler::AddFiles(const CXArray<CXTString<wchar_t>>& files) {
  // The new list replaces the old one. Empty names and files that do not exist now are left out,
  // and the list is rendered again because a crash report reads m_renderedFiles and not the map.
  m_fileMap.Clear();
  m_fileList.RemoveAll(false);
  for (int i = 0; i < files.GetSize(); ++i) {
    if (files[i].IsEmpty() || !fileExists(files[i])) continue;
    m_fileMap.Insert(files[i], CXTString<wchar_t>(L"File to debug"));
    m_fileList.Add(files[i]);
  }
  RenderFileList();
}

// Builds the list for the reporter ahead of time, as paths one after another, each closed by a
// zero byte. "/d/a.txt", "/d/a.xml" and one added file "/h/x.cfg" give three times 9, or 27 bytes.
// The stack and report files always come first and are skipped if they were also added by hand.
void CCrashHandler::RenderFileList() {
  std::string text;
  text.append(g_setup.stackPath).push_back('\0');
  text.append(g_setup.reportPath).push_back('\0');
  for (unsigned int pos = m_fileMap.GetFirst(); pos != kHashEndPosition;) {
    CXTString<wchar_t> description;
    const std::string path = xHostPath(m_fileMap.GetNext(pos, description));
    if (path.empty() || path == g_setup.stackPath || path == g_setup.reportPath) continue;
    text.append(path).push_back('\0');
  }
  // The text is completed in a local string and swapped in at the end, so all allocation is done
  // before the member changes.
  m_renderedFiles.swap(text);
}

void CCrashHandler::InitPrevCPPExceptionHandlerPointers() {
  m_previousPureCall = nullptr;
  m_previousNew = nullptr;
  m_previousAbort = {};
  m_previousInterrupt = {};
  m_previousTerminate = {};
  m_processInstalled = false;
}

void CCrashHandler::SetProcessCPPExceptionHandlers() {
  m_previousPureCall = SetPureCallHandler(OnPureCall);
  m_previousNew = std::set_new_handler(OnNewFailure);
  SetSignal(SIGABRT, &m_previousAbort);
  SetSignal(SIGINT, &m_previousInterrupt);
  SetSignal(SIGTERM, &m_previousTerminate);
  m_processInstalled = true;
}

void CCrashHandler::UnSetProcessCPPExceptionHandlers() {
  if (!m_processInstalled) return;
  SetPureCallHandler(m_previousPureCall);
  std::set_new_handler(m_previousNew);
  ::sigaction(SIGABRT, &m_previousAbort, nullptr);
  ::sigaction(SIGINT, &m_previousInterrupt, nullptr);
  ::sigaction(SIGTERM, &m_previousTerminate, nullptr);
  m_processInstalled = false;
}

// Covers the calling thread and returns 1, or 0 when it is covered already. It works on the caller
// only, since a signal stack can be set just by the thread that uses it.
int CCrashHandler::SetThreadCPPExceptionHandlers() {
  const std::lock_guard<std::recursive_mutex> lock(CrashLock());
  auto& registry = ThreadRegistry();
  const pid_t thread = CurrentThreadId();
  if (registry.count(thread) != 0) return 0;
  ThreadHandlers entry;
  // The report runs on its own stack, so a stack overflow can still report.
  entry.stack = new char[kAltStackSize];
  stack_t stack {};
  stack.ss_sp = entry.stack;
  stack.ss_size = kAltStackSize;
  ::sigaltstack(&stack, &entry.previousStack);
  entry.previousTerminate = std::set_terminate(OnTerminate);
  for (size_t i = 0; i < kThreadSignalCount; ++i) SetSignal(kThreadSignals[i], &entry.previousSignals[i]);
  // Only the first covered thread's earlier handlers are the real ones.
  if (!registry.empty()) {
    // For a later thread the calls above returned this handler's own functions as the previous
    // ones. Restoring those would leave the hooks in place, so the first entry's values are
    // copied; every entry thus holds the real ones, whichever thread leaves last.
    const ThreadHandlers& first = registry.begin()->second;
    entry.previousTerminate = first.previousTerminate;
    std::memcpy(entry.previousSignals, first.previousSignals, sizeof(entry.previousSignals));
  }
  registry.emplace(thread, entry);
  return 1;
}

int CCrashHandler::UnSetThreadCPPExceptionHandlers() {
  const std::lock_guard<std::recursive_mutex> lock(CrashLock());
  auto& registry = ThreadRegistry();
  const auto found = registry.find(CurrentThreadId());
  if (found == registry.end()) return 0;
  ThreadHandlers& entry = found->second;
  // With threads A and B covered, A leaving finds two entries and keeps the handlers in force; B
  // then finds one and restores them from its own copy of A's saved values.
  if (registry.size() == 1) {
    std::set_terminate(entry.previousTerminate);
    for (size_t i = 0; i < kThreadSignalCount; ++i) ::sigaction(kThreadSignals[i], &entry.previousSignals[i], nullptr);
  }
  ::sigaltstack(&entry.previousStack, nullptr);
  // Freed only after the earlier stack is back in force; the other way round a signal could arrive
  // on freed memory.
  delete[] entry.stack;
  registry.erase(found);
  return 1;
}

// Must not be inlined: the return address of its own frame is what stands for the exception
// address, namely the place in the caller.
__attribute__((noinline)) void CCrashHandler::GetExceptionPointers(unsigned long code, EXCEPTION_POINTERS** out) {
  g_builtRecord = EXCEPTION_RECORD{};
  g_builtRecord.ExceptionCode = static_cast<uint32_t>(code);
  g_builtRecord.ExceptionAddress = __builtin_extract_return_addr(__builtin_return_address(0));
  ::getcontext(&g_builtContext);
  g_builtPointers.ExceptionRecord = &g_builtRecord;
  g_builtPointers.ContextRecord = &g_builtContext;
  *out = &g_builtPointers;
}

void CCrashHandler::ExceptionOccurs(_CR_EXCEPTION_INFO* info, unsigned flags) {
  const bool builtPointers = info->pointers == nullptr;
  if (builtPointers) GetExceptionPointers(info->exceptionCode, &info->pointers);
  // Non-zero flags replace the stored ones for later reports too; 0, which the hooks pass, keeps
  // them.
  if (flags != 0) m_flags = flags;
  // Records the decision before anything is written. The force flag skips the callback, a missing
  // callback counts as consent, and otherwise a result of 0 suppresses the report.
  m_reportWritten = (m_flags & CRASH_FLAG_FORCE) != 0 || m_callback == nullptr || m_callback(this) != 0;
  if (m_reportWritten) {
    // Noted in m_flags so that the reporter's request and the mail text, which adds
    // kNoPointersNote, both learn that the pointers were made here.
    if (builtPointers) m_flags |= CRASH_FLAG_NO_POINTERS;
    WriteXmlReport(*info);
    // The stacks of every thread; after a fatal crash the reporter also
    // bundles the report, which the next start offers, as nothing more may
    // run here.
    CrashReporterRequest request;
    request.thread = CurrentThreadId();
    request.flags = m_flags;
    request.bundle = FatalReport();
    request.stackPath = g_setup.stackPath;
    request.folder = g_setup.folder;
    request.markerPath = g_setup.markerPath;
    // The list rendered earlier is handed over as it is; walking m_fileMap here would allocate
    // strings inside a signal handler.
    request.files = m_renderedFiles.data();
    request.filesBytes = m_renderedFiles.size();
    CrashReporterRun(request);
    // The dialog and the mail are for a process that can go on. After a fatal report they wait for
    // OfferLastReport at a later start.
    if (!request.bundle) {
      m_lastBundle = ErrorReportKeepLast(*this);
      if (!m_lastBundle.IsEmpty()) {
        const bool mailed = GetMode() == CRASH_MODE_DEBUG_REPORT ? GenerateErrorReport(info, m_lastBundle, m_flags)
                                                                 : GenerateFilesErrorReport(info, m_lastBundle, m_flags);
        // An empty m_lastBundle means that nothing is left to send; after a refusal or a failed
        // mailing it still names the bundle.
        if (mailed) m_lastBundle.Empty();
      }
    }
  }
  // The built pointers lead to static storage that the next report overwrites, so the caller's
  // structure must not keep them.
  if (builtPointers) info->pointers = nullptr;
}

namespace {

const wchar_t kNoPointersNote[] = L"No exceptions pointers. Report might be generated at startup.\r\n\r\n";
const wchar_t kUnsentTitle[] = L"Crash report manual sending";
const wchar_t kUnsentText[] =
    L"Crash report has not been sent, probably because there is no default messaging client. You can send us "
    L"this report <a href=\"%s\">which has been saved here</a> to <b>%s</b>.<br><br>Thanks for helping us to "
    L"improve our software!";

CXTString<wchar_t> SupportAddress() { return xCrashSupportAddress(); }

}  // namespace

int CCrashHandler::AskUser(const CXTString<wchar_t>& bundle, unsigned flags, CXTString<wchar_t>& address,
                           CXTString<wchar_t>& description) {
  CrashDialogRequest request;
  request.flags = flags;
  request.bundle = bundle;
  for (unsigned int pos = m_fileMap.GetFirst(); pos != kHashEndPosition;) {
    CXTString<wchar_t> text;
    const CXTString<wchar_t> path = m_fileMap.GetNext(pos, text);
    request.files.push_back({path, text});
  }
  request.supportAddress = SupportAddress();
  const CrashDialogAnswer answer = xShowCrashDialog(request);
  // Kept in a member because the callers only return whether the report was mailed, while
  // OfferLastReport needs to know whether the user answered.
  m_lastDialogResult = answer.result;
  address = answer.address;
  description = answer.description;
  return answer.result;
}

void CCrashHandler::NotifyUnsent(const CXTString<wchar_t>& target) {
  CXTString<wchar_t> text;
  text.Format(kUnsentText, static_cast<const wchar_t*>(target), static_cast<const wchar_t*>(SupportAddress()));
  xShowCrashNotification(kUnsentTitle, text);
}

// Returns true only when the report was mailed. A user who declines, with any answer other than 1,
// gets no notice; a failed mailing shows one that links to the bundle.
bool CCrashHandler::GenerateErrorReport(_CR_EXCEPTION_INFO*, const CXTString<wchar_t>& bundle, unsigned flags) {
  CXTString<wchar_t> address, description;
  if (AskUser(bundle, flags, address, description) != 1) return false;
  if (flags & CRASH_FLAG_NO_POINTERS) description += kNoPointersNote;
  if (MailReport(bundle, address, description) != 0) return true;
  NotifyUnsent(CXTString<wchar_t>(L"explore:") + bundle);
  return false;
}

bool CCrashHandler::GenerateFilesErrorReport(_CR_EXCEPTION_INFO*, const CXTString<wchar_t>& bundle, unsigned flags) {
  CXTString<wchar_t> address, typed;
  if (AskUser(bundle, flags, address, typed) != 1) return false;
  // The mail body is made from the product information and the file list; what the user typed in
  // the dialog is not part of it.
  CXTString<wchar_t> description = GetProductInformation(CXTString<wchar_t>());
  if (m_fileList.GetSize() > 0) {
    if (flags & CRASH_FLAG_NO_POINTERS) description += kNoPointersNote;
    description += L"File(s):";
    for (int i = 0; i < m_fileList.GetSize(); ++i) {
      description += L"\r\n";
      description += m_fileList[i];
    }
  }
  if (MailReport(bundle, address, description) != 0) return true;
  SaveReport(bundle);
  NotifyUnsent(bundle);
  return false;
}

int CCrashHandler::MailReport(const wchar_t* bundle, const wchar_t* senderAddress, const wchar_t* body) {
  // The leading :: picks the free function. Inside the class the plain name would find this member
  // instead.
  return ::MailReport(*this, bundle, senderAddress, body, SupportAddress(), xFromHostName(QorlToolsVersion()));
}

int CCrashHandler::SaveReport(const wchar_t* bundle) {
  const CXTString<wchar_t> path(bundle);
  CXTString<wchar_t> name;
  name.Format(L"Report %s (to send at %s).zip", static_cast<const wchar_t*>(fileStripPath(path, true)),
              static_cast<const wchar_t*>(SupportAddress()));
  CXTString<wchar_t> chosen;
  // A cancelled choice or an empty name saves nothing and returns 0.
  if (!xChooseCrashSaveTarget(fileStripName(path) + name, chosen) || chosen.IsEmpty()) return 0;
  ::SaveReport(path, chosen);
  return 1;
}

void CCrashHandler::OfferLastReport() {
  // The marker file at this path says that an earlier process left a report to offer; without it
  // there is nothing to do.
  const int fd = ::open(g_setup.markerPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char bytes[64 * 1024];
  size_t size = 0;
  // Reads until the end of the file, an error or a full buffer. A short read only advances size,
  // and the next one continues behind it.
  for (ssize_t n; size < sizeof bytes && (n = ::read(fd, bytes + size, sizeof bytes - size)) > 0;) size += size_t(n);
  ::close(fd);
  unsigned flags = 0;
  CXTString<wchar_t> bundle;
  CXStringArrayW files;
  // A marker that cannot be parsed, or whose bundle is gone, can never lead to an offer, so it is
  // removed and not tried at each start.
  if (!CrashParseReportMarker(bytes, size, flags, bundle, files) || !fileExists(bundle)) {
    ::unlink(g_setup.markerPath);
    return;
  }
  // The report's files as the crash left them.
  const CXTString<wchar_t> stacks = xFromHostName(g_setup.stackPath);
  const CXTString<wchar_t> log = xFromHostName(g_setup.reportPath);
  m_fileMap.Clear();
  m_fileList.RemoveAll(false);
  for (int i = 0; i < files.GetSize(); ++i) {
    if (files[i] == stacks) {
      m_fileMap.Insert(files[i], CXTString<wchar_t>(L"Crash dump"));
    } else if (files[i] == log) {
      m_fileMap.Insert(files[i], CXTString<wchar_t>(L"Crash log"));
    } else {
      m_fileMap.Insert(files[i], CXTString<wchar_t>(L"File to debug"));
      m_fileList.Add(files[i]);
    }
  }
  // A program that has not opened its display yet shows the offer on it.
  const char* name = std::getenv("DISPLAY");
  // True only when the display was opened here, so a display that the program had open already is
  // not closed below.
  const bool opened = !IsDisplayOpen() && name != nullptr && *name != '\0' && OpenDisplay(name);
  _CR_EXCEPTION_INFO info = Request(kCrashStructured);
  // Set before the dialog so that the test below sees this run's outcome: if it is still -1, the
  // marker stays and the report is offered again at the next start.
  m_lastDialogResult = -1;
  if ((flags & 0xFFu) == CRASH_MODE_DEBUG_REPORT)
    GenerateErrorReport(&info, bundle, flags);
  else
    GenerateFilesErrorReport(&info, bundle, flags);
  if (opened) CloseDisplay();
  if (m_lastDialogResult != -1) ::unlink(g_setup.markerPath);
  // The lists held the files of the earlier crash. They are emptied and rendered again so that a
  // report of the present run does not carry them.
  m_fileMap.Clear();
  m_fileList.RemoveAll(false);
  RenderFileList();
}

// --- free functions ---------------------------------------------------------------

void CrashInstall(CCrashHandler::Callback callback, const wchar_t* recipient, const wchar_t* subject, unsigned flags) {
  const std::lock_guard<std::recursive_mutex> lock(CrashLock());
  // A second call only changes the settings of the installed handler; the hooks stay as they are
  // and the last report is not offered again.
  if (CCrashHandler* handler = HandlerOfThisProcess()) {
    handler->SetFlags(flags);
    handler->SetCallback(callback);
    handler->SetText(recipient, subject);
    return;
  }
  (new CCrashHandler(callback, recipient, subject, flags))->OfferLastReport();
}

void CrashUninstall() {
  const std::lock_guard<std::recursive_mutex> lock(CrashLock());
  // In a forked child this deletes nothing, since the inherited handler belongs to the parent;
  // only the pointer below is dropped.
  delete HandlerOfThisProcess();
  g_handler.store(nullptr);
}

void CrashThreadInstall() {
  const std::lock_guard<std::recursive_mutex> lock(CrashLock());
  if (CCrashHandler* handler = HandlerOfThisProcess()) handler->SetThreadCPPExceptionHandlers();
}

void CrashThreadUninstall() {
  // Call it on the covered thread itself and before CrashUninstall. Once the handler is gone the
  // call does nothing, and the thread's signal stack and registry entry remain.
  const std::lock_guard<std::recursive_mutex> lock(CrashLock());
  if (CCrashHandler* handler = HandlerOfThisProcess()) handler->UnSetThreadCPPExceptionHandlers();
}

CCrashHandler* CrashGetHandler() {
  const std::lock_guard<std::recursive_mutex> lock(CrashLock());
  return HandlerOfThisProcess();
}

namespace {

// A report asked for without a crash: bundled and offered by
// ExceptionOccurs.
void GenerateReport(CCrashHandler& handler, EXCEPTION_POINTERS* pointers, unsigned flags) {
  _CR_EXCEPTION_INFO info = Request(kCrashStructured);
  info.pointers = pointers;
  // Does nothing when called from within a report on the same thread, for example by the callback;
  // a report on another thread is waited for.
  if (!EnterReport()) return;
  handler.ExceptionOccurs(&info, flags);
  LeaveReport();
}

}  // namespace

void CrashGenerateErrorReport(EXCEPTION_POINTERS* pointers, bool force) {
  const std::lock_guard<std::recursive_mutex> lock(CrashLock());
  if (CCrashHandler* handler = HandlerOfThisProcess())
    GenerateReport(*handler, pointers, CRASH_MODE_DEBUG_REPORT | (force ? CRASH_FLAG_FORCE : 0u));
}

void CrashGenerateFilesErrorReport(const CXArray<CXTString<wchar_t>>& files, EXCEPTION_POINTERS* pointers,
                                   bool force) {
  const std::lock_guard<std::recursive_mutex> lock(CrashLock());
  CCrashHandler* handler = HandlerOfThisProcess();
  if (handler == nullptr) return;
  // Done before the report, as it renders the list that the reporter bundles. The files stay
  // attached to later reports until they are replaced.
  handler->AddFiles(files);
  GenerateReport(*handler, pointers, CRASH_MODE_FILE_REPORT | (force ? CRASH_FLAG_FORCE : 0u));
}
