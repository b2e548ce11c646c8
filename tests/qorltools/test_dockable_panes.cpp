// Panel panes, the frame's panel set and the docking layout in the profile,
// driven through the frame as a program uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "qorltools/framework/frame_panels.h"
#include "qorltools/services/profile_utils.h"
#include "tests/qorltools/docking_test_support.h"
#include "tests/qorltools/drag_input_support.h"

// Tests drive a frame window with dockable panels and read back three things: the callback log,
// the window rectangles and the bytes stored in the profile. Most cases add panels first, then
// show the frame, since the first display loads or records the layout and turns callbacks on. They
// pump messages before checking, because much of the work arrives through the message queue.
// Destroying the frame writes the layout, which a second frame can load. The helpers at the top
// build and print those bytes and turn rectangles into frame coordinates.
IMPLEMENT_DYNCREATE(CPanelFrame, CCustomFrameWnd)

namespace {

using docktest::DockingTest;

// Builds the stored form of 32-bit words, low byte first, so 300 becomes 2c 01 00 00. Shifting
// gives the same bytes whatever the byte order of the machine, which keeps the expected layout
// independent of the code that writes it.
std::vector<BYTE> Le32(std::initializer_list<uint32_t> values) {
  std::vector<BYTE> out;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(BYTE(v >> (8 * i)));
  return out;
}

// Bytes as hex words of four, so a difference shows where it is.
std::string Hex(const std::vector<BYTE>& bytes) {
  std::string out;
  // Two digits and the terminating zero need three bytes.
  char buffer[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    snprintf(buffer, sizeof(buffer), "%02x", bytes[i]);
    out += buffer;
    // A line break falls after byte 15, the end of the 16-byte header, and then after each 36-byte
    // record (51, 87 and so on), so one line of a failure message is one pane.
    if (i % 4 == 3) out += i % 36 == 15 ? "\n" : " ";
  }
  return out;
}

// Reads the layout kept under a section; a failed read gives an empty vector, which the tests take
// to mean that the entry is gone.
std::vector<BYTE> StoredLayout(const wchar_t* section) {
  void* data = nullptr;
  unsigned size = 0;
  if (GetProfileBinary(section, L"DockingLayout", &data, &size) == 0) return {};
  std::vector<BYTE> out(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
  // The profile call hands over a buffer allocated with new[], so it is copied first and then
  // released here.
  delete[] static_cast<BYTE*>(data);
  return out;
}

// GetWindowRect answers in screen coordinates. Converting to the client area of the given window
// makes rectangles comparable between two frames that may stand at different places on the screen.
CRect RectInFrame(CWnd* frame, CWnd* wnd) {
  CRect r;
  wnd->GetWindowRect(&r);
  frame->ScreenToClient(&r);
  return r;
}

TEST_F(DockingTest, CallbacksStartAtTheFirstDisplayAndFollowActivation) {
  CCustomDockablePane* a = AddPanel(frame, 1, L"A", false);
  ASSERT_NE(a, nullptr);
  // Hiding and showing while the frame itself is still invisible must leave no trace in the log.
  a->ShowPane(FALSE, FALSE, FALSE);
  a->ShowPane(TRUE, FALSE, FALSE);
  wintest::Pump();
  EXPECT_TRUE(log.empty());  // callbacks are off until the first display
  frame->ShowWindow(SW_SHOW);
  wintest::Pump();
  wintest::Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"A first"}));
  a->ShowPane(FALSE, FALSE, FALSE);
  wintest::Pump();
  a->ShowPane(TRUE, FALSE, TRUE);
  wintest::Pump();
  // The log is not cleared in between, so this also proves that "first" came once and that the
  // later activation reported "again".
  EXPECT_EQ(log, (std::vector<std::string>{"A first", "A off", "A again"}));
  EXPECT_TRUE(frame->IsPanelActive(1));
}

