// Batch job descriptions: source root and destination folder of each
// source file in every mode, validation of the destination path with its
// messages, the user sentence, and the selected and album file lists.
#include <gtest/gtest.h>

#include <string>

#include "qorltools/files/batch_info.h"
#include "test_platform_folder.h"

namespace {

using String = CXTString<wchar_t>;

std::wstring W(const String& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

CXStringArrayW Files(std::initializer_list<const wchar_t*> names) {
  CXStringArrayW files;
  for (const wchar_t* n : names) files.Add(n);
  return files;
}

TEST(BatchInfoTest, DefaultsRecurseIntoResults) {
  const BatchInfo info;
  EXPECT_EQ(info.m_srcMode, 1);
  EXPECT_EQ(info.m_dstMode, 2);
  EXPECT_EQ(W(info.m_dstPath), L".\\Results");
  EXPECT_TRUE(info.CanRecurseFolder(0));
  EXPECT_TRUE(info.CanRecreateFolderTree(0));
  EXPECT_FALSE(info.IsUserChoice());
  EXPECT_EQ(info.IsAlbum(), 0);
  EXPECT_EQ(W(info.GetDstFolder(L"")), L"");  // no source folder yet
}

TEST(BatchInfoTest, OutputFolderRecreatesTheSourceTree) {
  BatchInfo info;
  info.m_srcFolder = L"/In/";
  info.m_dstPath = L"./Out";
  EXPECT_EQ(W(info.GetDstFolder(L"/In/a/b/f.obj")), L"/In/Out/a/b/");
  EXPECT_EQ(W(info.GetDstFolder(L"/Elsewhere/f.obj")), L"/In/Out/");  // not below the root
  EXPECT_EQ(W(info.GetDstFolder(L"")), L"/In/Out/");
  info.m_recreateTree = 0;
  EXPECT_EQ(W(info.GetDstFolder(L"/In/a/b/f.obj")), L"/In/Out/");

  info.m_recreateTree = 1;
  info.m_dstPath = L"/abs/out";
  EXPECT_EQ(W(info.GetDstFolder(L"/In/a/f.obj")), L"/abs/out/a/");
  info.m_dstPath = L".\\Results";  // the stored default, Windows separators
  EXPECT_EQ(W(info.GetDstFolder(L"/In/f.obj")), L"/In/Results/");
  info.m_dstPath = L"bad|name";
  EXPECT_EQ(W(info.GetDstFolder(L"/In/f.obj")), L"/In/Results/");
}

TEST(BatchInfoTest, RelativeAndSourceFolderModes) {
  BatchInfo info;
  info.m_dstMode = 1;
  info.m_dstPath = L"../Res";
  EXPECT_EQ(W(info.GetDstFolder(L"/In/a/f.obj")), L"/In/Res/");
  info.m_dstPath = L"sub";
  EXPECT_EQ(W(info.GetDstFolder(L"/In/a/f.obj")), L"/In/a/sub/");
  info.m_srcFolder = L"/Src";
  EXPECT_EQ(W(info.GetDstFolder(L"")), L"/Src/sub/");  // the job's root stands for the file
  info.m_srcFolder.Empty();

  info.m_dstMode = 0;
  EXPECT_EQ(W(info.GetDstFolder(L"/In/a/f.obj")), L"/In/a/");
  info.m_srcFolder = L"/Src";
  EXPECT_EQ(W(info.GetDstFolder(L"")), L"/Src/");
  info.m_srcFolder.Empty();
  EXPECT_EQ(W(info.GetDstFolder(L"")), L"");

  info.m_dstMode = 7;
  EXPECT_EQ(W(info.GetDstFolder(L"/In/a/f.obj")), L"");
  EXPECT_EQ(info.CheckDstFolder(0), 0);
  EXPECT_EQ(W(info.GetInformation()), L"");
}

TEST(BatchInfoTest, AbsolutePathIsInvalidForRelativeMode) {
  BatchInfo info;
  info.m_dstMode = 1;
  info.m_dstPath = L"/Out";
  testing::internal::CaptureStderr();
  EXPECT_EQ(info.CheckDstFolder(1), 0);
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("Enter a valid relative path (.\\Results\\)."), std::string::npos) << shown;
  testing::internal::CaptureStderr();
  EXPECT_EQ(info.CheckDstFolder(0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(W(info.GetDstFolder(L"/In/a/f.obj")), L"/In/a/Results/");

  info.m_dstMode = 2;
  EXPECT_EQ(info.CheckDstFolder(1), 1);
  info.m_dstPath = L"a*b";
  testing::internal::CaptureStderr();
  EXPECT_EQ(info.CheckDstFolder(1), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Enter an absolute (C:\\tmp\\) or relative"),
            std::string::npos);
}

TEST(BatchInfoTest, AlbumModeMakesTheAlbumTheSource) {
  BatchInfo info;
  info.m_srcFolder = L"/In/";
  info.SetAlbumFiles(Files({L"/Album/x.obj", L"/Album/y.obj"}));
  info.SetAlbumMode(true);
  EXPECT_EQ(info.IsAlbum(), 1);
  EXPECT_FALSE(info.CanRecurseFolder(1));
  EXPECT_FALSE(info.CanRecreateFolderTree(1));
  info.m_dstPath = L"./Out";
  EXPECT_EQ(W(info.GetDstFolder(L"/Album/x.obj")), L"/Album/Out/");
  info.SetAlbumMode(false);
  EXPECT_TRUE(info.CanRecurseFolder(0));
  EXPECT_EQ(W(info.GetDstFolder(L"/In/x.obj")), L"/In/Out/");
  EXPECT_EQ(info.GetAlbumFiles().GetSize(), 2);
}

TEST(BatchInfoTest, InformationFollowsTheModes) {
  BatchInfo info;
  info.m_srcMode = 0;
  info.m_dstMode = 0;
  info.SetSelFiles(Files({L"/A/x.obj", L"/B/y.obj"}), true);
  EXPECT_TRUE(info.IsUserChoice());
  EXPECT_EQ(W(info.GetInformation()), L"Files are created in the source files directories .");
  info.SetSelFiles(Files({L"/A/x.obj", L"/A/y.obj"}), true);
  EXPECT_EQ(W(info.GetInformation()), L"Files are created in <b>/A/</b> directory.");

  info.m_dstMode = 1;
  info.m_dstPath = L"out";
  EXPECT_EQ(W(info.GetInformation()), L"Files are created in <b>out</b> directory located in <b>/A/</b>.");
  info.SetSelFiles(Files({L"/A/x.obj", L"/B/y.obj"}), false);
  EXPECT_FALSE(info.IsUserChoice());
  EXPECT_EQ(W(info.GetInformation()),
            L"Files are created in <b>out</b> directories located in the source file directories.");

  info.m_srcMode = 2;
  info.m_srcFolder = L"/Models/";
  EXPECT_EQ(W(info.GetInformation()),
            L"Files are created in <b>out</b> directory located in <b>/Models/</b> and in its sub directories.");
  info.m_dstMode = 0;
  EXPECT_EQ(W(info.GetInformation()), L"Files are created in <b>/Models/</b> directory and its sub directories.");
  info.m_dstMode = 2;
  info.m_dstPath = L"./Res";
  EXPECT_EQ(W(info.GetInformation()), L"Files are created in <b>/Models/Res/</b> directory. "
                                      L"Source directories tree is recreated in this directory.");
  info.m_recurse = 0;
  EXPECT_EQ(W(info.GetInformation()), L"Files are created in <b>/Models/Res/</b> directory.");

  info.m_srcFolder = L"/a/very/long/folder/name/that/goes/on/and/on/";
  EXPECT_EQ(W(info.GetInformation()), L"Files are created in <b>/...er/name/that/goes/on/and/on/Res/</b> directory.");
}

TEST(BatchInfoTest, EmptySelectionIsNoUserChoiceAndCopiesAreWhole) {
  BatchInfo info;
  info.SetSelFiles(CXStringArrayW(), true);
  EXPECT_FALSE(info.IsUserChoice());
  info.SetSelFiles(Files({L"/A/x.obj"}), true);
  info.m_dstPath = L"copied";
  const BatchInfo copy(info);
  info.SetSelFiles(Files({L"/B/y.obj", L"/B/z.obj"}), false);
  EXPECT_TRUE(copy.IsUserChoice());
  ASSERT_EQ(copy.GetSelFiles().GetSize(), 1);
  EXPECT_EQ(W(copy.GetSelFiles()[0]), L"/A/x.obj");
  EXPECT_EQ(W(copy.m_dstPath), L"copied");
}

class BatchInfoFolderTest : public PlatformFolderTest {};

TEST_F(BatchInfoFolderTest, DestinationFoldersAreCheckedAndCreated) {
  BatchInfo info;
  info.m_srcFolder = String(m_dir.c_str());
  info.m_dstMode = 0;
  EXPECT_EQ(info.CheckDstFolder(0), 1);
  info.m_srcFolder = String((m_dir + "/missing").c_str());
  EXPECT_EQ(info.CheckDstFolder(0), 0);

  info.m_srcFolder = String(m_dir.c_str());
  info.m_dstMode = 2;
  info.m_dstPath = L"./Out";
  EXPECT_EQ(info.CreateDstFolder(String((m_dir + "/a/b/f.obj").c_str())), 1);
  EXPECT_TRUE(Exists("Out/a/b"));
}

}  // namespace
