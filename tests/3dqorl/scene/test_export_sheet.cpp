// The export options sheet driven as a user would: the sheet runs its modal
// loop headless, an owner plays the user at each idle moment (clicks and
// keys), then the options it wrote back are checked.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/scene/export_sheet.h"
#include "3dqorl/scene/material.h"
#include "platform/win32/common_controls.h"
#include "qorltools/controls/select_folder_dialog.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/qorltools/dialog_test_support.h"
#include "../objects/object_test_support.h"
#include "scene_archive_support.h"

using namespace scenetest;

// The owner that plays the user; the foundation's tests define its map in
// their own program.
BEGIN_MESSAGE_MAP(dlgtest::CScriptOwner, CWnd)
ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

namespace {

using String = CXTString<wchar_t>;


// A parser that can update files of its own data class.
class CUpdatingParser : public C3DParser {
 public:
  using C3DParser::C3DParser;
  bool updates = false;
  // With updates on, data class 0 is accepted as well as 77, the class the updatable-file test
  // gives its scene; with updates off every class is refused, which is the state the other tests
  // run in.
  bool CanUpdate(unsigned int dataClass, void*) const override { return updates && (dataClass == 0 || dataClass == 77); }
};

// The sheet's parser and the named file of the last test share this class, so both count as the
// same kind of file.
constexpr unsigned int kClass = FCC("TSEX");

// Every control the page has that may be hidden.
const unsigned int kHideable[] = {9092, 9066, 9082, 9083, 9084, 9081, 9087, 9088, 9089,
                                  9063, 9065, 9064, 9062, 9060, 9086, 64,   9091};

// A test queues steps on owner and then calls Run, which blocks until a step closes the sheet.
// What the open page shows has to be copied into locals by the steps, because its windows are gone
// when Run returns. The last step must click OK or Cancel, as nothing else here ends the modal
// loop.
class ExportSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The owner has to exist before Run: the sheet gets it as parent, and the idle messages of the
    // modal loop go to it and trigger the steps.
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 800, 700, nullptr,
                               nullptr));
  }
  void TearDown() override {
    // The answer is set through a free function rather than a fixture member, so it is cleared
    // here before the next test can meet it.
    SetFolderPickerAnswer(nullptr, nullptr);
    owner.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
  }
  // Runs the sheet; each idle moment of its loop takes the next step.
  INT_PTR Run(C3DParser* parser) {
    C3DExportSheet sheet(parser, options, L".tsx", &owner);
    // The steps run inside DoModal and reach the sheet through this member, so Page, Item and
    // ClickSheet work only from within a step. The sheet is a local of Run, hence the reset before
    // it is destroyed.
    this->sheet = &sheet;
    const INT_PTR result = sheet.DoModal();
    this->sheet = nullptr;
    return result;
  }
  HWND Page() const { return sheet->GetPage().m_hWnd; }
  HWND Item(unsigned int id) const { return ::GetDlgItem(Page(), int(id)); }
  bool Visible(unsigned int id) const { return ::IsWindowVisible(Item(id)) != 0; }
  void Click(unsigned int id) const { ClickAt(Item(id)); }
  void ClickSheet(int id) const { ClickAt(::GetDlgItem(sheet->m_hWnd, id)); }
  static void ClickAt(HWND control) {
    RECT r;
    ::GetWindowRect(control, &r);
    // The click goes 6 pixels in from the left edge at mid height, in screen coordinates, where a
    // check box has its box. A control with left 100, top 200 and bottom 220 is clicked at (106,
    // 210).
    wintest::Click(POINT{r.left + 6, (r.top + r.bottom) / 2});
  }
  // A window counts as visible only if its parents are visible too, so this has to be asked while
  // the page is showing. An id the page does not have would be reported as hidden as well.
  std::set<unsigned int> Hidden() const {
    std::set<unsigned int> hidden;
    for (unsigned int id : kHideable)
      if (!Visible(id)) hidden.insert(id);
    return hidden;
  }

  dlgtest::CScriptOwner owner;
  // The sheet writes the choices back here on OK, so the tests read the result from this member
  // after the sheet has gone.
  CSceneExportOptions options{0};
  C3DExportSheet* sheet = nullptr;
  C3DIo io{kClass, 0, nullptr};
};

}  // namespace

TEST_F(ExportSheetTest, PreferencesWithoutASceneOfferEveryChoice) {
  options.SetFlag(CIoOptions::IO_OPTIONS_EDITING, true);
  // No scene is set on this parser, so there is no content by which the page could rule a choice
  // out.
  CUpdatingParser parser(io);
  std::set<unsigned int> hidden;
  String title, update;
  owner.steps.push_back([&] {
    hidden = Hidden();
    wchar_t text[512] = {};
    ::GetWindowTextW(sheet->m_hWnd, text, 512);
    title = text;
    ::GetWindowTextW(Item(9092), text, 512);
    update = text;
    ClickSheet(IDCANCEL);
  });
  EXPECT_EQ(Run(&parser), IDCANCEL);
  // Only the report of a real save and the temporary-texture note are hidden.
  EXPECT_EQ(hidden, (std::set<unsigned int>{9091, 64}));
  EXPECT_EQ(title, String(L".tsx Saving Settings"));
  // Nine characters are enough to tell this general wording from the one that starts with a file
  // name, as in the last test.
  EXPECT_EQ(update.Left(9), String(L"The file "));
}

