// The crash handler: forked children crash on purpose and the test reads
// the XML report each one leaves behind.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>

#include "qorltools/runtime/xexception.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/runtime/crash_dialog_hook.h"
#include "qorltools/files/replacing_file.h"
#include "qorltools/services/crash_handler.h"

// A virtual call made while the base part is being built or destroyed
// reaches the pure function. The volatile pointer keeps the compiler from
// knowing the object's type; outside the unnamed namespace the classes are
// not known whole, so the call is not bound to the one override.
struct PureCallProbeBase {
  explicit PureCallProbeBase(bool early) {
    if (early) Call();
  }
  virtual ~PureCallProbeBase() { Call(); }
  void Call() {
    PureCallProbeBase* volatile self = this;
    self->Pure();
  }
  virtual void Pure() = 0;
};
struct PureCallProbe : PureCallProbeBase {
  explicit PureCallProbe(bool early = false) : PureCallProbeBase(early) {}
  void Pure() override {}
};

namespace {

std::string ReportPath() {
  const XCW2A path(GetUserApplicationDataPath(nullptr) + GetInternalProductName() + L".xml", xEncodingUtf8);
  return std::string(path);
}

std::string ReadReport() {
  std::ifstream in(ReportPath(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int ReturnZero(CCrashHandler*) { return 0; }

// Runs body in a child with the handler installed; returns the child's exit
// status (-1 when it did not exit normally).
template <typename Body>
int RunCrashingChild(Body body, CCrashHandler::Callback callback = nullptr) {
  std::remove(ReportPath().c_str());
  const pid_t child = ::fork();
  if (child == 0) {
    // A report a crash left is offered only to a user: none here.
    ::unsetenv("DISPLAY");
    CrashInstall(callback, nullptr, nullptr, CRASH_MODE_DEBUG_REPORT | CRASH_FLAG_EXIT);
    // Nothing may leave the child for the test program's own handlers.
    try {
      body();
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}


void RaiseSegv() { std::raise(SIGSEGV); }
void RaiseFpe() { std::raise(SIGFPE); }
void RaiseAbort() { std::abort(); }
void RaiseIll() { std::raise(SIGILL); }
void RaiseBus() { std::raise(SIGBUS); }
void Terminate() { std::terminate(); }
void RaiseInt() { std::raise(SIGINT); }
void RaiseTerm() { std::raise(SIGTERM); }

// From a destructor: the exception raised after the report cannot leave it.
void PureCallInDestructor() { delete new PureCallProbe(); }

void NewFailure() {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator refuses huge requests by itself: call what a
  // failed allocation calls.
  std::get_new_handler()();
#else
  volatile size_t huge = size_t{1} << 62;
  char* volatile block = new char[huge];
  delete[] block;
#endif
}

void TerminateOnThread() {
  std::thread worker([] {
    CrashThreadInstall();
    std::terminate();
  });
  worker.join();
}

struct CrashCase {
  const char* name;
  void (*body)();
  const char* record;
};

class CrashReportTest : public ::testing::Test {
 protected:
  // Each test program gets its own data folder: tests run side by side. It
  // goes when the program's tests are done (forked children never get there).
  static const std::string& Folder() {
    static const std::string folder = [] {
      std::string path = ::testing::TempDir() + "crash_" + std::to_string(::getpid());
      ::setenv("XDG_DATA_HOME", path.c_str(), 1);
      // The reports the crashes leave are offered to no user here.
      ::unsetenv("DISPLAY");
      return path;
    }();
    return folder;
  }
  void SetUp() override {
    Folder();
    GetUserApplicationDataPath(nullptr);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
  }
};

TEST_F(CrashReportTest, EachProducerLeavesItsReportAndExitsWithOne) {
  const std::string module = [] {
    char path[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return std::string(path, n > 0 ? static_cast<size_t>(n) : 0);
  }();
  const CrashCase cases[] = {
      {"segv", RaiseSegv, "ExceptionType=\"SIGSEGV\"/>"},
      {"fpe", RaiseFpe, "ExceptionType=\"SIGFPE\" ExceptionCode=\"0xfffffffa\"/>"},
      {"abort", RaiseAbort, "ExceptionType=\"SIGABRT\"/>"},
      {"ill", RaiseIll, "ExceptionType=\"SIGILL\"/>"},
      {"bus", RaiseBus, "ExceptionType=\"SIGSEGV\"/>"},
      {"int", RaiseInt, "ExceptionType=\"SIGINT\"/>"},
      {"term", RaiseTerm, "ExceptionType=\"SIGTERM\"/>"},
      {"pure call", PureCallInDestructor, "ExceptionType=\"CPP_PURE_CALL\"/>"},
      {"terminate", Terminate, "ExceptionType=\"CPP_TERMINATE_CALL\"/>"},
      {"thread terminate", TerminateOnThread, "ExceptionType=\"CPP_TERMINATE_CALL\"/>"},
  };
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunCrashingChild(c.body), 1);
    const std::string report = ReadReport();
    EXPECT_EQ(report.rfind("<Exception><ExceptionRecord ModuleName=\"" + module + "\" " + c.record +
                               "<Processor Architecture=\"",
                           0),
              0u)
        << report;
    EXPECT_NE(report.find("\"/><OperatingSystem MajorVersion=\""), std::string::npos);
    EXPECT_NE(report.find("<Modules><Module FullPath=\"" + module + "\" BaseAddress=\"0x"), std::string::npos);
    EXPECT_NE(report.find("FileVersion=\"0.0.0.0\" ProductVersion=\"0.0.0.0\"/>"), std::string::npos);
    const std::string tail = "/></Modules></Exception>";
    EXPECT_TRUE(report.size() > tail.size() && report.compare(report.size() - tail.size(), tail.size(), tail) == 0);
  }
}

// A crash that ends the process leaves its bundle (the XML report and the
// stacks) and the marker of its offer; a write cut short leaves no
// temporary file. The next installation offers the report when someone can
// see it: without a dialog nothing changes, once the dialog was shown the
// offer is not made again and the bundle stays.
namespace offered {
int g_shown = 0;
CrashDialogAnswer Cancel(const CrashDialogRequest& request) {
  ++g_shown;
  CrashDialogAnswer answer;
  answer.result = request.files.size() == 2 ? 2 : -1;
  return answer;
}
CrashDialogAnswer NotShown(const CrashDialogRequest&) { return {}; }
}  // namespace offered

TEST_F(CrashReportTest, AFatalCrashIsBundledAndOfferedAtTheNextInstallation) {
  const std::string folder = std::string(XCW2A(GetUserApplicationDataPath(nullptr), xEncodingUtf8));
  const std::string marker = folder + std::string(XCW2A(GetInternalProductName(), xEncodingUtf8)) + ".report";
  const std::string temporary = folder + "cut.obj";
  const pid_t parent = ::getpid();
  EXPECT_EQ(RunCrashingChild([&] {
              CReplacingFile file(temporary);
              if (!file.Open() || ::getppid() != parent) ::_exit(3);
              std::raise(SIGTERM);
            }),
            1);
  EXPECT_TRUE(std::filesystem::exists(folder + "DebugReport.zip"));
  EXPECT_TRUE(std::filesystem::exists(marker));
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().find("cut.obj"), std::string::npos) << entry.path();

  const CrashDialogHook previous = xSetCrashDialogHook(&offered::NotShown);
  CrashInstall(nullptr, nullptr, nullptr, CRASH_MODE_DEBUG_REPORT | CRASH_FLAG_EXIT);
  CrashUninstall();
  EXPECT_TRUE(std::filesystem::exists(marker)) << "nobody saw it";
  offered::g_shown = 0;
  xSetCrashDialogHook(&offered::Cancel);
  CrashInstall(nullptr, nullptr, nullptr, CRASH_MODE_DEBUG_REPORT | CRASH_FLAG_EXIT);
  CrashUninstall();
  EXPECT_EQ(offered::g_shown, 1);
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_TRUE(std::filesystem::exists(folder + "DebugReport.zip"));
  CrashInstall(nullptr, nullptr, nullptr, CRASH_MODE_DEBUG_REPORT | CRASH_FLAG_EXIT);
  CrashUninstall();
  EXPECT_EQ(offered::g_shown, 1) << "offered once";
  xSetCrashDialogHook(previous);
}

// After their reports a pure call raises the class library's out-of-memory
// exception and a failed allocation std::bad_alloc: code that catches them
// goes on, and when nobody does the process ends with the report in place.
TEST_F(CrashReportTest, PureCallAndNewFailureRaiseAfterTheirReport) {
  EXPECT_EQ(RunCrashingChild([] {
              try {
                PureCallProbe early(true);
              } catch (CXMemoryException*) {
                XDeleteThreadException();
                ::_exit(7);
              }
            }),
            7);
  EXPECT_NE(ReadReport().find("ExceptionType=\"CPP_PURE_CALL\"/>"), std::string::npos);
  EXPECT_EQ(RunCrashingChild([] {
              try {
                NewFailure();
              } catch (const std::bad_alloc&) {
                ::_exit(7);
              }
            }),
            7);
  EXPECT_NE(ReadReport().find("ExceptionType=\"CPP_NEW_OPERATOR_ERROR\"/>"), std::string::npos);
  EXPECT_EQ(RunCrashingChild([] {
              try {
                NewFailure();
              } catch (const std::bad_alloc&) {
                std::terminate();
              }
            }),
            1);
  EXPECT_NE(ReadReport().find("ExceptionType=\"CPP_NEW_OPERATOR_ERROR\"/>"), std::string::npos);
}

// Once the handler is gone a pure call ends the process as the run time does.
TEST_F(CrashReportTest, PureCallWithoutHandlerAborts) {
  std::remove(ReportPath().c_str());
  const pid_t child = ::fork();
  if (child == 0) {
    CrashInstall(nullptr, nullptr, nullptr, CRASH_MODE_DEBUG_REPORT | CRASH_FLAG_EXIT);
    CrashUninstall();
    std::signal(SIGABRT, SIG_DFL);
    ::close(STDERR_FILENO);
    PureCallInDestructor();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
  EXPECT_TRUE(ReadReport().empty());
}

TEST_F(CrashReportTest, CallbackReturningZeroWritesNothing) {
  EXPECT_EQ(RunCrashingChild(RaiseSegv, ReturnZero), 1);
  EXPECT_TRUE(ReadReport().empty());
}

TEST_F(CrashReportTest, ManualReportHasAnUnknownRecordAndGoesOn) {
  EXPECT_EQ(RunCrashingChild([] {
              CrashGenerateErrorReport(nullptr, false);
              CCrashHandler* handler = CrashGetHandler();
              ::_exit(handler != nullptr && (handler->GetFlags() & CRASH_FLAG_NO_POINTERS) != 0 ? 7 : 8);
            }),
            7);
  const std::string report = ReadReport();
  EXPECT_NE(report.find("ExceptionType=\"WIN32_STRUCTURED_EXCEPTION\" ExceptionCode=\"0\" "
                        "ExceptionDescription=\"EXCEPTION_UNKNOWN\" ExceptionAddress=\"0x"),
            std::string::npos)
      << report;
}

// Pointers given to a manual report describe its record.
TEST_F(CrashReportTest, ManualReportWritesTheGivenRecord) {
  EXPECT_EQ(RunCrashingChild([] {
              EXCEPTION_RECORD record{};
              record.ExceptionCode = 0xC0000094u;
              record.ExceptionAddress = reinterpret_cast<void*>(uintptr_t{0x123456789abcdef0ull});
              EXCEPTION_POINTERS pointers{&record, nullptr};
              CrashGenerateErrorReport(&pointers, false);
              ::_exit((CrashGetHandler()->GetFlags() & CRASH_FLAG_NO_POINTERS) == 0 ? 7 : 8);
            }),
            7);
  EXPECT_NE(ReadReport().find("ExceptionType=\"WIN32_STRUCTURED_EXCEPTION\" ExceptionCode=\"0xc0000094\" "
                              "ExceptionDescription=\"EXCEPTION_INT_DIVIDE_BY_ZERO\" "
                              "ExceptionAddress=\"0x123456789abcdef0\"/>"),
            std::string::npos)
      << ReadReport();
}

// The fields of the requests that no signal makes: an invalid parameter's
// texts (those it has) and line, a floating-point sub-code.
TEST_F(CrashReportTest, RecordFieldsOfEachRequestKind) {
  CCrashHandler handler(nullptr, nullptr, nullptr, CRASH_MODE_DEBUG_REPORT);
  _CR_EXCEPTION_INFO info{};
  info.size = sizeof(info);
  info.exceptionType = kCrashInvalidParameter;
  info.expression = L"count < \"limit\" && ok";
  info.function = L"Read\u00e9";
  info.line = 42;
  handler.ExceptionOccurs(&info, 0);
  EXPECT_EQ(info.pointers, nullptr);
  EXPECT_NE(ReadReport().find("ExceptionType=\"INVALID_PARAMETER\" Expression=\"count &lt; &quot;limit&quot; "
                              "&amp;&amp; ok\" Function=\"Read\xc3\xa9\" ExceptionLine=\"42\"/><Processor "),
            std::string::npos)
      << ReadReport();
  info = _CR_EXCEPTION_INFO{};
  info.exceptionType = kCrashSigFpe;
  info.fpeSubcode = FPE_INTDIV;
  handler.ExceptionOccurs(&info, 0);
  EXPECT_NE(ReadReport().find("ExceptionType=\"SIGFPE\" ExceptionCode=\"0x1\"/><Processor "), std::string::npos);
  info = _CR_EXCEPTION_INFO{};
  info.exceptionType = 5;
  handler.ExceptionOccurs(&info, 0);
  EXPECT_NE(ReadReport().find("ExceptionType=\"UNKNOWN\"/><Processor "), std::string::npos);
  // Flags 0 keep the stored word, with the mark the first report left.
  EXPECT_EQ(handler.GetFlags(), CRASH_FLAG_NO_POINTERS);
  EXPECT_EQ(handler.GetMode(), CRASH_MODE_DEBUG_REPORT);
}

TEST_F(CrashReportTest, ForcedReportSkipsTheCallback) {
  EXPECT_EQ(RunCrashingChild([] { CrashGenerateErrorReport(nullptr, true); }, ReturnZero), 0);
  EXPECT_NE(ReadReport().find("WIN32_STRUCTURED_EXCEPTION"), std::string::npos);
  EXPECT_EQ(RunCrashingChild([] { CrashGenerateErrorReport(nullptr, false); }, ReturnZero), 0);
  EXPECT_TRUE(ReadReport().empty());
}

void Marker(int) {}
void OtherMarker(int) {}
void NewMarker() { throw std::bad_alloc(); }

sighandler_t Current(int signal) {
  struct sigaction action {};
  ::sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

TEST(CrashInstallTest, InstallTwiceThenUninstallRestoresEarlierHandlers) {
  const int signals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGABRT, SIGINT, SIGTERM};
  constexpr int kSignals = 7;
  struct sigaction saved[kSignals] {};
  for (int i = 0; i < kSignals; ++i) {
    ::sigaction(signals[i], nullptr, &saved[i]);
    std::signal(signals[i], i % 2 == 0 ? Marker : OtherMarker);
  }
  const std::terminate_handler previousTerminate = std::set_terminate(std::abort);
  const std::new_handler previousNew = std::set_new_handler(NewMarker);
  CrashInstall(nullptr, L"a@b.c", nullptr, 0x101);
  CCrashHandler* handler = CrashGetHandler();
  ASSERT_NE(handler, nullptr);
  CrashInstall(ReturnZero, nullptr, L"subject", 0x102);
  EXPECT_EQ(CrashGetHandler(), handler);
  EXPECT_EQ(handler->GetMode(), CRASH_MODE_FILE_REPORT);
  EXPECT_EQ(handler->GetFlags(), CRASH_FLAG_EXIT);
  EXPECT_TRUE(handler->GetRecipient().IsEmpty());
  EXPECT_NE(Current(SIGSEGV), Marker);
  EXPECT_NE(Current(SIGTERM), OtherMarker);
  EXPECT_NE(std::get_new_handler(), NewMarker);

  // A second thread covered and uncovered leaves the first one covered.
  std::thread([] {
    CrashThreadInstall();
    CrashThreadUninstall();
  }).join();
  EXPECT_NE(Current(SIGSEGV), Marker);
  EXPECT_EQ(handler->SetThreadCPPExceptionHandlers(), 0);

  CrashUninstall();
  EXPECT_EQ(CrashGetHandler(), nullptr);
  for (int i = 0; i < kSignals; ++i)
    EXPECT_EQ(Current(signals[i]), i % 2 == 0 ? Marker : OtherMarker) << signals[i];
  EXPECT_EQ(std::set_terminate(previousTerminate), std::abort);
  EXPECT_EQ(std::set_new_handler(previousNew), NewMarker);
  for (int i = 0; i < kSignals; ++i) ::sigaction(signals[i], &saved[i], nullptr);
}

TEST(CrashInstallTest, WithoutHandlerTheFreeFunctionsDoNothing) {
  CrashThreadInstall();
  CrashThreadUninstall();
  CrashGenerateErrorReport(nullptr, true);
  CrashUninstall();
  EXPECT_EQ(CrashGetHandler(), nullptr);
}

class PointerProbe : public CCrashHandler {
 public:
  using CCrashHandler::GetExceptionPointers;
};

// A report without a fault gets a record of the given code at its caller
// and the context of the thread at that point.
TEST(CrashInstallTest, BuiltPointersHoldCodeCallerAndContext) {
  PointerProbe probe;
  EXCEPTION_POINTERS* pointers = nullptr;
  int local = 0;
  probe.GetExceptionPointers(0xC0000005ul, &pointers);
  ASSERT_NE(pointers, nullptr);
  ASSERT_NE(pointers->ExceptionRecord, nullptr);
  ASSERT_NE(pointers->ContextRecord, nullptr);
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  EXPECT_EQ(record.ExceptionCode, 0xC0000005u);
  EXPECT_EQ(record.ExceptionFlags, 0u);
  EXPECT_EQ(record.SignalInfo, nullptr);
  // The address lies in the caller's code, this test program.
  Dl_info caller {}, self {};
  ASSERT_NE(::dladdr(record.ExceptionAddress, &caller), 0);
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&Marker), &self), 0);
  EXPECT_EQ(caller.dli_fbase, self.dli_fbase);
#if defined(__x86_64__)
  const auto stack = static_cast<uintptr_t>(pointers->ContextRecord->uc_mcontext.gregs[REG_RSP]);
  const auto here = reinterpret_cast<uintptr_t>(&local);
  EXPECT_LT(here - stack, 64u * 1024u);
#endif
}

TEST(CrashInstallTest, ExceptionTypeTexts) {
  EXPECT_STREQ(CrashExceptionTypeText(5), "UNKNOWN");
  EXPECT_STREQ(CrashExceptionTypeText(3), "CPP_PURE_CALL");
  EXPECT_STREQ(CrashExceptionTypeText(12), "SIGTERM");
}

}  // namespace
