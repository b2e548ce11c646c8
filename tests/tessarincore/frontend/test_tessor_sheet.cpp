// The optimizer's settings sheet driven through the window layer: a scene
// arrives in the optimizer window, the user changes settings in the pages,
// computes, moves the slider and applies; then the optimizer's settings,
// the controls and the stored profile keys are checked.
#include <gtest/gtest.h>

#include "qorltools/controls/custom_combo_box.h"

#include <cmath>
#include <memory>

#include "3dqorl/objects/channel.h"
#include "3dqorl/scene/scene.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/controls.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "qorltools/framework/custom_static.h"
#include "qorltools/runtime/fourcc.h"
#include "qorltools/services/app_paths.h"
#include "qorltools/services/profile_utils.h"
#include "tessarincore/decimation/reduction_settings.h"
#include "tessarincore/frontend/magic_tessor_dlg.h"
#include "tessarincore/frontend/tessarin_library.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/platform/win32/window_test_support.cpp"
#include "tests/qorltools/dialog_test_support.h"
#include "tests/platform/win32/x11_key_events.h"

#include <X11/keysym.h>
#include "tests/tessarincore/decimation/scene_optimizer_test_support.h"
#include "tests/tessarincore/frontend/frontend_test_support.h"

namespace dlgtest {
// A modal dialog's loop sends WM_ENTERIDLE to its owner whenever its queue is empty. This entry is
// what lets the owner run queued test steps while DoModal has not yet returned.
BEGIN_MESSAGE_MAP(CScriptOwner, CWnd)
  ON_WM_ENTERIDLE()
END_MESSAGE_MAP()
}  // namespace dlgtest

namespace {

using opttest::AddObject;
using opttest::Grid;

// A channel of kind over the grid's points and faces.
CChannel* GridChannel(unsigned int kind, int n) {
  CChannel* channel = CChannel::Create(_Channel3DType(kind), kind);
  // Only the number of points is set, (n + 1) squared, so 81 for n = 8; no coordinate or colour is
  // written. Tests can rely on the channel being there and on its faces, not on its values.
  channel->GetPointList()->SetSize((n + 1) * (n + 1));
  const dectest::Corners corners = dectest::GridFaces(n);
  CFaceList* faces = channel->GetFaceList();
  faces->SetSize(unsigned(corners.size()));
  for (unsigned int f = 0; f < corners.size(); ++f) {
    // SetFaceSize returns the corner array of face f, which the loop below fills with the same
    // indices the mesh itself uses.
    int* c = faces->SetFaceSize(f, int(corners[f].size()));
    for (size_t k = 0; k < corners[f].size(); ++k) c[k] = corners[f][k];
  }
  return channel;
}

// A grid with texture coordinates and vertex colours.
C3DExtObject* PaintedGrid(int n) {
  // Points span 0 to 1 in x and y, with a shallow wave of at most 0.05 in z, so the surface is not
  // flat.
  const dectest::Mesh m = dectest::GridMesh(n, [n](int x, int y) {
    return dectest::XYZ{float(x) / n, float(y) / n, float(0.05 * std::sin(x * 0.4) * std::cos(y * 0.3))};
  });
  CDependentChannels* channels = CDependentChannels::Create();
  channels->AddChannel(GridChannel(kModeChannelUVW, n), kModeChannelUVW);
  channels->AddChannel(GridChannel(kModeChannelVC, n), kModeChannelVC);
  // release() gives up the test's ownership of points and faces, so nothing here may free them
  // after this line.
  return new C3DExtObject(dectest::MakePoints(m.points).release(), dectest::MakeFaces(m.faces).release(), channels);
}

unsigned long long StoredMode() {
  unsigned long long mode = 0;
  GetProfileLongUInt(L"settings", L"optimizationMode", mode, 0);
  return mode;
}

// A missing key reads as -1, which none of the tests expects, so a key that was never written
// cannot pass for a stored 0.
int StoredInt(const wchar_t* key) { return int(GetApplicationProfile()->GetProfileInt(L"settings", key, -1)); }

bool Checked(HWND box) { return ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The optimizer window of a session, playing the user while a modal loop
// it owns waits.
class CScriptWindow : public COptimizerWnd {
 public:
  // Run from the front, one per idle message. A step that opens the way to a further wait needs
  // another step queued behind it.
  std::deque<std::function<void()>> steps;
  // The test's own sheet stands in for the window's panes.
  bool CreatePanel(unsigned int) override { return false; }

 protected:
  // The step is taken out of the queue before it runs. It may pump messages and so bring this
  // handler in again, which must then find the next step and not the same one. With no steps left
  // the loop simply goes on waiting, so the last step has to close the dialog.
  void OnEnterIdle(UINT, CWnd*) {
    if (steps.empty()) return;
    auto step = std::move(steps.front());
    steps.pop_front();
    step();
  }
  DECLARE_MESSAGE_MAP()
};

// The handler is found through this map and not by overriding, so without the entry the steps
// would never run. Other messages go on to COptimizerWnd.
BEGIN_MESSAGE_MAP(CScriptWindow, COptimizerWnd)
  ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

class TessorSheet : public frontendtest::ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    // Press works with screen rectangles, so the window has to be visible and large enough for the
    // controls to be hit.
    ASSERT_TRUE(window.CreateEx(0, nullptr, L"optimizer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 1100, nullptr,
                                nullptr));
  }
  void TearDown() override {
    // The sheet goes first because it was built on the window and is its child. In a test that
    // never called Open the pointer is empty and this does nothing.
    sheet.reset();
    window.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
    ScratchProduct::TearDown();
  }
  // The pane's part: the sheet as a child of the window, following it.
  void Open(C3DScene* scene) {
    sheet = std::make_unique<CTessorSheet>(&window, nullptr);
    // Registered before the scene is set, so that the sheet is already listening when the scene
    // arrives.
    window.AddCallbackWnd(sheet.get(), 1);
    ASSERT_TRUE(sheet->CreateSheet(&window));
    window.SetCurrentScene(scene, true);
    wintest::Pump();
  }
  CSceneOptimizer& Optimizer() { return sheet->GetOptimizer(); }
  HWND Page(unsigned int id) const { return ::GetDlgItem(sheet->GetOptimizationPage().m_hWnd, int(id)); }
  HWND Advanced(unsigned int id) {
    // A click needs the control on screen, so the page is brought to the front first. It stays in
    // front afterwards, which matters to a later Press on the other page.
    sheet->SetActivePage(1);
    return ::GetDlgItem(sheet->GetAdvancedPage().m_hWnd, int(id));
  }
  HWND Bar(unsigned int id) const { return ::GetDlgItem(sheet->GetRatioBar().m_hWnd, int(id)); }
  // The user picks item index of a combo box.
  static void Choose(HWND combo, int index) {
    ::SendMessageW(combo, CB_SETCURSEL, WPARAM(index), 0);
    ::SendMessageW(::GetParent(combo), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(combo), CBN_SELCHANGE), LPARAM(combo));
  }
  // Clicks the middle of the control's screen rectangle, so left 100 and right 180 give x = 140.
  // The control gets real mouse input and must be visible and not covered. Messages are pumped
  // afterwards, so the effects can be checked at once.
  static void Press(HWND button) {
    RECT r;
    ::GetWindowRect(button, &r);
    wintest::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    wintest::Pump();
  }
  // The whole old text is selected first, so the typed text replaces it. Moving the focus to next
  // is what makes the page take the value over, so next must be a different control that can take
  // the focus.
  static void TypeAndLeave(HWND edit, const wchar_t* text, HWND next) {
    ::SetFocus(edit);
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    dlgtest::Type(text);
    // Any typed keys still queued must reach the edit while it has the focus.
    wintest::Pump();
    ::SetFocus(next);
    wintest::Pump();
  }
  void Compute() { Press(Bar(IDC_COMPUTE)); }
  // The user drops the slider's thumb at position.
  void DropSlider(int position) {
    // TBM_SETPOS moves the thumb without telling the parent, so the scroll message is sent by hand
    // as well. Positions run up to 1000, the unreduced end.
    HWND slider = Bar(IDC_RATIO_SLIDER);
    ::SendMessageW(slider, TBM_SETPOS, TRUE, position);
    ::SendMessageW(sheet->GetRatioBar().m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), LPARAM(slider));
    wintest::Pump();
  }

  // Declared before the sheet, so it is destroyed after it and the sheet's pointer to it stays
  // valid.
  CScriptWindow window;
  std::unique_ptr<CTessorSheet> sheet;
};

