// The node information sheet opened modeless by its viewer frame: it
// follows the selection, shows the joint box of several nodes, keeps its
// matrix mode between runs and is opened once per frame.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "3dqorl/geometry/channel_lists.h"
#include "3dqorl/geometry/face_list_3d.h"
#include "3dqorl/geometry/point_list_3d.h"
#include "3dqorl/objects/geom_object.h"
#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/scene/material.h"
#include "3dqorl/scene/material_map.h"
#include "3dqorl/viewer3d/material_info_sheet.h"
#include "3dqorl/viewer3d/node_info_sheet.h"
#include "platform/mfc/property_sheet.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/item_views.h"
#include "platform/win32/resources.h"
#include "qorltools/resources/string_table.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "tests/platform/win32/window_test_support.h"
#include "../channel_test_support.h"
#include "../scene/scene_archive_support.h"

namespace {

using String = CXTString<wchar_t>;

// A frame the test owns; while a modal sheet over it waits, it plays the
// user's next step.
class OwnedFrame : public C3DFrameViewer {
 public:
  // Does nothing, because the frame is a plain member of the fixture. An MFC frame window normally
  // deletes itself at this point, which would free memory that the fixture still holds.
  void PostNcDestroy() override {}
  std::deque<std::function<void()>> steps;
  HWND idle = nullptr;  // the modal window that waits

 protected:
  // Windows sends WM_ENTERIDLE to the owner of a modal dialog once the dialog's queue is empty,
  // with the dialog's handle in lParam. Each such message plays one step; when no steps are left,
  // the message goes to the base class like the others.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == WM_ENTERIDLE && !steps.empty()) {
      idle = reinterpret_cast<HWND>(lParam);
      // The step leaves the queue before it runs. A step that lets the dialog go idle again comes
      // back into this method, and must then find the following step rather than itself.
      auto step = std::move(steps.front());
      steps.pop_front();
      step();
      return TRUE;
    }
    return C3DFrameViewer::OnWndMsg(message, wParam, lParam, result);
  }
};

// A quad of two triangles and a degenerate face over four points, with a
// texture channel whose last value no corner uses.
C3DObject* QuadWithChannel(unsigned int front, unsigned int back) {
  // The third triangle names point 0 twice, so it has no area. The first two share the edge from 0
  // to 2 and make up the quad.
  const int corners[3][3] = {{0, 1, 2}, {0, 2, 3}, {0, 0, 1}};
  auto* points = new C3DPointList;
  points->SetSize(4);
  // Only the last point leaves the plane z = 0. Its 0.25 lets the tests tell the Z column from a
  // column of zeros.
  const float xyz[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.25f}};
  for (int i = 0; i < 4; ++i) (*points)[i]->Set(xyz[i][0], xyz[i][1], xyz[i][2]);
  auto* faces = new C3DFaceList;
  auto* uvFaces = new CUVWFaceList;
  faces->SetSize(3);
  uvFaces->SetSize(3);
  for (unsigned int f = 0; f < 3; ++f) {
    int* a = faces->SetFaceSize(f, 3);
    int* b = uvFaces->SetFaceSize(f, 3);
    // Both lists get the same corners, so corner k of texture face f refers to the value with the
    // same index as its point.
    for (int k = 0; k < 3; ++k) a[k] = b[k] = corners[f][k];
    faces->SetFaceMaterial(f, front);
  }
  faces->SetFaceFlags(1, 0x4, true);          // hidden by its material
  faces->SetFaceFlags(2, FACE_INVALID, true);  // degenerate
  // Only face 0 gets a back material. The tests rely on this: face 0 reads "steel - wood", face 1
  // "steel - ", and the back material is counted once.
  faces->SetBackFaceMaterial(0, back);
  auto* uv = new CUVWPointList;
  uv->SetSize(4);
  // U grows by a half per value, giving 0, 0.5, 1 and 1.5 with V fixed at 1, so a row read from
  // the wrong index shows a wrong U.
  for (int i = 0; i < 4; ++i) static_cast<CUVWPoint*>((*uv)[i])->Init(0.5f * float(i), 1.0f, 0.0f);
  (*uv)[3]->SetFlags(0x4, true);
  auto* channels = new CDependentChannels;
  chtest::AddChannel(*channels, CHANNEL_UVW, 100, uvFaces, uv);
  return new C3DObject(points, faces, channels);
}

