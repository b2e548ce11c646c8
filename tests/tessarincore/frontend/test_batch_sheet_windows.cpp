// The batch sheet's pages as windows, filled by scripted input while the
// sheet's modal loop waits: the bag OK stores against the bag of the
// equivalent command line, a refused value keeping the sheet open, and
// Cancel storing nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "qorltools/controls/select_folder_dialog.h"
#include "qorltools/runtime/fourcc.h"
#include "tessarincore/frontend/batch_sheet_windows.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/qorltools/dialog_test_support.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

using namespace frontendtest;

namespace {

// Runs the real sheet under a script. Each test queues a step on the owner and calls Batch(),
// which does not return until that step has closed the sheet with OK or Cancel.
class BatchSheetWindows : public ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    // The sheet needs a real parent window. A fatal failure in SetUp makes GoogleTest skip the
    // test body, so no script runs without it.
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 900, nullptr,
                               nullptr));
    std::filesystem::create_directories(Path("scenes"));
  }
  // Windows go first, then the temporary wrapper objects made for their handles, and the product
  // state last.
  void TearDown() override {
    owner.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
    ScratchProduct::TearDown();
  }
  // The script has no pointer to the sheet and finds it as the active window. The result is null
  // if some other window is active, so each step checks it before use.
  static CBatchPropertySheet* Shown() {
    return dynamic_cast<CBatchPropertySheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
  }
  static HWND Item(CWnd& page, int id) { return ::GetDlgItem(page.m_hWnd, id); }
  // Clicks the middle of the control on the screen as a user would, so the control's page must be
  // the active one. The pump lets the page react before the next action.
  static void Press(HWND control) {
    RECT r;
    ::GetWindowRect(control, &r);
    wintest::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    wintest::Pump();
  }
  // Selects the old text first, so that what is typed replaces it instead of being added to it.
  static void TypeInto(HWND edit, const wchar_t* text) {
    ::SetFocus(edit);
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    dlgtest::Type(text);
    wintest::Pump();
  }
  // Paths hold characters the keyboard helper has no key for.
  static void PasteInto(HWND edit, const std::string& text) {
    ::SetFocus(edit);
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    ::SendMessageW(edit, EM_REPLACESEL, TRUE, LPARAM(static_cast<const wchar_t*>(Wide(text))));
    wintest::Pump();
  }
  // Windows sends no CBN_SELCHANGE when the selection is set by message, so it is sent to the
  // parent by hand; otherwise the page would not hear of the new choice.
  static void Choose(HWND combo, int index) {
    ::SendMessageW(combo, CB_SETCURSEL, WPARAM(index), 0);
    ::SendMessageW(::GetParent(combo), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(combo), CBN_SELCHANGE), LPARAM(combo));
    wintest::Pump();
  }
  static bool Checked(HWND box) { return ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

  // Holds the steps that are played while the sheet's modal loop runs. They must be queued before
  // Batch() is called.
  dlgtest::CScriptOwner owner;
};