TEST_F(TessorSheet, AFirstSceneWithTexturesAndColoursAddsTheirKeepBitsToTheStoredMode) {
  auto* scene = new C3DScene;
  AddObject(*scene, PaintedGrid(8));
  Open(scene);
  // The whole word is compared, 0x1C02420 when combined, so an extra bit fails the test just as a
  // missing one does.
  EXPECT_EQ(Optimizer().GetOptimizeMode(), 0x1C00020ull | 0x400 | 0x2000);
  // Only the bits of 0x30004 are checked; the other flags may be anything.
  EXPECT_EQ(Optimizer().GetFlags() & 0x30004u, 0x30004u);
  EXPECT_EQ(sheet->GetDisplayMode(), 1);
  EXPECT_TRUE(Checked(Page(IDC_KEEP_UV)));
  EXPECT_TRUE(Checked(Page(IDC_KEEP_VERTEX_COLORS)));
  EXPECT_TRUE(::IsWindowEnabled(Page(IDC_UV_SEAMS)));
  // A plain grid has neither: the keep boxes stay off and greyed.
  auto* plain = new C3DScene;
  AddObject(*plain, Grid(6));
  // The same open sheet gets the second scene, so boxes that were checked and enabled have to be
  // turned back.
  window.SetCurrentScene(plain, true);
  EXPECT_FALSE(Checked(Page(IDC_KEEP_UV)));
  EXPECT_FALSE(::IsWindowEnabled(Page(IDC_KEEP_UV)));
  EXPECT_FALSE(::IsWindowEnabled(Page(IDC_VC_BOUNDARIES)));
}

