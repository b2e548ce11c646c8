// Run-time classes, message maps, reflection and command routing of the
// application framework.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/mfc/bar_classes.h"
#include "platform/mfc/control_classes.h"
#include "platform/mfc/data_exchange.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/frame_wnd.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/virtual_keys.h"
#include "tests/platform/win32/window_test_support.h"

using namespace wintest;

namespace {

// The two single commands lie outside the range, so the range entry can't answer for them. Both
// ends of the range belong to it.
constexpr UINT kCommandA = 40001, kCommandB = 40002, kRangeFirst = 40010, kRangeLast = 40019;
// Windows gives one number per string for the whole session, and the static asks for it only once.
UINT RegisteredPing() {
  static const UINT message = RegisterWindowMessageW(L"FrameworkTestPing");
  return message;
}
// The number is known only at run time, so the message map is given this variable instead of a
// constant.
const UINT kPing = RegisteredPing();

// Its handlers leave their traces in public fields, which lets a test send a message and then see
// which map entry answered and with what arguments.
class CTestWnd : public CWnd {
  DECLARE_DYNCREATE(CTestWnd)
 public:
  std::vector<std::string> calls;
  int width = 0, height = 0;
  UINT rangeHit = 0;
  bool enableB = false;

 protected:
  void OnSize(UINT, int cx, int cy) {
    width = cx, height = cy;
    calls.push_back("size");
  }
  // Returns the sum so that a test can see both parameters arrive and the result travel back: 3
  // and 4 give 7.
  LRESULT OnUser(WPARAM w, LPARAM l) { return LRESULT(w + WPARAM(l)); }
  LRESULT OnPing(WPARAM, LPARAM) { return 77; }
  void OnA() { calls.push_back("A"); }
  void OnRange(UINT id) { rangeHit = id; }
  // The answer follows enableB, so a test can flip the flag and run the update again.
  void OnUpdateB(CCmdUI* ui) { ui->Enable(enableB); }
  void OnB() { calls.push_back("B"); }
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CTestWnd, CWnd)
BEGIN_MESSAGE_MAP(CTestWnd, CWnd)
  ON_WM_SIZE()
  ON_MESSAGE(WM_USER + 5, OnUser)
  ON_REGISTERED_MESSAGE(kPing, OnPing)
  ON_COMMAND(kCommandA, OnA)
  ON_COMMAND(kCommandB, OnB)
  ON_UPDATE_COMMAND_UI(kCommandB, OnUpdateB)
  ON_COMMAND_RANGE(kRangeFirst, kRangeLast, OnRange)
END_MESSAGE_MAP()

// A derived map answers before its base's.
class CDerivedWnd : public CTestWnd {
  // Declared as dynamic only: the class has a name and a base at run time but no way to be created
  // from them.
  DECLARE_DYNAMIC(CDerivedWnd)
 protected:
  // Has the same command id as the base's OnA. The search stops at this entry, so the base's
  // handler does not run as well.
  void OnA2() { calls.push_back("derived A"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNAMIC(CDerivedWnd, CTestWnd)
BEGIN_MESSAGE_MAP(CDerivedWnd, CTestWnd)
  ON_COMMAND(kCommandA, OnA2)
END_MESSAGE_MAP()

std::map<std::string, const CRuntimeClass*>& TestRegistry() {
  // A function's static is built on first use, so the map exists whenever the registry's callbacks
  // first need it.
  static std::map<std::string, const CRuntimeClass*> registry;
  return registry;
}
// Two callbacks: the first files a class record under its name, a later one of the same name
// replacing it, and the second looks a name up.
const CRuntimeClassRegistry kRegistry = {
    [](const CRuntimeClass* c) { TestRegistry()[c->m_lpszClassName] = c; },
    [](const char* name) -> const CRuntimeClass* {
      // Uses find because indexing the map would add an empty record for each unknown name.
      const auto it = TestRegistry().find(name);
      return it == TestRegistry().end() ? nullptr : it->second;
    }};

class Framework : public ::testing::Test {
 protected:
  // Windows go first, so wrappers made while they are being destroyed are dropped with the rest.
  void TearDown() override {
    DestroyAll();
    AfxDeleteTempMap();
  }
};

TEST_F(Framework, RuntimeClassesDeriveCreateAndAreFoundThroughTheInstalledRegistry) {
  EXPECT_TRUE(RUNTIME_CLASS(CDerivedWnd)->IsDerivedFrom(RUNTIME_CLASS(CWnd)));
  EXPECT_TRUE(RUNTIME_CLASS(CDerivedWnd)->IsDerivedFrom(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(RUNTIME_CLASS(CWnd)->IsDerivedFrom(RUNTIME_CLASS(CDerivedWnd)));
  EXPECT_FALSE(RUNTIME_CLASS(CWnd)->IsDerivedFrom(nullptr));
  EXPECT_EQ(RUNTIME_CLASS(CDerivedWnd)->CreateObject(), nullptr);  // not creatable
  // The object comes from the heap and belongs to the caller. It has no window yet, so deleting it
  // is enough.
  CObject* made = RUNTIME_CLASS(CTestWnd)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CTestWnd)));
  EXPECT_EQ(DYNAMIC_DOWNCAST(CDialog, made), nullptr);
  delete made;

  // Names are the foundation registry's: none before it is installed, the
  // records declared so far handed over when it is.
  AfxSetRuntimeClassRegistry(nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("CTestWnd"), nullptr);
  AfxSetRuntimeClassRegistry(&kRegistry);
  // Compared by address: the lookup must return the class's one record, not an equal one.
  EXPECT_EQ(CRuntimeClass::FromName("CTestWnd"), RUNTIME_CLASS(CTestWnd));
  EXPECT_EQ(CRuntimeClass::FromName(L"CFrameWnd"), RUNTIME_CLASS(CFrameWnd));
  CObject* byName = CRuntimeClass::CreateObject("CTestWnd");
  EXPECT_NE(byName, nullptr);
  delete byName;
  EXPECT_EQ(CRuntimeClass::CreateObject("NoSuchClass"), nullptr);
  // A wide name with a letter outside ASCII matches no class and has to give null.
  EXPECT_EQ(CRuntimeClass::FromName(L"CT\u00E9st"), nullptr);
  // Takes the registry out again, so later tests do not depend on this one having run.
  AfxSetRuntimeClassRegistry(nullptr);
}

TEST_F(Framework, MessageMapsUnpackMessagesAndPassTheRestOn) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"test", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150, nullptr, nullptr));
  // An object that created its window is in the permanent map, so both lookups lead to it and no
  // temporary wrapper is made.
  EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
  EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
  // MAKELPARAM puts 120 in the low word and 80 in the high word; the map entry unpacks them into
  // the handler's width and height.
  wnd.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 80));
  EXPECT_EQ(wnd.width, 120);
  EXPECT_EQ(wnd.height, 80);
  EXPECT_EQ(wnd.SendMessage(WM_USER + 5, 3, 4), 7);
  EXPECT_EQ(wnd.SendMessage(kPing, 0, 0), 77);
  // Unhandled messages reach the window's own procedure.
  wnd.SetWindowText(L"changed");
  EXPECT_EQ(wnd.GetWindowText(), L"changed");
  // Any id within the range reaches the one handler, which is told the actual id, here 40013.
  wnd.SendMessage(WM_COMMAND, kRangeFirst + 3, 0);
  EXPECT_EQ(wnd.rangeHit, kRangeFirst + 3);
  // A command nobody handles is no failure.
  EXPECT_EQ(wnd.SendMessage(WM_COMMAND, 12345, 0), 0);
  // Copied first, because DestroyWindow clears the object's own handle.
  HWND hwnd = wnd.m_hWnd;
  ASSERT_TRUE(wnd.DestroyWindow());
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
}