TEST_F(BatchSheetWindows, FillingThePagesStoresTheBagOfTheEquivalentCommandLine) {
  const std::string scenes = Path("scenes"), out = Path("out");
  // Filled by the command line alone and used as the expected result; the sheet writes to
  // settings.
  CCustomData line;
  BatchTessorOptions parsed(line, 0);
  // Copied into strings of their own, because the pointers taken from Wide's temporary results are
  // valid only within this statement.
  const std::wstring wideScenes(static_cast<const wchar_t*>(Wide(scenes))), wideOut(static_cast<const wchar_t*>(Wide(out)));
  Arguments args({L"-input-dir", wideScenes, L"-output-dir", wideOut, L"-level1", L"50", L"-level2", L"90",
                  L"-border-exclude", L"-symmetry-xz"});
  ASSERT_TRUE(parsed.InitFromCommandLine(args.argc(), args.argv()));

  CCustomData settings;
  settings.SetString(FCC("SRDI"), Wide(scenes));
  // Without this flag the progress window would wait for a press at the end, and the script has no
  // step for that.
  BatchTessorOptions options(settings, BATCH_CLOSE_AT_END);
  CBatchSheet batch(options, owner.m_hWnd);
  owner.steps.push_back([&] {
    CBatchPropertySheet* sheet = Shown();
    ASSERT_NE(sheet, nullptr);
    CWnd& source = sheet->GetSourceWnd();
    Press(Item(source, IDC_SOURCE_SELECTED_FOLDER));
    PasteInto(Item(source, IDC_SOURCE_FOLDER), scenes);
    // A press toggles the box, so it is pressed only when checked. The command line asks for no
    // sub-folders, so the box has to end up off.
    if (Checked(Item(source, IDC_INCLUDE_SUBFOLDERS))) Press(Item(source, IDC_INCLUDE_SUBFOLDERS));
    sheet->SetActivePage(1);
    CWnd& optimize = sheet->GetOptimizeWnd();
    Press(Item(optimize, IDC_PREDEFINED_LEVELS));
    TypeInto(Item(optimize, IDC_LEVEL1), L"50");
    TypeInto(Item(optimize, IDC_LEVEL2), L"90");
    // The list positions match the stored values: 2 stands for -border-exclude and 3 for
    // -symmetry-xz, as the checks on MODE and SYME at the end confirm.
    Choose(Item(optimize, IDC_BORDERS), 2);
    Choose(Item(optimize, IDC_SYMMETRY), 3);
    // These boxes belong to settings that the command line above does not switch on, so they are
    // cleared to make the two bags comparable.
    for (int box : {IDC_KEEP_MATERIALS, IDC_KEEP_UV, IDC_AUTO_STOP})
      if (Checked(Item(optimize, box))) Press(Item(optimize, box));
    sheet->SetActivePage(2);
    CWnd& destination = sheet->GetDestinationWnd();
    Press(Item(destination, IDC_SELECTED_FOLDER));
    PasteInto(Item(destination, IDC_DESTINATION), out);
    for (int box : {IDC_NEVER_REPLACE, IDC_RECREATE_TREE})
      if (Checked(Item(destination, box))) Press(Item(destination, box));
    // OK has to come last: it stores the pages and closes the sheet.
    Press(::GetDlgItem(sheet->m_hWnd, IDOK));
  });
  testing::internal::CaptureStderr();
  EXPECT_TRUE(batch.Batch());
  testing::internal::GetCapturedStderr();

  // Every key both hold has the same value; the command line's count of
  // given levels and its default output format have no control in the
  // predefined mode and in a build without 3D writers, and the tree is
  // recreated only below sub-folders (its box is greyed without them).
  const unsigned int skipped[] = {FCC("LEVN"), FCC("FSFC"), FCC("FSMO"), FCC("DSRD")};
  int compared = 0;
  for (unsigned int i = 0; i < line.GetIDCount(); ++i) {
    unsigned int type = 0;
    const unsigned int id = line.GetIDByIndex(i, type);
    // Keys the sheet did not store are passed over too, which is why the number of keys really
    // compared is checked after the loop.
    if (std::find(std::begin(skipped), std::end(skipped), id) != std::end(skipped) || !settings.HasData(id)) continue;
    ++compared;
    // Unpacks the key into its four characters, highest byte first, so that a failure names the
    // key in readable form.
    const char name[5] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
    EXPECT_EQ(settings.GetDataKindOf(id), line.GetDataKindOf(id)) << name;
    // Comparing kind and checksum covers numbers, booleans and strings alike, without knowing the
    // type of each key.
    EXPECT_EQ(settings.GetChecksum(id), line.GetChecksum(id)) << name;
  }
  // Guards against a loop that passes because it skipped nearly everything.
  EXPECT_GE(compared, 30);
  // Three values are also checked directly, as equal bags alone would not show that the choices
  // made in the controls arrived.
  unsigned int level2 = 0, border = 0, symmetry = 0;
  EXPECT_TRUE(settings.GetUInt(FCC("LEV2"), level2));
  EXPECT_EQ(level2, 90u);
  EXPECT_TRUE(settings.GetUInt(FCC("MODE"), border));
  EXPECT_EQ(border, 2u);
  EXPECT_TRUE(settings.GetUInt(FCC("SYME"), symmetry));
  EXPECT_EQ(symmetry, 3u);
}