TEST_F(TessorSheet, AStoredModeOfAnOlderVersionIsResetInTheProfile) {
  // The keys have to be in the profile before Open creates the sheet. Version 1 marks them as old,
  // since Apply writes version 2.
  WriteProfileLongUInt(L"settings", L"optimizationMode", 0x1C00040);
  GetApplicationProfile()->WriteProfileInt(L"settings", L"optimizationModeVersion", 1);
  GetApplicationProfile()->WriteProfileInt(L"settings", L"sceneOptimizationMode", 0);
  auto* scene = new C3DScene;
  AddObject(*scene, Grid(6));
  Open(scene);
  // Compared with the 0x1C00040 written above, 0x1000000 and 0x40 are gone and 0x20 is set.
  // Nothing was applied, so the reset itself must have written the profile.
  EXPECT_EQ(StoredMode(), 0xC00020ull);
  EXPECT_EQ(StoredInt(L"sceneOptimizationMode"), 4);
  EXPECT_EQ(Optimizer().GetOptimizeMode(), 0xC00020ull);
}

TEST_F(TessorSheet, ApplyStoresTheModeTheFlagsTheVersionAndTheDisplayMode) {
  auto* scene = new C3DScene;
  AddObject(*scene, Grid(6));
  Open(scene);
  Choose(Page(IDC_BORDERS), 2);
  // Apply is greyed until there is a result, so the press below would do nothing without this.
  Compute();
  Press(Bar(IDC_APPLY));
  EXPECT_EQ(window.GetModalResult(), IDC_APPLY);
  EXPECT_EQ(StoredMode(), Optimizer().GetOptimizeMode());
  EXPECT_EQ(StoredMode() & kOptimizeBorderMask, 0x40ull);
  // Only the low 16 bits of the flags are stored: flags of 0x30004 would be kept as 4.
  EXPECT_EQ(StoredInt(L"sceneOptimizationMode"), int(Optimizer().GetFlags() & 0xFFFF));
  EXPECT_EQ(StoredInt(L"optimizationModeVersion"), 2);
  EXPECT_EQ(StoredInt(L"viewConstraintMode"), 1);
}

// A pair of picks in one combo box. After first and then second, the mode's bits under mask must
// be exactly expected; 0 means that second leaves the whole group clear.
struct ComboCase {
  unsigned int id;
  int first, second;
  OPTIMIZE_MODE_WORD mask, expected;
};

TEST_F(TessorSheet, EachComboItemReplacesTheBitsOfItsGroup) {
  auto* scene = new C3DScene;
  AddObject(*scene, PaintedGrid(6));
  Open(scene);
  // Material boundaries need a scene that has some; their combo is left to
  // the engine's tests of the same group rule.
  const ComboCase cases[] = {
      {IDC_BORDERS, 1, 2, kOptimizeBorderMask, 0x40},       {IDC_BORDERS, 2, 0, kOptimizeBorderMask, 0x10},
      {IDC_CORNERS, 1, 0, kOptimizeCornerMask, 0},          {IDC_CORNERS, 3, 2, kOptimizeCornerMask, 0x8000000},
      {IDC_UV_SEAMS, 1, 2, kOptimizeUVLevels, 0x1000},      {IDC_UV_SEAMS, 2, 0, kOptimizeUVLevels, 0},
      {IDC_VC_BOUNDARIES, 2, 1, kOptimizeVCLevels, 0x4000},
  };
  // The cases run on one sheet, so each starts from the mode the previous one left.
  for (const ComboCase& c : cases) {
    // The first pick sets bits that the second has to clear: for the UV seams, 1 then 2 must leave
    // 0x1000 alone under the mask. Choose sends CBN_SELCHANGE itself, because CB_SETCURSEL does
    // not notify the parent.
    Choose(Page(c.id), c.first);
    Choose(Page(c.id), c.second);
    EXPECT_EQ(Optimizer().GetOptimizeMode() & c.mask, c.expected) << c.id << ": " << c.first << " then " << c.second;
    EXPECT_EQ(::SendMessageW(Page(c.id), CB_GETCURSEL, 0, 0), c.second);
  }
}

TEST_F(TessorSheet, TolerancesAreHeldToTheirRangesAndReachTheOptimizerInItsUnits) {
  auto* scene = new C3DScene;
  AddObject(*scene, PaintedGrid(6));
  Open(scene);
  // 300 is above the upper limit, and the held value of 255 must show in three places: the page's
  // member, the optimizer and the text of the edit.
  TypeAndLeave(Page(IDC_VC_TOLERANCE), L"300", Page(IDC_UV_TOLERANCE));
  EXPECT_EQ(sheet->GetOptimizationPage().m_vcTolerance, 255u);
  EXPECT_EQ(Optimizer().GetVCTolerance(), 255);
  EXPECT_EQ(frontendtest::Narrow(sheet->GetOptimizationPage().GetText(IDC_VC_TOLERANCE)), "255");
  TypeAndLeave(Page(IDC_NORMAL_ANGLE), L"120", Page(IDC_UV_TOLERANCE));
  EXPECT_EQ(sheet->GetOptimizationPage().m_thresholdAngle, 90.0f);
}