TEST_F(DockingTest, HidingAndRestoringReactivatesExactlyTheActivePanels) {
  AddPanel(frame, 1, L"A", false);
  AddPanel(frame, 2, L"B", true);  // a tab beside A, made active
  AddPanel(frame, 3, L"C", false, CBRS_ALIGN_RIGHT);
  frame->ShowWindow(SW_SHOW);
  wintest::Pump();
  EXPECT_TRUE(frame->IsPanelShown(1));
  EXPECT_FALSE(frame->IsPanelActive(1));
  EXPECT_TRUE(frame->IsPanelActive(2));
  EXPECT_TRUE(frame->IsPanelActive(3));
  log.clear();

  frame->HidePanels(true);
  wintest::Pump();
  const auto& hidden = frame->GetFramePanels()->GetHiddenPanels();
  ASSERT_EQ(hidden.GetSize(), 3);
  // A was the inactive tab behind B, so its entry alone has wasActive false; B and C were both
  // active, each in its own place.
  for (int i = 0; i < hidden.GetSize(); ++i) EXPECT_EQ(hidden[i].wasActive, hidden[i].panelId != 1) << hidden[i].panelId;
  for (unsigned id : {1u, 2u, 3u}) EXPECT_FALSE(frame->IsPanelShown(id)) << id;
  EXPECT_TRUE(frame->AreSomePanelsHidden());
  // The order in which panels report is not part of the contract, so the log is sorted before
  // comparing. A is absent because it was not active and has nothing to switch off.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"B off", "C off"}));
  log.clear();

  frame->HidePanels(false);
  wintest::Pump();
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"B again", "C again"}));
  EXPECT_TRUE(frame->IsPanelShown(1));
  // Restoring must not leave A in front merely because it was shown again; the tab group comes
  // back with B active.
  EXPECT_FALSE(frame->IsPanelActive(1));
  EXPECT_TRUE(frame->IsPanelActive(2));
  EXPECT_TRUE(frame->IsPanelActive(3));
  EXPECT_FALSE(frame->AreSomePanelsHidden());
  EXPECT_EQ(frame->GetFramePanels()->GetHiddenPanels().GetSize(), 0);
}

TEST_F(DockingTest, SecondHideKeepsOnlyWhatWasVisibleAndActivationForgetsTheList) {
  AddPanel(frame, 1, L"A", false);
  AddPanel(frame, 3, L"C", false, CBRS_ALIGN_RIGHT);
  frame->ShowWindow(SW_SHOW);
  wintest::Pump();
  frame->HidePanels(true);
  // Brings back C alone while A stays hidden, so the next hide finds one visible panel.
  frame->TogglePanel(3, 1);
  frame->HidePanels(true);
  const auto& hidden = frame->GetFramePanels()->GetHiddenPanels();
  // The second hide replaces the list instead of adding to it: A, hidden by the first call, is no
  // longer remembered.
  ASSERT_EQ(hidden.GetSize(), 1);
  EXPECT_EQ(hidden[0].panelId, 3u);
  // Activating a panel that is not in the list still shows it, and drops the list, so a later
  // restore has nothing to bring back.
  frame->ActivatePanel(1, false);
  EXPECT_EQ(frame->GetFramePanels()->GetHiddenPanels().GetSize(), 0);
  EXPECT_TRUE(frame->IsPanelShown(1));
}

TEST_F(DockingTest, TogglePanelHidesShowsAndRefusesUnknownPanels) {
  AddPanel(frame, 1, L"A", false);
  frame->ShowWindow(SW_SHOW);
  wintest::Pump();
  // The result tells whether the panel is shown afterwards. Mode 2 flips an active panel to hidden
  // and a hidden one to shown.
  EXPECT_FALSE(frame->TogglePanel(1, 2));  // active: hidden
  EXPECT_FALSE(frame->IsPanelShown(1));
  EXPECT_TRUE(frame->TogglePanel(1, 2));
  EXPECT_TRUE(frame->IsPanelShown(1));
  EXPECT_FALSE(frame->TogglePanel(1, 0));
  EXPECT_TRUE(frame->TogglePanel(1, 1));
  // An unknown id also answers false, so the result alone does not tell a hidden panel from a
  // missing one.
  EXPECT_FALSE(frame->TogglePanel(9, 1));
  EXPECT_EQ(frame->GetPanelControlWnd(9), nullptr);
}