// A handler that ends with the framework's "already told the user".
class CThrowingWnd : public CWnd {
 protected:
  void OnThrow() { throw CUserException(); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CThrowingWnd, CWnd)
  ON_COMMAND(kCommandA, OnThrow)
END_MESSAGE_MAP()

TEST_F(Framework, AUserExceptionEndsOnlyTheMessageThatRaisedIt) {
  CThrowingWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"throws", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
  // The exception is caught inside the dispatch, so SendMessage returns normally. It must not
  // escape through the window procedure into the caller.
  EXPECT_NO_THROW(wnd.SendMessage(WM_COMMAND, kCommandA, 0));
  // The message being handled is the caller's again.
  EXPECT_EQ(CWnd::GetCurrentMessage()->message, 0u);
  wnd.SetWindowText(L"still working");
  EXPECT_EQ(wnd.GetWindowText(), L"still working");
}

TEST_F(Framework, DerivedMapsAnswerFirst) {
  CDerivedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"derived", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
  wnd.SendMessage(WM_COMMAND, kCommandA, 0);
  ASSERT_EQ(wnd.calls.size(), 2u);  // the size of creation, then the command
  EXPECT_EQ(wnd.calls.back(), "derived A");
  // The derived map has no entry for this message, so the search goes on to the base's map: 1 + 1
  // gives 2.
  EXPECT_EQ(wnd.SendMessage(WM_USER + 5, 1, 1), 2);  // the base's entry still answers
}

TEST_F(Framework, ObjectDestroyedFirstTakesItsWindowAlong) {
  HWND hwnd;
  {
    CTestWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"short", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr));
    // The handle is saved because the object ends at the closing brace, and its destructor is
    // expected to destroy the window.
    hwnd = wnd.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(hwnd));
  // The map entry has to go too, or the old handle would lead to a dead object.
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