TEST_F(TessorSheet, TheClosedComboShowsTheShortNameAndTheOpenListTheLongOne) {
  auto* scene = new C3DScene;
  AddObject(*scene, PaintedGrid(6));
  Open(scene);
  auto& page = sheet->GetOptimizationPage();
  HWND combo = Page(IDC_UV_SEAMS);
  auto item = [&](int i) {
    // CB_GETLBTEXT is given no buffer length, so an item's text must stay below 64 characters.
    wchar_t text[64] = {};
    ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    return frontendtest::Narrow(CXTString<wchar_t>(text));
  };
  EXPECT_EQ(item(0), "Preserve UV");
  ::SendMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_UV_SEAMS, CBN_DROPDOWN), LPARAM(combo));
  // The list is not really opened: the notification alone makes the page swap the item texts, and
  // CBN_CLOSEUP swaps them back.
  EXPECT_EQ(item(0), "Preserve UV Seams");
  ::SendMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_UV_SEAMS, CBN_CLOSEUP), LPARAM(combo));
  EXPECT_EQ(item(2), "Exclude UV");
}

TEST_F(TessorSheet, SymmetryAndQualitySwitchesOfTheAdvancedPage) {
  auto* scene = new C3DScene;
  AddObject(*scene, Grid(6));
  Open(scene);
  HWND symmetry = Advanced(IDC_SYMMETRY);
  ASSERT_NE(symmetry, nullptr);
  EXPECT_FALSE(::IsWindowEnabled(Advanced(IDC_SYMMETRY_TOLERANCE))) << "no symmetry: no tolerance";
  Choose(symmetry, 1);
  EXPECT_TRUE(::IsWindowEnabled(Advanced(IDC_SYMMETRY_TOLERANCE)));
  Choose(symmetry, 3);
  EXPECT_EQ(Optimizer().GetOptimizeMode() & kOptimizeSymmetryMask, 0x100000ull);
  TypeAndLeave(Advanced(IDC_SYMMETRY_TOLERANCE), L"25", Advanced(IDC_COMPACT_FACES));
  // The page takes a percentage and the optimizer a fraction, so 25 arrives as 0.25.
  EXPECT_EQ(Optimizer().GetSymetryTolerance(), 0.25f);
  // Kept to show that greying the auto stop box does not change its bit in the mode.
  const OPTIMIZE_MODE_WORD before = Optimizer().GetOptimizeMode();
  // Both boxes start checked, so one press each clears their bits, as the last check expects.
  Press(Advanced(IDC_COMPACT_FACES));
  Press(Advanced(IDC_PREVENT_FLIP));
  EXPECT_FALSE(::IsWindowEnabled(Advanced(IDC_AUTO_STOP)));
  EXPECT_EQ(Optimizer().GetOptimizeMode() & OPTIMIZE_AUTO_STOP, before & OPTIMIZE_AUTO_STOP);
  EXPECT_EQ(Optimizer().GetOptimizeMode() & (OPTIMIZE_COMPACT_FACES | OPTIMIZE_PREVENT_FLIP), 0ull);
}

TEST_F(TessorSheet, ComputeSwitchesToTheResultLayoutAndTheSliderReplaysTheLog) {
  auto* scene = new C3DScene;
  AddObject(*scene, Grid(12));
  Open(scene);
  EXPECT_FALSE(::IsWindowEnabled(Bar(IDC_APPLY)));
  EXPECT_FALSE(::IsWindowVisible(Bar(IDC_RATIO_SLIDER)));
  Compute();
  ASSERT_TRUE(sheet->IsMultiresolutionMode());
  EXPECT_FALSE(::IsWindowVisible(Bar(IDC_COMPUTE)));
  EXPECT_TRUE(::IsWindowVisible(Bar(IDC_RATIO_SLIDER)));
  EXPECT_TRUE(::IsWindowEnabled(Bar(IDC_APPLY)));
  // A fresh result stands at the full end of the slider, with nothing removed yet.
  EXPECT_EQ(::SendMessageW(Bar(IDC_RATIO_SLIDER), TBM_GETPOS, 0, 0), 1000);
  const int total = Optimizer().GetMultiresolutionInfo(CSceneOptimizer::MRINFO_MAX_FACES, CSceneOptimizer::APPLY_TO_ALL);
  DropSlider(500);
  const int half = Optimizer().GetMultiresolutionInfo(CSceneOptimizer::MRINFO_CURRENT_FACES, CSceneOptimizer::APPLY_TO_ALL);
  // The bounds are loose on purpose of the check: the grid has 288 faces, and the middle of the
  // slider need only give a count strictly between 0 and that.
  EXPECT_LT(half, total);
  EXPECT_GT(half, 0);
  EXPECT_TRUE(window.IsModified());
  EXPECT_EQ(sheet->GetRatioBar().GetRequestedCount(), half);
  // The same place again changes nothing; a settings change drops the
  // result.
  window.SetModified(false);
  // The modified flag was cleared just above, so only a new change of the scene could set it
  // again.
  DropSlider(500);
  EXPECT_FALSE(window.IsModified()) << "an unchanged request only refreshes";
  Choose(Page(IDC_BORDERS), 2);
  EXPECT_FALSE(sheet->IsMultiresolutionMode());
  EXPECT_TRUE(::IsWindowVisible(Bar(IDC_COMPUTE)));
}

