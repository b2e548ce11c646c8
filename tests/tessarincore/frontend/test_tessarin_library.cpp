// The engine library's entry: counted start-up, its resources, its window
// messages and the crash-handler set-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32/message_queue.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/xstring.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/crash_handler.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarincore/frontend/tessarin_resources.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

using namespace frontendtest;

namespace {

// The start count, the application path and the thread's resource language outlive a single test,
// so the fixture brings all three back to a known state around each one.
class TessarinLibrary : public ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    m_application = GetApplicationPath(false);
    // The tests compare exact counts, and a start left over from elsewhere would make the first
    // InitTessarin a mere count that skips the marker check.
    ASSERT_EQ(GetTessarinStartCount(), 0);
  }
  // Some tests start the library without closing it. Closing until the count is zero lets the next
  // SetUp pass its check.
  void TearDown() override {
    while (GetTessarinStartCount() > 0) CloseTessarin(0);
    SetApplicationPath(m_application);
    xSetThreadResourceLanguage(0);
    ScratchProduct::TearDown();
  }
  CXTString<wchar_t> m_application;
};

// The count goes 1, 2, 3 over the three starts, falls to 1 after two closes and to 0 after the
// third.
TEST_F(TessarinLibrary, CountedStartChecksTheEnglishMarkerOnce) {
  std::filesystem::create_directories(Path("app"));
  // The marker is empty, so its presence in the application directory is enough to switch the
  // language.
  WriteBytes(Path("app/TessorEnglishCheck.txt"), "");
  SetApplicationPath(Wide(Path("app")));
  // The path was set without a trailing slash and comes back with one.
  ASSERT_EQ(Narrow(GetApplicationPath(true)), Path("app/"));

  // French is set first so that English afterwards can only come from the start itself.
  xSetThreadResourceLanguage(XLANG_FRENCH);
  InitTessarin(0);
  EXPECT_EQ(xGetThreadResourceLanguage(), XLANG_ENGLISH_US);
  // Later calls only count.
  xSetThreadResourceLanguage(XLANG_FRENCH);
  InitTessarin(0);
  InitTessarin(0);
  EXPECT_EQ(xGetThreadResourceLanguage(), XLANG_FRENCH);
  CloseTessarin(0);
  CloseTessarin(0);
  EXPECT_EQ(GetTessarinStartCount(), 1);
  CloseTessarin(0);
  EXPECT_EQ(GetTessarinStartCount(), 0);
  // An unmatched close does nothing.
  CloseTessarin(0);
  EXPECT_EQ(GetTessarinStartCount(), 0);
}

TEST_F(TessarinLibrary, WithoutTheMarkerTheLanguageStays) {
  std::filesystem::create_directories(Path("app"));
  SetApplicationPath(Wide(Path("app")));
  xSetThreadResourceLanguage(XLANG_FRENCH);
  InitTessarin(0);
  EXPECT_EQ(xGetThreadResourceLanguage(), XLANG_FRENCH);
}

TEST_F(TessarinLibrary, JoiningTheResourceChainAddsTheTableOnce) {
  EXPECT_EQ(TessorResourceHandle(), TessarinStringModule());
  // The table may already be registered. Taking it out first makes the lookup return null, so the
  // later hit must come from the join flag.
  xUnregisterStringTable(TessorResourceHandle());
  EXPECT_EQ(xFindStringResourceHandle(IDS_COMMAND_LINE_BANNER), nullptr);
  InitTessarin(TESSARIN_JOIN_RESOURCES);
  EXPECT_EQ(xFindStringResourceHandle(IDS_COMMAND_LINE_BANNER), TessorResourceHandle());
  InitTessarin(TESSARIN_JOIN_RESOURCES);
  // False means the table was already in the chain, so nothing was added.
  EXPECT_FALSE(JoinTessarinResources());
  EXPECT_EQ(Narrow(LoadResourceString(IDS_BATCH_COMPLETED, nullptr)), "Batch processing is completed");
}

TEST_F(TessarinLibrary, RatioBarMessagesAreRegisteredByName) {
  EXPECT_NE(GetDifferOptimizeMessage(), 0u);
  EXPECT_NE(GetDifferOptimizeMessage(), GetDifferSelectionMessage());
  // RegisterWindowMessage gives the same number for the same string, so the names are what must
  // stay unchanged for senders and receivers to agree.
  EXPECT_EQ(GetDifferOptimizeMessage(), RegisterWindowMessage(L"DifferOptimize"));
  EXPECT_EQ(GetDifferSelectionMessage(), RegisterWindowMessage(L"DifferSelection"));
}

