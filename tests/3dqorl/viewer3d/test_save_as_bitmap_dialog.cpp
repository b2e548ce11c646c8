// The scene image dialog run modal over its frame: the frame plays the user
// while the dialog waits, then the controls shown and the parameters saved
// are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "3dqorl/viewer3d/frame_viewer.h"
#include "3dqorl/viewer3d/save_as_bitmap.h"
#include "3dqorl/viewer3d/save_as_bitmap_dialog.h"
#include "bitmapqorl/commands/command_mgr.h"
#include "platform/win32/colour_dialog.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/display_x11.h"
#include "qorltools/runtime/thread_tree.h"
#include "tests/bitmapqorl/command_test_support.h"
#include "tests/platform/win32/window_test_support.h"

namespace {

// A command with two user views.
class ViewsCommand : public C3DSaveAsBitmap {
 public:
  // Positions 0 to 6 are the built-in points of view, so user views start at 7 and 8 is the second
  // one, "Section". It is in the list when userViews is 2.
  int GetDefaultUserView() override { return 8; }
  int GetUserViewSize() override { return userViews; }
  int GetUserViewName(CXStringArrayW& names) override {
    for (int i = 0; i < userViews; ++i) names.Add(i == 0 ? L"Plan" : L"Section");
    return userViews;
  }
  // Zero unless a test sets it before Open, which leaves just the built-in points of view in the
  // list.
  int userViews = 0;
};

// RunCommand blocks until the modal dialog closes, so a test queues its actions first. The
// dialog's own message loop then dispatches kStep and timer messages to this frame, and OnWndMsg
// runs the queued actions against the open dialog.
class DialogFrame : public C3DFrameViewer {
 public:
  DialogFrame() {
    command_test::UseTestPreferences();
    Create(nullptr, L"3D", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200));
    SetViewer(&view);
    command.OnInitCommand(this);
    // Registered with the frame, the command reads the parameters an
    // earlier test left: each test starts from the defaults.
    command.GetCustomData().RemoveAll();
  }
  ~DialogFrame() override {
    // The command and the view are members registered by address, so both are detached while they
    // still exist.
    GetCommands()->RemoveCommands();
    SetViewer(nullptr);
    DestroyWindow();
  }
  // The frame lives on the test's stack, so it must not delete itself once its window is gone, as
  // a heap frame window does.
  void PostNcDestroy() override {}
  // The test's command takes the place of the one the frame registers.
  void AddCommands() override {
    GetCommands()->AddCommand(&command, nullptr);
    C3DFrameViewer::AddCommands();
  }
  // Runs the command as the user does: its dialog opens, and its loop
  // runs the steps one message at a time.
  int Open() {
    // Posted rather than sent: the dialog does not exist yet, and the message has to wait in the
    // queue until the dialog's loop picks it up.
    PostMessageW(m_hWnd, kStep, 0, 0);
    if (!waits.empty()) ::SetTimer(m_hWnd, kWaitTimer, 10, nullptr);
    return RunCommand(&command, 0, nullptr);
  }
  static constexpr UINT kStep = WM_APP + 7;
  static constexpr UINT_PTR kWaitTimer = 71;

  C3DView view;
  ViewsCommand command;
  // Each step runs once, in order, and receives the dialog's window. The step that closes the
  // dialog should come last, since the next one waits for a visible dialog.
  std::deque<std::function<void(HWND)>> steps;
  // Steps that wait: each runs again at the next message until it is done.
  std::deque<std::function<bool(HWND)>> waits;

 protected:
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    // Waiting steps run on a timer, so that the queue empties and the X
    // server's events come in between.
    if (message == WM_TIMER && wParam == kWaitTimer) {
      // A tick that comes before the dialog is visible leaves the waiting step in place, and the
      // next tick tries again. The checks run from left to right, so a step is not called without
      // a window.
      CCommandDlg* dialog = command.GetDialog(1);
      if (!waits.empty() && dialog != nullptr && dialog->m_hWnd != nullptr && dialog->IsWindowVisible() &&
          waits.front()(dialog->m_hWnd))
        waits.pop_front();
      if (waits.empty()) ::KillTimer(m_hWnd, kWaitTimer);
      *result = 0;
      return TRUE;
    }
    if (message == kStep && !steps.empty()) {
      CCommandDlg* dialog = command.GetDialog(1);
      if (dialog == nullptr || dialog->m_hWnd == nullptr || !dialog->IsWindowVisible()) {
        // The message posts itself again until the dialog is visible, so no step is lost while the
        // dialog is being built.
        PostMessageW(m_hWnd, kStep, 0, 0);  // not up yet
        return TRUE;
      }
      auto step = std::move(steps.front());
      steps.pop_front();
      step(dialog->m_hWnd);
      // The next step is posted after this one returns. A message box opened inside a step runs
      // its own loop, and that loop therefore cannot start the following step early.
      if (!steps.empty()) PostMessageW(m_hWnd, kStep, 0, 0);
      *result = 0;
      return TRUE;
    }
    return C3DFrameViewer::OnWndMsg(message, wParam, lParam, result);
  }
};

