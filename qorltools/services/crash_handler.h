// The crash handler of a process: fatal signals and std::terminate become an
// XML crash report in the user's data folder of the product. The report is
// written from the signal handler itself, with nothing but write(2) on
// buffers prepared at installation, and the process then ends with code 1.
#pragma once

#include <csignal>
#include <cstdint>

#include "qorltools/runtime/xstring.h"

enum _HandlerCrashMode : unsigned {
  CRASH_MODE_DEBUG_REPORT = 1,
  CRASH_MODE_FILE_REPORT = 2,
};

constexpr unsigned CRASH_FLAG_EXIT = 0x100;
constexpr unsigned CRASH_FLAG_NO_POINTERS = 0x200;
constexpr unsigned CRASH_FLAG_FORCE = 0x400;

// Exception types of a report request.
enum CrashExceptionType : int32_t {
  kCrashStructured = 0,
  kCrashTerminate = 1,
  kCrashUnexpected = 2,
  kCrashPureCall = 3,
  kCrashNewOperator = 4,
  kCrashInvalidParameter = 6,
  kCrashSigAbrt = 7,
  kCrashSigFpe = 8,
  kCrashSigIll = 9,
  kCrashSigInt = 10,
  kCrashSigSegv = 11,
  kCrashSigTerm = 12,
};

// One report request. On this platform the exception pointers are the
// signal's information (null for reports without a signal).
struct _CR_EXCEPTION_INFO {
  uint16_t size;
  const siginfo_t* pointers;
  int32_t exceptionType;
  uint32_t exceptionCode;
  uint32_t fpeSubcode;
  const wchar_t* expression;
  const wchar_t* function;
  const wchar_t* file;
  uint32_t line;
  uint32_t reserved;
};

// The report text of an exception type ("UNKNOWN" for unknown codes).
const char* CrashExceptionTypeText(int32_t type);

class CCrashHandler {
 public:
  using Callback = int (*)(CCrashHandler*);

  CCrashHandler(Callback callback = nullptr, const wchar_t* recipient = nullptr, const wchar_t* subject = nullptr,
                unsigned flags = CRASH_MODE_DEBUG_REPORT | CRASH_FLAG_EXIT);
  CCrashHandler(const CCrashHandler& other);
  CCrashHandler& operator=(const CCrashHandler&) = delete;
  virtual ~CCrashHandler();

  void SetCallback(Callback callback) { m_callback = callback; }
  void SetText(const wchar_t* recipient, const wchar_t* subject);
  void SetFlags(unsigned flags) { m_flags = flags; }
  unsigned GetFlags() const { return m_flags & 0xFF00u; }
  _HandlerCrashMode GetMode() const { return static_cast<_HandlerCrashMode>(m_flags & 0xFFu); }
  const CXTString<wchar_t>& GetRecipient() const { return m_recipient; }
  const CXTString<wchar_t>& GetSubject() const { return m_subject; }

  static unsigned long long GetFileSizeLimit() { return 0x600000ull; }

  // The report: asks the callback (unless forced) and writes the XML report.
  // With flags 0 the stored flags apply. Safe to call from a signal handler.
  void ExceptionOccurs(_CR_EXCEPTION_INFO* info, unsigned flags);

  // Covers the calling thread; 0 when it was already covered.
  int SetThreadCPPExceptionHandlers();
  // Ends the calling thread's cover; 0 when it had none.
  int UnSetThreadCPPExceptionHandlers();

 protected:
  void SetProcessCPPExceptionHandlers();
  void UnSetProcessCPPExceptionHandlers();
  void InitPrevCPPExceptionHandlerPointers();

 private:
  Callback m_callback = nullptr;
  int32_t m_processId = 0;
  CXTString<wchar_t> m_recipient;
  CXTString<wchar_t> m_subject;
  unsigned m_flags = 0;
  struct sigaction m_previousAbort {};
  bool m_processInstalled = false;
};

void CrashInstall(CCrashHandler::Callback callback, const wchar_t* recipient, const wchar_t* subject, unsigned flags);
void CrashUninstall();
void CrashThreadInstall();
void CrashThreadUninstall();
CCrashHandler* CrashGetHandler();
// A report without a crash (type 0, no signal); the process goes on.
void CrashGenerateErrorReport(const siginfo_t* pointers, bool force);
