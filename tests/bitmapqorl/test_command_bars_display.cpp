// A command frame's toolbar and status bar on an X11 display: a click the
// X server delivers on a toolbar button runs its command, and the button's
// picture and the status bar's text are read back from the display.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bitmapqorl/commands/command_pictures.h"
#include "bitmapqorl/commands/command_status_bar.h"
#include "bitmapqorl/commands/command_toolbar.h"
#include "command_test_support.h"
#include "toolbar_controls_support.h"
#include "platform/win32/display_x11.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "tests/platform/win32/xdnd_drag_source.h"
#include "tests/support/virtual_display.h"

namespace {

using namespace command_test;

// The picture is registered under this number and the command asks for it by the same number, so
// both uses have to agree.
constexpr UINT kPicture = 7831;
// Only its address is used: cast to an HINSTANCE, it names one module for both the registered
// resources and the command.
char g_module;
// The resource set takes a bare pointer to these pixels, so they must outlive it, which static
// storage ensures. Red is 0xE0 = 224 against 0x20 = 32 for the other two channels.
const std::vector<uint32_t> kRed(32 * 32, 0xFFE02020u);

// Sets up the two panes itself; the info pane must be among them because the test later looks up
// its index and reads its pixels.
class Bar : public CCommandStatusBar {
 public:
  Bar() : CCommandStatusBar(0) {}
  void SetHelpBar() override {
    // Array order is pane order, so the command pane gets index 0 and the info pane index 1. The
    // count passed below must match the array.
    const unsigned int ids[] = {STATUSBAR_COMMAND_PANE, STATUSBAR_INFO_PANE};
    SetIndicators(ids, 2);
  }
};

// Pumps messages before each test of the condition, so work already queued is handled first, and
// gives up with false after about two seconds. The condition may run many times and must tolerate
// being repeated.
template <typename F>
bool LoopUntil(F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (done()) return true;
    // Yields between polls, giving the X server time to answer without spinning the processor.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Everything is checked through the display: the button's centre is worked out once in frame
// coordinates, its colour is read there, and the click goes to the same point. Drawing and input
// arrive asynchronously, so each result is polled with LoopUntil.
TEST(CommandBarsDisplay, ARealClickRunsTheButtonsCommandAndTheBarsAreShown) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  const ResourceSet resources{kEnglishUs, {}, {}, {}, {}, {{kPicture, 32, 32, kRed.data()}}};
  RegisterResources(reinterpret_cast<HINSTANCE>(&g_module), &resources);
  command_pictures::Empty(false);
  {
    // This inner scope destroys the bar, toolbar, command and frame before the resources they draw
    // from are unregistered. The resource set is declared outside it for the same reason.
    TestFrame frame;
    TestCommand paint("SIMP", 1, L"Paint");
    // Assigned before the command reaches the manager, so the callback is in place whichever of
    // the following calls runs it.
    paint.initAccess = [](CCommandAccess& access) {
      access.SetOptions(ACCESS_TOOLBAR);
      access.SetBitmap(kPicture, 0);
    };
    frame.manager.AddCommand(&paint, reinterpret_cast<HINSTANCE>(&g_module));
    frame.manager.InitCommands(String(), String());
    CCustomToolbar toolbar;
    ASSERT_TRUE(toolbar.InitToolbar(&frame, 0xE800, 0, String(L"Tools"), 0, true));
    ::SetWindowPos(toolbar.m_hWnd, nullptr, 0, 205, 100, 40, SWP_NOZORDER);
    ASSERT_EQ(toolbar.AddCommand(&paint, 0), 1);
    toolbar.OnFirstDisplay();
    Bar bar;
    ASSERT_TRUE(bar.Init(&frame));
    // Where the frame's layout would put it in a 400-pixel frame.
    ::SetWindowPos(bar.m_hWnd, nullptr, 0, 250, 380, bar.CalcFixedLayout(TRUE, TRUE).cy, SWP_NOZORDER);
    bar.SetInfo(String(L"Ready"));

    RECT button;
    toolbar.GetItemRect(0, &button);
    // The item rectangle is in toolbar client coordinates; a button from x 10 to 34 gives 22. The
    // mapping below then moves the point into the frame's client area.
    POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ::MapWindowPoints(toolbar.m_hWnd, frame.m_hWnd, &centre, 1);
    RECT frameRect, clientOrigin{0, 0, 0, 0};
    frame.GetWindowRect(&frameRect);
    ::MapWindowPoints(frame.m_hWnd, nullptr, reinterpret_cast<POINT*>(&clientOrigin), 1);
    // Pixels and clicks are addressed from the frame window's outer corner, while mapped points
    // start at its client area. With the window at (100, 100) and its client origin at (104, 123)
    // on screen, ox is 4 and oy is 23.
    const int ox = clientOrigin.left - frameRect.left, oy = clientOrigin.top - frameRect.top;
    // The cold look of the red picture: red stays the strongest channel.
    EXPECT_TRUE(LoopUntil([&] {
      // A grey background has equal channels and fails the margin of 30, so this waits for the
      // picture itself. An unaltered pixel of it would pass as 224 > 32 + 30.
      const COLORREF c = GetDisplayedPixel(frame.m_hWnd, ox + centre.x, oy + centre.y);
      return c != CLR_INVALID && GetRValue(c) > GetGValue(c) + 30;
    }));
    // The bold information text shows dark pixels in its pane.
    const CRect info = bar.GetPaneRect(bar.CommandToIndex(STATUSBAR_INFO_PANE));
    // The pane rectangle is relative to the status bar, so its corner has to be mapped to the
    // frame before the display offsets are added.
    POINT infoOrigin{info.left, info.top};
    ::MapWindowPoints(bar.m_hWnd, frame.m_hWnd, &infoOrigin, 1);
    EXPECT_TRUE(LoopUntil([&] {
      // Counted afresh on each poll. A pixel is dark when all three channels are below 80, and at
      // least six are needed, so a few stray pixels do not pass for text.
      int dark = 0;
      for (int y = 0; y < info.Height(); ++y)
        for (int xx = 0; xx < info.Width(); ++xx) {
          const COLORREF c = GetDisplayedPixel(frame.m_hWnd, ox + infoOrigin.x + xx, oy + infoOrigin.y + y);
          if (c != CLR_INVALID && GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80) ++dark;
        }
      return dark > 5;
    }));

    ASSERT_TRUE(SendDisplayClick(frame.m_hWnd, ox + centre.x, oy + centre.y));
    EXPECT_TRUE(LoopUntil([&] { return std::count(paint.log.begin(), paint.log.end(), "apply") == 1; }));
    // The manager was given the address of the command, which is destroyed before the frame, so
    // the commands are taken out while both still exist.
    frame.manager.RemoveCommands();
  }
  command_pictures::Empty(false);
  UnregisterResources(reinterpret_cast<HINSTANCE>(&g_module));
}


// A bar that takes files on its command pane only.
class DropBar : public CCommandStatusBar {
 public:
  // The flag asks for a drop target, which the test confirms through GetDropTarget before it
  // starts a drag.
  DropBar() : CCommandStatusBar(SBF_DROP_FILES) {}
  void SetHelpBar() override {
    const unsigned int ids[] = {STATUSBAR_COMMAND_PANE, STATUSBAR_INFO_PANE};
    SetIndicators(ids, 2);
  }
  // Offers the copy effect for whatever item is asked about, but accepts the command pane alone.
  // The item is logged before the decision, so refused items show up in the list too.
  bool CanDropFiles(int item, unsigned long& effect, CPoint&) override {
    asked.push_back(item);
    effect = DROPEFFECT_COPY;
    return item == int(STATUSBAR_COMMAND_PANE);
  }
  bool OnDropFiles(int item, CShellPathArray& files, unsigned long&, CPoint&) override {
    droppedOn = item;
    // Each path is copied into a string of the bar's own, so it can be compared after the drop is
    // over.
    for (int i = 0; i < files.GetSize(); ++i) dropped.push_back(std::wstring(static_cast<const wchar_t*>(files[i])));
    return true;
  }
  std::vector<int> asked;
  // Stays -1 until a drop arrives.
  int droppedOn = -1;
  std::vector<std::wstring> dropped;
};

// A separate X client plays the dragging program. It finds the window that accepts drags, is sent
// to a point on the command pane, and the test pumps the bar's messages until the source reports
// that it is done.
TEST(CommandBarsDisplay, FilesDraggedFromAnotherProgramOntoTheBarGoToTheItemUnderThePointer) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  TestFrame frame;
  DropBar bar;
  ASSERT_TRUE(bar.Init(&frame));
  ASSERT_NE(bar.GetDropTarget(), nullptr);
  ::SetWindowPos(bar.m_hWnd, nullptr, 0, 250, 380, bar.CalcFixedLayout(TRUE, TRUE).cy, SWP_NOZORDER);
  // The list is percent-encoded and its line ends in CR LF. The bar must receive a plain path,
  // with %20 turned into a space and the line ending gone.
  wintest::DragSourceClient source(display.name(), "file:///tmp/dropped%20scene.obj\r\n");
  ASSERT_TRUE(source.ok());
  ::Window aware = 0;
  // The assignment inside the condition keeps the window found for Start below; zero means none
  // has been found yet, and the drag has no target without one.
  ASSERT_TRUE(LoopUntil([&] { return (aware = source.FindAware()) != 0; }));
  const CRect pane = bar.GetPaneRect(bar.CommandToIndex(STATUSBAR_COMMAND_PANE));
  // Ten pixels in from the pane's left edge and halfway down, so a pane spanning y 2 to 22 gives y
  // 12. The drag works in screen coordinates, hence the conversion below.
  POINT at{pane.left + 10, (pane.top + pane.bottom) / 2};
  ::ClientToScreen(bar.m_hWnd, &at);
  source.Start(aware, at.x, at.y);
  EXPECT_TRUE(LoopUntil([&] { return bool(source.done); }));
  // Reached after a timeout as well, because the wait above is an EXPECT; the flag ends up set
  // either way.
  source.done = true;
  EXPECT_FALSE(bar.asked.empty()) << "the bar was asked about the item under the pointer";
  EXPECT_EQ(bar.droppedOn, int(STATUSBAR_COMMAND_PANE));
  EXPECT_EQ(bar.dropped, (std::vector<std::wstring>{L"/tmp/dropped scene.obj"}));
}