std::wstring Text(HWND dialog, int id) {
  wchar_t text[256] = {};
  ::GetWindowTextW(::GetDlgItem(dialog, id), text, 256);
  return text;
}

// Reads the list in display order. A failed count is CB_ERR, which is negative, so the loop is
// skipped and the result is empty. CB_GETLBTEXT takes no buffer length, so entries must stay below
// 256 characters.
std::vector<std::wstring> Entries(HWND dialog, int id) {
  std::vector<std::wstring> entries;
  HWND combo = ::GetDlgItem(dialog, id);
  const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    entries.emplace_back(text);
  }
  return entries;
}

std::wstring Selected(HWND dialog, int id) {
  HWND combo = ::GetDlgItem(dialog, id);
  const LRESULT at = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return L"<none>";
  wchar_t text[256] = {};
  ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(at), LPARAM(text));
  return text;
}

bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != 0; }

// Sends the notice a clicked button gives its dialog but does not change a check mark, so for a
// check box the tests call CheckDlgButton first.
void Press(HWND dialog, int id) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(::GetDlgItem(dialog, id)));
}

// CB_SETCURSEL raises no CBN_SELCHANGE, so the notice is sent by hand after the selection is set.
// The index counts list entries: outside script mode entry 8 is position 8, while a script's list
// starts at Front.
void Choose(HWND dialog, int id, int index) {
  HWND combo = ::GetDlgItem(dialog, id);
  ::SendMessageW(combo, CB_SETCURSEL, WPARAM(index), 0);
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(combo));
}

void Type(HWND dialog, int id, const wchar_t* text) {
  ::SetWindowTextW(::GetDlgItem(dialog, id), text);
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), LPARAM(::GetDlgItem(dialog, id)));
}

// A missing key yields 0xDEAD, a value no test expects, so an unsaved parameter fails the
// comparison instead of passing as zero.
unsigned int UInt(const CCustomData& bag, unsigned int key) {
  unsigned int value = 0xDEAD;
  bag.GetUInt(key, value, 0xDEAD);
  return value;
}

}  // namespace

TEST(SaveAsBitmapDialog, TheDefaultsAreShownAndTheAnimationControlsFollowTheBox) {
  DialogFrame frame;
  frame.command.userViews = 2;
  struct Shown {
    std::wstring width, height, amplitude, images, mode, position, movement;
    std::vector<std::wstring> positions;
    // The flags start as the opposite of what is expected, so a step that did not run cannot pass.
    bool smooth = false, animationOn = true, afterCheck = false;
  } shown;
  frame.steps.push_back([&](HWND d) {
    shown.width = Text(d, 9080);
    shown.height = Text(d, 9073);
    shown.amplitude = Text(d, 9070);
    shown.images = Text(d, 9074);
    shown.mode = Selected(d, 9078);
    shown.position = Selected(d, 9077);
    shown.movement = Selected(d, 9075);
    shown.positions = Entries(d, 9077);
    shown.smooth = ::IsDlgButtonChecked(d, 9079) == BST_CHECKED;
    // With "or", one enabled control is enough to fail the check before the box is ticked; with
    // "and" below, all three must be enabled afterwards.
    shown.animationOn = Enabled(d, 9075) || Enabled(d, 9070) || Enabled(d, 9074);
    ::CheckDlgButton(d, 9071, BST_CHECKED);
    Press(d, 9071);
    shown.afterCheck = Enabled(d, 9075) && Enabled(d, 9070) && Enabled(d, 9074);
    Press(d, IDCANCEL);
  });
  frame.Open();
  // An empty queue shows that the step really ran before Open returned.
  EXPECT_TRUE(frame.steps.empty());
  EXPECT_EQ(shown.width, L"720");
  EXPECT_EQ(shown.height, L"568");
  EXPECT_EQ(shown.amplitude, L"360");
  EXPECT_EQ(shown.images, L"12");
  EXPECT_EQ(shown.mode, L"Smooth");
  EXPECT_EQ(shown.position, L"Current");
  EXPECT_EQ(shown.movement, L"Horizontal (towards the right)");
  EXPECT_EQ(shown.positions, (std::vector<std::wstring>{L"Current", L"Front", L"Back", L"Left", L"Right", L"Top",
                                                        L"Bottom", L"Plan", L"Section"}));
  EXPECT_TRUE(shown.smooth);
  EXPECT_FALSE(shown.animationOn);
  EXPECT_TRUE(shown.afterCheck);
  // Cancel keeps the parameters as they were.
  EXPECT_FALSE(frame.command.GetCustomData().HasData(SAVB_ANIMATED));
}

