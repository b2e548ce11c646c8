// The viewer frame's object, material and notes panes on an X11 display:
// shown by the X11 back end, a check box and an edit clicked with real X
// events, their pixels read back from the screen.
#include "tests/3dqorl/viewer3d/pane_test_support.h"

#include "3dqorl/objects/camera.h"
#include "3dqorl/viewer3d/notes_pane.h"
#include "3dqorl/viewer3d/poi.h"

#include <chrono>
#include <thread>

#include "platform/win32/display_x11.h"

#include <X11/Xlib.h>
#undef DestroyAll  // an X11 close-down mode, not the test helper

using namespace panetest;

namespace {

void Settle() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  while (std::chrono::steady_clock::now() < end) {
    wintest::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

POINT OnTop(HWND top, HWND child, POINT p) {
  ClientToScreen(child, &p);
  RECT frame;
  GetWindowRect(top, &frame);
  return POINT{p.x - frame.left, p.y - frame.top};
}

// A left click at a point of a top-level window, delivered by the X server.
void ClickOnTop(Display* x, HWND top, POINT at) {
  RECT frame;
  GetWindowRect(top, &frame);
  int rx = 0, ry = 0;
  ::Window window = 0;
  XTranslateCoordinates(x, DefaultRootWindow(x), DefaultRootWindow(x), frame.left + at.x, frame.top + at.y, &rx, &ry,
                        &window);
  ASSERT_NE(window, 0u);
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    e.type = type;
    e.xany.display = x;
    e.xany.window = window;
    e.xbutton.x = at.x, e.xbutton.y = at.y, e.xbutton.button = Button1;
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    e.xbutton.same_screen = True;
    XSendEvent(x, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
  }
  XFlush(x);
}

// The pixels of the 16 x 16 square from a point's left edge, centred on it.
std::vector<COLORREF> Square(HWND top, POINT at) {
  std::vector<COLORREF> out;
  for (int dy = -7; dy <= 8; ++dy)
    for (int dx = 0; dx < 16; ++dx) out.push_back(GetDisplayedPixel(top, at.x + dx, at.y + dy));
  return out;
}

// The client point at the left edge of an item's check box.
POINT BoxOf(CCustomTree& tree, HTREEITEM item) {
  RECT row{};
  tree.GetItemRect(item, &row, FALSE);
  const int y = (row.top + row.bottom) / 2;
  for (int px = 0; px < row.right; ++px) {
    UINT flags = 0;
    if (tree.HitTest(CPoint(px, y), &flags) == item && (flags & TVHT_ONITEMSTATEICON)) return POINT{px, y};
  }
  return POINT{-1, -1};
}

class PanesDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display.open()) GTEST_SKIP() << "no X server could be started";
    x = XOpenDisplay(display.name().c_str());
    ASSERT_NE(x, nullptr);
  }
  void TearDown() override {
    wintest::DestroyAll();
    if (x != nullptr) XCloseDisplay(x);
  }
  wintest::VirtualDisplay display;
  Display* x = nullptr;
};

}  // namespace

