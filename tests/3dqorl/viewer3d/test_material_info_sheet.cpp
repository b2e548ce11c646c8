// The material information sheet run through its modal loop headless: an
// owner plays the user at each idle moment, then the material's values and
// change flags and the controls' texts are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "3dqorl/viewer3d/material_info_sheet.h"
#include "platform/win32/colour_dialog.h"
#include "platform/win32/common_controls.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "bitmapqorl/io2d/magick_parser.h"
#include "qorltools/controls/file_dialogs.h"
#include "tests/platform/win32/window_test_support.h"
#include "tests/qorltools/dialog_test_support.h"
#include "../scene/scene_archive_support.h"

namespace {

using String = CXTString<wchar_t>;

// Runs the sheet for real and plays the user from inside its modal loop. A test queues lambdas in
// owner.steps, calls Run, and checks the material and the captured values after Run returns. The
// member sheet is set only during Run, so Item, Text, Entries, SelectedChannel, ClickSheet and
// SelectMap may be called only from a step.
class MaterialSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 700, 600, nullptr,
                               nullptr));
    material = scene.GetMaterials().CreateNewMaterial();
    material->SetName(L"steel");
    // Angles are stored in radians while the sheet shows degrees, so 31 degrees goes in as about
    // 0.541.
    material->SetSmoothAngle(0, float(31.0 * M_PI / 180.0));
    // Clears the change bits last, after the setters above, so that a bit found set later comes
    // from the sheet and not from this preparation.
    material->SetFlags(kMaterialChangeBits, false);
  }
  void TearDown() override {
    owner.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
  }
  INT_PTR Run(C3DSceneNode* node) {
    CMaterialInfoSheet made(&scene, material->GetMaterialID(), node, &owner);
    sheet = &made;
    // Blocks until a step closes the sheet, which is why the steps of each test end with OK or
    // Cancel.
    const INT_PTR result = made.DoModal();
    // Must be read here, because the sheet is a local of this function and is gone once Run
    // returns.
    modified = made.IsModified();
    sheet = nullptr;
    return result;
  }
  HWND Item(unsigned int id) const { return ::GetDlgItem(sheet->GetSettingsPage().m_hWnd, int(id)); }
  std::wstring Text(unsigned int id) const {
    wchar_t text[256] = {};
    ::GetWindowTextW(Item(id), text, 256);
    return text;
  }
  // Serves list boxes and combo boxes alike, since the caller passes the matching pair of count
  // and text messages. An error count of -1 gives an empty list. The text messages carry no buffer
  // length, so entries must stay below 256 characters.
  std::vector<std::wstring> Entries(unsigned int id, UINT countMessage, UINT textMessage) const {
    std::vector<std::wstring> entries;
    const LRESULT count = ::SendMessageW(Item(id), countMessage, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t text[256] = {};
      ::SendMessageW(Item(id), textMessage, WPARAM(i), LPARAM(text));
      entries.emplace_back(text);
    }
    return entries;
  }
  std::wstring SelectedChannel() const {
    const LRESULT at = ::SendMessageW(Item(9113), CB_GETCURSEL, 0, 0);
    // With nothing selected there is no index to ask a text for, so a marker is returned that no
    // channel text equals.
    if (at == CB_ERR) return L"<none>";
    wchar_t text[256] = {};
    ::SendMessageW(Item(9113), CB_GETLBTEXT, WPARAM(at), LPARAM(text));
    return text;
  }
  // Looks the button up on the sheet's own window, not on the settings page where Item searches.
  // The click lands 6 pixels inside the left edge at half the height.
  void ClickSheet(int id) const {
    RECT r;
    ::GetWindowRect(::GetDlgItem(sheet->m_hWnd, id), &r);
    wintest::Click(POINT{r.left + 6, (r.top + r.bottom) / 2});
  }
  // LB_SETCURSEL changes the selection without notifying the parent, so LBN_SELCHANGE is sent by
  // hand; otherwise the page would go on showing the previous map's values.
  void SelectMap(int index) const {
    ::SendMessageW(Item(9111), LB_SETCURSEL, WPARAM(index), 0);
    ::SendMessageW(sheet->GetSettingsPage().m_hWnd, WM_COMMAND, MAKEWPARAM(9111, LBN_SELCHANGE), LPARAM(Item(9111)));
  }

  dlgtest::CScriptOwner owner;
  C3DScene scene;
  C3DMaterial* material = nullptr;
  CMaterialInfoSheet* sheet = nullptr;
  bool modified = false;
};

}  // namespace

