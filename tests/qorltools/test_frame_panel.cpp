// The panel frame with its name strip: the default close button, its
// tooltip, pushes by the mouse, the content's place and a failed content.
#include <gtest/gtest.h>

#include <vector>

#include "qorltools/framework/frame_panel.h"
#include "tests/qorltools/drag_input_support.h"

namespace {

// A panel with a solid content window that records its pushed buttons.
class CTestPanel : public CFramePanel {
 public:
  std::vector<int>* pushes = nullptr;
  bool failContent = false;
  int InitControl(int id, int& ownsContent) override {
    if (failContent) return 0;
    auto* content = new CWnd;
    content->Create(wintest::RecorderClass(), L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this, UINT(id));
    SetControl(content);
    ownsContent = 1;
    return 1;
  }
  void OnPushButton(int button) override {
    if (pushes != nullptr) pushes->push_back(button);
  }
};

class FramePanelTest : public testing::Test {
 protected:
  void SetUp() override {
    top = wintest::MakeTopLevel(L"holder", WS_POPUP | WS_VISIBLE, {100, 100, 500, 500});
    panel = new CTestPanel;
    panel->pushes = &pushes;
    ASSERT_TRUE(panel->Create(nullptr, L"Objects", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), CWnd::FromHandle(top)));
    panel->SetName(CXTString<wchar_t>(L"Objects"));
    wintest::Pump();
    strip = panel->GetNameWnd().m_hWnd;
  }
  void TearDown() override {
    if (GetCapture() != nullptr) ReleaseCapture();
    wintest::DestroyAll();
  }
  CRect Button() { return panel->GetNameWnd().GetButtonRect(0); }
  HWND top = nullptr;
  HWND strip = nullptr;
  CTestPanel* panel = nullptr;
  std::vector<int> pushes;
};

TEST_F(FramePanelTest, OneCloseButtonSitsAtTheStripsRightEdge) {
  EXPECT_EQ(panel->GetNameWndHeight(), 25);
  EXPECT_EQ(Button(), CRect(300 - 2 - 12, 6, 300 - 2, 18));  // a 12-pixel picture, centred in 25
  // Resized, the strip and its button follow the panel's width.
  panel->SetWindowPos(nullptr, 0, 0, 320, 400, SWP_NOMOVE | SWP_NOZORDER);
  wintest::Pump();
  const CRect b = Button();
  EXPECT_EQ(b, CRect(320 - 2 - 12, 6, 320 - 2, 18));
  EXPECT_EQ(panel->GetLastButtonsLeft(), b.left);
  EXPECT_EQ(CXTString<wchar_t>(L"Close panel"), panel->LoadButtonText(0));
  // The content takes the rest, 2 pixels short on the right.
  CRect content;
  panel->GetControl()->GetWindowRect(&content);
  panel->ScreenToClient(&content);
  EXPECT_EQ(content, CRect(0, 25, 318, 400));
}

TEST_F(FramePanelTest, HoverShowsTheTooltipAndAClickReleasedOnTheButtonPushesIt) {
  const CPoint centre = Button().CenterPoint();
  wintest::QueueButton(strip, centre, 0);
  wintest::Pump();
  EXPECT_EQ(panel->GetNameWnd().GetMouseState(), NAMEDWINDOW_HOT);
  EXPECT_EQ(panel->GetNameWnd().GetHotButton(), 0);
  const CCustomToolTip& tip = panel->GetNameWnd().GetToolTip();
  EXPECT_EQ(tip.GetTextId(), 0u);
  EXPECT_TRUE(tip.GetBody() == CXTString<wchar_t>(L"Close panel"));
  wintest::QueueButton(strip, centre, MOUSEEVENTF_LEFTDOWN);
  wintest::QueueButton(strip, centre, MOUSEEVENTF_LEFTUP);
  wintest::Pump();
  EXPECT_EQ(pushes, (std::vector<int>{0}));
  // Pressed, then dragged off the strip: released elsewhere, nothing is pushed.
  wintest::QueueButton(strip, centre, MOUSEEVENTF_LEFTDOWN);
  wintest::QueueButton(strip, {centre.x, centre.y + 200}, 0);
  wintest::QueueButton(strip, {centre.x, centre.y + 200}, MOUSEEVENTF_LEFTUP);
  wintest::Pump();
  EXPECT_EQ(pushes, (std::vector<int>{0}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(FramePanelTest, DoubleClickBesideTheButtonsPushesMinusOne) {
  panel->GetNameWnd().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(30, 12));
  EXPECT_EQ(pushes, (std::vector<int>{-1}));
  EXPECT_EQ(panel->GetNameWnd().GetHotButton(), NAMEDWINDOW_NO_BUTTON);
}

TEST_F(FramePanelTest, ButtonStatesAreKeptAndDrawnAsFrames) {
  panel->SetButtonState(0, NAMEDWINDOW_PRESSED, true);
  EXPECT_EQ(panel->GetNameWnd().GetButtonState(0), NAMEDWINDOW_PRESSED);
  panel->SetButtonState(0, NAMEDWINDOW_PRESSED, false);
  EXPECT_EQ(panel->GetNameWnd().GetButtonState(0), 0);
  EXPECT_EQ(panel->SendMessage(0x0366 /* WM_HELPHITTEST */), 0);
}

TEST(FramePanel, AContentThatCannotBeMadeFailsTheCreation) {
  HWND top = wintest::MakeTopLevel(L"holder", WS_POPUP | WS_VISIBLE, {100, 100, 500, 500});
  auto* panel = new CTestPanel;
  panel->failContent = true;
  EXPECT_FALSE(panel->Create(nullptr, L"Broken", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), CWnd::FromHandle(top)));
  wintest::DestroyAll();
}

}  // namespace