// Gives each test a visible frame over a small scene: cube a directly under the root, and cube b
// inside a group. That difference in depth decides whether the matrix box is enabled.
class NodeSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    command_test::UseTestPreferences();
    frame.SetViewClass(nullptr);
    frame.Create(nullptr, L"3D", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300));
    frame.SetViewer(&view);
    scene = new C3DScene;
    group = scenetest::Add(*scene, nullptr, L"group", new C3DGroup);
    // Cube a has edge 1 around the origin, so its X runs from -0.5 to 0.5. Cube b has edge 2
    // around x = 4, so 3 to 5. Together they span -0.5 to 5, a width of 5.5.
    a = scenetest::Add(*scene, nullptr, L"a", CreateCubeObject({0, 0, 0}, 1, 1, 1, false, 0, 1));
    b = scenetest::Add(*scene, group, L"b", CreateCubeObject({4, 0, 0}, 2, 2, 2, false, 0, 1));
    frame.SetCurrentScene(scene, true);
  }
  // The order matters: an open sheet is closed while its frame and scene still exist, and the
  // frame and the view let go of the scene before it is deleted.
  void TearDown() override {
    if (CNodeInfoSheet* open = Sheet()) open->Close();
    frame.SetViewer(nullptr);
    view.SetScene(nullptr, 0);
    frame.DestroyWindow();
    DeleteMe(scene);
    wintest::DestroyAll();
  }
  // Looks the sheet up afresh on each call, so the result turns null once the sheet has closed.
  // The search reports "not found" as 0xFFFFFFFF, which must be tested before the value is used as
  // an index.
  CNodeInfoSheet* Sheet() {
    const unsigned int at = frame.FindCallbackWnd(CALLBACK_NODE_INFO_SHEET);
    return at == 0xFFFFFFFFu ? nullptr : dynamic_cast<CNodeInfoSheet*>(frame.GetCallbackWnd(int(at)));
  }
  static std::wstring Text(CWnd& page, unsigned int id) {
    wchar_t text[256] = {};
    ::GetWindowTextW(::GetDlgItem(page.m_hWnd, int(id)), text, 256);
    return text;
  }
  static bool Enabled(CWnd& page, unsigned int id) { return ::IsWindowEnabled(::GetDlgItem(page.m_hWnd, int(id))) != 0; }
  // Reads one list cell through the raw message: the row travels in wParam, the column and the
  // buffer in the item. The buffer starts zeroed, so a cell that delivers nothing reads as an
  // empty string.
  static std::wstring Cell(CWnd& page, unsigned int id, int row, int column) {
    wchar_t text[128] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 128;
    ::SendMessageW(::GetDlgItem(page.m_hWnd, int(id)), LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&item));
    return text;
  }

  OwnedFrame frame;
  C3DView view;
  C3DScene* scene = nullptr;
  C3DSceneNode *group = nullptr, *a = nullptr, *b = nullptr;
};

}  // namespace

TEST_F(NodeSheetTest, TwoSelectedNodesShowTheirJointBoxAndNothingElse) {
  a->SetFlag(SCENE_NODE_SELECTED, true);
  b->SetFlag(SCENE_NODE_SELECTED, true);
  // No node is named here, so the sheet takes the two nodes flagged as selected above. The cast
  // picks the overload that takes a node.
  frame.ShowProperties(static_cast<C3DSceneNode*>(nullptr));
  CNodeInfoSheet* sheet = Sheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetNodes().GetSize(), 2);
  CNodeInfoDlg& page = sheet->GetGeneralPage();
  EXPECT_EQ(Text(page, 9123), L"");
  EXPECT_EQ(Text(page, 9125), L"");
  EXPECT_FALSE(Enabled(page, 9123));
  EXPECT_FALSE(Enabled(page, 9124));
  // X from a's -0.5 to b's 5; a scene without unit leaves a single space.
  EXPECT_EQ(Cell(page, 9118, 0, 0), L"X");
  EXPECT_EQ(Cell(page, 9118, 0, 1), L"-0.50000 ");
  EXPECT_EQ(Cell(page, 9118, 0, 2), L"5.00000 ");
  EXPECT_EQ(Cell(page, 9118, 0, 3), L"5.50000 ");
  // The materials page counts none.
  ::SendMessageW(sheet->m_hWnd, PSM_SETCURSEL, 2, 0);
  EXPECT_EQ(Text(sheet->GetMaterialsPage(), 9122), L"0 materials used by this object");
  // A second request while it is open does nothing.
  const int windows = frame.GetCallbackWndCount();
  frame.ShowProperties(a);
  EXPECT_EQ(frame.GetCallbackWndCount(), windows);
  EXPECT_EQ(Sheet(), sheet);
}

