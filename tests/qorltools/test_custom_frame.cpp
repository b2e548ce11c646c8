// The custom frame window on the window layer: its settings and placement
// in the application profile, its first display, stay-on-top mode and the
// modal lock.
#include <gtest/gtest.h>

#include <cstring>

#include "../platform/win32/registry_test_support.h"
#include "platform/mfc/bar_classes.h"
#include "platform/mfc/win_app.h"
#include "qorltools/framework/custom_frame.h"
#include "qorltools/services/app_profile.h"
#include "qorltools/services/profile_utils.h"
#include "tests/platform/win32/window_test_support.h"

// Follows a custom frame through creation, first display, use and destruction, and in some tests
// builds a second frame to see what comes back from the profile. The class counts the commands and
// menu requests that reach it and passes them on to the frame it derives from. The fixture
// installs the profile, and the frame writes to it under its class name. Flags such as
// CFRAME_NO_STATE are set between Make and ShowWindow because the first display already acts on
// them.
class CTestMainFrame : public CCustomFrameWnd {
  DECLARE_DYNCREATE(CTestMainFrame)
 public:
  int commands = 0;
  int menuKeys = 0;  // the keyboard's requests for the menu (Alt let go alone)
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Windows uses the low four bits of a system command itself, so they are masked off before the
    // comparison.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) ++menuKeys;
    return CCustomFrameWnd::WindowProc(message, wParam, lParam);
  }
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (code == CN_COMMAND && id == 4711) ++commands;
    return CCustomFrameWnd::OnCmdMsg(id, code, extra, info);
  }
};
IMPLEMENT_DYNCREATE(CTestMainFrame, CCustomFrameWnd)

class CMarkView : public CView {
 public:
  void OnDraw(CDC*) override {}
  // A CView deletes itself in PostNcDestroy. The view in these tests lives on the stack, so the
  // override must do nothing.
  void PostNcDestroy() override {}
};

