// The session window's ratio bar as the program opens it: its MagicTessor
// and Unlock optimization buttons carry their pictures.
#include "bitmapqorl/bitmaps/custom_button.h"
#include "bitmapqorl/bitmaps/windows_bitmap.h"
#include "tessarincore/frontend/tessor_sheet.h"
#include "tessarincore/frontend/tessor_validate.h"
#include "tessarincore/resources/tessor_dialogs.h"
#include "tests/tessarinapp/image_viewer_support.h"

namespace {

using RatioBar = viewertest::ProgramViewer;

TEST_F(RatioBar, TheMagicTessorAndUnlockButtonsHaveTheirPictures) {
  ASSERT_NE(OpenSession(L"" TESSARIN_SOURCE_DIR "/tests/bitmapqorl/fixtures/custom-button-normal.png"), 0u);
  CTessorValidate& bar = info_->sheet->GetRatioBar();
  for (int id : {IDC_MAGIC_TESSOR, IDC_UNLOCK}) {
    auto* button = dynamic_cast<CCustomButton*>(CWnd::FromHandlePermanent(::GetDlgItem(bar.m_hWnd, id)));
    ASSERT_NE(button, nullptr) << id;
    EXPECT_NE(button->GetBitmap().GetHandle(), nullptr) << id;
  }
}

}  // namespace
