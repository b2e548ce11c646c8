// The crash handler of a process: fatal signals, std::terminate, pure
// virtual calls and failed allocations become an error report in the
// user's data folder of the product: an XML description, the stacks of
// every thread and a zip bundle of them with the files of the handler's
// map. The XML report is written from the handler itself, with nothing but
// write(2) on buffers prepared at installation; the stacks and, after a
// fatal crash, the bundle come from the crash reporter, a helper process
// forked at installation (crash_reporter.h). After a signal or a terminate
// the process ends with code 1 and the next installation offers the report;
// a report made without a crash is offered at once.
#pragma once

#include <ucontext.h>

#include <csignal>
#include <cstdint>
#include <new>
#include <string>

#include "qorltools/runtime/hash_map.h"
#include "qorltools/runtime/xarray.h"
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

// What a fault leaves for its report: the exception code (the code of the
// fault's kind, 0 when there was no fault), the address of the faulting
// instruction and, for a signal, what the signal delivered.
struct EXCEPTION_RECORD {
  uint32_t ExceptionCode;
  uint32_t ExceptionFlags;
  void* ExceptionAddress;
  const siginfo_t* SignalInfo;
};

// The record and the processor context of the thread at the fault (the
// signal's context, or the one captured when the report was asked for).
struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  ucontext_t* ContextRecord;
};

// One report request; producers zero it before filling it.
struct _CR_EXCEPTION_INFO {
  uint16_t size;
  EXCEPTION_POINTERS* pointers;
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
  using FileMap = CHashMap<CXTString<wchar_t>, const CXTString<wchar_t>&, CXTString<wchar_t>>;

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

  // Whether the last ExceptionOccurs wrote a report.
  bool ReportWritten() const { return m_reportWritten; }
  // The bundle of the last report made without a crash ("" when none was
  // made or it was mailed and deleted).
  const CXTString<wchar_t>& GetLastBundle() const { return m_lastBundle; }

  // The report a crash left for the next start: when there is one and its
  // bundle exists, it is offered (the dialogs of a report, then the mail or
  // the notification of where the bundle is). Once the user has seen the
  // offer it is not made again; without a display or a user it waits for
  // a start that has one.
  void OfferLastReport();

  static unsigned long long GetFileSizeLimit() { return 0x600000ull; }

  // Empties the file map and the file list, then enters each given path that
  // exists, in order, as a "File to debug"; missing paths are skipped.
  void AddFiles(const CXArray<CXTString<wchar_t>>& files);
  // Full path to description: the files of the next bundle.
  const FileMap& GetFileMap() const { return m_fileMap; }
  FileMap& GetFileMap() { return m_fileMap; }
  // The existing files given to AddFiles, in the order given.
  const CXArray<CXTString<wchar_t>>& GetFileList() const { return m_fileList; }

  // The report: asks the callback (unless forced) and writes the XML report.
  // With flags 0 the stored flags apply. A request without exception
  // pointers gets pointers built here (see GetExceptionPointers), which are
  // gone again when the call returns. Safe to call from a signal handler.
  void ExceptionOccurs(_CR_EXCEPTION_INFO* info, unsigned flags);

  // Covers the calling thread; 0 when it was already covered.
  int SetThreadCPPExceptionHandlers();
  // Ends the calling thread's cover; 0 when it had none.
  int UnSetThreadCPPExceptionHandlers();

 protected:
  // Pointers for a report made without a fault: a record with the given code,
  // the address this call returns to and no flags, and the processor context
  // captured here. They live in storage of the report (no allocation, so a
  // signal handler may ask for them) and stay valid until the next call.
  void GetExceptionPointers(unsigned long code, EXCEPTION_POINTERS** out);

  void SetProcessCPPExceptionHandlers();
  void UnSetProcessCPPExceptionHandlers();
  void InitPrevCPPExceptionHandlerPointers();

  // The crash dialog on the bundle, then the mail; true when the mail
  // client took it. Otherwise, after "&Send Email", a notification says
  // where the bundle is.
  bool GenerateErrorReport(_CR_EXCEPTION_INFO* info, const CXTString<wchar_t>& bundle, unsigned flags);
  // The same for a files report, whose mail lists the files; a bundle not
  // mailed is first offered to be saved elsewhere.
  bool GenerateFilesErrorReport(_CR_EXCEPTION_INFO* info, const CXTString<wchar_t>& bundle, unsigned flags);
  // Non-zero when the mail client took the bundle (which is then deleted).
  int MailReport(const wchar_t* bundle, const wchar_t* senderAddress, const wchar_t* body);
  // Asks where the bundle goes and moves it there; 0 on cancel.
  int SaveReport(const wchar_t* bundle);

 private:
  // The paths of the next bundle, NUL-separated, for the crash reporter.
  void RenderFileList();
  // The crash dialog's answer, -1 when it could not be shown.
  int AskUser(const CXTString<wchar_t>& bundle, unsigned flags, CXTString<wchar_t>& address,
              CXTString<wchar_t>& description);
  void NotifyUnsent(const CXTString<wchar_t>& target);

  using PureCallHandler = void (*)();

  PureCallHandler m_previousPureCall = nullptr;
  std::new_handler m_previousNew = nullptr;
  struct sigaction m_previousAbort {};
  struct sigaction m_previousInterrupt {};
  struct sigaction m_previousTerminate {};
  Callback m_callback = nullptr;
  int32_t m_processId = 0;
  CXArray<CXTString<wchar_t>> m_fileList;
  FileMap m_fileMap{23};
  CXTString<wchar_t> m_recipient;
  CXTString<wchar_t> m_subject;
  unsigned m_flags = 0;
  bool m_processInstalled = false;
  bool m_reportWritten = false;
  int m_lastDialogResult = -1;
  CXTString<wchar_t> m_lastBundle;
  std::string m_renderedFiles;
};

void CrashInstall(CCrashHandler::Callback callback, const wchar_t* recipient, const wchar_t* subject, unsigned flags);
void CrashUninstall();
void CrashThreadInstall();
void CrashThreadUninstall();
CCrashHandler* CrashGetHandler();
// A report without a crash (type 0; pointers may be null); the process goes
// on. The report is bundled, kept in the user's data folder, its path
// logged, and offered to the user.
void CrashGenerateErrorReport(EXCEPTION_POINTERS* pointers, bool force);
// A files report: the existing files among the given ones go into the
// handler's file map (AddFiles), then a type-0 report is made in the files
// mode and bundled with them, kept and logged as above.
void CrashGenerateFilesErrorReport(const CXArray<CXTString<wchar_t>>& files, EXCEPTION_POINTERS* pointers, bool force);
