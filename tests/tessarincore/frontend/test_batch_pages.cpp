// The batch sheet's pages without their controls: what they read and write,
// the text of the file selection and the values they refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qorltools/files/batch_info.h"
#include "qorltools/runtime/fourcc.h"
#include "tessarincore/frontend/batch_sheet.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

using namespace frontendtest;

namespace {

// Builds a list of n made-up paths: Files(2) holds /data/in/f1.obj and /data/in/f2.obj. Nothing is
// written to disk, and n of zero gives an empty list.
CXStringArrayW Files(int n) {
  CXStringArrayW files;
  for (int i = 1; i <= n; ++i) files.Add(Wide("/data/in/f" + std::to_string(i) + ".obj"));
  return files;
}

// GoogleTest builds a new fixture object for each test, so m_bag starts out fresh every time and
// settings put in by one test do not reach the next.
class BatchPages : public ScratchProduct {
 protected:
  CCustomData m_bag;
};

}  // namespace

// The record asks for mode 0 throughout. With no file selected the page moves to another mode, and
// the option flags choose which: 0x401 gives 1, 0x501 and 0x601 give 2.
TEST_F(BatchPages, TheSourceModeFollowsTheJobAndTheOptions) {
  CCustomData record;
  record.SetUInt(FCC("SRMD"), 0);
  for (unsigned int flags : {0x401u, 0x501u, 0x601u}) {
    BatchTessorOptions options(m_bag, flags);
    CBatchSheet sheet(options, nullptr);
    sheet.GetSourcePage().PreInitData(record);
    EXPECT_EQ(sheet.GetBatchInfoHelper(false).m_srcMode, flags == 0x401u ? 1 : 2) << std::hex << flags;
  }
  BatchTessorOptions options(m_bag, 0x401);
  CBatchSheet sheet(options, nullptr);
  // The files go into the job before PreInitData runs. With a selection present the stored mode 0
  // survives, where the same record and flags 0x401 gave 1 in the loop.
  sheet.GetBatchInfoHelper(false).SetSelFiles(Files(2), true);
  sheet.GetSourcePage().PreInitData(record);
  EXPECT_EQ(sheet.GetBatchInfoHelper(false).m_srcMode, 0);
  CCustomData saved;
  sheet.GetSourcePage().SaveData(saved);
  // The 9 is a value the page does not write here, so the 0 read below must come from the saved
  // record.
  unsigned int mode = 9;
  EXPECT_TRUE(saved.GetUInt(FCC("SRMD"), mode));
  EXPECT_EQ(mode, 0u);
  EXPECT_TRUE(saved.HasData(FCC("SRFI")));
}

TEST_F(BatchPages, TheSelectionListsFiveNames) {
  BatchTessorOptions options(m_bag, 0x401);
  CBatchSheet sheet(options, nullptr);
  CVyrBatchSrcDlg& page = sheet.GetSourcePage();
  EXPECT_EQ(Narrow(page.GetSelectionText()), "File selection (no file selected)");
  page.SetSelectedFiles(Files(5));
  EXPECT_EQ(Narrow(page.GetSelectionText()), "File selection (5 selected files) : f1.obj,f2.obj,f3.obj,f4.obj,f5.obj");
  // The count in brackets is the real one, 6, while the names stop after the fifth and "..." takes
  // the place of the rest.
  page.SetSelectedFiles(Files(6));
  EXPECT_EQ(Narrow(page.GetSelectionText()),
            "File selection (6 selected files) : f1.obj,f2.obj,f3.obj,f4.obj,f5.obj,...");
}

TEST_F(BatchPages, RefusedSourcesTellWhy) {
  BatchTessorOptions options(m_bag, 0x401);
  CBatchSheet sheet(options, nullptr);
  CVyrBatchSrcDlg& page = sheet.GetSourcePage();
  BatchInfo& job = sheet.GetBatchInfoHelper(false);
  // A file dialog given up leaves no selection.
  job.m_srcMode = BatchInfo::SRC_SELECTED_FILES;
  page.SetSelectedFiles(CXStringArrayW());
  // The empty list passes as long as the user is only working with the control; the whole-page
  // validation is what refuses it and names the control at fault.
  EXPECT_TRUE(page.VerifyData(IDC_SELECT_FILES, 0));
  EXPECT_FALSE(page.VerifyData(kBatchPageValidate, 0));
  EXPECT_EQ(Narrow(page.GetReport().message), "You don't select any file to optimize");
  EXPECT_EQ(page.GetReport().control, unsigned(IDC_SELECT_FILES));
  // A selected folder that does not exist, when leaving its box or
  // validating.
  job.m_srcMode = BatchInfo::SRC_FOLDER;
  // The scratch folder has no such directory until it is created further down, which is what turns
  // the refusal into an acceptance.
  page.m_selectedFolder = Wide(Path("missing"));
  // With code 0 the text may still be half typed, so a missing folder is accepted; the same
  // control with the focus-lost code is refused.
  EXPECT_TRUE(page.VerifyData(IDC_SOURCE_FOLDER, 0));
  EXPECT_FALSE(page.VerifyData(IDC_SOURCE_FOLDER, kBatchPageFocusLost));
  EXPECT_EQ(Narrow(page.GetReport().message), "Selected directory does not exist.");
  EXPECT_EQ(page.GetReport().control, unsigned(IDC_SOURCE_FOLDER));
  std::filesystem::create_directories(Path("missing"));
  EXPECT_TRUE(page.VerifyData(kBatchPageValidate, 0));
  EXPECT_EQ(Narrow(job.m_srcFolder), Path("missing"));
}