// A real click into a toolbar's edit box and real keys: the text shows in
// the box on the screen's frame and the owner hears of the change; the
// down arrow in its drop-down list picks the first entry.
TEST(CommandBarsDisplay, RealKeysGoIntoTheToolbarsEditBoxAndDropDownList) {
  testsupport::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  TestFrame frame;
  CCustomToolbar toolbar;
  ASSERT_TRUE(toolbar.InitToolbar(&frame, 0xE800, 0, String(L"Find"), 0, true));
  ::SetWindowPos(toolbar.m_hWnd, nullptr, 0, 205, 300, 40, SWP_NOZORDER);
  const FindControls controls = AddFindControls(toolbar);
  CMFCToolBarEditBoxButton* edit = controls.edit;
  CMFCToolBarComboBoxButton* list = controls.list;
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(list, nullptr);
  toolbar.OnFirstDisplay();
  CommandLog owner;
  // The log has to own the toolbar before any key is sent, or the change notifications checked
  // below would go unrecorded.
  ASSERT_TRUE(owner.Own(toolbar));
  // Frame coordinates of a point of a control.
  RECT frameRect, clientOrigin{0, 0, 0, 0};
  frame.GetWindowRect(&frameRect);
  ::MapWindowPoints(frame.m_hWnd, nullptr, reinterpret_cast<POINT*>(&clientOrigin), 1);
  // Takes a point six pixels inside the control and expresses it from the frame window's outer
  // corner. A control at (50, 210) in the client area, with a client offset of (4, 23), gives (60,
  // 239).
  const auto at = [&](CWnd* control) {
    POINT p{6, 6};
    ::MapWindowPoints(control->m_hWnd, frame.m_hWnd, &p, 1);
    return POINT{p.x + clientOrigin.left - frameRect.left, p.y + clientOrigin.top - frameRect.top};
  };
  // Input is sent through the server, so the frame must be mapped before the first click.
  ASSERT_TRUE(LoopUntil([&] { return IsMappedOnDisplay(frame.m_hWnd); }));
  const POINT inEdit = at(edit->GetEditBox());
  ASSERT_TRUE(SendDisplayClick(frame.m_hWnd, inEdit.x, inEdit.y));
  // Keys follow the focus, so the click has to take effect before the key is sent.
  EXPECT_TRUE(LoopUntil([&] { return ::GetFocus() == edit->GetEditBox()->m_hWnd; }));
  // The key is sent without Shift, which is why the box is expected to hold a lower-case k.
  ASSERT_TRUE(SendDisplayKey(frame.m_hWnd, 'K'));
  EXPECT_TRUE(LoopUntil([&] { return edit->GetEditBox()->GetWindowText() == L"k"; }));
  EXPECT_TRUE(owner.Heard(902, EN_CHANGE));

  const POINT inList = at(list->GetComboBox());
  ASSERT_TRUE(SendDisplayClick(frame.m_hWnd, inList.x, inList.y));
  EXPECT_TRUE(LoopUntil([&] { return list->GetComboBox()->GetDroppedState() != FALSE; })) << "the list opens";
  // Down moves to entry 0 and Return closes the list. The wait below needs both conditions, since
  // the selection can already be 0 while the list is still open.
  ASSERT_TRUE(SendDisplayKey(frame.m_hWnd, VK_DOWN));
  ASSERT_TRUE(SendDisplayKey(frame.m_hWnd, VK_RETURN));
  EXPECT_TRUE(LoopUntil([&] { return list->GetComboBox()->GetCurSel() == 0 && !list->GetComboBox()->GetDroppedState(); }));
  EXPECT_TRUE(owner.Heard(901, CBN_SELCHANGE));
}

}  // namespace