TEST_F(DockingTest, DefaultPanelIsActivatedOnlyWithoutALoadedLayoutUnlessForced) {
  // Panel 2 is made active when added and panel 1 is the default, so A being the active tab shows
  // that the default took effect. With a loaded layout and no forcing, B must stay in front.
  struct Case {
    bool loaded, always, defaultActive;
  } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    CPanelFrame* f = MakeFrame();
    ASSERT_NE(f, nullptr);
    AddPanel(f, 1, L"A", false);
    AddPanel(f, 2, L"B", true);
    CCustomFramePanels* panels = f->GetFramePanels();
    panels->SetDefaultPanel(1, c.always);
    // Called directly instead of showing the frame, so that the loaded flag can be chosen without
    // storing a layout.
    panels->OnFirstDisplay(c.loaded);
    EXPECT_EQ(panels->GetPanelPane(1)->GetParentTabbedPane()->GetActiveTab() == panels->GetPanelPane(1), c.defaultActive)
        << c.loaded << c.always;
    EXPECT_NE(panels->GetFlags() & FRAMEPANELS_DISPLAYED, 0);
    f->DestroyWindow();
    wintest::Pump();
  }
}

TEST_F(DockingTest, CommandsReachThePanelsEveryTimeTheyAreRouted) {
  AddPanel(frame, 1, L"A", false);
  AddPanel(frame, 2, L"B", false, CBRS_ALIGN_RIGHT);
  // contents follows the order of adding, so index 1 is panel B, the second one; A is passed over
  // before the command is handled.
  contents[1]->handledCommand = 500;
  CCustomFramePanels* panels = frame->GetFramePanels();
  EXPECT_TRUE(panels->OnCmdMsg(500, 0, nullptr, nullptr));
  EXPECT_TRUE(panels->OnCmdMsg(500, 0, nullptr, nullptr));
  // Two routings give two offers: a handled command must not be remembered and answered without
  // asking the panel again.
  EXPECT_EQ(contents[1]->offered, 2);
  EXPECT_FALSE(panels->OnCmdMsg(501, 0, nullptr, nullptr));
}

TEST(DockablePane, DefaultRectangleIsAFifthOfTheMonitorAndAtMost300) {
  // A fifth of 1920 is 384, cut to 300; 1280 gives 256 and 800 gives 160. The third monitor starts
  // at x = 1920, which checks that the width comes from right minus left and that the offset is
  // kept.
  struct Case {
    CRect monitor;
    int width;
  } cases[] = {{{0, 0, 1920, 1080}, 300}, {{0, 0, 1280, 1024}, 256}, {{1920, 0, 3200, 1024}, 256}, {{0, 0, 800, 600}, 160}};
  for (const Case& c : cases) {
    const CRect r = CCustomDockablePane::DefaultPaneRectOnMonitor(c.monitor);
    EXPECT_EQ(r.Width(), c.width);
    EXPECT_EQ(r.left, c.monitor.left);
    EXPECT_EQ(r.top, c.monitor.top);
    EXPECT_EQ(r.bottom, c.monitor.bottom);
  }
  EXPECT_EQ(CCustomDockablePane::GetDefaultPaneRect(nullptr), CRect(0, 0, 300, 1080));  // this display's one monitor
}

TEST_F(DockingTest, FixedWidthPaneCannotBeResizedByItsDivider) {
  CCustomDockablePane* a = AddPanel(frame, 1, L"A", false);
  CCustomDockablePane* c = AddPanel(frame, 3, L"C", false, CBRS_ALIGN_RIGHT);
  // Equal minimum and maximum leave the divider no range to move in.
  a->SetMinMaxWidth(250, 250);
  frame->ShowWindow(SW_SHOW);
  wintest::Pump();
  // Move returns the distance really applied, which may be less than the one asked for.
  EXPECT_EQ(a->GetDefaultDivider()->Move(60), 0);
  const int before = c->GetDockedSize();
  EXPECT_EQ(c->GetDefaultDivider()->Move(60), 60);
  EXPECT_EQ(c->GetDockedSize(), before + 60);
  // A shrink beyond the limit is cut at 200. If the pane was 250 wide, it stands at 310 here and
  // the result is 200 - 310 = -110.
  EXPECT_EQ(c->GetDefaultDivider()->Move(-5000), 200 - (before + 60));  // down to the minimum width

  // By the mouse: the fixed pane's divider stays, the other one follows.
  const int aWidth = RectInFrame(frame, a).Width();
  CRect bar = RectInFrame(frame, a->GetDefaultDivider());
  HWND frameWnd = frame->m_hWnd;
  wintest::QueueButton(frameWnd, bar.CenterPoint(), MOUSEEVENTF_LEFTDOWN);
  wintest::QueueDrag(frameWnd, {{bar.CenterPoint().x + 80, bar.CenterPoint().y}});
  wintest::Pump();
  EXPECT_EQ(RectInFrame(frame, a).Width(), aWidth);
  // C's divider has moved through the calls above, so its place is read again just before the
  // drag.
  bar = RectInFrame(frame, c->GetDefaultDivider());
  const int cWidth = RectInFrame(frame, c).Width();
  wintest::QueueButton(frameWnd, bar.CenterPoint(), MOUSEEVENTF_LEFTDOWN);
  // C is docked on the right with its divider on its left edge, so dragging 30 to the left widens
  // it by 30.
  wintest::QueueDrag(frameWnd, {{bar.CenterPoint().x - 30, bar.CenterPoint().y}});
  wintest::Pump();
  EXPECT_EQ(RectInFrame(frame, c).Width(), cWidth + 30);
}

