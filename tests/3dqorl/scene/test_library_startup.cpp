// Start-up and shut-down of the 3D library: counted, with the ".xsi" type
// and the command names registered by the first start. Every test runs in
// a process of its own, so each starts from a stopped library.
#include <gtest/gtest.h>

#include "3dqorl/scene/library_startup.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "qorltools/files/file_registry.h"
#include "qorltools/resources/string_table.h"
#include "qorltools/runtime/fourcc.h"

namespace {

int g_saves = 0;
void CountSave() { ++g_saves; }

bool XsiRegistered(CFileExt& record) { return fileGetFileExt(L".xsi", record) && record.GetClass() == FCC("XSI "); }

// A registry without any ".xsi" type (the foundation knows one of its own).
void RegistryWithoutXsi() {
  fileCloseRegisteredFiles();
  fileInitRegisteredFiles();
  fileUnregisterFile(FCC("XSI "), 3);
  CFileExt record;
  ASSERT_FALSE(fileGetFileExt(L".xsi", record));
}

// Puts the library's own ".xsi" type back for the tests that follow.
void RestoreLibraryXsiType() {
  RegistryWithoutXsi();
  Init3DQorl(QORL3D_NO_COMMAND_NAMES);
  Close3DQorl(QORL3D_NO_COMMAND_NAMES);
}

}  // namespace

TEST(LibraryStartup, OnlyTheLastCloseSaves) {
  g_saves = 0;
  Set3DPreferencesSaver(&CountSave);
  Close3DQorl(0);  // nothing started: nothing to undo
  EXPECT_EQ(g_saves, 0);
  Init3DQorl(0);
  Init3DQorl(0);
  Close3DQorl(0);
  EXPECT_EQ(g_saves, 0);
  Close3DQorl(0);
  EXPECT_EQ(g_saves, 1);
  // A later start works again and a later close saves again.
  Init3DQorl(0);
  Close3DQorl(0);
  EXPECT_EQ(g_saves, 2);
  Set3DPreferencesSaver(nullptr);
}

TEST(LibraryStartup, FirstStartRegistersTheXsiTypeAndTheCommandNames) {
  RegistryWithoutXsi();
  Init3DQorl(0);
  CFileExt record;
  ASSERT_TRUE(XsiRegistered(record));
  EXPECT_EQ(record.GetProperties() & 0xFFFFF07Fu, 0x4013u);
  EXPECT_EQ(record.GetLoader(), FCC("KELV"));
  EXPECT_EQ(record.GetSaver(), FCC("KELV"));
  EXPECT_NE(record.GetDescription().Find(L"XSI Softimage files"), -1);
  EXPECT_EQ(CCommandMgr::GetGroupName(FCC("3DCO")), CXTString<wchar_t>(L"3D commands"));
  const struct {
    const char* code;
    const wchar_t* name;
  } categories[] = {{"TOOL", L"Tools"},        {"VIEW", L"View"},   {"SECT", L"Cutting Plane"},
                    {"LIGH", L"Light"},        {"POVW", L"Points of View"}, {"VCAM", L"Camera"},
                    {"REND", L"Render"},       {"FILE", L"File"},   {"HELP", L"Help"}};
  for (const auto& c : categories) {
    const unsigned int code = (unsigned(c.code[0]) << 24) | (unsigned(c.code[1]) << 16) |
                              (unsigned(c.code[2]) << 8) | unsigned(c.code[3]);
    EXPECT_EQ(CCommandMgr::GetCategoryName(code), CXTString<wchar_t>(c.name)) << c.code;
  }
  Close3DQorl(0);
}

TEST(LibraryStartup, FlagsLeaveOutTheirPart) {
  RegistryWithoutXsi();
  // Names registered before (by another start in this process) stay as
  // they are.
  CCommandMgr::RegisterGroupName(FCC("3DCO"), CXTString<wchar_t>(L"Before"));
  Init3DQorl(QORL3D_NO_IO_PLUGINS | QORL3D_NO_COMMAND_NAMES);
  CFileExt record;
  EXPECT_FALSE(XsiRegistered(record));
  EXPECT_EQ(CCommandMgr::GetGroupName(FCC("3DCO")), CXTString<wchar_t>(L"Before"));
  Close3DQorl(QORL3D_NO_IO_PLUGINS | QORL3D_NO_COMMAND_NAMES);
  Init3DQorl(QORL3D_NO_IO_PLUGINS);
  EXPECT_FALSE(XsiRegistered(record));
  EXPECT_EQ(CCommandMgr::GetGroupName(FCC("3DCO")), CXTString<wchar_t>(L"3D commands"));
  Close3DQorl(QORL3D_NO_IO_PLUGINS);
  RestoreLibraryXsiType();
}

TEST(LibraryStartup, AnXsiTypeRegisteredFirstIsKept) {
  RegistryWithoutXsi();
  CFileExt own;
  own.description = L"Our XSI reader";
  own.extensions = L".xsi";
  own.classId = FCC("XSI ");
  own.properties = 0x4001;
  own.loader = FCC("PLGP");
  fileRegisterFile(own);
  Init3DQorl(QORL3D_NO_COMMAND_NAMES);
  CFileExt record;
  ASSERT_TRUE(XsiRegistered(record));
  EXPECT_EQ(record.GetLoader(), FCC("PLGP"));
  Close3DQorl(QORL3D_NO_COMMAND_NAMES);
  RestoreLibraryXsiType();
}

TEST(LibraryStartup, TheTextsRejoinTheResourceChainOnce) {
  HINSTANCE module = Qorl3DResourceHandle();
  EXPECT_EQ(xFindStringResourceHandle(9252), module);
  xUnregisterStringTable(module);
  EXPECT_EQ(xFindStringResourceHandle(9252), nullptr);
  Init3DQorl(QORL3D_JOIN_RESOURCES | QORL3D_NO_IO_PLUGINS | QORL3D_NO_COMMAND_NAMES);
  EXPECT_EQ(xFindStringResourceHandle(9252), module);
  // Every call joins; a module in the chain already is not added twice.
  Init3DQorl(QORL3D_JOIN_RESOURCES | QORL3D_NO_IO_PLUGINS | QORL3D_NO_COMMAND_NAMES);
  xUnregisterStringTable(module);
  EXPECT_EQ(xFindStringResourceHandle(9252), nullptr);
  Init3DQorl(QORL3D_JOIN_RESOURCES | QORL3D_NO_IO_PLUGINS | QORL3D_NO_COMMAND_NAMES);
  EXPECT_EQ(xFindStringResourceHandle(9252), module);
  for (int i = 0; i < 3; ++i) Close3DQorl(QORL3D_NO_IO_PLUGINS);
}
