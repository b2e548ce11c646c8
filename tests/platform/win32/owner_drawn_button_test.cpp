// An owner-drawn button leaves its painting to its parent.
#include <gtest/gtest.h>

#include "platform/win32/controls.h"
#include "platform/win32/window_messages.h"
#include "window_test_support.h"

using namespace wintest;

namespace {

// What one WM_DRAWITEM said. The device context is valid only during the message, so just its
// presence is kept.
struct Drawn {
  UINT type, id, state;
  HWND item;
  bool dc;
};
std::vector<Drawn> gButtons;

LRESULT ButtonParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    gButtons.push_back({d->CtlType, d->CtlID, d->itemState, d->hwndItem, d->hDC != nullptr});
    // TRUE tells the sender that the item was drawn.
    return TRUE;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(OwnerDrawnButton, TheParentDrawsItWithItsIdAndState) {
  RegisterTestClass(L"ButtonParent", &ButtonParent);
  HWND parent = CreateWindowExW(0, L"ButtonParent", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                nullptr, nullptr, nullptr);
  HWND button = CreateWindowExW(0, WC_BUTTON, L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 20, 20, parent,
                                reinterpret_cast<HMENU>(108), nullptr, nullptr);
  gButtons.clear();
  // UpdateWindow paints only what is still invalid, so the single entry also shows that the button
  // had a paint pending.
  UpdateWindow(button);
  ASSERT_EQ(gButtons.size(), 1u);
  EXPECT_EQ(gButtons[0].type, ODT_BUTTON);
  EXPECT_EQ(gButtons[0].id, 108u);
  EXPECT_EQ(gButtons[0].item, button);
  EXPECT_TRUE(gButtons[0].dc);
  EXPECT_FALSE(gButtons[0].state & ODS_SELECTED);
  EnableWindow(button, FALSE);
  // Cleared after EnableWindow, which may repaint by itself. The number of draws is left open; the
  // last one must show the disabled state.
  gButtons.clear();
  RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_FALSE(gButtons.empty());
  EXPECT_TRUE(gButtons.back().state & ODS_DISABLED);
  // Takes the button along, and must come before the class is unregistered.
  DestroyWindow(parent);
  UnregisterClassW(L"ButtonParent", nullptr);
}

}  // namespace