// An edit control that handles its own change notification.
class CSelfEdit : public CEdit {
 public:
  int changes = 0;
  int clicks = 0;

 protected:
  void OnChange() { ++changes; }
  // The value stored through result becomes what the sender of WM_NOTIFY gets back.
  void OnNotifyClick(NMHDR*, LRESULT* result) { ++clicks, *result = 5; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSelfEdit, CEdit)
  ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
  ON_NOTIFY_REFLECT(NM_CLICK, OnNotifyClick)
END_MESSAGE_MAP()

class CParentWnd : public CWnd {
 public:
  int editChanges = 0, notifies = 0;

 protected:
  // One handler serves both controls, so a count still at 0 after control 100 changes shows that
  // its notification never came this far.
  void OnEditChange() { ++editChanges; }
  void OnClick(NMHDR*, LRESULT*) { ++notifies; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CParentWnd, CWnd)
  ON_EN_CHANGE(100, OnEditChange)
  ON_EN_CHANGE(101, OnEditChange)
  ON_NOTIFY(NM_CLICK, 100, OnClick)
  ON_NOTIFY(NM_CLICK, 101, OnClick)
END_MESSAGE_MAP()

TEST_F(Framework, NotificationsGoBackToTheControlThatReflectsThem) {
  CParentWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  CSelfEdit reflecting;
  ASSERT_TRUE(reflecting.Create(WS_VISIBLE | WS_CHILD, CRect(0, 0, 100, 20), &parent, 100));
  // A bare edit window without an object of its own, so nothing can reflect its notifications and
  // the parent has to answer. For a child window the menu parameter carries the control id, here
  // 101.
  HWND plain = CreateWindowExW(0, WC_EDIT, L"", WS_CHILD | WS_VISIBLE, 0, 30, 100, 20, parent.m_hWnd,
                               reinterpret_cast<HMENU>(101), nullptr, nullptr);
  // Setting the text makes the edit control send EN_CHANGE to its parent, just as typing would.
  reflecting.SetWindowText(L"x");
  EXPECT_EQ(reflecting.changes, 1);
  EXPECT_EQ(parent.editChanges, 0);  // the control took it
  SetWindowTextW(plain, L"y");
  EXPECT_EQ(parent.editChanges, 1);

  // The header names the sending window, and that is the control the notification can be handed
  // back to. Sending it by hand stands in for a real click.
  NMHDR header{reflecting.m_hWnd, 100, NM_CLICK};
  // The 5 is the control's own result, passed back through the parent's window procedure.
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 100, LPARAM(&header)), 5);
  EXPECT_EQ(reflecting.clicks, 1);
  EXPECT_EQ(parent.notifies, 0);
  NMHDR other{plain, 101, NM_CLICK};
  parent.SendMessage(WM_NOTIFY, 101, LPARAM(&other));
  EXPECT_EQ(parent.notifies, 1);
}

class CCountingMenuButton : public CMFCMenuButton {
 public:
  int menus = 0;
  // Counts and then calls the base, so the real menu code runs as well.
  void OnShowMenu() override {
    ++menus;
    CMFCMenuButton::OnShowMenu();
  }
};

TEST_F(Framework, MenuButtonsOpenTheirMenuFromTheArrowPartOnly) {
  HWND top = MakeTopLevel(L"buttons", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  CCountingMenuButton button;
  ASSERT_TRUE(button.Create(L"Mode", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 100, 24), CWnd::FromHandle(top), 61));
  // With this set, the button splits into a face that acts as a plain push button and an arrow
  // part at the right. At a width of 100, x = 20 is face and x = 95 is arrow.
  button.m_bDefaultClick = TRUE;
  button.m_hMenu = CreatePopupMenu();
  AppendMenuW(button.m_hMenu, MF_STRING, 7001, L"Fast");
  // Clears the recorded messages, so the count below covers this one click only.
  Log().clear();
  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));  // the face: a plain click
  button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
  EXPECT_EQ(button.menus, 0);
  EXPECT_EQ(Messages(WM_COMMAND, top).size(), 1u);
  Log().clear();
  // The press alone opens the menu; no release is sent.
  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(95, 10));  // the arrow part
  EXPECT_EQ(button.menus, 1);
  EXPECT_EQ(button.m_nMenuResult, 0);  // nobody chose: no command
  EXPECT_TRUE(Messages(WM_COMMAND, top).empty());
  button.m_bDefaultClick = FALSE;  // now every press opens the menu
  button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
  EXPECT_EQ(button.menus, 2);
  // The menu was made by the test and is destroyed by it.
  DestroyMenu(button.m_hMenu);
}