TEST_F(ExportSheetTest, TheSceneAndTheForcedFlagsHideWhatCannotApply) {
  // The four bools decide what the scene is built from, forced goes into the options, and
  // hidden_ids is the full set expected from Hidden.
  struct Row {
    const char* what;
    bool quads, uv, patch, hidden;
    unsigned long long forced;
    std::set<unsigned int> hidden_ids;
  };
  // Always hidden here: 9092 (the file cannot be updated), 9091 (not a real
  // save), 64 (no temporary textures), 9064, 9062 and 9060 (no colours,
  // normals or back faces), 9065 (no projected maps).
  const std::set<unsigned int> always = {9092, 9091, 64, 9064, 9062, 9060, 9065};
  // The set is taken by value, so adding the common ids to it leaves both the caller's set and the
  // constant unchanged.
  auto with = [&](std::set<unsigned int> more) {
    more.insert(always.begin(), always.end());
    return more;
  };
  // Neighbouring rows differ in one respect, which shows what each id depends on. A quadrangle
  // brings back 9082, 9083 and 9084; forcing 0x800 then hides 9082 again, while 0x400 hides all
  // three. In the last row 9081 still shows although 9063 is hidden, because the object does have
  // UVs.
  const Row rows[] = {
      {"triangles only", false, false, false, false, 0,
       with({9082, 9083, 9084, 9081, 9087, 9088, 9089, 9063, 9086})},
      {"quads keep the faces group", true, false, false, false, 0, with({9081, 9087, 9088, 9089, 9063, 9086})},
      {"forced except-quads hides Keep faces", true, false, false, false, 0x800,
       with({9082, 9081, 9087, 9088, 9089, 9063, 9086})},
      {"forced triangulation hides the group", true, false, false, false, 0x400,
       with({9082, 9083, 9084, 9081, 9087, 9088, 9089, 9063, 9086})},
      // The patch's cage is a quadrangle: patches count as geometry too.
      {"UVs, a patch and a hidden node", false, true, true, true, 0, with({})},
      {"forced patch conversion hides Keep patches", false, true, true, true, 0x4000, with({9087})},
      {"forced UV drop hides both UV boxes", false, true, false, false, 0x10,
       with({9082, 9083, 9084, 9087, 9088, 9089, 9063, 9086})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    C3DScene scene;
    C3DObject* object = row.quads ? objecttest::MakeObject({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2, 3}})
                                  : objecttest::Triangle();
    if (row.uv) objecttest::AddUVW(*object, 100);
    C3DSceneNode* node = Add(scene, nullptr, L"mesh", object);
    if (row.patch)
      Add(scene, nullptr, L"patch",
          objecttest::MakePatch({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2, 3}}));
    if (row.hidden) node->SetFlag(SCENE_NODE_HIDDEN, true);
    CUpdatingParser parser(io);
    parser.SetScene(&scene);
    // The options outlive the row, so the forced flags are written every time, 0 included;
    // otherwise a row would inherit those of the one before.
    options.SetForcedFlags(row.forced);
    std::set<unsigned int> hidden;
    owner.steps.push_back([&] {
      hidden = Hidden();
      ClickSheet(IDCANCEL);
    });
    EXPECT_EQ(Run(&parser), IDCANCEL);
    EXPECT_EQ(hidden, row.hidden_ids);
  }
}

TEST_F(ExportSheetTest, IgnoringUVsDisablesTheProjectionChoiceAndOkWritesTheFlags) {
  options.SetFlag(CIoOptions::IO_OPTIONS_EDITING, true);
  // Rename without moving textures: not a choice the flags can keep.
  options.SetExportFlags(0x200000 | 0x20000 | 0x40000000);
  CUpdatingParser parser(io);
  // The starting values are the opposite of what is expected, so a step that never ran makes the
  // test fail.
  bool enabledBefore = false, enabledAfter = true, enabledAgain = false;
  owner.steps.push_back([&] {
    enabledBefore = ::IsWindowEnabled(Item(9065)) != 0;
    Click(9063);
  });
  // The effect of a click is read in the following step, once the sheet's loop has been idle
  // again.
  owner.steps.push_back([&] {
    enabledAfter = ::IsWindowEnabled(Item(9065)) != 0;
    Click(9063);
  });
  owner.steps.push_back([&] {
    enabledAgain = ::IsWindowEnabled(Item(9065)) != 0;
    // This is the third click on 9063: on, off, on. The odd count leaves UVs ignored when OK is
    // clicked, which gives the 0x10 in the result, and 9084 adds the 0x400.
    Click(9063);
    Click(9084);
  });
  owner.steps.push_back([&] { ClickSheet(IDOK); });
  EXPECT_EQ(Run(&parser), IDOK);
  EXPECT_TRUE(enabledBefore);
  EXPECT_FALSE(enabledAfter);
  EXPECT_TRUE(enabledAgain);
  // Ignore UVs set, the projection bit dropped with it, triangulation on,
  // the rename bit gone; the page leaves other bits alone.
  EXPECT_EQ(options.GetExportFlags(), 0x10ull | 0x400 | 0x40000000);
}

