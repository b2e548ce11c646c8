// The node information sheet opened modeless by its viewer frame: it
// follows the selection, shows the joint box of several nodes, keeps its
// matrix mode between runs and is opened once per frame.
#include <gtest/gtest.h>

#include <string>

#include "3dqorl/objects/group_dummy.h"
#include "3dqorl/objects/primitives.h"
#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/node_info_sheet.h"
#include "platform/mfc/property_sheet.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/item_views.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "tests/platform/win32/window_test_support.h"
#include "../scene/scene_archive_support.h"

namespace {

using String = CXTString<wchar_t>;

// A frame the test owns.
class OwnedFrame : public C3DFrameViewer {
 public:
  void PostNcDestroy() override {}
};

class NodeSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    command_test::UseTestPreferences();
    frame.SetViewClass(nullptr);
    frame.Create(nullptr, L"3D", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300));
    frame.SetViewer(&view);
    scene = new C3DScene;
    group = scenetest::Add(*scene, nullptr, L"group", new C3DGroup);
    a = scenetest::Add(*scene, nullptr, L"a", CreateCubeObject({0, 0, 0}, 1, 1, 1, false, 0, 1));
    b = scenetest::Add(*scene, group, L"b", CreateCubeObject({4, 0, 0}, 2, 2, 2, false, 0, 1));
    frame.SetCurrentScene(scene, true);
  }
  void TearDown() override {
    if (CNodeInfoSheet* open = Sheet()) open->Close();
    frame.SetViewer(nullptr);
    view.SetScene(nullptr, 0);
    frame.DestroyWindow();
    DeleteMe(scene);
    wintest::DestroyAll();
  }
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
  ::SendMessageW(sheet->m_hWnd, PSM_SETCURSEL, 1, 0);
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
  EXPECT_EQ(Text(page, 9125).substr(0, 10), L"8 points /");
  EXPECT_FALSE(Enabled(page, 9124));  // directly under the root
  EXPECT_TRUE(Enabled(page, 9123));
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
  const int before = page.GetMatrixMode();
  HWND box = ::GetDlgItem(page.m_hWnd, 9124);
  ::CheckDlgButton(page.m_hWnd, 9124, before == 1 ? BST_UNCHECKED : BST_CHECKED);
  ::SendMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(9124, BN_CLICKED), LPARAM(box));
  EXPECT_EQ(page.GetMatrixMode(), 1 - before);
  sheet->Close();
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
  for (int i = 0; i < 200 && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i)
    if (!CWnd::WalkPreTranslateTree(sheet->m_hWnd, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  ASSERT_TRUE(::OpenClipboard(nullptr));
  HANDLE block = ::GetClipboardData(CF_UNICODETEXT);
  const auto* text = block != nullptr ? static_cast<const wchar_t*>(::GlobalLock(block)) : nullptr;
  const std::wstring copied = text != nullptr ? text : L"";
  if (text != nullptr) ::GlobalUnlock(block);
  ::CloseClipboard();
  // The world matrix of a node at the origin: the identity.
  EXPECT_EQ(copied,
            L"0\t1.00000\t0.00000\t0.00000\t0.00000\t\r\n1\t0.00000\t1.00000\t0.00000\t0.00000\t\r\n"
            L"2\t0.00000\t0.00000\t1.00000\t0.00000\t\r\n3\t0.00000\t0.00000\t0.00000\t1.00000\t\r\n");
}