TEST_F(Framework, TemporaryObjectsWrapForeignWindowsUntilIdle) {
  HWND top = MakeTopLevel();
  // No object owns this window, so the lookup makes a temporary wrapper. A second lookup returns
  // the same wrapper as long as it lives.
  CWnd* temp = CWnd::FromHandle(top);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hWnd, top);
  EXPECT_EQ(CWnd::FromHandlePermanent(top), nullptr);
  EXPECT_EQ(CWnd::FromHandle(top), temp);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  // A value that is no window gives null and no wrapper.
  EXPECT_EQ(CWnd::FromHandle(reinterpret_cast<HWND>(0x12345)), nullptr);
  // Subclassing makes the window's object permanent.
  CTestWnd wnd;
  // The window already has a temporary wrapper. The permanent object takes precedence over it in
  // the lookups that follow.
  ASSERT_TRUE(wnd.SubclassWindow(top));
  EXPECT_EQ(CWnd::FromHandle(top), &wnd);
  EXPECT_FALSE(CTestWnd().SubclassWindow(top));  // one object per window
  // The size message now passes through the object's map, although the window was created without
  // it.
  wnd.SendMessage(WM_SIZE, 0, MAKELPARAM(5, 6));
  EXPECT_EQ(wnd.width, 5);
  // Gives the handle back and leaves the window alive, so the end of the object does not destroy
  // it.
  EXPECT_EQ(wnd.UnsubclassWindow(), top);
  EXPECT_EQ(CWnd::FromHandlePermanent(top), nullptr);
  EXPECT_TRUE(IsWindow(top));
}

TEST_F(Framework, UpdateHandlersDriveControlsAndDisableCommandsWithoutHandler) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"ui", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  // The id sits in the menu parameter and ties the button to a command. The update pass asks the
  // command's handlers about it.
  HWND a = CreateWindowExW(0, WC_BUTTON, L"A", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, wnd.m_hWnd,
                           reinterpret_cast<HMENU>(intptr_t(kCommandA)), nullptr, nullptr);
  HWND b = CreateWindowExW(0, WC_BUTTON, L"B", WS_CHILD | WS_VISIBLE, 0, 30, 50, 20, wnd.m_hWnd,
                           reinterpret_cast<HMENU>(intptr_t(kCommandB)), nullptr, nullptr);
  HWND none = CreateWindowExW(0, WC_BUTTON, L"C", WS_CHILD | WS_VISIBLE, 0, 60, 50, 20, wnd.m_hWnd,
                              reinterpret_cast<HMENU>(intptr_t(40999)), nullptr, nullptr);
  // TRUE also disables controls whose command has no handler. An update handler's answer counts
  // either way, as the second pass with FALSE shows.
  wnd.UpdateDialogControls(&wnd, TRUE);
  EXPECT_TRUE(IsWindowEnabled(a));      // handled, no update handler
  EXPECT_FALSE(IsWindowEnabled(b));     // its update handler says no
  EXPECT_FALSE(IsWindowEnabled(none));  // nobody handles it
  wnd.enableB = true;
  wnd.UpdateDialogControls(&wnd, FALSE);
  EXPECT_TRUE(IsWindowEnabled(b));
}

TEST_F(Framework, ToolbarButtonsFollowTheirUpdateHandlers) {
  CTestWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"ui", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  CToolBarCtrl bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT, CRect(0, 0, 200, 30), &wnd, 1));
  TBBUTTON buttons[4] = {};
  // The id 0 marks the separator, which gets a different style below and stands for no command.
  const int ids[4] = {int(kCommandA), 0, int(kCommandB), 40999};
  for (int i = 0; i < 4; ++i) {
    buttons[i].idCommand = ids[i];
    // All start enabled, so each disabled state seen below comes from the update pass.
    buttons[i].fsState = TBSTATE_ENABLED | (ids[i] == int(kCommandB) ? TBSTATE_CHECKED : 0);
    buttons[i].fsStyle = ids[i] == 0 ? BTNS_SEP : BTNS_BUTTON;
  }
  ASSERT_TRUE(bar.AddButtons(4, buttons));
  bar.OnUpdateCmdUI(&wnd, TRUE);
  EXPECT_TRUE(bar.IsButtonEnabled(int(kCommandA)));  // handled, no update handler
  EXPECT_FALSE(bar.IsButtonEnabled(int(kCommandB)));  // its update handler says no
  EXPECT_FALSE(bar.IsButtonEnabled(40999));           // nobody handles it
  wnd.enableB = true;
  bar.OnUpdateCmdUI(&wnd, FALSE);
  EXPECT_TRUE(bar.IsButtonEnabled(int(kCommandB)));
  // The first pass disabled it. A pass with FALSE leaves buttons without a handler alone, so it
  // stays that way instead of being enabled again.
  EXPECT_FALSE(bar.IsButtonEnabled(40999)) << "left as it was without disableIfNoHandler";
}