// ---------------------------------------------------------------------------
// Crash handler

class TessorCrashHandler : public ScratchProduct {
 protected:
  void TearDown() override {
    SetupTessorCrashHandler(false);
    ScratchProduct::TearDown();
  }
  // The name is appended without a separator, so the data path has to end in one.
  std::string Bundle() const { return Narrow(GetUserApplicationDataPath(nullptr)) + "FileReport.zip"; }
  // The default "none" tells a missing entry from one that was cleared to an empty string.
  std::string ProfileValue() const {
    return Narrow(m_profile.GetProfileString(L"settings", L"CurrentOptimizedFile", L"none"));
  }
  // Calls the handler directly with a record that is zero apart from its size, so no real
  // exception has to be raised.
  static void ReportNow(CCrashHandler& handler) {
    _CR_EXCEPTION_INFO info{};
    info.size = sizeof info;
    handler.ExceptionOccurs(&info, 0);
  }
};

TEST_F(TessorCrashHandler, AFileLeftByThePreviousRunIsReportedOnce) {
  WriteBytes(Path("scene_left_open.obj"), "v 0 0 0\n");
  // Written straight to the profile before any handler is installed, as an interrupted run would
  // leave it.
  m_profile.WriteProfileString(L"settings", L"CurrentOptimizedFile", Wide(Path("scene_left_open.obj")));
  SetupTessorCrashHandler(true);
  ASSERT_NE(CrashGetHandler(), nullptr);
  ASSERT_TRUE(std::filesystem::exists(Bundle()));
  // A zip archive keeps entry names uncompressed, so the file name can be found in the raw bytes.
  EXPECT_NE(ReadBytes(Bundle()).find("scene_left_open.obj"), std::string::npos);
  EXPECT_EQ(ProfileValue(), "");
  // With the first bundle gone, one found after the second set-up could only be new.
  std::filesystem::remove(Bundle());
  SetupTessorCrashHandler(true);
  EXPECT_FALSE(std::filesystem::exists(Bundle()));
  SetupTessorCrashHandler(false);
  EXPECT_EQ(CrashGetHandler(), nullptr);
}

TEST_F(TessorCrashHandler, AMissingLeftFileMakesNoReport) {
  m_profile.WriteProfileString(L"settings", L"CurrentOptimizedFile", Wide(Path("gone.obj")));
  SetupTessorCrashHandler(true);
  EXPECT_FALSE(std::filesystem::exists(Bundle()));
}

// The report mode follows the current file: busy.obj exists and gives a files report, while
// missing.obj and an empty name both give a debug report.
TEST_F(TessorCrashHandler, ACrashWhileAFileIsWorkedOnMakesAFilesReport) {
  SetupTessorCrashHandler(true);
  CCrashHandler* handler = CrashGetHandler();
  ASSERT_NE(handler, nullptr);
  WriteBytes(Path("busy.obj"), "v 0 0 0\n");
  TessorSetCurrentOptimizedFile(Wide(Path("busy.obj")));
  EXPECT_EQ(ProfileValue(), Path("busy.obj"));
  EXPECT_EQ(Narrow(TessorGetCurrentOptimizedFile()), Path("busy.obj"));
  ReportNow(*handler);
  EXPECT_EQ(handler->GetMode(), CRASH_MODE_FILE_REPORT);
  EXPECT_NE(handler->GetFlags() & CRASH_FLAG_EXIT, 0u);
  // The next installation puts the file into its report.
  SetupTessorCrashHandler(true);
  EXPECT_TRUE(std::filesystem::exists(Bundle()));

  TessorSetCurrentOptimizedFile(Wide(Path("missing.obj")));
  ReportNow(*handler);
  EXPECT_EQ(handler->GetMode(), CRASH_MODE_DEBUG_REPORT);
  TessorSetCurrentOptimizedFile(CXTString<wchar_t>());
  EXPECT_EQ(ProfileValue(), "");
  ReportNow(*handler);
  EXPECT_EQ(handler->GetMode(), CRASH_MODE_DEBUG_REPORT);
}

// No handler is installed here, which relies on TearDown having removed the one from any earlier
// test.
TEST_F(TessorCrashHandler, FilesReportWithoutHandlerDoesNothing) {
  CXStringArrayW files;
  files.Add(Wide(Path("x.obj")));
  EXPECT_TRUE(TessorGenerateFilesErrorReport(files).IsEmpty());
}

}  // namespace
