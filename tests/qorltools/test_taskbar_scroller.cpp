// Progress sources on a frame's taskbar button, with a recording button.
#include "qorltools/services/taskbar_scroller.h"

#include "qorltools/runtime/fourcc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Window handles for the hook: the fake windows are addresses of these.
int g_frameObject = 0;
int g_childObject = 0;
int g_noButtonObject = 0;
// These pointers are only compared, never dereferenced in this file. No CWnd exists behind them,
// so code reached from these tests must treat a window as an opaque handle and leave the lookup to
// the hook.
CWnd* const kFrame = reinterpret_cast<CWnd*>(&g_frameObject);
CWnd* const kChild = reinterpret_cast<CWnd*>(&g_childObject);
CWnd* const kNoButton = reinterpret_cast<CWnd*>(&g_noButtonObject);

class RecordingButton : public ITaskbarProgress {
 public:
  // The window argument is dropped, so the log shows what was sent and in which order, but not
  // which window it was sent for.
  void SetProgressValue(CWnd*, unsigned long long completed, unsigned long long total) override {
    calls.push_back("value " + std::to_string(completed) + "/" + std::to_string(total));
  }
  void SetProgressState(CWnd*, TBPFLAG state) override { calls.push_back("state " + std::to_string(state)); }
  std::vector<std::string> calls;
};

RecordingButton g_button;

// On false, frame and button are left untouched. Both kNoButton and nullptr take that path.
bool FindFrame(CWnd* window, CWnd*& frame, ITaskbarProgress*& button) {
  if (window != kFrame && window != kChild) return false;
  frame = kFrame;  // the child's frame is kFrame
  button = &g_button;
  return true;
}

class TaskbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTaskbarFrameHook(FindFrame);
    g_button.calls.clear();
  }
  void TearDown() override { SetTaskbarFrameHook(nullptr); }
  // The swap empties the log, so each expectation sees only the calls made since the previous
  // Take.
  std::vector<std::string> Take() {
    std::vector<std::string> calls;
    calls.swap(g_button.calls);
    return calls;
  }
};

using Calls = std::vector<std::string>;

TEST_F(TaskbarTest, OneSourceFromStartToEnd) {
  // The hook maps the child to kFrame, so this source is the same one the later calls update
  // through kFrame. State 2 is TBPF_NORMAL and comes once, before the first value; the next update
  // sends the value alone.
  TaskbarScroller(TASKBAR_SCROLLER_SET_VALUE, FCC("PGDL"), 3, 10, kChild);
  EXPECT_EQ(Take(), (Calls{"state 2", "value 3/10"}));
  TaskbarScroller(TASKBAR_SCROLLER_SET_VALUE, FCC("PGDL"), 5, 10, kFrame);
  EXPECT_EQ(Take(), (Calls{"value 5/10"}));
  TaskbarScroller(TASKBAR_SCROLLER_INDETERMINATE_ON, FCC("PGDL"), 0, 0, kFrame);
  EXPECT_EQ(Take(), (Calls{"state 1"}));
  TaskbarScroller(TASKBAR_SCROLLER_INDETERMINATE_OFF, FCC("PGDL"), 0, 0, kFrame);
  EXPECT_EQ(Take(), (Calls{"state 0"}));
  TaskbarScroller(TASKBAR_SCROLLER_END, FCC("PGDL"), 0, 0, kFrame);
  EXPECT_EQ(Take(), (Calls{"state 0"}));
  TaskbarScroller(TASKBAR_SCROLLER_END, FCC("PGDL"), 0, 0, kFrame);  // gone already
  EXPECT_TRUE(Take().empty());
}

TEST_F(TaskbarTest, ANewSourceNeedsWorkToShow) {
  // Without a source, value equal to total (0, 0 included) does nothing.
  TaskbarScroller(TASKBAR_SCROLLER_INDETERMINATE_ON, FCC("DOWN"), 0, 0, kFrame);
  // 10 of 10 leaves no work to show, so no source is created, and the END below finds nothing to
  // remove.
  TaskbarScroller(TASKBAR_SCROLLER_SET_VALUE, FCC("DOWN"), 10, 10, kFrame);
  EXPECT_TRUE(Take().empty());
  TaskbarScroller(TASKBAR_SCROLLER_END, FCC("DOWN"), 0, 0, kFrame);
  EXPECT_TRUE(Take().empty());
}

TEST_F(TaskbarTest, CoveredSourceWaitsForTheNewerOne) {
  TaskbarScroller(TASKBAR_SCROLLER_SET_VALUE, FCC("OLD "), 1, 4, kFrame);
  TaskbarScroller(TASKBAR_SCROLLER_SET_VALUE, FCC("NEW "), 7, 8, kFrame);
  Take();
  // An update to a covered source is dropped, not stored. OLD was covered at 1/4, so this 2/4 is
  // lost and the button shows 1/4 when OLD comes back to the top.
  TaskbarScroller(TASKBAR_SCROLLER_SET_VALUE, FCC("OLD "), 2, 4, kFrame);
  TaskbarScroller(TASKBAR_SCROLLER_INDETERMINATE_ON, FCC("OLD "), 0, 0, kFrame);
  EXPECT_TRUE(Take().empty());
  // Ending a covered source changes nothing on the button; ending the top
  // one shows the next, with the values it had when it was covered.
  TaskbarScroller(TASKBAR_SCROLLER_SET_VALUE, FCC("MID "), 1, 2, kFrame);
  Take();
  TaskbarScroller(TASKBAR_SCROLLER_END, FCC("NEW "), 0, 0, kFrame);
  EXPECT_TRUE(Take().empty());
  // NEW has already been removed from beneath MID, so the next source is OLD. Only its value is
  // sent again, without a new state call.
  TaskbarScroller(TASKBAR_SCROLLER_END, FCC("MID "), 0, 0, kFrame);
  EXPECT_EQ(Take(), (Calls{"value 1/4"}));
  TaskbarScroller(TASKBAR_SCROLLER_SET_VALUE, FCC("OLD "), 3, 4, kFrame);
  EXPECT_EQ(Take(), (Calls{"value 3/4"}));
  TaskbarScroller(TASKBAR_SCROLLER_END, FCC("OLD "), 0, 0, kFrame);
  EXPECT_EQ(Take(), (Calls{"state 0"}));
}

TEST_F(TaskbarTest, NoFrameOrNoButtonDoesNothing) {
  TaskbarScroller(TASKBAR_SCROLLER_SET_VALUE, FCC("PGDL"), 1, 2, kNoButton);
  TaskbarScroller(TASKBAR_SCROLLER_SET_VALUE, FCC("PGDL"), 1, 2, nullptr);
  // With no hook set, even kFrame, which FindFrame would accept, leads to no button.
  SetTaskbarFrameHook(nullptr);
  TaskbarScroller(TASKBAR_SCROLLER_SET_VALUE, FCC("PGDL"), 1, 2, kFrame);
  EXPECT_TRUE(Take().empty());
}

}  // namespace