TEST_F(DockingTest, PanesHaveNoContextMenuAndCannotBeClosed) {
  CCustomDockablePane* a = AddPanel(frame, 1, L"A", false);
  frame->ShowWindow(SW_SHOW);
  wintest::Pump();
  EXPECT_EQ(a->SendMessage(WM_CONTEXTMENU, WPARAM(a->m_hWnd), MAKELPARAM(20, 20)), 0);
  wintest::Pump();
  // #32768 is the window class of Windows menus; finding none means that no popup opened.
  EXPECT_EQ(FindWindowW(L"#32768", nullptr), nullptr);
  EXPECT_FALSE(a->CanBeClosed());
  EXPECT_TRUE(a->CanAutoHide());
}

TEST_F(DockingTest, PanelsOfferTheDefaultPlaceAndAdjustTheirContent) {
  CCustomDockablePane* a = AddPanel(frame, 1, L"A", false);
  frame->ShowWindow(SW_SHOW);
  wintest::Pump();
  EXPECT_EQ(a->GetCurrentAlignment(), CBRS_ALIGN_LEFT);
  CRect client;
  a->GetClientRect(&client);
  // Passing the pane as the frame gives the content's rectangle in the pane's client coordinates,
  // the same system as GetClientRect.
  EXPECT_EQ(RectInFrame(a, contents[0]), client);  // the content fills the pane without a toolbar
  CDockControl* control = frame->GetFramePanels()->GetPanelControl(1);
  EXPECT_EQ(control->GetControl(), contents[0]);
  contents[0]->SetFocus();
  EXPECT_TRUE(control->HasFocus());
}

// The layout stored for: a tab group of A and B on the left (B active)
// sized to the default pane width, and C on the right at 250 + 40.
std::vector<BYTE> ExpectedLayout() {
  // The header is version, screen width, screen height and record count. Each record has nine
  // words: pane id, flags, side, size, tab group and the four edges of a floating rectangle, which
  // stay zero for docked panes.
  std::vector<BYTE> out = Le32({1, 1920, 1080, 3});
  const auto add = [&out](std::vector<BYTE> record) { out.insert(out.end(), record.begin(), record.end()); };
  add(Le32({0x101, 1, 0x1000, 300, 0x101, 0, 0, 0, 0}));
  // B carries the extra flag 8 as the active tab. Both tabs name 0x101, the first pane of the
  // group, while C below has 0 because it stands alone.
  add(Le32({0x102, 1 | 8, 0x1000, 300, 0x101, 0, 0, 0, 0}));
  add(Le32({0x103, 1, 0x4000, 290, 0, 0, 0, 0, 0}));
  return out;
}