TEST_F(TessorSheet, TheStatisticsAndTheHintAreLaidOutFromTheirMarkup) {
  auto* scene = new C3DScene;
  AddObject(*scene, Grid(12));
  AddObject(*scene, Grid(6, 1));
  Open(scene);
  // FromHandlePermanent finds only windows that a C++ object was attached to, so the cast shows
  // that the control is really run by CCustomStatic and is not a plain static.
  auto* statistics = dynamic_cast<CCustomStatic*>(CWnd::FromHandlePermanent(Bar(IDC_RATIO_STATISTICS)));
  auto* hint = dynamic_cast<CCustomStatic*>(CWnd::FromHandlePermanent(Bar(IDC_RATIO_HINT)));
  ASSERT_NE(statistics, nullptr) << "the statistics draw their markup";
  ASSERT_NE(hint, nullptr) << "the hint draws its markup";
  Compute();
  ASSERT_TRUE(sheet->IsMultiresolutionMode());
  // Each "<br>" starts a line and the tags take no room: the counts of
  // points and faces, a blank line and the share optimized.
  const CXSize size = statistics->GetTextSize();
  CDC* dc = statistics->GetDC();
  // Measures the markup as a single line, tags included: raw.cy is the height of one line and
  // raw.cx the width of everything side by side.
  const CSize raw = dc->GetTextExtent(statistics->GetWindowText());
  statistics->ReleaseDC(dc);
  // Four lines are expected, with 4 pixels of slack. With a line height of 16 the text must be at
  // least 60 and less than 80 high.
  EXPECT_GE(size.cy, 4 * raw.cy - 4);
  EXPECT_LT(size.cy, 5 * raw.cy);
  EXPECT_LT(size.cx, raw.cx / 2) << "the longest line is a part of the text, without its tags";
  EXPECT_GT(hint->GetTextSize().cy, 0) << "the hint to select meshes shows";
}

TEST_F(TessorSheet, KeyboardStepsOfTheCountFollowTheTotalAndStayInRange) {
  auto* scene = new C3DScene;
  AddObject(*scene, Grid(30));  // 961 points, 1800 faces
  Open(scene);
  Compute();
  CTessorValidate& bar = sheet->GetRatioBar();
  const int faces = bar.GetRequestedCount();
  ASSERT_EQ(faces, 1800);
  bar.IncreaseByOne(false);
  EXPECT_EQ(bar.GetRequestedCount(), 1790) << "faces step by 10";
  // The first step returns from 1790 to 1800 and the second has to stop there.
  bar.IncreaseByOne(true);
  bar.IncreaseByOne(true);
  EXPECT_EQ(bar.GetRequestedCount(), 1800) << "never above the total";
  // Switches the count from faces to points. Nothing is reduced at this moment, so it shows all 31
  // * 31 = 961 points.
  Press(Bar(IDC_BY_VERTEXES));
  EXPECT_EQ(bar.GetRequestedCount(), 961);
  bar.IncreaseByOne(false);
  EXPECT_EQ(bar.GetRequestedCount(), 951) << "below 1000 points the step is 10";
  wintest::Pump();
}