TEST(SaveAsBitmapDialog, OkWritesTheTenParameters) {
  DialogFrame frame;
  frame.command.userViews = 2;
  frame.steps.push_back([&](HWND d) {
    Choose(d, 9078, 2);
    Choose(d, 9077, 8);  // the second user view
    Type(d, 9080, L"64");
    Type(d, 9073, L"48");
    ::CheckDlgButton(d, 9079, BST_UNCHECKED);
    Press(d, 9079);
    ::CheckDlgButton(d, 9071, BST_CHECKED);
    Press(d, 9071);
    Choose(d, 9075, 3);
    Type(d, 9070, L"180");
    Type(d, 9074, L"6");
    Press(d, IDOK);
  });
  frame.Open();
  EXPECT_TRUE(frame.steps.empty());
  const CCustomData& bag = frame.command.GetCustomData();
  EXPECT_EQ(UInt(bag, SAVB_RENDER_MODE), 2u);
  EXPECT_EQ(UInt(bag, SAVB_POSITION), 8u);
  EXPECT_EQ(UInt(bag, SAVB_WIDTH), 64u);
  EXPECT_EQ(UInt(bag, SAVB_HEIGHT), 48u);
  EXPECT_EQ(UInt(bag, SAVB_MOVEMENT), 3u);
  EXPECT_EQ(UInt(bag, SAVB_AMPLITUDE), 180u);
  EXPECT_EQ(UInt(bag, SAVB_IMAGES), 6u);
  // Both the start values and the defaults passed to GetBool are the opposite of the expected
  // result, so a missing key fails the test.
  bool smooth = true, animated = false;
  bag.GetBool(SAVB_SMOOTH, smooth, true);
  bag.GetBool(SAVB_ANIMATED, animated, false);
  EXPECT_FALSE(smooth);
  EXPECT_TRUE(animated);
  unsigned long long background = 0;
  EXPECT_TRUE(bag.GetULongInt(SAVB_BACKGROUND, background, 0));
  // No step touches the colour, yet OK writes it too: the default white is stored.
  EXPECT_EQ(background, 0xFFFFFFu);
}

TEST(SaveAsBitmapDialog, ASizeTheRendererCannotMakeKeepsTheDialogOpen) {
  DialogFrame frame;
  // The height is valid, so the width alone can cause the refusal.
  frame.command.GetCustomData().SetUInt(SAVB_HEIGHT, 48);
  // The box that tells of the invalid value answers at once.
  SetSilentThread(true, 0);
  std::vector<bool> stillOpen;
  for (const wchar_t* width : {L"0", L"32769"}) {
    frame.steps.push_back([&, width](HWND d) {
      Type(d, 9080, width);
      Press(d, IDOK);
    });
    // The second step corrects the width in the same dialog, and its OK ends the round, so Open
    // returns and the next width can be tried.
    frame.steps.push_back([&](HWND d) {
      stillOpen.push_back(::IsWindow(d) != 0);
      Type(d, 9080, L"64");
      Press(d, IDOK);
    });
    frame.Open();
  }
  // Switched back so that message boxes in later tests on this thread are not answered silently.
  SetSilentThread(false, 0);
  EXPECT_EQ(stillOpen, (std::vector<bool>{true, true}));
  EXPECT_EQ(UInt(frame.command.GetCustomData(), SAVB_WIDTH), 64u);
}

TEST(SaveAsBitmapDialog, AScriptOffersNoCurrentViewAndStartsFromTheDefaultUserView) {
  DialogFrame frame;
  frame.command.userViews = 2;
  std::vector<std::wstring> positions;
  std::wstring chosen;
  frame.steps.push_back([&](HWND d) {
    positions = Entries(d, 9077);
    chosen = Selected(d, 9077);
    Press(d, IDCANCEL);
  });
  // Set before Open because the list depends on the mode, and reset afterwards. Without "Current"
  // the entries are one place lower: position 8 is found at index 7, "Section".
  frame.GetCommands()->SetScriptMode(2);
  frame.Open();
  frame.GetCommands()->SetScriptMode(0);
  EXPECT_EQ(positions, (std::vector<std::wstring>{L"Front", L"Back", L"Left", L"Right", L"Top", L"Bottom", L"Plan",
                                                  L"Section"}));
  EXPECT_EQ(chosen, L"Section");
}