TEST_F(NodeSheetTest, TheSheetFollowsTheSelectionAndTheMatrixBoxNeedsAParent) {
  frame.ShowProperties(a);
  CNodeInfoSheet* sheet = Sheet();
  ASSERT_NE(sheet, nullptr);
  CNodeInfoDlg& page = sheet->GetGeneralPage();
  EXPECT_EQ(Text(page, 9123), L"a");
  // Ten characters are compared, just enough for "8 points /". The cube's face count after the
  // slash is left open.
  EXPECT_EQ(Text(page, 9125).substr(0, 10), L"8 points /");
  EXPECT_FALSE(Enabled(page, 9124));  // directly under the root
  EXPECT_TRUE(Enabled(page, 9123));
  // The new selection is handed straight to the sheet's notification, without touching the scene's
  // selection flags.
  C3DNodeArray chosen;
  chosen.Add(b);
  sheet->NodeSelectionChanged(chosen);
  EXPECT_EQ(Text(page, 9123), L"b");
  EXPECT_TRUE(Enabled(page, 9124));
  // A replaced scene empties it.
  sheet->OnSceneIsChanging(nullptr, scene);
  EXPECT_EQ(sheet->GetNodes().GetSize(), 0);
  EXPECT_EQ(Text(page, 9123), L"");
}

TEST_F(NodeSheetTest, TheMatrixModeIsKeptForTheNextRun) {
  frame.ShowProperties(b);
  CNodeInfoSheet* sheet = Sheet();
  ASSERT_NE(sheet, nullptr);
  CNodeInfoDlg& page = sheet->GetGeneralPage();
  // The test works from whichever mode is stored, 0 or 1, and expects the other. With 0 before,
  // the box gets checked, the mode becomes 1, and the reopened sheet must show the box checked.
  const int before = page.GetMatrixMode();
  // CheckDlgButton only changes the mark and notifies nobody. The BN_CLICKED command is therefore
  // sent by hand, with the box's handle in lParam as a real click would have it.
  HWND box = ::GetDlgItem(page.m_hWnd, 9124);
  ::CheckDlgButton(page.m_hWnd, 9124, before == 1 ? BST_UNCHECKED : BST_CHECKED);
  ::SendMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(9124, BN_CLICKED), LPARAM(box));
  EXPECT_EQ(page.GetMatrixMode(), 1 - before);
  sheet->Close();
  // The frame must have forgotten the sheet by now, since a request made while one is open does
  // nothing and the next run would not start.
  EXPECT_EQ(Sheet(), nullptr);
  frame.ShowProperties(b);
  ASSERT_NE(Sheet(), nullptr);
  EXPECT_EQ(Sheet()->GetGeneralPage().GetMatrixMode(), 1 - before);
  EXPECT_EQ(::IsDlgButtonChecked(Sheet()->GetGeneralPage().m_hWnd, 9124) == BST_CHECKED, before == 0);
}