TEST_F(TessorSheet, PointStepsAreAHundredthOfLargeTotalsAndCtrlShiftSpeedsUpFaces) {
  auto* scene = new C3DScene;
  AddObject(*scene, Grid(50));  // 2601 points, 5000 faces
  Open(scene);
  Compute();
  CTessorValidate& bar = sheet->GetRatioBar();
  wintest::Key(VK_CONTROL, true);
  wintest::Key(VK_SHIFT, true);
  // HandleKeydown is called directly below, so the pressed modifiers must have been processed
  // before it asks for their state.
  wintest::Pump();
  MSG minus{bar.m_hWnd, WM_KEYDOWN, VK_SUBTRACT, 0, 0, {}};
  // 0 means the sheet used the key itself; 1, as for Tab below, means the key is left for normal
  // handling.
  EXPECT_EQ(sheet->HandleKeydown(&minus), 0);
  // With Ctrl and Shift down the step is 50 faces, from 5000 to 4950.
  EXPECT_EQ(bar.GetRequestedCount(), 4950);
  wintest::Key(VK_SHIFT, false);
  wintest::Pump();
  EXPECT_EQ(sheet->HandleKeydown(&minus), 0);
  EXPECT_EQ(bar.GetRequestedCount(), 4940) << "Ctrl alone: 10";
  wintest::Key(VK_CONTROL, false);
  wintest::Pump();
  MSG escape{bar.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_EQ(sheet->HandleKeydown(&escape), 0) << "Escape is swallowed";
  MSG tab{bar.m_hWnd, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_EQ(sheet->HandleKeydown(&tab), 1);
  Press(Bar(IDC_BY_VERTEXES));
  // The grid is already reduced to 4940 faces, so the current point count is read and not assumed.
  // The step still comes from the total: 2601 / 100 gives 26.
  const int points = bar.GetRequestedCount();
  bar.IncreaseByOne(false);
  EXPECT_EQ(bar.GetRequestedCount(), points - 26) << "a hundredth of 2601 points";
  wintest::Pump();
}

TEST_F(TessorSheet, MagicTessorSearchesTheRatioWithTheDialogsChoices) {
  auto* scene = new C3DScene;
  AddObject(*scene, Grid(16));
  Open(scene);
  Compute();
  ASSERT_TRUE(sheet->IsMultiresolutionMode());
  const int total = Optimizer().GetMultiresolutionInfo(CSceneOptimizer::MRINFO_MAX_FACES, CSceneOptimizer::APPLY_TO_ALL);
  bool shown = false;
  // Queued before the button is pressed, because that press does not return until the dialog has
  // closed. The step runs inside it.
  window.steps.push_back([&] {
    HWND dialog = ::GetActiveWindow();
    wchar_t title[64] = {};
    ::GetWindowTextW(dialog, title, 64);
    shown = std::wstring(title) == L"MagicTessor settings";
    // "Little similar": the search may go far.
    ::SendDlgItemMessageW(dialog, IDC_SIMILARITY, CB_SETCURSEL, 0, 0);
    // The combo box was set without a notification, so the choice reaches the stored settings only
    // because OK reads the controls.
    Press(::GetDlgItem(dialog, IDOK));
  });
  Press(Bar(IDC_MAGIC_TESSOR));
  EXPECT_TRUE(shown);
  EXPECT_EQ(window.GetRedrawLocks(), 0) << "the redraw lock is given back";
  const int reached =
      Optimizer().GetMultiresolutionInfo(CSceneOptimizer::MRINFO_CURRENT_FACES, CSceneOptimizer::APPLY_TO_ALL);
  EXPECT_LT(reached, total) << "the search reduced the grid";
  EXPECT_GT(reached, 0);
  CCustomData stored;
  ASSERT_TRUE(stored.LoadFromPrefs(GetPreferencesFile(), qorl::FourCC("DIAL"), qorl::FourCC("MKTS")));
  // Starts at a value that is not expected, so a read that leaves it alone cannot look like the
  // stored 0.
  unsigned int similarity = 9;
  EXPECT_TRUE(stored.GetUInt(qorl::FourCC("SIMI"), similarity));
  EXPECT_EQ(similarity, 0u);
}

// ---- the MagicTessor dialog

class MagicTessorDialog : public frontendtest::ScratchProduct {
 protected:
  void SetUp() override {
    ScratchProduct::SetUp();
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 700, 500, nullptr,
                               nullptr));
    scene = new C3DScene;
    AddObject(*scene, Grid(6));
    AddObject(*scene, Grid(5, 1));
    // The scene holds two meshes, neither hidden nor selected. Tests that need such nodes set the
    // flags through the scene pointer before they build the dialog.
    optimizer.SetScene(*scene, true);
  }
  void TearDown() override {
    owner.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
    ScratchProduct::TearDown();
  }
  // Reads the record from the preferences file anew, so it shows what was saved and not what a
  // dialog object still holds.
  CCustomData Stored() {
    CCustomData record;
    record.LoadFromPrefs(GetPreferencesFile(), qorl::FourCC("DIAL"), qorl::FourCC("MKTS"));
    return record;
  }
  // Does not pump, unlike the sheet's Press: the dialog's own loop handles the click once the step
  // returns. A step that needs the effect earlier has to pump by itself.
  static void Press(HWND button) {
    RECT r;
    ::GetWindowRect(button, &r);
    wintest::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }

  dlgtest::CScriptOwner owner;
  CSceneOptimizer optimizer;
  C3DScene* scene = nullptr;
};

