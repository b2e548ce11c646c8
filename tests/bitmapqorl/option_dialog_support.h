// The owner window that plays the user while an option dialog's modal loop
// waits, and a click on a control's middle.
#pragma once

#include <gtest/gtest.h>

#include "tests/qorltools/dialog_test_support.h"

namespace optiontest {

inline void Press(HWND control) {
  RECT r;
  ::GetWindowRect(control, &r);
  wintest::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  wintest::Pump();
}

class OwnedDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 600, 500, nullptr,
                               nullptr));
  }
  void TearDown() override {
    owner.DestroyWindow();
    wintest::DestroyAll();
    AfxDeleteTempMap();
  }
  dlgtest::CScriptOwner owner;
};

}  // namespace optiontest