TEST_F(DockingTest, LayoutIsStoredByteForByteAndRestoredToTheSameRectangles) {
  AddPanel(frame, 1, L"A", false);
  AddPanel(frame, 2, L"B", true);
  CCustomDockablePane* c = AddPanel(frame, 3, L"C", false, CBRS_ALIGN_RIGHT);
  frame->ShowWindow(SW_SHOW);
  wintest::Pump();
  ASSERT_EQ(c->GetDefaultDivider()->Move(40), 40);
  // Rectangles are taken before the frame is destroyed, since the windows are gone afterwards.
  const CRect groupRect = RectInFrame(frame, c->GetDockingManager()->FindPane(0x101)->GetParentTabbedPane());
  const CRect cRect = RectInFrame(frame, c);
  EXPECT_EQ(groupRect.Width(), 300);
  EXPECT_EQ(cRect.Width(), 290);
  frame->DestroyWindow();
  wintest::Pump();
  EXPECT_EQ(Hex(StoredLayout(L"CPanelFrame-WorkSpace")), Hex(ExpectedLayout()));
  // The default of -1 makes a missing entry fail too: the state must have been written and set
  // back to 0.
  EXPECT_EQ(m_profile.GetProfileInt(L"CPanelFrame-WorkSpace", L"SavingState", -1), 0u);
  // The layout as first shown, before the divider moved.
  std::vector<BYTE> start = ExpectedLayout();
  // Skips the 16-byte header, two 36-byte records and three words, which lands on C's size. 290 is
  // stored as 22 01, so going back to 250 (fa 00) changes both low bytes.
  start[16 + 2 * 36 + 12] = 250;
  start[16 + 2 * 36 + 13] = 0;
  EXPECT_EQ(Hex(StoredLayout(L"CPanelFrame-WorkSpace-Start")), Hex(start));

  frame = MakeFrame();
  AddPanel(frame, 1, L"A", false);
  AddPanel(frame, 2, L"B", false, CBRS_ALIGN_BOTTOM);  // docked elsewhere by default: the layout moves it
  CCustomDockablePane* again = AddPanel(frame, 3, L"C", false, CBRS_ALIGN_RIGHT);
  frame->ShowWindow(SW_SHOW);
  wintest::Pump();
  EXPECT_EQ(m_profile.GetProfileInt(L"CPanelFrame-WorkSpace", L"LoadingState", -1), 0u);
  CCustomDockablePane* b = frame->GetFramePanels()->GetPanelPane(2);
  ASSERT_NE(b->GetParentTabbedPane(), nullptr);
  EXPECT_EQ(b->GetParentTabbedPane(), frame->GetFramePanels()->GetPanelPane(1)->GetParentTabbedPane());
  EXPECT_EQ(b->GetParentTabbedPane()->GetActiveTab(), b);
  // Equal rectangles show that the stored sizes were applied, not just the grouping and the active
  // tab.
  EXPECT_EQ(RectInFrame(frame, b->GetParentTabbedPane()), groupRect);
  EXPECT_EQ(RectInFrame(frame, again), cRect);
}

