/*
 * Checks the window layer from the caller's side: rectangle arithmetic, creation and destruction
 * order, handles, classes, z-order, placement and the update area. Most tests make windows of the
 * recording class, act on them, and compare the return values, the last error and the logged
 * messages with what the platform documents. The log also holds what creation sent, so a test
 * clears it just before the action it measures. The fixture destroys the thread's windows after
 * each test, which also empties the queue and the log.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/geometry.h"
#include "platform/win32/kernel.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

class WindowTree : public ::testing::Test {
 protected:
  void TearDown() override { DestroyAll(); }
};

// Keeps arrival order and repeats, so comparing the result with an expected list fails on a
// message that is missing, doubled or out of place. Messages outside the wanted set are skipped,
// which leaves room for others in between.
std::vector<UINT> MessageOrder(HWND hwnd, std::initializer_list<UINT> wanted) {
  std::vector<UINT> out;
  for (const Record& r : Log())
    if (r.hwnd == hwnd && std::find(wanted.begin(), wanted.end(), r.message) != wanted.end())
      out.push_back(r.message);
  return out;
}

TEST(Rectangles, FunctionsFollowThePlatformRules) {
  struct Case {
    RECT a, b;
    BOOL intersects;
    RECT intersection, uni;
  };
  // An intersection takes the larger left and top and the smaller right and bottom: the first pair
  // gives 5, 5, 10, 10. In the second pair the left edge 10 meets the right edge 10, which leaves
  // no width, so the result is the zero rectangle.
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, {0, 0, 20, 10}},  // edges are exclusive
      {{0, 0, 0, 10}, {0, 0, 5, 5}, FALSE, {0, 0, 0, 0}, {0, 0, 5, 5}},        // empty rectangles are ignored
  };
  for (const Case& c : cases) {
    RECT r;
    EXPECT_EQ(IntersectRect(&r, &c.a, &c.b), c.intersects);
    EXPECT_TRUE(EqualRect(&r, &c.intersection));
    UnionRect(&r, &c.a, &c.b);
    EXPECT_TRUE(EqualRect(&r, &c.uni));
  }
  RECT band{0, 0, 10, 10}, cut{0, 0, 4, 10}, out;
  // The cut spans the full height of the band, so what is left, x from 4 to 10, is still one
  // rectangle. The inner square below would leave a ring, which no single rectangle can describe,
  // so the band comes back whole.
  EXPECT_TRUE(SubtractRect(&out, &band, &cut));
  EXPECT_EQ(out.left, 4);
  const RECT inner{2, 2, 4, 4};
  EXPECT_TRUE(SubtractRect(&out, &band, &inner));  // a hole is not cut
  EXPECT_TRUE(EqualRect(&out, &band));
  // The right edge lies outside: x runs from 0 to 9 here.
  EXPECT_FALSE(PtInRect(&band, POINT{10, 5}));
  EXPECT_FALSE(IntersectRect(nullptr, &band, &cut));
}

TEST(Placement, RecordHasThePlatformLayout) {
  WINDOWPLACEMENT wp{sizeof(WINDOWPLACEMENT), WPF_RESTORETOMAXIMIZED, SW_SHOWMAXIMIZED, {-1, -1}, {-1, -1},
                     {10, 20, 300, 400}};
  const uint8_t expected[44] = {44, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 10, 0, 0, 0, 20, 0, 0, 0,
                                0x2C, 1, 0, 0, 0x90, 1, 0, 0};
  // Compares raw memory: three 4-byte fields, two points of 8 bytes and a rectangle of 16 make 44.
  // Padding or a wider field would shift everything after it and fail here, though each field
  // still read back correctly by name.
  EXPECT_EQ(std::memcmp(&wp, expected, 44), 0);
}

TEST_F(WindowTree, CreationSendsTheMessagesInOrder) {
  HWND top = MakeTopLevel(L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_NE(top, nullptr);
  // Showing is part of creation because of WS_VISIBLE, so activation and focus arrive before
  // CreateWindowExW returns and no pump is needed.
  const auto order = MessageOrder(top, {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SHOWWINDOW,
                                        WM_ACTIVATE, WM_SETFOCUS});
  const std::vector<UINT> expected{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SHOWWINDOW,
                                   WM_ACTIVATE, WM_SETFOCUS};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(GetFocus(), top);
  wchar_t text[16];
  EXPECT_EQ(GetWindowTextW(top, text, 16), 4);
  EXPECT_STREQ(text, L"Main");
  // The size counts the terminator: a buffer of 3 takes two characters and the zero, and the
  // return value counts only the two.
  EXPECT_EQ(GetWindowTextW(top, text, 3), 2);  // truncated, terminated
  EXPECT_STREQ(text, L"Ma");
}

TEST_F(WindowTree, DestructionOrderAndSelfDeletion) {
  HWND top = MakeTopLevel();
  HWND a = MakeChild(top, 1);
  HWND a1 = MakeChild(a, 11);
  HWND b = MakeChild(top, 2);
  Log().clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> seen;
  for (const Record& r : Log())
    if (r.message == WM_DESTROY || r.message == WM_NCDESTROY) seen.emplace_back(r.hwnd, r.message);
  // WM_DESTROY goes down the tree, a parent before its children, while WM_NCDESTROY comes back up,
  // children before their parent. So a1 hears WM_DESTROY after a but WM_NCDESTROY before it, and
  // top is both first and last.
  const std::vector<std::pair<HWND, UINT>> expected{{top, WM_DESTROY}, {a, WM_DESTROY},    {a1, WM_DESTROY},
                                                    {b, WM_DESTROY},   {a1, WM_NCDESTROY}, {a, WM_NCDESTROY},
                                                    {b, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(seen, expected);
  for (HWND h : {top, a, a1, b}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTree, StaleHandlesGiveErrorsNotCrashes) {
  HWND top = MakeTopLevel();
  DestroyWindow(top);
  // Zeroed so that the error read below can only come from SendMessageW, whose result 0 is also a
  // valid answer of a procedure.
  SetLastError(0);
  EXPECT_EQ(SendMessageW(top, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PostMessageW(top, WM_USER, 0, 0));
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(SetTimer(top, 1, 100, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  RECT r;
  EXPECT_FALSE(GetWindowRect(top, &r));
  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x12345678)));
  EXPECT_FALSE(ShowWindow(reinterpret_cast<HWND>(1), SW_SHOW));
  // A new window in the old slot does not answer to the old handle.
  HWND again = MakeTopLevel();
  // Handle values must differ even when storage is reused; otherwise code holding the old handle
  // would silently act on the new window.
  EXPECT_NE(again, top);
  EXPECT_FALSE(IsWindow(top));
}

TEST_F(WindowTree, ChildrenOwnersAndZOrder) {
  HWND first = MakeTopLevel(L"first", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND second = MakeTopLevel(L"second", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // Without WS_CHILD the parent argument names an owner. GetParent reports the owner of such a
  // popup, while GA_PARENT gives the real parent, the desktop.
  HWND owned = CreateWindowExW(0, RecorderClass(), L"owned", WS_POPUP, 0, 0, 10, 10, second, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), second);
  EXPECT_EQ(GetParent(owned), second);
  EXPECT_EQ(GetAncestor(owned, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetTopWindow(nullptr), owned);  // new top-level windows go on top
  EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), second);
  EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), first);
  // Changes the z-order alone: position and size are kept by the flags, and the window is not
  // activated.
  SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), first);
  HWND c1 = MakeChild(second, 1), c2 = MakeChild(second, 2);
  EXPECT_EQ(GetWindow(second, GW_CHILD), c1);  // children keep their creation order
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetDlgItem(second, 2), c2);
  EXPECT_EQ(GetDlgCtrlID(c2), 2);
  EXPECT_EQ(GetDlgItem(second, 3), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
  EXPECT_TRUE(IsChild(second, c2));
  EXPECT_FALSE(IsChild(first, c2));
  // The owner's destruction takes its owned windows along.
  DestroyWindow(second);
  // The owned window is a sibling of its owner under the desktop, not a child, so it dies through
  // the ownership link; c1 dies as a child.
  EXPECT_FALSE(IsWindow(owned));
  EXPECT_FALSE(IsWindow(c1));
}

TEST_F(WindowTree, ChildWithoutParentIsRefused) {
  // Both refusals return null, and only the last error tells a missing parent from an unknown
  // class.
  EXPECT_EQ(CreateWindowExW(0, RecorderClass(), L"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
  EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(WindowTree, ClassesCompareWithoutCaseAndGuardTheirWindows) {
  // Called for its effect: the class must be registered before the next call asks for it by name,
  // here in lower case.
  RecorderClass();
  HWND top = CreateWindowExW(0, L"testrecorder", L"x", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
  ASSERT_NE(top, nullptr);
  wchar_t name[32];
  GetClassNameW(top, name, 32);
  EXPECT_STREQ(name, L"TestRecorder");
  EXPECT_EQ(FindWindowW(L"TESTRECORDER", L"x"), top);
  EXPECT_EQ(FindWindowW(nullptr, L"no such title"), nullptr);
  // The window made above is still alive, and its class cannot go before it.
  EXPECT_FALSE(UnregisterClassW(L"TestRecorder", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
  EXPECT_FALSE(UnregisterClassW(L"button", nullptr));  // a system class
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = L"TESTRECORDER";
  // The name differs from the registered one only in case, so it counts as taken, and the atom
  // returned is 0.
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
}

// A window procedure gets no context of its own, so the replaced procedure is kept here. It must
// be set before SubclassProc passes a message on.
LRESULT gOriginalProc = 0;
LRESULT SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 7) return 77;
  // The old value may be a handle rather than a plain address, so it goes through CallWindowProcW
  // and is not called directly.
  return CallWindowProcW(reinterpret_cast<WNDPROC>(gOriginalProc), hwnd, message, wParam, lParam);
}

TEST_F(WindowTree, SubclassingValuesAndProperties) {
  HWND top = MakeTopLevel();
  gOriginalProc = SetWindowLongPtrW(top, GWLP_WNDPROC, LONG_PTR(&SubclassProc));
  EXPECT_NE(gOriginalProc, 0);
  EXPECT_EQ(SendMessageW(top, WM_USER + 7, 0, 0), 77);
  Log().clear();
  SendMessageW(top, WM_USER + 8, 0, 0);
  EXPECT_EQ(Messages(WM_USER + 8).size(), 1u);  // passed on to the original procedure

  SetWindowLongPtrW(top, GWLP_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongPtrW(top, GWLP_USERDATA), 1234);
  // The class has 16 extra bytes. An 8-byte value at offset 8 ends exactly at 16, whereas one at
  // offset 9 would end at 17 and is refused with 0 and an error.
  SetWindowLongPtrW(top, 8, -5);  // extra bytes
  EXPECT_EQ(GetWindowLongPtrW(top, 8), -5);
  EXPECT_EQ(GetWindowLongPtrW(top, 9), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  Log().clear();
  SetWindowLongW(top, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
  ASSERT_EQ(Messages(WM_STYLECHANGED).size(), 1u);
  EXPECT_EQ(DWORD(GetWindowLongW(top, GWL_EXSTYLE)), WS_EX_TOOLWINDOW);

  // Stored, read and removed under three spellings of one name, as property names ignore case.
  EXPECT_TRUE(SetPropW(top, L"Anchor", reinterpret_cast<HANDLE>(42)));
  EXPECT_EQ(GetPropW(top, L"ANCHOR"), reinterpret_cast<HANDLE>(42));
  EXPECT_EQ(RemovePropW(top, L"anchor"), reinterpret_cast<HANDLE>(42));
  EXPECT_EQ(GetPropW(top, L"Anchor"), nullptr);
}

LRESULT RefusingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // An answer of -1 to WM_CREATE makes CreateWindowExW destroy the half-made window and return
  // null.
  if (message == WM_CREATE) return -1;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(WindowTree, CreationRefusedByTheProcedureLeavesNothing) {
  RegisterTestClass(L"TestRefusing", &RefusingProc);
  EXPECT_EQ(CreateWindowExW(0, L"TestRefusing", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  // Succeeds only if no window of the class is left, so it proves the refused window is really
  // gone.
  EXPECT_TRUE(UnregisterClassW(L"TestRefusing", nullptr));
}

TEST_F(WindowTree, RegisteredMessagesAreStablePerName) {
  const UINT a = RegisterWindowMessageW(L"Tessarin.Test.Ping");
  // Registered messages lie from 0xC000 to 0xFFFF, apart from WM_USER and WM_APP numbers.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageW(L"tessarin.test.ping"), a);
  EXPECT_NE(RegisterWindowMessageW(L"Tessarin.Test.Pong"), a);
  EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
}

TEST_F(WindowTree, GeometryAndFrames) {
  HWND top = MakeTopLevel(L"frame", WS_OVERLAPPEDWINDOW, RECT{100, 100, 500, 400});
  RECT client;
  GetClientRect(top, &client);
  // Growing the client area by the frame must give back the window's size, 500 - 100 by 400 - 100,
  // whatever the frame's thickness is.
  RECT adjusted = client;
  AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(adjusted.right - adjusted.left, 400);  // AdjustWindowRectEx agrees with the frame
  EXPECT_EQ(adjusted.bottom - adjusted.top, 300);
  HWND child = MakeChild(top, 5, RECT{10, 20, 110, 70});
  RECT r;
  GetWindowRect(child, &r);
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  EXPECT_EQ(r.left, origin.x + 10);
  EXPECT_EQ(r.top, origin.y + 20);
  POINT p{5, 5};
  // The child's client area starts at 10, 20 in its parent, so 5, 5 becomes 15, 25.
  MapWindowPoints(child, top, &p, 1);
  EXPECT_EQ(p.x, 15);
  EXPECT_EQ(p.y, 25);
  // The child has WS_VISIBLE, but a window counts as visible only when all its ancestors are.
  EXPECT_EQ(WindowFromPoint(POINT{r.left + 1, r.top + 1}), nullptr);  // the frame is hidden
  ShowWindow(top, SW_SHOW);
  EXPECT_EQ(WindowFromPoint(POINT{r.left + 1, r.top + 1}), child);

  Log().clear();
  // Changes both place, 10, 20 to 0, 0, and size, 100 by 50 to 50 by 40, so one WM_MOVE and one
  // WM_SIZE are due.
  MoveWindow(child, 0, 0, 50, 40, TRUE);
  const auto sizes = Messages(WM_SIZE, child);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(LOWORD(sizes[0].lParam), 50);
  EXPECT_EQ(HIWORD(sizes[0].lParam), 40);
  EXPECT_EQ(Messages(WM_MOVE, child).size(), 1u);
  Log().clear();
  SetWindowPos(child, nullptr, 0, 0, 50, 40, SWP_NOZORDER);
  EXPECT_TRUE(Messages(WM_SIZE, child).empty());  // nothing changed, nothing said
}

TEST_F(WindowTree, MaximiseMinimiseRestoreAndPlacement) {
  HWND top = MakeTopLevel(L"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 500, 400});
  Log().clear();
  ShowWindow(top, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(top));
  auto sizes = Messages(WM_SIZE, top);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().wParam, SIZE_MAXIMIZED);
  RECT client;
  GetClientRect(top, &client);
  EXPECT_EQ(client.right, ScreenWidth());
  WINDOWPLACEMENT wp{};
  GetWindowPlacement(top, &wp);
  EXPECT_EQ(wp.length, 44u);
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWMAXIMIZED));
  // While maximised the record still holds the normal rectangle, to which a later restore returns.
  EXPECT_EQ(wp.rcNormalPosition.left, 100);
  EXPECT_EQ(wp.rcNormalPosition.right, 500);
  ShowWindow(top, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(top));
  GetWindowPlacement(top, &wp);
  // Minimising a maximised window sets this flag, so the next restore maximises it, and only the
  // second one brings back the normal rectangle.
  EXPECT_EQ(wp.flags, WPF_RESTORETOMAXIMIZED);
  ShowWindow(top, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(top));  // back to where it was minimised from
  ShowWindow(top, SW_RESTORE);
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.bottom, 400);

  wp = WINDOWPLACEMENT{sizeof(wp), 0, SW_SHOWNORMAL, {-1, -1}, {-1, -1}, {10, 20, 210, 220}};
  EXPECT_TRUE(SetWindowPlacement(top, &wp));
  GetWindowRect(top, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 220);
  // The length must be that of the record, 44; a call with another is refused before anything is
  // applied.
  wp.length = 40;
  EXPECT_FALSE(SetWindowPlacement(top, &wp));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(WindowTree, UpdateAreaDrivesPaint) {
  HWND top = MakeTopLevel(L"p", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // The first pump uses up the painting that creation caused. The second, after the log is
  // cleared, shows that a window without an update area gets no WM_PAINT.
  Pump();
  Log().clear();
  Pump();
  EXPECT_TRUE(Messages(WM_PAINT).empty());
  RECT area{1, 2, 30, 40};
  InvalidateRect(top, &area, TRUE);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(top, &update, FALSE));
  EXPECT_TRUE(EqualRect(&update, &area));
  Pump();
  EXPECT_EQ(Messages(WM_PAINT, top).size(), 1u);  // the default handling validates
  EXPECT_FALSE(GetUpdateRect(top, &update, FALSE));
  ShowWindow(top, SW_HIDE);
  InvalidateRect(top, nullptr, TRUE);
  // Cleared after hiding and invalidating, so only a paint made by the pump below could show up.
  Log().clear();
  Pump();
  EXPECT_TRUE(Messages(WM_PAINT).empty());  // hidden windows are not painted
}

}  // namespace