// A window that answers the modal loop's idle calls until the third.
class CIdleWnd : public CWnd {
 public:
  std::vector<LPARAM> kicks;
  // Trace of the first run: kick 0 returns 1 and asks for another; kick 1 returns 0 and ends the
  // idle time; the posted message starts the count again, and that third kick ends the loop.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KICKIDLE) {
      kicks.push_back(lParam);
      // Posted before answering zero, because after that answer the loop waits for a message and
      // this is the one that wakes it.
      if (kicks.size() == 2) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
      if (kicks.size() == 3) EndModalLoop(5);
      return kicks.size() < 2 ? 1 : 0;
    }
    if (message == WM_USER + 1) {
      EndModalLoop(7);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(Framework, TheModalLoopKicksTheIdleTimeUntilAnsweredZero) {
  CIdleWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"idle", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
  // The first idle time: counts 0 and 1, then quiet until a message comes;
  // the one posted then starts the count again.
  EXPECT_EQ(wnd.RunModalLoop(0), 5);
  EXPECT_EQ(wnd.kicks, (std::vector<LPARAM>{0, 1, 0}));
  wnd.kicks.clear();
  ::PostMessageW(wnd.m_hWnd, WM_USER + 1, 0, 0);
  // The message is already queued when the loop starts, so the loop gets its end without any idle
  // call.
  EXPECT_EQ(wnd.RunModalLoop(MLF_NOKICKIDLE), 7);
  EXPECT_TRUE(wnd.kicks.empty());
}

// Command routing through a frame: the active view first, then the frame,
// then the application.
class CTestView : public CView {
  DECLARE_DYNCREATE(CTestView)
 public:
  // Static because the frame creates the view itself from its run-time class, so a test has no
  // object to hand the log to beforehand.
  static inline std::vector<std::string>* log = nullptr;
  // CView leaves drawing to its derived classes, so this must exist for the view to be created,
  // even though it draws nothing.
  void OnDraw(CDC*) override {}

 protected:
  void OnViewCommand() { log->push_back("view"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestView, CView)
BEGIN_MESSAGE_MAP(CTestView, CView)
  ON_COMMAND(kCommandA, OnViewCommand)
END_MESSAGE_MAP()

class CTestDocument : public CDocument {
 public:
  // Must be set before a command reaches the handler, which uses it unchecked. The same holds for
  // the logs of the view, frame and application.
  std::vector<std::string>* log = nullptr;

 protected:
  void OnDocCommand() { log->push_back("document"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestDocument, CDocument)
  ON_COMMAND(kCommandB, OnDocCommand)
END_MESSAGE_MAP()

class CTestFrame : public CFrameWnd {
 public:
  std::vector<std::string>* log = nullptr;
  bool checkRange = false;

 protected:
  // Serves two commands. For the first the view answers earlier, so in the routing test "frame" is
  // logged only for the start of the range.
  void OnFrameCommand() { log->push_back("frame"); }
  void OnUpdateRange(CCmdUI* ui) { ui->SetCheck(checkRange ? 1 : 0); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
  ON_COMMAND(kCommandA, OnFrameCommand)
  ON_COMMAND(kRangeFirst, OnFrameCommand)
  ON_UPDATE_COMMAND_UI(kRangeFirst, OnUpdateRange)
END_MESSAGE_MAP()

class CTestApp : public CWinApp {
 public:
  std::vector<std::string>* log = nullptr;

 protected:
  void OnAppCommand() { log->push_back("app"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
  ON_COMMAND(kRangeLast, OnAppCommand)
END_MESSAGE_MAP()

// Idle time leaves a title the frame's owner gave the window; asked to,
// it makes the title from the document's and the frame's.
TEST_F(Framework, IdleTimeRemakesTheTitleOnlyWhenAsked) {
  auto* doc = new CTestDocument;
  doc->SetTitle(L"picture.png");
  auto* frame = new CTestFrame;
  CCreateContext context;
  // The frame reads this context while it is being created: it makes a view of this class and
  // attaches it to the document.
  context.m_pNewViewClass = RUNTIME_CLASS(CTestView);
  context.m_pCurrentDoc = doc;
  ASSERT_TRUE(frame->Create(nullptr, L"Viewer", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, nullptr, 0, &context));
  frame->InitialUpdateFrame(doc, FALSE);
  frame->ShowWindow(SW_SHOW);
  EXPECT_EQ(frame->GetWindowText(), L"picture.png - Viewer");
  frame->SetWindowText(L"movie.avi - Viewer");
  // An idle pass without a request must leave the title alone, or a title set by hand would last
  // only until the next idle time.
  frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
  EXPECT_EQ(frame->GetWindowText(), L"movie.avi - Viewer");
  // Only records the request. The title changes with the idle message that follows, not here.
  frame->DelayUpdateFrameTitle();
  frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
  EXPECT_EQ(frame->GetWindowText(), L"picture.png - Viewer");
  frame->DestroyWindow();  // the document goes with its last view
}

TEST_F(Framework, FramesRouteCommandsThroughViewDocumentFrameAndApplication) {
  std::vector<std::string> log;
  // Set before the frame exists, as its view is created inside the Create call below.
  CTestView::log = &log;
  CTestApp app;
  app.log = &log;
  auto* doc = new CTestDocument;
  doc->log = &log;
  auto* frame = new CTestFrame;  // frames and views delete themselves
  frame->log = &log;
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(CTestView);
  context.m_pCurrentDoc = doc;
  ASSERT_TRUE(frame->Create(nullptr, L"Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, nullptr, 0, &context));
  // Kept aside because the frame deletes itself when its window is destroyed, and the pointer
  // can't be used after that.
  HWND hwnd = frame->m_hWnd;
  frame->InitialUpdateFrame(doc, FALSE);
  ASSERT_NE(frame->GetActiveView(), nullptr);
  EXPECT_EQ(frame->GetActiveDocument(), doc);
  // The view fills the client area.
  RECT client, view;
  // Both rectangles are in client coordinates and start at 0, so equal right and bottom edges mean
  // equal sizes.
  frame->GetClientRect(&client);
  frame->GetActiveView()->GetClientRect(&view);
  EXPECT_EQ(view.right, client.right);
  EXPECT_EQ(view.bottom, client.bottom);

  // View and frame both have an entry for the first command, yet only "view" is logged, as the
  // search ends at the first taker. The second gets past the view to the document, 40010 reaches
  // the frame and 40019 the application.
  frame->SendMessage(WM_COMMAND, kCommandA, 0);
  frame->SendMessage(WM_COMMAND, kCommandB, 0);
  frame->SendMessage(WM_COMMAND, kRangeFirst, 0);
  frame->SendMessage(WM_COMMAND, kRangeLast, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"view", "document", "frame", "app"}));

  // Opening a menu brings its items up to date; commands nobody handles are disabled.
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kRangeFirst, L"Checked");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, 40555, L"Orphan");
  frame->checkRange = true;
  // Sends what Windows sends just before a popup menu is shown, so the items are updated without
  // any menu on the screen.
  frame->SendMessage(WM_INITMENUPOPUP, WPARAM(menu), 0);
  EXPECT_TRUE(GetMenuState(menu, kRangeFirst, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(menu, 40555, MF_BYCOMMAND) & MF_GRAYED);
  // A disabled command from a menu or accelerator is dropped.
  log.clear();
  frame->SendMessage(WM_COMMAND, 40555, 0);
  EXPECT_TRUE(log.empty());
  DestroyMenu(menu);

  frame->DestroyWindow();  // deletes the frame and the view; the document goes with its last view
  EXPECT_FALSE(IsWindow(hwnd));
  // The log is a local of this test; the static pointer must not outlive it.
  CTestView::log = nullptr;
}

// A bar that takes a band at the top of its frame.
class CTopBar : public CWnd {
 protected:
  // The frame passes one layout record to its children. The bar takes the top 20 pixels and moves
  // the top edge down by as much, so whoever is laid out next sees only the remaining room.
  LRESULT OnSizeParent(WPARAM, LPARAM lParam) {
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    MoveWindow(layout->rect.left, layout->rect.top, layout->rect.right - layout->rect.left, 20);
    layout->rect.top += 20;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTopBar, CWnd)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

TEST_F(Framework, FrameLayoutGivesTheBarsTheirRoomAndThePaneTheRest) {
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, L"Layout", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
  CTopBar bar;
  ASSERT_TRUE(bar.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame, AFX_IDW_TOOLBAR));
  CWnd pane;
  // The id decides the role: the window with the first pane's id gets whatever the bars have left
  // over.
  ASSERT_TRUE(pane.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame, AFX_IDW_PANE_FIRST));
  frame->MoveWindow(0, 0, 500, 350);  // resizing lays the frame out again
  RECT client, paneRect;
  frame->GetClientRect(&client);
  pane.GetWindowRect(&paneRect);
  // The window rectangle is in screen coordinates and must be converted before it can be compared
  // with the client area.
  frame->ScreenToClient(&paneRect);
  EXPECT_EQ(paneRect.top, 20);
  EXPECT_EQ(paneRect.bottom, client.bottom);
  EXPECT_EQ(paneRect.right, client.right);
  // The bar and the pane are locals, so their windows are closed here while the frame and both
  // objects still exist.
  bar.DestroyWindow();
  pane.DestroyWindow();
  frame->DestroyWindow();
}

TEST_F(Framework, MenusFindTheirObjectAgain) {
  HMENU loose = CreatePopupMenu();
  CMenu* temp = CMenu::FromHandle(loose);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CMenu::FromHandlePermanent(loose), nullptr);
  {
    CMenu owned;
    // Attaching makes the object the menu's permanent one and gives it ownership: the menu is
    // destroyed with the object at the end of the block.
    ASSERT_TRUE(owned.Attach(loose));
    EXPECT_EQ(CMenu::FromHandle(loose), &owned);
    EXPECT_FALSE(CMenu().Attach(loose));  // one object per menu
    owned.AppendMenu(MF_STRING, 9, L"&Nine");
    std::wstring text;
    // The result is the length in characters, and the ampersand counts as one of them.
    EXPECT_EQ(owned.GetMenuString(9, text, MF_BYCOMMAND), 5);
    EXPECT_EQ(text, L"&Nine");
  }
  EXPECT_FALSE(IsMenu(loose));  // destroyed with its object
  EXPECT_EQ(CMenu::FromHandle(loose), nullptr);
  AfxDeleteTempMap();
}

TEST_F(Framework, ModalStateDisablesTheFrameAndItsOwnedWindowsOnce) {
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, L"Modal", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200)));
  // A popup given a parent handle is owned by that window rather than being its child. Disabling
  // the frame alone would leave it usable.
  HWND tool = CreateWindowExW(0, RecorderClass(), L"tool", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, frame->m_hWnd,
                              nullptr, nullptr, nullptr);
  // The calls nest: after two of them one end is not enough, and the windows are enabled again
  // only when the count is back to zero.
  frame->BeginModalState();
  frame->BeginModalState();
  EXPECT_TRUE(frame->InModalState());
  EXPECT_FALSE(IsWindowEnabled(frame->m_hWnd));
  EXPECT_FALSE(IsWindowEnabled(tool));
  frame->EndModalState();
  EXPECT_FALSE(IsWindowEnabled(frame->m_hWnd));  // still one level deep
  frame->EndModalState();
  EXPECT_FALSE(frame->InModalState());
  EXPECT_TRUE(IsWindowEnabled(frame->m_hWnd));
  EXPECT_TRUE(IsWindowEnabled(tool));
  frame->EndModalState();  // one too many does nothing
  frame->DestroyWindow();
}

TEST_F(Framework, HelpModeSendsTheNextClickedWindowItsHelpRequest) {
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, L"Help", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 100, 400, 300)));
  HWND child = MakeChild(frame->m_hWnd, 77, RECT{10, 10, 110, 60});
  frame->SendMessage(WM_COMMAND, ID_CONTEXT_HELP, 0);
  EXPECT_TRUE(frame->IsInHelpMode());
  // The messages are built by hand and given to the step before dispatch. TRUE means that the
  // message was used up and must not be dispatched.
  MSG escape{child, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(frame->PreTranslateMessage(&escape));
  EXPECT_FALSE(frame->IsInHelpMode());
  // Enters help mode by a direct call, the way the menu command did above.
  frame->OnContextHelp();
  Log().clear();
  MSG click{child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), 0, {}};
  EXPECT_TRUE(frame->PreTranslateMessage(&click));
  EXPECT_FALSE(frame->IsInHelpMode());
  // The clicked child gets the help request, and the click itself goes no further.
  EXPECT_EQ(Messages(WM_HELP, child).size(), 1u);
  frame->DestroyWindow();
}

TEST_F(Framework, MiniFramesAreToolWindows) {
  auto* mini = new CMiniFrameWnd;
  ASSERT_TRUE(mini->Create(nullptr, L"Tool", WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect(0, 0, 120, 80)));
  // The style was not asked for in the Create call; the mini frame adds it itself.
  EXPECT_TRUE(mini->GetExStyle() & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(mini->IsFrameWnd());
  EXPECT_TRUE(mini->IsKindOf(RUNTIME_CLASS(CFrameWnd)));
  mini->DestroyWindow();
}

TEST_F(Framework, TheApplicationLoopEndsWithItsMainWindow) {
  CWinApp app(L"Loop");
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 200, 100)));
  // The loop's end hangs on this window: when it is destroyed, the application is told to quit.
  app.m_pMainWnd = frame;
  EXPECT_EQ(AfxGetMainWnd(), frame);
  // Posted, not sent: it waits in the queue until Run fetches it. A sent message would destroy the
  // frame before the loop began.
  frame->PostMessage(WM_CLOSE);
  EXPECT_EQ(app.Run(), 0);
  // The frame has deleted itself by now, so the application must not keep the pointer.
  EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST(WinApp, CommandLinesSplitAsTheShellDoes) {
  // Backslashes are special only before a quote. Two of them before a quote give one backslash,
  // and the quote then opens a quoted part: a\b c. A single one makes the quote literal: a"b. In a
  // plain path they stay as they are, and a missing closing quote ends with the line.
  const struct {
    const wchar_t* line;
    std::vector<std::wstring> args;
  } cases[] = {
      {L"", {}},
      {L"  a  b ", {L"a", L"b"}},
      {L"\"two words\" x", {L"two words", L"x"}},
      {L"a\\\\\"b c\"", {L"a\\b c"}},
      {L"a\\\"b", {L"a\"b"}},
      {L"C:\\dir\\file.obj", {L"C:\\dir\\file.obj"}},
      {L"\"unterminated", {L"unterminated"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CWinApp::SplitCommandLine(c.line), c.args) << c.line;

  CWinApp app(L"Tessarin");
  app.m_lpCmdLine = L"-noui /Automation \"scene one.3dif\"";
  CCommandLineInfo info;
  // The switch for automation is recognized without a fixed prefix character, and the one argument
  // that is no switch becomes the file name and turns the command into opening a file.
  app.ParseCommandLine(info);
  EXPECT_EQ(info.m_strFileName, L"scene one.3dif");
  EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
  EXPECT_TRUE(info.m_bRunAutomated);
  // Constructing an application object makes it the current one.
  EXPECT_EQ(AfxGetApp(), &app);
}

TEST(WinApp, RecentFilesKeepTheNewestFirstWithoutRepeats) {
  // Holds three names. After /a, /b and /a again the order is a, b. Then c gives c, a, b, and d
  // pushes out b: d, c, a.
  CRecentFileList list(ID_FILE_MRU_FILE1, L"Recent File List", L"File%d", 3);
  list.Add(L"/a.obj");
  list.Add(L"/b.obj");
  list.Add(L"/a.obj");
  list.Add(L"/c.obj");
  list.Add(L"/d.obj");
  // A null name is ignored and takes no place.
  list.Add(nullptr);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list[0], L"/d.obj");
  EXPECT_EQ(list[1], L"/c.obj");
  EXPECT_EQ(list[2], L"/a.obj");
  // An index past the end gives an empty name instead of failing.
  EXPECT_EQ(list[7], L"");
  list.Add(L"/A.obj");  // host names compare with case
  // As a new name it goes to the front, and /a.obj drops off the end: A, d, c.
  EXPECT_EQ(list[0], L"/A.obj");
  EXPECT_EQ(list[2], L"/c.obj");
}

TEST(WinApp, TheRecentFileListLivesInTheProfile) {
  // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
  char pattern[] = "/tmp/win_app_XXXXXX";
  const std::string folder = mkdtemp(pattern);
  // Set before the application exists, so its profile is written in the temporary folder and not
  // in the user's own.
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  {
    CWinApp app(L"Tessarin");
    app.SetRegistryKey(L"Kelvane");
    app.LoadStdProfileSettings(4);
    ASSERT_NE(app.m_pRecentFileList, nullptr);
    EXPECT_EQ(app.m_pRecentFileList->GetCount(), 0);
    app.AddToRecentFileList(L"/scenes/one.3dif");
    app.AddToRecentFileList(L"/scenes/two.3dif");
    // The list reaches the profile here; the second block reads it back with a new application
    // object.
    app.ExitInstance();
    // The newest file is stored as number 1, so reading the entries in order restores the order of
    // the list.
    EXPECT_EQ(app.GetProfileString(L"Recent File List", L"File1"), L"/scenes/two.3dif");
  }
  {
    CWinApp app(L"Tessarin");
    app.SetRegistryKey(L"Kelvane");
    app.LoadStdProfileSettings(4);
    ASSERT_EQ(app.m_pRecentFileList->GetCount(), 2);
    EXPECT_EQ((*app.m_pRecentFileList)[1], L"/scenes/one.3dif");
    // The menu item of the first entry becomes the numbered list.
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, ID_FILE_MRU_FILE1, L"Recent File");
    CCmdUI ui;
    ui.m_pMenu = CMenu::FromHandle(menu);
    ui.m_nID = ID_FILE_MRU_FILE1;
    // The number of items in the menu, which the update needs to know besides the id.
    ui.m_nIndexMax = 1;
    app.m_pRecentFileList->UpdateMenu(&ui);
    // One placeholder has become two items, one for each stored file.
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    wchar_t text[64];
    GetMenuStringW(menu, 1, text, 64, MF_BYPOSITION);
    // Positions count from 0 but the labels from 1, so the second item is numbered 2, with the
    // ampersand making the digit its access key.
    EXPECT_STREQ(text, L"&2 /scenes/one.3dif");
    DestroyMenu(menu);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