// From 31 degrees, typing 31.004 is a change of 0.004 and is dropped, while 31.006 is a change of
// 0.006 and is stored. Text that is no number leaves the angle as it was.
TEST_F(MaterialSheetTest, TheSmoothingAngleIsStoredOnlyBeyondFiveThousandthsOfADegree) {
  struct Case {
    const wchar_t* typed;
    bool stored;
  };
  for (const Case c : {Case{L"31.004", false}, Case{L"31.006", true}, Case{L"not a number", false}}) {
    SCOPED_TRACE(c.typed);
    // Each case starts again from 31 degrees with clear flags, because the stored case leaves
    // 31.006 and a set flag behind for the next one.
    material->SetSmoothAngle(0, float(31.0 * M_PI / 180.0));
    material->SetFlags(kMaterialChangeBits, false);
    std::wstring shown;
    // Capturing locals by reference is sound here because the step runs within Run, before the
    // loop body ends.
    owner.steps.push_back([&] {
      shown = Text(9159);
      ::SetWindowTextW(Item(9159), c.typed);
      ClickSheet(IDOK);
    });
    EXPECT_EQ(Run(nullptr), IDOK);
    EXPECT_EQ(shown, L"31.00 °");
    EXPECT_EQ(material->IsFlagSet(MATERIAL_FACTOR_CHANGED), c.stored);
    EXPECT_EQ(modified, c.stored);
    const double degrees = double(material->GetSmoothAngle(0)) * 180.0 / M_PI;
    // The tolerance of 0.0001 is far below the 0.004 of the first case, so a small change stored
    // by mistake would still be noticed.
    EXPECT_NEAR(degrees, c.stored ? 31.006 : 31.0, 1e-4);
  }
}

// Both runs share one material. The cancelled run comes first and must leave "steel", so the
// "iron" found at the end can only come from the second run.
TEST_F(MaterialSheetTest, ANameChangeIsStoredOnOkOnly) {
  owner.steps.push_back([&] {
    ::SetWindowTextW(Item(9116), L"iron");
    ClickSheet(IDCANCEL);
  });
  EXPECT_EQ(Run(nullptr), IDCANCEL);
  EXPECT_EQ(std::wstring(material->GetName()), L"steel");
  owner.steps.push_back([&] {
    ::SetWindowTextW(Item(9116), L"iron");
    ClickSheet(IDOK);
  });
  EXPECT_EQ(Run(nullptr), IDOK);
  EXPECT_EQ(std::wstring(material->GetName()), L"iron");
  EXPECT_TRUE(material->IsFlagSet(MATERIAL_NAME_CHANGED));
}

TEST_F(MaterialSheetTest, AMaterialWithoutMapsListsTwoEmptyEntries) {
  std::vector<std::wstring> maps;
  // Starts as true, the opposite of what is expected, so the test fails if the step never runs.
  bool openEnabled = true;
  owner.steps.push_back([&] {
    maps = Entries(9111, LB_GETCOUNT, LB_GETTEXT);
    openEnabled = ::IsWindowEnabled(Item(9138)) != 0;
    ClickSheet(IDCANCEL);
  });
  EXPECT_EQ(Run(nullptr), IDCANCEL);
  EXPECT_EQ(maps, (std::vector<std::wstring>{L"Diffuse: -", L"Normal Map: -"}));
  EXPECT_FALSE(openEnabled);
}