TEST_F(BatchSheetWindows, FiveEmptyLevelsAreRefusedAndCancelStoresNothing) {
  CCustomData settings;
  settings.SetString(FCC("SRDI"), Wide(Path("scenes")));
  settings.SetUInt(FCC("LEVM"), 0);
  // Stored as zeros on purpose: absent levels would be filled from the page's series and OK would
  // go through.
  for (unsigned int key : {FCC("LEV1"), FCC("LEV2"), FCC("LEV3"), FCC("LEV4"), FCC("LEV5")}) settings.SetUInt(key, 0);
  BatchTessorOptions options(settings, BATCH_CLOSE_AT_END);
  CBatchSheet batch(options, owner.m_hWnd);
  bool open = false;
  std::string said;
  owner.steps.push_back([&] {
    CBatchPropertySheet* sheet = Shown();
    ASSERT_NE(sheet, nullptr);
    sheet->SetActivePage(1);
    // OK is pressed from page 0 although the empty levels are on page 1, so the sheet has to
    // change pages itself to show the fault.
    sheet->SetActivePage(0);
    // The refusal's text goes to stderr. The capture covers just this one press, so the text can
    // only come from it.
    testing::internal::CaptureStderr();
    Press(::GetDlgItem(sheet->m_hWnd, IDOK));
    said = testing::internal::GetCapturedStderr();
    // Noted while the step runs, because the sheet is gone by the time Batch() returns.
    open = ::IsWindow(sheet->m_hWnd) && ::IsWindowVisible(sheet->m_hWnd);
    CWnd& optimize = sheet->GetOptimizeWnd();
    EXPECT_EQ(sheet->GetActiveIndex(), 1) << "the page at fault is shown";
    EXPECT_TRUE(::IsWindowEnabled(Item(optimize, IDC_LEVEL1)));
    EXPECT_FALSE(::IsWindowEnabled(Item(optimize, IDC_LEVEL_COUNT)));
    // The refused OK left the modal loop running, so the step must cancel for Batch() to return.
    Press(::GetDlgItem(sheet->m_hWnd, IDCANCEL));
  });
  EXPECT_FALSE(batch.Batch());
  EXPECT_TRUE(open);
  EXPECT_NE(said.find("Enter at least a non-null value to optimize your files"), std::string::npos) << said;
  // Starts at 1, so the 0 below shows that the stored value was read and is unchanged.
  unsigned int level1 = 1;
  EXPECT_TRUE(settings.GetUInt(FCC("LEV1"), level1));
  EXPECT_EQ(level1, 0u) << "a cancelled sheet stores nothing";
  EXPECT_FALSE(settings.HasData(FCC("SRMD"))) << "a cancelled sheet stores nothing";
}