TEST_F(BatchPages, FixedLevelsNeedOneThatIsNotZero) {
  BatchTessorOptions options(m_bag, 0x401);
  CBatchSheet sheet(options, nullptr);
  CVyrBatchOptimize& page = sheet.GetOptimizePage();
  CCustomData record;
  record.SetUInt(FCC("LEVM"), 0);
  // The zeros must be stored: a key left out would take its value from the page's own series and
  // the validation would pass.
  for (unsigned int key : {FCC("LEV1"), FCC("LEV2"), FCC("LEV3"), FCC("LEV4"), FCC("LEV5")}) record.SetUInt(key, 0);
  page.PreInitData(record);
  EXPECT_FALSE(page.VerifyData(kBatchPageValidate, 0));
  EXPECT_EQ(Narrow(page.GetReport().message), "Enter at least a non-null value to optimize your files");
  EXPECT_EQ(page.GetReport().control, unsigned(IDC_LEVEL1));
  // One level above zero in any position is enough; index 3 is the fourth level, LEV4.
  page.m_levels[3] = 40;
  EXPECT_TRUE(page.VerifyData(kBatchPageValidate, 0));
  // In level mode 2 the five levels are not in use, so all zeros pass again.
  page.m_levelMode = 2;
  page.m_levels[3] = 0;
  EXPECT_TRUE(page.VerifyData(kBatchPageValidate, 0));
}

// A fresh record switched to predefined levels offers the page's series,
// which validates as it is; a level the record holds stays.
TEST_F(BatchPages, MissingLevelsTakeThePagesSeries) {
  BatchTessorOptions options(m_bag, 0x401);
  CBatchSheet sheet(options, nullptr);
  CVyrBatchOptimize& page = sheet.GetOptimizePage();
  CCustomData record;
  record.SetUInt(FCC("LEVM"), 0);
  // LEV4 lands at index 3. The other four slots are filled with 50, 65, 75 and 95, and the result
  // need not rise: 40 after 75 still validates.
  record.SetUInt(FCC("LEV4"), 40);
  page.PreInitData(record);
  EXPECT_EQ(std::vector<unsigned>(page.m_levels, page.m_levels + 5), (std::vector<unsigned>{50, 65, 75, 40, 95}));
  EXPECT_TRUE(page.VerifyData(kBatchPageValidate, 0));
}

// Both destination modes share one visible text, m_destinationText. Changing the mode puts the
// shown text away for the mode being left and brings back the text of the mode being entered.
TEST_F(BatchPages, EachDestinationModeKeepsItsTextAndNamePartsAreChecked) {
  BatchTessorOptions options(m_bag, 0x401);
  CBatchSheet sheet(options, nullptr);
  CVyrBatchDstDlg& page = sheet.GetDestinationPage();
  BatchInfo& job = sheet.GetBatchInfoHelper(false);
  CCustomData record;
  record.SetUInt(FCC("DSMD"), 1);
  record.SetString(FCC("DSSD"), L"sub");
  record.SetString(FCC("DSND"), Wide(Path("out")));
  page.PreInitData(record);
  ASSERT_TRUE(page.VerifyData(kBatchPageStart, 0));
  EXPECT_EQ(Narrow(page.m_destinationText), "sub");
  // Edited while the relative mode is shown, so this must come back when that mode does. The job's
  // mode is set first, then VerifyData with the button's id carries out the exchange.
  page.m_destinationText = L"other\\sub";
  job.m_dstMode = BatchInfo::DST_OUTPUT_FOLDER;
  ASSERT_TRUE(page.VerifyData(IDC_SELECTED_FOLDER, 0));
  EXPECT_EQ(Narrow(page.m_destinationText), Path("out"));
  job.m_dstMode = BatchInfo::DST_RELATIVE_FOLDER;
  ASSERT_TRUE(page.VerifyData(IDC_SUB_FOLDER, 0));
  // Typed separators become the host's.
  EXPECT_EQ(Narrow(page.m_destinationText), "other/sub");
  // The output folder is still held after its mode was left, ready for the next exchange.
  EXPECT_EQ(Narrow(page.m_selectedFolder), Path("out"));
  // A prefix that would lead out of the destination.
  page.m_prefix = L"../x";
  EXPECT_FALSE(page.VerifyData(IDC_PREFIX, kBatchPageFocusLost));
  EXPECT_EQ(page.GetReport().control, unsigned(IDC_PREFIX));
  // An acceptable prefix replaces the refused one before SaveData, so the record below is written
  // from a page that passed its checks.
  page.m_prefix = L"low_";
  EXPECT_TRUE(page.VerifyData(IDC_PREFIX, kBatchPageFocusLost));
  CCustomData saved;
  page.SaveData(saved);
  CXTString<wchar_t> text;
  EXPECT_TRUE(saved.GetString(FCC("DSSD"), text));
  EXPECT_EQ(Narrow(text), "other/sub");
  EXPECT_TRUE(saved.GetString(FCC("DSPX"), text));
  EXPECT_EQ(Narrow(text), "low_");
}