TEST_F(ExportSheetTest, AnInvalidTextureFolderKeepsTheSheetOpen) {
  options.SetFlag(CIoOptions::IO_OPTIONS_EDITING, true);
  options.SetExportFlags(0x100000);
  // Windows does not allow | and ? in file names, so OK has to refuse this folder. Had the sheet
  // closed instead, the second step would not run and openAfterOk would stay false.
  options.SetTextureFolder(L"bad|name?");
  CUpdatingParser parser(io);
  bool openAfterOk = false;
  owner.steps.push_back([&] { ClickSheet(IDOK); });
  owner.steps.push_back([&] {
    openAfterOk = ::IsWindow(sheet->m_hWnd) && ::IsWindowVisible(sheet->m_hWnd);
    ClickSheet(IDCANCEL);
  });
  EXPECT_EQ(Run(&parser), IDCANCEL);
  EXPECT_TRUE(openAfterOk);
  // Cancel leaves the options as they were, the unusable name included.
  EXPECT_EQ(options.GetTextureFolder(), String(L"bad|name?"));
}

TEST_F(ExportSheetTest, BrowsingPutsTheChosenFolderInTheEditBox) {
  options.SetFlag(CIoOptions::IO_OPTIONS_EDITING, true);
  options.SetExportFlags(0x100000);
  options.SetTargetPath(L"/tmp/out/scene.tsx");
  CUpdatingParser parser(io);
  // The picker's answer is a lambda passed as a plain function pointer, which cannot capture
  // locals; a static can be reached without a capture.
  static String asked;
  SetFolderPickerAnswer(
      [](const String& initial, String& chosen, void*) {
        asked = initial;
        chosen = L"/tmp/out/maps/";
        return true;
      },
      nullptr);
  owner.steps.push_back([&] { Click(9057); });
  owner.steps.push_back([&] { ClickSheet(IDOK); });
  EXPECT_EQ(Run(&parser), IDOK);
  // The picker starts in the folder of the target path: /tmp/out/scene.tsx without its file name
  // gives /tmp/out/.
  EXPECT_EQ(asked, String(L"/tmp/out/"));
  EXPECT_EQ(options.GetTextureFolder(), String(L"/tmp/out/maps/"));
}

TEST_F(ExportSheetTest, ReestablishingTheDefaultsResetsTheChoicesAndUnchecksItself) {
  options.SetFlag(CIoOptions::IO_OPTIONS_EDITING, true);
  options.SetDefaultFlags(0x800 | 0x100);
  options.SetForcedFlags(0);
  // These flags, 0x420, differ from the defaults, 0x900, and box 9090 is expected to show in that
  // state. After the click OK has to write exactly 0x900, with neither old bit left.
  options.SetExportFlags(0x400 | 0x20);
  CUpdatingParser parser(io);
  bool shownWhileDifferent = false, checkedAfter = true;
  owner.steps.push_back([&] {
    shownWhileDifferent = Visible(9090);
    Click(9090);
  });
  owner.steps.push_back([&] {
    checkedAfter = ::SendMessageW(Item(9090), BM_GETCHECK, 0, 0) == BST_CHECKED;
    ClickSheet(IDOK);
  });
  EXPECT_EQ(Run(&parser), IDOK);
  EXPECT_TRUE(shownWhileDifferent);
  EXPECT_FALSE(checkedAfter);
  EXPECT_EQ(options.GetExportFlags(), 0x800ull | 0x100);
}

TEST_F(ExportSheetTest, AnUpdatableFileNamesItselfInBold) {
  C3DScene scene;
  Add(scene, nullptr, L"mesh", objecttest::Triangle());
  // The parser's CanUpdate looks at the data class and ignores the pointer, so a dummy non-null
  // value is enough.
  scene.SetParserData(false, 77, reinterpret_cast<void*>(0x1));
  C3DIo named(CFileNameSpec(L"/tmp/orig.tsx", kClass), 0, nullptr);
  CUpdatingParser parser(named);
  parser.updates = true;
  parser.SetScene(&scene);
  options.SetExportFlags(0x80000000ull);
  String text;
  bool checked = false;
  owner.steps.push_back([&] {
    wchar_t buffer[512] = {};
    ::GetWindowTextW(Item(9092), buffer, 512);
    text = buffer;
    checked = ::SendMessageW(Item(9092), BM_GETCHECK, 0, 0) == BST_CHECKED;
    ClickSheet(IDCANCEL);
  });
  EXPECT_EQ(Run(&parser), IDCANCEL);
  EXPECT_EQ(text.Left(9), String(L"orig.tsx "));
  EXPECT_TRUE(checked);
  // The dummy pointer is taken out before the scene is destroyed at the end of the test, so that
  // no cleanup meets it as real data.
  scene.SetParserData(false, 0, nullptr);
}