TEST_F(MaterialSheetTest, AMapChannelTheNodeLacksIsMarkedMissingOnlyWithANode) {
  material->AddMaterialMap(L"/textures/wood.png", 7, CMaterialMap::MAP_DIFFUSE, static_cast<CMaterialMap::MapProjection>(1));
  material->AddMaterialMap(L"/textures/bumps.png", 9, CMaterialMap::MAP_NORMAL, static_cast<CMaterialMap::MapProjection>(1));
  // The node is made without an object, so it has no mapping channel 7 to offer.
  C3DSceneNode* node = scenetest::Add(scene, nullptr, L"box", nullptr);
  std::wstring withNode, withoutNode, normal;
  std::vector<std::wstring> maps, normalEntries;
  owner.steps.push_back([&] {
    maps = Entries(9111, LB_GETCOUNT, LB_GETTEXT);
    // Read before any selection is made, so it also shows that the sheet opens on the first map,
    // the diffuse one.
    withNode = SelectedChannel();
    SelectMap(1);
    normal = SelectedChannel();
    normalEntries = Entries(9113, CB_GETCOUNT, CB_GETLBTEXT);
    ClickSheet(IDCANCEL);
  });
  EXPECT_EQ(Run(node), IDCANCEL);
  owner.steps.push_back([&] {
    withoutNode = SelectedChannel();
    ClickSheet(IDCANCEL);
  });
  EXPECT_EQ(Run(nullptr), IDCANCEL);
  EXPECT_EQ(maps, (std::vector<std::wstring>{L"Diffuse: wood.png", L"Normal Map: bumps.png"}));
  EXPECT_EQ(withNode, L"7 (missing)");
  EXPECT_EQ(withoutNode, L"7");
  // A normal map shows its channel as the only entry.
  EXPECT_EQ(normal, L"9");
  EXPECT_EQ(normalEntries, (std::vector<std::wstring>{L"9"}));
}

namespace {
// The return value is the dialog's answer: the colour is accepted only if the caller set every bit
// of 0x183 in the flags.
bool PickGreen(CHOOSECOLORW& record, void*) {
  record.rgbResult = RGB(0, 200, 0);
  return (record.Flags & 0x183) == 0x183;
}
}  // namespace

TEST_F(MaterialSheetTest, AColourChosenForASwatchIsSetAtOnce) {
  // The answer is installed outside the fixture, so it is taken back after the run to keep it from
  // reaching later tests.
  SetColourDialogAnswer(&PickGreen, nullptr);
  std::wstring text;
  // SendMessage returns only after the click is handled, dialog included, so the text read next
  // already belongs to the new colour.
  owner.steps.push_back([&] {
    ::SendMessageW(sheet->GetSettingsPage().m_hWnd, WM_COMMAND, MAKEWPARAM(9100, BN_CLICKED), LPARAM(Item(9100)));
    text = Text(9099);
    ClickSheet(IDCANCEL);
  });
  EXPECT_EQ(Run(nullptr), IDCANCEL);
  SetColourDialogAnswer(nullptr, nullptr);
  // Colours do not wait for OK.
  EXPECT_EQ(material->GetDiffuseColor(0, false).GetRGB(), RGB(0, 200, 0));
  EXPECT_TRUE(material->IsFlagSet(MATERIAL_COLOR_CHANGED));
  EXPECT_EQ(text, std::wstring(material->GetDiffuseColor(0, false).GetRGBAString()));
}

namespace {
// Carries data both ways: path is the file the dialog answers with, the other fields record what
// the sheet asked for.
struct ChosenFile {
  std::wstring path;
  unsigned int kinds = 0;
  unsigned int filter = 0;
  std::wstring start;
};
bool ChooseFile(bool saving, CFileNameSpec& name, unsigned int kinds, unsigned int filter, void* user) {
  auto* chosen = static_cast<ChosenFile*>(user);
  chosen->kinds = kinds;
  chosen->filter = filter;
  // Must be taken before name is overwritten below, as it holds the file the dialog was opened
  // with.
  chosen->start = static_cast<const wchar_t*>(name.GetFileName());
  if (saving) return false;
  name = CFileNameSpec(chosen->path.c_str(), 0);
  return true;
}
// The leading empty wide literal makes the whole joined literal wide, so the macro itself can be a
// narrow string literal.
const std::wstring kFixture = L"" TESSARIN_SOURCE_DIR "/tests/bitmapqorl/fixtures/custom-button-normal.png";
}  // namespace

