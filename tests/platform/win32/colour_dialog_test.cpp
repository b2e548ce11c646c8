// The colour dialog stand-in: the answer hook plays the user; without one,
// and for a malformed record, the dialog is cancelled.
#include <gtest/gtest.h>

#include "platform/win32/colour_dialog.h"

namespace {

bool PickRed(CHOOSECOLORW& record, void* user) {
  *static_cast<COLORREF*>(user) = record.rgbResult;
  record.rgbResult = RGB(255, 0, 0);
  return true;
}

bool Refuse(CHOOSECOLORW& record, void*) {
  record.rgbResult = RGB(1, 2, 3);
  return false;
}

}  // namespace

TEST(ColourDialog, TheAnswerGivesTheColourAndCancelLeavesTheRecord) {
  CHOOSECOLORW record{};
  record.lStructSize = sizeof record;
  record.rgbResult = RGB(0, 0, 255);
  record.Flags = CC_RGBINIT | CC_FULLOPEN;
  EXPECT_FALSE(ChooseColorW(&record));  // nobody answers
  EXPECT_EQ(record.rgbResult, RGB(0, 0, 255));

  COLORREF initial = 0;
  SetColourDialogAnswer(&PickRed, &initial);
  EXPECT_TRUE(ChooseColorW(&record));
  EXPECT_EQ(initial, RGB(0, 0, 255));
  EXPECT_EQ(record.rgbResult, RGB(255, 0, 0));

  SetColourDialogAnswer(&Refuse, nullptr);
  EXPECT_FALSE(ChooseColorW(&record));
  EXPECT_EQ(record.rgbResult, RGB(255, 0, 0));
  record.lStructSize = 4;
  EXPECT_FALSE(ChooseColorW(&record));
  EXPECT_FALSE(ChooseColorW(nullptr));
  SetColourDialogAnswer(nullptr, nullptr);
}