namespace {

// The frame stores its settings under its class name, so renaming the class has to be followed
// here.
constexpr wchar_t kSection[] = L"CTestMainFrame";

class CustomFrameTest : public RegistryFolderTest {
 protected:
  void SetUp() override {
    RegistryFolderTest::SetUp();
    m_profile.SetRegistryKey(L"Kelvane", L"Frame test");
    SetApplicationProfile(&m_profile);
  }
  void TearDown() override {
    // The windows go first, while the profile is still installed, because a frame that is
    // destroyed writes its settings there. The base class is taken down last, in the reverse order
    // of SetUp.
    wintest::DestroyAll();
    wintest::Pump();
    SetApplicationProfile(nullptr);
    RegistryFolderTest::TearDown();
  }
  // No test deletes the frame: an MFC frame window deletes itself once its window is destroyed, so
  // the pointer must not be used after DestroyWindow.
  CTestMainFrame* Make() {
    auto* frame = new CTestMainFrame;
    EXPECT_TRUE(frame->Create(nullptr, L"main", WS_OVERLAPPEDWINDOW, CRect(10, 10, 400, 300)));
    return frame;
  }
  int Value(const wchar_t* entry) { return int(m_profile.GetProfileInt(kSection, entry, -1)); }
  bool HasPlacement() {
    void* data = nullptr;
    unsigned size = 0;
    // The data comes back as an array the caller has to delete; when nothing was found the pointer
    // may still be null, which delete[] accepts.
    const bool found = GetProfileBinary(kSection, L"placement", &data, &size) != 0;
    delete[] static_cast<unsigned char*>(data);
    return found;
  }
  CApplicationProfile m_profile;
};

TEST_F(CustomFrameTest, FirstStartOpensMaximisedAndKeepsOnlyPersistentSettings) {
  CTestMainFrame* frame = Make();
  EXPECT_EQ(frame->GetModeFlags(), 0x10000u);
  EXPECT_TRUE(frame->IsCreationFlagSet(CFRAME_CREATED | CFRAME_PREPARED, true));
  EXPECT_EQ(frame->GetStyle() & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN), WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  frame->ShowWindow(SW_SHOW);
  EXPECT_TRUE(frame->IsCreationFlagSet(CFRAME_DISPLAYED, true));
  EXPECT_TRUE(frame->IsZoomed());
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  frame->GetWindowPlacement(&wp);
  // With nothing stored the frame opens maximised, and the rectangle it would return to is the
  // default one, not the one given to Create.
  EXPECT_EQ(CRect(wp.rcNormalPosition), CWindowPos::DefaultRect());
  // Of these flags 0x20000 alone joins the 0x10000 already set, so 0x30000 is stored; the modified
  // and stay-on-top flags last no longer than the window.
  frame->SetFlag(CFRAME_MODIFIED | CFRAME_STAY_ON_TOP | 0x20000, true);
  frame->DestroyWindow();
  EXPECT_EQ(Value(L"framesettings"), 0x30000);
  EXPECT_EQ(Value(L"maximized"), 1);
  EXPECT_TRUE(HasPlacement());

  // The next start reads the settings back and opens where it was.
  CTestMainFrame* again = Make();
  EXPECT_EQ(again->GetModeFlags(), 0x30000u);
  again->ShowWindow(SW_SHOW);
  EXPECT_TRUE(again->IsZoomed());
  again->DestroyWindow();
}

TEST_F(CustomFrameTest, AFrameWithoutStateShowsPlainlyAndStoresNothing) {
  CTestMainFrame* frame = Make();
  frame->SetFlag(CFRAME_NO_STATE, true);
  frame->ShowWindow(SW_SHOW);
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_FALSE(frame->IsZoomed());
  CRect r;
  frame->GetWindowRect(&r);
  EXPECT_EQ(r, CRect(10, 10, 400, 300));
  frame->DestroyWindow();
  EXPECT_FALSE(HasPlacement());
  EXPECT_EQ(Value(L"maximized"), -1);
  // CFRAME_NO_STATE holds back the placement and the maximised entry, but the settings are still
  // written, without that flag itself.
  EXPECT_EQ(Value(L"framesettings"), 0x10000);
}

TEST_F(CustomFrameTest, PositionsAreSavedOnce) {
  CTestMainFrame* frame = Make();
  frame->SaveAllWindowPosition();  // before the first display: nothing
  EXPECT_FALSE(frame->IsCreationFlagSet(CFRAME_SAVED, true));
  frame->ShowWindow(SW_SHOW);
  // The first display is maximised, so the frame is restored before it is moved; the moves then
  // change the normal rectangle compared below.
  frame->ShowWindow(SW_RESTORE);
  frame->MoveWindow(100, 100, 500, 400);
  frame->SaveAllWindowPosition();
  frame->MoveWindow(300, 300, 500, 400);
  frame->DestroyWindow();  // saves nothing more
  void* data = nullptr;
  unsigned size = 0;
  ASSERT_EQ(GetProfileBinary(kSection, L"placement", &data, &size), 1);
  // 44 is the size of WINDOWPLACEMENT: three 4-byte fields, two points of 8 bytes and a rectangle
  // of 16.
  ASSERT_EQ(size, 44u);
  WINDOWPLACEMENT wp{};
  std::memcpy(&wp, data, 44);
  delete[] static_cast<unsigned char*>(data);
  // The first move gives 100 + 500 = 600 and 100 + 400 = 500. The later move to 300 is absent
  // because the position had already been saved.
  EXPECT_EQ(CRect(wp.rcNormalPosition), CRect(100, 100, 600, 500));
}

TEST_F(CustomFrameTest, StayOnTopWhenActivated) {
  for (bool onTop : {false, true}) {
    CTestMainFrame* frame = Make();
    frame->SetFlag(CFRAME_NO_STATE, true);
    frame->SetFlag(CFRAME_STAY_ON_TOP, onTop);
    frame->ShowWindow(SW_SHOW);
    HWND other = wintest::MakeTopLevel(L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetActiveWindow(other);
    // Another window was made active just before, so this is a real change of activation, at which
    // the topmost style is applied.
    frame->SetActiveWindow();
    EXPECT_EQ((frame->GetExStyle() & WS_EX_TOPMOST) != 0, onTop);
    frame->DestroyWindow();
    DestroyWindow(other);
  }
}

TEST_F(CustomFrameTest, NestedModalLocks) {
  CTestMainFrame* frame = Make();
  frame->SetFlag(CFRAME_NO_STATE, true);
  frame->ShowWindow(SW_SHOW);
  const auto owned = [&](const wchar_t* title) {
    auto* wnd = new CWnd;
    wnd->CreateEx(0, wintest::RecorderClass(), title, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, frame->m_hWnd, nullptr);
    return wnd;
  };
  CWnd* first = owned(L"first");
  HWND stranger = wintest::MakeTopLevel(L"stranger", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // A lock disables windows that are enabled at that moment, and the matching unlock enables the
  // same ones again. So first, locked at depth 1, stays disabled when depth 2 ends, while the
  // frame and second come back.
  frame->LockModalState(true);  // depth 1: the frame itself stays enabled
  EXPECT_TRUE(frame->IsWindowEnabled());
  EXPECT_FALSE(first->IsWindowEnabled());
  EXPECT_TRUE(IsWindowEnabled(stranger));  // no window object of the frame's
  CWnd* second = owned(L"second");
  frame->LockModalState(false);  // depth 2: the frame and the new window
  EXPECT_FALSE(frame->IsWindowEnabled());
  EXPECT_FALSE(second->IsWindowEnabled());
  EXPECT_EQ(frame->GetModalDepth(), 2);
  frame->UnlockModalState(nullptr);
  EXPECT_TRUE(frame->IsWindowEnabled());
  EXPECT_TRUE(second->IsWindowEnabled());
  EXPECT_FALSE(first->IsWindowEnabled());  // locked at depth 1
  frame->UnlockModalState(nullptr);
  EXPECT_TRUE(first->IsWindowEnabled());
  EXPECT_EQ(frame->GetModalDepth(), 0);
  frame->UnlockModalState(nullptr);  // at depth 0: nothing
  EXPECT_EQ(frame->GetModalDepth(), 0);
  first->DestroyWindow();
  second->DestroyWindow();
  // A plain CWnd does not delete itself with its window, unlike the frame, so these two are
  // deleted by hand.
  delete first;
  delete second;
  frame->DestroyWindow();
}

TEST_F(CustomFrameTest, CommandsGoOnlyToTheActiveFrame) {
  CTestMainFrame* a = Make();
  CTestMainFrame* b = Make();
  for (CTestMainFrame* f : {a, b}) {
    f->SetFlag(CFRAME_NO_STATE, true);
    f->ShowWindow(SW_SHOW);
  }
  a->SetActiveWindow();
  a->SendMessage(WM_COMMAND, 4711, 0);
  b->SendMessage(WM_COMMAND, 4711, 0);  // not the active window's frame: ignored
  EXPECT_EQ(a->commands, 1);
  EXPECT_EQ(b->commands, 0);
  b->SetActiveWindow();
  b->SendMessage(WM_COMMAND, 4711, 0);
  EXPECT_EQ(b->commands, 1);
  a->DestroyWindow();
  b->DestroyWindow();
}

TEST_F(CustomFrameTest, AChildFrameTakesItsParentIntoFullScreen) {
  CTestMainFrame* parent = Make();
  parent->SetFlag(CFRAME_NO_STATE, true);
  parent->ShowWindow(SW_SHOW);
  for (bool parentAlready : {false, true}) {
    auto* child = new CTestMainFrame;
    ASSERT_TRUE(child->Create(nullptr, L"child", WS_CHILD | WS_VISIBLE | WS_CAPTION, CRect(5, 5, 200, 150), parent));
    // The second pass puts the parent in full screen beforehand. Leaving full screen must then
    // undo for the parent just what entering it changed, so the parent comes back in the first
    // pass and stays in the second.
    if (parentAlready) parent->SetFullScreen(1);
    child->ToggleFullScreen();
    EXPECT_TRUE(child->IsFullScreen());
    EXPECT_TRUE(parent->IsFullScreen());
    child->ToggleFullScreen();
    EXPECT_FALSE(child->IsFullScreen());
    // A parent that was in full screen before stays there.
    EXPECT_EQ(parent->IsFullScreen(), parentAlready);
    child->DestroyWindow();
  }
  parent->DestroyWindow();
}

TEST_F(CustomFrameTest, RegisteredRepaintMessageAndF10) {
  CTestMainFrame* frame = Make();
  EXPECT_NE(CustomFrameDifferMessage(), 0u);
  EXPECT_EQ(frame->SendMessage(CustomFrameDifferMessage(), 1, 1), 1);
  EXPECT_EQ(frame->SendMessage(CustomFrameDifferMessage(), 7, 0), 1);
  EXPECT_EQ(frame->SendMessage(WM_SYSKEYDOWN, VK_F10, 0), 0);
  frame->DestroyWindow();
}


TEST_F(CustomFrameTest, TheModifiedMarkIsKeptWithTheActiveViewsDocument) {
  CTestMainFrame* frame = Make();
  // Without a document only the frame's mark is kept.
  frame->SetModifiedFlag(1);
  EXPECT_EQ(frame->GetModifiedFlag(), 1);
  frame->SetModifiedFlag(0);
  CDocument document;
  // The document lives on the stack, so it must not delete itself when its last view is removed at
  // the end.
  document.m_bAutoDelete = FALSE;
  CMarkView view;
  ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), frame, 1));
  document.AddView(&view);
  frame->SetActiveView(&view, FALSE);
  frame->SetModifiedFlag(1);
  EXPECT_TRUE(document.IsModified()) << "passed on to the document";
  document.SetModifiedFlag(FALSE);
  EXPECT_EQ(frame->GetModifiedFlag(), 0) << "the document's state is read first";
  document.SetModifiedFlag(TRUE);
  // With 0 the document's state is copied to the frame; with 1, below, the frame's state is copied
  // to the document.
  frame->UpdateModifiedFlag(0);
  EXPECT_TRUE(frame->IsFlagSet(CFRAME_MODIFIED));
  frame->SetFlag(CFRAME_MODIFIED, false);
  frame->UpdateModifiedFlag(1);
  EXPECT_FALSE(document.IsModified());
  // The view is taken from the frame and the document before it is destroyed, so neither keeps a
  // pointer to it when the stack objects go.
  frame->SetActiveView(nullptr, FALSE);
  document.RemoveView(&view);
  view.DestroyWindow();
}