TEST_F(MaterialSheetTest, ModifyFileAddsTheMapAndADoubleClickRenamesIt) {
  ChosenFile chosen{L"/textures/new.png", 0, 0, L""};
  fileSetDialogAnswer(&ChooseFile, &chosen);
  std::vector<std::wstring> afterAdd, afterRename;
  std::wstring startOfRename;
  owner.steps.push_back([&] {
    ::SendMessageW(sheet->GetSettingsPage().m_hWnd, WM_COMMAND, MAKEWPARAM(9115, BN_CLICKED), LPARAM(Item(9115)));
    afterAdd = Entries(9111, LB_GETCOUNT, LB_GETTEXT);
    // The callback reads the path through the pointer it was given, so changing it here makes the
    // second dialog answer with another file.
    chosen.path = L"/textures/other.png";
    ::SendMessageW(sheet->GetSettingsPage().m_hWnd, WM_COMMAND, MAKEWPARAM(9111, LBN_DBLCLK), LPARAM(Item(9111)));
    // Each dialog overwrites the recorded start, so this is the one of the double click.
    startOfRename = chosen.start;
    afterRename = Entries(9111, LB_GETCOUNT, LB_GETTEXT);
    ClickSheet(IDCANCEL);
  });
  EXPECT_EQ(Run(nullptr), IDCANCEL);
  fileSetDialogAnswer(nullptr, nullptr);
  EXPECT_EQ(chosen.kinds & 0x13000u, 0x13000u);
  EXPECT_EQ(chosen.filter, FCC("ALLF"));
  EXPECT_EQ(afterAdd, (std::vector<std::wstring>{L"Diffuse: new.png", L"Normal Map: -"}));
  // The second dialog starts from the map's own file.
  EXPECT_NE(startOfRename.find(L"new.png"), std::wstring::npos);
  EXPECT_EQ(afterRename, (std::vector<std::wstring>{L"Diffuse: other.png", L"Normal Map: -"}));
  const CMaterialMap* map = material->GetMaterialMap(CMaterialMap::MAP_DIFFUSE);
  ASSERT_NE(map, nullptr);
  // The path was given with forward slashes and is kept with backslashes.
  EXPECT_EQ(std::wstring(map->GetFileName()), L"\\textures\\other.png");
  // Map changes do not wait for OK.
  EXPECT_TRUE(material->IsFlagSet(MATERIAL_MAP_CHANGED));
}

TEST_F(MaterialSheetTest, AMapWithAnImageIsPreviewedAndOpensInAViewer) {
  CMagickParser::InitMagick();
  // A static initialiser runs once per process, so repeating the test does not register the
  // formats again.
  static const bool registered = [] {
    CMagickParser::RegisterFiles();
    return true;
  }();
  (void)registered;
  material->AddMaterialMap(kFixture.c_str(), 100, CMaterialMap::MAP_DIFFUSE,
                           static_cast<CMaterialMap::MapProjection>(1));
  material->SetDiffuseColor(0, CRGBColor(10, 20, 30));
  bool openEnabled = false;
  int previewWidth = 0;
  COLORREF swatch = 0;
  HWND viewer = nullptr;
  // The sheet is closed with a command message instead of a click, so it does not matter whether
  // the opened viewer covers the button.
  owner.steps.push_back([&] {
    openEnabled = ::IsWindowEnabled(Item(9138)) != 0;
    previewWidth = sheet->GetSettingsPage().GetPreview().GetBitmap().GetWidth();
    swatch = COLORREF(sheet->GetSettingsPage().GetSwatch(9100).GetBackgroundColor());
    CWnd* opened = sheet->GetSettingsPage().OpenBitmap();
    // Only the window handle is kept. The checks on it run after the sheet has closed, so they
    // also show that the viewer outlives the sheet, and the test has to destroy it itself.
    viewer = opened != nullptr ? opened->m_hWnd : nullptr;
    ::SendMessageW(sheet->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(::GetDlgItem(sheet->m_hWnd, IDCANCEL)));
  });
  EXPECT_EQ(Run(nullptr), IDCANCEL);
  EXPECT_TRUE(openEnabled);
  EXPECT_GT(previewWidth, 0);
  EXPECT_EQ(swatch, RGB(10, 20, 30));
  ASSERT_NE(viewer, nullptr);
  wchar_t title[128] = {};
  ::GetWindowTextW(viewer, title, 128);
  EXPECT_NE(std::wstring(title).find(L"custom-button-normal.png"), std::wstring::npos);
  RECT r{};
  ::GetWindowRect(viewer, &r);
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(r.bottom - r.top, 400);
  ::DestroyWindow(viewer);
}