TEST_F(BatchSheetWindows, StoredModesOutOfRangeReadAsTheirDefaultsAndTheControlsFollowTheirSwitches) {
  CCustomData settings;
  settings.SetString(FCC("SRDI"), Wide(Path("scenes")));
  // Both values lie outside their lists: NRMD 5 is shown as entry 1, and SYME 7 as entry 0, no
  // symmetry.
  settings.SetUInt(FCC("NRMD"), 5);
  settings.SetUInt(FCC("SYME"), 7);
  BatchTessorOptions options(settings, BATCH_CLOSE_AT_END);
  CBatchSheet batch(options, owner.m_hWnd);
  owner.steps.push_back([&] {
    CBatchPropertySheet* sheet = Shown();
    ASSERT_NE(sheet, nullptr);
    sheet->SetActivePage(1);
    CWnd& page = sheet->GetOptimizeWnd();
    EXPECT_EQ(::SendMessageW(Item(page, IDC_NORMAL_BREAKS), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(::SendMessageW(Item(page, IDC_SYMMETRY), CB_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(::IsWindowEnabled(Item(page, IDC_SYMMETRY_TOLERANCE))) << "no symmetry: no tolerance";
    // The optimal level by default: only its two lists.
    EXPECT_TRUE(::IsWindowEnabled(Item(page, IDC_SIMILARITY)));
    EXPECT_FALSE(::IsWindowEnabled(Item(page, IDC_LEVEL1)));
    Press(Item(page, IDC_AUTOMATIC_LEVELS));
    EXPECT_TRUE(::IsWindowEnabled(Item(page, IDC_LEVEL_COUNT)));
    EXPECT_FALSE(::IsWindowEnabled(Item(page, IDC_SIMILARITY)));
    // Automatic stop depends on two switches, both on at first. Turning off compact faces alone
    // leaves it available; turning off flip prevention as well greys it.
    Press(Item(page, IDC_COMPACT_FACES));
    EXPECT_TRUE(::IsWindowEnabled(Item(page, IDC_AUTO_STOP)));
    Press(Item(page, IDC_PREVENT_FLIP));
    EXPECT_FALSE(::IsWindowEnabled(Item(page, IDC_AUTO_STOP))) << "neither test on: no automatic stop";
    Press(::GetDlgItem(sheet->m_hWnd, IDCANCEL));
  });
  EXPECT_FALSE(batch.Batch());
}

}  // namespace

namespace {

// The folder picker's user: the folder it opened at, and the one chosen.
std::string g_pickerOpenedAt;
// Set by the script before each browse press, since the picker answers at once with whatever it
// holds.
std::string g_pickerChoice;
// Takes the place of the folder dialog: it notes where the dialog would have opened, hands back
// the prepared folder, and returns true as for a confirmed choice.
bool PickFolder(const CXTString<wchar_t>& initial, CXTString<wchar_t>& chosen, void*) {
  g_pickerOpenedAt = Narrow(initial);
  chosen = Wide(g_pickerChoice);
  return true;
}

}  // namespace

TEST_F(BatchSheetWindows, TheBrowseButtonsOfTheFolderPagesOpenTheFolderPicker) {
  std::filesystem::create_directories(Path("other"));
  std::filesystem::create_directories(Path("results"));
  CCustomData settings;
  settings.SetString(FCC("SRDI"), Wide(Path("scenes")));
  BatchTessorOptions options(settings, BATCH_CLOSE_AT_END);
  CBatchSheet batch(options, owner.m_hWnd);
  // The answer is set for the whole process, so it is installed before the sheet runs and removed
  // once Batch() has returned.
  SetFolderPickerAnswer(&PickFolder, nullptr);
  std::wstring before, source, destination;
  std::string sourceOpenedAt;
  owner.steps.push_back([&] {
    CBatchPropertySheet* sheet = Shown();
    ASSERT_NE(sheet, nullptr);
    CWnd& from = sheet->GetSourceWnd();
    Press(Item(from, IDC_SOURCE_SELECTED_FOLDER));  // a folder of the user's
    // Read before the picker changes it, to compare with the folder the picker opened at.
    from.GetDlgItemText(23, before);
    g_pickerChoice = Path("other");
    Press(Item(from, IDC_BROWSE_SOURCE));
    // Kept in a variable of its own, because the second browse overwrites g_pickerOpenedAt.
    sourceOpenedAt = g_pickerOpenedAt;
    from.GetDlgItemText(23, source);
    sheet->SetActivePage(2);
    CWnd& to = sheet->GetDestinationWnd();
    Press(Item(to, IDC_SELECTED_FOLDER));  // a folder of the user's
    g_pickerChoice = Path("results");
    Press(Item(to, IDC_BROWSE_DESTINATION));
    to.GetDlgItemText(15, destination);
    // The chosen folders are judged by the text in the pages, so the sheet can be cancelled and no
    // batch has to run.
    Press(::GetDlgItem(sheet->m_hWnd, IDCANCEL));
  });
  batch.Batch();
  SetFolderPickerAnswer(nullptr, nullptr);
  EXPECT_EQ(sourceOpenedAt, Narrow(before.c_str())) << "opened on the folder of the edit";
  EXPECT_EQ(Narrow(source.c_str()), Path("other"));
  EXPECT_EQ(Narrow(destination.c_str()), Path("results"));
}