TEST_F(PanesDisplay, ACheckBoxClickedOnScreenHidesTheNodeAndRedraws) {
  auto* scene = new C3DScene;
  C3DSceneNode* node = scenetest::Add(*scene, nullptr, L"box", new C3DDummy);
  unsigned int id = kNoMaterialID;
  scene->GetMaterials().CreateNewMaterial(id)->SetName(L"paint");
  {
    PaneFrame frame;
    frame.SetFlag(CFRAME_NO_STATE, true);
    ASSERT_TRUE(frame.Create(nullptr, L"3D", WS_POPUP, CRect(40, 40, 840, 640)));
    frame.ShowWindow(SW_SHOW);
    frame.ActivatePanel(PANEL3D_OBJECTS, false);
    frame.SetCurrentScene(scene, true);
    ASSERT_TRUE(wintest::PumpUntil([&] { return GetDisplayedPixel(frame.m_hWnd, 10, 10) != CLR_INVALID; }));
    // The delayed rebuild, on the system clock.
    ASSERT_TRUE(wintest::PumpUntil([&] { return frame.Objects()->GetCount() == 1; }));
    Settle();
    C3DObjectTree& tree = *frame.Objects();
    const POINT box = BoxOf(tree, tree.GetRootItem());
    ASSERT_GE(box.x, 0);
    const POINT at = OnTop(frame.m_hWnd, tree.m_hWnd, box);
    const std::vector<COLORREF> before = Square(frame.m_hWnd, at);
    ClickOnTop(x, frame.m_hWnd, POINT{at.x + 6, at.y});
    ASSERT_TRUE(wintest::PumpUntil([&] { return node->IsFlagSet(SCENE_NODE_HIDDEN); }));
    Settle();
    EXPECT_EQ(tree.IsCheck(tree.GetRootItem()), TREE_CHECK_UNCHECKED);
    // The box is drawn again in its unchecked picture.
    EXPECT_NE(Square(frame.m_hWnd, at), before);
    frame.DestroyWindow();
    wintest::Pump();
  }
  DeleteMe(scene);
}

TEST_F(PanesDisplay, TheNotesPaneDrawsTheNoteAndTakesAClickOnTheTitle) {
  auto* scene = new C3DScene;
  C3DSceneNode* cube = scenetest::Add(*scene, nullptr, L"cube", new C3DDummy);
  C3DSceneNode* marker = scenetest::Add(*scene, nullptr, L"door", new C3DCamera(OBJECT_KIND_POI));
  C3DPoi poi;
  poi.SetTargetID(cube->GetNodeID());
  poi.SetTitle(L"door");
  poi.SetNote(L"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1\\b RED RED RED}");
  SetNodePoi(marker, poi);
  {
    PaneFrame frame;
    frame.SetFlag(CFRAME_NO_STATE, true);
    ASSERT_TRUE(frame.Create(nullptr, L"3D", WS_POPUP, CRect(40, 40, 840, 640)));
    frame.ShowWindow(SW_SHOW);
    frame.SetCurrentScene(scene, true);
    frame.OnAfterLoadingFile(CFileNameSpec());
    auto* pane = dynamic_cast<C3DNotePanel*>(frame.GetPanelControlWnd(PANEL3D_NOTES));
    ASSERT_NE(pane, nullptr);
    // The first display after loading, on the system clock.
    ASSERT_TRUE(wintest::PumpUntil([&] { return pane->IsPointShown(); }));
    frame.ActivatePanel(PANEL3D_NOTES, false);
    Settle();
    // The note's first line, in red ink.
    CWnd& note = pane->GetRichNote();
    int red = 0;
    for (int y = 2; y < 24; ++y)
      for (int x = 2; x < 120; ++x) {
        const POINT at = OnTop(frame.m_hWnd, note.m_hWnd, POINT{x, y});
        const COLORREF c = GetDisplayedPixel(frame.m_hWnd, at.x, at.y);
        if (GetRValue(c) > 150 && GetGValue(c) < 100 && GetBValue(c) < 100) ++red;
      }
    EXPECT_GT(red, 0);
    // The toolbars' row beside the bars is the frame's own face, not left
    // undrawn.
    RECT f, v;
    ::GetWindowRect(frame.m_hWnd, &f);
    ::GetWindowRect(frame.view.m_hWnd, &v);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (v.top - f.top > 30) {
      EXPECT_EQ(GetDisplayedPixel(frame.m_hWnd, v.right - f.left - 5, v.top - f.top - 3), face);
    }
    // A click on the title edit gives it the focus.
    CWnd& title = pane->GetTitleEdit();
    ClickOnTop(x, frame.m_hWnd, OnTop(frame.m_hWnd, title.m_hWnd, POINT{10, 5}));
    EXPECT_TRUE(wintest::PumpUntil([&] { return ::GetFocus() == title.m_hWnd; }));
    frame.DestroyWindow();
    wintest::Pump();
  }
  DeleteMe(scene);
}