// The explanation above the settings is shown whole: each of its texts,
// wrapped at its width in the dialog's font, fits its height.
TEST_F(MagicTessorDialog, TheExplanationFitsItsLabels) {
  CMagicTessorDlg dialog(&optimizer, &owner);
  std::vector<std::pair<int, LONG>> needed;  // label, height its text needs beyond its own
  owner.steps.push_back([&] {
    for (int id : {43, 63, 64}) {
      HWND label = ::GetDlgItem(dialog.m_hWnd, id);
      RECT own;
      ::GetClientRect(label, &own);
      wchar_t text[512] = {};
      ::GetWindowTextW(label, text, 512);
      HDC dc = ::GetDC(label);
      // A fresh DC has the system's default font, so the label's own font must be selected or the
      // measured height would be wrong. The old one goes back before the DC is released.
      HGDIOBJ old = ::SelectObject(dc, HGDIOBJ(::SendMessageW(label, WM_GETFONT, 0, 0)));
      RECT wrapped{0, 0, own.right, 0};
      ::DrawTextW(dc, text, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      ::SelectObject(dc, old);
      ::ReleaseDC(label, dc);
      // Above 0 means the text is cut off: 45 pixels of wrapped text in a label 40 high give 5.
      needed.emplace_back(id, wrapped.bottom - own.bottom);
    }
    Press(::GetDlgItem(dialog.m_hWnd, IDCANCEL));
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // Without this check the loop below would pass on an empty list if the step had never run.
  ASSERT_EQ(needed.size(), 3u);
  for (const auto& [id, beyond] : needed) EXPECT_LE(beyond, 0) << "label " << id;
}

TEST_F(MagicTessorDialog, WithoutHiddenNodesOrSelectionNeitherChoiceIsOfferedNorStored) {
  CMagicTessorDlg dialog(&optimizer, &owner);
  // Each starts at the opposite of what is expected, so the checks fail if the step does not run.
  bool hiddenEnabled = true, selectedEnabled = true, selectedChecked = true, settingsCombo = false;
  std::string count;
  owner.steps.push_back([&] {
    // The similarity levels are in the settings combo box, drawn by itself.
    HWND similarity = ::GetDlgItem(dialog.m_hWnd, IDC_SIMILARITY);
    settingsCombo = dynamic_cast<CCustomComboBox*>(CWnd::FromHandlePermanent(similarity)) != nullptr &&
                    (::GetWindowLongW(similarity, GWL_STYLE) & CBS_OWNERDRAWFIXED) != 0;
    hiddenEnabled = ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, IDC_INCLUDE_HIDDEN));
    selectedEnabled = ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, IDC_ONLY_SELECTED));
    selectedChecked = Checked(::GetDlgItem(dialog.m_hWnd, IDC_ONLY_SELECTED));
    count = frontendtest::Narrow(dialog.GetText(52));
    Press(::GetDlgItem(dialog.m_hWnd, IDC_SPEED));
    ::SendMessageW(::GetDlgItem(dialog.m_hWnd, IDC_SPEED), CB_SETCURSEL, 2, 0);
    Press(::GetDlgItem(dialog.m_hWnd, IDOK));
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(settingsCombo);
  EXPECT_FALSE(hiddenEnabled);
  EXPECT_FALSE(selectedEnabled);
  EXPECT_FALSE(selectedChecked);
  EXPECT_EQ(count, "2 mesh(es) concerned");
  const CCustomData stored = Stored();
  EXPECT_FALSE(stored.HasData(qorl::FourCC("HIDD")));
  EXPECT_FALSE(stored.HasData(qorl::FourCC("SLND")));
  unsigned int similarity = 0, speed = 0;
  EXPECT_TRUE(stored.GetUInt(qorl::FourCC("SIMI"), similarity));
  EXPECT_TRUE(stored.GetUInt(qorl::FourCC("FAST"), speed));
  // The step never touches the similarity, so 2 is the dialog's default, and it corresponds to
  // 0.005 below. The speed of 2 was picked.
  EXPECT_EQ(similarity, 2u);
  EXPECT_EQ(speed, 2u);
  EXPECT_EQ(dialog.GetSearchFlags(), 0x420u);
  EXPECT_EQ(dialog.GetSimilarity(), 0.005);
}

TEST_F(MagicTessorDialog, OnlySelectedClearsAndDisablesHiddenAndReopeningShowsTheLastOk) {
  C3DNodePos pos = scene->GetFirstNode(~0u, 1, nullptr, nullptr);
  // GetNextNode moves pos on, so the two calls give the two meshes. One is selected and the other
  // hidden, which is why only 1 mesh is concerned.
  C3DSceneNode* first = scene->GetNextNode(pos);
  C3DSceneNode* second = scene->GetNextNode(pos);
  first->SetFlag(SCENE_NODE_SELECTED, true);
  second->SetFlag(SCENE_NODE_HIDDEN, true);
  std::string count;
  bool hiddenEnabled = false;
  {
    CMagicTessorDlg dialog(&optimizer, &owner);
    owner.steps.push_back([&] {
      count = frontendtest::Narrow(dialog.GetText(52));
      hiddenEnabled = ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, IDC_INCLUDE_HIDDEN));
      Press(::GetDlgItem(dialog.m_hWnd, IDC_INCLUDE_LOCKED));
      // The check box has to handle its click before OK is pressed and the choices are read.
      wintest::Pump();
      Press(::GetDlgItem(dialog.m_hWnd, IDOK));
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.m_onlySelected) << "stored default";
    EXPECT_FALSE(dialog.m_includeHidden);
    // Makes 0x225. The test before this one picked another speed, had no selection and left the
    // locked box alone, and got 0x420.
    EXPECT_EQ(dialog.GetSearchFlags(), 0x220u + 1 + 4);
  }
  EXPECT_EQ(count, "1 mesh(es) concerned");
  EXPECT_FALSE(hiddenEnabled);
  // Cancelled changes are not kept.
  bool lockedShown = false;
  {
    // A new dialog object, so a checked locked box can only come from the stored settings. It is
    // read before the press that unchecks it, and Cancel must leave the stored 1 as it was.
    CMagicTessorDlg dialog(&optimizer, &owner);
    owner.steps.push_back([&] {
      lockedShown = Checked(::GetDlgItem(dialog.m_hWnd, IDC_INCLUDE_LOCKED));
      Press(::GetDlgItem(dialog.m_hWnd, IDC_INCLUDE_LOCKED));
      wintest::Pump();
      Press(::GetDlgItem(dialog.m_hWnd, IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  EXPECT_TRUE(lockedShown);
  int locked = 0;
  EXPECT_TRUE(Stored().GetBool(qorl::FourCC("LOCK"), locked));
  EXPECT_EQ(locked, 1);
}

// ---- on an X11 display

struct DisplayPlay {
  Display* x = nullptr;
  HWND dialog = nullptr;
  int ticks = 0, shownAt = 0;
  bool pressed = false;
  int countInk = 0;  // dark pixels of the mesh count line
};
// A timer callback has no argument for data of its own, so the state is reached through this
// pointer. It must be set before the timer starts and stay valid until the timer is killed.
DisplayPlay* g_displayPlay = nullptr;

void PlayOnDisplay(HWND, UINT, UINT_PTR id, DWORD) {
  DisplayPlay& play = *g_displayPlay;
  // At 20 ms a tick this gives up after about 6 seconds and cancels the dialog, so a failure ends
  // the test instead of hanging it. It comes before the pressed check, so it also covers an Enter
  // that did not close the dialog.
  if (++play.ticks > 300) {
    KillTimer(nullptr, id);
    if (play.dialog != nullptr) PostMessageW(play.dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  if (play.pressed) return;
  HWND dialog = FindWindowW(nullptr, L"MagicTessor settings");
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(play.x, &focus, &revert);
  // The key is sent to the X window that has the focus, so there is nothing to do until both it
  // and the dialog exist.
  if (dialog == nullptr || focus == 0) return;
  if (play.dialog == nullptr) play.shownAt = play.ticks;
  play.dialog = dialog;
  // Leaves the dialog 5 ticks, about 100 ms, to draw itself: first seen at tick 12, it is examined
  // at tick 17.
  if (play.ticks < play.shownAt + 5) return;
  RECT text, frame;
  GetWindowRect(GetDlgItem(dialog, IDC_MESH_COUNT), &text);
  GetWindowRect(dialog, &frame);
  for (int y = text.top; y < text.bottom; ++y)
    for (int x = text.left; x < text.right; ++x) {
      // Pixels are addressed from the window's top left corner, so the frame's position is taken
      // off the screen coordinates.
      const COLORREF c = GetDisplayedPixel(dialog, x - frame.left, y - frame.top);
      // A pixel is dark when its three channels add up to less than 300: black gives 0, while a
      // middle grey of 128 gives 384. Pixels that cannot be read do not count.
      play.countInk += c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
    }
  // Enter presses the default button.
  wintest::SendXKey(play.x, focus, XK_Return);
  // Set so that later ticks only watch the time limit and Enter is sent once.
  play.pressed = true;
}

TEST_F(MagicTessorDialog, OnADisplayTheCountIsDrawnAndEnterKeepsTheChoices) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  DisplayPlay play;
  play.x = XOpenDisplay(display.name().c_str());
  ASSERT_NE(play.x, nullptr);
  g_displayPlay = &play;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &PlayOnDisplay);
  // There is no owner, so no idle steps can run here; the timer plays the user in their place.
  CMagicTessorDlg dialog(&optimizer, nullptr);
  const INT_PTR result = dialog.DoModal();
  KillTimer(nullptr, timer);
  g_displayPlay = nullptr;
  XCloseDisplay(play.x);
  EXPECT_TRUE(play.pressed);
  EXPECT_EQ(result, IDOK);
  EXPECT_GT(play.countInk, 0) << "\"2 mesh(es) concerned\" is drawn";
  unsigned int similarity = 0;
  EXPECT_TRUE(Stored().GetUInt(qorl::FourCC("SIMI"), similarity));
  // Only Enter was pressed, so the default similarity must have been stored.
  EXPECT_EQ(similarity, 2u);
}

TEST_F(TessorSheet, OnADisplayAClickOnComputeShowsTheResultLayoutAndItsStatistics) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  // The fixture's own window was created in SetUp, before the display was opened, so the test
  // makes another one now.
  CScriptWindow shown;
  ASSERT_TRUE(shown.CreateEx(0, nullptr, L"optimizer on display", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 1000,
                             nullptr, nullptr));
  CTessorSheet onDisplay(&shown, nullptr);
  shown.AddCallbackWnd(&onDisplay, 1);
  ASSERT_TRUE(onDisplay.CreateSheet(&shown));
  auto* scene = new C3DScene;
  AddObject(*scene, Grid(10));
  shown.SetCurrentScene(scene, true);
  HWND compute = ::GetDlgItem(onDisplay.GetRatioBar().m_hWnd, IDC_COMPUTE);
  auto ink = [&](HWND control) {
    RECT frame, r;
    ::GetWindowRect(shown.m_hWnd, &frame);
    ::GetWindowRect(control, &r);
    int dark = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const COLORREF c = GetDisplayedPixel(shown.m_hWnd, x - frame.left, y - frame.top);
        dark += c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
      }
    return dark;
  };
  // The button's caption is drawn before the click.
  ASSERT_TRUE(wintest::PumpUntil([&] { return ink(compute) > 0; }));
  RECT frame, r;
  ::GetWindowRect(shown.m_hWnd, &frame);
  ::GetWindowRect(compute, &r);
  // The click goes through the display, with positions counted from the window's corner, and
  // arrives later. That is why the checks below pump until the effect shows.
  ASSERT_TRUE(SendDisplayClick(shown.m_hWnd, (r.left + r.right) / 2 - frame.left, (r.top + r.bottom) / 2 - frame.top));
  EXPECT_TRUE(wintest::PumpUntil([&] { return onDisplay.IsMultiresolutionMode(); }));
  HWND slider = ::GetDlgItem(onDisplay.GetRatioBar().m_hWnd, IDC_RATIO_SLIDER);
  EXPECT_TRUE(wintest::PumpUntil([&] { return ink(slider) > 0; })) << "the slider is drawn";
  EXPECT_TRUE(wintest::PumpUntil([&] {
    return ink(::GetDlgItem(onDisplay.GetRatioBar().m_hWnd, IDC_RATIO_STATISTICS)) > 0;
  })) << "the statistics are drawn";
  // onDisplay is declared after the window and so destroyed before it. It has to be unregistered
  // first, or the window would keep a pointer to a sheet that is gone.
  shown.RemoveCallbackWnd(&onDisplay);
}

}  // namespace