TEST_F(CustomFrameTest, TheTitleShowsTheProductTheDocumentAndItsModifiedMark) {
  CWinApp* app = AfxGetApp();
  const std::wstring product =
      std::wstring(app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : L"") + L" (x64 bits)";
  CTestMainFrame* frame = Make();
  // Without update the base title changes, not the window's.
  frame->SetWindowText(L"main");
  // The two texts part here: GetTitle already gives the new base title while the window still
  // shows "main".
  frame->UpdateTitle(false, L"");
  EXPECT_EQ(frame->GetTitle(), product);
  EXPECT_EQ(frame->GetWindowText(), L"main");
  frame->UpdateTitle(true, L"");
  EXPECT_EQ(frame->GetWindowText(), product);
  frame->UpdateTitle(true, L"grid.3dif");
  EXPECT_EQ(frame->GetWindowText(), L"grid.3dif - " + product);
  // The mark follows the modified flag at once.
  frame->SetModifiedFlag(1);
  EXPECT_EQ(frame->GetWindowText(), L"grid.3dif * - " + product);
  frame->SetModifiedFlag(0);
  EXPECT_EQ(frame->GetWindowText(), L"grid.3dif - " + product);
  EXPECT_EQ(frame->OpenPopup(40001, CPoint(5, 5), 1), 0) << "the framework's frame has no drop-down";
  frame->DestroyWindow();
}

