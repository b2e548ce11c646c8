// The filter box over the object tree, typed into with scripted keys on the
// manual clock: the delay grows with the scene, large scenes filter only
// when the box is left, Escape clears.
#include "tests/3dqorl/viewer3d/pane_test_support.h"

using namespace panetest;

namespace {

class FilterPanel : public PaneFixture {
 protected:
  // count nodes, one of them named "q".
  void Fill(int count) {
    for (int i = 1; i < count; ++i) Node(nullptr, L"n");
    Node(nullptr, L"q");
    Show();
    panel = frame.Objects()->GetFilterPanel();
    ASSERT_NE(panel, nullptr);
    edit = ::GetDlgItem(panel->GetFilterBox().m_hWnd, kComboEditId);
    ASSERT_NE(edit, nullptr);
    ::SetForegroundWindow(frame.m_hWnd);
    ::SetFocus(edit);
    wintest::Pump();
  }
  void Type(UINT vk) {
    wintest::Tap(vk);
    AppPump();
  }
  C3DFilterPanel* panel = nullptr;
  HWND edit = nullptr;
};

}  // namespace

TEST_F(FilterPanel, TypingFiltersAfterADelayThatGrowsWithTheScene) {
  // 12,000 objects: three steps of 250 ms, so the first tick past 750 ms.
  Fill(12000);
  Type('Q');
  EXPECT_EQ(panel->GetFilterBox().GetWindowText(), L"q");
  EXPECT_NE(panel->GetPendingTime(), 0);
  Wait(990);
  EXPECT_FALSE(frame.Objects()->IsFilterActive());
  Wait(30);
  EXPECT_TRUE(frame.Objects()->IsFilterActive());
  EXPECT_EQ(std::wstring(panel->GetAppliedFilter()), L"q");
  EXPECT_EQ(Items(*frame.Objects()), L"q:1");
  EXPECT_EQ(panel->GetPendingTime(), 0);
  // Escape empties the box and brings every node back.
  Type(VK_ESCAPE);
  EXPECT_FALSE(frame.Objects()->IsFilterActive());
  EXPECT_EQ(panel->GetFilterBox().GetWindowText(), L"");
  EXPECT_EQ(frame.Objects()->GetCount(), 12000u);
}

TEST_F(FilterPanel, ALargeSceneFiltersOnlyWhenTheBoxIsLeft) {
  // 25,000 objects, the smallest scene that never filters while typing.
  Fill(25000);
  Type('Q');
  // Past the longest delay any smaller scene has (five steps).
  Wait(1600);
  EXPECT_FALSE(frame.Objects()->IsFilterActive());
  EXPECT_EQ(panel->GetPendingTime(), 0);
  // Enter leaves the box, which applies the text.
  Type(VK_RETURN);
  EXPECT_TRUE(frame.Objects()->IsFilterActive());
  EXPECT_EQ(frame.Objects()->GetCount(), 1u);
}