TEST(SaveAsBitmapDialog, APointOfViewBeyondTheListBecomesFront) {
  DialogFrame frame;
  // With no user views the last position is 6, so 9 has no entry. The fallback is Front, position
  // 1, not the first entry "Current".
  frame.command.GetCustomData().SetUInt(SAVB_POSITION, 9);
  std::wstring chosen;
  frame.steps.push_back([&](HWND d) {
    chosen = Selected(d, 9077);
    Press(d, IDCANCEL);
  });
  frame.Open();
  EXPECT_EQ(chosen, L"Front");
}

namespace {
// Plays the colour dialog. It answers just when asked to start from the current white with the
// full dialog open; otherwise the record stays unchanged and the test does not find blue.
bool PickBlue(CHOOSECOLORW& record, void*) {
  if ((record.Flags & (CC_RGBINIT | CC_FULLOPEN)) != (CC_RGBINIT | CC_FULLOPEN) || record.rgbResult != 0xFFFFFF)
    return false;
  record.rgbResult = RGB(0, 0, 255);
  return true;
}
}  // namespace

TEST(SaveAsBitmapDialog, TheColourButtonChoosesTheBackground) {
  DialogFrame frame;
  frame.command.GetCustomData().SetUInt(SAVB_WIDTH, 32);
  frame.command.GetCustomData().SetUInt(SAVB_HEIGHT, 24);
  SetColourDialogAnswer(&PickBlue, nullptr);
  frame.steps.push_back([&](HWND d) {
    Press(d, 9072);
    Press(d, IDOK);
  });
  frame.Open();
  // The answer is set outside the frame and would outlast this test, so it is removed.
  SetColourDialogAnswer(nullptr, nullptr);
  unsigned long long background = 0;
  frame.command.GetCustomData().GetULongInt(SAVB_BACKGROUND, background, 0);
  // Red in the low byte: blue is the third.
  EXPECT_EQ(background, 0xFF0000u);
}

using wintest::CentreIn;

TEST(SaveAsBitmapDialogDisplay, ClickedThroughTheXServer) {
  wintest::VirtualDisplay display;
  if (!display.open()) GTEST_SKIP() << "no X server";
  DialogFrame frame;
  bool drawn = false, enabledAfterClick = false;
  // The X server answers in its own time: steps wait up to five seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // One deadline, counted from before the dialog opens, is shared by all the steps; each does not
  // get five seconds of its own.
  auto give_up = [&] { return std::chrono::steady_clock::now() > deadline; };
  std::function<bool(HWND)> waitAndClickAnimation = [&](HWND d) {
    HWND box = ::GetDlgItem(d, 9071);
    const POINT at = CentreIn(d, box);
    // CLR_INVALID means that the pixel cannot be read yet. After the deadline the step goes on
    // regardless, so the modal loop is not held up, and drawn records whether the dialog was
    // shown.
    if (GetDisplayedPixel(d, at.x, at.y) == CLR_INVALID && !give_up()) return false;
    drawn = GetDisplayedPixel(d, at.x, at.y) != CLR_INVALID;
    RECT r{}, outer{};
    ::GetWindowRect(box, &r);
    ::GetWindowRect(d, &outer);
    // Click positions count from the dialog's outer corner. With a box from 30 to 130 across and
    // 100 to 120 down, and the dialog at 10, 40, the click lands at 26, 70, near the box's left
    // edge.
    SendDisplayClick(d, r.left + 6 - outer.left, (r.top + r.bottom) / 2 - outer.top);
    return true;
  };
  std::function<bool(HWND)> waitAndCancel = [&](HWND d) {
    // The animation box enables this control, so its state tells whether the first click has
    // arrived.
    enabledAfterClick = ::IsWindowEnabled(::GetDlgItem(d, 9075)) != 0;
    if (!enabledAfterClick && !give_up()) return false;
    const POINT cancel = CentreIn(d, ::GetDlgItem(d, IDCANCEL));
    SendDisplayClick(d, cancel.x, cancel.y);
    return true;
  };
  // Reached if the click on Cancel did not close the dialog: once the time is up, a posted
  // IDCANCEL lets Open return.
  std::function<bool(HWND)> stuck = [&](HWND d) {
    if (!give_up()) return false;
    ::PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
    return true;
  };
  frame.waits = {waitAndClickAnimation, waitAndCancel, stuck};
  testing::internal::CaptureStderr();
  frame.Open();
  // When Cancel works, the last step is still queued and the timer still runs, so both are
  // cleared; the steps also refer to locals of this test.
  frame.waits.clear();
  ::KillTimer(frame.m_hWnd, DialogFrame::kWaitTimer);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(drawn);
  EXPECT_TRUE(enabledAfterClick);
  EXPECT_FALSE(frame.command.GetCustomData().HasData(SAVB_ANIMATED));
}