TEST_F(CustomFrameTest, NothingIsLaidOutBeforeTheFirstDisplay) {
  CTestMainFrame* frame = Make();
  CToolBar bar;
  ASSERT_TRUE(bar.Create(frame));
  const UINT ids[] = {40001, 40002};
  ASSERT_TRUE(bar.SetButtons(ids, 2));
  CWnd pane;
  ASSERT_TRUE(pane.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame, AFX_IDW_PANE_FIRST));
  const auto paneRect = [&] {
    RECT r;
    pane.GetWindowRect(&r);
    frame->ScreenToClient(&r);
    return CRect(r);
  };
  frame->RecalcLayout();
  // The pane still has the rectangle it was created with, so the RecalcLayout call had no effect
  // on it.
  EXPECT_EQ(paneRect(), CRect(0, 0, 10, 10));
  frame->ShowWindow(SW_SHOW);
  RECT client;
  frame->GetClientRect(&client);
  const CRect laid = paneRect();
  EXPECT_GT(laid.top, 0) << "below the toolbar";
  EXPECT_EQ(laid.bottom, client.bottom);
  EXPECT_EQ(laid.right, client.right);
  frame->DestroyWindow();
}

// The messages waiting, each offered to the windows' PreTranslateMessage
// first, as the program's loops do.
void PumpTranslated() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A message that a window has taken in PreTranslateMessage must not be dispatched as well.
    if (CWnd::WalkPreTranslateTree(nullptr, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

TEST_F(CustomFrameTest, AltHeldThroughAClickDoesNotReachTheMenu) {
  CTestMainFrame* frame = Make();
  frame->SetFlag(CFRAME_NO_STATE, true);
  frame->ShowWindow(SW_SHOW);
  ::SetForegroundWindow(frame->m_hWnd);
  ::SetFocus(frame->m_hWnd);
  PumpTranslated();
  // Alt alone asks for the menu.
  wintest::Tap(VK_MENU);
  PumpTranslated();
  EXPECT_EQ(frame->menuKeys, 1);
  // Alt held through a click is a gesture: its release asks for nothing.
  RECT r;
  frame->GetClientRect(&r);
  // The client rectangle starts at 0, 0, so half of right and bottom is its middle; the click
  // needs that point in screen coordinates.
  POINT middle{r.right / 2, r.bottom / 2};
  frame->ClientToScreen(&middle);
  wintest::Key(VK_MENU, true);
  PumpTranslated();
  wintest::Click(middle);
  PumpTranslated();
  EXPECT_TRUE(frame->IsAltGesture());
  wintest::Key(VK_MENU, false);
  PumpTranslated();
  EXPECT_FALSE(frame->IsAltGesture());
  EXPECT_EQ(frame->menuKeys, 1);
  // Activation ends a gesture (a click elsewhere, not a double click).
  wintest::Key(VK_MENU, true);
  PumpTranslated();
  wintest::Click(POINT{middle.x + 40, middle.y + 20});
  PumpTranslated();
  EXPECT_TRUE(frame->IsAltGesture());
  frame->SendMessage(WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_FALSE(frame->IsAltGesture());
  // The key is let go so that Alt does not stay held after the test.
  wintest::Key(VK_MENU, false);
  PumpTranslated();
  frame->DestroyWindow();
}

TEST_F(CustomFrameTest, ABarMovedOrFloatedIsThereWhenTheFrameOpensAgain) {
  // Both runs create the bars with the same IDs and dock them at the top before the frame is
  // shown, so a bar found at the right or floating in the second run owes its place to the stored
  // state.
  const auto open = [&](CToolBar& docked, CToolBar& floated) {
    CTestMainFrame* frame = Make();
    frame->EnableDocking(CBRS_ALIGN_ANY);
    for (CToolBar* bar : {&docked, &floated}) {
      EXPECT_TRUE(bar->CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, CRect(0, 0, 0, 0),
                                bar == &docked ? AFX_IDW_TOOLBAR : AFX_IDW_TOOLBAR + 1));
      const UINT ids[] = {40001};
      bar->SetButtons(ids, 1);
      frame->DockControlBar(bar, CBRS_ALIGN_TOP);
    }
    frame->ShowWindow(SW_SHOW);
    return frame;
  };
  {
    CToolBar docked, floated;
    CTestMainFrame* frame = open(docked, floated);
    frame->DockControlBar(&docked, CBRS_ALIGN_RIGHT);
    frame->FloatControlBar(&floated, CPoint(700, 60));
    // Destroying the frame stores the bars' places; the second run starts with new bar objects
    // that know nothing of them.
    frame->DestroyWindow();
  }
  CToolBar docked, floated;
  CTestMainFrame* frame = open(docked, floated);
  EXPECT_EQ(docked.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_RIGHT);
  // This check ends the test on failure because the lines below use the floating frame's pointer.
  ASSERT_TRUE(floated.IsFloating());
  RECT r;
  floated.GetFloatingFrame()->GetWindowRect(&r);
  EXPECT_EQ(r.left, 700);
  EXPECT_EQ(r.top, 60);
  frame->DestroyWindow();
}

}  // namespace