TEST_F(NodeSheetTest, CtrlCCopiesTheMatrixAsTabbedRows) {
  frame.ShowProperties(a);
  CNodeInfoSheet* sheet = Sheet();
  ASSERT_NE(sheet, nullptr);
  CNodeInfoDlg& page = sheet->GetGeneralPage();
  ::SetFocus(::GetDlgItem(page.m_hWnd, 9126));
  wintest::Key(VK_CONTROL, true);
  wintest::Tap('C');
  wintest::Key(VK_CONTROL, false);
  // The application's loop: the sheet's windows see the keys first.
  MSG message;
  // Keys that the sheet's windows claim must not be dispatched as well. The limit of 200 ends the
  // loop even if messages keep arriving.
  for (int i = 0; i < 200 && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i)
    if (!CWnd::WalkPreTranslateTree(sheet->m_hWnd, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  ASSERT_TRUE(::OpenClipboard(nullptr));
  HANDLE block = ::GetClipboardData(CF_UNICODETEXT);
  const auto* text = block != nullptr ? static_cast<const wchar_t*>(::GlobalLock(block)) : nullptr;
  // The block belongs to the clipboard, so its text is copied while the clipboard is open and
  // locked, and the block is never freed here.
  const std::wstring copied = text != nullptr ? text : L"";
  if (text != nullptr) ::GlobalUnlock(block);
  ::CloseClipboard();
  // The world matrix of a node at the origin: the identity.
  EXPECT_EQ(copied,
            L"0\t1.00000\t0.00000\t0.00000\t0.00000\t\r\n1\t0.00000\t1.00000\t0.00000\t0.00000\t\r\n"
            L"2\t0.00000\t0.00000\t1.00000\t0.00000\t\r\n3\t0.00000\t0.00000\t0.00000\t1.00000\t\r\n");
}

namespace {

// CB_GETLBTEXT takes no buffer size, so entries read through this helper must be shorter than 256
// characters.
std::vector<std::wstring> ComboEntries(CWnd& page, unsigned int id) {
  std::vector<std::wstring> entries;
  HWND combo = ::GetDlgItem(page.m_hWnd, int(id));
  const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    entries.emplace_back(text);
  }
  return entries;
}

// The header supplies the number of columns, so the result also checks the layout: a row of the
// object's faces has four cells, a row of a channel's faces three.
std::vector<std::wstring> Row(CWnd& page, unsigned int id, int row) {
  std::vector<std::wstring> cells;
  HWND list = ::GetDlgItem(page.m_hWnd, int(id));
  HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int columns = int(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int c = 0; c < columns; ++c) {
    wchar_t text[128] = {};
    LVITEMW item{};
    item.iSubItem = c;
    item.pszText = text;
    item.cchTextMax = 128;
    ::SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&item));
    cells.emplace_back(text);
  }
  return cells;
}

// CB_SETCURSEL does not send CBN_SELCHANGE. Without the second message the page would not learn of
// the choice and its list would keep the old array.
void Choose(CWnd& page, unsigned int id, int index) {
  HWND combo = ::GetDlgItem(page.m_hWnd, int(id));
  ::SendMessageW(combo, CB_SETCURSEL, WPARAM(index), 0);
  ::SendMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(combo));
}

std::wstring ClipboardText() {
  // The marker keeps a clipboard that could not be opened apart from one without text, which gives
  // an empty string.
  if (!::OpenClipboard(nullptr)) return L"<closed>";
  HANDLE block = ::GetClipboardData(CF_UNICODETEXT);
  const auto* text = block != nullptr ? static_cast<const wchar_t*>(::GlobalLock(block)) : nullptr;
  const std::wstring copied = text != nullptr ? text : L"";
  if (text != nullptr) ::GlobalUnlock(block);
  ::CloseClipboard();
  return copied;
}