TEST_F(DockingTest, ALayoutThatDoesNotFitTheScreenOrIsDamagedIsRefusedAndRemoved) {
  const auto record = [](uint32_t id, uint32_t flags, uint32_t side, uint32_t size, CRect r) {
    return Le32({id, flags, side, size, 0, uint32_t(r.left), uint32_t(r.top), uint32_t(r.right), uint32_t(r.bottom)});
  };
  const auto layout = [](uint32_t count, std::vector<BYTE> records) {
    std::vector<BYTE> out = Le32({1, 1920, 1080, count});
    out.insert(out.end(), records.begin(), records.end());
    return out;
  };
  // Each case breaks one rule in an otherwise plausible layout. The oversized count matters for
  // arithmetic: 0x40000000 records of 36 bytes wrap to 0 in 32 bits, so a length check done that
  // way would accept the bare header.
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"floating off the screen", layout(1, record(0x101, 1 | 2, 0, 200, CRect(3000, 100, 3300, 400)))},
      {"docked wider than the screen", layout(1, record(0x101, 1, 0x1000, 1920, CRect()))},
      {"no side", layout(1, record(0x101, 1, 0, 200, CRect()))},
      {"truncated", [&] {
         std::vector<BYTE> b = layout(1, record(0x101, 1, 0x1000, 200, CRect()));
         // Cuts into the last word of the record, leaving 49 of 52 bytes.
         b.resize(b.size() - 3);
         return b;
       }()},
      {"count beyond the records", layout(2, record(0x101, 1, 0x1000, 200, CRect()))},
      {"oversized count", layout(0x40000000, {})},
      {"other version", [&] {
         std::vector<BYTE> b = layout(1, record(0x101, 1, 0x1000, 200, CRect()));
         // The version is the first word and its low byte comes first, so this turns version 1
         // into 2.
         b[0] = 2;
         return b;
       }()},
  };
  CCustomDockablePane* a = AddPanel(frame, 1, L"A", false);
  frame->ShowWindow(SW_SHOW);
  wintest::Pump();
  const CRect before = RectInFrame(frame, a);
  for (Case& c : cases) {
    // Written anew for each case, because a refused layout is removed from the profile.
    WriteProfileBinary(L"CPanelFrame-WorkSpace", L"DockingLayout", c.bytes.data(), unsigned(c.bytes.size()));
    EXPECT_FALSE(frame->LoadWindowPos(L"CPanelFrame-WorkSpace", true)) << c.what;
    EXPECT_TRUE(StoredLayout(L"CPanelFrame-WorkSpace").empty()) << c.what;
    // A refusal must come before anything is applied: the pane keeps its place and stays docked.
    EXPECT_EQ(RectInFrame(frame, a), before) << c.what;
    EXPECT_FALSE(a->IsFloating()) << c.what;
  }
  // A floating frame that lies on the screen is applied.
  const std::vector<BYTE> fine = layout(1, record(0x101, 1 | 2, 0, 200, CRect(100, 100, 400, 500)));
  WriteProfileBinary(L"CPanelFrame-WorkSpace", L"DockingLayout", const_cast<BYTE*>(fine.data()), unsigned(fine.size()));
  EXPECT_TRUE(frame->LoadWindowPos(L"CPanelFrame-WorkSpace", true));
  EXPECT_TRUE(a->IsFloating());
  CRect floating;
  a->GetParentMiniFrame()->GetWindowRect(&floating);
  EXPECT_EQ(floating, CRect(100, 100, 400, 500));
}

TEST_F(DockingTest, ResetGoesBackToTheLayoutAsFirstShown) {
  AddPanel(frame, 1, L"A", false);
  CCustomDockablePane* c = AddPanel(frame, 3, L"C", false, CBRS_ALIGN_RIGHT);
  EXPECT_FALSE(frame->ResetWindowPosition());  // nothing kept before the first display
  frame->ShowWindow(SW_SHOW);
  wintest::Pump();
  const CRect first = RectInFrame(frame, c);
  c->GetDefaultDivider()->Move(50);
  EXPECT_NE(RectInFrame(frame, c), first);
  // Stores the widened layout, so the reset has something to remove as well as a position to undo.
  frame->SaveWindowPos(L"CPanelFrame-WorkSpace");
  EXPECT_TRUE(frame->ResetWindowPosition());
  EXPECT_EQ(RectInFrame(frame, c), first);
  EXPECT_TRUE(StoredLayout(L"CPanelFrame-WorkSpace").empty());
}

}  // namespace

TEST(FloatingPane, APanePutIntoATabGroupLeavesItsSmallFrame) {
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, L"float", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
  CDockingManager* manager = CDockingManager::ForFrame(frame);
  manager->EnableDocking(CBRS_ALIGN_ANY);
  auto* docked = new CDockablePane;
  auto* floating = new CDockablePane;
  for (CDockablePane* pane : {docked, floating}) {
    ASSERT_TRUE(pane->Create(L"pane", frame, CRect(0, 0, 200, 200), TRUE, 0x101, WS_CHILD | WS_VISIBLE | CBRS_LEFT));
    pane->EnableDocking(CBRS_ALIGN_ANY);
    manager->DockPane(pane, CBRS_ALIGN_LEFT);
  }
  ASSERT_TRUE(floating->FloatPane(CRect(100, 100, 300, 300)));
  // The handle is kept instead of the object, so that IsWindow can still be asked after the small
  // frame has gone.
  const HWND small = floating->GetParentMiniFrame()->m_hWnd;
  ASSERT_NE(floating->AttachToTabWnd(docked, TRUE), nullptr);
  // The pane is a tab of the frame now, and its small frame has gone.
  EXPECT_FALSE(floating->IsFloating());
  EXPECT_FALSE(::IsWindow(small));
  // The frame object deletes itself when its window is destroyed, as CFrameWnd does; the two panes
  // belong to the test and are deleted after their windows have gone.
  frame->DestroyWindow();
  delete docked;
  delete floating;
}
