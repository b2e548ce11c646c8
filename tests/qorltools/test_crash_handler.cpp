// The crash handler: forked children crash on purpose and the test reads
// the XML report each one leaves behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "qorltools/services/app_paths.h"
#include "qorltools/services/crash_handler.h"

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
    CrashInstall(callback, nullptr, nullptr, CRASH_MODE_DEBUG_REPORT | CRASH_FLAG_EXIT);
    body();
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
  // Each test program gets its own data folder: tests run side by side.
  void SetUp() override {
    static const std::string folder = [] {
      std::string path = ::testing::TempDir() + "crash_" + std::to_string(::getpid());
      ::setenv("XDG_DATA_HOME", path.c_str(), 1);
      return path;
    }();
    GetUserApplicationDataPath(nullptr);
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

TEST_F(CrashReportTest, ForcedReportSkipsTheCallback) {
  EXPECT_EQ(RunCrashingChild([] { CrashGenerateErrorReport(nullptr, true); }, ReturnZero), 0);
  EXPECT_NE(ReadReport().find("WIN32_STRUCTURED_EXCEPTION"), std::string::npos);
  EXPECT_EQ(RunCrashingChild([] { CrashGenerateErrorReport(nullptr, false); }, ReturnZero), 0);
  EXPECT_TRUE(ReadReport().empty());
}

void Marker(int) {}
void OtherMarker(int) {}

sighandler_t Current(int signal) {
  struct sigaction action {};
  ::sigaction(signal, nullptr, &action);
  return action.sa_handler;
}

TEST(CrashInstallTest, InstallTwiceThenUninstallRestoresEarlierHandlers) {
  const int signals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGABRT};
  struct sigaction saved[5] {};
  for (int i = 0; i < 5; ++i) {
    ::sigaction(signals[i], nullptr, &saved[i]);
    std::signal(signals[i], i % 2 == 0 ? Marker : OtherMarker);
  }
  const std::terminate_handler previousTerminate = std::set_terminate(std::abort);
  CrashInstall(nullptr, L"a@b.c", nullptr, 0x101);
  CCrashHandler* handler = CrashGetHandler();
  ASSERT_NE(handler, nullptr);
  CrashInstall(ReturnZero, nullptr, L"subject", 0x102);
  EXPECT_EQ(CrashGetHandler(), handler);
  EXPECT_EQ(handler->GetMode(), CRASH_MODE_FILE_REPORT);
  EXPECT_EQ(handler->GetFlags(), CRASH_FLAG_EXIT);
  EXPECT_TRUE(handler->GetRecipient().IsEmpty());
  EXPECT_NE(Current(SIGSEGV), Marker);

  // A second thread covered and uncovered leaves the first one covered.
  std::thread([] {
    CrashThreadInstall();
    CrashThreadUninstall();
  }).join();
  EXPECT_NE(Current(SIGSEGV), Marker);
  EXPECT_EQ(handler->SetThreadCPPExceptionHandlers(), 0);

  CrashUninstall();
  EXPECT_EQ(CrashGetHandler(), nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Current(signals[i]), i % 2 == 0 ? Marker : OtherMarker) << signals[i];
  EXPECT_EQ(std::set_terminate(previousTerminate), std::abort);
  for (int i = 0; i < 5; ++i) ::sigaction(signals[i], &saved[i], nullptr);
}

TEST(CrashInstallTest, WithoutHandlerTheFreeFunctionsDoNothing) {
  CrashThreadInstall();
  CrashThreadUninstall();
  CrashGenerateErrorReport(nullptr, true);
  CrashUninstall();
  EXPECT_EQ(CrashGetHandler(), nullptr);
}

TEST(CrashInstallTest, ExceptionTypeTexts) {
  EXPECT_STREQ(CrashExceptionTypeText(5), "UNKNOWN");
  EXPECT_STREQ(CrashExceptionTypeText(3), "CPP_PURE_CALL");
  EXPECT_STREQ(CrashExceptionTypeText(12), "SIGTERM");
}

}  // namespace