void PumpThrough(CWnd& sheet) {
  MSG message;
  for (int i = 0; i < 200 && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i)
    if (!CWnd::WalkPreTranslateTree(sheet.m_hWnd, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
}

class GeometrySheetTest : public NodeSheetTest {
 protected:
  void SetUp() override {
    NodeSheetTest::SetUp();
    steel = scene->GetMaterials().CreateNewMaterial();
    steel->SetName(L"steel");
    wood = scene->GetMaterials().CreateNewMaterial();
    wood->SetName(L"wood");
    quad = scenetest::Add(*scene, nullptr, L"quad", QuadWithChannel(steel->GetMaterialID(), wood->GetMaterialID()));
  }
  // Selects the quad, opens the sheet and turns to a page: 0 is general, 1 the arrays, 2 the
  // materials. A property page gets its window when it is first shown, so the turn must come
  // before its controls are read. Returns null if no sheet opened.
  CNodeInfoSheet* Open(int page) {
    quad->SetFlag(SCENE_NODE_SELECTED, true);
    frame.ShowProperties(quad);
    CNodeInfoSheet* sheet = Sheet();
    if (sheet != nullptr) ::SendMessageW(sheet->m_hWnd, PSM_SETCURSEL, WPARAM(page), 0);
    return sheet;
  }
  C3DMaterial *steel = nullptr, *wood = nullptr;
  C3DSceneNode* quad = nullptr;
};

}  // namespace

TEST_F(GeometrySheetTest, TheGeometryPageListsTheObjectsAndTheChannelsArrays) {
  CNodeInfoSheet* sheet = Open(1);
  ASSERT_NE(sheet, nullptr);
  CNodeInfoChannels& page = sheet->GetChannelsPage();
  EXPECT_EQ(ComboEntries(page, 9120),
            (std::vector<std::wstring>{L"Array of 3 faces", L"Array of 4 points",
                                       L"Array of 4 points [texture coordinates, Channel 0 - id 100]",
                                       L"Array of 3 faces [texture coordinates, Channel 0 - id 100]"}));
  // One expected row: the index of the array in the combo box, in the order checked above, then
  // the row in the list and its cells from left to right.
  struct Case {
    int array;
    int row;
    std::vector<std::wstring> cells;
  };
  const Case cases[] = {
      // The object's faces: a hidden face is marked, a degenerate one is
      // unused (and has no material), the material column shows front and
      // back.
      {0, 0, {L"0", L"3", L"0, 1, 2", L"steel - wood"}},
      {0, 1, {L"1", L"3", L"0, 2, 3 (hidden)", L"steel - "}},
      {0, 2, {L"2", L"3", L"unused", L" - "}},
      {1, 3, {L"3", L"0.00000", L"1.00000", L"0.25000"}},
      // Channel values: the last is unused, and so is the corner using it.
      {2, 1, {L"1", L"0.50000", L"1.00000", L"0.00000"}},
      {2, 3, {L"3", L"unused", L"", L""}},
      {3, 1, {L"1", L"3", L"0, 2, 3 (unused)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.array << "/" << c.row);
    Choose(page, 9120, c.array);
    EXPECT_EQ(Row(page, 9119, c.row), c.cells);
  }
  // The chosen array stays chosen when the sheet refreshes.
  Choose(page, 9120, 2);
  sheet->SceneChanged(scene, 0, nullptr);
  EXPECT_EQ(::SendMessageW(::GetDlgItem(page.m_hWnd, 9120), CB_GETCURSEL, 0, 0), 2);
  // Without a single node the page lists nothing.
  C3DNodeArray none;
  sheet->NodeSelectionChanged(none);
  EXPECT_TRUE(ComboEntries(page, 9120).empty());
  EXPECT_EQ(::SendMessageW(::GetDlgItem(page.m_hWnd, 9119), LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(GeometrySheetTest, CtrlAThenCtrlCCopiesEveryRowOfTheChosenArray) {
  CNodeInfoSheet* sheet = Open(1);
  ASSERT_NE(sheet, nullptr);
  CNodeInfoChannels& page = sheet->GetChannelsPage();
  Choose(page, 9120, 1);
  ::SetFocus(::GetDlgItem(page.m_hWnd, 9119));
  wintest::Key(VK_CONTROL, true);
  // Ctrl+A has to come first, because Ctrl+C is expected to copy the selected rows, here all four
  // points.
  wintest::Tap('A');
  wintest::Tap('C');
  wintest::Key(VK_CONTROL, false);
  PumpThrough(*sheet);
  const std::wstring expected =
      L"0\t0.00000\t0.00000\t0.00000\t\r\n1\t1.00000\t0.00000\t0.00000\t\r\n"
      L"2\t1.00000\t1.00000\t0.00000\t\r\n3\t0.00000\t1.00000\t0.25000\t\r\n";
  EXPECT_EQ(ClipboardText(), expected);
  EXPECT_EQ(std::wstring(page.GetCopiedText()), expected);
}

TEST_F(GeometrySheetTest, TheMaterialsPageCountsBackMaterialsAndShowsTheTextureChannel) {
  CMaterialMap* map = steel->AddMaterialMap(L"/textures/grain.png", 100, CMaterialMap::MAP_DIFFUSE,
                                            static_cast<CMaterialMap::MapProjection>(1));
  // The same id that QuadWithChannel gives its channel. The row then shows the channel's position,
  // 0, together with its id, 100.
  map->SetChannelID(100, false);
  CNodeInfoSheet* sheet = Open(2);
  ASSERT_NE(sheet, nullptr);
  CNodeInfoMaterials& page = sheet->GetMaterialsPage();
  // Two faces of steel, the back of the first in wood.
  EXPECT_EQ(Row(page, 9121, 0),
            (std::vector<std::wstring>{L"steel", L"grain.png [UVW Channel (Front: 0 - id 100 / Back: 0 - id 100)]",
                                       L"2"}));
  EXPECT_EQ(Row(page, 9121, 1), (std::vector<std::wstring>{L"wood", L"-", L"1"}));
}

// The step played inside the material sheet's modal loop, once that sheet
// (over the Properties sheet, not the frame) is the active window.
std::function<void(HWND)> g_inMaterialSheet;
// A timer without a window fires in whichever message loop is running, including the modal one.
// Until the active window's title begins with the expected words, each tick returns and leaves the
// timer running.
void PlayInMaterialSheet(HWND, UINT, UINT_PTR id, DWORD) {
  HWND active = ::GetActiveWindow();
  wchar_t title[64] = {};
  if (active == nullptr || !g_inMaterialSheet || ::GetWindowTextW(active, title, 64) == 0 ||
      std::wstring(title).rfind(L"Material information", 0) != 0)
    return;
  ::KillTimer(nullptr, id);
  // The global is emptied before the step runs. The test later reads an empty global as proof that
  // the step was played, and a moved-from function is not guaranteed to be empty.
  auto step = std::move(g_inMaterialSheet);
  g_inMaterialSheet = nullptr;
  step(active);
}

TEST_F(GeometrySheetTest, ADoubleClickOnAMaterialOpensItsSheetAndAChangeRefillsTheRow) {
  CNodeInfoSheet* sheet = Open(2);
  ASSERT_NE(sheet, nullptr);
  CNodeInfoMaterials& page = sheet->GetMaterialsPage();
  ::SetTimer(nullptr, 0, 20, &PlayInMaterialSheet);
  g_inMaterialSheet = [&](HWND modal) {
    EXPECT_EQ(::GetWindow(modal, GW_OWNER), sheet->m_hWnd) << "over the Properties sheet";
    HWND name = nullptr;
    // The name field sits on one of the sheet's pages, not on the sheet itself, so each child
    // window is asked for it until one has it.
    for (HWND child = ::GetWindow(modal, GW_CHILD); child != nullptr && name == nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT))
      name = ::GetDlgItem(child, 9116);
    ::SetWindowTextW(name, L"iron");
    ::SendMessageW(modal, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(::GetDlgItem(modal, IDOK)));
  };
  RECT r{};
  HWND list = ::GetDlgItem(page.m_hWnd, 9121);
  // LVM_GETITEMRECT reads the wanted part of the item from left before it overwrites the
  // rectangle.
  r.left = LVIR_BOUNDS;
  ::SendMessageW(list, LVM_GETITEMRECT, 0, LPARAM(&r));
  POINT at{r.left + 10, (r.top + r.bottom) / 2};
  ::ClientToScreen(list, &at);
  // Two clicks at one point in quick succession make the double click.
  wintest::Click(at);
  wintest::Click(at);
  wintest::Pump();
  EXPECT_FALSE(g_inMaterialSheet) << "the material sheet was not seen";
  // The step refers to this test's locals, so it must not outlive the test if it was never played.
  g_inMaterialSheet = nullptr;
  EXPECT_EQ(std::wstring(steel->GetName()), L"iron");
  EXPECT_EQ(Row(page, 9121, 0)[0], L"iron");
}

TEST_F(GeometrySheetTest, InFrenchThePagesAndTextsAreFrench) {
  // The templates follow the window layer's language, the texts the
  // string tables'.
  const LANGID before = GetThreadUILanguage();
  SetThreadUILanguage(kFrench);
  xSetThreadResourceLanguage(XLANG_FRENCH);
  CNodeInfoSheet* sheet = Open(0);
  ASSERT_NE(sheet, nullptr);
  const std::wstring type = Text(sheet->GetGeneralPage(), 9127);
  const std::wstring counts = Text(sheet->GetGeneralPage(), 9125);
  ::SendMessageW(sheet->m_hWnd, PSM_SETCURSEL, 1, 0);
  const std::vector<std::wstring> arrays = ComboEntries(sheet->GetChannelsPage(), 9120);
  sheet->Close();
  xSetThreadResourceLanguage(0);
  SetThreadUILanguage(before);
  EXPECT_EQ(type.rfind(L"Type d'objet :", 0), 0u) << type;
  // The degenerate face counts here too, although the materials page leaves it out.
  EXPECT_EQ(counts, L"4 points / 3 faces");
  ASSERT_FALSE(arrays.empty());
  EXPECT_EQ(arrays[0], L"Tableau de 3 faces");
}
